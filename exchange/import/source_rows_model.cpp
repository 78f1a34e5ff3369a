/*
 * Serves a query's rows to a grid in pages of m_pageRows rows, read on demand through QueryPages
 * and cached in a short list with the most recently used page first. The constructor sets the page
 * size from the column count and asks QueryPages for each value's beginning only. data() maps a
 * cell to its page and offset, and page() either brings a held page to the front or reads it,
 * dropping the oldest. Values become display text once, when their page is read. A failed read is
 * recorded once and leaves an empty page held.
 */
#include "exchange/import/source_rows_model.h"

#include "database/sql/query_pages.h"

#include <QSqlField>

#include <algorithm>

namespace vantix::exchange {

namespace {

// A page holds about this many values; at least a screenful of rows.
constexpr int kPageCells = 16384;
constexpr int kMinPageRows = 64;
constexpr int kMaxPageRows = 256;
// Pages held at a time.
constexpr std::size_t kHeldPages = 4;

} // namespace

SourceRowsModel::SourceRowsModel(std::unique_ptr<database::QueryPages> pages, const QSqlRecord &columns,
                                 int rows, QObject *parent)
    : QAbstractTableModel(parent)
    , m_pages(std::move(pages))
    , m_rows(std::max(rows, 0))
    , m_pageRows(std::clamp(kPageCells / std::max(columns.count(), 1), kMinPageRows, kMaxPageRows))
{
    QList<QMetaType> types;
    for (int c = 0; c < columns.count(); ++c) {
        m_columns << columns.fieldName(c);
        types << columns.field(c).metaType();
    }
    // One more than is shown tells a value that goes on.
    if (m_pages)
        m_pages->readBeginnings(kShownLength + 1, std::move(types));
}

SourceRowsModel::~SourceRowsModel() = default;

int SourceRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int SourceRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QString SourceRowsModel::shownValue(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.metaType().id() == QMetaType::QByteArray)
        return QStringLiteral("(BLOB)");
    QString text = value.toString();
    if (text.size() > kShownLength) {
        // Cutting right after a high surrogate would split a pair, so one character fewer is kept.
        const qsizetype kept = text[kShownLength - 1].isHighSurrogate() ? kShownLength - 1 : kShownLength;
        text = text.left(kept) + QChar(0x2026);
    }
    return text;
}

const SourceRowsModel::Page *SourceRowsModel::page(int index) const
{
    const auto held =
        std::find_if(m_held.begin(), m_held.end(), [index](const Page &p) { return p.index == index; });
    if (held != m_held.end()) {
        // Splicing moves the page without copying, keeping the list's back the least recently
        // used.
        m_held.splice(m_held.begin(), m_held, held);
        return &m_held.front();
    }
    if (!m_pages)
        return nullptr;
    // A page that cannot be read is held empty rather than asked again for
    // each of its values.
    std::vector<QVariantList> rows;
    // The first row is computed in 64 bits so that large page indexes cannot overflow int.
    if (!m_pages->read(qint64(index) * m_pageRows, m_pageRows, rows)) {
        rows.clear();
        if (!m_failed) {
            m_failed = true;
            m_failure = m_pages->failure();
            if (onReadFailure)
                onReadFailure();
        }
    }
    Page fresh;
    fresh.index = index;
    fresh.rows = int(rows.size());
    fresh.cells.reserve(rows.size() * std::size_t(m_columns.size()));
    for (const QVariantList &row : rows)
        for (qsizetype c = 0; c < m_columns.size(); ++c)
            fresh.cells.push_back(c < row.size() ? shownValue(row[c]) : QString());
    // At most kHeldPages pages stay held.
    if (m_held.size() >= kHeldPages)
        m_held.pop_back();
    m_held.push_front(std::move(fresh));
    return &m_held.front();
}

bool SourceRowsModel::readFirstPage()
{
    page(0);
    return !m_failed;
}

QVariant SourceRowsModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_rows ||
        index.column() >= m_columns.size())
        return {};
    // Example: with 256 rows a page, row 600 is row 88 of page 2.
    const Page *p = page(index.row() / m_pageRows);
    const int row = index.row() % m_pageRows;
    // A page shorter than the counted rows, or one held empty after a failure, gives empty cells.
    if (!p || row >= p->rows)
        return {};
    return p->cells[std::size_t(row) * std::size_t(m_columns.size()) + std::size_t(index.column())];
}

QVariant SourceRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_columns.size())
        return shownValue(m_columns[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace vantix::exchange
