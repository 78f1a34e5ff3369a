#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

#include <vector>

// The grid the card editor's inputs and the field-order dialog's panels
// share: rows 44 pixels high, a column count chosen by the user or fitted
// to the height, and the order panels take from where they were dropped.
namespace vantix::app {

inline constexpr int kInputRowHeight = 44;

// The first of 1, 2 or 3 columns whose rows fit into height; else 4.
int AutoColumnCount(int count, int height);
// mode 0 fits the height, 1 to 4 are the columns asked for.
int InputColumnCount(int mode, int count, int height);
// Where the k-th cell (from 0) starts.
QPoint CellPosition(int k, int columns, int cellWidth);

// A field list item is "column" or "column=label".
QString FieldItemName(const QString &item);
// The label of the first item naming column (ignoring case): the text
// after "=", or the whole item without one; "" when no item names it.
QString FieldDisplayLabel(const QStringList &items, const QString &column);

// A panel where it was left, by its column name.
struct PlacedPanel
{
    int top = 0;
    int left = 0;
    QString name;
};
// The names in reading order: by top, then by left (numbers, any size).
QStringList OrderByPosition(std::vector<PlacedPanel> panels);

} // namespace vantix::app

namespace vantix::app {
// A row of the card editor's address block.
inline constexpr int kAddressRowHeight = 26;
} // namespace vantix::app
