#include "app/commands/print_commands.h"

#include "app/commands/command_rights.h"
#include "app/services/exchange_services.h"
#include "app/users/login_state.h"
#include "app/card_editor/card_editor_dialog.h"
#include "app/main_window/main_window.h"
#include "app/commands/chip_command_group.h"
#include "app/commands/print_command_group.h"
#include "app/card_list/card_list_panel.h"
#include "app/card_view/card_view_panel.h"
#include "app/commands/picture_command_group.h"
#include "app/start/plugin_discovery.h"
#include "app/rights/rights.h"
#include "capture/device_plugins/capture_plugins.h"
#include "capture/settings/capture_settings.h"
#include "database/images/image_export.h"
#include "database/images/person_images.h"
#include "database/cards/record_operations.h"
#include "demo/demo_project.h"
#include "devices/printer_chip/fargo_station.h"
#include "exchange/batch/card_batch.h"
#include "exchange/batch/card_print_hook.h"
#include "exchange/event_export/event_export_layouts.h"
#include "exchange/event_export/event_export_rules.h"
#include "exchange/batch/print_all_max_dialog.h"
#include "foundation/system/client_info.h"
#include "foundation/system/ini_file.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_sink.h"
#include "foundation/text/property_string.h"
#include "layout/elements/element_controls.h"
#include "layout/files/plain_layout_file.h"
#include "printing/card_printing/card_job.h"
#include "printing/card_printing/card_print_definition.h"
#include "printing/print_buttons/print_button_editor.h"
#include "printing/card_printing/card_record_job.h"
#include "printing/card_printing/chip_station.h"
#include "printing/layouts/layout_queries.h"
#include "printing/card_view/layout_view.h"
#include "printing/print_buttons/print_buttons.h"
#include "tests/app/app_fixture.h"
#include "tests/common/program_folder_guard.h"
#include "tests/app/demo_window_fixture.h"
#include "tests/app/enabled_items.h"
#include "tests/common/temp_dir.h"
#include "tests/database/modal_runner.h"
#include "tests/database/test_databases.h"

