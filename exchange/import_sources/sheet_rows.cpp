#include "exchange/import_sources/sheet_rows.h"

#include "database/connection/db_connection.h"
#include "exchange/import_sources/source_table.h"
#include "foundation/language/language.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cstring>

namespace vantix::exchange {

qint64 HeldTextOf(const QVariant &value)
{
    return value.typeId() == QMetaType::QString ? static_cast<const QString *>(value.constData())->size() : 0;
}

void SheetSpan::add(int row, int column, const QVariant &value)
{
    m_first = std::min(m_first, column);
    m_last = std::max(m_last, column);
    if (m_headerRow < 0 || row < m_headerRow) {
        m_headerRow = row;
        m_header.clear();
        m_headerText = 0;
    }
    if (row == m_headerRow) {
        QVariant &kept = m_header[column];
        m_headerText += HeldTextOf(value) - HeldTextOf(kept);
        kept = value;
    }
}

QStringList SheetSpan::headerNames() const
{
    QStringList names;
    if (m_header.empty())
        return names;
    for (int column = m_first; column <= m_header.rbegin()->first; ++column) {
        const auto found = m_header.find(column);
        names << (found == m_header.end() ? QString() : found->second.toString());
    }
    return names;
}

SheetRows::SheetRows(SourceTableStore &store, const SheetSpan &span, bool header)
    : m_store(store)
    , m_header(header)
    , m_begun(true)
    , m_firstColumn(span.firstColumn())
    , m_firstRow(header ? span.headerRow() : -1)
{}

SheetRows::SheetRows(SourceTableStore &store, const QString &table, bool header)
    : m_store(store)
    , m_table(table)
    , m_firstPass(true)
    , m_header(header)
{}

void SheetRows::giveUp()
{
    m_givenUp = true;
    m_cells.clear();
    m_store.abandon();
}

bool SheetRows::add(int row, int column, QVariant &&value, QString *error)
{
    if (m_givenUp)
        return true;
    const int previous = m_row;
    if (row != m_row) {
        if (!flush(error))
            return false;
        m_row = row;
    }
    // Known only from the first row with a value: a cell that tells
    // otherwise, or a row before the one last stored, sends the sheet to
    // its second pass.
    if (m_firstPass && m_begun && (column < m_firstColumn || row < previous || (m_header && row <= m_firstRow))) {
        giveUp();
        return true;
    }
    m_cells.emplace_back(column, std::move(value));
    return true;
}

bool SheetRows::flush(QString *error)
{
    if (m_cells.empty())
        return true;
    std::stable_sort(m_cells.begin(), m_cells.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    if (!m_begun) {
        // The first row with a value: its first column is the sheet's, and
        // with a header its values name the columns.
        m_firstColumn = m_cells.front().first;
        QStringList names;
        if (m_header) {
            m_firstRow = m_row;
            for (const auto &[column, value] : m_cells) {
                while (names.size() < column - m_firstColumn)
                    names << QString();
                if (names.size() == column - m_firstColumn)
                    names << value.toString();
                else
                    names.back() = value.toString();
            }
        }
        if (!m_store.begin(m_table, names, error))
            return false;
        m_begun = true;
    }
    if (m_header && m_row == m_firstRow) {
        m_cells.clear();
        return true;
    }
    SourceCells row;
    for (auto &[column, value] : m_cells) {
        const qsizetype at = column - m_firstColumn;
        // A later cell in the same place replaces one before it.
        if (!row.columns.empty() && row.columns.back() == at)
            row.values.back() = std::move(value);
        else {
            row.columns.push_back(at);
            row.values << std::move(value);
        }
    }
    m_cells.clear();
    return m_store.add(row, error);
}

bool SheetRows::finish(QString *error)
{
    if (m_givenUp)
        return true;
    if (!flush(error))
        return false;
    return m_begun || m_store.begin(m_table, {}, error);
}

namespace {

// A gathered cell: its column, the kind of its value and the value. A null
// text (an inline text without characters) is stored as NULL, an empty one
// as an empty text.
enum class CellKind : char { Text, Whole, Number, Small, NullText };

void appendCell(QByteArray &out, int column, const QVariant &value)
{
    auto put = [&out](const auto &v) { out.append(reinterpret_cast<const char *>(&v), sizeof v); };
    put(qint32(column));
    switch (value.typeId()) {
    case QMetaType::LongLong:
        out += char(CellKind::Whole);
        put(value.toLongLong());
        return;
    case QMetaType::Double:
        out += char(CellKind::Number);
        put(value.toDouble());
        return;
    case QMetaType::Int:
        out += char(CellKind::Small);
        put(qint32(value.toInt()));
        return;
    default:
        break;
    }
    const QString text = value.toString();
    if (text.isNull()) {
        out += char(CellKind::NullText);
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    out += char(CellKind::Text);
    put(qint32(utf8.size()));
    out += utf8;
}

// The cells of an entry, as appendCell wrote them, appended to cells.
void readCells(const QByteArray &in, std::vector<std::pair<int, QVariant>> &cells)
{
    const char *at = in.constData();
    const char *const end = at + in.size();
    auto take = [&at, end](auto &v) {
        if (end - at < qsizetype(sizeof v))
            return false;
        std::memcpy(&v, at, sizeof v);
        at += sizeof v;
        return true;
    };
    qint32 column = 0;
    char kind = 0;
    while (take(column) && take(kind)) {
        switch (CellKind(kind)) {
        case CellKind::Whole: {
            qint64 v = 0;
            take(v);
            cells.emplace_back(column, QVariant(v));
            break;
        }
        case CellKind::Number: {
            double v = 0;
            take(v);
            cells.emplace_back(column, QVariant(v));
            break;
        }
        case CellKind::Small: {
            qint32 v = 0;
            take(v);
            cells.emplace_back(column, QVariant(int(v)));
            break;
        }
        case CellKind::NullText:
            cells.emplace_back(column, QVariant(QString()));
            break;
        case CellKind::Text: {
            qint32 size = 0;
            take(size);
            size = qint32(std::min<qint64>(size, end - at));
            cells.emplace_back(column, QVariant(QString::fromUtf8(at, size)));
            at += size;
            break;
        }
        }
    }
}

// The cells in column order, a later one replacing one before it in the
// same column; the characters of their texts.
qint64 keepLastInEachColumn(std::vector<std::pair<int, QVariant>> &cells)
{
    std::stable_sort(cells.begin(), cells.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::size_t kept = 0;
    qint64 text = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (kept > 0 && cells[kept - 1].first == cells[i].first) {
            text -= HeldTextOf(cells[kept - 1].second);
            cells[kept - 1].second = std::move(cells[i].second);
        } else {
            if (kept != i)
                cells[kept] = std::move(cells[i]);
            ++kept;
        }
        text += HeldTextOf(cells[kept - 1].second);
    }
    cells.resize(kept);
    return text;
}

} // namespace

GatheredSheetRows::GatheredSheetRows(database::DbConnection &memory, const QString &sheet)
    : m_memory(memory)
    , m_name(sheet)
{}

GatheredSheetRows::~GatheredSheetRows()
{
    discard();
}

bool GatheredSheetRows::fail(const QString &why, QString *error)
{
    if (error)
        *error = TranslateText(QStringLiteral("Could not read the data of %1: %2"),
                               QStringLiteral("Kunde inte läsa in data för %1: %2"))
                     .arg(m_name, why);
    return false;
}

bool GatheredSheetRows::fail(QSqlQuery &q, QString *error)
{
    return fail(q.lastError().text(), error);
}

bool GatheredSheetRows::begin(QString *error)
{
    QSqlDatabase db = m_memory.database();
    if (!db.transaction())
        return fail(db.lastError().text(), error);
    m_own = true;
    return true;
}

bool GatheredSheetRows::commit(QString *error)
{
    if (!flush(error))
        return false;
    m_insert.reset();
    if (!m_own)
        return true;
    m_own = false;
    QSqlDatabase db = m_memory.database();
    return db.commit() || fail(db.lastError().text(), error);
}

void GatheredSheetRows::discard()
{
    m_insert.reset();
    m_cells.clear();
    m_row = -1;
    if (m_own) {
        // The table was made in this transaction.
        m_memory.database().rollback();
        m_own = false;
    } else if (!m_table.isEmpty()) {
        QSqlQuery q(m_memory.database());
        q.exec(QStringLiteral("DROP TABLE %1").arg(m_memory.dialect().quoteIdentifier(m_table)));
    }
    m_table.clear();
}

bool GatheredSheetRows::add(qint64 at, int row, int column, QVariant &&value, QString *error)
{
    if (row != m_row || m_cells.isEmpty()) {
        if (!flush(error))
            return false;
        m_row = row;
        m_at = at;
    }
    appendCell(m_cells, column, value);
    return true;
}

bool GatheredSheetRows::flush(QString *error)
{
    if (m_cells.isEmpty())
        return true;
    if (!m_insert) {
        const auto &d = m_memory.dialect();
        if (m_table.isEmpty()) {
            // Not the sheet's own name, which its table takes when it is
            // finished, while this one is still there.
            m_table = UnusedTableName(m_memory, QStringLiteral("cells"));
            while (m_table.toCaseFolded() == m_name.toCaseFolded())
                m_table = UnusedTableName(m_memory, m_table + QLatin1Char('~'));
            QSqlQuery create(m_memory.database());
            if (!create.exec(QStringLiteral("CREATE TABLE %1 (r INTEGER, n INTEGER, b BLOB)")
                                 .arg(d.quoteIdentifier(m_table)))) {
                m_table.clear();
                return fail(create, error);
            }
        }
        m_insert = std::make_unique<QSqlQuery>(m_memory.database());
        if (!m_insert->prepare(
                QStringLiteral("INSERT INTO %1 (r, n, b) VALUES (?, ?, ?)").arg(d.quoteIdentifier(m_table))))
            return fail(*m_insert, error);
    }
    m_insert->bindValue(0, m_row);
    m_insert->bindValue(1, m_at);
    m_insert->bindValue(2, m_cells);
    m_cells.clear();
    return m_insert->exec() || fail(*m_insert, error);
}

bool GatheredSheetRows::finish(SourceTableStore &store, const SheetSpan &span, bool header, QString *error)
{
    if (!flush(error))
        return false;
    m_insert.reset();
    if (m_table.isEmpty())
        return true;
    const int firstColumn = span.firstColumn();
    const int skipped = header ? span.headerRow() : -1;
    QSqlQuery q(m_memory.database());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT r, b FROM %1 ORDER BY r, n")
                    .arg(m_memory.dialect().quoteIdentifier(m_table))))
        return fail(q, error);
    std::vector<std::pair<int, QVariant>> cells;
    SourceCells row;
    auto hand = [&]() {
        keepLastInEachColumn(cells);
        row.clear();
        for (auto &[column, value] : cells) {
            row.columns.push_back(column - firstColumn);
            row.values << std::move(value);
        }
        cells.clear();
        return store.add(row, error);
    };
    qint64 r = -1;
    qint64 text = 0;
    while (q.next()) {
        const qint64 next = q.value(0).toLongLong();
        if (next != r) {
            if (!cells.empty() && !hand())
                return false;
            r = next;
            text = 0;
        }
        if (r == skipped)
            continue;
        const std::size_t before = cells.size();
        readCells(q.value(1).toByteArray(), cells);
        for (std::size_t i = before; i < cells.size(); ++i)
            text += HeldTextOf(cells[i].second);
        // A row stated in many places keeps only its last cell of each column.
        if (text > kSheetRowTextLimit && (text = keepLastInEachColumn(cells)) > kSheetRowTextLimit) {
            m_rowTooLong = true;
            return false;
        }
    }
    if (q.lastError().isValid())
        return fail(q, error);
    if (!cells.empty() && !hand())
        return false;
    q.finish();
    return true;
}

} // namespace vantix::exchange
