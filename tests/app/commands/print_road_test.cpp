#include "app/card_list/card_list_panel.h"
#include "app/commands/print_command_group.h"
#include "app/main_window/main_window.h"
#include "app/rights/rights.h"
#include "app/start/plugin_discovery.h"
#include "app/users/login_state.h"
#include "capture/device_plugins/capture_plugins.h"
#include "capture/settings/capture_settings.h"
#include "database/cards/record_operations.h"
#include "database/images/image_export.h"
#include "demo/demo_project.h"
#include "devices/chip_layout/mifare_layout.h"
#include "devices/device_wait.h"
#include "devices/printer_chip/datacard_station.h"
#include "devices/printer_chip/fargo_station.h"
#include "devices/printer_chip/printer_chip_station.h"
#include "exchange/event_export/event_export_layouts.h"
#include "exchange/event_export/event_export_rules.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_sink.h"
#include "foundation/progress/status_dialog.h"
#include "foundation/system/client_info.h"
#include "foundation/system/ini_file.h"
#include "layout/fields/field_table.h"
#include "layout/files/plain_layout_file.h"
#include "printing/card_printing/card_print_definition.h"
#include "printing/card_printing/chip_station.h"
#include "printing/card_view/layout_view.h"
#include "printing/layouts/layout_queries.h"
#include "printing/print_buttons/print_buttons.h"
#include "printing/printers/printer_selection.h"
#include "tests/app/commands/print_run_commands.h"
#include "tests/common/program_folder_guard.h"
#include "tests/common/temp_dir.h"
#include "tests/database/test_databases.h"
#include "tests/devices/chip_station_fakes.h"
#include "tests/devices/pcsc_rig_fixture.h"
#include "tests/printing/card_fixture.h"
#include "tests/printing/private_cups.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

// The whole road of one card: the operator's print button on the main
// window, the program's own chip station driving a scripted Fargo printer
// whose reader is the rig's (the chip written through the real pcscd), the
// card printed to a private CUPS queue whose device is a PDF file, the
// record written back and the print event exported.
namespace vantix::app {
namespace {

using devices::testing::FakeFargoStation;
using devices::testing::PrinterReaderClock;
using devices::testing::SteppingClock;

const QChar kRoadFF = printing::kItemTabMarker;

// Everything the program keeps for its run, back to a fresh start.
void ResetPrintRoadState()
{
    ResetIniState();
    ResetLoginState();
    ResetRightsState();
    ResetLanguageState();
    ClientInfo = TClientInfo();
    capture::CurrentCaptureSettings() = capture::CaptureSettings();
    capture::CapturePlugins() = capture::CapturePluginState();
    FargoMifarePlugin() = FargoMifarePluginState();
    devices::FargoPluginFolder.clear();
    printing::PrintButtonLists() = printing::PrintButtonListSet();
    printing::DisplayedLayoutState() = printing::LayoutViewState();
    printing::LayoutDirectory().clear();
    printing::DisplayedLayout().clear();
    database::ImageExport = database::ImageExportSettings();
    database::PhotoLayoutNames().clear();
    exchange::ResetEventExportLayouts();
}

// A printer whose reject bin takes the card away before the next one is
// fed, as a real one does: pcscd has seen it go when the next try starts.
class PacedFargoStation : public FakeFargoStation
{
public:
    bool MifareMoveCard(int target) override
    {
        const bool moved = FakeFargoStation::MifareMoveCard(target);
        if (moved && target == devices::FargoRejectBin && rig)
            rig->waitForCard(false);
        return moved;
    }
};

class PrintRoad : public testing::Test, protected printing::testing::CupsForSuite
{
protected:
    PrintRoad() { ResetPrintRoadState(); }
    using printing::testing::CupsForSuite::SetUpTestSuite;
    using printing::testing::CupsForSuite::TearDownTestSuite;
    ~PrintRoad() override
    {
        window.reset();
        devices::CloseMifareLayout();
        CloseStatus();
        devices::testing::ReleaseReaderLayer();
        layout::ClearFieldTable();
        ResetPrintRoadState();
    }