#include <QAction>
#include <QDir>
#include <QLayout>
#include <QMenu>
#include <QPainter>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace vantix::app {
namespace {

// Marker that separates the key=value items inside one button's setting, since the buttons
// themselves are separated by tabs in each list field.
const QChar FF = printing::kItemTabMarker;

TEST(PrintCommands, TheTagCodeNamesTheButtonAndTheCopyMode)
{
    // Expected decodings: 1003 gives {3, 1} and 2002 gives {2, 2}, while 3000, 4711 and -1 all
    // fall back to {0, 0}, so an out-of-range tag selects the first button with the default mode.
    const std::pair<int, PrintTagChoice> cases[] = {
        {0, {0, 0}}, {5, {5, 0}}, {1003, {3, 1}}, {2002, {2, 2}}, {3000, {0, 0}}, {4711, {0, 0}}, {-1, {0, 0}}};
    for (const auto &[tag, choice] : cases)
        EXPECT_EQ(DecodePrintTag(tag), choice) << tag;
}

TEST(PrintCommands, HintsImagesAndTheDropDownFollowTheButton)
{
    // Two buttons; every tab-separated field holds one value per button, in button order, and an
    // empty value leaves that button without the setting.
    printing::PrintButtonListSet lists;
    lists.PrintButtonNames = "&Kort\tKopia && mer\t";
    lists.PrintButtonPrinters = "Queue A\tQueue B\t";
    lists.PrintButtonFixedLayouts = "\tPass\t";
    lists.PrintButtonMultiPage = "\t1\t";
    lists.PrintButtonCopyPrinters = QString("\tPrinter=Q%1\t").arg(FF);
    // The hint drops the single '&' mnemonic of "&Kort" but keeps the doubled "&&" of the second
    // name, and appends the fixed layout in parentheses only when one is set.
    EXPECT_EQ(PrintButtonHint(lists, 0, true), "Kort: Queue A");
    EXPECT_EQ(PrintButtonHint(lists, 1, false), "Kopia && mer: Queue B (Pass)");
    EXPECT_EQ(PrintButtonMenuImage(lists, 0), 4);
    EXPECT_EQ(PrintButtonMenuImage(lists, 1), 23);

    // Button 0 has no copy printer, so only the card-only and ready-for-production items are on;
    // button 1 has one, so the copy choices replace them, and with a third argument of 2 the chip
    // item appears too.
    const PrintCopyMenuState first = PrintCopyMenuFor(lists, 0, 0);
    EXPECT_TRUE(first.cardOnly);
    EXPECT_FALSE(first.copyChoices);
    EXPECT_TRUE(first.readyForProduction);
    EXPECT_FALSE(first.mifare);
    const PrintCopyMenuState second = PrintCopyMenuFor(lists, 1, 2);
    EXPECT_FALSE(second.cardOnly);
    EXPECT_TRUE(second.copyChoices);
    EXPECT_FALSE(second.readyForProduction);
    EXPECT_TRUE(second.mifare);
}

TEST(PrintCommands, ChipCaptionsAndSubMenuFollowTheSettings)
{
    // One settings string with the chip kind it is read with, the expected caption, and whether
    // the encode and station items are expected.
    struct Case
    {
        QString settings;
        int kind;
        QString caption;
        bool encode, station;
    };
    // A MifareID with an encode method yields the combined read-and-encode caption; encode method
    // "none" leaves only reading; an encode method alone yields "Koda"; empty settings give an
    // empty caption.
    const Case cases[] = {
        {"MifareID=Field3\tEncodeMethod=WithPreview\t", 1, QString::fromUtf8("Läs mifareid och koda"), true, true},
        {"MifareID=Field3\tEncodeMethod=none\t", 2, QString::fromUtf8("Läs mifareid"), false, false},
        {"EncodeMethod=NoPreview\t", 3, "Koda", true, true},
        {"", 0, "", false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(MifareActionCaption(c.settings), c.caption) << c.settings.toStdString();
        const ChipMenuState s = PrintChipMenuFor(c.settings, c.kind);
        // Reading the identifier is expected in every case, even for empty settings with kind 0.
        EXPECT_TRUE(s.readId);
        EXPECT_EQ(s.readIdEncode, c.encode);
        EXPECT_EQ(s.encode, c.encode);
        EXPECT_EQ(s.stationCommands, c.station);
    }
}

TEST(PrintCommands, ReaderValuesAndEmptyReadings)
{
    const QDateTime now(QDate(2025, 3, 7), QTime(9, 5, 2));
    // Placeholders in braces are matched without regard to case and replaced by the given time in
    // ISO form; any other text, as "Utlämnad", is written as it stands.
    EXPECT_EQ(ReaderWriteValue("{Datum & tid}", now), "2025-03-07 09:05:02");
    EXPECT_EQ(ReaderWriteValue("{datum}", now), "2025-03-07");
    EXPECT_EQ(ReaderWriteValue("{TID}", now), "09:05:02");
    EXPECT_EQ(ReaderWriteValue("Utlämnad", now), "Utlämnad");
    // A reading is empty when blank or only tabs, and also "x\t\t\t", whereas "x\t1\t\t" is not,
    // so the fields after the first are looked at too.
    for (const QString text : {"", "  ", "\t\t", "x\t\t\t"})
        EXPECT_TRUE(ReaderReadingIsEmpty(text)) << text.toStdString();
    for (const QString text : {"123", "\t;123?\t", "x\t1\t\t"})
        EXPECT_FALSE(ReaderReadingIsEmpty(text)) << text.toStdString();
}

// The items of this window's print, chip and picture commands on a real
// window, under the rights of each user type: 1 may print and change
// cards, 2 may only export pictures.
class PrintCommandRights : public test::AppTest
{
protected:
    // The rights' two columns stand for user types 1 and 2; the Mifare right is granted to
    // neither.
    PrintCommandRights()
    {
        SetRightsTable(QString::fromUtf8("Normal\tLåg"),
                       {QString::fromUtf8("Skriva ut kort\t1\t0"), QString::fromUtf8("Nytt, ändra kort\t1\t0"),
                        QString::fromUtf8("Exportera bild\t0\t1"), QString::fromUtf8("Utskriftsinställningar\t1\t0"),
                        QString::fromUtf8("Mifare\t0\t0")});
        InstallExchangeAdapter();
    }
    // Clears the exchange services installed in the constructor so that no later test sees them.
    ~PrintCommandRights() override { SetExchangeServices(nullptr); }
};

TEST_F(PrintCommandRights, EachUserTypeGetsThePrintChipAndPictureItemsOfItsRights)
{
    MainWindow window;
    // Every item whose enabled state comes from the command rights table in this group.
    const char *names[] = {"btPrint",        "btPreview",         "miPrintCardCopy", "miPrintCard",
                           "miPrintPreviewEx", "miPrintSettings", "miPrintMifare",   "btMifare",
                           "miMifareExternalSettings", "miAdjustPhoto", "miDeletePhoto", "miExportPhoto",
                           "miSaveImageSettings"};
    CommandRightsTable table;
    std::map<std::string, QObject *> items;
    for (const char *name : names) {
        QObject *item = window.findChild<QObject *>(QLatin1String(name));
        ASSERT_NE(item, nullptr) << name;
        // add fails for an object with no rule, so the test stops at the first item the table
        // cannot govern.
        ASSERT_TRUE(table.add(item)) << name << " has no rule";
        items[name] = item;
    }
    const auto enabled = [&] { return test::EnabledItems(items); };
    const std::set<std::string> all(std::begin(names), std::end(names));
    // Each case: a user type, whether cards exist, and the exact set of items expected enabled.
    const struct
    {
        int type;
        bool cards;
        std::set<std::string> on;
    } cases[] = {
        {0, true, all},
        {0, false, {"miPrintSettings", "miMifareExternalSettings", "miSaveImageSettings"}},
        {1, true,
         {"btPrint", "btPreview", "miPrintCardCopy", "miPrintCard", "miPrintPreviewEx", "miPrintSettings",
          "miAdjustPhoto", "miDeletePhoto"}},
        {2, true, {"miExportPhoto", "miSaveImageSettings"}},
    };
    // Cases run on the same table, so each apply must set every item's state afresh rather than
    // only turn items on.
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << (c.cards ? " with cards" : " without cards"));
        CurrentLogin().userType = c.type;
        // The state handed to apply pairs the right check of the current login with whether cards
        // exist.
        table.apply({[](const QString &right) { return HasRight(right); }, c.cards});
        EXPECT_EQ(enabled(), c.on);
    }
}

