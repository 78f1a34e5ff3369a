/*
 * Draws a list layout's table on a draw context. ListTableOnContext checks the object's place and
 * size, turns the millimetre values into device pixels and hands them, with the column widths, to
 * ComputeListTable. DrawListTable then draws the frame and captions for row -1, or one data row
 * from the field table. RowPainter bundles the painter, the geometry and the column settings, so
 * each cell is cut to its column width less its margins and aligned there. The painter is saved
 * and restored around each drawing call, so fonts and pens set here do not reach the page's other
 * drawing.
 */
#include "printing/lists_and_labels/list_table.h"

#include "foundation/numbers/conversion.h"
#include "foundation/numbers/rounding.h"
#include "foundation/graphics/win_color.h"
#include "layout/fields/field_table.h"
#include "layout/records/layout_record.h"
#include "printing/engine/text_renderer.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace vantix::printing {
namespace {

// Rounds half to even, so 0.5 gives 0 and 1.5 gives 2.
int RoundListTable(double value)
{
    return int(RoundHalfEven(value));
}

QString ListTableValue(const char *key, const QString &line)
{
    return layout::GetLayoutValue(QString::fromLatin1(key), line);
}

double ListTableMm(const char *key, const QString &line)
{
    // A missing or unreadable number counts as 0 mm.
    return layout::ParseLayoutNumber(ListTableValue(key, line)).valueOr(0);
}

// A stored colour; -1, "none", an empty or unreadable text give fallback.
QColor ColourOr(const QString &text, const QColor &fallback)
{
    const Converted<std::int32_t> value = ToInt32(text);
    if (!value.ok || value.value == -1)
        return fallback;
    const QColor colour = ColorFromWin(value.value);
    return colour.isValid() ? colour : fallback;
}

// The list object's font, at the device's resolution and not scaled.
QFont ListFont(const DrawContext &context, const QString &line)
{
    // The scale is 0 only while the font is made; the guard restores it when it leaves scope.
    layout::ScopedLayoutScale unscaled(0);
    return TextFontFromLine(line, context);
}

QFont StyledFont(QFont font, const QString &style)
{
    if (style.isEmpty())
        return font;
    // Any non-empty style sets both flags, so "0" or unknown text clears a bold or italic base
    // font, and "3" sets both.
    font.setBold(style == QLatin1String("1") || style == QLatin1String("3"));
    font.setItalic(style == QLatin1String("2") || style == QLatin1String("3"));
    return font;
}

// Writes the text with its character cell's top-left at (x, top).
void WriteText(QPainter &painter, const QString &text, int x, int top, const QColor &colour)
{
    painter.setPen(colour);
    // Measured on the painter's device, so the width matches the metrics the text is drawn with.
    const int width = QFontMetrics(painter.font(), painter.device()).horizontalAdvance(text);
    DrawTextRun(painter, text, x, false, 100, 0, TextVAlign::Top, TextAlign::Left, 0, width, top);
}

struct RowPainter
{
    QPainter &painter;
    const ListTableGeometry &table;
    const ListColumns &columns;
    QFont baseFont;
    QColor textColour;
    int textOffset = 0;

    QColor columnColour(int column) const
    {
        // A missing, empty, -1 or unreadable entry falls back to the list's text colour.
        return ColourOr(columns.PrintListColumnColors.value(column), textColour);
    }
    CellAlign columnAlign(int column) const
    {
        return CellAlignFromText(columns.PrintListColumnAligns.value(column));
    }
    int measure(const QString &text) const
    {
        return QFontMetrics(painter.font(), painter.device()).horizontalAdvance(text);
    }
    void useColumnFont(int column)
    {
        painter.setFont(StyledFont(baseFont, columns.ListPrintRowStyles.value(column)));
    }
    // A text cut to its column and aligned there.
    void writeCell(int column, const QString &text, int top, const QColor &colour)
    {
        const ListColumnPlace &place = table.columns[column];
        // The room left is the column width less a margin on each side: 200 px with an 8 px margin
        // leaves 184. The cut text is measured again for alignment.
        const QString cut = CutToWidth(text, place.width - 2 * table.cellMargin,
                                       [this](const QString &t) { return measure(t); });
        const int x = CellTextX(place, measure(cut), columnAlign(column), table.cellMargin);
        WriteText(painter, cut, x, top, colour);
    }
};

void DrawFrame(QPainter &painter, const ListTableGeometry &table, const QString &line)
{
    const QRect &box = table.box;
    const int frameHeight = table.frameHeight();
    // Without a readable bcl the colour is invalid and no fill is drawn.
    const QColor fill = ColourOr(ListTableValue("bcl", line), QColor());
    if (fill.isValid())
        painter.fillRect(QRect(box.left(), box.top(), table.drawnWidth, frameHeight), fill);
    // An absent pcl gives black lines; a present but -1 or unreadable value gives an invalid
    // colour, and then no lines are drawn at all.
    const QColor lineColour =
        ListTableValue("pcl", line).isEmpty() ? QColor(Qt::black) : ColourOr(ListTableValue("pcl", line), QColor());
    if (!lineColour.isValid())
        return;
    // The rule under the caption row is drawn whenever lines are drawn, lineWidth thick.
    painter.fillRect(QRect(box.left(), box.top() + table.rowHeight, table.drawnWidth, table.lineWidth),
                     lineColour);
    if (table.rowLineWidth > 0) {
        painter.fillRect(QRect(box.left(), box.top(), table.drawnWidth, table.rowLineWidth), lineColour);
        // The caption row takes the first rowHeight, so data row i's bottom line lies at top +
        // rowHeight * (i + 2).
        for (int i = 0; i < table.rows; ++i)
            painter.fillRect(QRect(box.left(), box.top() + table.rowHeight * (i + 2), table.drawnWidth,
                                   table.rowLineWidth),
                             lineColour);
    }
    if (table.columnLineWidth > 0) {
        // The box's left edge, then one line at each column's right edge, all the frame's height.
        painter.fillRect(QRect(box.left(), box.top(), table.columnLineWidth, frameHeight), lineColour);
        for (const ListColumnPlace &column : table.columns)
            painter.fillRect(QRect(column.right(), box.top(), table.columnLineWidth, frameHeight),
                             lineColour);
    }
}

} // namespace

