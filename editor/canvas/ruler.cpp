/*
 * Turns a ruler side, size, zoom and RulerScale into a plain RulerDrawing of tick lines, labels, a
 * border line and an active length, and the TLinjalx widget paints that drawing. The widget's
 * setters store values and schedule a repaint. Each paintEvent rebuilds the drawing from the
 * current size and font through drawing(), so nothing laid out is kept between paints. LayOutRuler
 * needs no widget, only a font height and a label-width function.
 */
#include "editor/canvas/ruler.h"

#include "foundation/numbers/rounding.h"

#include <QFontMetrics>
#include <QPainter>

namespace vantix::editor {

RulerDrawing LayOutRuler(TLinjalxSida sida, const QSize &size, double zr, double activeSz,
                         const RulerScale &scale, int fontHeight,
                         const std::function<int(const QString &)> &labelWidth)
{
    RulerDrawing d;
    const bool horizontal = sida == TLinjalxSida::lsTop || sida == TLinjalxSida::lsBottom;
    const int length = horizontal ? size.width() : size.height();
    const int w = size.width(), h = size.height();
    // The tick spacing is rounded once: 4 pixels per unit at zoom 1.5 gives 6. Every tick position
    // is a multiple of this rounded step, so the ticks stay evenly spaced.
    d.step = static_cast<int>(RoundHalfEven(scale.unitPixels * zr));
    // The active length multiplies the rounded step, not the exact one. Step 4 and 85.6 units give
    // 342.4, so 342 pixels.
    if (activeSz > 0)
        d.activeLength = static_cast<int>(RoundHalfEven(d.step * activeSz));
    switch (sida) {
    case TLinjalxSida::lsTop:
        // Each border lies on the outermost pixel row or column on the side that faces the
        // drawing.
        d.border = QLine(0, h - 1, w, h - 1);
        break;
    case TLinjalxSida::lsLeft:
        d.border = QLine(w - 1, 0, w - 1, h);
        break;
    case TLinjalxSida::lsBottom:
        d.border = QLine(0, 0, w, 0);
        break;
    case TLinjalxSida::lsRight:
        d.border = QLine(0, 0, 0, h);
        break;
    }
    // A step of 0 would never leave the ruler; intervals of 0 mark nothing.
    if (d.step <= 0)
        return d;
    // A divisor of 0 or less is taken as 1, so the label numbers never divide by zero.
    const int divisor = scale.labelDivisor > 0 ? scale.labelDivisor : 1;
    // Ticks run from 0 up to the length inclusive. A length of 200 at step 4 gives 51 ticks, the
    // last at 200.
    for (int i = 0, p = 0; p <= length; ++i, p += d.step) {
        const bool labelled = scale.labelInterval > 0 && i % scale.labelInterval == 0;
        // A labelled tick is never also a middle tick. With the defaults 10 and 5, tick 10 is
        // labelled, while ticks 5, 15 and 25 are middle ticks.
        const bool middle = !labelled && scale.middleInterval > 0 && i % scale.middleInterval == 0;
        // How far the tick stays off the edge it starts from.
        const int across = horizontal ? h : w;
        // On a 20 pixel ruler the gap is 4 for a labelled tick, 9 for a middle one and 14 for the
        // rest. The ticks are then 16, 11 and 6 pixels long, all reaching the edge that faces the
        // drawing.
        const int gap = labelled ? 4 : middle ? across / 4 + 4 : across / 2 + 4;
        // Label numbers use integer division: with divisor 10, tick 20 shows 2.
        const QString text = labelled ? QString::number(i / divisor) : QString();
        switch (sida) {
        case TLinjalxSida::lsTop:
            // On horizontal rulers the label starts 2 pixels right of its tick.
            d.ticks.append(QLine(p, gap, p, h));
            if (labelled)
                d.labels.append({QPoint(p + 2, 0), text});
            break;
        case TLinjalxSida::lsLeft:
            d.ticks.append(QLine(gap, p, w, p));
            if (labelled)
                d.labels.append({QPoint(0, p), text});
            break;
        case TLinjalxSida::lsBottom:
            d.ticks.append(QLine(p, h - gap, p, 0));
            // The bottom ruler sets its labels one font height up from its bottom edge.
            if (labelled)
                d.labels.append({QPoint(p + 2, h - fontHeight), text});
            break;
        case TLinjalxSida::lsRight:
            d.ticks.append(QLine(w - gap, p, 0, p));
            // The right ruler ends each label at its right edge, measured through labelWidth.
            if (labelled)
                d.labels.append({QPoint(w - labelWidth(text), p), text});
            break;
        }
    }
    return d;
}

TLinjalx::TLinjalx(QWidget *parent)
    : QWidget(parent)
{
    resize(200, 20);
}

QColor TLinjalx::ActiveColor() const
{
    // An unset active colour falls back to the widget palette's Base colour.
    return m_activeColor.isValid() ? m_activeColor : palette().color(QPalette::Base);
}

QColor TLinjalx::Color() const
{
    // An unset fill colour falls back to the widget palette's Window colour.
    return m_color.isValid() ? m_color : palette().color(QPalette::Window);
}

void TLinjalx::SetSida(TLinjalxSida sida)
{
    if (sida == m_sida)
        return;
    m_sida = sida;
    update();
}

void TLinjalx::SetZr(double zr)
{
    if (zr == m_zr)
        return;
    m_zr = zr;
    update();
}

void TLinjalx::SetActiveSz(double activeSz)
{
    if (activeSz == m_activeSz)
        return;
    m_activeSz = activeSz;
    update();
}

void TLinjalx::SetActiveColor(const QColor &color)
{
    // Returns early only when a colour is already stored and equals the new one. While no colour
    // is stored, the call always stores and repaints, even if the palette colour matches.
    if (color == ActiveColor() && m_activeColor.isValid())
        return;
    m_activeColor = color;
    update();
}

void TLinjalx::SetColor(const QColor &color)
{
    if (color == Color() && m_color.isValid())
        return;
    m_color = color;
    update();
}

// Unlike the other setters, this one repaints even when the values are unchanged.
void TLinjalx::SetProp(int labelInterval, int labelDivisor, int middleInterval, double unitPixels)
{
    m_scale = RulerScale{labelInterval, labelDivisor, middleInterval, unitPixels};
    update();
}

RulerDrawing TLinjalx::drawing() const
{
    const QFontMetrics metrics(font());
    // The lambda reads metrics by reference; LayOutRuler calls it only during this call, while
    // metrics exists.
    return LayOutRuler(m_sida, size(), m_zr, m_activeSz, m_scale, metrics.height(),
                       [&metrics](const QString &text) { return metrics.horizontalAdvance(text); });
}

void TLinjalx::paintEvent(QPaintEvent *)
{
    const RulerDrawing d = drawing();
    const bool horizontal = m_sida == TLinjalxSida::lsTop || m_sida == TLinjalxSida::lsBottom;
    QPainter painter(this);
    painter.fillRect(rect(), Color());
    // The active span is filled from pixel 0 over the background and before the ticks, so the
    // ticks and labels lie on top of it.
    if (d.activeLength > 0)
        painter.fillRect(horizontal ? QRect(0, 0, d.activeLength, height()) : QRect(0, 0, width(), d.activeLength),
                         ActiveColor());
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawLines(d.ticks);
    const QFontMetrics metrics(font());
    // label.at is the text's top-left corner, while drawText takes a baseline point, so the font
    // ascent is added.
    for (const RulerLabel &label : d.labels)
        painter.drawText(label.at + QPoint(0, metrics.ascent()), label.text);
    // The border is drawn last, over the end of any tick that meets it.
    painter.drawLine(d.border);
}

} // namespace vantix::editor