TEST_F(PrintCommandRights, PrintingAllNeedsTheBatchPrintOfTheExchange)
{
    CurrentLogin().userType = 0;
    // Every right granted and cards present, so the only thing left to switch the batch items is
    // the record printer.
    const CommandState state{[](const QString &) { return true; }, true};
    for (const char *name : {"miPrintAll", "miPrintAllReadyForPrint"}) {
        const CommandRule *rule = FindCommandRule(QLatin1String(name));
        ASSERT_NE(rule, nullptr) << name;
        // Without an installed record printer both batch items stay disabled, whatever the rights.
        exchange::SetCardRecordPrinter(nullptr);
        EXPECT_FALSE(CommandEnabled(*rule, state, true)) << name << " without a print job";
        exchange::SetCardRecordPrinter([](int, int, database::RowBuffer &, int, const QImage &, const QImage &) {
            return printing::CardPrintResult{.printed = true};
        });
        EXPECT_TRUE(CommandEnabled(*rule, state, true)) << name;
    }
    // Left uninstalled so later tests do not inherit this fake print job.
    exchange::SetCardRecordPrinter(nullptr);
}

// A DataCard printer's chip station: reads a fixed identifier and lets the
// card be drawn on a page of its own.
class DataCardStation : public printing::ChipStation
{
public:
    // When set, the chip read fails and reports a refusal text that the window is expected to
    // show.
    bool refuse = false;
    // Page the print job draws the card on; it is filled white on each successful read.
    QImage page{400, 260, QImage::Format_RGB32};
    // Alive only between a successful read and the finish or abort, so the job can draw only
    // during that span.
    std::unique_ptr<QPainter> painter;
    // The station calls in order, so a test can tell a finished print from an aborted one.
    QStringList calls;

    // Kind 0 for empty settings and 1 for any other.
    int GetMifareEncoderKind(const QString &settings) const override { return settings.isEmpty() ? 0 : 1; }
    bool IsMifareEncodingActive(const QString &settings) const override
    {
        return IsPropTrue(QStringLiteral("Active"), settings);
    }
    bool GetFargoMifareID(QString &, const QString &, const QString &, const QString &,
                          printing::FargoCardWait &) override
    {
        return false;
    }
    bool GetMifareID_PCSC(QString &, const QString &, const QString &) override { return false; }
    // Succeeds with a fixed identifier unless refused, and opens the painter on a fresh white page
    // so the card is drawn onto it.
    bool ReadAndEncodeDatacardChip(QString &uid, const QString &, const QString &, const QString &, bool,
                                   bool) override
    {
        calls << "read";
        if (refuse) {
            uid = QStringLiteral("Chip write refused");
            return false;
        }
        uid = QStringLiteral("0A0B0C0D");
        page.fill(Qt::white);
        painter = std::make_unique<QPainter>(&page);
        return true;
    }
    bool ContinueDatacardJob(bool) override { return true; }
    // Ending the painter here completes the drawing on page before darkPixels is read.
    bool FinishDatacardJob(const QString &) override
    {
        calls << "finish";
        painter.reset();
        return true;
    }
    bool DataCardDocumentEnded() const override { return true; }
    bool AbortDatacardJob() override
    {
        calls << "abort";
        painter.reset();
        return true;
    }
    QString DataCardLastStep() const override { return {}; }
    QPainter *DataCardPainter() override { return painter.get(); }
    double DataCardResolution() const override { return 118; }
    bool DataCard_NextPage() override { return true; }
    // Counts pixels with a gray level under 100; a white page gives 0, so a positive count shows
    // that the card's text was drawn.
    int darkPixels() const
    {
        int n = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                n += qGray(page.pixel(x, y)) < 100;
        return n;
    }
};

