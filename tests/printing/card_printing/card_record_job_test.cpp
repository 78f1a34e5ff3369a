/*
 * Tests printing a single card record. The earlier tests cover reading a button's print definition
 * from the tab lists, finding and checking layout files, filling the field table and writing back
 * the print. The later ones run whole jobs through RunCardPrintJob and PrintCardRecord: early
 * refusals, chip stations, offsets off the page, unloadable layouts and held locks. CardPrintJob
 * sets the layout folder, client info, session values, chip station, print settings, button lists
 * and preview shower in SetUp and resets each of them in TearDown. CardPrintRoad adds a private
 * CUPS scheduler whose queues write PDF files, which are then read or rendered with outside tools.
 */
#include "database/cards/notes.h"
#include "database/cards/record_operations.h"
#include "database/connection/data_source.h"
#include "database/connection/db_connection.h"
#include "database/windows/status_window.h"
#include "foundation/messages/message_sink.h"
#include "foundation/system/client_info.h"
#include "foundation/text/property_string.h"
#include "layout/fields/field_table.h"
#include "layout/files/plain_layout_file.h"
#include "printing/card_printing/card_job.h"
#include "printing/card_printing/card_print_definition.h"
#include "printing/card_printing/card_print_run.h"
#include "printing/card_printing/card_record_fields.h"
#include "printing/card_printing/card_record_job.h"
#include "printing/card_printing/chip_station.h"
#include "printing/engine/print_engine.h"
#include "printing/layouts/layout_queries.h"
#include "printing/print_buttons/print_buttons.h"
#include "printing/printers/pdf_output.h"
#include "printing/printers/printer_selection.h"
#include "printing/printers/printer_spool.h"
#include "printing/session_values.h"
#include "tests/database/status_window_showings.h"
#include "tests/common/program_folder_guard.h"
#include "tests/common/temp_dir.h"
#include "tests/common/unreadable_file.h"
#include "tests/database/card_db_fixture.h"
#include "tests/printing/card_fixture.h"
#include "tests/printing/chip_station_fakes.h"
#include "tests/printing/hand_over_watch.h"
#include "tests/printing/private_cups.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QThread>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vantix::printing {
namespace {

using namespace vantix::printing::testing;

// FF separates the settings inside one button's cell, and FE separates those inside a setting
// nested in another, such as the copy printer's Mifare value. Reading turns both into tabs.
const QChar FF = kItemTabMarker;
const QChar FE = kNestedTabMarker;

TEST(CardPrintDefinition, TheButtonAndItsCopyPrinterEachHaveTheirOwnSettings)
{
    PrintButtonListSet lists;
    // Each list holds one cell per button, each ended by a tab: index 0 is "Kort" and index 1 is
    // "Andra".
    lists.PrintButtonNames = "Kort\tAndra\t";
    lists.PrintButtonOrientations = "x\t2\t";
    lists.PrintButtonLeftOffsets = "1,5\t\t";
    lists.PrintButtonTopOffsets = "-2.25\t\t";
    lists.PrintButtonPrinters = "Queue A\tQueue B\t";
    lists.PrintButtonMifare = QString("Active=1%1MifareID=Field3%1\t").arg(FF);
    lists.PrintButtonMagEncode = QString("Type=Custom%1Start2=;%1\t").arg(FF);
    lists.PrintButtonChangeStatus = "1\t0\t";
    lists.PrintButtonPrePrintImages = "1\t\t";
    lists.PrintButtonFixedLayouts = "\tFixed\t";
    lists.PrintButtonCopyPrinters =
        QString("Orient=1%1Left=3%1Top=4,5%1Printer=Copy Q%1Layout=Copy.kvb%1Mifare=Active=1%2Type=Fargo%2%1"
                "MagEncoder=Type=Custom%2Stop=?%2%1\t")
            .arg(FF, FE);

    const PrintDefinition button = ReadPrintDefinition(lists, 0, false);
    // "x" is no number and gives 0. "1,5" with a comma reads as 1.5, and "-2.25" with a point is
    // read as well.
    EXPECT_EQ(button.orientation, 0) << "not a number";
    EXPECT_DOUBLE_EQ(button.offsetX, 1.5);
    EXPECT_DOUBLE_EQ(button.offsetY, -2.25);
    EXPECT_EQ(button.printer, "Queue A");
    EXPECT_EQ(button.chipSettings, "Active=1\tMifareID=Field3\t");
    EXPECT_EQ(button.stripeSettings, "Type=Custom\tStart2=;\t");
    EXPECT_TRUE(button.changeStatus);
    EXPECT_TRUE(button.imagesFirst);
    EXPECT_EQ(button.layout, "");

    // The copy's values come from the button's copy-printer cell, split at FF into Key=Value
    // items. The FE inside its Mifare and MagEncoder values becomes a tab.
    const PrintDefinition copy = ReadPrintDefinition(lists, 0, true);
    EXPECT_EQ(copy.orientation, 1);
    EXPECT_DOUBLE_EQ(copy.offsetX, 3);
    EXPECT_DOUBLE_EQ(copy.offsetY, 4.5);
    EXPECT_EQ(copy.printer, "Copy Q");
    EXPECT_EQ(copy.layout, "Copy.kvb");
    EXPECT_EQ(copy.chipSettings, "Active=1\tType=Fargo\t");
    EXPECT_EQ(copy.stripeSettings, "Type=Custom\tStop=?\t");
    // changeStatus and imagesFirst come out false for a copy, even though the button's own cell
    // sets both.
    EXPECT_FALSE(copy.changeStatus) << "a copy never changes the status";
    EXPECT_FALSE(copy.imagesFirst);

    const PrintDefinition second = ReadPrintDefinition(lists, 1, false);
    EXPECT_EQ(second.orientation, 2);
    EXPECT_EQ(second.layout, "Fixed");
    EXPECT_FALSE(second.changeStatus);
    // The second button's copy cell is empty, so the copy has no printer.
    EXPECT_EQ(ReadPrintDefinition(lists, 1, true).printer, "") << "no copy printer";
}

TEST(CardPrintDefinition, TheLayoutIsLookedUpWithTheCustomerPrefixFirst)
{
    test::TempDir dir;
    struct Case
    {
        QStringList files;
        QString number, reseller;
        bool master;
        QString name, found;
    };
    // Each row gives the files present, the customer number, the reseller number, MasterSettings,
    // the name asked for and the expected file. A customer-prefixed file beats the plain one, and
    // the plain one serves when none exists. A .kvb suffix in the name is accepted, and case is
    // ignored. A reseller-prefixed file is used only under master settings, and then only when no
    // plain file exists; no file at all gives an empty result.
    const Case cases[] = {
        {{"1234-Card.kvb", "Card.kvb"}, "1234", "", false, "Card", "1234-Card.kvb"},
        {{"Card.kvb"}, "1234", "", false, "Card", "Card.kvb"},
        {{"Card.kvb"}, "1234", "", false, "Card.kvb", "Card.kvb"},
        {{"card.KVB"}, "", "", false, "Card", "card.KVB"},
        {{"77-Card.kvb"}, "1234", "77", true, "Card", "77-Card.kvb"},
        {{"77-Card.kvb"}, "1234", "77", false, "Card", ""},
        {{"Card.kvb", "77-Card.kvb"}, "1234", "77", true, "Card", "Card.kvb"},
        {{}, "1234", "", false, "Card", ""},
    };
    for (const Case &c : cases) {
        // A fresh folder for each case, so files from one case cannot satisfy another.
        test::TempDir folder;
        for (const QString &file : c.files)
            folder.write(file, "typcsz\t");
        TClientInfo client;
        client.Number = c.number;
        client.ResellerNo = c.reseller;
        client.MasterSettings = c.master;
        const QString found = FindCardLayoutFile(c.name, folder.path(), client);
        EXPECT_EQ(QFileInfo(found).fileName(), c.found) << c.files.join(",").toStdString() << " " << c.name.toStdString();
    }
}

TEST(CardPrintDefinition, ALayoutNameThatLeavesTheFolderIsNeverJoined)
{
    test::TempDir outer;
    outer.write("Secret.kvb", "typcsz\t");
    outer.write("layouts/Card.kvb", "typcsz\t");
    const QString folder = outer.filePath("layouts");
    // Names that climb out, hold a separator of either kind, are absolute, start with a dot, or
    // are empty all give an empty result, even though ../Secret exists one level up.
    for (const QString name : {"../Secret", "..\\Secret", "sub/Card", "/etc/Card", ".hidden", "..", ""})
        EXPECT_EQ(FindCardLayoutFile(name, folder, TClientInfo()), "") << name.toStdString();
    EXPECT_FALSE(FindCardLayoutFile("Card", folder, TClientInfo()).isEmpty());
}

TEST(CardPrintDefinition, CheckCodesGiveTheirTextsAndOnlyTheMissingPartsAsk)
{
    // Codes 0 and 1 give no text, code 2 tells of a broken layout, and code 5 asks about a missing
    // photo.
    EXPECT_EQ(LayoutCheckText(0, "Kort"), "");
    EXPECT_EQ(LayoutCheckText(1, "Kort"), "");
    EXPECT_EQ(LayoutCheckText(2, "Kort"), QString::fromUtf8("Layouten Kort är trasig och går inte att ladda."));
    EXPECT_EQ(LayoutCheckText(5, "Kort"),
              QString::fromUtf8("Layouten Kort innehåller foto men denna post saknar det. Vill du skriva ut kortet ändå?"));
    EXPECT_TRUE(LayoutCheckText(8, "K").startsWith(QString::fromUtf8("Baksidan till layouten K innehåller namnteckning")));
    // Exactly the codes 3 to 8 ask the user; 0 to 2 and 9 do not.
    for (int code = 0; code <= 9; ++code)
        EXPECT_EQ(LayoutCheckAsks(code), code >= 3 && code <= 8) << code;
}

// Fixed session answers, so the field table's User and Username values can be checked exactly.
class FixedSession : public SessionValues
{
public:
    QString LoggedInUser() const override { return QStringLiteral("op1"); }
    QString LoggedInUserName() const override { return QStringLiteral("Olle Operatör"); }
    double GetProportionRatio(int) const override { return 0; }
};

// A card in a real database, its layout in a folder, the print buttons and
// the chip station set up for it.
class CardPrintJob : public test::CardDbTest
{
protected:
    void SetUp() override
    {
        test::CardDbTest::SetUp();
        // When the base skipped the engine or failed, nothing below would have a database to work
        // on.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The global layout folder and the print settings' program folder both point at this
        // test's temporary folder.
        LayoutDirectory() = layouts.path();
        ClientInfo = TClientInfo();
        SetSessionValues(&session);
        InstallChipStation(&station);
        CardPrintSettings() = CardPrintOptions();
        CardPrintSettings().programFolder = layouts.path();
        PrintButtonLists() = PrintButtonListSet();
        // One button, "Kort", set to change the status when it prints.
        PrintButtonLists().PrintButtonNames = "Kort\t";
        PrintButtonLists().PrintButtonChangeStatus = "1\t";
        // The header names the chip layout Chip1 and the track 2 data taken from CardNumber; the
        // one text object prints Field1.
        WriteLayout(layouts, "Card.kvb",
                    {"typcsz\twid86\thei54\tcheChip1\tmt2!!special:kd\"CardNumber\"!\t",
                     "typdtx\ttop5\tlft5\twid60\thei8\tdatField1[DB]\tfnmDejaVu Sans\tfsz5\t"});
        // The chip layout file that the station is expected to receive when it reads the chip.
        layouts.write("Chip1.xml", "<mifarelayout/>");
        // Status 2 is the state that printing moves to 1. The record's own User value lets a test
        // show that the logged-in user shadows it.
        cardId = addCard({{"PersonID", 5}, {"Layout", "Card"}, {"Status", 2}, {"CardNumber", "CARD42"},
                          {"Field1", "Anna Berg"}, {"User", "from the record"}, {"PostalAddress", "Lund"}});
        // Previews are collected into a list instead of being shown, so a test can count and
        // inspect them.
        SetPreviewShower([this](QImage &bitmap, bool, bool) {
            previews << bitmap;
            return false;
        });
    }
    void TearDown() override
    {
        // Undoes every global that SetUp set, and also frees the layout cache and the field table
        // that jobs fill.
        SetPreviewShower(nullptr);
        InstallChipStation(nullptr);
        SetSessionValues(nullptr);
        LayoutDirectory().clear();
        PrintButtonLists() = PrintButtonListSet();
        CardPrintSettings() = CardPrintOptions();
        FreeLayoutCache();
        layout::ClearFieldTable();
    }

