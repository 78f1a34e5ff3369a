/*
 * Tests the print-button settings: the TAB-separated lists in PrintButtonListSet, their encoding
 * for storage and the settings table, deleting a button from every list at once, the texts and row
 * cells shown for a button, and the TdlgPrinterButtons dialog, driven through test::OnNextModal.
 * The fixture copies the global PrintButtonLists() and the two list-mode flags before each test
 * and puts them back after it, so tests that change the globals through the dialog do not affect
 * one another. ThreeButtons gives each button its own item in every list, so a shifted or lost
 * item shows up in whichever list it happens in. ScriptedMessages supplies message-box answers in
 * the order the dialog asks for them.
 */
#include "printing/print_buttons/print_buttons.h"

#include "database/card_database.h"
#include "database/projects/settings_store.h"
#include "foundation/messages/message_sink.h"
#include "foundation/text/property_string.h"
#include "printing/print_buttons/print_button_dialog.h"
#include "printing/print_buttons/print_button_storage.h"
#include "tests/common/temp_dir.h"
#include "tests/database/modal_runner.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace vantix::printing {
namespace {

// Embedded inside items so the tests can check that these characters survive encoding, storage and
// deletion unchanged.
const QChar kButtonsFF{0xFF};
const QChar kButtonsFE{0xFE};

// Three buttons whose every list holds an item of its own.
PrintButtonListSet ThreeButtons()
{
    // Every list ends each item with a TAB, so three buttons give three TAB-terminated items per
    // list.
    PrintButtonListSet lists;
    lists.PrintButtonNames = "A\tB\tC\t";
    lists.PrintButtonPrinters = "PA\tPB\tPC\t";
    lists.PrintButtonFixedLayouts = "LA\tLB\tLC\t";
    lists.PrintButtonLeftOffsets = "1\t2\t3\t";
    lists.PrintButtonTopOffsets = "4\t5\t6\t";
    lists.PrintButtonOrientations = "0\t1\t2\t";
    lists.PrintButtonChangeStatus = "1\t0\t1\t";
    lists.PrintButtonMultiPage = "MA\tMB\tMC\t";
    lists.PrintButtonCopyPrinters = QString("Printer=CA%1\tPrinter=CB%1\tPrinter=CC%1\t").arg(kButtonsFF);
    lists.PrintButtonMifare = QString("Type=A%1\tType=B%1\tType=C%1\t").arg(kButtonsFF);
    // The third item holds a ";", which deletion and storage must keep inside that item instead of
    // treating it as a separator.
    lists.PrintButtonMagEncode = QString("Type=Fargo%1\tType=Zebra%1\tType=Custom%1Start2=~2;%1\t").arg(kButtonsFF);
    // The first two items are empty but still count, so "1" is the third button's item.
    lists.PrintButtonPrePrintImages = "\t\t1\t";
    return lists;
}

// Restores the globals that the dialog and row tests write to, so a failed test cannot leave
// changed lists behind for the next one.
class PrintButtonsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = PrintButtonLists();
        savedAsList = ShowPrintButtonsAsList;
        savedOffered = PrintButtonsListChoiceOffered;
    }
    void TearDown() override
    {
        PrintButtonLists() = saved;
        ShowPrintButtonsAsList = savedAsList;
        PrintButtonsListChoiceOffered = savedOffered;
    }
    PrintButtonListSet saved;
    bool savedAsList = false;
    bool savedOffered = true;
};

// Each list must decode back to itself with the same item count, including lists that hold ";",
// both markers, empty items, or no final TAB ("a\t\tc").
TEST(PrintButtonStorage, ListsWithSemicolonsAndMarkersSurviveAndTheOldFormIsRead)
{
    const QString nested = QString("Type=Custom%1Start1=~1;%1Start2=~2;%1Stop=?%1").arg(kButtonsFF);
    const QStringList lists{
        "Print;copy\tSecond\t",
        "\t\t" + nested + "\t",
        QString("Printer=Card%1MagEncoder=Start2=~2;%2Active=1%2%1\t").arg(kButtonsFF).arg(kButtonsFE),
        "TabList;x\t",
        "a\t\tc",
    };
    for (const QString &list : lists) {
        const QString stored = EncodePrintButtonList(list);
        EXPECT_EQ(DecodePrintButtonList(stored), list);
        EXPECT_EQ(CountItems(DecodePrintButtonList(stored)), CountItems(list));
    }
    // Empty input stays empty in both directions, with no separator added.
    EXPECT_EQ(EncodePrintButtonList(""), "");
    EXPECT_EQ(DecodePrintButtonList(""), "");
    // The form earlier versions wrote: TABs as ";".
    EXPECT_EQ(DecodePrintButtonList("Kort;Kopia;"), "Kort\tKopia\t");
    // The encoded form of "TabList;x\t" round-trips above, while the raw text "TabList;x;" is read
    // as the old form, so the decoder tells the two stored forms apart.
    EXPECT_EQ(DecodePrintButtonList("TabList;x;"), "TabList\tx\t");
}