    void SetUp() override
    {
        VANTIX_REQUIRE_PCSC_RIG(rig);
        station.rig = &rig;
        if (!cupsProblem().isEmpty())
            GTEST_SKIP() << cupsProblem().toStdString();
        // A queue of its own for each test: the scheduler serves them all.
        static int queues = 0;
        queue = QStringLiteral("CardQueue%1").arg(++queues);
        if (const QString why = cups()->addQueue(queue, output()); !why.isEmpty())
            GTEST_SKIP() << "lpadmin could not create the queue: " << why.toStdString();

        QString error;
        ASSERT_TRUE(demo::CreateDemoProgramFolder(dir.path(), &error)) << error.toStdString();
        prepareFolder();
        dir.write("sys/Events.eex",
                  "FileDir=\\out\\\tFileName=ev.txt\tSeparator={semi}\tFieldNames=0\r\nE={Event}\r\nC={CardID}\r\n");
        window = std::make_unique<MainWindow>();
        ASSERT_TRUE(window->start()) << messages.lastText().toStdString();
        ASSERT_GT(window->cardList().ui().DBGrid1->model()->rowCount(), 0);

        // The card layout names its chip layout and carries track 2; the
        // chip layout writes the card number into block 4.
        const QString layouts = printing::LayoutDirectory();
        layout::WritePlainLayoutFile(
            QDir(layouts).filePath("Road.kvb"),
            {"typcsz\twid86\thei54\tcheChip1\tmt2!!special:kd\"CardNumber\"!\t",
             "typdtx\ttop5\tlft5\twid70\thei10\tdatField1[DB]\tfnmDejaVu Sans\tfsz8\t"});
        devices::testing::WriteChipLayout(dir, QDir(dir.path()).relativeFilePath(QDir(layouts).filePath("Chip1.xml")),
                                          "CardNumber");

        printing::PrintButtonListSet &lists = printing::PrintButtonLists();
        lists = printing::PrintButtonListSet();
        lists.PrintButtonNames = "Kort\t";
        lists.PrintButtonPrinters = queue + "\t";
        lists.PrintButtonFixedLayouts = "Road\t";
        lists.PrintButtonChangeStatus = "1\t";
        lists.PrintButtonMifare = QString("Active=1%1Type=Fargo PCSC%1Driver=%2%1Hopper=1%1EncodeMethod=NoPreview%1"
                                          "MifareID=Field5%1\t")
                                      .arg(kRoadFF, rig.readerName());
        lists.PrintButtonMagEncode = QString("Type=Custom%1Start2=;S%1Stop=?E%1\t").arg(kRoadFF);
        window->printCommands().RebuildPrintButtons();
        window->settings().project.common.CheckIfReady = false;

        cardId = window->GetSelectedCardDataSet().value("CardID").toLongLong();
        ASSERT_GT(cardId, 0);
        test::Exec(*window->cards().connection(),
                   "UPDATE \"Data\" SET \"Status\" = 2, \"Printed\" = NULL, \"Field5\" = NULL, "
                   "\"CardNumber\" = 'RD4711', \"Field1\" = 'Road Runner' WHERE \"CardID\" = ?",
                   {cardId});
    }
    void TearDown() override { printing::SelectPrinterByName(""); }
    // The program folder before the window starts on it.
    virtual void prepareFolder() {}

    QString output() const { return cups()->outputPath(queue + ".pdf"); }
    // Every job the queue was ever given, one line each.
    QString jobs() const { return printing::testing::RunTool("lpstat", {"-W", "all", "-o", queue}); }
    QVariant column(const QString &name) const
    {
        QSqlQuery q(window->cards().connection()->database());
        q.prepare(QStringLiteral("SELECT \"%1\" FROM \"Data\" WHERE \"CardID\" = ?").arg(name));
        q.addBindValue(cardId);
        return q.exec() && q.next() ? q.value(0) : QVariant("<none>");
    }
    QString events() const { return QString::fromLatin1(dir.read("out/ev.txt")); }

