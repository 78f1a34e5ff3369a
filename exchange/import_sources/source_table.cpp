#include "exchange/import_sources/source_table.h"

#include "database/connection/db_connection.h"
#include "database/connection/sqlite_limits.h"
#include "database/connection/sqlite_tables.h"
#include "foundation/language/language.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <bit>

namespace vantix::exchange {

using database::DbConnection;

// The rows of one width class: up to 2^class columns wide, declared as wide
// as its widest row needs (doubled as rows come, within the class).
struct SourceTableStore::Part
{
    QString table;
    qsizetype width = 0;
    qsizetype classWidth = 0;
    // Binds every column; for a row with few values in a wide table, one
    // that names only the columns with values binds less.
    std::unique_ptr<QSqlQuery> insert;
    std::map<std::vector<qsizetype>, std::unique_ptr<QSqlQuery>> named;
};

namespace {

// Rows of this width share a table: 1, 2, 3-4, 5-8, ...
int widthClass(qsizetype width)
{
    return int(std::bit_width(quint64(std::max<qsizetype>(width, 1) - 1)));
}

// A table this narrow binds every column of each row.
constexpr qsizetype kBindAllWidth = 64;
// Statements that name a row's columns, kept for each table.
constexpr std::size_t kNamedStatements = 16;

qsizetype widthOf(const SourceCells &row)
{
    return row.columns.empty() ? 0 : row.columns.back() + 1;
}

} // namespace

QStringList UniqueColumnNames(const QStringList &names)
{
    QStringList out;
    QSet<QString> taken; // case-folded
    out.reserve(names.size());
    taken.reserve(names.size());
    for (int i = 0; i < names.size(); ++i) {
        QString name = names[i].trimmed();
        if (name.isEmpty() || taken.contains(name.toCaseFolded()))
            name = QStringLiteral("F%1").arg(i + 1);
        // F3 may itself be a name the file uses.
        while (taken.contains(name.toCaseFolded()))
            name += QLatin1Char('_');
        taken.insert(name.toCaseFolded());
        out << name;
    }
    return out;
}

int ImportColumnLimit()
{
    // Asked for every row: the library's limit does not change while the
    // program runs, and asking opens a database.
    static const int limit = database::SqliteColumnLimit();
    return limit;
}

bool SourceColumnsFit(const QString &sourceName, qsizetype columns, QString *error)
{
    const int limit = ImportColumnLimit();
    if (columns <= limit)
        return true;
    if (error)
        *error = TranslateText(QStringLiteral("%1 has %2 columns; the import can store at most %3."),
                               QStringLiteral("%1 har %2 kolumner; importen kan lagra högst %3."))
                     .arg(sourceName)
                     .arg(columns)
                     .arg(limit);
    return false;
}

QString UnusedTableName(DbConnection &memory, const QString &base)
{
    // A statement on a table compiles only while the table is there.
    auto exists = [&memory](const QString &name) {
        QSqlQuery q(memory.database());
        return q.prepare(QStringLiteral("SELECT * FROM %1").arg(memory.dialect().quoteIdentifier(name)));
    };
    QString name = base;
    while (exists(name))
        name += QLatin1Char('~');
    return name;
}

std::unique_ptr<DbConnection> OpenMemoryDatabase(QString *error)
{
    database::ConnectionSpec wanted;
    wanted.kind = database::KindFile;
    wanted.type = database::SourceType::Sqlite;
    wanted.driver = QStringLiteral("QSQLITE");
    wanted.dialect = database::DialectKind::Sqlite;
    wanted.databaseName = QStringLiteral(":memory:");
    return DbConnection::Open(wanted, error);
}

SourceTableStore::SourceTableStore(DbConnection &memory)
    : m_memory(memory)
{}

SourceTableStore::~SourceTableStore()
{
    abandon();
}

void SourceTableStore::abandon()
{
    if (m_open) {
        m_parts.clear();
        m_memory.database().rollback();
        m_open = false;
    }
}

bool SourceTableStore::fail(const QString &why, QString *error)
{
    if (error)
        *error = TranslateText(QStringLiteral("Could not read the data of %1: %2"),
                               QStringLiteral("Kunde inte läsa in data för %1: %2"))
                     .arg(m_table, why);
    abandon();
    return false;
}

bool SourceTableStore::begin(const QString &table, const QStringList &names, QString *error)
{
    m_table = table;
    m_names = names;
    m_columns.clear();
    m_parts.clear();
    m_rows = 0;
    m_widest = 0;
    m_rowid = database::SqliteRowidName(UniqueColumnNames(names));
    QSqlDatabase db = m_memory.database();
    if (!db.transaction())
        return fail(db.lastError().text(), error);
    m_open = true;
    return true;
}

QStringList SourceTableStore::columnsUpTo(qsizetype width)
{
    if (m_columns.size() < width) {
        QStringList names = m_names;
        while (names.size() < width)
            names << QString();
        m_columns = UniqueColumnNames(names);
    }
    return m_columns.mid(0, width);
}

bool SourceTableStore::widenPart(Part &part, qsizetype width, QString *error)
{
    QString why;
    part.insert.reset();
    part.named.clear();
    if (!database::WidenSqliteTable(m_memory, part.table, columnsUpTo(width), &why))
        return fail(why, error);
    part.width = width;
    return true;
}

SourceTableStore::Part *SourceTableStore::partFor(qsizetype width, QString *error)
{
    // Without a name for the row number the rows cannot be numbered: they
    // go into one table in the order they come.
    const int key = m_rowid.isEmpty() ? 0 : widthClass(width);
    auto found = m_parts.find(key);
    if (found == m_parts.end()) {
        auto part = std::make_unique<Part>();
        part->table = UnusedTableName(m_memory, QStringLiteral("%1~%2").arg(m_table).arg(key));
        part->width = width;
        part->classWidth = m_rowid.isEmpty() ? ImportColumnLimit() : qsizetype(1) << key;
        QStringList quoted;
        for (const QString &column : columnsUpTo(width))
            quoted << m_memory.dialect().quoteIdentifier(column);
        QSqlQuery q(m_memory.database());
        // Untyped columns keep every value as the source gave it.
        if (!q.exec(QStringLiteral("CREATE TABLE %1 (%2)")
                        .arg(m_memory.dialect().quoteIdentifier(part->table),
                             quoted.join(QStringLiteral(", "))))) {
            fail(q.lastError().text(), error);
            return nullptr;
        }
        found = m_parts.emplace(key, std::move(part)).first;
    }
    Part &part = *found->second;
    if (part.width < width) {
        // At least doubled, so that a table is widened a few times at most
        // and a row holds at most twice the fields it needs; never past the
        // widest row, which the finished table has too.
        const qsizetype doubled = std::min(2 * part.width, std::max(m_widest, qsizetype(m_names.size())));
        if (!widenPart(part, std::min(part.classWidth, std::max(width, doubled)), error))
            return nullptr;
    }
    return &part;
}

QSqlQuery *SourceTableStore::insertFor(Part &part, const SourceCells &row, bool named, QString *error)
{
    std::unique_ptr<QSqlQuery> *slot = &part.insert;
    if (named) {
        auto found = part.named.find(row.columns);
        if (found == part.named.end()) {
            if (part.named.size() >= kNamedStatements)
                part.named.clear();
            found = part.named.emplace(row.columns, nullptr).first;
        }
        slot = &found->second;
    }
    if (*slot)
        return slot->get();
    const auto &d = m_memory.dialect();
    const QStringList columns = columnsUpTo(part.width);
    QStringList targets;
    if (!m_rowid.isEmpty())
        targets << m_rowid;
    if (named) {
        for (const qsizetype column : row.columns)
            targets << d.quoteIdentifier(columns[column]);
    } else {
        for (const QString &column : columns)
            targets << d.quoteIdentifier(column);
    }
    const QStringList marks(targets.size(), QStringLiteral("?"));
    auto q = std::make_unique<QSqlQuery>(m_memory.database());
    if (!q->prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(d.quoteIdentifier(part.table), targets.join(QStringLiteral(", ")),
                             marks.join(QStringLiteral(", "))))) {
        fail(q->lastError().text(), error);
        return nullptr;
    }
    *slot = std::move(q);
    return slot->get();
}