// Writes each named list to the "Printbuttons" section and reads it back, so every name in
// PrintButtonSettingNames must map to a list through PrintButtonListOf.
TEST(PrintButtonStorage, EveryStoredListRoundTripsThroughTheSettingsTable)
{
    test::TempDir dir;
    ScriptedMessages messages;
    database::CardDatabase cards;
    cards.databaseName = dir.write("db.sqlite", {});
    ASSERT_TRUE(cards.OpenCardDatabase(false)) << messages.lastText().toStdString();
    PrintButtonListSet lists = ThreeButtons();
    // A name with "&&" and ";" checks that the stored text needs no escaping beyond what
    // EncodePrintButtonList adds.
    lists.PrintButtonNames = "Print && copy;\tB\tC\t";
    lists.PrintButtonMultiPage.clear(); // kept in memory only
    {
        database::SettingsStore store(*cards.connection(), "PC-1");
        // The writes go inside one settings batch, which EndSettingsBatch closes before the second
        // store reads them.
        ASSERT_TRUE(store.BeginSettingsBatch());
        for (const QString &name : PrintButtonSettingNames())
            ASSERT_TRUE(store.SetSetting("Printbuttons", name, EncodePrintButtonList(*PrintButtonListOf(lists, name))));
        store.EndSettingsBatch();
    }
    PrintButtonListSet read;
    database::SettingsStore store(*cards.connection(), "PC-1");
    for (const QString &name : PrintButtonSettingNames())
        *PrintButtonListOf(read, name) = DecodePrintButtonList(store.GetSettingValue("Printbuttons", name));
    EXPECT_EQ(read, lists);
    // The lookup matches "pre PRINT images" to the pre-print images list; a name it does not know
    // gives nullptr, which callers must check before dereferencing.
    EXPECT_EQ(PrintButtonListOf(read, "pre PRINT images"), &read.PrintButtonPrePrintImages);
    EXPECT_EQ(PrintButtonListOf(read, "List"), nullptr);
}

TEST_F(PrintButtonsTest, DeletingAButtonKeepsEveryLaterButtonsOwnSettings)
{
    PrintButtonListSet lists = ThreeButtons();
    // Removing button 1 (B) should move C's item from index 2 to index 1 in every list, not just
    // in the names.
    DeletePrintButton(lists, 1);
    EXPECT_EQ(CountPrintButtons(lists), 2);
    EXPECT_EQ(GetItem(1, lists.PrintButtonNames), "C");
    EXPECT_EQ(GetItem(1, lists.PrintButtonMagEncode), QString("Type=Custom%1Start2=~2;%1").arg(kButtonsFF));
    EXPECT_EQ(GetItem(1, lists.PrintButtonMifare), QString("Type=C%1").arg(kButtonsFF));
    EXPECT_EQ(GetItem(1, lists.PrintButtonPrePrintImages), "1");
    EXPECT_EQ(GetItem(0, lists.PrintButtonCopyPrinters), QString("Printer=CA%1").arg(kButtonsFF));

    // A list shorter than the names loses nothing of its own.
    PrintButtonListSet shorter = ThreeButtons();
    // The pre-print images list has only one item here, so deleting index 2 has nothing to remove
    // from it and must leave its "1" in place.
    shorter.PrintButtonPrePrintImages = "1\t";
    DeletePrintButton(shorter, 2);
    EXPECT_EQ(GetItem(0, shorter.PrintButtonPrePrintImages), "1");
}