    devices::testing::PcscRig rig;
    PacedFargoStation station;
    const devices::ScopedFargoStation installed{station};
    // The station's one-second waits run out at once.
    const devices::ScopedWaitClock clock{PrinterReaderClock{SteppingClock{250}}};
    QString queue;
    test::TempDir dir;
    test::ProgramFolderGuard folder{dir.path()};
    ScriptedMessages messages;
    std::unique_ptr<MainWindow> window;
    qint64 cardId = -1;
};

TEST_F(PrintRoad, TheButtonPrintsTheCardWithItsChipAndTrackRecordsItAndExportsTheEvent)
{
    ASSERT_NE(dynamic_cast<devices::PrinterChipStation *>(printing::InstalledChipStation()), nullptr)
        << "the program's own chip station";
    window->ui.btPrint->click();

    EXPECT_EQ(station.moves(), QStringList{"MifareMoveCard(5)"}) << messages.lastText().toStdString();
    EXPECT_EQ(rig.card().block(4), QByteArray("RD4711") + QByteArray(10, '\0')) << "the chip holds the card number";
    ASSERT_TRUE(printing::testing::PrivateCups::waitForPdf(output())) << cups()->readLog().toStdString();
    EXPECT_EQ(jobs().count(queue + "-"), 1) << "one job: " << jobs().toStdString();
    const QString text = printing::testing::RunTool("pdftotext", {output(), "-"});
    EXPECT_TRUE(text.contains("Road Runner")) << text.toStdString();
    EXPECT_TRUE(text.contains(";SRD4711?E")) << "track 2 between the button's sentinels: " << text.toStdString();
    EXPECT_EQ(column("Status").toInt(), 1);
    EXPECT_EQ(column("Printed").toDateTime().date(), QDate::currentDate());
    EXPECT_EQ(column("Field5").toString(), "C3B2A104") << "the chip's number read at the station";
    EXPECT_EQ(events(), exchange::EventExportCode(6, {}) + QStringLiteral(";%1\r\n").arg(cardId));
    EXPECT_TRUE(messages.shown().empty()) << messages.lastText().toStdString();
    EXPECT_TRUE(window->ui.btPrint->isEnabled());
}

// The reader's reasons of each try are not shown at the try: the card is
// told once, after its three tries, with the reasons of the last.
TEST_F(PrintRoad, ACardThatRefusesTheChipKeyIsRejectedUnprintedAndRaisesNoEvent)
{
    // A key neither the chip layout nor the built-in key list knows.
    const QByteArray otherKey = QByteArray::fromHex("112233445566");
    rig.card().setSectorKeys(1, otherKey, QByteArray::fromHex("FF078069"), otherKey);
    window->ui.btPrint->click();

    EXPECT_EQ(station.moves().count("MifareMoveCard(5)"), 3) << "three tries";
    EXPECT_EQ(station.moves().count("MifareMoveCard(1)"), 3) << "each card to the reject bin";
    EXPECT_EQ(rig.card().block(4), QByteArray(16, '\0'));
    QStringList said;
    for (const MessageRequest &m : messages.shown())
        said << m.text;
    EXPECT_EQ(said, QStringList{QStringLiteral("Chipstationen i skrivaren %1 kunde inte läsa kortets chip, så kortet "
                                               "skrevs inte ut.\r\n\r\nerror: Authentication key A - 63 00\r\n"
                                               "Misslyckades att skriva sektor 1.\r\n"
                                               "Chipet kunde inte kodas.")
                                    .arg(queue)});
    EXPECT_EQ(rig.card().commands().filter("FFCA").size(), 3) << "each card's number read";
    EXPECT_EQ(jobs(), "") << "nothing reached the queue";
    EXPECT_FALSE(QFileInfo::exists(output()));
    EXPECT_EQ(column("Status").toInt(), 2);
    EXPECT_TRUE(column("Printed").isNull());
    EXPECT_TRUE(column("Field5").isNull());
    EXPECT_EQ(events(), "");
    EXPECT_TRUE(window->ui.btPrint->isEnabled());
}

// Cancel at the chip write's preview ends the card's attempts: the one
// card fed goes to the reject bin unwritten, no other card is fed for it,
// and the card is told once; nothing is queued, recorded or raised.
TEST_F(PrintRoad, CancelAtTheChipPreviewFeedsNoFurtherCard)
{
    printing::PrintButtonLists().PrintButtonMifare.replace("EncodeMethod=NoPreview", "EncodeMethod=WithPreview");
    window->printCommands().RebuildPrintButtons();
    int previews = 0;
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&previews] {
        if (auto *preview = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            ++previews;
            preview->reject();
        }
    });
    cancel.start(5);
    window->ui.btPrint->click();
    cancel.stop();

