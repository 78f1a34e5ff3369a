#pragma once

#include "exchange/reports/report_query.h"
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

bool PrintListReport(int outputKind, const QString &printer, const QString &layoutFile,
                     const QString &reportName, const ReportDataSet &data, const QStringList &columnWidths);
bool PrintLabelReport(int outputKind, const QString &printer, const QString &layoutFile,
                      const QString &reportName, const ReportDataSet &data);
bool PrintCardReport(int outputKind, const QString &printer, const QString &layoutFile,
                     const QString &reportName, const ReportDataSet &data);

} // namespace vantix::exchange

namespace vantix::exchange {

// Prints the rows of a table through a list layout, the table's labels as
// column titles and its widths (quarter millimetres) as column widths.
bool PrintTableThroughList(int outputKind, const QString &printer, const QString &layoutFile,
                           const QString &reportName, const ExportTable &table);

} // namespace vantix::exchange
