/*
 * Keeps which rows of a grid are marked, as one bit per row in 64-bit words, beside each row's
 * key, a running count of marks and an anchor row remembered by its key. Clicks with shift or
 * ctrl, marking equal texts or a key, and marking all change the bits. setRows carries marks and
 * anchor over to a new list of keys by key, and removeRows moves the later bits down. A sorted key
 * index is built on the first look-up after the rows change, and changedSince turns an earlier
 * copy of the bits into ranges of rows whose marks differ.
 */
#include "database/grid_pages/row_marks.h"

#include <QSet>

#include <algorithm>
#include <bit>
#include <climits>

namespace vantix::database {

namespace {

constexpr int kMarkWordBits = 64;

// Words needed, rounded up: 64 rows take 1 word, 65 take 2, none take 0.
size_t markWords(qsizetype rows)
{
    return size_t((rows + kMarkWordBits - 1) / kMarkWordBits);
}

// Calls each(row) for the marked rows in order, a word of unmarked rows
// passed over at once.
template <typename Each>
void forEachMarkedRow(const RowMarks::Bits &bits, Each each)
{
    // countr_zero gives the lowest marked row left in the word and left &= left - 1 clears it, so
    // each pass costs one marked row.
    for (size_t word = 0; word < bits.size(); ++word)
        for (quint64 left = bits[word]; left != 0; left &= left - 1)
            each(int(word) * kMarkWordBits + std::countr_zero(left));
}

} // namespace

void RowMarks::setRows(const QList<qint64> &keys)
{
    // The keys of the marked rows are gathered first, stopping once m_count of them are found.
    // Every new row whose key was among them is marked again, duplicates included.
    QSet<qint64> marked;
    marked.reserve(m_count);
    for (int row = 0; row < m_rows.size() && int(marked.size()) < m_count; ++row)
        if (isMarked(row))
            marked.insert(m_rows[row]);
    m_rows = keys;
    m_byKey.clear();
    m_bits.assign(markWords(m_rows.size()), 0);
    m_count = 0;
    m_anchorRow = -1;
    for (int row = 0; row < m_rows.size(); ++row) {
        if (marked.contains(m_rows[row]))
            set(row, true);
        // With duplicate keys the anchor ends on the last row holding its key; with its key gone,
        // both are dropped below.
        if (m_anchor && m_rows[row] == *m_anchor)
            m_anchorRow = row;
    }
    if (m_anchorRow < 0)
        m_anchor.reset();
}

void RowMarks::removeRows(int first, int count)
{
    if (first < 0 || count <= 0 || qsizetype(first) + count > m_rows.size())
        return;
    for (int row = first; row < first + count; ++row)
        if (isMarked(row))
            --m_count;
    // The marks after the rows move down a word at a time.
    const qsizetype left = m_rows.size() - count;
    for (qsizetype row = first; row < left;) {
        // Each step fills the target only up to its word's end, as putBits needs. With 100 rows,
        // first 10 and count 3, left is 97: the first step moves 54 bits from row 13 to row 10,
        // the second 33 bits from row 67 to row 64.
        const int n = int(std::min<qsizetype>(kMarkWordBits - row % kMarkWordBits, left - row));
        putBits(row, n, bitsAt(row + count, n));
        row += n;
    }
    m_rows.remove(first, count);
    m_bits.resize(markWords(left));
    // The bits past the last row left still hold old marks and are cleared, so they never count as
    // rows.
    if (const int tail = int(left % kMarkWordBits); tail != 0)
        m_bits.back() &= (quint64(1) << tail) - 1;
    // The rows' places changed, so the key index is rebuilt on the next look-up.
    m_byKey.clear();
    // An anchor after the removed rows moves down with them; one among them is dropped.
    if (m_anchorRow >= first + count) {
        m_anchorRow -= count;
    } else if (m_anchorRow >= first) {
        m_anchorRow = -1;
        m_anchor.reset();
    }
}

quint64 RowMarks::bitsAt(qsizetype row, int count) const
{
    const size_t word = size_t(row / kMarkWordBits);
    const int shift = int(row % kMarkWordBits);
    // Past the shift, the higher bits come from the next word when there is one; a count below 64
    // is masked, since shifting by 64 is undefined.
    quint64 bits = m_bits[word] >> shift;
    if (shift != 0 && word + 1 < m_bits.size())
        bits |= m_bits[word + 1] << (kMarkWordBits - shift);
    return count == kMarkWordBits ? bits : bits & ((quint64(1) << count) - 1);
}

void RowMarks::putBits(qsizetype row, int count, quint64 bits)
{
    // Within one word: the callers never cross a word's end.
    const int shift = int(row % kMarkWordBits);
    const quint64 mask = (count == kMarkWordBits ? ~quint64(0) : (quint64(1) << count) - 1) << shift;
    quint64 &word = m_bits[size_t(row / kMarkWordBits)];
    word = (word & ~mask) | ((bits << shift) & mask);
}

void RowMarks::markAll()
{
    m_bits.assign(markWords(m_rows.size()), ~quint64(0));
    // The bits past the last row stay clear.
    if (const int tail = int(m_rows.size() % kMarkWordBits); tail != 0)
        m_bits.back() = (quint64(1) << tail) - 1;
    m_count = int(m_rows.size());
}

void RowMarks::clear()
{
    std::fill(m_bits.begin(), m_bits.end(), 0);
    m_count = 0;
}

void RowMarks::click(int row, bool shift, bool ctrl)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // Shift marks only the span between anchor and row and keeps the anchor, so later shift-clicks
    // span from the same row; ctrl toggles one row, the anchor staying.
    if (shift && m_anchor) {
        clear();
        for (int r = std::min(m_anchorRow, row); r <= std::max(m_anchorRow, row); ++r)
            set(r, true);
        return;
    }
    if (ctrl) {
        set(row, !isMarked(row));
        return;
    }
    clear();
    set(row, true);
    m_anchor = m_rows[row];
    m_anchorRow = row;
}

