#pragma once

#include <QString>

class QWidget;

namespace vantix::layout {
class TextControl;
}

// How the card view's labels follow their values: boxes that grow with
// the lines of a text, fonts that shrink until a text fits, and texts of
// one group that flow one after the other.
namespace vantix::printing {

// The width of the label's widest line in its font.
int LabelTextWidth(const layout::TextControl &label);
// The font height (negative: character height in pixels) as labels keep it.
int LabelFontHeight(const layout::TextControl &label);
void SetLabelFontHeight(layout::TextControl &label, int fontHeight);

// The box holds one text height per CR LF separated line, anchored at the
// side where the text starts.
void FitLabelToLines(layout::TextControl &label, const QString &text);
// The font height after one shrink by the ratio of text width to room:
// never larger than the exact quotient.
int ShrunkFontHeight(int fontHeight, double ratio);
// Shrinks the font until the caption fits the label's length (at most
// three single steps after the first); a caption that got shorter again
// first gets back the font it had before the first shrink.
void FitLabelFont(layout::TextControl &label);
// A label of a group follows the previous label of its group on the panel.
void PlaceGroupedLabel(layout::TextControl &label, const QWidget *panel);
void RegroupPanelLabels(QWidget *panel);

// The group flow of special texts, one panel pass at a time.
void ClearTextGroupFlow();
// Sizes the label to its text and moves it after the previous label of
// its group (the first of a group starts the flow).
void FlowGroupedLabel(layout::TextControl &label, const QString &group);

} // namespace vantix::printing