    database::RowBuffer openCard()
    {
        database::RowBuffer row(*c);
        EXPECT_TRUE(row.open(cardId));
        return row;
    }
    QVariant column(const QString &name)
    {
        QSqlQuery q(c->database());
        q.prepare(QStringLiteral("SELECT \"%1\" FROM \"Data\" WHERE \"CardID\" = ?").arg(name));
        q.addBindValue(cardId);
        return q.exec() && q.next() ? q.value(0) : QVariant(QStringLiteral("<none>"));
    }

    test::TempDir layouts;
    FakeChipStation station;
    FixedSession session;
    QList<QImage> previews;
    qint64 cardId = -1;
};

TEST_P(CardPrintJob, APreviewShowsTheCardAndChangesNothing)
{
    database::RowBuffer row = openCard();
    // A preview yields exactly one bitmap with the name drawn; it reads no chip and leaves Printed
    // NULL and Status 2.
    EXPECT_TRUE(PrintCardRecord(PrintModePreview, 0, row, CopyModeCardThenCopy, {}, {}));
    ASSERT_EQ(previews.size(), 1);
    EXPECT_GT(CountDark(previews[0], previews[0].rect()), 50) << "the name is drawn";
    EXPECT_TRUE(station.calls.isEmpty()) << "a preview reads no chip";
    EXPECT_TRUE(column("Printed").isNull());
    EXPECT_EQ(column("Status").toInt(), 2);
    EXPECT_TRUE(messages.shown().empty()) << messages.lastText().toStdString();
}

TEST_P(CardPrintJob, TheFieldTableHoldsTheRecordThenTheBuiltInNames)
{
    // Client info appears under ClientInfo.* names, and Extra's "Region=Syd" item appears as
    // ClientInfo.Extra.Region.
    ClientInfo.Number = "1234";
    ClientInfo.Company = "Firma AB";
    ClientInfo.Extra = "Region=Syd\t";
    ASSERT_TRUE(database::SetCardNote(*c, cardId, "Kortets anteckning"));
    database::RowBuffer row = openCard();
    FillFieldTable(row);
    const QStringList table = layout::FieldTableLines();
    const auto value = [&table](const char *name) { return layout::LookupFieldValue(name, table, "<none>"); };
    EXPECT_EQ(value("Field1"), "Anna Berg");
    EXPECT_EQ(value("DelPostalAddress"), "Lund") << "an empty delivery address takes the postal one";
    EXPECT_EQ(value("ClientInfo.Number"), "1234");
    EXPECT_EQ(value("ClientInfo.Delivery1"), "Firma AB") << "no delivery lines: the company's address";
    EXPECT_EQ(value("ClientInfo.Extra.Region"), "Syd");
    EXPECT_EQ(value("User"), "op1") << "the logged-in user shadows the record's column";
    EXPECT_EQ(value("Username"), QString::fromUtf8("Olle Operatör"));
    EXPECT_EQ(value("CurrentDate"), QDate::currentDate().toString("yyyy-MM-dd"));
    EXPECT_EQ(value("Notes.Card"), "Kortets anteckning");
    // The record's fields come before the built-in ClientInfo names in the table.
    EXPECT_LT(table.indexOf(QRegularExpression("^Field1\t.*")), table.indexOf(QRegularExpression("^ClientInfo.Number\t.*")));
}

TEST_P(CardPrintJob, TheWriteBackRecordsThePrintAndMovesOnlyReadyCardsToProduced)
{
    struct Case
    {
        int status;
        bool changeStatus;
        int after;
    };
    // Status 2 with changeStatus becomes 1, and status 2 without it stays 2. Statuses 3 and 0 stay
    // as they are even with changeStatus. Every case still gets today's print date and the chip id
    // in Field3.
    for (const Case k : {Case{2, true, 1}, Case{2, false, 2}, Case{3, true, 3}, Case{0, true, 0}}) {
        // Each case starts from its status, no print date and an old Field3, so every write-back
        // is seen.
        test::Exec(*c, "UPDATE \"Data\" SET \"Status\" = ?, \"Printed\" = NULL, \"Field3\" = 'old' WHERE \"CardID\" = ?",
             {k.status, cardId});
        database::RowBuffer row = openCard();
        const PrintWriteBack w = WriteBackPrint(row, "Field3", "04A1", k.changeStatus);
        EXPECT_FALSE(w.failed()) << w.error.toStdString();
        EXPECT_EQ(column("Status").toInt(), k.after) << k.status << " " << k.changeStatus;
        EXPECT_EQ(column("Printed").toDateTime().date(), QDate::currentDate());
        EXPECT_EQ(column("Field3").toString(), "04A1");
    }
    test::Exec(*c, "UPDATE \"Data\" SET \"Status\" = 2 WHERE \"CardID\" = ?", {cardId});
    EXPECT_TRUE(SetCardStatusProduced(*c, cardId));
    EXPECT_EQ(column("Status").toInt(), 1);
    // Moving a card that does not exist reports false.
    EXPECT_FALSE(SetCardStatusProduced(*c, cardId + 100)) << "no such card";
}

TEST_P(CardPrintJob, EarlyEndsPrintNothingAndLeaveTheRecordAlone)
{
    struct Case
    {
        const char *what;
        QString printer, layout, mifare;
        double top;
        QString message;
        const char *cardLayout = "Card"; // the record's
    };
    // Each case differs from the working setup in one way only. The bad cases are an unsafe layout
    // name reported as not found, a missing layout, a record without a layout, an HTTP printer,
    // and a chip station that fails every read. Only the chip case shows no message the test
    // checks.
    const Case cases[] = {
        {"unsafe layout name", "", "../Card", "", 0, "Hittar inte layout ../Card"},
        {"missing layout", "", "Nothing", "", 0, "Hittar inte layout Nothing"},
        {"a card without a layout", "", "", "", 0, "Kortet har ingen layout och kan inte skrivas ut.", ""},
        {"HTTP printer", "HTTP@proxy:81", "", "", 0, "HTTP"},
        {"three failed chip reads", "", "", QString("Active=1%1").arg(FF), 0, ""},
    };
    for (const Case &k : cases) {
        PrintButtonLists().PrintButtonPrinters = k.printer + "\t";
        PrintButtonLists().PrintButtonFixedLayouts = k.layout + "\t";
        PrintButtonLists().PrintButtonMifare = k.mifare + "\t";
        PrintButtonLists().PrintButtonTopOffsets = QString::number(k.top) + "\t";
        // The station fails three times in every case, but only the chip case turns the chip on,
        // so only that case calls it.
        station.failures = 3;
        station.calls.clear();
        test::Exec(*c, "UPDATE \"Data\" SET \"Layout\" = ? WHERE \"CardID\" = ?", {k.cardLayout, cardId});
        // The size before the call lets the check below see that a new message was shown.
        const std::size_t before = messages.shown().size();
        database::RowBuffer row = openCard();
        const CardPrintResult r = RunCardPrintJob(PrintModePrint, 0, row, CopyModeCardThenCopy, {}, {});
        EXPECT_FALSE(r.printed) << k.what;
        EXPECT_TRUE(column("Printed").isNull()) << k.what;
        EXPECT_EQ(column("Status").toInt(), 2) << k.what;
        if (!k.message.isEmpty()) {
            ASSERT_GT(messages.shown().size(), before) << k.what;
            EXPECT_TRUE(messages.lastText().contains(k.message)) << messages.lastText().toStdString();
        }
        if (!k.mifare.isEmpty()) {
            // Three tries, then the job gives up without printing.
            EXPECT_EQ(station.calls.size(), 3) << "three tries, then the job gives up";
        }
    }
}

// An offset that puts the card (or its print mould's page) off the page it
// is drawn on would print a blank card: the card is refused before
// anything is made or recorded, told once naming the button, the field and
// the page, and a run stops at it. The top's paper-edge value is no position.
TEST_P(CardPrintJob, AnOffsetPastThePageRefusesTheCardBeforeAnythingIsRecorded)
{
    // Sheet.kvm is a 210 x 297 page with a card slot at 20, 20, and OnSheet's header names it as
    // its print mould.
    WriteLayout(layouts, "Sheet.kvm", {"typcsz\twid210\thei297\t", "typcrd\ttop20\tlft20\twid86\thei54\t"});
    WriteLayout(layouts, "OnSheet.kvb",
                {"typcsz\twid86\thei54\tmalSheet\t",
                 "typdtx\ttop5\tlft5\twid60\thei8\tdatField1[DB]\tfnmDejaVu Sans\tfsz5\t"});
    const QString pdf = layouts.filePath("card.pdf");
    // The PDF printer writes to the file named in PdfSettings, so its existence shows whether a
    // page was made.
    PdfSettings() = SetPropValue("Filename", pdf, QString());
    PrintButtonLists().PrintButtonPrinters = QString(kPdfPrinterName) + "\t";
    // The PDF printer's page is the layout's in whole points: 244 x 153.
    const QString card = QStringLiteral("%1 mm på skrivarknappen Kort lägger kortet (layouten Card, 86 x 54 mm) "
                                        "utanför sidan på skrivaren PDF, som är 86,1 x 54 mm. Kortet skrivs inte ut.");
    // 86 mm is 243.8 pt, so the page is 244 pt, shown as 86,1 mm; 54 mm is 153.07 pt, so 153 pt,
    // shown as 54 mm. Left 87 starts past that width. Left -90 ends at -4, top 54 starts at the
    // bottom edge, and top -54 ends at the top edge. Left 85 with top 53 leaves a strip on the
    // page. On the mould's 595 x 842 pt page, shown as 209,9 x 297 mm, top 200 fits and top 298
    // does not.
    const struct
    {
        const char *layout, *left, *top;
        QString told;              // "" prints
        const char *orient = "0"; // the button's: 1 portrait, 2 landscape
    } cases[] = {
        {"", "87", "0", card.arg("Vänsterkant 87")},
        {"", "-90", "3", card.arg("Vänsterkant -90")},
        {"", "0", "54", card.arg("Överkant 54")},
        {"", "2", "99999", card.arg("Överkant 99999")},
        {"", "0", "-54", card.arg("Överkant -54")},
        {"", "85", "53", ""},
        {"", "5", "-999", ""},
        // On its print mould's page the card may go where the mould's page is.
        {"OnSheet", "0", "200", ""},
        {"OnSheet", "0", "298",
         QStringLiteral("Överkant 298 mm på skrivarknappen Kort lägger kortet (layouten OnSheet, 210 x 297 mm) "
                        "utanför sidan på skrivaren PDF, som är 209,9 x 297 mm. Kortet skrivs inte ut.")},
        // The mould's page is portrait already.
        {"OnSheet", "0", "200", "", "1"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.layout) + " " + k.left + " " + k.top + " orientation " + k.orient);
        // Each case starts unprinted at status 2 with no PDF file left over from the case before.
        test::Exec(*c, "UPDATE \"Data\" SET \"Status\" = 2, \"Printed\" = NULL WHERE \"CardID\" = ?", {cardId});
        QFile::remove(pdf);
        PrintButtonLists().PrintButtonFixedLayouts = QString(k.layout) + "\t";
        PrintButtonLists().PrintButtonLeftOffsets = QString(k.left) + "\t";
        PrintButtonLists().PrintButtonTopOffsets = QString(k.top) + "\t";
        PrintButtonLists().PrintButtonOrientations = QString(k.orient) + "\t";
        // A new ScriptedMessages for each case, so its shown() holds only this case's messages.
        ScriptedMessages said;
        database::RowBuffer row = openCard();
        const CardPrintResult r = RunCardPrintJob(PrintModePrint, 0, row, CopyModeCardThenCopy, {}, {});
        QStringList told;
        for (const MessageRequest &m : said.shown())
            told << m.text;
        if (!k.told.isEmpty()) {
            EXPECT_FALSE(r.printed);
            EXPECT_EQ(r.stop, RunStop::OffPage) << "a run stops at it";
            EXPECT_EQ(told, QStringList{k.told});
            EXPECT_FALSE(QFileInfo::exists(pdf)) << "no page made";
            EXPECT_TRUE(column("Printed").isNull());
            EXPECT_EQ(column("Status").toInt(), 2);
            continue;
        }
        EXPECT_TRUE(r.printed) << said.lastText().toStdString();
        EXPECT_TRUE(told.isEmpty()) << said.lastText().toStdString();
        EXPECT_EQ(PdfPageCount(pdf), 1);
        EXPECT_EQ(column("Printed").toDateTime().date(), QDate::currentDate());
        EXPECT_EQ(column("Status").toInt(), 1);
    }
    // Clears the PDF file setting and the selected printer so that later tests do not print to
    // them.
    PdfSettings().clear();
    SelectPrinterByName("");
}

