/*
 * Opens the shared data-field dialog over the columns of the "Data" table, either the client
 * columns or the permit columns, and applies its answers. The dialog is configured through
 * database-level variables set in SetDialogOptions, and it reports back through others: label and
 * visibility changes, layout mode, order and settings. So each command sets them just before
 * EditDataFields and reads them only after it returns true. After a confirmed edit the field cache
 * and the column catalogue are refreshed and the search is rerun.
 */
#include "app/main_window/main_window.h"

#include "app/card_list/card_list_panel.h"
#include "app/settings/data_field_setup.h"
#include "database/fields/card_fields.h"
#include "database/sql/column_catalogue.h"
#include "database/fields/field_definitions_dialog.h"
#include "database/cards/record_operations.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/messages/message_sink.h"
#include "foundation/text/property_string.h"

#include <QAction>

// "Kunduppgifter..." and "Tillståndsuppgifter...": the data-field dialog
// over the client or the permit columns of "Data", and what its answers
// change in the window's settings.
namespace vantix::app {

namespace {

// Reads the catalogue's "Data" table as name, type and read-only entries; an absent table gives an
// empty list.
database::CardColumns DataColumns(database::DbConnection &connection)
{
    database::CardColumns columns;
    if (const database::TableInfo *data = connection.catalogue().table(QStringLiteral("Data")))
        for (const database::ColumnInfo &c : data->columns)
            columns.push_back({c.name, c.fieldType, c.readOnly()});
    return columns;
}

// The dialog lists the columns with their labels, hidden ones unticked.
database::DataFieldSource SourceOf(const database::CardFields &fields, const QStringList &columns)
{
    database::DataFieldSource source;
    source.columns = columns;
    // Labels accumulate in one property string keyed by column name, each taken from the card
    // fields' current label.
    for (const QString &column : columns)
        source.labels = SetPropValue(column, fields.GetFieldLabel(column), source.labels);
    source.hiddenFields = fields.hiddenFields;
    return source;
}

// Deleting fields is always off and rules and the layout button always on, so callers vary only
// the new-field prefix, settings, layout, order and offered fields.
void SetDialogOptions(const QString &prefix, const QString &settings, int layout, const QString &order,
                      const QString &offered)
{
    database::DataFieldDeleteAllowed = false;
    database::NewDataFieldPrefix = prefix;
    database::DataFieldSettings = settings;
    database::DataFieldRulesEnabled = true;
    database::DataFieldLayoutButton = true;
    database::DataFieldLayoutMode = layout;
    database::DataFieldOrder = order;
    database::DataFieldOfferedFields = offered;
}

} // namespace

// Folds the dialog's label and visibility changes into the card fields and copies its layout and
// order into the caller's settings; call only after EditDataFields returned true.
void MainWindow::takeDataFieldResults(int &inputLayout, QString &inputFieldOrder)
{
    database::CardFields &fields = m_cards.fields();
    fields.fieldCaptions = ApplyLabelChanges(fields.fieldCaptions, database::DataFieldLabelChanges);
    fields.hiddenFields = ApplyVisibilityChanges(fields.hiddenFields, database::DataFieldVisibilityChanges);
    inputLayout = database::DataFieldLayoutMode;
    inputFieldOrder = database::DataFieldOrder;
}

void MainWindow::miDataFieldsClientClick()
{
    if (!m_cards.isOpen())
        return;
    database::DbConnection &connection = *m_cards.connection();
    database::CardFields &fields = m_cards.fields();
    // The fixed client columns lead the listed columns and are also passed tab-joined as their own
    // argument, ahead of the extra client fields.
    const QStringList fixed = SplitItems(fields.ListClientAddressFields(DataColumns(connection), false));
    const QStringList extra = SplitItems(fields.ListClientExtraFields(connection, true, false));
    SetDialogOptions(QStringLiteral("Extra"), ClientDataFieldSettings(), m_settings.project.clientInputLayout,
                     fields.clientInputFieldOrder,
                     QStringLiteral("ClientName\tClientNumber\tRef\tContact\tEmail\tTelephone\tMobile"));
    if (!database::EditDataFields(connection, SourceOf(fields, fixed + extra), fixed.join(QLatin1Char('\t')),
                                  QString(), QStringLiteral("Data")))
        return;
    takeDataFieldResults(m_settings.project.clientInputLayout, fields.clientInputFieldOrder);
    // The cached extra-field list would otherwise still describe the columns from before the edit.
    fields.clientExtraFieldsCache.clear();
    connection.refreshCatalogue();
    m_cardList->UpdateGroupPanel();
    btGetClick();
}

void MainWindow::miDataFieldsPermitClick()
{
    if (!m_cards.isOpen())
        return;
    database::DbConnection &connection = *m_cards.connection();
    database::CardFields &fields = m_cards.fields();
    // Delivered and Invoiced are set by their commands, never offered here.
    const QStringList clientColumns =
        SplitItems(fields.ListClientAddressFields(DataColumns(connection), true));
    // Client address columns are dropped too, compared case-insensitively, so columns of the
    // client dialog are not listed twice.
    QStringList fixed;
    for (const QString &column : SplitItems(fields.ListFixedFields(DataColumns(connection), false)))
        if (column.compare(QLatin1String("Delivered"), Qt::CaseInsensitive) != 0 &&
            column.compare(QLatin1String("Invoiced"), Qt::CaseInsensitive) != 0 &&
            !clientColumns.contains(column, Qt::CaseInsensitive))
            fixed << column;
    const QStringList permit = SplitItems(fields.ListPermitFields(connection, true, false));
    ProjectSettings &project = m_settings.project;
    SetDialogOptions(QStringLiteral("Field"),
                     PermitDataFieldSettings(project.cardNumbers, project.validity,
                                             database::NextCardNumber(connection, false)),
                     project.inputLayout, fields.inputFieldOrder, QString());
    if (!database::EditDataFields(connection, SourceOf(fields, fixed + permit), fixed.join(QLatin1Char('\t')),
                                  QString(), QStringLiteral("Data")))
        return;
    // The card-number and validity rules read back from the dialog are kept in the project even
    // when storing them fails; the failure only shows the database error.
    const PermitRulesChange change =
        ApplyPermitDataFieldSettings(database::DataFieldSettings, project.cardNumbers, project.validity);
    project.cardNumbers = change.numbers;
    project.validity = change.validity;
    if (!StorePermitRulesChange(connection, change))
        ShowMessageBoxFlags(database::LastDbError(), MbIconError);
    takeDataFieldResults(project.inputLayout, fields.inputFieldOrder);
    fields.permitFieldsCache.clear();
    connection.refreshCatalogue();
    m_cardList->UpdateGroupPanel();
    btGetClick();
}

} // namespace vantix::app
