/*
 * Turns one text layout record into painted text. The record's font keys give a pixel-sized QFont,
 * and its ang value combined with the side rotation gives the drawing angle. DrawTextObject is the
 * entry point: it expands the value, moves the box for the line index or text group, and applies
 * colour, letter spacing and optional shrink-to-fit. It then splits the value at CR LF and draws
 * each part through DrawTextRun. DrawTextRun either wraps text inside the box or places a single
 * run with TextRunOrigin and DrawRun, blending through PaintWithOpacity when opacity is below 100.
 */
#include "printing/engine/text_renderer.h"

#include "foundation/numbers/conversion.h"
#include "foundation/numbers/rounding.h"
#include "foundation/text/text_case.h"
#include "foundation/graphics/win_color.h"
#include "layout/records/layout_record.h"
#include "layout/elements/opacity.h"
#include "printing/engine/text_values.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>

namespace vantix::printing {
namespace {

using layout::GetLayoutValue;

const QString kTextCrLf = QStringLiteral("\r\n");

int RoundText(double v)
{
    return int(RoundHalfEven(v));
}

// Gives nullopt when the value is not a valid 32-bit integer, so callers pick their default with
// value_or; for fxs, absence means no letter spacing.
std::optional<int> IntValue(const QString &key, const QString &record)
{
    const Converted<std::int32_t> v = ToInt32(GetLayoutValue(key, record));
    if (!v.ok)
        return std::nullopt;
    return v.value;
}

double TextNumber(const QString &key, const QString &record)
{
    return layout::ParseLayoutNumber(GetLayoutValue(key, record)).value;
}

// Comparison ignores case; any other value, including an empty one, gives Left.
TextAlign AlignOf(const QString &record)
{
    const QString ali = GetLayoutValue(QStringLiteral("ali"), record);
    if (SameTextCI(ali, QStringLiteral("center")))
        return TextAlign::Center;
    if (SameTextCI(ali, QStringLiteral("right")))
        return TextAlign::Right;
    return TextAlign::Left;
}

TextVAlign VAlignOf(const QString &record)
{
    const QString val = GetLayoutValue(QStringLiteral("val"), record);
    if (SameTextCI(val, QStringLiteral("center")))
        return TextVAlign::Center;
    if (SameTextCI(val, QStringLiteral("bottom")))
        return TextVAlign::Bottom;
    return TextVAlign::Top;
}

int TextWidth(const QFontMetrics &fm, const QString &text)
{
    return fm.horizontalAdvance(text);
}

void DrawRun(QPainter &painter, const QPoint &origin, int angle, const QString &text)
{
    // Measures against the painter's device, so the ascent matches the output resolution.
    const QFontMetrics fm(painter.font(), painter.device());
    painter.save();
    painter.translate(origin);
    // The angle is counter-clockwise while QPainter::rotate turns clockwise on a y-down device, so
    // it is negated.
    if (angle != 0)
        painter.rotate(-angle);
    // drawText places the baseline, so adding the ascent makes the origin the run's top-left
    // corner.
    painter.drawText(QPoint(0, fm.ascent()), text);
    painter.restore();
}

} // namespace

// Example: object 0 on a side turned 90 gives 0+90+180 = 270; object 90 on a side turned 270 gives
// 540, which wraps to 180.
int TextAngle(int objectAngle, int rotation)
{
    int angle = objectAngle + rotation;
    if (rotation == 90 || rotation == 270)
        angle += 180;
    while (angle > 270)
        angle -= 360;
    return angle;
}

QFont TextFontFromLine(const QString &record, const DrawContext &context)
{
    QFont font(GetLayoutValue(QStringLiteral("fnm"), record));
    int height = 0;
    const QString fsp = GetLayoutValue(QStringLiteral("fsp"), record);
    if (!fsp.isEmpty()) {
        // A non-positive scale counts as 100 percent; 10 pt at 300 dpi gives 10*300/72 = 41.67, so
        // 42 pixels.
        const double scale = layout::LayoutScalePercent() > 0 ? layout::LayoutScalePercent() : 100.0;
        height = RoundText(layout::ParseLayoutNumber(fsp).value * scale / 100.0 * context.fontResolution / 72.0);
    } else {
        // Without fsp, fsz is a height in millimetres.
        height = RoundText(TextNumber(QStringLiteral("fsz"), record) * context.pixelsPerMmY);
    }
    // The pixel size is kept at one or more.
    font.setPixelSize(qMax(1, height));
    const QString fst = GetLayoutValue(QStringLiteral("fst"), record);
    // fst 1 is bold, 2 is italic, 3 is both; any other value is plain.
    font.setBold(fst == QLatin1String("1") || fst == QLatin1String("3"));
    font.setItalic(fst == QLatin1String("2") || fst == QLatin1String("3"));
    return font;
}

void SetCanvasFontFromLine(const QString &record, QPainter &painter, const DrawContext &context)
{
    painter.setFont(TextFontFromLine(record, context));
}

int GetFontAscent(const QPainter &painter)
{
    return QFontMetrics(painter.font(), painter.device()).ascent();
}

// Gives the point where the turned run's top-left corner sits. At angle 0 with centred text, a box
// 100 wide and text 40 wide gives x + 30.
QPoint TextRunOrigin(int angle, TextAlign align, const QRect &box, int tw)
{
    int x = box.left();
    int y = box.top();
    const int bw = box.width();
    const int bh = box.height();
    switch (angle) {
    // The run reads leftward from the bottom-right corner. With a 100-wide box and 40-wide text,
    // centred starts at x + 70 and covers x+30..x+70.
    case 180:
        x += bw;
        y = box.top() + bh;
        if (align == TextAlign::Center)
            x -= (bw - tw) / 2;
        else if (align == TextAlign::Right)
            x += tw - bw;
        break;
    // The run reads downward from the top-right corner, so alignment moves y.
    case 270:
        x += bw;
        if (align == TextAlign::Center)
            y += (bh - tw) / 2;
        else if (align == TextAlign::Right)
            y += bh - tw;
        break;
    // The run reads upward from the bottom-left corner, so alignment moves its start y.
    case 90:
        y = box.top() + bh;
        if (align == TextAlign::Center)
            y = box.top() + bh - (bh - tw) / 2;
        else if (align == TextAlign::Right)
            y = box.top() + tw;
        break;
    default:
        if (align == TextAlign::Center)
            x += (bw - tw) / 2;
        else if (align == TextAlign::Right)
            x += bw - tw;
        break;
    }
    return {x, y};
}

void DrawTextRun(QPainter &painter, const QString &text, int x, bool wordWrap, int opacity, int angle,
                 TextVAlign valign, TextAlign align, int boxHeight, int boxWidth, int top)
{
    const QRect box(x, top, boxWidth, boxHeight);
    auto draw = [&](QPainter &p) {
        p.setBrush(Qt::NoBrush);
        if (wordWrap) {
            int flags = Qt::TextWordWrap | Qt::TextExpandTabs;
            flags |= align == TextAlign::Center  ? Qt::AlignHCenter
                     : align == TextAlign::Right ? Qt::AlignRight
                                                 : Qt::AlignLeft;
            flags |= valign == TextVAlign::Center   ? Qt::AlignVCenter
                     : valign == TextVAlign::Bottom ? Qt::AlignBottom
                                                    : Qt::AlignTop;
            p.drawText(box, flags, text);
        } else {
            const QFontMetrics fm(p.font(), p.device());
            DrawRun(p, TextRunOrigin(angle, align, box, TextWidth(fm, text)), angle, text);
        }
    };
    if (opacity < 100) {
        // The box of a turned run lies beside the box; blend a wider area.
        const int side = qMax(boxWidth, boxHeight);
        // A turned run can extend past the box in any direction, so the area grows by the longer
        // box side on every edge.
        const QRect area = angle == 0 ? box : box.adjusted(-side, -side, side, side);
        layout::PaintWithOpacity(painter, area, opacity, draw);
    } else {
        draw(painter);
    }
}

// Group members are ftx and dtx records with the same grp value, ignoring case, taken in line
// order. The first member's lft/top anchors the whole group. Each later member starts where the
// measured texts before it end. x and y stay untouched when the record is not a member.
void GetTextGroupPosition(int &x, int &y, int index, const QStringList &lines, double offsetYMm,
                          double offsetXMm, const DrawContext &context)
{
    const QString group = GetLayoutValue(QStringLiteral("grp"), lines.value(index));
    QList<int> members;
    for (int i = 0; i < lines.size(); ++i) {
        const QString type = layout::RecordType(lines[i]);
        if ((type == QLatin1String("ftx") || type == QLatin1String("dtx")) &&
            SameTextCI(GetLayoutValue(QStringLiteral("grp"), lines[i]), group))
            members.append(i);
    }
    const int k = int(members.indexOf(index));
    if (members.isEmpty() || k < 0)
        return;
    const QString &first = lines[members[0]];
    x = RoundText(TextNumber(QStringLiteral("lft"), first) * context.pixelsPerMmX) +
        RoundText(offsetXMm * context.pixelsPerMmX);
    const int startY = RoundText(TextNumber(QStringLiteral("top"), first) * context.pixelsPerMmY) +
                       RoundText(offsetYMm * context.pixelsPerMmY);
    // The first member keeps its own anchor.
    if (k == 0)
        return;
    // A right-aligned first member makes the group flow leftward from the right end of the first
    // member's text.
    const bool flowLeft = SameTextCI(GetLayoutValue(QStringLiteral("ali"), first), QStringLiteral("right"));
    const bool thumbnail = context.outputKind == OutputThumbnail;
    for (int i = 0; i <= k; ++i) {
        const QString &member = lines[members[i]];
        const QFontMetrics fm(TextFontFromLine(member, context), context.painter->device());
        const int boxWidth = RoundText(TextNumber(QStringLiteral("wid"), member) * context.pixelsPerMmX);
        // Example: first member at 100, 50 wide, text 20 wide: x becomes 130, where its text
        // starts. A second member 40 wide then gets x = 90, so its box right edge meets that text.
        if (flowLeft) {
            if (i > 0)
                x -= boxWidth;
            if (i == k)
                break;
            x += boxWidth - TextWidth(fm, GetTextObjectValue(member, thumbnail));
        } else {
            if (i == k)
                break;
            x += TextWidth(fm, GetTextObjectValue(member, thumbnail));
        }
    }
    const QFontMetrics firstFm(TextFontFromLine(first, context), context.painter->device());
    const QFontMetrics ownFm(TextFontFromLine(lines[index], context), context.painter->device());
    // Baselines line up: a first ascent of 20 and an own ascent of 14 give y = startY + 6.
    y = startY + firstFm.ascent() - ownFm.ascent();
}

void DrawTextObject(DrawContext &context, const SideGeometry &side, const QRect &box, int index,
                    const QStringList &lines, int lineIndex, const QString &rawValue)
{
    QPainter &painter = *context.painter;
    const QString &record = lines[index];
    const int objectAngle = IntValue(QStringLiteral("ang"), record).value_or(0);
    const int angle = TextAngle(objectAngle, side.rotation);
    const TextAlign align = AlignOf(record);
    const TextVAlign valign = VAlignOf(record);
    const std::optional<int> spacing = IntValue(QStringLiteral("fxs"), record);
    const int opacity = IntValue(QStringLiteral("opa"), record).value_or(100);

    QString value = rawValue;
    // Thumbnails keep special values unexpanded.
    if (context.outputKind != OutputThumbnail && IsSpecialValue(value))
        value = ExpandSpecialValue(value);
    value = ApplyFunctionMod10(value);

    int left = box.left();
    int top = box.top();
    if (lineIndex > 0) {
        switch (side.rotation) {
        case 180:
            top -= lineIndex * box.height();
            break;
        case 90:
            left -= lineIndex * box.width();
            break;
        case 270:
            left += lineIndex * box.width();
            break;
        default:
            top += lineIndex * box.height();
        }
    }
    // For a group member, the group position replaces the line-index offset.
    if (!GetLayoutValue(QStringLiteral("grp"), record).isEmpty())
        GetTextGroupPosition(left, top, index, lines, side.offsetYMm, side.offsetXMm, context);

    const bool wordWrap = GetLayoutValue(QStringLiteral("wwp"), record) == QLatin1String("1");
    // 0xFF marks a break; the value then contains CR LF and takes the split branch below, whose
    // parts are drawn without wrapping.
    if (wordWrap)
        value.replace(QChar(0xFF), kTextCrLf);

    painter.save();
    QFont font = TextFontFromLine(record, context);
    painter.setFont(font);
    const int colour = IntValue(QStringLiteral("col"), record).value_or(0);
    QColor textColour = ColorFromWin(colour);
    // Falls back to black when the converted colour is invalid.
    painter.setPen(textColour.isValid() ? textColour : QColor(Qt::black));
    painter.setBrush(Qt::NoBrush);
    if (spacing) {
        const QFontMetrics fm(font, painter.device());
        // fxs is a percentage of the line height: a height of 40 with fxs 10 adds 4 pixels between
        // characters.
        font.setLetterSpacing(QFont::AbsoluteSpacing, RoundText(double(fm.height()) * *spacing / 100.0));
        painter.setFont(font);
    }

    const int bw = box.width();
    const int bh = box.height();
    if (!value.contains(kTextCrLf)) {
        const bool shrink = GetLayoutValue(QStringLiteral("afs"), record) == QLatin1String("1") && !wordWrap;
        if (shrink) {
            // For turned runs the available length is the box height.
            const int m = (angle == 90 || angle == 270) ? bh : bw;
            QFontMetrics fm(font, painter.device());
            int tw = TextWidth(fm, value);
            if (m > 0 && tw > m) {
                const int ascentBefore = fm.ascent();
                // The first step scales in proportion: size 40, text 200 wide, room 100 gives 20.
                // Then the size drops one pixel at a time, at most 30 times, while the text is
                // still too wide.
                int height = qMax(1, RoundText(font.pixelSize() / (double(tw) / m)));
                font.setPixelSize(height);
                fm = QFontMetrics(font, painter.device());
                tw = TextWidth(fm, value);
                for (int step = 0; step < 30 && tw > m && height > 1; ++step) {
                    // Lets pending events run while the fonts are measured.
                    QCoreApplication::processEvents();
                    font.setPixelSize(--height);
                    fm = QFontMetrics(font, painter.device());
                    tw = TextWidth(fm, value);
                }
                painter.setFont(font);
                // The run is placed by its top, so moving it by the lost ascent along the run's
                // downward direction keeps its baseline where the larger font had it.
                const int loss = ascentBefore - fm.ascent();
                if (angle == 0)
                    top += loss;
                else if (angle == 180)
                    top -= loss;
                else if (angle == 90)
                    left += loss;
                else if (angle == 270)
                    left -= loss;
            }
        }
        // val is not applied to a single line.
        DrawTextRun(painter, value, left, wordWrap, opacity, angle, TextVAlign::Top, align, bh, bw, top);
    } else {
        const QStringList parts = value.split(kTextCrLf);
        const int lineHeight = QFontMetrics(painter.font(), painter.device()).height();
        const int count = int(parts.size());
        // The block is placed by val: a 100-high box with 3 lines of 20 starts bottom-aligned at
        // top + 40, or centred at top + 20; only top is moved, for every angle.
        if (valign == TextVAlign::Bottom)
            top = top + bh - count * lineHeight;
        else if (valign == TextVAlign::Center)
            top = top + (bh - count * lineHeight) / 2;
        for (const QString &part : parts) {
            DrawTextRun(painter, part, left, false, opacity, angle, TextVAlign::Top, align, bh, bw, top);
            // Each later line steps one line height in the run's downward direction for its angle.
            if (angle == 180)
                top -= lineHeight;
            else if (angle == 90)
                left += lineHeight;
            else if (angle == 270)
                left -= lineHeight;
            else
                top += lineHeight;
        }
    }
    // Undoes the font, pen and brush set for this object.
    painter.restore();
}

} // namespace vantix::printing