// Whatever the layout check says: a front that cannot be loaded (its read
// fails, its sizes are no numbers) is refused before the chip is read,
// naming the layout, and stops a run; a back that cannot be loaded is asked
// about once, "Nej" printing nothing and "Ja" the card without it.
TEST_P(CardPrintJob, ACardIsNeverPrintedFromALayoutThatCannotBeLoadedWhateverTheCheckSays)
{
    // A station of this kind would be called for a card that goes ahead, so no station calls show
    // that a refused card stopped before the chip.
    station.kind = MifareEncoderPcsc;
    PrintButtonLists().PrintButtonMifare = QString("Active=1%1EncodeMethod=NoPreview%1\t").arg(FF);
    const QString refused = QStringLiteral("Layouten Card är trasig och går inte att ladda.");
    const QString asked = QStringLiteral(
        "Baksidan till layouten Card är trasig och går inte att ladda. Vill du skriva ut kortet ändå?");
    // The front's header names its back layout Back and its print mould BacksideNewPage.
    const QStringList front{"typcsz\twid86\thei54\tbakBack\tmalBacksideNewPage\t",
                            "typdtx\ttop5\tlft5\twid60\thei8\tdatField1[DB]\tfnmDejaVu Sans\tfsz5\t"};
    const QStringList back{"typcsz\twid86\thei54\t", "typftx\ttop30\tlft5\twid60\thei8\tdatBACK\t"};
    enum Side { Front, Back };
    for (const Side side : {Front, Back}) {
        for (const bool brokenRead : {true, false}) {
            for (const bool checkIfReady : {false, true}) {
                // The front's refusal asks nothing, so the Ja answer is tried only for the back.
                for (const int answer : {IdNo, IdYes}) {
                    if (side == Front && answer == IdYes)
                        continue; // nothing is asked
                    SCOPED_TRACE(std::string(side == Front ? "front" : "back") +
                                 (brokenRead ? ", a read that fails" : ", sizes that are no numbers") +
                                 (checkIfReady ? ", checked" : ", unchecked") +
                                 (answer == IdYes ? ", Ja" : ", Nej"));
                    test::Exec(*c,
                               "UPDATE \"Data\" SET \"Status\" = 2, \"Printed\" = NULL WHERE \"CardID\" = ?",
                               {cardId});
                    // The cache is freed and both files are written anew, so a file broken in the
                    // case before does not stay broken here.
                    FreeLayoutCache();
                    QFile::remove(layouts.filePath("Card.kvb"));
                    QFile::remove(layouts.filePath("Back.kvc"));
                    WriteLayout(layouts, "Card.kvb", front);
                    WriteLayout(layouts, "Back.kvc", back);
                    const QString broken = layouts.filePath(side == Front ? "Card.kvb" : "Back.kvc");
                    if (brokenRead) {
                        // When the file cannot be made unreadable on this system, the test is
                        // skipped with the reason given.
                        if (const QString why = test::MakeUnreadable(broken); !why.isEmpty())
                            GTEST_SKIP() << why.toStdString();
                    } else {
                        const QString name = QFileInfo(broken).fileName();
                        // The other way a layout cannot be loaded: a size header whose values are
                        // no numbers.
                        layouts.write(name, test::LayoutWithBrokenSizeHeader(layouts.read(name)));
                    }
                    // Both settings of the layout check are tried, since the refusal must hold
                    // either way.
                    CardPrintSettings().checkIfReady = checkIfReady;
                    station.calls.clear();
                    station.page.fill(Qt::white);
                    // The scripted answer replies to the one question a broken back raises.
                    ScriptedMessages answers({answer});
                    database::RowBuffer row = openCard();
                    const CardPrintResult r =
                        RunCardPrintJob(PrintModePrint, 0, row, CopyModeCardThenCopy, {}, {});
                    QStringList told;
                    for (const MessageRequest &m : answers.shown())
                        told << m.text;
                    // A broken front, or a broken back answered Nej, prints nothing and gives
                    // exactly one message. The front stops as unloadable and the back as refused,
                    // with no station call and nothing recorded.
                    if (side == Front || answer == IdNo) {
                        EXPECT_FALSE(r.printed);
                        EXPECT_EQ(r.stop, side == Front ? RunStop::LayoutUnloadable : RunStop::SideRefused)
                            << "a run stops at a side it cannot load";
                        EXPECT_EQ(told, QStringList{side == Front ? refused : asked});
                        EXPECT_TRUE(station.calls.isEmpty()) << station.calls.join(", ").toStdString();
                        EXPECT_TRUE(column("Printed").isNull());
                        EXPECT_EQ(column("Status").toInt(), 2);
                        continue;
                    }
                    // Answered Ja, the card prints its front without the back: the station
                    // finishes the job and the front's text is on its page.
                    EXPECT_TRUE(r.printed);
                    EXPECT_EQ(told, QStringList{asked});
                    EXPECT_TRUE(station.calls.contains("FinishDatacardJob"));
                    EXPECT_GT(CountDark(station.page, station.page.rect()), 30) << "the front is printed";
                    EXPECT_EQ(column("Printed").toDateTime().date(), QDate::currentDate());
                }
            }
        }
    }
}