    EXPECT_EQ(previews, 1);
    EXPECT_EQ(station.moves(), (QStringList{"MifareMoveCard(5)", "MifareMoveCard(1)"}));
    EXPECT_EQ(rig.card().block(4), QByteArray(16, '\0'));
    QStringList said;
    for (const MessageRequest &m : messages.shown())
        said << m.text;
    EXPECT_EQ(said, QStringList{QStringLiteral("Chipstationen i skrivaren %1 kunde inte läsa kortets chip, så kortet "
                                               "skrevs inte ut.\r\n\r\nKodningen avbröts, kortet kodades inte.")
                                    .arg(queue)});
    EXPECT_EQ(jobs(), "") << "nothing reached the queue";
    EXPECT_EQ(column("Status").toInt(), 2);
    EXPECT_TRUE(column("Printed").isNull());
    EXPECT_TRUE(column("Field5").isNull());
    EXPECT_EQ(events(), "");
}

// A Fargo printer whose chip station never answers: the job's first
// attempt polls it out and the clerk declines to wait on, which ends the
// card's attempts. The card is then told once as not printed, by its
// printer's name, and nothing is queued, recorded or raised; a run of
// three cards stops at its first.
TEST_F(PrintRoad, AChipStationThatCannotBeReachedIsToldOnceAndARunStopsAtIt)
{
    station.statuses = {0xFFFFFFFFu}; // what the plug-in gives for a printer that does not answer
    const QString waitOn = QStringLiteral("Skrivaren har fortfarande inte svarat, fortsätt vänta?");
    const QString told =
        QStringLiteral("Chipstationen i skrivaren %1 kunde inte läsa kortets chip, så kortet skrevs inte ut.")
            .arg(queue);
    const struct
    {
        const char *name;
        std::function<void(MainWindow &)> start;
    } commands[] = {
        {"Skriv ut kort", [](MainWindow &w) { w.ui.btPrint->click(); }},
        {test::kRunCommands[0].name,
         [](MainWindow &w) {
             w.printCommands().setPrintButtonUnderMouse(0);
             w.printCommands().pmPrintCopyPopup();
             test::kRunCommands[0].start(w, 3);
         }},
    };
    for (const auto &command : commands) {
        SCOPED_TRACE(command.name);
        station.calls.clear();
        station.polls = 0;
        const std::size_t before = messages.shown().size();
        command.start(*window);

        QStringList said;
        int asked = 0;
        for (std::size_t i = before; i < messages.shown().size(); ++i) {
            if (messages.shown()[i].text == waitOn)
                ++asked;
            else
                said << messages.shown()[i].text;
        }
        EXPECT_EQ(said, QStringList{told});
        EXPECT_EQ(asked, 1) << "once a card";
        EXPECT_EQ(station.calls.filter(QStringLiteral("MifareInit")).size(), 1)
            << "no attempt after the No, none at the next card";
        EXPECT_TRUE(station.moves().isEmpty());
        EXPECT_EQ(jobs(), "") << "nothing reached the queue";
        EXPECT_EQ(column("Status").toInt(), 2);
        EXPECT_TRUE(column("Printed").isNull());
        EXPECT_EQ(events(), "");
        EXPECT_TRUE(window->ui.btPrint->isEnabled());
    }
}

// A DataCard printer: the window binds the vendor's library (the stand-in
// built with the tests) at its start, and the print road feeds the card to
// the printer's reader through it.
class DataCardPrintRoad : public PrintRoad
{
protected:
    void prepareFolder() override
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(VANTIX_ICE_API_STAND_IN),
                                QDir(dir.path()).filePath(QLatin1String(devices::kIceApiFile))));
    }
    void SetUp() override
    {
        PrintRoad::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        standIn.setFileName(QDir(dir.path()).filePath(QLatin1String(devices::kIceApiFile)));
        const auto setHooks = reinterpret_cast<void (*)(void (*)(int))>(standIn.resolve("StandIn_SetCardHooks"));
        ASSERT_NE(setHooks, nullptr) << "the window bound the stand-in: " << standIn.errorString().toStdString();
        feedRig() = &rig;
        // The card leaves as from a printer: gone once pcscd saw it go.
        setHooks([](int fed) { fed ? feedRig()->insert(false) : feedRig()->remove(); });
        printing::PrintButtonLists().PrintButtonMifare =
            QString("Active=1%1Type=Datacard%1Driver=%2%1EncodeMethod=NoPreview%1MifareID=Field5%1\t")
                .arg(kRoadFF, rig.readerName());
        window->printCommands().RebuildPrintButtons();
    }
    ~DataCardPrintRoad() override
    {
        if (const auto setHooks = reinterpret_cast<void (*)(void (*)(int))>(standIn.resolve("StandIn_SetCardHooks")))
            setHooks(nullptr);
        feedRig() = nullptr;
    }
    QString standInCalls()
    {
        const auto calls = reinterpret_cast<const char *(*)()>(standIn.resolve("StandIn_Calls"));
        return calls ? QString::fromUtf8(calls()) : QString();
    }
    static devices::testing::PcscRig *&feedRig()
    {
        static devices::testing::PcscRig *rig = nullptr;
        return rig;
    }

    QLibrary standIn;
};

