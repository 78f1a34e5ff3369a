#include "exchange/import_sources/source_table.h"

#include "exchange/import_sources/source_names.h"
#include "exchange/import_sources/source_table_set.h"

#include "database/connection/db_connection.h"
#include "database/connection/sqlite_tables.h"
#include "database/connection/sqlite_temporary.h"
#include "foundation/language/language.h"

#include <QFile>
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
    std::unique_ptr<database::SqliteWriteStatement> insert;
    std::map<std::vector<qsizetype>, std::unique_ptr<database::SqliteWriteStatement>> named;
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
// The store's cache, in KiB: 100,000 rows of twelve short values take
// about 13 MiB of pages and stay in memory, never written, as they did
// before the store had a file; past about 250,000 such rows the rest
// waits in the file.
constexpr int kStoreCacheKb = 32 * 1024;

// A table is held in memory while its rows and names take about this many
// bytes, and stored in one table as wide as it is when it is finished if
// its rows at that width hold at most this many fields: a few hundred rows
// of a dozen short values, or a few rows as wide as the import can store.
constexpr qint64 kHeldTableBytes = 256 << 10;
constexpr qint64 kHeldTableFields = 64 << 10;

// What a row held takes, about: its lists, and each value with its text.
qint64 heldBytesOf(const SourceCells &row)
{
    qint64 bytes = qint64(sizeof(SourceCells));
    for (const QVariant &value : row.values)
        bytes += qint64(sizeof(qsizetype) + sizeof(QVariant)) +
                 (value.typeId() == QMetaType::QString
                      ? 2 * static_cast<const QString *>(value.constData())->size()
                      : 0);
    return bytes;
}

// Where a table stored in a set's transaction begins.
const QString kSavepoint = QStringLiteral("source_table");

// The row number, which no place name takes.
const QString kRowid = QStringLiteral("rowid");

qsizetype widthOf(const SourceCells &row)
{
    return row.columns.empty() ? 0 : row.columns.back() + 1;
}

// A name as a message shows it: each character SQLite cannot keep as the
// replacement character, so that the text shows whole, and a long name as
// its beginning and "…". The name is gone through once.
QString shownName(const QString &name)
{
    constexpr qsizetype kShown = 100;
    qsizetype kept = std::min(name.size(), kShown);
    if (kept < name.size() && name[kept - 1].isHighSurrogate())
        --kept;
    QString shown = name.left(kept);
    for (qsizetype from = 0, at; (at = database::SqliteUnnamableAt(QStringView(shown).sliced(from))) >= 0;) {
        shown[from + at] = QChar::ReplacementCharacter;
        from += at + 1;
    }
    return kept < name.size() ? shown + QChar(0x2026) : shown;
}

QString codePointText(QChar c)
{
    return QStringLiteral("U+") +
           QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

} // namespace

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

std::unique_ptr<DbConnection> OpenPrivateStore(QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = TranslateText(QStringLiteral("The import cannot keep the rows it reads: %1"),
                                   QStringLiteral("Importen kan inte lagra raderna den läser: %1"))
                         .arg(why);
        return std::unique_ptr<DbConnection>();
    };
    database::ConnectionSpec wanted;
    wanted.kind = database::KindFile;
    wanted.type = database::SourceType::Sqlite;
    wanted.driver = QStringLiteral("QSQLITE");
    wanted.dialect = database::DialectKind::Sqlite;
    wanted.databaseName = database::SqliteTemporaryDatabaseName();
    if (wanted.databaseName.isEmpty())
        return fail(
            TranslateText(QStringLiteral("SQLite's file layer for temporary files could not be set up."),
                          QStringLiteral("SQLites fillager för tillfälliga filer kunde inte ställas in.")));
    QString why;
    auto store = DbConnection::Open(wanted, &why);
    if (!store)
        return fail(why);
    // A database with no file of its own: what the name opened, and not a
    // file of that name (an SQLite built to read no names as URIs would make
    // one, which goes again).
    QSqlQuery q(store->database());
    if (!q.exec(QStringLiteral("PRAGMA database_list")) || !q.next() || !q.value(2).toString().isEmpty()) {
        const QString made = q.isValid() ? q.value(2).toString() : QString();
        q = QSqlQuery();
        store.reset();
        if (!made.isEmpty())
            QFile::remove(made);
        return fail(TranslateText(QStringLiteral("SQLite did not open a temporary database."),
                                  QStringLiteral("SQLite öppnade ingen tillfällig databas.")));
    }
    q.finish();
    if (!q.exec(QStringLiteral("PRAGMA cache_size = -%1").arg(kStoreCacheKb)))
        return fail(q.lastError().text());
    return store;
}

