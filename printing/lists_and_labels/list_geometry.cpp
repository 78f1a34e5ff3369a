/*
 * Derives list printing's paging and table layout as plain numbers: rows per page, page counts,
 * column places, text placement and cutting, page orientation and header sizes. Lengths arrive as
 * layout texts, and empty or unreadable ones take defaults. ComputeListTable first checks every
 * length against kMaxListLengthMm and kMaxListTableRows and returns a damaged geometry before any
 * pixel arithmetic. All rounding to pixels goes through RoundListGeometry.
 */
#include "printing/lists_and_labels/list_geometry.h"

#include "foundation/numbers/conversion.h"
#include "foundation/language/language.h"
#include "foundation/numbers/rounding.h"
#include "layout/records/layout_record.h"

#include <algorithm>
#include <cmath>

namespace vantix::printing {
namespace {

int RoundListGeometry(double value)
{
    return int(RoundHalfEven(value));
}

// A length in millimetres with its default for an empty or unreadable text.
double MmOr(const QString &text, double fallback)
{
    if (text.isEmpty())
        return fallback;
    return layout::ParseLayoutNumber(text).valueOr(fallback);
}

std::optional<int> WholeNumber(const QString &text)
{
    const Converted<std::int32_t> value = ToInt32(text);
    if (!value.ok)
        return std::nullopt;
    return value.value;
}

} // namespace

// With unitsPerMm 4, a column width may reach 40000 quarter millimetres, the same 10 m.
bool ListLengthInRange(const QString &length, double unitsPerMm)
{
    if (length.isEmpty())
        return true;
    const Converted<double> value = layout::ParseLayoutNumber(length);
    // An unreadable text takes its default, as before. A negative width
    // would let the columns add up past any table.
    return !value.ok || (std::isfinite(value.value) && value.value >= 0 && value.value <= kMaxListLengthMm * unitsPerMm);
}

bool ListPlaceInRange(const QString &place)
{
    const Converted<double> value = layout::ParseLayoutNumber(place);
    // A place may be negative: "-50" passes, "10001" fails, and an unreadable text passes.
    return !value.ok || (std::isfinite(value.value) && std::abs(value.value) <= kMaxListLengthMm);
}

QString DamagedListTableText()
{
    return TranslateText("The list layout is damaged: a row height, line width, column width or row count of its "
                         "list is out of range.",
                         "Listlayouten är skadad: en radhöjd, linjebredd, kolumnbredd eller ett radantal i dess "
                         "lista ligger utanför det tillåtna.");
}

int ListStyleRowsPerPage(int callerRows, const QString &rco)
{
    // The caller's count wins; otherwise an rco of "0" or below gives 1 row and an unreadable rco
    // gives 50.
    if (callerRows >= 1)
        return callerRows;
    const std::optional<int> rows = WholeNumber(rco);
    if (!rows)
        return kDefaultListRows;
    return std::max(1, *rows);
}

int StackedRowsPerPage(int callerRows, int pageHeightPixels, double scalePercent, int pageLayoutHeightPixels,
                       int recordHeightPixels)
{
    if (callerRows >= 1)
        return callerRows;
    if (recordHeightPixels <= 0)
        return 1;
    // A 1000 px page at 50% is 500, and less a 100 px page layout that leaves 400, which holds 3
    // records of 120 px; a negative room still yields 1.
    const int room = RoundListGeometry(pageHeightPixels * scalePercent / 100.0) - pageLayoutHeightPixels;
    return std::max(1, room / recordHeightPixels);
}

StackedColumns StackedColumnsFor(int callerColumns, double recordWidthMm)
{
    StackedColumns columns;
    columns.extraColumns = std::max(0, callerColumns - 1);
    // 3 columns give 2 extra ones stepped 70 mm apart; 1 or fewer give none and step by the record
    // width.
    columns.stepMm = columns.extraColumns > 0 ? 210.0 / (columns.extraColumns + 1) : recordWidthMm;
    return columns;
}

QString ListPageCountText(int callerPageCount, int rowCount, int recordsPerPage)
{
    if (callerPageCount >= 0)
        return QString::number(callerPageCount);
    if (rowCount < 0 || recordsPerPage < 1)
        return {};
    // Rounded-up division in 64 bits, so a large row count cannot overflow: 101 rows at 50 a page
    // gives "3".
    return QString::number((qint64(rowCount) + recordsPerPage - 1) / recordsPerPage);
}

ListTableGeometry ComputeListTable(const ListTableSpec &tableSpec)
{
    ListTableGeometry g;
    const std::optional<int> rco = WholeNumber(tableSpec.rco);
    bool inRange = ListLengthInRange(tableSpec.rhe) && ListLengthInRange(tableSpec.psz) &&
                   (!rco || *rco <= kMaxListTableRows);
    // A column width that names infinity or NaN is no typing error to take
    // the default for: it would give a column of no width without a word.
    for (const QString &quarterMm : tableSpec.columnWidths)
        inRange = inRange && ListLengthInRange(quarterMm, 4) && !NamesNonFiniteNumber(quarterMm);
    if (!inRange) {
        // Every size is checked before any pixel math, so a refused one returns with all other
        // fields at their defaults.
        g.damaged = true;
        return g;
    }
    g.box = tableSpec.box;
    g.cellMargin = RoundListGeometry(0.25 * tableSpec.pixelsPerMmX);
    // With psz empty, 0.25 mm at 12 px/mm gives 3 px; the line is never thinner than 2 px.
    g.lineWidth = std::max(2, RoundListGeometry(MmOr(tableSpec.psz, 0.25) * tableSpec.pixelsPerMmX));
    g.columnLineWidth = tableSpec.con == QLatin1String("0") ? 0 : g.lineWidth;
    g.rowLineWidth = tableSpec.ron == QLatin1String("1") ? g.lineWidth : 0;
    g.rowHeight = std::max(1, RoundListGeometry(MmOr(tableSpec.rhe, 5) * tableSpec.pixelsPerMmY));

    // Columns from the left line while they fit; the first that does not
    // fit ends the list.
    int x = g.columnLineWidth;
    for (const QString &quarterMm : tableSpec.columnWidths) {
        // "200" quarter millimetres is 50 mm, or 600 px at 12 px/mm; an empty or unreadable width
        // gives a zero-width column.
        const int width = RoundListGeometry(MmOr(quarterMm, 0) / 4 * tableSpec.pixelsPerMmX);
        // The column's right line must fit too; the first column that does not fit drops itself
        // and every later one, even narrower ones.
        if (x + width + g.columnLineWidth > tableSpec.box.width())
            break;
        g.columns.append({tableSpec.box.left() + x, width});
        x += width + g.columnLineWidth;
    }
    g.drawnWidth = x;

    const int height = tableSpec.box.height();
    // With rco 2 or more, the row count is fixed and the height stretched: a 500 px box without
    // row lines and rco 5 gives 500 / 4 = 125 px rows.
    if (rco && *rco >= 2) {
        g.rows = *rco;
        g.rowHeight = std::max(1, (height - g.rowLineWidth) / (*rco - 1));
    } else if (rco) {
        g.rows = 1; // one row per page; the row keeps its own height
    } else {
        // Without rco, the rows are those that fit under the caption row and its line: (500 - 0 -
        // 60 - 3) / 60 = 7 for 60 px rows and a 3 px line.
        g.rows = std::max(0, (height - g.rowLineWidth - g.rowHeight - g.lineWidth) / g.rowHeight);
    }
    return g;
}

CellAlign CellAlignFromText(const QString &text)
{
    if (text == QLatin1String("0"))
        return CellAlign::Center;
    if (text == QLatin1String("1"))
        return CellAlign::Right;
    return CellAlign::Left;
}

int CellTextX(const ListColumnPlace &column, int textWidth, CellAlign align, int cellMargin)
{
    switch (align) {
    case CellAlign::Center:
        // Centring ignores the margin, and a text wider than the column starts left of it.
        return column.left + (column.width - textWidth) / 2;
    case CellAlign::Right:
        return column.left + column.width - textWidth - cellMargin;
    case CellAlign::Left:
        break;
    }
    return column.left + cellMargin;
}

QString CutToWidth(const QString &text, int width, const TextMeasure &measure)
{
    QString cut = text;
    // Measures once per removed character; the result is empty when not even one character fits.
    while (!cut.isEmpty() && measure(cut) > width)
        cut.chop(1);
    return cut;
}

namespace {

bool IsA4Landscape(const QString &header)
{
    using layout::GetLayoutValueRaw;
    using layout::ParseLayoutNumber;
    const Converted<double> width = ParseLayoutNumber(GetLayoutValueRaw(QStringLiteral("wid"), header));
    const Converted<double> height = ParseLayoutNumber(GetLayoutValueRaw(QStringLiteral("hei"), header));
    // Only an exact 297 by 210 counts; a 210 by 297 layout is not landscape here.
    return width.ok && height.ok && width.value == 297 && height.value == 210;
}

} // namespace

QPageLayout::Orientation ListPageOrientation(int callerOrientation, const QString &layoutHeader,
                                             const QString &pageLayoutHeader)
{
    const bool a4Landscape = IsA4Landscape(layoutHeader);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    // Caller 2 is landscape, 0 is landscape only for a 297 x 210 layout, and any other value
    // starts as portrait.
    if (callerOrientation == 2 || (callerOrientation == 0 && a4Landscape))
        orientation = QPageLayout::Landscape;
    // The layout's own ori is read only when the page layout names none.
    QString ori = layout::GetLayoutValueRaw(QStringLiteral("ori"), pageLayoutHeader);
    if (ori.isEmpty())
        ori = layout::GetLayoutValueRaw(QStringLiteral("ori"), layoutHeader);
    if (ori == QLatin1String("1"))
        orientation = a4Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    else if (ori == QLatin1String("2"))
        orientation = QPageLayout::Landscape;
    return orientation;
}

namespace {

QString FirstHeader(const QStringList &lines)
{
    // Takes the first csz record anywhere in the lines, not only in the first line.
    for (const QString &line : lines)
        if (layout::RecordType(line) == QLatin1String("csz"))
            return line;
    return {};
}

double HeaderMm(const char *key, const QStringList &lines)
{
    const QString header = FirstHeader(lines);
    // No header, or an unreadable value, gives 0.
    if (header.isEmpty())
        return 0;
    return layout::ParseLayoutNumber(layout::GetLayoutValue(QString::fromLatin1(key), header)).valueOr(0);
}

} // namespace

double GetHeaderHeight(const QStringList &lines)
{
    return HeaderMm("hei", lines);
}

double GetHeaderWidth(const QStringList &lines)
{
    return HeaderMm("wid", lines);
}

} // namespace vantix::printing
