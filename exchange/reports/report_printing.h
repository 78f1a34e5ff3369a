#pragma once

#include "exchange/reports/report_query.h"
#include "exchange/reports/report_rows.h"
#include "exchange/reports/table_export.h"

#include <QString>
#include <QStringList>

// Printing a report's rows through a list layout, a label sheet or a card
// layout. Output kind 1 shows the preview (whose Print button prints
// again on the printer), 2 prints on the named printer ("" the standard).
namespace vantix::exchange {

// The list columns of a list object's "cnm"/"cwd" items: titles without
// "[DB]", widths in quarter millimetres.
struct ReportListColumn
{
    QString source; // field name or label of the data set
    QString title;
    int width = 0;
};
QList<ReportListColumn> ListObjectColumns(const QString &listObjectLine);

// One refusal, one message: said unless the job told why it failed or
// the PDF file dialog was cancelled.
void ShowReportPrintFailure(const QString &layoutFile, bool jobTold);

// The columns a list report reads: those its list object names (a field
// or its label), else the shown ones.
QStringList ListReportColumns(const QString &layoutFile, const QStringList &shown);

// Each pass (the preview, then the print chosen in it) reads the rows
// through the source, one page at a time; "Antal poster" is the count of
// that read. A read that cannot be opened or goes wrong is told.
bool PrintListReport(int outputKind, const QString &printer, const QString &layoutFile,
                     const QString &reportName, const ReportRowSource &source, const QStringList &columnWidths);
bool PrintLabelReport(int outputKind, const QString &printer, const QString &layoutFile,
                      const QString &reportName, const ReportRowSource &source);
bool PrintCardReport(int outputKind, const QString &printer, const QString &layoutFile,
                     const QString &reportName, const ReportRowSource &source);

} // namespace vantix::exchange

namespace vantix::exchange {

// Prints the rows of a table through a list layout, the table's labels as
// column titles and its widths (quarter millimetres) as column widths.
bool PrintTableThroughList(int outputKind, const QString &printer, const QString &layoutFile,
                           const QString &reportName, const ExportTable &table);

} // namespace vantix::exchange