bool SourceTableStore::insert(Part &part, const SourceCells &row, QString *error)
{
    const qsizetype values = row.values.size();
    const bool named = part.width > kBindAllWidth && 2 * values < part.width;
    QSqlQuery *q = insertFor(part, row, named, error);
    if (!q)
        return false;
    int at = 0;
    if (!m_rowid.isEmpty())
        q->bindValue(at++, m_rows + 1);
    if (named) {
        for (const QVariant &value : row.values)
            q->bindValue(at++, value);
    } else {
        qsizetype next = 0;
        for (qsizetype i = 0; i < part.width; ++i) {
            const bool held = next < values && row.columns[next] == i;
            q->bindValue(at++, held ? row.values[next++] : QVariant());
        }
    }
    return q->exec() || fail(q->lastError().text(), error);
}

bool SourceTableStore::add(const QVariantList &row, QString *error)
{
    m_row.clear();
    for (qsizetype i = 0; i < row.size(); ++i)
        if (!row[i].isNull()) {
            m_row.columns.push_back(i);
            m_row.values << row[i];
        }
    return add(m_row, error);
}

bool SourceTableStore::add(const SourceCells &row, QString *error)
{
    if (!m_open)
        return fail(TranslateText(QStringLiteral("its table was not begun."),
                                  QStringLiteral("dess tabell påbörjades inte.")),
                    error);
    const qsizetype width = widthOf(row);
    if (QString why; !SourceColumnsFit(m_table, width, &why)) {
        abandon();
        if (error)
            *error = why;
        return false;
    }
    m_widest = std::max(m_widest, width);
    Part *part = partFor(std::max<qsizetype>(width, 1), error);
    if (!part || !insert(*part, row, error))
        return false;
    ++m_rows;
    return true;
}

