#pragma once

#include "layout/elements/rotated_label.h"

#include <QRect>
#include <QString>

// Fitting a text object's box to its font and text, anchored at the side
// where the text begins. Pure geometry on measured sizes.
namespace vantix::layout {

// The line count of a word-wrapped caption (CR LF separated; "" has none).
int WrappedLineCount(const QString &caption);

// A word-wrapped box grows to lines x lineHeight; a taller box stays.
QRect FitWrappedHeight(const QRect &box, int lines, int lineHeight);
// The thickness of a single line becomes `thickness`, keeping the side
// where the text starts (the right edge at 90, the bottom at 180 degrees).
QRect FitLineThickness(const QRect &box, NkAngle angle, int thickness);
// The thickness set without anchoring: width at 90/270, height at 0/180.
QRect SetLineThickness(const QRect &box, NkAngle angle, int thickness);
// A single line grows to its text width; a longer box stays.
QRect FitLineLength(const QRect &box, NkAngle angle, int textWidth);

} // namespace vantix::layout
