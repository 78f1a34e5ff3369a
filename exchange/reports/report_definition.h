#pragma once

#include "database/card_list/filter_rule.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// A report definition file (".rep"): "Name=Value" lines, names ignoring
// case, list values with ";" between items. The editor writes exactly the
// keys below, in this order; other keys are ignored when read.
namespace vantix::exchange {

struct ReportDefinition
{
    QStringList fields;                      // "Fields": names in display order; empty = all
    QStringList sorting;                     // "Sorting": items as stored, e.g. "[Field2]"
    std::vector<database::FilterRule> rules; // "Rules"
    QStringList columnWidths;                // "ColumnWidths": name=width items
    QStringList printOut;                    // "PrintOut": "Method=File" / "Method=Printer" [+ "Printer=name"]
    bool hasPrintOut = false;                // the file had a "PrintOut" value
    QString layout;                          // "Layout": "Standard" or a layout file name
    bool currentDataset = false;             // "CurrentDataset=1": the main window's list

    bool operator==(const ReportDefinition &) const = default;
};

// The lines of a definition, in the editor's order.
QStringList ReportDefinitionLines(const ReportDefinition &definition);
ReportDefinition ParseReportDefinition(const QStringList &lines);

// nullopt when the file cannot be read. Windows-1252 on disk.
std::optional<ReportDefinition> ReadReportDefinition(const QString &path);
// Built in memory and written whole (WriteWholeFile); false when it cannot
// be written, the earlier file then kept and the cause in *problem.
bool WriteReportDefinition(const QString &path, const ReportDefinition &definition, QString *problem = nullptr);

// 1 when the print-out's Method is File, 0 for another method, 255 when
// the definition has no print-out.
int OutputKindOf(const ReportDefinition &definition);
// The "Printer" item of the print-out; empty for the standard printer.
QString PrintOutPrinter(const ReportDefinition &definition);

// The ".rep" file of a report in a folder (names ignoring case); the path
// it would have when there is none.
QString ReportFilePath(const QString &folder, const QString &reportName);
bool ReportFileExists(const QString &folder, const QString &reportName);

// Card status codes and their names, shown through the language layer.
QString StatusCodeToName(const QString &code);
QString StatusNameToCode(const QString &name);
// The seven names in code order.
QStringList StatusNames();

// "= (lika med)" and so on; the operator of such a caption.
QString OperatorCaption(const QString &op);
QString OperatorOfCaption(const QString &caption);

} // namespace vantix::exchange