TEST(PrintButtonTexts, CaptionsOrientationsAndTheHttpPrinter)
{
    // "&&" becomes a single "&" and a lone "&" is dropped, so the caption shows no accelerator
    // marker.
    EXPECT_EQ(PrintButtonCaption("Print && copy"), "Print & copy");
    EXPECT_EQ(PrintButtonCaption("&Print"), "Print");
    // An unknown orientation ("7") and an empty one both fall back to the "0" caption.
    for (const auto &[orientation, caption] : std::vector<std::pair<QString, QString>>{
             {"0", "Skrivare"}, {"1", "Stående"}, {"2", "Liggande"}, {"7", "Skrivare"}, {"", "Skrivare"}})
        EXPECT_EQ(OrientationCaption(orientation), caption) << orientation.toStdString();

    struct Case
    {
        QString printer;
        bool use;
        QString address;
        QString port;
    };
    // "HTTP@" with nothing after it means no proxy; "host:port" splits at the colon; each case
    // must give back the same text when rebuilt.
    for (const Case &c : {Case{"HTTP@", false, "", ""}, Case{"HTTP@proxy.lan", true, "proxy.lan", ""},
                          Case{"HTTP@proxy.lan:8080", true, "proxy.lan", "8080"}}) {
        EXPECT_TRUE(IsHttpPrinter(c.printer));
        const HttpProxy proxy = ParseHttpPrinter(c.printer);
        EXPECT_EQ(proxy.use, c.use);
        EXPECT_EQ(proxy.address, c.address);
        EXPECT_EQ(proxy.port, c.port);
        EXPECT_EQ(HttpPrinterText(proxy), c.printer);
    }
    // The "HTTP@" prefix must match exactly, so "http@x" is not an HTTP printer.
    EXPECT_FALSE(IsHttpPrinter("http@x"));
    EXPECT_FALSE(IsHttpPrinter("Card printer"));
    // When use is false, the address and port are dropped from the text.
    EXPECT_EQ(HttpPrinterText({false, "kept", "1"}), "HTTP@");
}

TEST_F(PrintButtonsTest, RowsShowTheSendTextTheCopyPrinterAndTheirImage)
{
    PrintButtonLists() = ThreeButtons();
    // The three printers are HTTP, a network share path and a local name, so each row gets a
    // different image.
    PrintButtonLists().PrintButtonPrinters = "HTTP@proxy:81\t\\\\server\\cards\tLocal\t";
    const PrintButtonRow http = PrintButtonRowOf(0, false);
    // For the HTTP printer, the first cell shows the send text instead of the printer string, and
    // cell 3 is left empty.
    EXPECT_EQ(http.cells[0], "Skicka till Morvane");
    EXPECT_EQ(http.cells[3], "");
    EXPECT_EQ(http.image, 4);
    const PrintButtonRow network = PrintButtonRowOf(1, false);
    EXPECT_EQ(network.cells, QStringList({"\\\\server\\cards", "2", "5", "Stående", "LB", "Nej", "CB", "MB", "B"}));
    EXPECT_EQ(network.image, 3);
    // The same row shows image 3 when the second argument is false and image 1 when it is true.
    EXPECT_EQ(PrintButtonRowOf(1, true).image, 1);
    EXPECT_EQ(PrintButtonRowOf(2, false).image, 0);
    // ChangeStatus "1" shows as "Ja"; button B's "0" shows as "Nej" in the row above.
    EXPECT_EQ(PrintButtonRowOf(2, false).cells[5], "Ja");
}

TEST(PrintButtonsClosing, TheListFlagChangesOnlyThroughTheOfferedBox)
{
    struct Case
    {
        bool changed, offered, checked, before, result, after;
    };
    // If the box is not offered, the flag stays and the result is `changed`. If it is offered, the
    // flag takes the box's value, and the result is true when that value differs from before or
    // `changed` is set. Example: offered, unchecked, before true gives result true and flag false.
    for (const Case &c : {Case{false, false, false, true, false, true}, Case{true, false, false, true, true, true},
                          Case{false, true, true, true, false, true}, Case{false, true, false, true, true, false},
                          Case{false, true, true, false, true, true}, Case{true, true, true, true, true, true}}) {
        bool flag = c.before;
        EXPECT_EQ(ClosePrintButtonsResult(c.changed, c.offered, c.checked, flag), c.result);
        EXPECT_EQ(flag, c.after);
    }
}

TEST_F(PrintButtonsTest, ClosingWithoutTheBoxOfferedKeepsListMode)
{
    PrintButtonLists() = ThreeButtons();
    ShowPrintButtonsAsList = true;
    // With the choice not offered, the box stays hidden, and accepting with nothing changed
    // returns false and keeps list mode.
    PrintButtonsListChoiceOffered = false;
    test::OnNextModal([](QDialog *dialog) {
        auto *buttons = static_cast<TdlgPrinterButtons *>(dialog);
        EXPECT_FALSE(buttons->listBox()->isVisible());
        EXPECT_EQ(buttons->buttonList()->topLevelItemCount(), 3);
        dialog->accept();
    });
    EXPECT_FALSE(EditPrinterButtons({}));
    EXPECT_TRUE(ShowPrintButtonsAsList);

    // Once offered, the box starts out showing the current flag. Unchecking it and closing with
    // reject still clears the flag and makes the call return true.
    PrintButtonsListChoiceOffered = true;
    test::OnNextModal([](QDialog *dialog) {
        auto *box = static_cast<TdlgPrinterButtons *>(dialog)->listBox();
        EXPECT_TRUE(box->isChecked());
        box->setChecked(false);
        dialog->reject(); // the close box counts as closing too
    });
    EXPECT_TRUE(EditPrinterButtons({}));
    EXPECT_FALSE(ShowPrintButtonsAsList);
}

