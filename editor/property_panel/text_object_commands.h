#pragma once

class QWidget;

// The window's commands around the text dialogs.
namespace vantix::editor {

class TMain;

// The text dialog on a text object of the window; a text the layout could
// not store (quotes in a text with data fields) is refused with a message
// and the object keeps what it had. True on OK with the text changed.
bool EditTextObjectChecked(TMain &window, QWidget *text, bool selectAll);
// The message for a text with data fields that holds a quote or "!".
void ShowCompositeTextRefused();
// "Ange som ledtext...": the current text's dbl through the label dialog.
void SetAsLabelText(TMain &window);

} // namespace vantix::editor
