#pragma once

#include <functional>

// The steps of the application import run at which it may be stopped
// without warning (a kill, a power cut): a test or a benchmark installs a
// hook that ends its process at one of them, to show that the next run
// stores each application once. Nothing is installed in the program.
namespace vantix::exchange {

enum class PermitRunStep {
    ApplicationBegun,     // its transaction open, nothing written
    ApplicationWritten,   // its card and the record of it written, not committed
    ApplicationCommitted, // both committed
    CutWritten,           // the cut file written beside the file, not in its place
    FileCut,              // the cut file in the file's place, the records of the old bytes kept
    FileMoved,            // moved to "Done" or "Failed", its records kept
};

// The hook called at each step; empty in the program.
std::function<void(PermitRunStep)> &PermitRunSteps();

// Calls the hook, when one is installed.
void PermitRunStepReached(PermitRunStep step);

} // namespace vantix::exchange