void RowMarks::markEqual(const QStringList &values, int row)
{
    // values holds one text per row; rows whose text equals the clicked row's, ignoring case, are
    // added to the marks already set.
    if (row < 0 || row >= values.size() || values.size() != m_rows.size())
        return;
    const QString value = values[row];
    for (int r = 0; r < values.size(); ++r)
        if (values[r].compare(value, Qt::CaseInsensitive) == 0)
            set(r, true);
}

bool RowMarks::markKey(qint64 key)
{
    const int row = rowOfKey(key);
    if (row < 0)
        return false;
    set(row, true);
    return true;
}

bool RowMarks::isMarked(int row) const
{
    return row >= 0 && row < m_rows.size() &&
           (m_bits[size_t(row / kMarkWordBits)] >> (row % kMarkWordBits)) & 1;
}

QList<qint64> RowMarks::markedKeys() const
{
    QList<qint64> keys;
    keys.reserve(m_count);
    forEachMarkedRow(m_bits, [&](int row) { keys << m_rows[row]; });
    return keys;
}

QList<int> RowMarks::markedRows() const
{
    QList<int> rows;
    rows.reserve(m_count);
    forEachMarkedRow(m_bits, [&](int row) { rows << row; });
    return rows;
}

QList<RowRange> RowMarks::changedSince(const Bits &before) const
{
    QList<RowRange> ranges;
    const int rows = int(m_rows.size());
    int start = -1;
    for (size_t word = 0; word < m_bits.size(); ++word) {
        // Words past the end of before count as unmarked.
        quint64 diff = m_bits[word] ^ (word < before.size() ? before[word] : 0);
        const int base = int(word) * kMarkWordBits;
        // Whole words alike (the common case) are passed over at once.
        if (diff == 0 && start < 0)
            continue;
        // A word changed throughout carries an open range on unbroken.
        if (diff == ~quint64(0) && start >= 0)
            continue;
        for (int bit = 0; bit < kMarkWordBits && base + bit < rows; ++bit) {
            const bool changed = (diff >> bit) & 1;
            if (changed && start < 0)
                start = base + bit;
            else if (!changed && start >= 0) {
                ranges << RowRange{start, base + bit - 1};
                start = -1;
            }
        }
    }
    if (start >= 0)
        ranges << RowRange{start, rows - 1};
    return ranges;
}

void RowMarks::set(int row, bool on)
{
    quint64 &word = m_bits[size_t(row / kMarkWordBits)];
    const quint64 bit = quint64(1) << (row % kMarkWordBits);
    // A bit already as asked is left alone, which keeps m_count equal to the bits set.
    if (bool(word & bit) == on)
        return;
    word ^= bit;
    m_count += on ? 1 : -1;
}

int RowMarks::rowOfKey(qint64 key) const
{
    if (m_byKey.empty() && !m_rows.isEmpty()) {
        m_byKey.reserve(size_t(m_rows.size()));
        for (int row = 0; row < m_rows.size(); ++row)
            m_byKey.emplace_back(m_rows[row], row);
        std::sort(m_byKey.begin(), m_byKey.end());
        ++m_keyIndexSorts;
    }
    // Searching from INT_MIN finds the lowest row among equal keys; -1 when the key is absent.
    const auto found = std::lower_bound(m_byKey.begin(), m_byKey.end(), std::pair<qint64, int>{key, INT_MIN});
    return found != m_byKey.end() && found->first == key ? found->second : -1;
}

} // namespace vantix::database