void ResetPrintCommandsState()
{
    test::ResetDemoProgramState();
}

// The demo installation with an event export layout, the window started on
// it and a DataCard printer's chip station standing in for the hardware.
class WindowPrinting : public testing::Test
{
protected:
    // Resets shared program state before building the folder, so nothing left by an earlier test
    // reaches this one.
    WindowPrinting()
    {
        ResetPrintCommandsState();
        QString error;
        EXPECT_TRUE(demo::CreateDemoProgramFolder(dir.path(), &error)) << error.toStdString();
        // Event export layout writing to out/ev.txt without a header line: one line per event with
        // the event code and the card's id, separated by a semicolon.
        dir.write("sys/Events.eex",
                  "FileDir=\\out\\\tFileName=ev.txt\tSeparator={semi}\tFieldNames=0\r\nE={Event}\r\nC={CardID}\r\n");
    }
    // The window is destroyed before the shared state is reset, and the preview hook cleared first
    // so no callback outlives the test's captures.
    ~WindowPrinting() override
    {
        printing::SetPreviewShower(nullptr);
        window.reset();
        ResetPrintCommandsState();
    }
    // Starts the window on the demo data and sets up three print buttons; the first has layout
    // Test, sets status 1 and has its chip active with the identifier written to Field5, and the
    // second has a copy printer.
    void start()
    {
        window = std::make_unique<MainWindow>();
        ASSERT_TRUE(window->start()) << messages.lastText().toStdString();
        // More than five rows are needed, since the tests work on rows three to six.
        ASSERT_GT(window->cardList().ui().DBGrid1->model()->rowCount(), 5);
        printing::InstallChipStation(&station);
        // Layout Test: a card-sized page with one text element showing the card number, which is
        // what darkPixels later detects.
        layout::WritePlainLayoutFile(
            QDir(printing::LayoutDirectory()).filePath("Test.kvb"),
            {"typcsz\twid86\thei54\t", "typdtx\ttop5\tlft5\twid70\thei10\tdatCardNumber[DB]\tfnmDejaVu Sans\tfsz8\t"});
        printing::PrintButtonListSet &lists = printing::PrintButtonLists();
        lists = printing::PrintButtonListSet();
        lists.PrintButtonNames = "Kort\tPass\tExtra\t";
        lists.PrintButtonPrinters = "Card printer\tPass printer\tOther\t";
        lists.PrintButtonFixedLayouts = "Test\tTest\t\t";
        lists.PrintButtonChangeStatus = "1\t\t\t";
        lists.PrintButtonMifare = QString("Active=1%1MifareID=Field5%1\t\t\t").arg(FF);
        lists.PrintButtonCopyPrinters = QString("\tPrinter=Copy%1\t\t").arg(FF);
        // The window reads the button lists only on rebuild, so this must follow the list changes.
        window->printCommands().RebuildPrintButtons();
        // Turns off the ready check so prints proceed without asking.
        window->settings().project.common.CheckIfReady = false;
    }
    // The chip station's printer stands for the current one: no queue
    // exists here under its name.
    void printOnCurrentPrinter() { printing::PrintButtonLists().PrintButtonPrinters = "\tPass printer\tOther\t"; }
    qint64 currentCardId() { return window->GetSelectedCardDataSet().value("CardID").toLongLong(); }
    QVariant column(qint64 cardId, const QString &name)
    {
        QSqlQuery q(window->cards().connection()->database());
        q.prepare(QStringLiteral("SELECT \"%1\" FROM \"Data\" WHERE \"CardID\" = ?").arg(name));
        q.addBindValue(cardId);
        return q.exec() && q.next() ? q.value(0) : QVariant("<none>");
    }
    void setStatus(qint64 cardId, int status)
    {
        // Also clears Printed, so a print can be seen to write both the status and the date.
        test::Exec(*window->cards().connection(), "UPDATE \"Data\" SET \"Status\" = ?, \"Printed\" = NULL WHERE \"CardID\" = ?",
                   {status, cardId});
    }
    // The export writes the print event (6) under its default code, 3.
    static QString printEventLine(qint64 id)
    {
        // Built through the export's own code lookup rather than a literal, and followed by the id
        // and the CRLF of the layout.
        return exchange::EventExportCode(6, {}) + QStringLiteral(";%1\r\n").arg(id);
    }
    QString events() const { return QString::fromLatin1(dir.read("out/ev.txt")); }

    test::TempDir dir;
    // Declared after dir, whose path it needs at construction.
    test::ProgramFolderGuard folder{dir.path()};
    ScriptedMessages messages;
    DataCardStation station;
    // Declared last, so the window is destroyed before the station it was given.
    std::unique_ptr<MainWindow> window;
};