TEST_F(DataCardPrintRoad, TheCardIsFedThroughTheBoundLibraryEncodedAndPrintedOnTheQueuesCard)
{
    window->ui.btPrint->click();

    const QString calls = standInCalls();
    EXPECT_TRUE(calls.contains(QStringLiteral("FeedCard(%1,21)").arg(queue))) << calls.toStdString();
    EXPECT_TRUE(calls.contains(QStringLiteral("SmartCardContinue(%1,0)").arg(queue))) << calls.toStdString();
    EXPECT_TRUE(calls.endsWith(QStringLiteral("SetInteractiveMode(%1,0)").arg(queue))) << calls.toStdString();
    EXPECT_EQ(rig.card().block(4), QByteArray("RD4711") + QByteArray(10, '\0')) << messages.lastText().toStdString();
    ASSERT_TRUE(printing::testing::PrivateCups::waitForPdf(output())) << cups()->readLog().toStdString();
    const QString text = printing::testing::RunTool("pdftotext", {output(), "-"});
    EXPECT_TRUE(text.contains("Road Runner")) << text.toStdString();
    // The queue's card, upright: not the locale's paper.
    const QString info = printing::testing::RunTool("pdfinfo", {output()});
    EXPECT_TRUE(info.contains("243 x 153 pts")) << info.toStdString();
    EXPECT_EQ(column("Status").toInt(), 1);
    EXPECT_EQ(column("Field5").toString(), "C3B2A104") << "the chip's number read in the printer";
    EXPECT_TRUE(messages.shown().empty()) << messages.lastText().toStdString();
}

