#pragma once

#include "layout/images/graphic.h"

#include <QString>
#include <QStringList>

#include <optional>

class QSqlQuery;

namespace vantix::database {
class CardDatabase;
class DbConnection;
} // namespace vantix::database

// What the main window asks of reports, data exchange and online update.
// exchange/ is built before app/ and cannot include it, so the one adapter
// in exchange_adapter.cpp forwards these calls to exchange/'s functions; the
// main window installs it at start (InstallExchangeAdapter). While nothing
// is installed every call answers "not available" (false, empty, 255, with
// NotAvailableText() as the error) and Offers() is false, so the commands
// that need an entry stay disabled.
namespace vantix::app {

// The entries a command may ask for before it enables itself.
enum class ExchangeEntry {
    Reports,
    ReportEditor,
    PrintAll,
    Invoicing,
    Delivery,
    ArchiveStatistics,
    EventLog,
    ConnectionChooser,
    OnlineUpdate,
    ImportWizard,
    ApplicationImport,
    EventExport,
};

// The import wizard's state the main window's import command sets before
// the wizard runs and reads after it finished with true.
struct ImportWizardValues
{
    QString settingsText;     // in and out
    QString fieldDefinitions; // the mapping: TAB list of field=formula
    QString updateId;         // key column of an update run
    QString updateFields;     // TAB list; empty: every mapped field
    bool importData = true;   // "Importera data (fyll på befintlig databas)"
    bool emptyDatabase = false;  // "Töm databas"
    bool updateData = false;     // "Uppdatera data (lägg till nya samt uppdatera befintliga poster)"
    bool fromMainWindow = false; // the wizard runs from the main window's import command
    qint64 sourceRows = -1;      // out: the source query's rows as the wizard counted them; -1 unknown
    QString sourceName;          // out: the source as the user named it
};

// The text every call gives while its entry is not installed.
QString NotAvailableText();

class ExchangeServices
{
public:
    virtual ~ExchangeServices() = default;

    virtual bool Offers(ExchangeEntry entry) const;

    // -- Reports.
    // The context of the next report run: column labels (TAB list
    // name=label), their widths (name=width), the card database (its list
    // restriction and the user type's restriction are taken as they are now).
    // fieldDisplayNames is nullopt when the columns could not be read, and
    // fieldsFailure then says why; the reports then check no field (they
    // remove none) and tell it. False when the context has no fields read.
    virtual bool SetReportContext(const std::optional<QString> &fieldDisplayNames, const QString &fieldsFailure,
                                  const QString &fieldWidths, database::CardDatabase &cards);
    // The report list dialog; true when a report was created, changed or deleted.
    virtual bool ShowReports(QString &error);
    // The report editor on one report: 0 printer, 1 file, -1 cancelled or not available.
    virtual int EditReportDefinition(const QString &reportName, const QString &newName);
    virtual bool RunReportByName(const QString &reportName, int outputKind, QString &error);
    // 1 file, 0 printer, 255 when the report is not defined.
    virtual int GetReportOutputKind(const QString &reportName);
    virtual void SetReportSwitches(bool listFilterOffered, bool buttonOptionHidden);
    virtual QString DefaultReportName() const;
    virtual void SetDefaultReportName(const QString &name);
    // The report folder and project folder the reports live in.
    virtual void SetReportFolders(const QString &reportDirectory, const QString &projectFolder);

    // -- Batch work and dialogs.
    virtual bool AskPrintAllMax(int &count, const QString &caption, const QString &information);
    virtual bool PrintAllReadyForProduction(int printButtonIndex, QString &error);
    virtual void SetInvoicingContext(database::CardDatabase *cards, const QString &projectFolder);
    virtual bool ShowInvoicingBasis(QString &error);
    // True when the dialog changed records.
    virtual bool ShowDeliveryDialog(QString &error);
    virtual bool ShowTidyUpArchive(QString &error);
    virtual bool ShowEventLog(database::DbConnection &connection, QString &error);
    // answer: connection TAB user TAB password TAB flag; empty when
    // cancelled. False when the chooser could not be shown.
    virtual bool SelectDatabaseConnection(const QString &connection, const QString &user, const QString &password,
                                          QString &answer);
    // True when the program must close to finish the update.
    virtual bool OnlineUpdate(QString &error);

    // -- Imports.
    // destinationFields: TAB list name=label; fieldDescriptions: the type
    // list. True on finish; the state is read and written through values.
    virtual bool ImportDataWizard(const QString &destinationFields, const QString &fieldDescriptions,
                                  ImportWizardValues &values, QString &error);
    // The source query the finished wizard left open; null when none.
    virtual QSqlQuery *ImportSourceQuery();
    virtual void FreeImportDataWizard();
    virtual bool EditImportPermitSettings(QString &error);
    virtual bool ImportPermitFiles(database::CardDatabase &cards, QString &error);

    // -- Event export.
    virtual bool LoadEventExportLayouts();
    virtual bool EventExportLayoutsLoaded() const;
    virtual bool HasEventExportButton();
    // Runs every loaded event-export layout for the event; the record text
    // is FieldValuesText's (values escaped, decoded on reading). False with
    // error when a layout failed or the export is not available.
    virtual bool ExportEvent(int event, const QString &fieldValues, const QString &userName, bool manual,
                             const layout::Graphic &signature, const layout::Graphic &photo, QString &error);
    virtual bool ShowEventExportSettings(int applicationIndex, const QString &fieldList, QString &error);
    virtual void SetEventExportHosted();
};

// The installed services, or the one that answers "not available".
ExchangeServices &Exchange();
void SetExchangeServices(ExchangeServices *services);
bool ExchangeServicesInstalled();

// The six event captions: entry i - 1 belongs to event i.
const QStringList &CardEventCaptions();

// The adapter over exchange/ (exchange_adapter.cpp), installed and removed
// with the program's other services.
void InstallExchangeAdapter();

} // namespace vantix::app