TEST_P(CardPrintJob, WithoutAStationAChipButtonRefusesRatherThanPrintAnUnencodedCard)
{
    // With no station installed, a button that turns the chip on refuses the card with a message
    // instead of printing it without its chip.
    InstallChipStation(nullptr);
    PrintButtonLists().PrintButtonMifare = QString("Active=1%1\t").arg(FF);
    database::RowBuffer row = openCard();
    EXPECT_FALSE(PrintCardRecord(PrintModePrint, 0, row, CopyModeCardOnly, {}, {}));
    EXPECT_FALSE(messages.shown().empty());
    EXPECT_TRUE(column("Printed").isNull());
}

TEST_P(CardPrintJob, ADataCardCardIsEncodedThenDrawnOnThePrintersPage)
{
    station.kind = MifareEncoderPcsc;
    // NoPreview encoding, with the chip id written to Field3.
    PrintButtonLists().PrintButtonMifare = QString("Active=1%1MifareID=Field3%1EncodeMethod=NoPreview%1\t").arg(FF);
    database::RowBuffer row = openCard();
    const CardPrintResult r = RunCardPrintJob(PrintModePrint, 0, row, CopyModeCardOnly, {}, {});
    EXPECT_TRUE(r.printed) << messages.lastText().toStdString();
    // The station reads and encodes the chip, continues the job, then finishes it after the card
    // is drawn on its page; Field3 gets the id the fake returns.
    EXPECT_EQ(station.calls,
              QStringList({"ReadAndEncodeDatacardChip(,1,1)", "ContinueDatacardJob(0)", "FinishDatacardJob"}));
    EXPECT_EQ(QFileInfo(station.chipLayoutAtRead).fileName(), "Chip1.xml");
    EXPECT_TRUE(station.valuesAtRead.contains("Field1\tAnna Berg"));
    EXPECT_GT(CountDark(station.page, station.page.rect()), 50) << "the card drawn on the job's page";
    EXPECT_EQ(column("Field3").toString(), "04A1B2C3");
    EXPECT_EQ(column("Status").toInt(), 1);

    // The card that does not go on is aborted, with the failed step shown.
    station.calls.clear();
    // When continuing fails the job is aborted, the message names the step, and nothing is
    // recorded.
    station.continueResult = false;
    test::Exec(*c, "UPDATE \"Data\" SET \"Status\" = 2, \"Printed\" = NULL WHERE \"CardID\" = ?", {cardId});
    database::RowBuffer again = openCard();
    EXPECT_FALSE(PrintCardRecord(PrintModePrint, 0, again, CopyModeCardOnly, {}, {}));
    EXPECT_EQ(station.calls.last(), "AbortDatacardJob");
    EXPECT_EQ(messages.lastText(), "SmartCardContinue");
    EXPECT_TRUE(column("Printed").isNull());
}