SourceTableStore::SourceTableStore(DbConnection &store, SourceTableSet *set)
    : m_database(store)
    , m_set(set)
{}

SourceTableStore::~SourceTableStore()
{
    abandon();
}

void SourceTableStore::abandon()
{
    if (m_open) {
        m_parts.clear();
        m_held.clear();
        if (m_savepoint) {
            QSqlQuery q(m_database.database());
            q.exec(QStringLiteral("ROLLBACK TO %1").arg(kSavepoint));
            q.exec(QStringLiteral("RELEASE %1").arg(kSavepoint));
        } else {
            m_database.database().rollback();
        }
        m_open = false;
    }
}

// The failure is told before what was stored goes, with the statement
// that may hold its reason.
bool SourceTableStore::fail(const QString &why, QString *error)
{
    if (error)
        *error = StoreFailureText({m_table, {}, why});
    abandon();
    return false;
}

bool SourceTableStore::fail(const QSqlError &why, QString *error)
{
    if (error)
        *error = StoreFailureText({m_table, why, {}});
    abandon();
    return false;
}

bool SourceTableStore::namesFit(QString *error) const
{
    if (const qsizetype at = database::SqliteUnnamableAt(m_table); at >= 0) {
        if (error)
            *error = TranslateText(
                         QStringLiteral("%1 cannot be imported: its name holds a character that cannot be "
                                        "stored (%2)."),
                         QStringLiteral("%1 kan inte importeras: namnet innehåller ett tecken som inte "
                                        "kan lagras (%2)."))
                         .arg(shownName(m_table), codePointText(m_table[at]));
        return false;
    }
    // SQLite keeps these names for its own tables.
    if (m_table.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)) {
        if (error)
            *error =
                TranslateText(QStringLiteral("%1 cannot be imported under its name: names that begin with "
                                             "\"sqlite_\" are kept for the database's own tables."),
                              QStringLiteral("%1 kan inte importeras under sitt namn: namn som börjar med "
                                             "\"sqlite_\" är förbehållna databasens egna tabeller."))
                    .arg(shownName(m_table));
        return false;
    }
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        const QString &name = m_names[i];
        if (const qsizetype at = database::SqliteUnnamableAt(name); at >= 0) {
            if (error)
                *error =
                    TranslateText(QStringLiteral("%1 cannot be imported: the name of its column %2 (\"%3\") "
                                                 "holds a character that cannot be stored (%4)."),
                                  QStringLiteral("%1 kan inte importeras: namnet på dess kolumn %2 (\"%3\") "
                                                 "innehåller ett tecken som inte kan lagras (%4)."))
                        .arg(shownName(m_table), QString::number(i + 1), shownName(name),
                             codePointText(name[at]));
            return false;
        }
    }
    return true;
}

bool SourceTableStore::begin(const QString &table, const QStringList &names, QString *error)
{
    m_table = table;
    m_names = names;
    m_parts.clear();
    m_held.clear();
    m_heldBytes = 0;
    for (const QString &name : names)
        m_heldBytes += 2 * name.size();
    m_holding = m_heldBytes <= kHeldTableBytes;
    m_rows = 0;
    m_widest = 0;
    // Refused before the first statement: a name SQLite cannot read ends
    // the statement's text early, and one it would keep as another
    // character would not be found by the name the source gives it.
    if (!namesFit(error))
        return false;
    m_savepoint = m_set && m_set->holdsTransaction();
    if (m_savepoint) {
        QSqlQuery q(m_database.database());
        if (!q.exec(QStringLiteral("SAVEPOINT %1").arg(kSavepoint)))
            return fail(q.lastError(), error);
    } else if (QSqlDatabase db = m_database.database(); !db.transaction()) {
        return fail(db.lastError(), error);
    }
    m_open = true;
    return true;
}

