#pragma once

#include <QString>

class QFont;
class QLabel;
class QLineEdit;
class QWidget;

// Sizes that let a window show its own texts whole: the title in the frame
// and a path in its field.
namespace vantix {

// The width a window needs for its title in the frame: the text in the
// bold interface font, the frame's icon and its three buttons.
int TitleFitWidth(const QString &title, const QFont &font);
// Widens the window to TitleFitWidth when it is narrower (never beyond its
// screen, never narrower).
void FitWindowToTitle(QWidget *window);
// From now on every dialog is widened to its title as it is shown.
void InstallDialogTitleFit();

// The room a label needs above its first line for the marks of capitals
// such as "Ö" and "Å": hinted at the interface size, DejaVu Sans draws the
// dots of "Ö" above the line's top, where a label without it cuts them.
int RoomAboveCapitals(const QFont &font);
// Gives the label that room above its text; a label whose text can be
// selected keeps it selectable, with the room inside its text.
void GiveRoomAboveCapitals(QLabel *label);
// From now on a row of a list or tree (any item view's row sized to its
// text) is that much taller and draws its text that much lower, so a row's
// "Ö" keeps its dots; a row tall enough already is left as it is.
void InstallRoomAboveCapitalsInRows();

// Gives the window system's events until it exposes the window (at most
// two seconds, no user input taken): until then a window draws nothing,
// and a step that holds the event loop would show it blank.
void WaitUntilExposed(QWidget *window);

// Makes the field wide enough for its text (at most maxWidth) so that a
// folder path shows whole; the text also becomes its tooltip.
void FitLineEditToText(QLineEdit *edit, int maxWidth);

} // namespace vantix
