/*
 * Keeps the pointer to the installed ExchangeServices and supplies a base class whose methods all
 * answer "not available", so callers can always go through Exchange() without a null check. The
 * pointer lives in Installed()'s function-local static: SetExchangeServices writes it, and
 * Exchange() returns it or a static base instance. Base methods with an error parameter fill it
 * with NotAvailableText() and return false. The others return false, -1, 255, an empty value or
 * null, or do nothing.
 */
#include "app/services/exchange_services.h"

#include "foundation/language/language.h"

namespace vantix::app {

namespace {

// Returns a reference to the pointer, so the setter, the getter and the installed check share one
// static, which starts as null.
ExchangeServices *&Installed()
{
    static ExchangeServices *services = nullptr;
    return services;
}

void SetNotAvailable(QString &error)
{
    error = NotAvailableText();
}

} // namespace

// Built through TranslateText from its English and Swedish forms at each call rather than stored
// once.
QString NotAvailableText()
{
    return TranslateText(QStringLiteral("This function is not available."),
                         QStringLiteral("Funktionen är inte tillgänglig."));
}

bool ExchangeServices::Offers(ExchangeEntry) const
{
    return false;
}

bool ExchangeServices::SetReportContext(const std::optional<QString> &, const QString &, const QString &,
                                        database::CardDatabase &)
{
    return false;
}

bool ExchangeServices::ShowReports(QString &error)
{
    SetNotAvailable(error);
    return false;
}

// -1 is the editor's "cancelled or not available" answer, so callers treat the missing service
// like a cancel.
int ExchangeServices::EditReportDefinition(const QString &, const QString &)
{
    return -1;
}

bool ExchangeServices::RunReportByName(const QString &, int, QString &error)
{
    SetNotAvailable(error);
    return false;
}

int ExchangeServices::GetReportOutputKind(const QString &)
{
    // 255 is the "report not defined" kind, so with no services every report looks undefined.
    return 255;
}

void ExchangeServices::SetReportSwitches(bool, bool) {}

QString ExchangeServices::DefaultReportName() const
{
    return {};
}

void ExchangeServices::SetDefaultReportName(const QString &) {}

void ExchangeServices::SetReportFolders(const QString &, const QString &) {}

bool ExchangeServices::AskPrintAllMax(int &, const QString &, const QString &)
{
    return false;
}

bool ExchangeServices::PrintAllReadyForProduction(int, QString &error)
{
    SetNotAvailable(error);
    return false;
}

void ExchangeServices::SetInvoicingContext(database::CardDatabase *, const QString &) {}

bool ExchangeServices::ShowInvoicingBasis(QString &error)
{
    SetNotAvailable(error);
    return false;
}

bool ExchangeServices::ShowDeliveryDialog(QString &error)
{
    SetNotAvailable(error);
    return false;
}

bool ExchangeServices::ShowTidyUpArchive(QString &error)
{
    SetNotAvailable(error);
    return false;
}

bool ExchangeServices::ShowEventLog(database::DbConnection &, QString &error)
{
    SetNotAvailable(error);
    return false;
}

bool ExchangeServices::SelectDatabaseConnection(const QString &, const QString &, const QString &, QString &answer)
{
    // Clears the answer instead of setting an error. An empty answer with false means the chooser
    // could not be shown.
    answer.clear();
    return false;
}

bool ExchangeServices::OnlineUpdate(QString &error)
{
    SetNotAvailable(error);
    return false;
}

bool ExchangeServices::ImportDataWizard(const QString &, const QString &, ImportWizardValues &, QString &error)
{
    SetNotAvailable(error);
    return false;
}

QSqlQuery *ExchangeServices::ImportSourceQuery()
{
    return nullptr;
}

void ExchangeServices::FreeImportDataWizard() {}

bool ExchangeServices::EditImportPermitSettings(QString &error)
{
    SetNotAvailable(error);
    return false;
}

bool ExchangeServices::ImportPermitFiles(database::CardDatabase &, QString &error)
{
    SetNotAvailable(error);
    return false;
}

bool ExchangeServices::LoadEventExportLayouts()
{
    return false;
}

bool ExchangeServices::EventExportLayoutsLoaded() const
{
    return false;
}

bool ExchangeServices::HasEventExportButton()
{
    return false;
}

bool ExchangeServices::ExportEvent(int, const QString &, const QString &, bool, const layout::Graphic &,
                                   const layout::Graphic &, QString &error)
{
    SetNotAvailable(error);
    return false;
}

bool ExchangeServices::ShowEventExportSettings(int, const QString &, QString &error)
{
    SetNotAvailable(error);
    return false;
}

void ExchangeServices::SetEventExportHosted() {}

ExchangeServices &Exchange()
{
    // With nothing installed, Exchange().Offers(ExchangeEntry::Reports) reaches this base object
    // and gives false. The installed pointer is not owned, so its object must outlive its
    // installation.
    static ExchangeServices notAvailable;
    return Installed() ? *Installed() : notAvailable;
}

void SetExchangeServices(ExchangeServices *services)
{
    // Passing nullptr returns every later Exchange() call to the not-available answers.
    Installed() = services;
}

bool ExchangeServicesInstalled()
{
    return Installed() != nullptr;
}

const QStringList &CardEventCaptions()
{
    // Built once. Event i maps to entry i - 1, so event 1 gives "Ny person" and event 6 gives
    // "Skriv ut kort".
    static const QStringList captions{QStringLiteral("Ny person"),    QStringLiteral("Nytt kort"),
                                      QStringLiteral("Ändring"),      QStringLiteral("Ta bort kort"),
                                      QStringLiteral("Ta bort person"), QStringLiteral("Skriv ut kort")};
    return captions;
}

} // namespace vantix::app