bool SourceTableStore::widenPart(Part &part, qsizetype width, QString *error)
{
    QString why;
    part.insert.reset();
    part.named.clear();
    if (!database::WidenSqliteTable(m_database, part.table, SourceColumnPlaces(width), &why))
        return fail(why, error);
    part.width = width;
    return true;
}

SourceTableStore::Part *SourceTableStore::newPart(int key, qsizetype width, QString *error)
{
    auto part = std::make_unique<Part>();
    part->table = UnusedTableName(m_database, QStringLiteral("%1~%2").arg(m_table).arg(key));
    part->width = width;
    part->classWidth = std::max(qsizetype(1) << key, width);
    QSqlQuery q(m_database.database());
    // Untyped columns keep every value as the source gave it.
    if (!q.exec(QStringLiteral("CREATE TABLE %1 (%2)")
                    .arg(m_database.dialect().quoteIdentifier(part->table),
                         SourceColumnPlaces(width).join(QStringLiteral(", "))))) {
        fail(q.lastError(), error);
        return nullptr;
    }
    return m_parts.emplace(key, std::move(part)).first->second.get();
}

SourceTableStore::Part *SourceTableStore::partFor(qsizetype width, QString *error)
{
    const int key = widthClass(width);
    // As wide as the widest row and the names tell, up to twice the row,
    // so that rows to come are seldom wider: each widening makes SQLite
    // parse its whole schema again. Never past the widest row or the
    // names, which the finished table has too.
    auto declared = [&](qsizetype from, qsizetype classWidth) {
        const qsizetype doubled = std::min(2 * from, std::max(m_widest, qsizetype(m_names.size())));
        return std::min(classWidth, std::max(width, doubled));
    };
    auto found = m_parts.find(key);
    if (found == m_parts.end())
        return newPart(key, declared(width, qsizetype(1) << key), error);
    Part &part = *found->second;
    if (part.width < width && !widenPart(part, declared(part.width, part.classWidth), error))
        return nullptr;
    return &part;
}

database::SqliteWriteStatement *SourceTableStore::insertFor(Part &part, const SourceCells &row, bool named,
                                                            QString *error)
{
    std::unique_ptr<database::SqliteWriteStatement> *slot = &part.insert;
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
    const auto &d = m_database.dialect();
    QStringList targets{kRowid};
    if (named) {
        for (const qsizetype column : row.columns)
            targets << SourceColumnPlace(column);
    } else {
        targets << SourceColumnPlaces(part.width);
    }
    const QStringList marks(targets.size(), QStringLiteral("?"));
    auto statement = std::make_unique<database::SqliteWriteStatement>(m_database);
    if (!statement->prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(d.quoteIdentifier(part.table), targets.join(QStringLiteral(", ")),
                                     marks.join(QStringLiteral(", "))))) {
        fail(statement->lastError(), error);
        return nullptr;
    }
    *slot = std::move(statement);
    return slot->get();
}

bool SourceTableStore::insert(Part &part, SourceCells &row, QString *error)
{
    const qsizetype values = row.values.size();
    const bool named = part.width > kBindAllWidth && 2 * values < part.width;
    database::SqliteWriteStatement *statement = insertFor(part, row, named, error);
    if (!statement)
        return false;
    // Each value goes as soon as it is bound: a row's texts are never held
    // in both encodings at once.
    int at = 0;
    statement->bindInteger(at++, m_rows + 1);
    if (named) {
        for (QVariant &value : row.values)
            statement->bind(at++, std::move(value));
    } else {
        qsizetype next = 0;
        for (qsizetype i = 0; i < part.width; ++i) {
            if (next < values && row.columns[next] == i)
                statement->bind(at++, std::move(row.values[next++]));
            else
                statement->bind(at++, QVariant());
        }
    }
    return statement->exec() || fail(statement->lastError(), error);
}