TEST_F(WindowPrinting, ThePrintButtonsStandInButtonOrderWithTheirHints)
{
    // btPrint is the first button; only the other buttons get tool buttons of their own, placed
    // after it on the toolbar.
    start();
    const QList<QToolButton *> buttons = window->printCommands().printToolButtons();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(window->ui.btPrint->text(), "Kort");
    EXPECT_EQ(window->ui.btPrint->toolTip(), "Kort: Card printer (Test)");
    EXPECT_EQ(buttons[0]->text(), "Pass");
    EXPECT_EQ(buttons[0]->toolTip(), "Pass: Pass printer (Test)");
    EXPECT_EQ(buttons[1]->text(), "Extra");
    EXPECT_EQ(buttons[1]->toolTip(), "Extra: Other");
    QWidget *bar = window->ui.ToolBar1;
    auto *layout = bar->layout();
    EXPECT_LT(layout->indexOf(window->ui.btPrint), layout->indexOf(buttons[0]));
    EXPECT_LT(layout->indexOf(buttons[0]), layout->indexOf(buttons[1]));
    // One preview entry per button, the first included.
    EXPECT_EQ(window->printCommands().printButtonsPreviewMenu()->actions().size(), 3);

    printing::PrintButtonLists().PrintButtonNames = "Kort\tNytt namn\tExtra\t";
    window->printCommands().RebuildPrintButtons();
    ASSERT_EQ(window->printCommands().printToolButtons().size(), 2);
    EXPECT_EQ(window->printCommands().printToolButtons()[0]->text(), "Nytt namn");

    // As a list the extra tool buttons go away, and btPrint's drop-down lists every name plus
    // "Granska".
    printing::ShowPrintButtonsAsList = true;
    window->printCommands().RebuildPrintButtons();
    EXPECT_TRUE(window->printCommands().printToolButtons().isEmpty());
    QStringList captions;
    for (QAction *item : window->printCommands().printButtonsMenu()->actions())
        captions << item->text();
    EXPECT_EQ(captions, QStringList({"Kort", "Nytt namn", "Extra", "Granska"}));
    EXPECT_EQ(window->ui.btPrint->menu(), window->printCommands().printButtonsMenu());
}

TEST_F(WindowPrinting, TheDropDownOffersTheCopyChoicesOnlyWithACopyPrinter)
{
    start();
    QMenu *menu = window->ui.pmPrintCopy;
    const auto shown = [menu](const char *name) {
        return menu->findChild<QAction *>(QLatin1String(name))->isVisible();
    };
    // The button under the mouse chooses which button's items the drop-down shows when it pops up.
    window->printCommands().setPrintButtonUnderMouse(0);
    window->printCommands().pmPrintCopyPopup();
    EXPECT_EQ(window->printCommands().printButtonForMenu(), 0);
    EXPECT_TRUE(shown("miPrintCard"));
    EXPECT_FALSE(shown("miPrintCardCopy"));
    EXPECT_TRUE(shown("miPrintAllReadyForPrint"));
    EXPECT_TRUE(shown("miPrintMifareItem"));
    // Without a copy printer the card item is the default, and the ready and chip items show.
    EXPECT_EQ(menu->defaultAction()->objectName(), "miPrintCard");

    window->printCommands().setPrintButtonUnderMouse(1);
    window->printCommands().pmPrintCopyPopup();
    EXPECT_FALSE(shown("miPrintCard"));
    EXPECT_TRUE(shown("miPrintCardCopy"));
    EXPECT_TRUE(shown("miPrintCopyOnly"));
    EXPECT_FALSE(shown("miPrintAllReadyForPrint"));
    EXPECT_FALSE(shown("miPrintMifareItem"));
    // With a copy printer the copy item becomes the default and the ready and chip items hide.
    EXPECT_EQ(menu->defaultAction()->objectName(), "miPrintCardCopy");
}

TEST_F(WindowPrinting, APrintedCardIsRecordedAndItsPrintEventExported)
{
    start();
    // Without this the first button would print to a named queue that does not exist here, and the
    // station would not be reached.
    printOnCurrentPrinter();
    const qint64 id = currentCardId();
    setStatus(id, 2);
    window->printCommands().setPrintButtonUnderMouse(0);
    window->printCommands().pmPrintCopyPopup();
    window->ui.pmPrintCopy->findChild<QAction *>("miPrintCard")->trigger();
    EXPECT_EQ(station.calls, QStringList({"read", "finish"})) << messages.lastText().toStdString();
    EXPECT_GT(station.darkPixels(), 30) << "the card drawn on the printer's page";
    // Status 2 becomes 1 through the first button's change status; the chip's identifier lands in
    // Field5 through its MifareID setting, and one print event is exported.
    EXPECT_EQ(column(id, "Status").toInt(), 1);
    EXPECT_EQ(column(id, "Printed").toDateTime().date(), QDate::currentDate());
    EXPECT_EQ(column(id, "Field5").toString(), "0A0B0C0D");
    EXPECT_EQ(events(), printEventLine(id));
    EXPECT_TRUE(window->ui.btPrint->isEnabled()) << "the buttons come back after the print";
}

