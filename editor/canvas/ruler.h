#pragma once

#include <QColor>
#include <QLine>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

// A millimetre ruler that stands at one side of a drawing: ticks every unit
// (one millimetre in the layout editor), a labelled long tick every so many,
// a middle-length tick in between, and the active span (the drawing's own
// length) filled in its own colour. The layout editor, the list-column
// editor and the report editor place it beside their drawings.
namespace vantix::editor {

// The side of the drawing the ruler stands at; lsTop and lsBottom run
// horizontally.
enum class TLinjalxSida { lsLeft, lsTop, lsRight, lsBottom };

// How the units are divided: pixels per unit at zoom 1, every how many ticks
// a label (showing tick number div labelDivisor) and a middle tick.
struct RulerScale
{
    int labelInterval = 10;
    int labelDivisor = 1;
    int middleInterval = 5;
    double unitPixels = 4.0;
};

struct RulerLabel
{
    QPoint at; // the text's top-left corner
    QString text;
};

// What one paint draws, in the ruler's own pixels.
struct RulerDrawing
{
    int step = 0;         // pixels between ticks
    int activeLength = 0; // pixels from 0 filled in the active colour; 0 none
    QList<QLine> ticks;   // tick i at index i
    QList<RulerLabel> labels;
    QLine border; // along the edge that faces the drawing
};

// The ruler of that side and size at zoom zr with an active span of
// activeSz units. Values go to the nearest integer with halves to even;
// halves and quarters of the thickness are taken toward zero. labelWidth
// measures a label (the right ruler aligns its labels to the right edge).
RulerDrawing LayOutRuler(TLinjalxSida sida, const QSize &size, double zr, double activeSz,
                         const RulerScale &scale, int fontHeight,
                         const std::function<int(const QString &)> &labelWidth);

class TLinjalx : public QWidget
{
    Q_OBJECT
public:
    // 200 x 20 pixels at the top, zoom 1, no active span; the fill is the
    // parent's window colour and the active span the window (base) colour.
    explicit TLinjalx(QWidget *parent = nullptr);

    TLinjalxSida Sida() const { return m_sida; }
    double Zr() const { return m_zr; }
    double ActiveSz() const { return m_activeSz; }
    QColor ActiveColor() const;
    QColor Color() const;
    const RulerScale &scale() const { return m_scale; }

    // Each stores the value and repaints, but only when it differs.
    void SetSida(TLinjalxSida sida);
    void SetZr(double zr);
    void SetActiveSz(double activeSz);
    void SetActiveColor(const QColor &color);
    void SetColor(const QColor &color);
    // Stores the four values and repaints.
    void SetProp(int labelInterval, int labelDivisor, int middleInterval, double unitPixels);

    // What paintEvent draws at the current size and font.
    RulerDrawing drawing() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TLinjalxSida m_sida = TLinjalxSida::lsTop;
    double m_zr = 1.0;
    double m_activeSz = 0.0;
    QColor m_activeColor; // invalid: the window colour
    QColor m_color;       // invalid: the parent's colour
    RulerScale m_scale;
};

} // namespace vantix::editor