TEST_F(PrintButtonsTest, TheDialogHidesColumnsAndRefusesToDeleteTheLastButton)
{
    PrintButtonLists() = ThreeButtons();
    PrintButtonLists().PrintButtonNames = "Print && copy\t&Second\tThird\t";
    PrintButtonEditFlags flags;
    flags.showCopy = false;
    // The answers are No, Yes and Yes for the three delete questions; deleting the last row asks
    // nothing and shows a fourth message instead.
    ScriptedMessages messages({IdNo, IdYes, IdYes});
    test::OnNextModal([](QDialog *dialog) {
        auto *buttons = static_cast<TdlgPrinterButtons *>(dialog);
        QTreeWidget *list = buttons->buttonList();
        EXPECT_EQ(list->topLevelItem(0)->text(0), "Print & copy");
        EXPECT_EQ(list->topLevelItem(1)->text(0), "Second");
        // With showCopy false, columns 7 to 9 are hidden while the status column stays visible.
        EXPECT_TRUE(list->isColumnHidden(7));  // Kopia
        EXPECT_TRUE(list->isColumnHidden(8));  // Multi
        EXPECT_TRUE(list->isColumnHidden(9));  // Mifare
        EXPECT_FALSE(list->isColumnHidden(6)); // Status
        EXPECT_EQ(list->columnWidth(1), 120);
        // The dialog opens with the first row selected.
        EXPECT_TRUE(list->topLevelItem(0)->isSelected());
        list->setCurrentItem(list->topLevelItem(1));
        buttons->deleteAction()->trigger(); // answered No
        EXPECT_EQ(list->topLevelItemCount(), 3);
        buttons->deleteAction()->trigger(); // Yes
        EXPECT_EQ(list->topLevelItemCount(), 2);
        list->setCurrentItem(list->topLevelItem(0));
        // Deletes "Print & copy" using the third answer, which leaves only "Third".
        buttons->deleteAction()->trigger();
        EXPECT_EQ(list->topLevelItemCount(), 1);
        buttons->deleteAction()->trigger(); // the last one stays
        EXPECT_EQ(list->topLevelItemCount(), 1);
        dialog->accept();
    });
    EXPECT_TRUE(EditPrinterButtons(flags));
    ASSERT_EQ(messages.shown().size(), 4u);
    EXPECT_EQ(messages.lastText(), "Minst en skrivare måste finnas kvar");
    // Accepting writes the dialog's single remaining row back to the globals, with every list
    // shortened to match.
    EXPECT_EQ(CountPrintButtons(PrintButtonLists()), 1);
    EXPECT_EQ(GetItem(0, PrintButtonLists().PrintButtonNames), "Third");
    EXPECT_EQ(GetItem(0, PrintButtonLists().PrintButtonMagEncode), QString("Type=Custom%1Start2=~2;%1").arg(kButtonsFF));
}

TEST_F(PrintButtonsTest, AddingAButtonAppendsItsRow)
{
    PrintButtonLists() = ThreeButtons();
    test::OnNextModal([](QDialog *dialog) {
        auto *buttons = static_cast<TdlgPrinterButtons *>(dialog);
        // The editor opens as a nested modal while the list dialog is running, so its handler has
        // to be queued before the add action is triggered.
        test::OnNextModal([](QDialog *editor) {
            EXPECT_EQ(editor->windowTitle(), "Ny Skrivarknapp");
            auto *name = editor->findChild<QLineEdit *>("edName");
            // The proposed name numbers the new button one past the three that already exist.
            EXPECT_EQ(name->text(), "Skrivare 4");
            name->setText("&Fourth");
            editor->accept();
        });
        buttons->addAction()->trigger();
        QTreeWidget *list = buttons->buttonList();
        ASSERT_EQ(list->topLevelItemCount(), 4);
        EXPECT_EQ(list->topLevelItem(3)->text(0), "Fourth");
        EXPECT_TRUE(list->topLevelItem(3)->isSelected());
        dialog->accept();
    });
    EXPECT_TRUE(EditPrinterButtons({}));
    // The stored name keeps its "&", while the row above shows the caption without it; a new
    // button's status defaults to "0".
    EXPECT_EQ(GetItem(3, PrintButtonLists().PrintButtonNames), "&Fourth");
    EXPECT_EQ(GetItem(3, PrintButtonLists().PrintButtonChangeStatus), "0");
}

} // namespace
} // namespace vantix::printing