TEST_F(WindowPrinting, ARefusedChipRejectsTheCardWithoutAnEvent)
{
    start();
    printOnCurrentPrinter();
    station.refuse = true;
    const qint64 id = currentCardId();
    setStatus(id, 2);
    // A refused chip aborts the job: status and print date stay as set, no event is written, and
    // the station's text reaches the user.
    EXPECT_FALSE(window->printCommands().PrintCurrentCard(printing::PrintModePrint, 0, printing::CopyModeCardThenCopy));
    EXPECT_EQ(station.calls, QStringList({"read", "abort"}));
    EXPECT_EQ(column(id, "Status").toInt(), 2);
    EXPECT_TRUE(column(id, "Printed").isNull());
    EXPECT_EQ(events(), "");
    EXPECT_TRUE(messages.lastText().contains("Chip write refused"));
}

TEST_F(WindowPrinting, APreviewRaisesNoEventAndASecondPrintWhileOneRunsDoesNothing)
{
    start();
    const qint64 id = currentCardId();
    int previews = 0;
    bool nested = true;
    // The shower runs while the first preview is open; the buttons are then disabled and a second
    // request inside it is expected to return false.
    printing::SetPreviewShower([&](QImage &, bool, bool) {
        ++previews;
        EXPECT_FALSE(window->ui.btPrint->isEnabled());
        nested = window->printCommands().PrintCurrentCard(printing::PrintModePreview, 0, printing::CopyModeCardOnly);
        return false;
    });
    EXPECT_TRUE(window->printCommands().PrintCurrentCard(printing::PrintModePreview, 0, printing::CopyModeCardOnly));
    EXPECT_EQ(previews, 1);
    EXPECT_FALSE(nested);
    // A preview touches no chip, writes no print date and exports no event.
    EXPECT_TRUE(station.calls.isEmpty());
    EXPECT_TRUE(column(id, "Printed").isNull());
    EXPECT_EQ(events(), "");
    EXPECT_TRUE(window->ui.btPrint->isEnabled());
}

TEST_F(WindowPrinting, TheBatchPrintOfTheExchangePrintsThroughTheSameJob)
{
    start();
    printOnCurrentPrinter();
    ASSERT_TRUE(exchange::CardRecordPrinterInstalled());
    const qint64 id = currentCardId();
    setStatus(id, 2);
    // The exchange's batch print uses the installed record printer with button 0, so it has the
    // same effects as a print from the window.
    const exchange::PrintAllResult result = exchange::PrintCards(*window->cards().connection(), {id}, 0);
    EXPECT_EQ(result.printed, QList<qint64>({id})) << messages.lastText().toStdString();
    EXPECT_EQ(station.calls, QStringList({"read", "finish"}));
    EXPECT_EQ(column(id, "Status").toInt(), 1);
    EXPECT_EQ(events(), printEventLine(id));
}

TEST_F(WindowPrinting, AllInTheListPrintsFromTheCurrentRowAndComesBackToIt)
{
    start();
    printOnCurrentPrinter();
    auto &list = window->cards().cardList();
    ASSERT_GE(list.rowCount(), 7);
    // Starts at the fifth card; the three from there are set to status 2 so the printed ones can
    // be told apart.
    window->cardList().ui().DBGrid1->setCurrentIndex(list.index(4, 0));
    const qint64 fifth = list.record(4).value("CardID").toLongLong();
    const qint64 sixth = list.record(5).value("CardID").toLongLong();
    const qint64 seventh = list.record(6).value("CardID").toLongLong();
    for (qint64 id : {fifth, sixth, seventh})
        setStatus(id, 2);
    window->printCommands().setPrintButtonUnderMouse(0);
    window->printCommands().pmPrintCopyPopup();
    // Answers the count dialog with 2 instead of the default, so only the fifth and sixth cards
    // are printed.
    test::OnNextModal([](QDialog *dialog) {
        static_cast<exchange::PrintAllMaxDialog *>(dialog)->seMax->setValue(2);
        dialog->accept();
    });
    window->printCommands().miPrintAllClick();
    EXPECT_EQ(station.calls, QStringList({"read", "finish", "read", "finish"}));
    EXPECT_EQ(column(fifth, "Status").toInt(), 1);
    EXPECT_EQ(column(sixth, "Status").toInt(), 1);
    EXPECT_EQ(column(seventh, "Status").toInt(), 2) << "the count was lowered to two";
    EXPECT_EQ(events(), printEventLine(fifth) + printEventLine(sixth));
    // After the run the current row is back at the fifth card.
    EXPECT_EQ(window->cardList().ui().DBGrid1->currentIndex().row(), 4);
    EXPECT_TRUE(window->ui.btPrint->isEnabled());
}

