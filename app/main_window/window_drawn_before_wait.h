#pragma once

class QWidget;

namespace vantix::app {

// Draws a window just shown before a step that holds the event loop (a
// search that may wait a whole lock wait for another workstation): until
// the window system exposes it a window draws nothing, and it would stay
// blank for all of the wait. No user input is taken meanwhile, and work
// that waits for a command's end (OperationRunning) waits on; the wait for
// the exposure is bounded.
void DrawWindowBeforeWait(QWidget *window);

} // namespace vantix::app
