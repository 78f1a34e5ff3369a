#include "exchange/import_sources/sheet_rows.h"

#include "database/connection/db_connection.h"
#include "exchange/import_sources/source_table.h"
#include "foundation/language/language.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace vantix::exchange {

void SheetSpan::add(int row, int column, const QVariant &value)
{
    if (row != m_row) {
        m_ordered = m_ordered && row > m_row;
        m_row = row;
    }
    m_first = std::min(m_first, column);
    m_last = std::max(m_last, column);
    if (m_headerRow < 0 || row < m_headerRow) {
        m_headerRow = row;
        m_header.clear();
    }
    if (row == m_headerRow)
        m_header[column] = value;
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

GatheredSheetRows::GatheredSheetRows(database::DbConnection &memory, SourceTableStore &store,
                                     const QString &table, const SheetSpan &span, bool header)
    : m_memory(memory)
    , m_store(store)
    , m_name(table)
    , m_firstColumn(span.firstColumn())
    , m_skippedRow(header ? span.headerRow() : -1)
{
}

GatheredSheetRows::~GatheredSheetRows() = default;

bool GatheredSheetRows::fail(QSqlQuery &q, QString *error)
{
    if (error)
        *error = TranslateText(QStringLiteral("Could not read the data of %1: %2"),
                               QStringLiteral("Kunde inte läsa in data för %1: %2"))
                     .arg(m_name, q.lastError().text());
    m_store.abandon();
    return false;
}

bool GatheredSheetRows::add(int row, int column, QVariant &&value, QString *error)
{
    if (row == m_skippedRow)
        return true;
    if (!m_insert) {
        const auto &d = m_memory.dialect();
        m_table = UnusedTableName(m_memory, QStringLiteral("cells"));
        m_insert = std::make_unique<QSqlQuery>(m_memory.database());
        if (!m_insert->exec(QStringLiteral("CREATE TABLE %1 (r INTEGER, c INTEGER, n INTEGER, v)")
                                .arg(d.quoteIdentifier(m_table))) ||
            !m_insert->prepare(
                QStringLiteral("INSERT INTO %1 (r, c, n, v) VALUES (?, ?, ?, ?)").arg(d.quoteIdentifier(m_table))))
            return fail(*m_insert, error);
    }
    m_insert->bindValue(0, row);
    m_insert->bindValue(1, column - m_firstColumn);
    m_insert->bindValue(2, ++m_cells);
    m_insert->bindValue(3, value);
    return m_insert->exec() || fail(*m_insert, error);
}

bool GatheredSheetRows::finish(QString *error)
{
    if (!m_insert)
        return true;
    m_insert.reset();
    const QString table = m_memory.dialect().quoteIdentifier(m_table);
    QSqlQuery q(m_memory.database());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT r, c, v FROM %1 ORDER BY r, c, n").arg(table)))
        return fail(q, error);
    SourceCells cells;
    qint64 row = -1;
    while (q.next()) {
        const qint64 r = q.value(0).toLongLong();
        if (r != row && !cells.columns.empty()) {
            if (!m_store.add(cells, error))
                return false;
            cells.clear();
        }
        row = r;
        const qsizetype column = q.value(1).toLongLong();
        if (!cells.columns.empty() && cells.columns.back() == column)
            cells.values.back() = q.value(2);
        else {
            cells.columns.push_back(column);
            cells.values << q.value(2);
        }
    }
    if (q.lastError().isValid())
        return fail(q, error);
    if (!cells.columns.empty() && !m_store.add(cells, error))
        return false;
    q.finish();
    return q.exec(QStringLiteral("DROP TABLE %1").arg(table)) || fail(q, error);
}

} // namespace vantix::exchange