// Another workstation holds the card past the lock wait while it is printed
// (on SQLite the file, in a write transaction; on PostgreSQL the row, FOR
// UPDATE): the write-back meets the lock once for the card, not once for each
// of its writes, and the card is told as printed but not recorded, as any
// refused write-back is.
TEST_P(CardPrintJob, AWriteBackBesideAHeldLockWaitsOneLockTimeAndSaysSoOnce)
{
    const bool postgres = GetParam() == test::Engine::PostgreSql;
    constexpr int kLockWait = 1000;
    ASSERT_TRUE(c->setLockWait(kLockWait));
    // A second connection plays the other workstation.
    const std::unique_ptr<database::DbConnection> other = db.open();
    ASSERT_TRUE(other);
    station.kind = MifareEncoderPcsc;
    // The message names MifareID among the columns not saved only when the button writes a chip
    // id.
    const struct
    {
        const char *what;
        QString mifare;
        QString notSaved;
    } cases[] = {
        {"with a chip id", QString("Active=1%1MifareID=Field3%1EncodeMethod=NoPreview%1").arg(FF),
         "MifareID, utskriftsdatum"},
        {"without a chip id", QString("Active=1%1EncodeMethod=NoPreview%1").arg(FF), "utskriftsdatum"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        test::Exec(
            *c,
            "UPDATE \"Data\" SET \"Status\" = 2, \"Printed\" = NULL, \"Field3\" = 'old' WHERE \"CardID\" = ?",
            {cardId});
        PrintButtonLists().PrintButtonMifare = k.mifare + "\t";
        station.calls.clear();
        const std::size_t before = messages.shown().size();
        database::RowBuffer row = openCard();
        // The lock is taken after the card is read, so only the write-back meets it.
        test::Exec(*other, postgres ? "BEGIN" : "BEGIN IMMEDIATE");
        if (postgres)
            test::Exec(*other, "SELECT \"CardID\" FROM \"Data\" WHERE \"CardID\" = ? FOR UPDATE", {cardId});
        const database::LockWaitsMade waitsBefore = c->lockWaitsMade();
        const CardPrintResult r = RunCardPrintJob(PrintModePrint, 0, row, CopyModeCardOnly, {}, {});
        const database::LockWaitsMade waitsAfter = c->lockWaitsMade();
        test::Exec(*other, "ROLLBACK");

        EXPECT_TRUE(r.printed);
        EXPECT_TRUE(r.notRecorded);
        EXPECT_TRUE(station.calls.contains("FinishDatacardJob")) << "the card is printed";
        // Counted as each write is refused, which no load on the machine changes.
        EXPECT_EQ(waitsAfter.whole - waitsBefore.whole, 1)
            << "one lock time for the card, not one for each of its writes";
        EXPECT_EQ(waitsAfter.brief - waitsBefore.brief, 0);
        EXPECT_TRUE(column("Printed").isNull());
        EXPECT_EQ(column("Status").toInt(), 2);
        // Field3 keeps "old", so the chip id was not written either.
        EXPECT_EQ(column("Field3").toString(), "old");
        QStringList told;
        for (std::size_t i = before; i < messages.shown().size(); ++i)
            told << messages.shown()[i].text;
        // Two messages: first the columns not saved with the lock-wait text for 1000 ms, then the
        // failed status change.
        EXPECT_EQ(told, QStringList(
                            {QStringLiteral("Kortet är utskrivet, men %1 kunde inte sparas i posten.\r\n\r\n")
                                     .arg(k.notSaved) +
                                 database::LockWaitText(kLockWait),
                             QStringLiteral("Fel: kunde inte ändra kortstatus.")}));
    }
}

// The whole print through a private CUPS queue whose device is a PDF file.
class CardPrintRoad : public CardPrintJob
{
protected:
    void SetUp() override
    {
        CardPrintJob::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Without a scheduler the road tests cannot run, so they are skipped with the reason.
        if (const QString why = cups.start(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        // Each queue's device writes a PDF file that output() names.
        for (const char *queue : {"CardQueue", "CopyQueue"})
            if (const QString why = cups.addQueue(queue, cups.outputPath(QString(queue) + ".pdf")); !why.isEmpty())
                GTEST_SKIP() << "lpadmin could not create the queue: " << why.toStdString();
        PrintButtonLists().PrintButtonPrinters = "CardQueue\t";
        // The button prints to CardQueue, wraps track 2 in ";S" and "?E", and writes the chip id
        // to Field3.
        PrintButtonLists().PrintButtonMagEncode = QString("Type=Custom%1Start2=;S%1Stop=?E%1\t").arg(FF);
        PrintButtonLists().PrintButtonMifare = QString("Active=1%1MifareID=Field3%1\t").arg(FF);
    }
    void TearDown() override
    {
        // The selected printer is cleared before the base resets the rest of the settings.
        SelectPrinterByName("");
        CardPrintJob::TearDown();
    }
    QString output(const char *queue) const { return cups.outputPath(QString(queue) + ".pdf"); }
    // The offsets table below, on one printer's pages.
    void refusedExactlyWhereWhite(const QString &printer, bool byStation);
    // The scheduler writes the file in the background, so this polls every 50 ms for up to 15 s
    // until it holds a page.
    bool waitFor(const char *queue)
    {
        QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired()) {
            if (PdfPageCount(output(queue)) > 0)
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    PrivateCups cups;
};

TEST_P(CardPrintRoad, ACardIsReadEncodedPrintedWithItsTrackAndRecorded)
{
    database::RowBuffer row = openCard();
    const CardPrintResult r = RunCardPrintJob(PrintModePrint, 0, row, CopyModeCardThenCopy, {}, {});
    EXPECT_TRUE(r.printed) << messages.lastText().toStdString();
    EXPECT_FALSE(r.notRecorded);
    EXPECT_FALSE(r.copyFailed);
    // The station is asked only for the chip id, with the queue's name.
    EXPECT_EQ(station.calls, QStringList({"GetFargoMifareID(CardQueue)"}));
    EXPECT_TRUE(station.valuesAtRead.contains("CardNumber\tCARD42")) << "the chip is written from the record";
    ASSERT_TRUE(waitFor("CardQueue")) << cups.readLog().toStdString();
    // "-" makes pdftotext write to standard output, which RunTool returns.
    const QString text = RunTool("pdftotext", {output("CardQueue"), "-"});
    EXPECT_TRUE(text.contains("Anna Berg")) << text.toStdString();
    // CARD42 sits between the button's start and stop sentinels in the printed text.
    EXPECT_TRUE(text.contains(";SCARD42?E")) << "track 2 between the button's sentinels: " << text.toStdString();
    EXPECT_EQ(column("Status").toInt(), 1);
    EXPECT_EQ(column("Printed").toDateTime().date(), QDate::currentDate());
    EXPECT_EQ(column("Field3").toString(), "04A1B2C3");
    EXPECT_TRUE(messages.shown().empty()) << messages.lastText().toStdString();
}

// The card waiting in a Fargo printer is told in the status window while
// it is drawn, and the print goes on at once: no pass of the event loop is
// made for the window system to show the window.
TEST_P(CardPrintRoad, AFargoCardIsToldWithoutWaitingForTheWindowSystem)
{
    // Counts how often the status window is shown and how many event-loop passes are made for it.
    const vantix::test::StatusWindowShowings showings;
    database::RowBuffer row = openCard();
    const CardPrintResult r = RunCardPrintJob(PrintModePrint, 0, row, CopyModeCardOnly, {}, {});
    EXPECT_TRUE(r.printed) << messages.lastText().toStdString();
    EXPECT_EQ(station.calls, QStringList({"GetFargoMifareID(CardQueue)"}));
    EXPECT_EQ(showings.shown(), 1) << "the waiting card told";
    EXPECT_EQ(showings.passes(), 0) << "passes made to show the status window";
    // No status window is left open once the job returns.
    EXPECT_EQ(database::CurrentStatusWindow(), nullptr);
}

TEST_P(CardPrintRoad, TwoButtonsOnTwoQueuesPrintEachToItsOwn)
{
    PrintButtonLists().PrintButtonNames = "Kort\tKopia\t";
    PrintButtonLists().PrintButtonPrinters = "CardQueue\tCopyQueue\t";
    PrintButtonLists().PrintButtonMifare.clear();
    database::RowBuffer row = openCard();
    // Button 1 prints to its own queue, CopyQueue, with the chip turned off.
    EXPECT_TRUE(PrintCardRecord(PrintModePrint, 0, row, CopyModeCardOnly, {}, {})) << messages.lastText().toStdString();
    EXPECT_TRUE(PrintCardRecord(PrintModePrint, 1, row, CopyModeCardOnly, {}, {})) << messages.lastText().toStdString();
    EXPECT_TRUE(waitFor("CardQueue")) << cups.readLog().toStdString();
    EXPECT_TRUE(waitFor("CopyQueue")) << cups.readLog().toStdString();
}

TEST_P(CardPrintRoad, AFailedCopyLeavesTheCardPrintedAndSaysSo)
{
    PrintButtonLists().PrintButtonCopyPrinters = QString("Printer=NoSuchQueue%1\t").arg(FF);
    // Nej answers the question whether to print the copy on another printer.
    messages.answer(IdNo); // not on another printer
    database::RowBuffer row = openCard();
    const CardPrintResult r = RunCardPrintJob(PrintModePrint, 0, row, CopyModeCardThenCopy, {}, {});
    EXPECT_TRUE(r.printed);
    EXPECT_TRUE(r.copyFailed);
    // The card alone still prints again afterwards.
    EXPECT_TRUE(PrintCardRecord(PrintModePrint, 0, row, CopyModeCardOnly, {}, {}));
    ASSERT_GE(messages.shown().size(), 2u);
    // The first message says the copy's printer was not found; the second mentions the copy.
    EXPECT_TRUE(messages.shown()[0].text.startsWith("Kunde inte hitta skrivare NoSuchQueue."));
    EXPECT_TRUE(messages.shown()[1].text.contains("Kopian")) << messages.shown()[1].text.toStdString();
    EXPECT_EQ(column("Status").toInt(), 1);
    EXPECT_TRUE(waitFor("CardQueue"));
}

// The button's queue deleted while a card is being printed, after its
// printer was chosen by name: before the printer object is made for it,
// before the job is created, and once the job is created. Nothing goes to
// a queue nobody chose (Qt takes a queue it no longer knows for the default
// one); the card is asked about as a printer not found, offering the
// default printer, not the copy printer the card before made current;
// "Nej" prints and records nothing, "Ja" prints it on the default printer.
TEST_P(CardPrintRoad, AQueueGoneBetweenTheChoiceAndTheJobIsAskedAboutAndNothingGoesElsewhere)
{
    // SpareQueue is made the default printer, so it is the one offered in the question.
    ASSERT_EQ(cups.addQueue("SpareQueue", output("SpareQueue")), QString());
    int exitCode = -1;
    RunTool("/usr/sbin/lpadmin", {"-d", "SpareQueue"}, &exitCode);
    ASSERT_EQ(exitCode, 0);
    PrintButtonLists().PrintButtonMifare.clear();
    PrintButtonLists().PrintButtonCopyPrinters = QString("Printer=CopyQueue%1\t").arg(FF);
    // lpstat -W all lists finished and waiting jobs, and each job id begins with "<queue>-", so
    // counting that prefix gives the queue's job count.
    const auto jobs = [](const char *queue) {
        return int(RunTool("lpstat", {"-W", "all", "-o", queue}).count(QString(queue) + "-"));
    };
    const QString question = QStringLiteral("Kunde inte hitta skrivare CardQueue. Vill du fortsätta att "
                                            "skriva ut kortet på skrivare SpareQueue?");
    // The queue is deleted at one of three moments: after it is chosen by name, when the document
    // ends, or once the job is created.
    for (const HandOverStep moment :
         {HandOverStep::PrinterChosen, HandOverStep::DocumentEnded, HandOverStep::JobCreated}) {
        for (const int answer : {IdNo, IdYes}) {
            SCOPED_TRACE(std::to_string(int(moment)) + (answer == IdYes ? ", Ja" : ", Nej"));
            // Added again each round, because the round before deleted it.
            ASSERT_EQ(cups.addQueue("CardQueue", output("CardQueue")), QString());
            // A card before, so that its copy printer is the current one.
            test::Exec(*c, "UPDATE \"Data\" SET \"Status\" = 2, \"Printed\" = NULL WHERE \"CardID\" = ?",
                       {cardId});
            database::RowBuffer before = openCard();
            // A card printed first with its copy makes CopyQueue the current printer; the question
            // must still offer SpareQueue, not CopyQueue.
            ASSERT_TRUE(RunCardPrintJob(PrintModePrint, 0, before, CopyModeCardThenCopy, {}, {}).printed);
            ASSERT_EQ(SelectedPrinterName(), "CopyQueue");
            test::Exec(*c, "UPDATE \"Data\" SET \"Status\" = 2, \"Printed\" = NULL WHERE \"CardID\" = ?",
                       {cardId});
            const int copies = jobs("CopyQueue");
            const int spare = jobs("SpareQueue");
            bool deleted = false;
            // Deletes CardQueue once, at the chosen moment only, and only while it is the selected
            // printer.
            const ScopedHandOverWatch watch([&](HandOverStep step, int, bool &) {
                if (step != moment || deleted || SelectedPrinterName() != "CardQueue")
                    return;
                deleted = true;
                int code = -1;
                RunTool("/usr/sbin/lpadmin", {"-x", "CardQueue"}, &code);
                EXPECT_EQ(code, 0);
            });
            const std::size_t toldBefore = messages.shown().size();
            messages.answer(answer);
            database::RowBuffer row = openCard();
            const CardPrintResult r = RunCardPrintJob(PrintModePrint, 0, row, CopyModeCardThenCopy, {}, {});
            QStringList told;
            for (std::size_t i = toldBefore; i < messages.shown().size(); ++i)
                told << messages.shown()[i].text;
            EXPECT_TRUE(deleted);
            // Exactly one message: the question naming CardQueue as not found and SpareQueue as
            // the offer.
            EXPECT_EQ(told, QStringList{question});
            if (answer == IdNo) {
                EXPECT_FALSE(r.printed);
                EXPECT_EQ(r.stop, RunStop::PrinterDeclined);
                EXPECT_TRUE(column("Printed").isNull());
                EXPECT_EQ(column("Status").toInt(), 2);
                EXPECT_EQ(jobs("SpareQueue"), spare) << "nothing on the default printer";
                EXPECT_EQ(jobs("CopyQueue"), copies) << "nothing on the copy printer";
            } else {
                EXPECT_TRUE(r.printed);
                EXPECT_EQ(r.stop, RunStop::None);
                EXPECT_EQ(column("Printed").toDateTime().date(), QDate::currentDate());
                EXPECT_EQ(column("Status").toInt(), 1);
                EXPECT_EQ(jobs("SpareQueue"), spare + 1) << "the card on the printer the user named";
                EXPECT_EQ(jobs("CopyQueue"), copies + 1) << "the copy on its own printer";
            }
        }
    }
    // The copy printer the default one (the card's queue gone since the
    // last case): the next installed is offered.
    RunTool("/usr/sbin/lpadmin", {"-d", "CopyQueue"}, &exitCode);
    ASSERT_EQ(exitCode, 0);
    const std::size_t toldBefore = messages.shown().size();
    messages.answer(IdNo);
    database::RowBuffer row = openCard();
    // With CopyQueue the default and CardQueue gone, SpareQueue is still the printer offered.
    EXPECT_EQ(RunCardPrintJob(PrintModePrint, 0, row, CopyModeCardThenCopy, {}, {}).stop,
              RunStop::PrinterDeclined);
    ASSERT_EQ(messages.shown().size(), toldBefore + 1);
    EXPECT_EQ(messages.shown().back().text, question);
}

// The card's printer gone and the button's copy printer the only one left
// (a queue named PDF, as a PDF printer package makes): nothing is offered
// in its place, nothing printed or recorded, and the run stops.
TEST_P(CardPrintRoad, AMissingPrinterWithOnlyTheCopyPrinterLeftIsToldAndNothingPrinted)
{
    // A queue named PDF, while both other queues are deleted.
    ASSERT_EQ(cups.addQueue("PDF", output("PDF")), QString());
    int exitCode = -1;
    for (const char *gone : {"CardQueue", "CopyQueue"}) {
        RunTool("/usr/sbin/lpadmin", {"-x", gone}, &exitCode);
        ASSERT_EQ(exitCode, 0) << gone;
    }
    // PDF is then the only printer left, and the button names it as the copy printer.
    ASSERT_EQ(InstalledPrinterNames(), QStringList{"PDF"});
    PrintButtonLists().PrintButtonMifare.clear();
    PrintButtonLists().PrintButtonCopyPrinters = QString("Printer=PDF%1\t").arg(FF);
    // Ja is scripted, so a printer offered in its place would have been taken; nothing printed
    // shows that none was offered.
    messages.answer(IdYes); // were anything offered
    database::RowBuffer row = openCard();
    const CardPrintResult r = RunCardPrintJob(PrintModePrint, 0, row, CopyModeCardThenCopy, {}, {});
    EXPECT_FALSE(r.printed);
    EXPECT_EQ(r.stop, RunStop::NoOtherPrinter);
    QStringList told;
    for (const MessageRequest &m : messages.shown())
        told << m.text;
    EXPECT_EQ(told, QStringList{"Kunde inte hitta skrivare CardQueue, och ingen annan skrivare än kopieskrivaren PDF "
                                "finns. Kortet skrivs inte ut."});
    EXPECT_TRUE(column("Printed").isNull());
    EXPECT_EQ(column("Status").toInt(), 2);
    EXPECT_EQ(RunTool("lpstat", {"-W", "all", "-o", "PDF"}).count("PDF-"), 0) << "nothing on the copy printer";
}

TEST_P(CardPrintRoad, AFailedDateWriteIsReportedWhileTheCardCountsAsPrinted)
{
    // The trigger aborts any update of Printed; this fixture runs on SQLite only.
    test::Exec(*c, "CREATE TRIGGER no_print_date BEFORE UPDATE OF \"Printed\" ON \"Data\" "
             "BEGIN SELECT RAISE(ABORT, 'read-only archive'); END");
    database::RowBuffer row = openCard();
    const CardPrintResult r = RunCardPrintJob(PrintModePrint, 0, row, CopyModeCardOnly, {}, {});
    EXPECT_TRUE(r.printed);
    EXPECT_TRUE(r.notRecorded);
    EXPECT_TRUE(column("Printed").isNull());
    // The status is written apart from the date, so it changes even though the date fails.
    EXPECT_EQ(column("Status").toInt(), 1) << "the status changes all the same";
    ASSERT_FALSE(messages.shown().empty());
    // The first message names the print date as not saved.
    EXPECT_TRUE(messages.shown()[0].text.contains("utskriftsdatum")) << messages.shown()[0].text.toStdString();
    EXPECT_TRUE(waitFor("CardQueue"));
}

// Another workstation writing the file past the lock wait: the printed card
// is told as not recorded in the program's words, not the driver's.
TEST_P(CardPrintRoad, AWriteBackHeldUpByAnotherWorkstationSaysTheLockWait)
{
    QString error;
    const auto other =
        database::DbConnection::Open(database::BuildConnectionSpec(c->database().databaseName(), {}, {}), &error);
    ASSERT_TRUE(other) << error.toStdString();
    // The test connection waits 200 ms on a busy file; the expected message uses LockWaitText's
    // default.
    test::Exec(*c, "PRAGMA busy_timeout = 200");
    database::RowBuffer row = openCard();
    test::Exec(*other, "BEGIN IMMEDIATE");
    const CardPrintResult r = RunCardPrintJob(PrintModePrint, 0, row, CopyModeCardOnly, {}, {});
    test::Exec(*other, "ROLLBACK");
    EXPECT_TRUE(r.printed);
    EXPECT_TRUE(column("Printed").isNull());
    ASSERT_FALSE(messages.shown().empty());
    EXPECT_EQ(messages.shown()[0].text,
              QStringLiteral("Kortet är utskrivet, men MifareID, utskriftsdatum kunde inte sparas i posten.\r\n\r\n") +
                  database::LockWaitText());
    EXPECT_TRUE(waitFor("CardQueue"));
}

TEST_P(CardPrintRoad, ThePrinterTestOffsetShowsTheTestInsteadOfTheCard)
{
    // A top of 998 prints the printer test instead of the card: one message with the test's text,
    // no station call and nothing recorded.
    PrintButtonLists().PrintButtonTopOffsets = "998\t";
    database::RowBuffer row = openCard();
    EXPECT_FALSE(PrintCardRecord(PrintModePrint, 0, row, CopyModeCardThenCopy, {}, {}));
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_TRUE(messages.lastText().contains("RASTERCAPS")) << messages.lastText().toStdString();
    EXPECT_TRUE(station.calls.isEmpty());
    EXPECT_TRUE(column("Printed").isNull());
}

// The non-white pixels of a PDF file's first page rendered at 72 dpi; -1
// when it cannot be rendered.
int InkedPixels(const QString &pdf)
{
    test::TempDir dir;
    // pdftoppm renders page 1 at 72 dpi into page.png; when the file is missing or cannot be
    // rendered, no picture is loaded and -1 is returned.
    RunTool("pdftoppm", {"-png", "-r", "72", "-f", "1", "-l", "1", "-singlefile", pdf, dir.filePath("page")});
    const QImage page(dir.filePath("page.png"));
    if (page.isNull())
        return -1;
    int inked = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QRgb p = page.pixel(x, y);
            // A pixel counts as inked when any channel is below 240.
            inked += qRed(p) < 240 || qGreen(p) < 240 || qBlue(p) < 240;
        }
    return inked;
}

// Layouts without and with an orientation of their own, printed by buttons
// of each orientation with offsets on, partly on and off the page, on the
// PDF printer (the layout's page, never turned), on a CR80 queue (its card
// turned as the job turns it) and through a DataCard printer's chip station
// (on its CR80 queue with margins: the page as the station's printer gives
// it, never turned, the card drawn from the margins). A card is refused,
// told and left unrecorded exactly where the page it is drawn on would be
// white: a printed card's page is rendered, and a refused card's page is
// drawn without the check (by the job alone, or by the station) and
// rendered. The top's 998 and 9982 print nothing and -999 prints at the
// paper's edge (the station's: at its margins), whatever the left.
void CardPrintRoad::refusedExactlyWhereWhite(const QString &printer, bool byStation)
{
    // A filled shape covering the whole layout, so any part of the card on the page leaves ink.
    const char *fill = "typshp\ttop0\tlft0\twid%1\thei%2\tknd0\tbcl255\tpcl-1\t";
    WriteLayout(layouts, "Kort.kvb", {"typcsz\twid86\thei54\t", QString(fill).arg("86", "54")});
    // Ligg is 85,6 x 54 with ori2, and Staende is 54 x 85,6 with ori1.
    WriteLayout(layouts, "Ligg.kvb", {"typcsz\twid85,6\thei54\tori2\t", QString(fill).arg("85,6", "54")});
    WriteLayout(layouts, "Staende.kvb", {"typcsz\twid54\thei85,6\tori1\t", QString(fill).arg("54", "85,6")});
    SimulatedDataCardStation simulated;
    // The simulated DataCard station draws the card through its own page; otherwise the fake
    // station is installed and no chip is used.
    InstallChipStation(byStation ? static_cast<ChipStation *>(&simulated) : &station);
    const QString stationSettings = QString("Active=1%1EncodeMethod=None%1\t").arg(FF);
    PrintButtonLists().PrintButtonMifare = byStation ? stationSettings : QString();
    PrintButtonLists().PrintButtonMagEncode.clear();
    const QString pdf = layouts.filePath("card.pdf");
    const QString queueFile = cups.outputPath(printer + ".pdf");
    const auto queueJobs = [&printer] {
        return int(RunTool("lpstat", {"-W", "all", "-o", printer}).count(printer + "-"));
    };
    // The page of the job's output; -1 when none came.
    const auto printedPage = [&] {
        if (printer == QLatin1String(kPdfPrinterName)) {
            const QStringList written = TakeWrittenPdfFiles();
            return written.size() == 1 ? InkedPixels(written[0]) : -1;
        }
        return PrivateCups::waitForPdf(queueFile) ? InkedPixels(queueFile) : -1;
    };
    const struct
    {
        double left, top;
    } offsets[] = {{2, 3}, {60, 0}, {0, 60}, {-90, 0}, {0, -90}, {0, 998}, {0, 9982}, {200, -999}};
    int refusals = 0;
    int prints = 0;
    for (const char *layout : {"Kort", "Ligg", "Staende"}) {
        for (const int orientation : {0, 1, 2}) {
            for (const auto &o : offsets) {
                SCOPED_TRACE(QStringLiteral("%1 %2 orientation %3 offsets %4, %5")
                                 .arg(printer, layout)
                                 .arg(orientation)
                                 .arg(o.left)
                                 .arg(o.top)
                                 .toStdString());
                test::Exec(*c, "UPDATE \"Data\" SET \"Status\" = 2, \"Printed\" = NULL WHERE \"CardID\" = ?",
                           {cardId});
                QFile::remove(pdf);
                QFile::remove(queueFile);
                // Discards the PDF files written in the case before.
                TakeWrittenPdfFiles();
                PdfSettings() = SetPropValue("Filename", pdf, QString());
                PrintButtonLists().PrintButtonPrinters = printer + "\t";
                PrintButtonLists().PrintButtonFixedLayouts = QString(layout) + "\t";
                PrintButtonLists().PrintButtonLeftOffsets = QString::number(o.left) + "\t";
                PrintButtonLists().PrintButtonTopOffsets = QString::number(o.top) + "\t";
                PrintButtonLists().PrintButtonOrientations = QString::number(orientation) + "\t";
                const int jobsBefore = queueJobs();
                simulated.calls.clear();
                ScriptedMessages said;
                database::RowBuffer row = openCard();
                const CardPrintResult r = RunCardPrintJob(PrintModePrint, 0, row, CopyModeCardThenCopy, {}, {});
                // 998 and 9982 never give the off-page refusal, and nothing is recorded.
                if (o.top == 998 || o.top == 9982) {
                    EXPECT_FALSE(r.printed);
                    EXPECT_NE(r.stop, RunStop::OffPage);
                    EXPECT_FALSE(said.lastText().contains("utanför sidan")) << said.lastText().toStdString();
                    EXPECT_TRUE(column("Printed").isNull());
                    continue;
                }
                if (r.printed) {
                    ++prints;
                    if (byStation) {
                        EXPECT_TRUE(simulated.calls.contains("FinishDatacardJob")) << "drawn by the station";
                    }
                    EXPECT_GT(printedPage(), 0) << "a card printed and recorded shows on its page";
                    EXPECT_EQ(column("Printed").toDateTime().date(), QDate::currentDate());
                    EXPECT_EQ(column("Status").toInt(), 1);
                    continue;
                }
                ++refusals;
                EXPECT_EQ(r.stop, RunStop::OffPage) << said.lastText().toStdString();
                ASSERT_EQ(said.shown().size(), 1u);
                const QString told = said.shown()[0].text;
                // The message names the left edge when the left offset is nonzero, otherwise the
                // top.
                const QString edge = o.left != 0 ? QStringLiteral("Vänsterkant %1").arg(o.left)
                                                 : QStringLiteral("Överkant %1").arg(o.top);
                EXPECT_TRUE(told.startsWith(edge + QStringLiteral(" mm på skrivarknappen Kort lägger kortet "
                                                                  "(layouten %1,")
                                                       .arg(layout)))
                    << told.toStdString();
                EXPECT_TRUE(told.contains(QStringLiteral(") utanför sidan på skrivaren %1, som är ").arg(printer)))
                    << told.toStdString();
                EXPECT_TRUE(told.endsWith(" mm. Kortet skrivs inte ut.")) << told.toStdString();
                EXPECT_TRUE(column("Printed").isNull());
                EXPECT_EQ(column("Status").toInt(), 2);
                EXPECT_FALSE(QFileInfo::exists(pdf)) << "no page made";
                EXPECT_TRUE(simulated.calls.isEmpty()) << "no card fed to the station";
                EXPECT_EQ(queueJobs(), jobsBefore) << "nothing queued";
                // The page the card would have been drawn on, drawn without the check.
                const QString layoutFile = layouts.filePath(QString(layout) + ".kvb");
                // The same page is drawn again without the check, through the station's painter at
                // its resolution or straight to the printer, and it must come out blank; this
                // shows that the refusal was needed.
                if (byStation) {
                    QString uid;
                    ASSERT_TRUE(simulated.ReadAndEncodeDatacardChip(uid, printer, stationSettings, {}, false, true));
                    QPainter *painter = simulated.DataCardPainter();
                    ASSERT_NE(painter, nullptr);
                    SetCallerCanvas(painter, simulated.DataCardResolution());
                    const bool drawn =
                        PrintCardLayout(layoutFile, OutputDatacardPage, orientation, true, 100, o.left, o.top);
                    SetCallerCanvas(nullptr, 0);
                    ASSERT_TRUE(drawn);
                    ASSERT_TRUE(simulated.FinishDatacardJob({}));
                } else {
                    ASSERT_TRUE(SelectPrinterByName(printer));
                    ASSERT_TRUE(PrintCardLayout(layoutFile, OutputPrinter, orientation, true, 100, o.left, o.top));
                }
                EXPECT_EQ(printedPage(), 0) << "refused, but its page would show some of it";
            }
        }
    }
    // Both outcomes were met on the printer's pages.
    EXPECT_GT(refusals, 0);
    EXPECT_GT(prints, 0);
    // Puts the fake station back and clears the PDF setting for the tests after this one.
    InstallChipStation(&station);
    PdfSettings().clear();
}

TEST_P(CardPrintRoad, ACardIsRefusedExactlyWhereThePdfPrintersPageWouldBeWhite)
{
    refusedExactlyWhereWhite(kPdfPrinterName, false);
}

TEST_P(CardPrintRoad, ACardIsRefusedExactlyWhereACr80QueuesPageWouldBeWhite)
{
    refusedExactlyWhereWhite("CardQueue", false);
}

TEST_P(CardPrintRoad, ACardIsRefusedExactlyWhereADataCardStationsPageWouldBeWhite)
{
    // 14 points (4.9 mm) unprintable at each edge of the station's card.
    ASSERT_EQ(cups.addQueue("StationQueue", cups.outputPath("StationQueue.pdf"), "CR80", 243, 153, 14), QString());
    refusedExactlyWhereWhite("StationQueue", true);
}

// A run's cards go to the same printers: what the offsets check asks the
// scheduler about a printer (whether a queue named "PDF" stands in for the
// PDF printer, the default printer while the button names none, a queue's
// or the DataCard station's page) is asked for the run's first card only,
// so that each later card takes no more of the scheduler than printing it
// does. The requests are those the private scheduler logged.
TEST_P(CardPrintRoad, ARunsLaterCardsAskTheSchedulerNoMoreThanPrintingThemTakes)
{
    // PDF and StationQueue are added and stopped, and PDF is made the default printer.
    for (const char *queue : {"PDF", "StationQueue"}) {
        ASSERT_EQ(cups.addQueue(queue, output(queue)), QString()) << queue;
        // Stopped, the queue takes its jobs without running filters beside the test.
        int code = -1;
        RunTool("/usr/sbin/cupsdisable", {queue}, &code);
        ASSERT_EQ(code, 0) << queue;
    }
    int code = -1;
    RunTool("/usr/sbin/lpadmin", {"-d", "PDF"}, &code);
    ASSERT_EQ(code, 0);
    // The requests logged once the scheduler has logged what it answered.
    const auto settled = [this] {
        QStringList now = cups.requests();
        for (int i = 0; i < 20; ++i) {
            QThread::msleep(25);
            const QStringList again = cups.requests();
            if (again.size() == now.size())
                break;
            now = again;
        }
        return now;
    };
    // Returns the requests logged while the step ran.
    const auto requestsDuring = [&settled](const std::function<void()> &step) {
        const qsizetype before = settled().size();
        step();
        return settled().mid(before);
    };
    SimulatedDataCardStation simulated;
    const QString stationSettings = QString("Active=1%1EncodeMethod=None%1\t").arg(FF);
    const QString layoutFile = layouts.filePath("Card.kvb");
    PrintButtonLists().PrintButtonMagEncode.clear();
    const struct
    {
        const char *what;
        QString printer;
        bool station;
    } cases[] = {
        {"the button's queue named PDF", "PDF", false},
        {"the default queue, named PDF, the button naming none", "", false},
        {"a DataCard printer's chip station", "StationQueue", true},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        // The printer is cleared each case, so the run's first card must ask about it again.
        SelectPrinterByName("");
        // The simulated station for the DataCard case, the fake one otherwise.
        InstallChipStation(k.station ? static_cast<ChipStation *>(&simulated) : &station);
        PrintButtonLists().PrintButtonPrinters = k.printer + "\t";
        PrintButtonLists().PrintButtonMifare = k.station ? stationSettings : QString();
        // The card printed as a run's card is, without the check: its
        // printer chosen by name, then the job or the station's job.
        const auto printAlone = [&] {
            // Without the button's check: the printer chosen by name, then the job, or the
            // station's job drawn through its painter.
            if (!k.printer.isEmpty()) {
                ASSERT_TRUE(SelectPrinterByName(k.printer));
            }
            if (!k.station) {
                ASSERT_TRUE(PrintCardJob(layoutFile, OutputPrinter, 0, false, SidesFrontThenBack, true, 100, 0, 0));
                return;
            }
            QString uid;
            ASSERT_TRUE(simulated.ReadAndEncodeDatacardChip(uid, k.printer, stationSettings, {}, true, true));
            SetCallerCanvas(simulated.DataCardPainter(), simulated.DataCardResolution());
            const bool drawn = PrintCardLayout(layoutFile, OutputDatacardPage, 0, true, 100, 0, 0);
            SetCallerCanvas(nullptr, 0);
            ASSERT_TRUE(drawn);
            ASSERT_TRUE(simulated.FinishDatacardJob({}));
        };
        QStringList alone;
        // Printed alone three times, keeping the last count, so requests made only the first time
        // are not counted.
        for (int i = 0; i < 3; ++i)
            alone = requestsDuring(printAlone);
        ASSERT_FALSE(alone.isEmpty()) << "the scheduler's log holds the requests";

        // While run exists, the four jobs below count as one run's cards.
        const CardPrintRun run;
        QList<QStringList> cards;
        for (int i = 0; i < 4; ++i) {
            test::Exec(*c, "UPDATE \"Data\" SET \"Status\" = 2, \"Printed\" = NULL WHERE \"CardID\" = ?", {cardId});
            database::RowBuffer row = openCard();
            cards << requestsDuring([&] {
                const CardPrintResult r = RunCardPrintJob(PrintModePrint, 0, row, CopyModeCardOnly, {}, {});
                EXPECT_TRUE(r.printed) << messages.lastText().toStdString();
            });
        }
        // Only the first card asks more than printing alone takes; each later card asks exactly as
        // much.
        EXPECT_GT(cards[0].size(), alone.size()) << "the first card's check asks\n"
                                                 << cards[0].join('\n').toStdString();
        for (int i = 1; i < cards.size(); ++i)
            EXPECT_EQ(cards[i].size(), alone.size())
                << "card " << i + 1 << ":\n"
                << cards[i].join('\n').toStdString() << "\nprinting it alone:\n"
                << alone.join('\n').toStdString();
    }
    InstallChipStation(&station);
}

// A queue set to refuse jobs: its refusal is the one thing said, the card
// keeps its chip number, print date and status as they were, and its copy
// is not printed.
TEST_P(CardPrintRoad, ACardTheQueueRefusesIsNeitherRecordedNorCopied)
{
    int exitCode = -1;
    // cupsreject makes the queue refuse jobs.
    const QString refusing = RunTool("/usr/sbin/cupsreject", {"CardQueue"}, &exitCode);
    ASSERT_EQ(exitCode, 0) << refusing.toStdString();
    PrintButtonLists().PrintButtonCopyPrinters = QString("Printer=CopyQueue%1\t").arg(FF);
    database::RowBuffer row = openCard();
    const CardPrintResult r = RunCardPrintJob(PrintModePrint, 0, row, CopyModeCardThenCopy, {}, {});
    EXPECT_FALSE(r.printed);
    // Refused by its queue, the card stops as NoDocument, with one message; its chip id, date and
    // status are not written.
    EXPECT_EQ(r.stop, RunStop::NoDocument);
    ASSERT_EQ(messages.shown().size(), 1u) << messages.lastText().toStdString();
    EXPECT_EQ(messages.lastText(), "Skrivaren CardQueue tar inte emot utskrifter.");
    EXPECT_TRUE(column("Printed").isNull());
    EXPECT_EQ(column("Status").toInt(), 2);
    EXPECT_TRUE(column("Field3").isNull());
    // With no queue named, lpstat lists the jobs of all queues, so an empty text means no job
    // anywhere.
    EXPECT_EQ(RunTool("lpstat", {"-W", "all", "-o"}), "") << "no job on either queue";
}

// The printer's chip station fails its three attempts: the card is not
// printed, and that is said once, naming the printer, with the station's
// last reasons; a run stops at it.
// The button's copy printer set to refuse jobs: its refusal is the one
// thing said, the card stays printed and recorded, and the job says a
// printer took no document, so that a run stops there.
TEST_P(CardPrintRoad, ACopyPrinterThatRefusesIsToldOnceAndTheCardStaysPrinted)
{
    int exitCode = -1;
    // Here only the copy's queue refuses jobs.
    const QString refusing = RunTool("/usr/sbin/cupsreject", {"CopyQueue"}, &exitCode);
    ASSERT_EQ(exitCode, 0) << refusing.toStdString();
    PrintButtonLists().PrintButtonCopyPrinters = QString("Printer=CopyQueue%1\t").arg(FF);
    database::RowBuffer row = openCard();
    const CardPrintResult r = RunCardPrintJob(PrintModePrint, 0, row, CopyModeCardThenCopy, {}, {});
    EXPECT_TRUE(r.printed);
    EXPECT_TRUE(r.copyFailed);
    // The card is printed and recorded, yet the copy's refusal makes the job stop as NoDocument.
    EXPECT_EQ(r.stop, RunStop::NoDocument);
    QStringList told;
    for (const MessageRequest &m : messages.shown())
        told << m.text;
    EXPECT_EQ(told, QStringList{"Skrivaren CopyQueue tar inte emot utskrifter."});
    ASSERT_TRUE(waitFor("CardQueue")) << cups.readLog().toStdString();
    EXPECT_EQ(column("Status").toInt(), 1);
    EXPECT_EQ(column("Printed").toDateTime().date(), QDate::currentDate());
    EXPECT_EQ(column("Field3").toString(), "04A1B2C3");
    EXPECT_EQ(RunTool("lpstat", {"-W", "all", "-o", "CopyQueue"}), "") << "no job on the copy's queue";
}

TEST_P(CardPrintRoad, ARefusedChipWriteRejectsTheCardPrintsNothingAndSaysSoOnce)
{
    // The station fails all three attempts.
    station.failures = 3;
    database::RowBuffer row = openCard();
    const CardPrintResult r = RunCardPrintJob(PrintModePrint, 0, row, CopyModeCardThenCopy, {}, {});
    EXPECT_FALSE(r.printed);
    EXPECT_EQ(r.stop, RunStop::ChipUnread);
    EXPECT_EQ(station.calls.size(), 3) << station.calls.join(", ").toStdString();
    ASSERT_EQ(messages.shown().size(), 1u) << messages.lastText().toStdString();
    // One message names the printer and ends with the station's last reasons.
    EXPECT_EQ(messages.lastText(),
              "Chipstationen i skrivaren CardQueue kunde inte läsa kortets chip, så kortet "
              "skrevs inte ut.\r\n\r\nKortet saknas\r\nFel 7");
    // Waits 500 ms, so a job sent by mistake would have had time to write its file.
    QThread::msleep(500);
    EXPECT_FALSE(QFileInfo::exists(output("CardQueue")));
    EXPECT_TRUE(column("Printed").isNull());
    EXPECT_EQ(column("Status").toInt(), 2);
}


} // namespace
} // namespace vantix::printing

// At global scope: the fixtures' own "testing" helpers would hide gtest's.
using vantix::printing::CardPrintJob;
using vantix::printing::CardPrintRoad;
INSTANTIATE_ON_ENGINES(CardPrintJob);
INSTANTIATE_TEST_SUITE_P(Sqlite, CardPrintRoad, ::testing::Values(vantix::test::Engine::Sqlite),
                         vantix::test::EngineName);
