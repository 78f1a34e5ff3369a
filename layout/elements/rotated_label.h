#pragma once

#include "layout/elements/card_item.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>

class QPainter;

// The text element that can be turned by quarter turns: caption in one or
// several lines, optional clipping, extra character spacing and opacity.
// Text angles turn counter-clockwise (90 reads upwards). A plain class: the
// element control of the editor and the card display wrap it.
namespace vantix::layout {

enum class NkAngle { ang0, ang90, ang180, ang270 };
enum class TextAlignment { LeftJustify, RightJustify, Center };
enum class VerticalLayout { Top, Center, Bottom };

int AngleDegrees(NkAngle angle);
// 90, 180 and 270 give their quarter turns; any other value no turn.
NkAngle AngleFromDegrees(int degrees);

class RotateLabel : public CardItem
{
public:
    RotateLabel() = default; // transparent, angle 0, opacity 100

    QRect geometry() const override { return m_geometry; }
    void setGeometry(const QRect &r) { m_geometry = r; }
    int left() const { return m_geometry.left(); }
    int top() const { return m_geometry.top(); }
    int width() const { return m_geometry.width(); }
    int height() const { return m_geometry.height(); }

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption) { m_caption = caption; }
    QFont font() const { return m_font; }
    void setFont(const QFont &font) { m_font = font; }
    QColor fontColor() const { return m_fontColor; }
    void setFontColor(const QColor &c) { m_fontColor = c; }
    // The label's own colour; the drawing never paints it.
    QColor color() const { return m_color; }
    void setColor(const QColor &c) { m_color = c; }
    TextAlignment alignment() const { return m_alignment; }
    void setAlignment(TextAlignment a) { m_alignment = a; }
    VerticalLayout layout() const { return m_layout; }
    void setLayout(VerticalLayout l) { m_layout = l; }
    bool transparent() const { return m_transparent; }
    void setTransparent(bool on) { m_transparent = on; }

    NkAngle angle() const { return m_angle; }
    // Swaps width and height on a quarter-turn change, except while loading.
    void setAngle(NkAngle angle);
    bool loading() const { return m_loading; }
    void setLoading(bool on) { m_loading = on; }

    bool clipText() const { return m_clipText; }
    void setClipText(bool on) { m_clipText = on; }
    // Extra space between characters in percent of the text height.
    int extraSpace() const { return m_extraSpace; }
    void setExtraSpace(int percent) { m_extraSpace = percent; }
    std::uint8_t opacity() const { return m_opacity; }
    void setOpacity(std::uint8_t percent) { m_opacity = percent; }
    // Stored only; the drawing does not read it.
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool on) { m_wordWrap = on; }

    // Copies position, size, caption, colour, alignment, transparency, font,
    // angle, clipping and extra space (not WordWrap, Opacity or layout).
    void assign(const RotateLabel &source);

    // DrawRotatedLabelOn.
    bool drawOn(QPainter &painter) const override;

private:
    QRect m_geometry;
    QString m_caption;
    QFont m_font;
    QColor m_fontColor = Qt::black;
    QColor m_color = Qt::white;
    TextAlignment m_alignment = TextAlignment::LeftJustify;
    VerticalLayout m_layout = VerticalLayout::Top;
    bool m_transparent = true;
    NkAngle m_angle = NkAngle::ang0;
    bool m_loading = false;
    bool m_clipText = false;
    int m_extraSpace = 0;
    std::uint8_t m_opacity = 100;
    bool m_wordWrap = false;
};

// The point where a single text run starts in the box, for a measured text
// width (cut to the run length first). The point is the top of the
// character cell, in the text's own turned frame.
QPoint RotatedTextOrigin(NkAngle angle, TextAlignment alignment, const QRect &box, int textWidth);

// round(text height x percent / 100), halves to even.
int ExtraSpacePixels(int textHeight, int percent);

// Draws the caption into the box of the painter (the label's own canvas
// uses (0, 0, width, height); DrawRotatedLabelOn uses the label's geometry).
void DrawRotatedLabelInBox(const RotateLabel &label, QPainter &painter, const QRect &box);
// The label's own painting, at (0, 0).
void PaintRotateLabel(const RotateLabel &label, QPainter &painter);
// Onto a canvas of the parent, at the label's position, with its opacity.
void DrawRotatedLabelOn(const RotateLabel &label, QPainter &painter);
// The height of "ABC" in the label's font.
int MeasureTextHeight(const RotateLabel &label);

} // namespace vantix::layout
