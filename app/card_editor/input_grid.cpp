/*
 * Lays the card editor's input cells on a grid of kInputRowHeight-high rows and picks how many
 * columns the grid has. It also splits field-list items into name and label, and turns the spots
 * where panels were dropped back into a field order. The column-count functions feed CellPosition,
 * and OrderByPosition reads positions back as names.
 */
#include "app/card_editor/input_grid.h"

#include <algorithm>

namespace vantix::app {

int AutoColumnCount(int count, int height)
{
    // Example: 7 fields with a height of 200 need 7 rows (308 px) in one column but 4 rows (176
    // px) in two, so 2 is returned.
    for (int c = 1; c <= 3; ++c) {
        const int rows = (count + c - 1) / c;
        if (rows * kInputRowHeight <= height)
            return c;
    }
    return 4;
}

int InputColumnCount(int mode, int count, int height)
{
    if (mode >= 1 && mode <= 4)
        return mode;
    return AutoColumnCount(count, height);
}

QPoint CellPosition(int k, int columns, int cellWidth)
{
    // A column count below 1 counts as 1, so the division and remainder never divide by zero.
    const int c = std::max(columns, 1);
    return {(k % c) * cellWidth, (k / c) * kInputRowHeight};
}

QString FieldItemName(const QString &item)
{
    const qsizetype eq = item.indexOf(QLatin1Char('='));
    // "Name=Label" gives "Name"; an item without "=" is its own name.
    return eq < 0 ? item : item.left(eq);
}

QString FieldDisplayLabel(const QStringList &items, const QString &column)
{
    for (const QString &item : items) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq < 0) {
            if (item.compare(column, Qt::CaseInsensitive) == 0)
                return item;
        } else if (item.left(eq).compare(column, Qt::CaseInsensitive) == 0) {
            return item.mid(eq + 1);
        }
    }
    return {};
}

QStringList OrderByPosition(std::vector<PlacedPanel> panels)
{
    // Numbers, not fixed-width texts: a long list or a panel dragged above
    // the top keeps its place.
    std::stable_sort(panels.begin(), panels.end(), [](const PlacedPanel &a, const PlacedPanel &b) {
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    });
    QStringList names;
    for (const PlacedPanel &p : panels)
        names << p.name;
    return names;
}

} // namespace vantix::app
