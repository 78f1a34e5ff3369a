/*
 * Fits a text control's box to its font and caption, then applies the new box. The free functions
 * only do QRect arithmetic on a box, an angle and sizes that are already measured. The LayoutModel
 * methods measure the label's font and caption and choose between wrapped and single-line fitting.
 * They then set the control's geometry and can make a marker widget follow the change. Single-line
 * fits keep the edge where rotated text starts, except in FitCurrentTextSize, which keeps the
 * top-left corner for every angle.
 */
#include "layout/model/text_sizing.h"

#include "foundation/text/property_string.h"
#include "foundation/text/text_utils.h"
#include "layout/elements/element_controls.h"
#include "layout/model/layout_model.h"

#include <QFontMetrics>

namespace vantix::layout {

int WrappedLineCount(const QString &caption)
{
    if (caption.isEmpty())
        return 0;
    // CR LF pairs become TAB so that CountItems sees each line as one item; the empty case has
    // already returned 0.
    return CountItems(ReplaceAll(QStringLiteral("\r\n"), QString(kTab), caption));
}

QRect FitWrappedHeight(const QRect &box, int lines, int lineHeight)
{
    QRect r = box;
    // The box only grows, downwards from its top. Example: 3 lines of 16 px give 48, so a box 40
    // tall becomes 48 tall, and a box 60 tall stays as it is.
    if (lines * lineHeight > r.height())
        r.setHeight(lines * lineHeight);
    return r;
}

QRect FitLineThickness(const QRect &box, NkAngle angle, int t)
{
    QRect r = box;
    // At 0 and 270 degrees the top-left corner stays put. At 90 the right edge is kept and at 180
    // the bottom edge is kept.
    switch (angle) {
    case NkAngle::ang0:
        r.setHeight(t);
        break;
    case NkAngle::ang90:
        // Example: left 10, width 50, t 20 gives left 40 and width 20, so the right edge stays at
        // 60.
        r = QRect(r.left() + r.width() - t, r.top(), t, r.height());
        break;
    case NkAngle::ang180:
        r = QRect(r.left(), r.top() + r.height() - t, r.width(), t);
        break;
    case NkAngle::ang270:
        r.setWidth(t);
        break;
    }
    return r;
}

QRect SetLineThickness(const QRect &box, NkAngle angle, int t)
{
    QRect r = box;
    // The top-left corner stays for every angle; only the side across the text is replaced.
    if (angle == NkAngle::ang90 || angle == NkAngle::ang270)
        r.setWidth(t);
    else
        r.setHeight(t);
    return r;
}

QRect FitLineLength(const QRect &box, NkAngle angle, int w)
{
    QRect r = box;
    // The box only lengthens. At 0 it grows rightwards and at 90 downwards. At 180 it grows
    // leftwards and at 270 upwards, so the far edge stays fixed. Example at 180: left 100, width
    // 40, w 70 gives left 70 and width 70, with the right edge still at 140.
    switch (angle) {
    case NkAngle::ang0:
        if (w > r.width())
            r.setWidth(w);
        break;
    case NkAngle::ang90:
        if (w > r.height())
            r.setHeight(w);
        break;
    case NkAngle::ang180:
        if (w > r.width())
            r = QRect(r.left() - (w - r.width()), r.top(), w, r.height());
        break;
    case NkAngle::ang270:
        if (w > r.height())
            r = QRect(r.left(), r.top() - (w - r.height()), r.width(), w);
        break;
    }
    return r;
}

namespace {

// The height an auto-sized label with the font takes, + 1.
int lineThickness(const QFont &font)
{
    return QFontMetrics(font).height() + 1;
}

void follow(QWidget *marker, const QRect &before, const QRect &after)
{
    // Does nothing without a marker or when the box is unchanged.
    if (!marker || before == after)
        return;
    // Only the components that changed are copied, so the marker keeps its own values for the
    // others. The left edge is moved before the width is set, so a move keeps the marker's width.
    QRect m = marker->geometry();
    if (after.left() != before.left())
        m.moveLeft(after.left());
    if (after.top() != before.top())
        m.moveTop(after.top());
    if (after.width() != before.width())
        m.setWidth(after.width());
    if (after.height() != before.height())
        m.setHeight(after.height());
    marker->setGeometry(m);
}

} // namespace

void LayoutModel::FitCurrentTextSize()
{
    // Works only when the document's current object is a text control; for any other object it
    // does nothing.
    auto *text = dynamic_cast<TextControl *>(document().CurrentObject.data());
    if (!text)
        return;
    const RotateLabel &label = text->label();
    const QRect box = text->QWidget::geometry();
    if (label.wordWrap())
        text->setGeometry(
            FitWrappedHeight(box, WrappedLineCount(label.caption()), QFontMetrics(label.font()).height()));
    else
        text->setGeometry(SetLineThickness(box, label.angle(), lineThickness(label.font())));
}

void LayoutModel::FitTextHeight(TextControl *text, QWidget *marker)
{
    if (!text)
        return;
    const RotateLabel &label = text->label();
    const QRect box = text->QWidget::geometry();
    const QRect fitted = label.wordWrap() ? FitWrappedHeight(box, WrappedLineCount(label.caption()),
                                                             QFontMetrics(label.font()).height())
                                          : FitLineThickness(box, label.angle(), lineThickness(label.font()));
    text->setGeometry(fitted);
    // A wrapped label's marker takes only the new height and keeps its own width and position.
    // Otherwise the marker follows every changed component.
    if (label.wordWrap() && marker)
        marker->resize(marker->width(), fitted.height());
    else
        follow(marker, box, fitted);
}

void LayoutModel::FitTextWidth(TextControl *text, QWidget *marker)
{
    // A wrapped label has no width fit, so it is left unchanged.
    if (!text || text->label().wordWrap())
        return;
    const RotateLabel &label = text->label();
    const QRect box = text->QWidget::geometry();
    const QRect fitted =
        FitLineLength(box, label.angle(), QFontMetrics(label.font()).horizontalAdvance(label.caption()));
    text->setGeometry(fitted);
    follow(marker, box, fitted);
}

} // namespace vantix::layout
