#include "exchange/import_sources/sheet_rows.h"

#include "exchange/import_sources/source_table.h"

#include <algorithm>

namespace vantix::exchange {

void SheetSpan::add(int row, int column, const QVariant &value)
{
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
    if (row != m_row) {
        if (!flush(error))
            return false;
        m_row = row;
    }
    // Known only from the first row with a value: a cell that tells
    // otherwise sends the sheet to its second pass.
    if (m_firstPass && m_begun && (column < m_firstColumn || (m_header && row <= m_firstRow))) {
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
    return m_store.addAt(qint64(m_row) + 1, row, error);
}

bool SheetRows::finish(QString *error)
{
    if (m_givenUp)
        return true;
    if (!flush(error))
        return false;
    return m_begun || m_store.begin(m_table, {}, error);
}

} // namespace vantix::exchange
