#pragma once

#include <QString>

// The start-up's steps in the trace file ("log.txt" in the program folder,
// written only when that file exists): the milliseconds since the program
// began and the step, so a slow start can be told apart step by step.
namespace vantix::app {

// Starts the clock; the program calls it first thing.
void StartTraceClock();
void TraceStartStep(const QString &step);

} // namespace vantix::app
