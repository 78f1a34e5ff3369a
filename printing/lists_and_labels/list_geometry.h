#pragma once

#include <QList>
#include <QPageLayout>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

// Paging and table geometry of list printing, in device pixels: rows per
// page, the page count, the columns that fit and the texts cut to fit.
// Plain values, so the layout of a page is known without a device.
namespace vantix::printing {

inline constexpr int kDefaultListRows = 50;

// Rows per page of a list layout: the caller's number when it is 1 or
// more, else the list object's rco when it is a whole number (at least 1
// row), else 50.
int ListStyleRowsPerPage(int callerRows, const QString &rco);

// Rows per page of a stacked layout: the caller's number when it is 1 or
// more, else the page height times the scale less the page layout's
// height, divided by one record's height; at least 1.
int StackedRowsPerPage(int callerRows, int pageHeightPixels, double scalePercent, int pageLayoutHeightPixels,
                       int recordHeightPixels);

// Records across a stacked page and the step between them in millimetres:
// 210 / across with extra columns, else the record layout's width.
struct StackedColumns
{
    int extraColumns = 0;
    double stepMm = 0;
};
StackedColumns StackedColumnsFor(int callerColumns, double recordWidthMm);

// "PageCount": the caller's count when it is 0 or more, else the row count
// over the records a page holds, rounded up; "" when neither is known.
QString ListPageCountText(int callerPageCount, int rowCount, int recordsPerPage);

// One visible column: where its cell starts (after its left line) and its width.
struct ListColumnPlace
{
    int left = 0;
    int width = 0;
    int right() const { return left + width; }
};

// What a list table is drawn from: its box and the list object's keys.
struct ListTableSpec
{
    QRect box; // device pixels, offsets included
    double pixelsPerMmX = 0;
    double pixelsPerMmY = 0;
    QString rhe;              // row height mm, "" for 5
    QString rco;              // rows per table
    QString psz;              // line width mm, "" for 0,25
    QString con;              // "0": no column lines
    QString ron;              // "1": row lines
    QStringList columnWidths; // quarter millimetres
};

// The largest length a list object may state (10 m) and the most rows a
// table may hold: beyond them the layout is damaged, as is a length that is
// no finite number; pixels computed from either would not fit an int.
inline constexpr double kMaxListLengthMm = 10000;
inline constexpr int kMaxListTableRows = 1000;

struct ListTableGeometry
{
    bool damaged = false; // a size out of range: nothing else is set
    QRect box;
    int cellMargin = 0;      // p
    int lineWidth = 0;       // L, under the caption row
    int columnLineWidth = 0; // 0 without column lines
    int rowLineWidth = 0;    // 0 without row lines
    int rowHeight = 0;       // h
    int rows = 0;            // rows the table frame holds
    int drawnWidth = 0;      // lines and visible columns
    QList<ListColumnPlace> columns;

    // Top of the text cell of the caption row and of row r.
    int captionTop() const { return box.top() + rowLineWidth; }
    int rowTop(int row) const { return box.top() + lineWidth + rowHeight * (row + 1); }
    // Height of the whole frame: caption row, its line and the rows.
    int frameHeight() const { return rowHeight + lineWidth + rows * rowHeight; }
};

// Refuses (damaged) a row height, line width or column width that is no
// finite number, is negative or lies beyond kMaxListLengthMm, a column width
// written as infinity or NaN, and more rows than kMaxListTableRows.
ListTableGeometry ComputeListTable(const ListTableSpec &tableSpec);
// True when the text is empty or unreadable (a default) or a length from 0
// to the bound, in units of 1 / unitsPerMm millimetres (4: quarter mm).
bool ListLengthInRange(const QString &length, double unitsPerMm = 1);
// The same for a place (top, lft), which may lie either side of 0.
bool ListPlaceInRange(const QString &place);
// The message for a list object whose sizes are refused.
QString DamagedListTableText();

enum class CellAlign { Center, Right, Left };
// "0" centre, "1" right, anything else left.
CellAlign CellAlignFromText(const QString &text);
// Where a text of the width starts in the column.
int CellTextX(const ListColumnPlace &column, int textWidth, CellAlign align, int cellMargin);

// The text cut from its end one character at a time until it fits the width.
using TextMeasure = std::function<int(const QString &)>;
QString CutToWidth(const QString &text, int width, const TextMeasure &measure);

// The page orientation of a list job on a printer: the caller's (1
// portrait, 2 landscape; 0 landscape for a 297 x 210 mm layout), unless the
// page layout's header (else the layout's) names its own ori, where "1"
// still means landscape for a 297 x 210 mm layout.
QPageLayout::Orientation ListPageOrientation(int callerOrientation, const QString &layoutHeader,
                                             const QString &pageLayoutHeader);

// "wid" and "hei" of the first header ("csz") line, 0 when there is none.
double GetHeaderHeight(const QStringList &lines);
double GetHeaderWidth(const QStringList &lines);

} // namespace vantix::printing