TEST_F(WindowPrinting, TheReaderFindsTheCardAndWritesTodayOrSaysWhatItMissed)
{
    start();
    const QString number = window->cards().cardList().record(3).value("CardNumber").toString();
    ASSERT_FALSE(number.isEmpty());
    ReaderSettings &reader = window->settings().workstation.reader;
    // Searches CardNumber for the reading and writes today's date, formatted from {Datum}, into
    // Field4 of the card found.
    reader.searchField = "CardNumber";
    reader.writeField = "Field4";
    reader.writeData = "{Datum}";
    window->chipCommands().ReaderDataReceived(number);
    // The found card becomes the main list's record, so the list moves to it.
    const qint64 id = window->mainListRecord().value("CardID").toLongLong();
    EXPECT_EQ(window->mainListRecord().value("CardNumber").toString(), number);
    EXPECT_EQ(column(id, "Field4").toString(), QDate::currentDate().toString("yyyy-MM-dd"));

    window->chipCommands().ReaderDataReceived("NO-SUCH-CARD");
    EXPECT_EQ(messages.lastText(), "Kunde inte hitta CardNumber \"NO-SUCH-CARD\"");
    // A blank reading shows no message, so the count of messages stays the same.
    const std::size_t shown = messages.shown().size();
    window->chipCommands().ReaderDataReceived("  ");
    EXPECT_EQ(messages.shown().size(), shown) << "an empty reading does nothing";

    // Without a search field the reading is written into the selected card.
    reader.searchField.clear();
    // A field missing from the table is reported along with the value that could not be written.
    reader.writeField = "NoSuchColumn";
    reader.writeData.clear();
    window->chipCommands().ReaderDataReceived("abc");
    EXPECT_EQ(messages.lastText(),
              QString::fromUtf8("Kunde inte hitta fältet NoSuchColumn för att skriva värdet abc"));
    reader.writeField = "Field4";
    window->chipCommands().ReaderDataReceived("abc");
    EXPECT_EQ(column(currentCardId(), "Field4").toString(), "abc");
    // With editing disabled, the reading is refused with a message instead of being written.
    window->ui.btEdit->setEnabled(false);
    window->chipCommands().ReaderDataReceived("def");
    EXPECT_EQ(messages.lastText(),
              QString::fromUtf8("Databasen är inte i läge för att skriva värdet def i fältet Field4."));

    // A write the database refuses is said, in both modes, and nothing is stored.
    window->ui.btEdit->setEnabled(true);
    // A trigger that aborts every update of Data, so the write fails at the database itself.
    test::Exec(*window->cards().connection(),
               "CREATE TRIGGER refuse_update BEFORE UPDATE ON \"Data\" BEGIN SELECT RAISE(ABORT, 'refused'); END");
    window->chipCommands().ReaderDataReceived("ghi");
    EXPECT_TRUE(messages.lastText().contains("refused")) << messages.lastText().toStdString();
    EXPECT_EQ(column(currentCardId(), "Field4").toString(), "abc");
    reader.searchField = "CardNumber";
    reader.writeData = "{Datum}";
    // The search mode must report the refusal as well, and show at least one new message.
    const std::size_t before = messages.shown().size();
    window->chipCommands().ReaderDataReceived(number);
    ASSERT_GT(messages.shown().size(), before);
    EXPECT_TRUE(messages.lastText().contains("refused")) << messages.lastText().toStdString();
}

TEST_F(WindowPrinting, ExportingAllPicturesCountsThePersonsWithAPicture)
{
    start();
    database::ImageExport.exportImageDirectory = dir.filePath("export") + "/";
    database::ImageExport.photoExportNameFormat = "{CardID} {Field1}";
    // The current person loses the photo; having no signature, the row goes.
    const qint64 person = window->GetSelectedCardDataSet().value("PersonID").toLongLong();
    // Deleting the photo of a person with no signature removes the Images row entirely.
    window->pictureCommands().deletePicture(2);
    EXPECT_EQ(test::CountRows(*window->cards().connection(), "SELECT 1 FROM \"Images\" WHERE \"PersonID\" = ?",
                              {person}),
              0);
    auto &list = window->cards().cardList();
    int expected = 0;
    // Expected count taken from the stored images of each listed row's person, after the delete.
    for (int row = 0; row < list.rowCount(); ++row) {
        QByteArray photo;
        QByteArray signature;
        database::ReadPersonImageStreams(*window->cards().connection(),
                                         list.record(row).value("PersonID").toLongLong(), &photo, &signature);
        expected += photo.isEmpty() ? 0 : 1;
    }
    // At least one row with and one without a photo, so the count tells exporting all rows from
    // exporting only those with a picture.
    EXPECT_GT(expected, 0);
    EXPECT_LT(expected, list.rowCount());
    // Answers the confirmation question so the export runs.
    messages.answer(IdYes);
    EXPECT_EQ(window->pictureCommands().miExportImagesAllClick(), expected);
    EXPECT_TRUE(messages.lastText().startsWith(QString::number(expected) + " poster har exporterats till"))
        << messages.lastText().toStdString();
    EXPECT_EQ(QDir(dir.filePath("export")).entryList({"*.jpg"}).size(), expected);
}