ListTableGeometry ListTableOnContext(const DrawContext &context, const QString &objectLine,
                                     const ListColumns &columns, double offsetXMm, double offsetYMm)
{
    // Returned as is for every refused value; only the damaged flag is set.
    ListTableGeometry damaged;
    damaged.damaged = true;
    for (const char *key : {"top", "lft"})
        if (!ListPlaceInRange(ListTableValue(key, objectLine)))
            return damaged;
    for (const char *key : {"wid", "hei"})
        if (!ListLengthInRange(ListTableValue(key, objectLine)))
            return damaged;
    // Offsets must be finite and within kMaxListLengthMm in size.
    if (!std::isfinite(offsetXMm) || !std::isfinite(offsetYMm) || std::abs(offsetXMm) > kMaxListLengthMm ||
        std::abs(offsetYMm) > kMaxListLengthMm)
        return damaged;
    ListTableSpec tableSpec;
    // Place and offset are rounded apart and then added: top 10.04 mm and offset 2.04 mm at 10
    // px/mm give 100 + 20 = 120, where 12.08 mm rounded at once would give 121.
    const int top =
        RoundListTable(ListTableMm("top", objectLine) * context.pixelsPerMmY) + RoundListTable(offsetYMm * context.pixelsPerMmY);
    const int left =
        RoundListTable(ListTableMm("lft", objectLine) * context.pixelsPerMmX) + RoundListTable(offsetXMm * context.pixelsPerMmX);
    tableSpec.box = QRect(left, top, RoundListTable(ListTableMm("wid", objectLine) * context.pixelsPerMmX),
                     RoundListTable(ListTableMm("hei", objectLine) * context.pixelsPerMmY));
    tableSpec.pixelsPerMmX = context.pixelsPerMmX;
    tableSpec.pixelsPerMmY = context.pixelsPerMmY;
    tableSpec.rhe = ListTableValue("rhe", objectLine);
    tableSpec.rco = ListTableValue("rco", objectLine);
    tableSpec.psz = ListTableValue("psz", objectLine);
    tableSpec.con = ListTableValue("con", objectLine);
    tableSpec.ron = ListTableValue("ron", objectLine);
    // The stored widths are passed on unchanged.
    tableSpec.columnWidths = columns.PrintListColumnWidths;
    return ComputeListTable(tableSpec);
}

bool DrawListTable(DrawContext &context, const QString &objectLine, const ListColumns &columns, int row,
                   double offsetXMm, double offsetYMm)
{
    // With no object line or no painter there is nothing to draw, and that counts as success.
    if (objectLine.isEmpty() || !context.painter)
        return true;
    const ListTableGeometry table = ListTableOnContext(context, objectLine, columns, offsetXMm, offsetYMm);
    if (table.damaged) {
        // The caller shows this text; ListPrintJob::fail takes it from the context.
        context.failure = DamagedListTableText();
        return false;
    }
    QPainter &painter = *context.painter;
    painter.save();
    RowPainter rows{painter, table, columns, ListFont(context, objectLine),
                    ColourOr(ListTableValue("col", objectLine), Qt::black)};
    painter.setFont(rows.baseFont);
    // Centres the text in its row: a row 40 px high with a 24 px font gives 8.
    rows.textOffset = (table.rowHeight - QFontMetrics(rows.baseFont, painter.device()).height()) / 2;

    // Captions use the base font and text colour, with the column names as their text.
    if (row < 0) {
        DrawFrame(painter, table, objectLine);
        const int top = table.captionTop() + rows.textOffset;
        for (int i = 0; i < table.columns.size(); ++i)
            rows.writeCell(i, columns.PrintListColumnFields.value(i), top, rows.textColour);
        painter.restore();
        return true;
    }

    const int top = table.rowTop(row) + rows.textOffset;
    const QString sum = layout::GetExpandedFieldValue(QStringLiteral("SumInfo"));
    const QString info = layout::GetExpandedFieldValue(QStringLiteral("RowInfo"));
    // A SumInfo value wins over RowInfo and is right-aligned to the last column's right edge less
    // the margin, not cut.
    if (!table.columns.isEmpty() && !sum.isEmpty()) {
        rows.useColumnFont(0);
        const int right = table.columns.last().right() - table.cellMargin;
        WriteText(painter, sum, right - rows.measure(sum), top, rows.columnColour(0));
    } else if (!table.columns.isEmpty() && !info.isEmpty()) {
        rows.useColumnFont(0);
        const int x =
            CellTextX(table.columns.first(), rows.measure(info), rows.columnAlign(0), table.cellMargin);
        WriteText(painter, info, x, top, rows.columnColour(0));
    } else if (sum.isEmpty() && info.isEmpty()) {
        for (int i = 0; i < table.columns.size(); ++i) {
            rows.useColumnFont(i);
            // Each column's name is looked up in the field table and expanded for its value.
            const QString value = layout::GetExpandedFieldValue(columns.PrintListColumnFields.value(i));
            rows.writeCell(i, value, top, rows.columnColour(i));
        }
    }
    painter.restore();
    return true;
}

} // namespace vantix::printing
