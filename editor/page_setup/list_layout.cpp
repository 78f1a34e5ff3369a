/*
 * Holds the rules behind the list-layout editor: the page choice from the size texts, the
 * sixteen-entry colour table, the "field=caption" column texts, the column ruler's marker
 * arithmetic, the check-then-write of the dialog's texts and the page grid drawn behind the
 * layout's objects. ApplyListLayoutInput validates every text before touching the settings, then
 * stores columns and widths as TAB-terminated strings. ComputeListGrid derives the list area,
 * caption line and row count at a zoom. DrawListPageGrid paints that grid and writes the area and
 * the 100 % row count back into the settings.
 */
#include "editor/page_setup/list_layout.h"

#include "editor/page_setup/card_size.h"

#include "foundation/language/language.h"
#include "foundation/numbers/number_format.h"
#include "foundation/numbers/rounding.h"
#include "foundation/graphics/win_color.h"
#include "layout/records/layout_record.h"
#include "layout/layout_units.h"

#include <QFontMetrics>
#include <QPainter>

namespace vantix::editor {

using namespace vantix::layout;

namespace {

// Rounds half to even, so 2.5 gives 2 and 3.5 gives 4; every pixel and point value in this file
// goes through it.
int roundListLayout(double value)
{
    return int(RoundHalfEven(value));
}

// Text that does not parse counts as 0, so callers that need a refusal check it with isLength
// first.
double listNumber(const QString &text)
{
    return ParseLayoutNumber(text).valueOr(0.0);
}

// Accepts a trimmed length from 0 up to 100000. Empty text passes only when emptyAllowed, and
// aboveZero also refuses 0. So "0" is fine as a margin but refused as a page width, and blank text
// passes as a font size but not as a column width.
bool isLength(const QString &text, bool emptyAllowed, bool aboveZero)
{
    if (text.trimmed().isEmpty())
        return emptyAllowed;
    const Converted<double> value = ParseLayoutNumber(text.trimmed());
    if (!value.ok || value.value > 100000 || value.value < 0)
        return false;
    return !aboveZero || value.value > 0;
}

// A font at the size its text gives (rounded), as the grid draws it.
QFont sizedFont(QFont font, const QString &size)
{
    // A size of 0 or below, which includes unparsable text, keeps the font's own point size.
    const int points = roundListLayout(listNumber(size));
    if (points > 0)
        font.setPointSize(points);
    return font;
}

} // namespace

int ListPageA4Choice(const QString &width, const QString &height)
{
    // Both pairs are compared as "0.00"-formatted texts rather than as doubles, so a width of
    // 209.999 formats like 210 and still counts as A4.
    const QString pattern = QStringLiteral("0.00");
    const QString w = FormatFloat(pattern, listNumber(width)), h = FormatFloat(pattern, listNumber(height));
    const QString a = FormatFloat(pattern, 210.0), b = FormatFloat(pattern, 297.0);
    if (w == a && h == b)
        return 0;
    if (w == b && h == a)
        return 1;
    return 2;
}

const QList<qint64> &ListColourTable()
{
    // The order matters: the dialog pairs entry i with the i-th colour name, and ListColourIndex
    // returns the position.
    static const QList<qint64> colours = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                          0x808000, 0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF,
                                          0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    return colours;
}

int ListColourIndex(qint64 colour)
{
    const qsizetype i = ListColourTable().indexOf(colour);
    // 16 is one past the table, which is the dialog's "other colour" entry, so any value not
    // listed lands there.
    return i < 0 ? 16 : int(i);
}

ListColumn SplitListColumn(const QString &text)
{
    // Only the first "=" splits, so "Name=A=B" gives field "Name" and caption "A=B". Without an
    // "=", the whole text is the field and the caption is empty.
    const qsizetype eq = text.indexOf('=');
    if (eq < 0)
        return {text, QString()};
    return {text.left(eq), text.mid(eq + 1)};
}

QString ListColumnCaption(const QString &text)
{
    const qsizetype eq = text.indexOf('=');
    return eq < 0 ? text : text.mid(eq + 1);
}

QString NextColumnField(const QStringList &fields, const QString &previousColumn)
{
    if (fields.isEmpty())
        return {};
    if (previousColumn.isEmpty())
        return fields.first();
    const QString previous = SplitListColumn(previousColumn).field;
    // The lookup ignores case. A previous field that is not in the list, or that is the last one,
    // wraps to the first field. With fields A, B, C and previous "b=Title", the proposal is C.
    const qsizetype i = IndexIgnoringCase(fields, previous);
    if (i < 0 || i + 1 >= fields.size())
        return fields.first();
    return fields.at(i + 1);
}

QString ListColumnText(const QString &field, const QString &caption)
{
    // The inverse of SplitListColumn: an empty caption leaves out the "=", so a plain field
    // round-trips unchanged.
    return caption.isEmpty() ? field : field + '=' + caption;
}

QString MarkerWidthText(int markerLeft, int scroll)
{
    // Example: a marker at x 155 with no scroll gives (155 + 0 + 5) / 4 = 40 mm, formatted with
    // two decimals.
    return FormatFloat(QStringLiteral("0.00"), (markerLeft + scroll + 5) / 4.0);
}

int MarkerValueForWidth(const QString &width)
{
    // The inverse of MarkerWidthText's scale: "40" gives 160, from which the editor subtracts the
    // scroll and 5 to place the marker.
    return roundListLayout(listNumber(width) * 4);
}

QString ApplyListLayoutInput(const ListLayoutInput &input, ListLayoutSettings &settings)
{
    // The message names the offending text itself, not the field it came from.
    const auto refuse = [](const QString &what) {
        return TranslateFmt(QStringLiteral("%s is not a valid number."), QStringLiteral("%s är inte ett giltigt tal."),
                            {what});
    };
    // The checks run in this order and stop at the first failure. Nothing in settings is written
    // until all of them pass, so a refusal leaves settings as they were.
    for (const QString &text : {input.width, input.height})
        if (!isLength(text, false, true))
            return refuse(text);
    for (const QString &text : {input.top, input.bottom, input.left, input.right, input.lineWidth})
        if (!isLength(text, true, false))
            return refuse(text);
    for (const QString &text : {input.columnFontSize, input.rowFontSize})
        if (!isLength(text, true, true))
            return refuse(text);
    for (const QString &text : input.columnWidths)
        if (!isLength(text, false, true))
            return refuse(text);
    const double width = listNumber(input.width), height = listNumber(input.height);
    // The margins must leave a positive width and height. With a page 210 wide, left 100 and right
    // 110 sum to 210 and are refused.
    if (listNumber(input.left) + listNumber(input.right) >= width || listNumber(input.top) + listNumber(input.bottom) >= height)
        return TranslateText(QStringLiteral("The margins leave no room for the list."),
                             QStringLiteral("Marginalerna lämnar ingen plats för listan."));
    // Columns are stored TAB-terminated, so a TAB inside one would split it; ";" is refused as
    // well.
    for (const QString &column : input.columns)
        if (column.contains('\t') || column.contains(';'))
            return TranslateText(QStringLiteral("A column cannot hold ; or TAB."),
                                 QStringLiteral("En kolumn kan inte innehålla ; eller TAB."));

    const auto margin = [](const QString &text) { return text.trimmed().isEmpty() ? QStringLiteral("0") : text; };
    settings.ListPageWidth = input.width;
    settings.ListPageHeight = input.height;
    settings.ListMarginTop = margin(input.top);
    settings.ListMarginBottom = margin(input.bottom);
    settings.ListMarginLeft = margin(input.left);
    settings.ListMarginRight = margin(input.right);
    // An empty font size keeps both the stored size text and the font's point size.
    if (!input.columnFontSize.trimmed().isEmpty()) {
        settings.ListColumnFontSize = input.columnFontSize.trimmed();
        settings.columnFont().setPointSize(roundListLayout(listNumber(settings.ListColumnFontSize)));
    }
    if (!input.rowFontSize.trimmed().isEmpty()) {
        settings.ListRowFontSize = input.rowFontSize.trimmed();
        settings.rowFont().setPointSize(roundListLayout(listNumber(settings.ListRowFontSize)));
    }
    // The stored row height is cleared on every apply; ComputeListGrid takes the row height from
    // the row font instead.
    settings.ListRowHeight.clear();
    settings.ListLineWidth = input.lineWidth.trimmed().isEmpty() ? QStringLiteral("0,25") : input.lineWidth.trimmed();
    QString captions, widths;
    // Each column and its width end with a TAB, e.g. "Name=Full name\tCity\t" and "40\t25\t". A
    // width missing from columnWidths writes an empty item, so the pairs stay aligned. No columns
    // at all gives empty strings, which mean variable columns.
    for (qsizetype i = 0; i < input.columns.size(); ++i) {
        captions += input.columns[i] + '\t';
        widths += input.columnWidths.value(i) + '\t';
    }
    settings.ListColumnCaptions = captions;
    settings.ListColumnWidths = widths;
    return {};
}

ListGrid ComputeListGrid(const ListLayoutSettings &settings, double zoom)
{
    // Pixels per millimetre at this zoom. Margins are measured from the page's own edges, so the
    // right and bottom edges are the page size minus the margin.
    const double s = kPixelsPerMm * zoom;
    ListGrid g;
    const int left = roundListLayout(listNumber(settings.ListMarginLeft) * s);
    const int top = roundListLayout(listNumber(settings.ListMarginTop) * s);
    const int right = roundListLayout((listNumber(settings.ListPageWidth) - listNumber(settings.ListMarginRight)) * s);
    const int bottom = roundListLayout((listNumber(settings.ListPageHeight) - listNumber(settings.ListMarginBottom)) * s);
    g.area = QRect(left, top, right - left, bottom - top);
    // An empty line width draws 1 pixel; otherwise the millimetres become pixels at this zoom,
    // never below 1.
    g.penWidth = settings.ListLineWidth.isEmpty() ? 1 : std::max(1, MmToPixels(settings.ListLineWidth, zoom).valueOr(1));
    // Fonts keep their point size at every zoom; the metrics are those of a
    // 96 dpi bitmap, as the grid is drawn.
    QImage device(1, 1, QImage::Format_RGB32);
    // The fonts are taken from a local copy of the settings.
    ListLayoutSettings copy = settings;
    const QFontMetrics caption(sizedFont(copy.columnFont(), settings.ListColumnFontSize), &device);
    const QFontMetrics row(sizedFont(copy.rowFont(), settings.ListRowFontSize), &device);
    // The caption line sits one caption-font line height, plus a pen on each side, below the
    // list's top.
    g.headerLine = top + caption.height() + 2 * g.penWidth;
    g.rowHeight = std::max(1, row.height() + 2 * g.penWidth);
    // Rows grow from one while one more row would still end above the bottom. With headerLine 100,
    // rowHeight 20 and bottom 165: 140 < 165 gives 2 rows, 160 < 165 gives 3, and 180 fails, so
    // there are 3 rows.
    g.rows = 1;
    while (g.headerLine + (g.rows + 1) * g.rowHeight < bottom)
        ++g.rows;
    return g;
}

int ListRowsPerPage(const ListLayoutSettings &settings)
{
    // Zoom 1 makes the count independent of the editor's zoom.
    return ComputeListGrid(settings, 1.0).rows;
}

QImage DrawListPageGrid(ListLayoutSettings &settings, const QSize &size, double zoom)
{
    const ListGrid g = ComputeListGrid(settings, zoom);
    // The settings get the zoomed area but the unzoomed row count, which is computed again at zoom
    // 1.
    settings.ListArea = g.area;
    settings.ListRowCount = ListRowsPerPage(settings);
    // A size of 0 is widened to 1 x 1 so the image is never empty.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(QColor(192, 192, 192));
    QPainter painter(&image);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, image.width() - 1, image.height() - 1);
    painter.setPen(QPen(Qt::black, 0, Qt::DotLine));
    painter.setBrush(Qt::white);
    // The list area is filled white with a dotted outline, one pixel short on the right and bottom
    // so the outline stays inside the area.
    painter.drawRect(g.area.adjusted(0, 0, -1, -1));
    painter.setBrush(Qt::NoBrush);

