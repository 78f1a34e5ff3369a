#pragma once

#include "database/card_list/filter_rule.h"
#include "exchange/reports/report_definition.h"

#include <QString>
#include <QStringList>

// What the report editor shows and saves, apart from its window: rule rows,
// the layout field list, the print width and the definition it writes.
namespace vantix::exchange {

// One row of the rule list: the field's label, the operator caption and
// the value as shown (";" between alternatives, a status by name).
struct RuleRow
{
    QString label;
    QString caption;
    QString value;
    bool operator==(const RuleRow &) const = default;
};
RuleRow RuleToRow(const database::FilterRule &rule);
// A label no longer offered gives an empty column, which the condition
// leaves out.
database::FilterRule RowToRule(const RuleRow &row);

// The value page of a field: 0 standard, 1 status, 2 date.
int RuleValuePage(const QString &fieldName);

// The date tokens in the user's language and back.
QString TranslateDateTokens(const QString &value);
QString UntranslateDateTokens(const QString &value);

// label=name of every offered field, then the four report values, CR LF.
QString BuildLayoutFieldList();

// The printed width of a list layout in screen pixels: the list object's
// width in mm times 4 (720 when it has none); 9999 for any other layout.
int ReportPrintWidth(const QString &layoutFile);
// For each column width: true when the column reaches past the print width.
QList<bool> ShadedColumns(const QList<int> &widths, int printWidth);

// The editor's choices turned into a definition. printerChoice: 0 the
// standard printer, 1 a file, else printerName names the printer.
struct ReportEditorState
{
    QStringList orderedNames;  // every field, in the list's order
    QList<bool> ticked;        // parallel to orderedNames
    QString sort1, sort2;      // field names, "" for none
    QList<RuleRow> rules;
    QStringList columnWidths;  // name=width of the grid
    int printerChoice = 0;
    QString printerName;
    QString layout;            // "" or "Standard" for the first entry
    bool currentDataset = false;
};
ReportDefinition DefinitionOfEditor(const ReportEditorState &state);
// The order list: the selected fields in their order, then the other
// offered fields in their own order.
QStringList EditorFieldOrder(const QStringList &selected);

} // namespace vantix::exchange
