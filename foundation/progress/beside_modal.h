#pragma once

class QWidget;

// The shared progress and status windows are not modal, yet they are
// often shown while a modal dialog runs (a recording started from the
// delivery dialog). The window system's clicks reach a window that a modal
// dialog blocks only when it is that dialog's transient child.
namespace vantix {

// Makes the window the transient child of the modal dialog active now (or
// of none). Never a QObject child: the dialog would free the shared window
// with it. The window's own modality is left as it is.
void FollowActiveModalDialog(QWidget *window);
// The window no longer follows a dialog (it is hidden or closed).
void LeaveModalDialog(QWidget *window);

} // namespace vantix
