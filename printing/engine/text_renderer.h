#pragma once

#include "printing/engine/object_geometry.h"
#include "printing/engine/print_engine.h"

#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>

class QPainter;

// Fixed and data texts drawn in device pixels: rotated runs whose
// character cell starts at the computed point, word wrap, multi-line
// blocks, grouped texts, shrinking to fit, character spacing and opacity.
namespace vantix::printing {

enum class TextAlign { Left, Center, Right };
enum class TextVAlign { Top, Center, Bottom };

// The text angle for an object angle on a card side turned by rotation.
int TextAngle(int objectAngle, int rotation);
// The font of a text record (fnm, fsp or fsz, fst) at the context's resolution.
QFont TextFontFromLine(const QString &record, const DrawContext &context);
void SetCanvasFontFromLine(const QString &record, QPainter &painter, const DrawContext &context);
// The ascent of the painter's current font in device units.
int GetFontAscent(const QPainter &painter);

// Where a single run starts (top-left of its character cell in the turned frame).
QPoint TextRunOrigin(int angle, TextAlign align, const QRect &box, int textWidth);

void DrawTextRun(QPainter &painter, const QString &text, int x, bool wordWrap, int opacity, int angle,
                 TextVAlign valign, TextAlign align, int boxHeight, int boxWidth, int top);

// The position of a grouped text: x always, y only for members after the first.
void GetTextGroupPosition(int &x, int &y, int index, const QStringList &lines, double offsetYMm,
                          double offsetXMm, const DrawContext &context);

// Draws one value of the text record at line index (memo lines) in the box.
void DrawTextObject(DrawContext &context, const SideGeometry &side, const QRect &box, int index,
                    const QStringList &lines, int lineIndex, const QString &value);

} // namespace vantix::printing
