#pragma once

#include <QString>
#include <QStringList>

// The trace file "log.txt" in the program folder. Its existence switches
// tracing on. Tracing never throws and never reports a failure: a locked or
// read-only trace file must not stop a print or chip job.
namespace vantix {

inline constexpr char kTraceFileName[] = "log.txt";

// Adds the line to this run's lines and writes all of them to the trace
// file, creating or replacing it.
void WriteLog(const QString &text, bool withTimestamp) noexcept;
// The same, but only when the trace file exists.
void WriteLogIfEnabled(const QString &text, bool withTimestamp) noexcept;
// Appends "<timestamp> <text>" CR LF to fileName in the program folder (or
// the module's folder) when that file exists.
void AppendLineToFile(const QString &text, bool inModuleFolder, const QString &fileName) noexcept;

// The lines of this run so far.
QStringList LogLines();
// Forgets this run's lines (tests that start over in one process).
void ResetLogLines();

} // namespace vantix
