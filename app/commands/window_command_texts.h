#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Texts and small rules of the main window's tool and device commands,
// kept apart from the window so that they can be checked without one.
namespace vantix::app {

// The question before a replace: wholeValue and partial are the dialog's
// "1"/"0" flags; any other combination gives "fel".
QString ReplaceQuestion(const QString &fieldLabel, const QString &fromValue, const QString &toValue,
                        const QString &wholeValue, const QString &partial);
// "<n> post har ändrats." for one row, "<n> poster har ändrats." otherwise.
QString ReplaceResultText(int changedRows);

// The stripe read as the information shows it: three "Spår n: " lines for
// a read with tracks, else one "Spår 2: " line with the whole result.
// Nothing for a read that failed (aborted, timed out or the port failed).
std::optional<QString> MagReadDisplayText(const QString &readResult);

// The report names of a folder: its "*.rep" files without extension, sorted.
QStringList ReportFileNames(const QString &reportFolder);

// The reader setup's field information: one line name=type text per column,
// with the status values added to the type text of "Status".
QString ReaderFieldInfoLine(const QString &column, const QString &typeText);

} // namespace vantix::app