bool SourceTableStore::add(const QVariantList &row, QString *error)
{
    m_row.clear();
    for (qsizetype i = 0; i < row.size(); ++i)
        if (!row[i].isNull()) {
            m_row.columns.push_back(i);
            m_row.values << row[i];
        }
    return addCells(m_row, error);
}

bool SourceTableStore::add(const SourceCells &row, QString *error)
{
    m_row = row;
    return addCells(m_row, error);
}

bool SourceTableStore::add(SourceCells &&row, QString *error)
{
    return addCells(row, error);
}

bool SourceTableStore::addCells(SourceCells &row, QString *error)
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
    if (m_holding) {
        const qint64 bytes = heldBytesOf(row);
        if (m_heldBytes + bytes <= kHeldTableBytes) {
            m_heldBytes += bytes;
            m_held.push_back(std::move(row));
            ++m_rows;
            return true;
        }
        if (!spill(error))
            return false;
    }
    Part *part = partFor(std::max<qsizetype>(width, 1), error);
    if (!part || !insert(*part, row, error))
        return false;
    ++m_rows;
    return true;
}

bool SourceTableStore::spill(QString *error)
{
    m_holding = false;
    std::vector<SourceCells> held = std::exchange(m_held, {});
    m_heldBytes = 0;
    m_rows = 0;
    for (SourceCells &row : held) {
        Part *part = partFor(std::max<qsizetype>(widthOf(row), 1), error);
        if (!part || !insert(*part, row, error))
            return false;
        ++m_rows;
    }
    return true;
}

bool SourceTableStore::storeHeld(qsizetype width, QString *error)
{
    m_holding = false;
    std::vector<SourceCells> held = std::exchange(m_held, {});
    m_heldBytes = 0;
    m_rows = 0;
    Part *part = newPart(widthClass(width), width, error);
    if (!part)
        return false;
    for (SourceCells &row : held) {
        if (!insert(*part, row, error))
            return false;
        ++m_rows;
    }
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
    // A small table in one part as wide as it is; an empty one too.
    if (m_holding && qint64(m_held.size()) * total <= kHeldTableFields) {
        if (!storeHeld(total, error))
            return false;
    } else if (m_holding && !spill(error)) {
        return false;
    }
    if (m_parts.empty() && !newPart(widthClass(total), total, error))
        return false;
    StoredSourceTable stored;
    stored.name = m_table;
    stored.width = total;
    // The classes hold ever wider rows: the narrowest part comes first.
    for (auto &[key, part] : m_parts)
        stored.parts.emplace_back(part->table, part->width);
    m_parts.clear();
    StoreFailure failure{m_table, {}, {}};
    if (m_set) {
        stored.namesRow = m_set->keepNames(std::exchange(m_names, QStringList()), &failure);
        if (stored.namesRow < 0) {
            abandon();
            if (error)
                *error = StoreFailureText(failure);
            return false;
        }
    } else {
        std::vector<StoredSourceTable> tables{std::move(stored)};
        // The names are handed over, not copied, so that long ones are not
        // held twice while the definition is written.
        auto names = [this](std::size_t, QStringList *names, StoreFailure *) {
            *names = std::exchange(m_names, QStringList());
            return true;
        };
        if (!NameStoredTables(m_database, tables, names, &failure)) {
            abandon();
            if (error)
                *error = StoreFailureText(failure);
            return false;
        }
    }
    // Through a statement of its own: the driver's commit keeps the text of
    // a failure but not its number, which tells a full folder.
    QSqlQuery q(m_database.database());
    if (!q.exec(m_savepoint ? QStringLiteral("RELEASE %1").arg(kSavepoint) : QStringLiteral("COMMIT")))
        return fail(q.lastError(), error);
    m_open = false;
    if (m_set)
        m_set->add(std::move(stored));
    m_database.refreshCatalogue();
    return true;
}

} // namespace vantix::exchange
