#pragma once

#include "exchange/reports/report_definition.h"
#include "exchange/reports/report_query.h"
#include "exchange/reports/report_rows.h"
#include "exchange/reports/table_export.h"

#include <QString>

#include <functional>

// Running a report: its definition is read, its query opened, and the rows
// printed through the report's layout or written to a text file or a
// workbook.
namespace vantix::exchange {

// Runner state.
bool &ReportRunning();
QString &RunningReportName();
QString &LastExportFolder(); // folder of the last text export, with "/"
QString &LastReportName();

// Asks where a file report goes: the proposed path in, the chosen path out
// ("" when cancelled). The default shows a save-file dialog; tests replace it.
using ReportFileChooser = std::function<QString(const QString &proposedPath)>;
void SetReportFileChooser(const ReportFileChooser &chooser);
QString ChooseReportFile(const QString &proposedPath);

// 1 file, 0 printer, 255 when the report or its print-out is missing.
int GetReportOutputKind(const QString &reportName);

// The layout file a report prints through: "Standard" is "Rapport.kvl";
// a stored layout that exists; else the report's own ".kvl", ".kve"
// (".kvb" too unless forEditor); else "Rapport.kvl". A file missing from
// the report folder falls back to the program folder's read-only
// "SYS/Rapport.kvl" or "Rapporter/Rapport.kvl". "" when none exists.
QString ResolveReportLayout(const QString &folder, const QString &reportName, const QString &layout,
                            bool forEditor = false);

// "Rapportnamn", "Antal poster", "Dagens datum", "Dagens datum och tid"
// into the print engine's field table.
void AddReportValues(const QString &reportName, int recordCount);

// Writes the rows to a text file or a workbook, each row as it is read;
// failures are shown, and a text file that could not be written whole is
// not left.
bool ExportReportToFile(QString &fileName, ReportRows &rows, const QStringList &columnWidths);

void RunReportByName(const QString &reportName, int outputKind);
void RunReport(const QString &reportName, int outputKind, bool freeQueryAfter);

// The report's fields against the offered ones: the kept fields, all when
// none remain; the dropped ones are named in one message.
QStringList ReportFieldsToShow(const QStringList &fields, bool translatedMessage);

} // namespace vantix::exchange