TEST_F(WindowPrinting, WithTheCardEditorOpenTheReadingGoesToItsInputNotTheDatabase)
{
    start();
    ReaderSettings &reader = window->settings().workstation.reader;
    reader.writeField = "Field4";
    reader.writeData.clear();
    const qint64 id = currentCardId();
    const QString before = column(id, "Field4").toString();
    database::RowBuffer card(*window->cards().connection());
    ASSERT_TRUE(card.open(id));
    CardEditorContext context;
    context.cards = &window->cards();
    context.settings = &window->settings();
    context.hasRight = [](const QString &) { return true; };
    QString typed;
    std::size_t shown = 0;
    // The reading arrives while the editor is shown and goes into its Field4 input; nothing is
    // stored and no message is shown.
    test::OnNextModal([&](QDialog *dialog) {
        dialog->show();
        window->chipCommands().ReaderDataReceived("R-123");
        typed = static_cast<TdlgEditCard *>(dialog)->GetFieldInputText("Field4");
        shown = messages.shown().size();
        dialog->reject();
    });
    // Opens the editor modally; the callback above runs inside it and closes it by rejecting.
    EditCardRecord(CardEditMode::Edit, &card, false, context);
    EXPECT_EQ(typed, "R-123");
    EXPECT_EQ(column(id, "Field4").toString(), before);
    EXPECT_EQ(shown, 0u) << messages.lastText().toStdString();
}

// Turns the picture it is given red and records the settings it got.
class RedAdjuster : public database::ImageAdjuster
{
public:
    explicit RedAdjuster(QString *settings)
        : m_settings(settings)
    {}
    // Keeps the settings string for the test to check and fills the whole image red, so the stored
    // result is easy to tell.
    bool AdjustImage(int, QImage &image, const QString &settings, const QString &, double) override
    {
        *m_settings = settings;
        image.fill(Qt::red);
        return true;
    }

private:
    // Not owned; it points at a string of the test that outlives the adjuster.
    QString *m_settings;
};

TEST_F(WindowPrinting, AnAdjustedPhotoIsStoredAndAFailedWriteIsShown)
{
    start();
    // start has installed the hook through which the button editor opens the chip settings.
    EXPECT_TRUE(bool(printing::EditMifareSettingsCallback)) << "the button editor reaches the chip settings";
    // The tabs of the proportion setting are expected to reach the adjuster as semicolons in a
    // Proportion item.
    capture::CurrentCaptureSettings().PhotoProportion = "35\t45\tmm";
    QString handed;
    const auto previous = database::MakeImageAdjuster;
    database::MakeImageAdjuster = [&handed] { return std::make_unique<RedAdjuster>(&handed); };
    const qint64 person = window->GetSelectedCardDataSet().value("PersonID").toLongLong();
    ASSERT_FALSE(window->cardView().ui().imFoto->picture().isEmpty());
    EXPECT_TRUE(window->pictureCommands().adjustPicture(database::PhotoImage));
    EXPECT_EQ(handed, "Proportion=35;45;mm\t");
    QImage stored;
    database::LoadPersonImages(*window->cards().connection(), person, &stored, nullptr);
    ASSERT_FALSE(stored.isNull());
    // The centre pixel of the stored photo must be red, proving the adjusted image and not the
    // original was saved.
    EXPECT_GT(qRed(stored.pixel(stored.width() / 2, stored.height() / 2)), 200);
    EXPECT_LT(qGreen(stored.pixel(stored.width() / 2, stored.height() / 2)), 60);

    // Blocks updates of Images, so the next adjust fails when it saves.
    test::Exec(*window->cards().connection(),
               "CREATE TRIGGER no_pictures BEFORE UPDATE ON \"Images\" BEGIN SELECT RAISE(ABORT, 'locked'); END");
    const std::size_t shown = messages.shown().size();
    EXPECT_FALSE(window->pictureCommands().adjustPicture(database::PhotoImage));
    // Exactly one message for the failed save.
    ASSERT_EQ(messages.shown().size(), shown + 1);
    EXPECT_TRUE(messages.lastText().startsWith("Bilden kunde inte sparas.")) << messages.lastText().toStdString();
    // Restores the factory replaced above so later tests get the real adjuster.
    database::MakeImageAdjuster = previous;
}

} // namespace
} // namespace vantix::app