// The DataCard printer's queue set to refuse jobs, then taking them again,
// under the button and under a run: a refused card is told once with the
// queue's reason in the program's words, its chip number, print date and status stay as they were,
// no event is raised, the printer is told to drop the card and a run feeds
// no further card. A queue taking jobs prints and records every card.
TEST_F(DataCardPrintRoad, ACardTheQueueRefusesIsToldOnceAndNeitherRecordedNorRaised)
{
    const struct
    {
        const char *name;
        std::function<void(MainWindow &)> start;
        int cards;
    } commands[] = {
        {"Skriv ut kort", test::PrintFirstCard, 1},
        {test::kRunCommands[0].name,
         [](MainWindow &w) {
             // The run of the button's menu.
             w.printCommands().setPrintButtonUnderMouse(0);
             w.printCommands().pmPrintCopyPopup();
             test::kRunCommands[0].start(w, 3);
         },
         3},
    };
    QStringList ready;
    for (int row = 0; row < 3; ++row)
        ready << window->cards().cardList().record(row).value("CardID").toString();
    const QString readyIds = ready.join(QLatin1Char(','));
    const auto marked = [&] {
        QSqlQuery q(window->cards().connection()->database());
        EXPECT_TRUE(
            q.exec(QStringLiteral("SELECT COUNT(*) FROM \"Data\" WHERE \"CardID\" IN (%1) AND (\"Status\" "
                                  "<> 2 OR \"Printed\" IS NOT NULL OR \"Field5\" IS NOT NULL)")
                       .arg(readyIds)));
        return q.next() ? q.value(0).toInt() : -1;
    };
    const QString refused = QStringLiteral("Skrivaren %1 tar inte emot utskrifter.").arg(queue);
    for (const bool accepting : {false, true}) {
        int exitCode = -1;
        const QString said = printing::testing::RunTool(
            accepting ? "/usr/sbin/cupsaccept" : "/usr/sbin/cupsreject", {queue}, &exitCode);
        ASSERT_EQ(exitCode, 0) << said.toStdString();
        for (const auto &command : commands) {
            SCOPED_TRACE(std::string(command.name) +
                         (accepting ? " on a queue taking jobs" : " on a refusing queue"));
            test::Exec(
                *window->cards().connection(),
                QStringLiteral("UPDATE \"Data\" SET \"Status\" = CASE WHEN \"CardID\" IN (%1) THEN 2 ELSE 1 "
                               "END, \"Printed\" = NULL, \"Field5\" = NULL")
                    .arg(readyIds));
            QFile::remove(dir.filePath("out/ev.txt"));
            // Setting the hooks again empties the stand-in's calls. A card
            // leaves before the next is fed, as in a printer: pcscd has
            // seen it go.
            const auto setHooks =
                reinterpret_cast<void (*)(void (*)(int))>(standIn.resolve("StandIn_SetCardHooks"));
            setHooks([](int fed) { fed ? feedRig()->insert(false) : feedRig()->remove(true); });
            const int jobsBefore = int(jobs().count(queue + "-"));
            const std::size_t before = messages.shown().size();
            command.start(*window);

            QStringList told;
            for (std::size_t i = before; i < messages.shown().size(); ++i)
                told << messages.shown()[i].text;
            const std::string shown = told.join(QStringLiteral(" | ")).toStdString();
            const QString calls = standInCalls();
            if (!accepting) {
                EXPECT_EQ(told, QStringList{refused});
                EXPECT_EQ(marked(), 0);
                EXPECT_EQ(events(), "");
                EXPECT_EQ(int(jobs().count(queue + "-")), jobsBefore);
                EXPECT_EQ(calls.count(QStringLiteral("FeedCard(")), 1)
                    << "a run stops at the card: " << calls.toStdString();
                EXPECT_TRUE(calls.endsWith(QStringLiteral("SendPrinterCommandA(%1,0,2)").arg(queue)))
                    << "the printer drops the card: " << calls.toStdString();
            } else {
                EXPECT_EQ(told.filter(QStringLiteral("kunde inte")), QStringList()) << shown;
                EXPECT_EQ(marked(), command.cards);
                EXPECT_EQ(int(events().count(QStringLiteral("\r\n"))), command.cards);
                EXPECT_EQ(int(jobs().count(queue + "-")), jobsBefore + command.cards);
                EXPECT_EQ(calls.count(QStringLiteral("FeedCard(")), command.cards) << calls.toStdString();
                EXPECT_FALSE(calls.contains(QStringLiteral("SendPrinterCommandA"))) << calls.toStdString();
            }
        }
    }
}

// A card whose barcode cannot be drawn fails on the DataCard printer's
// page after its chip was written and the card went on: the barcode is the
// one thing said, and nothing reaches the queue, not even the card drawn
// up to the barcode; the printer is told to drop the card.
TEST_F(DataCardPrintRoad, ACardThatFailsOnThePageSendsNothingToTheQueue)
{
    layout::WritePlainLayoutFile(QDir(printing::LayoutDirectory()).filePath("Road.kvb"),
                                 {"typcsz\twid86\thei54\tcheChip1\tmt2!!special:kd\"CardNumber\"!\t",
                                  "typdtx\ttop5\tlft5\twid70\thei10\tdatField1[DB]\tfnmDejaVu Sans\tfsz8\t",
                                  "typbam\ttop20\tlft5\twid70\thei10\tbtpCode128\tdatField1[DB]\t"});
    test::Exec(*window->cards().connection(),
               "UPDATE \"Data\" SET \"Field1\" = 'Übersicht' WHERE \"CardID\" = ?", {cardId});
    window->ui.btPrint->click();

    EXPECT_EQ(rig.card().block(4), QByteArray("RD4711") + QByteArray(10, '\0'))
        << "the chip was written first";
    ASSERT_FALSE(messages.shown().empty());
    EXPECT_EQ(messages.shown().size(), 1u) << messages.lastText().toStdString();
    EXPECT_EQ(messages.shown().front().text,
              "Streckkoden i objekt 2 (Code128) kan inte koda värdet \"Übersicht\".");
    const QString calls = standInCalls();
    EXPECT_TRUE(calls.endsWith(QStringLiteral("SendPrinterCommandA(%1,0,2)").arg(queue)))
        << calls.toStdString();
    EXPECT_EQ(jobs(), "") << "nothing reached the queue";
    EXPECT_EQ(column("Status").toInt(), 2);
    EXPECT_TRUE(column("Printed").isNull());
    EXPECT_TRUE(column("Field5").isNull());
    EXPECT_EQ(events(), "");
}

} // namespace
} // namespace vantix::app