bool SourceTableStore::finish(qsizetype width, QString *error)
{
    if (!m_open)
        return fail(TranslateText(QStringLiteral("its table was not begun."),
                                  QStringLiteral("dess tabell påbörjades inte.")),
                    error);
    const qsizetype total = std::max(width, m_widest);
    if (total < 1) {
        abandon();
        if (error)
            *error =
                TranslateText(QStringLiteral("%1 holds no columns."), QStringLiteral("%1 saknar kolumner."))
                    .arg(m_table);
        return false;
    }
    if (QString why; !SourceColumnsFit(m_table, total, &why)) {
        abandon();
        if (error)
            *error = why;
        return false;
    }
    const auto &d = m_memory.dialect();
    const QString name = d.quoteIdentifier(m_table);
    for (auto &[key, part] : m_parts) {
        part->insert.reset();
        part->named.clear();
    }
    QSqlQuery q(m_memory.database());
    if (!q.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(name)))
        return fail(q.lastError().text(), error);
    QString why;
    qsizetype declared = 0;
    if (m_parts.empty()) {
        QStringList quoted;
        for (const QString &column : columnsUpTo(total))
            quoted << d.quoteIdentifier(column);
        if (!q.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(name, quoted.join(QStringLiteral(", ")))))
            return fail(q.lastError().text(), error);
        declared = total;
    }
    // The narrowest rows become the table; each wider class joins it after
    // it is widened, so that every row keeps the width it was stored with.
    for (auto &[key, part] : m_parts) {
        const QString from = d.quoteIdentifier(part->table);
        if (declared == 0) {
            if (!q.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(from, name)))
                return fail(q.lastError().text(), error);
            declared = part->width;
            continue;
        }
        if (part->width > declared) {
            if (!database::WidenSqliteTable(m_memory, m_table, columnsUpTo(part->width), &why))
                return fail(why, error);
            declared = part->width;
        }
        QStringList columns;
        for (const QString &column : columnsUpTo(part->width))
            columns << d.quoteIdentifier(column);
        // A result holds as many columns as a table at most: with the row
        // number, the last column of a table that wide follows on its own.
        const QString last = columns.size() >= ImportColumnLimit() ? columns.takeLast() : QString();
        const QString list = m_rowid + QStringLiteral(", ") + columns.join(QStringLiteral(", "));
        if (!q.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(name, list, from)))
            return fail(q.lastError().text(), error);
        if (!last.isEmpty() &&
            !q.exec(QStringLiteral("UPDATE %1 SET %2 = (SELECT p.%2 FROM %3 AS p WHERE p.%4 = %1.%4) "
                                   "WHERE %4 IN (SELECT %4 FROM %3)")
                        .arg(name, last, from, m_rowid)))
            return fail(q.lastError().text(), error);
        if (!q.exec(QStringLiteral("DROP TABLE %1").arg(from)))
            return fail(q.lastError().text(), error);
    }
    // Every column of the source, also those that no row reaches.
    if (declared < total && !database::WidenSqliteTable(m_memory, m_table, columnsUpTo(total), &why))
        return fail(why, error);
    m_parts.clear();
    QSqlDatabase db = m_memory.database();
    if (!db.commit())
        return fail(db.lastError().text(), error);
    m_open = false;
    m_memory.refreshCatalogue();
    return true;
}

} // namespace vantix::exchange
