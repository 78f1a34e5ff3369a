/*
 * Checks the services the application reaches through Exchange(): with none installed every call
 * fails with the not-available text or returns a neutral answer, and with the exchange adapter
 * installed the listed entries are offered. Print-all is offered only while a single-card print
 * job is set, so the second test sets one and then clears it.
 */
#include "app/services/exchange_services.h"

#include "database/card_database.h"
#include "exchange/batch/card_print_hook.h"
#include "tests/app/app_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace vantix::app {
namespace {

class ExchangeServicesTest : public test::AppTest
{
protected:
    // Each test ends with no services installed, so none leak into the next one.
    ~ExchangeServicesTest() override { SetExchangeServices(nullptr); }

    // Every call with an error text: each must fail and say "not available".
    static void expectNotAvailable(const std::function<bool(QString &)> &call, const char *name)
    {
        SCOPED_TRACE(name);
        // The error starts non-empty so the check shows that the call overwrote it.
        QString error = QStringLiteral("stale");
        EXPECT_FALSE(call(error));
        EXPECT_EQ(error, NotAvailableText());
    }

    database::CardDatabase cards;
};

TEST_F(ExchangeServicesTest, WithNothingInstalledEveryCallAnswersNotAvailable)
{
    SetExchangeServices(nullptr);
    ExchangeServices &x = Exchange();
    EXPECT_FALSE(ExchangeServicesInstalled());
    // Every entry from Reports through EventExport is refused.
    for (int entry = int(ExchangeEntry::Reports); entry <= int(ExchangeEntry::EventExport); ++entry)
        EXPECT_FALSE(x.Offers(ExchangeEntry(entry))) << entry;

    expectNotAvailable([&](QString &e) { return x.ShowReports(e); }, "ShowReports");
    expectNotAvailable([&](QString &e) { return x.RunReportByName(QStringLiteral("R"), 1, e); }, "RunReportByName");
    expectNotAvailable([&](QString &e) { return x.PrintAllReadyForProduction(0, e); }, "PrintAllReadyForProduction");
    expectNotAvailable([&](QString &e) { return x.ShowInvoicingBasis(e); }, "ShowInvoicingBasis");
    expectNotAvailable([&](QString &e) { return x.ShowDeliveryDialog(e); }, "ShowDeliveryDialog");
    expectNotAvailable([&](QString &e) { return x.ShowTidyUpArchive(e); }, "ShowTidyUpArchive");
    expectNotAvailable([&](QString &e) { return x.OnlineUpdate(e); }, "OnlineUpdate");
    expectNotAvailable([&](QString &e) { return x.EditImportPermitSettings(e); }, "EditImportPermitSettings");
    expectNotAvailable([&](QString &e) { return x.ImportPermitFiles(cards, e); }, "ImportPermitFiles");
    expectNotAvailable(
        [&](QString &e) {
            ImportWizardValues values;
            return x.ImportDataWizard(QStringLiteral("Field1=Fält 1"), QString(), values, e);
        },
        "ImportDataWizard");
    expectNotAvailable([&](QString &e) { return x.ShowEventExportSettings(2, QString(), e); },
                       "ShowEventExportSettings");
    expectNotAvailable([&](QString &e) { return x.ExportEvent(3, QStringLiteral("CardID=1\t"), {}, false, {}, {}, e); },
                       "ExportEvent");

    // Calls without an error text answer false, 255, -1 or nullptr, or leave their arguments as
    // they were.
    EXPECT_FALSE(x.SetReportContext(QString(), QString(), QString(), cards));
    EXPECT_EQ(x.GetReportOutputKind(QStringLiteral("R")), 255);
    EXPECT_EQ(x.EditReportDefinition(QStringLiteral("R"), QString()), -1);
    int count = 10;
    EXPECT_FALSE(x.AskPrintAllMax(count, QString(), QString()));
    // A refused AskPrintAllMax leaves the count unchanged.
    EXPECT_EQ(count, 10);
    EXPECT_EQ(x.ImportSourceQuery(), nullptr);
    EXPECT_FALSE(x.LoadEventExportLayouts());
    EXPECT_FALSE(x.EventExportLayoutsLoaded());
    EXPECT_FALSE(x.HasEventExportButton());
    QString answer = QStringLiteral("stale");
    EXPECT_FALSE(x.SelectDatabaseConnection(QStringLiteral("db.sqlite"), {}, {}, answer));
    EXPECT_TRUE(answer.isEmpty()); // the start then ends, as with Cancel
}

TEST_F(ExchangeServicesTest, TheAdapterOffersWhatTheExchangeHoldsAndPrintAllOnlyWithAPrintJob)
{
    // Installing the adapter replaces the empty services that the destructor restores.
    InstallExchangeAdapter();
    EXPECT_TRUE(ExchangeServicesInstalled());
    ExchangeServices &x = Exchange();
    for (ExchangeEntry entry : {ExchangeEntry::Reports, ExchangeEntry::EventLog, ExchangeEntry::ConnectionChooser,
                                ExchangeEntry::OnlineUpdate, ExchangeEntry::ImportWizard, ExchangeEntry::EventExport,
                                ExchangeEntry::Invoicing, ExchangeEntry::Delivery, ExchangeEntry::ArchiveStatistics,
                                ExchangeEntry::ApplicationImport})
        EXPECT_TRUE(x.Offers(entry)) << int(entry);
    // Print-all waits for the single-card print job.
    EXPECT_FALSE(x.Offers(ExchangeEntry::PrintAll));
    expectNotAvailable([&](QString &e) { return x.PrintAllReadyForProduction(0, e); }, "PrintAllReadyForProduction");
    // Any printer callback is enough for print-all; this one reports success without printing.
    exchange::SetCardRecordPrinter([](int, int, database::RowBuffer &, int, const QImage &, const QImage &) {
        return printing::CardPrintResult{.printed = true};
    });
    EXPECT_TRUE(x.Offers(ExchangeEntry::PrintAll));
    // Clearing the callback leaves later tests without a print job.
    exchange::SetCardRecordPrinter(nullptr);
    // A report that is not defined.
    EXPECT_EQ(x.GetReportOutputKind(QStringLiteral("Finns inte")), 255);
}

} // namespace
} // namespace vantix::app
