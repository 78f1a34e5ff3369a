/*
 * Draws a label's caption inside a box, turned by a quarter turn. DrawRotatedLabelInBox wraps
 * DrawCaption in PaintWithOpacity. PaintRotateLabel passes a box at (0, 0) with the label's size,
 * while DrawRotatedLabelOn and drawOn pass the label's geometry. DrawCaption takes one of four
 * paths: a turned single run, turned lines stepped sideways, an unturned single run, or unturned
 * lines placed by the vertical layout. RotatedTextOrigin gives the start point for the run-based
 * paths. setAngle keeps the stored size in step with the turn.
 */
#include "layout/elements/rotated_label.h"

#include "foundation/numbers/rounding.h"
#include "layout/elements/opacity.h"

#include <QFontMetrics>
#include <QPainter>

namespace vantix::layout {
namespace {

// Captions split into lines only on CR LF, so a lone LF stays inside a line.
const QString kLineBreak = QStringLiteral("\r\n");

// True for the sideways angles, where a run goes along the box's height instead of its width.
bool IsQuarter(NkAngle a)
{
    return a == NkAngle::ang90 || a == NkAngle::ang270;
}

// Flags for QPainter::drawText: wrap at the rectangle's width, expand tabs, align to the top, plus
// the horizontal alignment.
int FlagsFor(TextAlignment alignment)
{
    int flags = Qt::TextWordWrap | Qt::TextExpandTabs | Qt::AlignTop;
    switch (alignment) {
    case TextAlignment::RightJustify:
        flags |= Qt::AlignRight;
        break;
    case TextAlignment::Center:
        flags |= Qt::AlignHCenter;
        break;
    case TextAlignment::LeftJustify:
        flags |= Qt::AlignLeft;
        break;
    }
    return flags;
}

// Draws a run whose character cell has its top-left corner at origin, in a
// frame turned counter-clockwise by the angle.
void DrawRun(QPainter &painter, const QPoint &origin, int degrees, const QString &text)
{
    const QFontMetrics fm(painter.font(), painter.device());
    painter.save();
    painter.translate(origin);
    // QPainter::rotate turns clockwise for positive angles, so the angle is negated to turn
    // counter-clockwise.
    painter.rotate(-degrees);
    // A point given to drawText is the baseline, so moving down by the ascent puts the top of the
    // cell at origin.
    painter.drawText(QPoint(0, fm.ascent()), text);
    painter.restore();
}

void DrawCaption(const RotateLabel &label, QPainter &painter, const QRect &box)
{
    // Paired with the restore at the end, so the font, pen, background mode and clip set here do
    // not reach the caller's painter.
    painter.save();
    QFont font = label.font();
    const QString caption = label.caption();
    const QFontMetrics plain(font, painter.device());
    // Measured before letter spacing is added. It is the base for the spacing and the step between
    // turned lines: height 20 with extraSpace 15 gives 3 extra pixels per character.
    const int textHeight = plain.height();
    if (label.extraSpace() != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, ExtraSpacePixels(textHeight, label.extraSpace()));
    painter.setFont(font);
    painter.setPen(label.fontColor());
    if (label.transparent()) {
        painter.setBackgroundMode(Qt::TransparentMode);
    } else {
        // The cell background takes the painter's current brush colour, not the label's.
        painter.setBackground(painter.brush().color());
        painter.setBackgroundMode(Qt::OpaqueMode);
    }
    const QFontMetrics fm(font, painter.device());
    const int degrees = AngleDegrees(label.angle());
    // A caption is multi-line only if it holds CR LF; run is the caption with every break removed.
    const bool multiline = caption.contains(kLineBreak);
    const QStringList lines = caption.split(kLineBreak);
    const QString run = QString(caption).remove(kLineBreak);
    // The start point comes from the width of all lines joined into one run, so multi-line text is
    // aligned by its total width, cut to the run length.
    const QPoint start = RotatedTextOrigin(label.angle(), label.alignment(), box, fm.horizontalAdvance(run));

    if (degrees != 0) {
        if (!multiline) {
            // Clipping is applied only to a turned caption of a single line.
            if (label.clipText())
                painter.setClipRect(box, Qt::IntersectClip); // the text's own box
            DrawRun(painter, start, degrees, caption);
        } else {
            QPoint at = start;
            for (const QString &line : lines) {
                DrawRun(painter, at, degrees, line);
                // Each next line moves one text height: rightward at 90, leftward at 270, upward
                // otherwise (180). At 90 with height 16, a start x of 10 gives 26 for the second
                // line.
                if (degrees == 90)
                    at.rx() += textHeight;
                else if (degrees == 270)
                    at.rx() -= textHeight;
                else
                    at.ry() -= textHeight;
            }
        }
    } else if (!multiline) {
        // The clip has the box's size but starts at the aligned start point rather than the box's
        // corner.
        if (label.clipText()) {
            painter.setClipRect(QRect(start, box.size()), Qt::IntersectClip);
            DrawRun(painter, start, 0, caption);
        } else if (label.alignment() != TextAlignment::LeftJustify) {
            DrawRun(painter, start, 0, caption);
        } else {
            // Left-justified unclipped text goes through flag-based drawText so that it wraps at
            // the box width.
            QRect r = box;
            const int flags = FlagsFor(TextAlignment::LeftJustify);
            if (label.layout() != VerticalLayout::Top) {
                // Measured with a huge height so wrapping is not limited. With a box height of 100
                // and a measured 40, Center shifts by 30 and Bottom by 60.
                const int measured =
                    fm.boundingRect(QRect(0, 0, box.width(), 0x3FFFFFFF), flags, caption).height();
                const int shift = label.layout() == VerticalLayout::Center ? (box.height() - measured) / 2
                                                                           : box.height() - measured;
                r.translate(0, shift);
            }
            painter.drawText(r, flags, caption);
        }
    } else {
        // Unturned lines are placed as one block of count × lineHeight.
        const int lineHeight = fm.height(); // the height of "123"
        const int count = int(lines.size());
        int y = box.top();
        // Box top 0, height 100 and 3 lines of 20: Center starts at y 20, Bottom at 40.
        if (label.layout() == VerticalLayout::Center)
            y = box.top() + (box.height() - count * lineHeight) / 2;
        else if (label.layout() == VerticalLayout::Bottom)
            y = box.top() + box.height() - count * lineHeight;
        const int flags = FlagsFor(label.alignment());
        for (const QString &line : lines) {
            painter.drawText(QRect(QPoint(box.left(), y), QPoint(box.right(), box.bottom())), flags, line);
            y += lineHeight;
        }
    }
    painter.restore();
}

} // namespace

// Only exact values map to a turn; 45 or -90 give ang0.
NkAngle AngleFromDegrees(int degrees)
{
    switch (degrees) {
    case 90:
        return NkAngle::ang90;
    case 180:
        return NkAngle::ang180;
    case 270:
        return NkAngle::ang270;
    default:
        return NkAngle::ang0;
    }
}

// Uses the enum's ordinals 0 to 3, so ang270 gives 270.
int AngleDegrees(NkAngle angle)
{
    return int(angle) * 90;
}

void RotateLabel::setAngle(NkAngle angle)
{
    // Moving between upright and sideways swaps the size: 100×20 at 0 becomes 20×100 at 90, while
    // 90 to 270 keeps it. While loading, the stored size is left as it is.
    if (!m_loading && IsQuarter(angle) != IsQuarter(m_angle))
        m_geometry.setSize(m_geometry.size().transposed());
    m_angle = angle;
}

void RotateLabel::assign(const RotateLabel &source)
{
    m_geometry = source.m_geometry;
    m_caption = source.m_caption;
    m_color = source.m_color;
    m_alignment = source.m_alignment;
    m_transparent = source.m_transparent;
    m_font = source.m_font;
    m_fontColor = source.m_fontColor;
    m_angle = source.m_angle; // with the copied size, no swap
    m_clipText = source.m_clipText;
    m_extraSpace = source.m_extraSpace;
}

QPoint RotatedTextOrigin(NkAngle angle, TextAlignment alignment, const QRect &box, int textWidth)
{
    const int l = box.left();
    const int t = box.top();
    const int w = box.width();
    const int h = box.height();
    // A turned run goes along the height. The width is cut to that length so the offset is never
    // negative.
    const int runLength = IsQuarter(angle) ? h : w;
    const int tw = qMin(textWidth, runLength);
    int offset = 0;
    if (alignment == TextAlignment::RightJustify)
        offset = runLength - tw;
    else if (alignment == TextAlignment::Center)
        offset = (runLength - tw) / 2;
    // The corner where the run starts: bottom-left at 90 (offset goes up), bottom-right at 180
    // (goes left), top-right at 270 (goes down). For box (10, 20, 100, 40) at 0 with Center and
    // width 60, the offset is 20, giving (30, 20).
    switch (angle) {
    case NkAngle::ang0:
        return {l + offset, t};
    case NkAngle::ang90:
        return {l, t + h - offset};
    case NkAngle::ang180:
        return {l + w - offset, t + h};
    case NkAngle::ang270:
        return {l + w, t + offset};
    }
    // Reached only for a value outside the four enumerators.
    return {l, t};
}

// Halves go to even: height 15 at 10% gives 1.5, which becomes 2; height 25 at 10% gives 2.5,
// which also becomes 2.
int ExtraSpacePixels(int textHeight, int percent)
{
    return int(RoundHalfEven(double(textHeight) * percent / 100.0));
}

// The label's opacity is a percentage, 100 by default.
void DrawRotatedLabelInBox(const RotateLabel &label, QPainter &painter, const QRect &box)
{
    PaintWithOpacity(painter, box, label.opacity(), [&](QPainter &p) { DrawCaption(label, p, box); });
}

void PaintRotateLabel(const RotateLabel &label, QPainter &painter)
{
    DrawRotatedLabelInBox(label, painter, QRect(0, 0, label.width(), label.height()));
}

void DrawRotatedLabelOn(const RotateLabel &label, QPainter &painter)
{
    DrawRotatedLabelInBox(label, painter, label.geometry());
}

// Always reports success.
bool RotateLabel::drawOn(QPainter &painter) const
{
    DrawRotatedLabelOn(*this, painter);
    return true;
}

// Measured without a paint device, unlike DrawCaption, which measures against the painter's
// device.
int MeasureTextHeight(const RotateLabel &label)
{
    // The cell height, the same for any text, as "ABC" is measured.
    return QFontMetrics(label.font()).height();
}

} // namespace vantix::layout
