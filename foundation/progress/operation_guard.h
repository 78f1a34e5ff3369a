#pragma once

class QWidget;

// While a long operation runs and pumps events (its progress or cancellable
// status window is up), the rest of the program must not start another
// command inside it. A guard marks the operation; meanwhile user input to
// every window but the allowed ones (the operation's own windows, modal
// boxes it opens) is refused, and commands started otherwise check
// CommandAllowed(). Timers and device callbacks are not input and run on.
namespace vantix {

class OperationGuard
{
public:
    OperationGuard();
    ~OperationGuard();
    OperationGuard(const OperationGuard &) = delete;
    OperationGuard &operator=(const OperationGuard &) = delete;
};

bool OperationRunning();

// False, with a beep, while an operation runs.
bool CommandAllowed();

// Input to this window (and its children) stays allowed while busy.
void AllowDuringOperation(QWidget *window);

} // namespace vantix