    const QRect &a = g.area;
    const QPen line(ColorFromWin(std::int32_t(settings.ListLineColor)), g.penWidth);
    painter.setPen(line);
    painter.drawLine(a.left(), g.headerLine, a.right(), g.headerLine);
    if (settings.ListColumnLines) {
        painter.drawLine(a.left(), a.top(), a.left(), a.bottom());
        painter.drawLine(a.right(), a.top(), a.right(), a.bottom());
    }
    const QFont captionFont = sizedFont(settings.columnFont(), settings.ListColumnFontSize);
    const QFont rowFont = sizedFont(settings.rowFont(), settings.ListRowFontSize);
    // Any stored captions mean fixed columns; an empty caption string draws the variable-columns
    // preview instead.
    const bool fixed = !settings.ListColumnCaptions.isEmpty();
    const int pen = g.penWidth;
    const QRect captionLine(a.left(), a.top() + pen, a.width(), g.headerLine - a.top() - pen);
    if (fixed) {
        const QStringList captions = settings.ListColumnCaptions.split('\t', Qt::SkipEmptyParts);
        const QStringList widths = settings.ListColumnWidths.split('\t');
        // x accumulates as a double and is rounded per column, so rounding errors do not add up
        // across many columns.
        double x = a.left();
        for (qsizetype i = 0; i < captions.size(); ++i) {
            const int columnLeft = roundListLayout(x);
            x += listNumber(widths.value(i)) * kPixelsPerMm * zoom;
            if (settings.ListColumnLines) {
                painter.setPen(line);
                painter.drawLine(roundListLayout(x), a.top(), roundListLayout(x), a.bottom());
            }
            painter.setFont(captionFont);
            painter.setPen(ColorFromWin(std::int32_t(settings.ListColumnFontColor)));
            // The caption baseline is one pen below the top plus the font's ascent, so the text
            // starts right under the list's top edge.
            painter.drawText(QPoint(columnLeft + pen, a.top() + pen + QFontMetrics(captionFont, &image).ascent()),
                             ListColumnCaption(captions[i]));
        }
    } else {
        if (settings.ListColumnLines) {
            painter.setPen(line);
            // Variable columns are previewed as three equal columns, with lines at one and two
            // thirds of the width.
            for (int i = 1; i <= 2; ++i) {
                const int x = a.left() + roundListLayout(a.width() * i / 3.0);
                painter.drawLine(x, a.top(), x, a.bottom());
            }
        }
        painter.setFont(captionFont);
        painter.setPen(ColorFromWin(std::int32_t(settings.ListColumnFontColor)));
        painter.drawText(captionLine, Qt::AlignCenter,
                         TranslateText(QStringLiteral("Variable columns"), QStringLiteral("Variabla kolumner")));
    }
    const QString rowWord = TranslateText(QStringLiteral("Row"), QStringLiteral("Rad"));
    // Each row n is labelled with the translated word for row and n, inside a box inset by the pen
    // on every side; row lines are drawn at each row's lower edge.
    for (int n = 1; n <= g.rows; ++n) {
        const int rowTop = g.headerLine + (n - 1) * g.rowHeight;
        const QRect rowBox(a.left() + pen, rowTop + pen, a.width() - 2 * pen, g.rowHeight - 2 * pen);
        painter.setFont(rowFont);
        painter.setPen(ColorFromWin(std::int32_t(settings.ListRowFontColor)));
        painter.drawText(rowBox, (fixed ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter,
                         rowWord + ' ' + QString::number(n));
        if (settings.ListRowLines) {
            painter.setPen(line);
            painter.drawLine(a.left(), rowTop + g.rowHeight, a.right(), rowTop + g.rowHeight);
        }
    }
    return image;
}

} // namespace vantix::editor
