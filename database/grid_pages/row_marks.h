#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// Marks of a grid of cards, kept by CardID: row n is the n-th key of the
// grid's order, and a new order (a re-sort, a new run of the query) moves
// the marks with their cards. A mark is one bit a row, so marking every
// row of a large register, or none, costs little, and the rows whose mark
// changed can be told without looking at the cards.
namespace vantix::database {

// Rows [first, last] whose mark changed.
using RowRange = std::pair<int, int>;

class RowMarks
{
public:
    using Bits = std::vector<quint64>;

    // Keys of the rows in their current order; marks of cards no longer
    // listed go.
    void setRows(const QList<qint64> &keys);
    const QList<qint64> &rows() const { return m_rows; }
    // Rows [first, first + count) taken out of the grid: their marks go,
    // the rows after them move up with theirs.
    void removeRows(int first, int count);

    void markAll();
    void clear();
    // A plain click marks only the row and makes it the anchor; Shift marks
    // the rows from the anchor to it; Ctrl toggles it.
    void click(int row, bool shift, bool ctrl);
    // Marks every row whose value equals the row's value, ignoring case.
    void markEqual(const QStringList &values, int row);
    // Marks the listed card of the key; false when it is not listed.
    bool markKey(qint64 key);

    bool isMarked(int row) const;
    int count() const { return m_count; }
    // The marked keys in row order.
    QList<qint64> markedKeys() const;
    QList<int> markedRows() const;

    // The marks as they are now, to tell later which rows changed.
    const Bits &bits() const { return m_bits; }
    // Runs of rows whose mark differs from `before` (taken with bits()).
    QList<RowRange> changedSince(const Bits &before) const;
    // How often the rows were sorted by key for a look-up, for measuring.
    int keyIndexSorts() const { return m_keyIndexSorts; }

private:
    void set(int row, bool on);
    // count (at most 64) bits from the row on, the first lowest.
    quint64 bitsAt(qsizetype row, int count) const;
    void putBits(qsizetype row, int count, quint64 bits);
    int rowOfKey(qint64 key) const;

    QList<qint64> m_rows;
    Bits m_bits;
    int m_count = 0;
    std::optional<qint64> m_anchor;
    int m_anchorRow = -1;
    // Key and row sorted by key, made when a key is first looked up.
    mutable std::vector<std::pair<qint64, int>> m_byKey;
    mutable int m_keyIndexSorts = 0;
};

} // namespace vantix::database
