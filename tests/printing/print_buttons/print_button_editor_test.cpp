/*
 * Drives the print button editor dialog and its helper dialogs end to end, through the global
 * button lists, the layout folder and the callbacks these tests set and restore. Each dialog test
 * stores one button, queues a handler with test::OnNextModal that inspects or edits the dialog's
 * widgets and closes it, then calls EditPrinterButton or EditPrinterButtonText and checks what was
 * written back. The fixture saves the global lists and layout directory in SetUp and puts them
 * back in TearDown, so each test may overwrite them freely. Tests that need real printer queues
 * run against a private CUPS scheduler and are skipped when it cannot be started.
 */
#include "printing/print_buttons/print_button_editor.h"

#include "foundation/system/client_info.h"
#include "foundation/messages/message_sink.h"
#include "foundation/text/property_string.h"
#include "foundation/controls/radio_group.h"
#include "printing/layouts/layout_editor_entry.h"
#include "printing/layouts/layout_queries.h"
#include "printing/layouts/open_layout_dialog.h"
#include "printing/engine/print_engine.h"
#include "printing/stripe_settings/stripe_settings_dialog.h"
#include "printing/printers/printer_selection.h"
#include "tests/database/modal_runner.h"
#include "tests/printing/card_fixture.h"
#include "tests/printing/chip_station_fakes.h"
#include "tests/printing/private_cups.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace vantix::printing {
namespace {

using namespace vantix::printing::testing;

// Separator between the properties packed into a single list item, so that an item can hold
// several settings without a tab.
const QChar kEditorFF{0xFF};
// Separator one level deeper, for a property set nested inside an item that is already packed with
// kEditorFF.
const QChar kEditorFE{0xFE};

// Every flag on, so that every tab and panel is offered.
PrintButtonEditFlags AllFlags()
{
    // Starts from the default flags and turns on only these four, so any other flag keeps its
    // default.
    PrintButtonEditFlags flags;
    flags.showMultiPage = true;
    flags.showHttp = true;
    flags.showMifare = true;
    flags.showMagEncode = true;
    return flags;
}

void ClickOk(QDialog *dialog)
{
    // The OK button is found by its object name, so the dialog's validation runs exactly as for a
    // user's click.
    dialog->findChild<QPushButton *>("btOK")->click();
}

class PrintButtonEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The button lists and the layout directory are process-wide, so they are saved here and
        // restored in TearDown.
        saved = PrintButtonLists();
        savedDirectory = LayoutDirectory();
        // The .kvb layouts are card layouts; the .kvl and .kvm files check that only the right
        // kind reaches each list.
        WriteLayout(dir, "Staff.kvb", {"typcsz\twid86\thei54\t"});
        WriteLayout(dir, "Visitor.kvb", {"typcsz\twid86\thei54\t"});
        WriteLayout(dir, "Invoice.kvl", {"typcsz\twid210\thei297\t"});
        WriteLayout(dir, "Sheet.kvm", {"typcsz\twid210\thei297\t"});
        // The dialog reads its layouts from this directory, so it only sees the four files written
        // above.
        LayoutDirectory() = dir.path();
        // Replaces the chip settings dialog with a callback that sets the type and reports
        // success, so clicking the chip edit button opens no window.
        EditMifareSettingsCallback = [](QString &settings) {
            settings = SetPropValue("Type", "Desfire", settings);
            return true;
        };
    }
    void TearDown() override
    {
        PrintButtonLists() = saved;
        LayoutDirectory() = savedDirectory;
        EditMifareSettingsCallback = nullptr;
        // Drops layouts read from the temporary directory, which is removed with the fixture.
        FreeLayoutCache();
    }
    // One button with a value in every list; the copy on printer copyPrinter.
    static PrintButtonListSet Button(const QString &printer, const QString &copyPrinter)
    {
        PrintButtonListSet lists;
        // Every list holds one item ending in a tab, so index 0 is the only button.
        lists.PrintButtonNames = "Cards\t";
        lists.PrintButtonPrinters = printer + '\t';
        lists.PrintButtonFixedLayouts = "Staff\t";
        lists.PrintButtonLeftOffsets = "1,5\t";
        lists.PrintButtonTopOffsets = "-2\t";
        lists.PrintButtonOrientations = "2\t";
        lists.PrintButtonChangeStatus = "1\t";
        lists.PrintButtonMultiPage = "Sheet\t";
        // The arg calls fill %1 with kEditorFF, %2 with kEditorFE and %3 with copyPrinter, so the
        // magnetic stripe settings nest one level inside the copy item.
        lists.PrintButtonCopyPrinters =
            QString("Printer=%3%1Left=2%1Orient=1%1Layout=Visitor%1MultiPage=Other%1MagEncoder=Type=Zebra%2Active=1%2%1\t")
                .arg(kEditorFF)
                .arg(kEditorFE)
                .arg(copyPrinter);
        lists.PrintButtonMifare = QString("Type=Omnikey%1Active=1%1\t").arg(kEditorFF);
        lists.PrintButtonMagEncode = QString("Type=Fargo%1Active=1%1\t").arg(kEditorFF);
        lists.PrintButtonPrePrintImages = "1\t";
        return lists;
    }
    test::TempDir dir;
    PrintButtonListSet saved;
    QString savedDirectory;
};

// The same with a private CUPS scheduler offering the printers CardA and CardB.
class PrintButtonEditorWithPrinters : public PrintButtonEditor
{
protected:
    void SetUp() override
    {
        PrintButtonEditor::SetUp();
        // A scheduler that cannot start skips the test rather than failing it, since the queues
        // are needed for every check.
        if (const QString why = cups.start(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        // Each queue writes its jobs as a PDF file into the scheduler's output directory.
        for (const char *name : {"CardA", "CardB"})
            if (const QString why = cups.addQueue(name, cups.outputPath(QString(name) + ".pdf")); !why.isEmpty())
                GTEST_SKIP() << "lpadmin could not create the queue: " << why.toStdString();
    }
    PrivateCups cups;
};

TEST_F(PrintButtonEditorWithPrinters, EveryTabShowsTheStoredButtonAndOkKeepsIt)
{
    // Neither printer is installed, so both are shown as unavailable choices and must still be
    // written back unchanged.
    PrintButtonLists() = Button("Gone", "Old copier");
    const PrintButtonListSet before = PrintButtonLists();
    test::OnNextModal([](QDialog *dialog) {
        auto *d = static_cast<TdlgEditPrinterButton *>(dialog);
        EXPECT_EQ(dialog->windowTitle(), "Ändra Skrivarknapp");
        EXPECT_EQ(d->nameEdit()->text(), "Cards");
        const PrintTargetWidgets &own = d->own();
        // A printer that is not installed stays chosen, with the marker appended to its name.
        EXPECT_EQ(own.printer->currentText(), "Gone (ej tillgänglig)");
        QStringList printers;
        for (int i = 0; i < own.printer->count(); ++i)
            printers << own.printer->itemText(i);
        // The program's own PDF printer is installed everywhere.
        EXPECT_EQ(printers, QStringList({"CardA", "CardB", "PDF", "Gone (ej tillgänglig)", "Skicka till Morvane"}));
        // The stacked page follows the printer kind; a missing printer still shows the printer
        // page.
        EXPECT_EQ(own.pages->currentWidget()->objectName(), "Printer");
        EXPECT_EQ(own.layout->currentText(), "Staff");
        EXPECT_EQ(own.left->text(), "1,5");
        EXPECT_EQ(own.top->text(), "-2");
        // Orientation index 2 is stored as "2" in Button().
        EXPECT_EQ(own.orientation->itemIndex(), 2);
        for (QRadioButton *item : own.orientation->findChildren<QRadioButton *>())
            EXPECT_FALSE(item->icon().isNull());
        EXPECT_EQ(own.mould->currentText(), "Sheet");
        EXPECT_EQ(own.stripe.type->text(), "Fargo");
        EXPECT_EQ(own.chip.type->text(), "Omnikey");
        EXPECT_TRUE(own.chip.edit->isEnabled());
        EXPECT_TRUE(d->statusBox()->isChecked());

        // The copy's widgets are read after its tab is shown, since an unused copy only takes
        // values when the tab opens.
        d->tabs()->setCurrentIndex(1);
        const PrintTargetWidgets &copy = d->copy();
        EXPECT_EQ(copy.printer->itemText(0), "(Används ej)");
        // Index 0 of the copy's printer list is the not-used choice; the stored copy printer is
        // named even though it is missing.
        EXPECT_EQ(copy.printer->currentText(), "Old copier (ej tillgänglig)");
        EXPECT_TRUE(copy.offsets->isEnabled());
        EXPECT_EQ(copy.left->text(), "2");
        // The copy item stores no Top, so its field shows 0.
        EXPECT_EQ(copy.top->text(), "0");
        EXPECT_EQ(copy.orientation->itemIndex(), 1);
        EXPECT_EQ(copy.layout->currentText(), "Visitor");
        // A mould that does not exist is kept as a choice with the missing marker.
        EXPECT_EQ(copy.mould->currentText(), "Other (ej tillgänglig)");
        EXPECT_EQ(copy.stripe.type->text(), "Zebra");
        ClickOk(dialog);
    });
    // 0 means the dialog was accepted; the lists must compare equal to what was stored, so reading
    // and writing every field round-trips.
    EXPECT_EQ(EditPrinterButton(0, AllFlags()), 0);
    EXPECT_EQ(PrintButtonLists(), before);
}

TEST_F(PrintButtonEditorWithPrinters, ChangesOnEveryTabAreStored)
{
    // The lower-case printer name is matched to the installed CardB queue.
    PrintButtonLists() = Button("cardb", "CardA");
    test::OnNextModal([](QDialog *dialog) {
        auto *d = static_cast<TdlgEditPrinterButton *>(dialog);
        const PrintTargetWidgets &own = d->own();
        EXPECT_EQ(own.printer->currentText(), "CardB");
        d->nameEdit()->setText("Visitors");
        own.printer->setCurrentText("CardA");
        own.layout->setCurrentText("Visitor");
        own.left->setText("0.99");
        own.top->setText("9982");
        own.orientation->setItemIndex(1);
        own.mould->setCurrentIndex(0);
        d->statusBox()->setChecked(false);
        // Queued before the click so the stripe settings dialog is answered when the edit button
        // opens it.
        test::OnNextModal([](QDialog *stripe) {
            static_cast<TdlgMagEncoderSettings *>(stripe)->typeCombo()->setCurrentText("Zebra");
            stripe->accept();
        });
        own.stripe.edit->click();
        EXPECT_EQ(own.stripe.type->text(), "Zebra");
        // The chip edit uses the callback from SetUp, which sets the type shown here.
        own.chip.edit->click();
        EXPECT_EQ(own.chip.type->text(), "Desfire");

        d->tabs()->setCurrentIndex(1);
        const PrintTargetWidgets &copy = d->copy();
        copy.printer->setCurrentText("CardB");
        copy.top->setText("-999");
        copy.orientation->setItemIndex(0);
        copy.mould->setCurrentText("Sheet");
        ClickOk(dialog);
    });
    ASSERT_EQ(EditPrinterButton(0, AllFlags()), 0);
    const PrintButtonListSet &lists = PrintButtonLists();
    // Every list item reflects the change made on the own tab.
    EXPECT_EQ(GetItem(0, lists.PrintButtonNames), "Visitors");
    EXPECT_EQ(GetItem(0, lists.PrintButtonPrinters), "CardA");
    EXPECT_EQ(GetItem(0, lists.PrintButtonFixedLayouts), "Visitor");
    EXPECT_EQ(GetItem(0, lists.PrintButtonLeftOffsets), "0.99");
    EXPECT_EQ(GetItem(0, lists.PrintButtonTopOffsets), "9982");
    EXPECT_EQ(GetItem(0, lists.PrintButtonOrientations), "1");
    // Mould index 0 is the empty choice, so the multi-page item is stored empty.
    EXPECT_EQ(GetItem(0, lists.PrintButtonMultiPage), "");
    EXPECT_EQ(GetItem(0, lists.PrintButtonChangeStatus), "0");
    EXPECT_EQ(GetItem(0, lists.PrintButtonMagEncode), QString("Type=Zebra%1Active=1%1").arg(kEditorFF));
    EXPECT_EQ(GetItem(0, lists.PrintButtonMifare), QString("Type=Desfire%1Active=1%1").arg(kEditorFF));
    EXPECT_EQ(GetItem(0, lists.PrintButtonPrePrintImages), "1");
    // Orient is left out of the copy item because index 0 was chosen; Left=2 survives from the
    // stored item and Top=-999 is added.
    EXPECT_EQ(GetItem(0, lists.PrintButtonCopyPrinters),
              QString("Printer=CardB%1Left=2%1Top=-999%1Layout=Visitor%1MultiPage=Sheet%1MagEncoder=Type=Zebra%2Active=1%2%1")
                  .arg(kEditorFF)
                  .arg(kEditorFE));
}

TEST_F(PrintButtonEditor, OffsetsThatAreNotNumbersKeepTheDialogOpen)
{
    PrintButtonLists() = Button("Gone", "Old copier");
    // Records the message boxes the dialog shows instead of waiting for a user.
    ScriptedMessages messages;
    test::OnNextModal([&messages](QDialog *dialog) {
        auto *d = static_cast<TdlgEditPrinterButton *>(dialog);
        // A unit after the number is not an offset, so OK must show a message and keep the dialog
        // open.
        d->own().left->setText("12mm");
        ClickOk(dialog);
        EXPECT_TRUE(dialog->isVisible());
        ASSERT_EQ(messages.shown().size(), 1u);
        EXPECT_EQ(messages.lastText(), "Korrigeringen anges i millimeter som ett tal, till exempel 1,5 eller -2");
        // The comma decimal separator is accepted.
        d->own().left->setText("12,5");
        // An empty copy offset is rejected too, and the dialog switches to the copy's tab to show
        // it.
        d->copy().top->setText("");
        ClickOk(dialog);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(d->tabs()->currentIndex(), 1); // the copy's field is shown
        EXPECT_EQ(messages.shown().size(), 2u);
        // A leading plus sign is accepted, and the stored value keeps it.
        d->copy().top->setText("+1");
        ClickOk(dialog);
    });
    ASSERT_EQ(EditPrinterButton(0, AllFlags()), 0);
    EXPECT_EQ(GetItem(0, PrintButtonLists().PrintButtonLeftOffsets), "12,5");
    // The copy item is unpacked from its kEditorFF separators before its Top property is read.
    EXPECT_EQ(GetPropValue("Top", UnpackSettings(GetItem(0, PrintButtonLists().PrintButtonCopyPrinters), kEditorFF)), "+1");
}

// Where a fixed card layout is chosen the page of the printer chosen is
// known as the print job measures it: an offset that puts nothing of the
// card on it would print blank cards, so the dialog stays open naming the
// field, its range and the page measured. The PDF printer's page is the
// layout's own, never turned, so a portrait button prints an offset that
// a turned page would not show. Without a fixed layout the offset is
// stored as typed.
TEST_F(PrintButtonEditor, OffsetsPastThePrintersPageKeepTheDialogOpen)
{
    // Both targets use the program's PDF printer, whose page is taken from the layout.
    PrintButtonLists() = Button(kPdfPrinterName, kPdfPrinterName);
    // Visitor is rewritten narrower than Staff, so the limits for the copy differ from those for
    // the button.
    WriteLayout(dir, "Visitor.kvb", {"typcsz\twid85,6\thei54\t"});
    ScriptedMessages messages;
    test::OnNextModal([&messages](QDialog *dialog) {
        auto *d = static_cast<TdlgEditPrinterButton *>(dialog);
        // 54 mm down puts the whole 54 mm high Staff card below the page, so the message gives the
        // top limits and the page size.
        d->own().top->setText("54");
        ClickOk(dialog);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(d->tabs()->currentIndex(), 0);
        EXPECT_EQ(messages.lastText(), QString::fromUtf8("Överkant ska vara större än -54 och mindre än 53,9 millimeter: "
                                                         "layouten Staff är 86 x 54 mm och sidan på skrivaren PDF är "
                                                         "86,1 x 54 mm."));
        d->own().top->setText("53,5");
        // -85,6 is exactly the negative layout width, at the limit and so still rejected, since
        // the bounds are exclusive.
        d->copy().left->setText("-85,6");
        ClickOk(dialog);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(d->tabs()->currentIndex(), 1);
        EXPECT_EQ(messages.lastText(), QString::fromUtf8("Vänsterkant ska vara större än -85,6 och mindre än 85,7 "
                                                         "millimeter: layouten Visitor är 85,6 x 54 mm och sidan på "
                                                         "skrivaren PDF är 85,7 x 54 mm."));
        EXPECT_EQ(messages.shown().size(), 2u);
        // The copy prints portrait ("Stående"), on the PDF printer's unturned
        // page: 60 mm shows a part of the card.
        d->copy().left->setText("60");
        // With the record's own layout no page is known, so 500 is no longer checked and is stored
        // as typed.
        d->own().layout->setCurrentIndex(0); // the record's layout: its page is not known here
        d->own().left->setText("500");
        ClickOk(dialog);
    });
    ASSERT_EQ(EditPrinterButton(0, AllFlags()), 0);
    // No third message was shown: the final OK passed.
    EXPECT_EQ(messages.shown().size(), 2u);
    EXPECT_EQ(GetItem(0, PrintButtonLists().PrintButtonTopOffsets), "53,5");
    EXPECT_EQ(GetItem(0, PrintButtonLists().PrintButtonLeftOffsets), "500");
    EXPECT_EQ(GetPropValue("Left", UnpackSettings(GetItem(0, PrintButtonLists().PrintButtonCopyPrinters), kEditorFF)),
              "60");
}

// On a queue the page measured is the queue's paper turned as the job turns
// it: the CR80 card (243 x 153 points) printed "Liggande" is 54 mm wide, so
// 60 mm puts the card beside it, while printed "Stående" it shows a part.
TEST_F(PrintButtonEditorWithPrinters, OffsetsAreMeasuredOnTheQueuesTurnedPage)
{
    PrintButtonLists() = Button("CardA", "CardB");
    ScriptedMessages messages;
    test::OnNextModal([&messages](QDialog *dialog) {
        auto *d = static_cast<TdlgEditPrinterButton *>(dialog);
        // Index 2 is the "Liggande" choice the comment above names.
        EXPECT_EQ(d->own().orientation->itemIndex(), 2);
        // On the turned 54 mm wide page, 60 mm is past the limit quoted below.
        d->own().left->setText("60");
        ClickOk(dialog);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(messages.lastText(), QString::fromUtf8("Vänsterkant ska vara större än -86 och mindre än 53,9 "
                                                         "millimeter: layouten Staff är 86 x 54 mm och sidan på "
                                                         "skrivaren CardA är 54 x 85,7 mm."));
        // Switching to index 1 ("Stående") makes the page 85,7 mm wide again, so the same 60
        // passes.
        d->own().orientation->setItemIndex(1);
        ClickOk(dialog);
    });
    ASSERT_EQ(EditPrinterButton(0, AllFlags()), 0);
    EXPECT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(GetItem(0, PrintButtonLists().PrintButtonLeftOffsets), "60");
    EXPECT_EQ(GetItem(0, PrintButtonLists().PrintButtonOrientations), "1");
}

// A button whose chip settings have the DataCard printer's chip station
// draw the card is measured on the page the station's printer gives it,
// never turned: printed "Liggande" the CR80 card stays 85,7 mm wide, so
// 60 mm to the right shows a part of it, while 60 mm down is past its 54.
TEST_F(PrintButtonEditorWithPrinters, AChipStationButtonIsMeasuredOnTheStationsUnturnedPage)
{
    SimulatedDataCardStation station;
    // Installed before the dialog opens, so the check uses the station's page.
    InstallChipStation(&station);
    PrintButtonLists() = Button("CardA", "CardB");
    ScriptedMessages messages;
    test::OnNextModal([&messages](QDialog *dialog) {
        auto *d = static_cast<TdlgEditPrinterButton *>(dialog);
        EXPECT_EQ(d->own().orientation->itemIndex(), 2);
        // Left 60 fits the unturned 85,7 mm width; only Top 60 fails against the 54 mm height.
        d->own().left->setText("60");
        d->own().top->setText("60");
        ClickOk(dialog);
        EXPECT_TRUE(dialog->isVisible());
        // The limits take the queue's margins in, as the check does.
        EXPECT_EQ(messages.lastText(), QString::fromUtf8("Överkant ska vara större än -57,5 och mindre än 50,4 "
                                                         "millimeter: layouten Staff är 86 x 54 mm och sidan på "
                                                         "skrivaren CardA är 85,7 x 54 mm."));
        d->own().top->setText("0");
        ClickOk(dialog);
    });
    // The station is uninstalled before the assertion, since a failing ASSERT returns at once and
    // would leave it installed for later tests.
    const int edited = EditPrinterButton(0, AllFlags());
    InstallChipStation(nullptr);
    ASSERT_EQ(edited, 0);
    EXPECT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(GetItem(0, PrintButtonLists().PrintButtonLeftOffsets), "60");
    EXPECT_EQ(GetItem(0, PrintButtonLists().PrintButtonOrientations), "2");
}

TEST_F(PrintButtonEditor, AnUnusedCopyTakesTheButtonsValuesWhenItsTabOpens)
{
    // The copy list item is replaced by an empty one, so the copy is unused.
    PrintButtonLists() = Button("Gone", "");
    PrintButtonLists().PrintButtonCopyPrinters = "\t";
    test::OnNextModal([](QDialog *dialog) {
        auto *d = static_cast<TdlgEditPrinterButton *>(dialog);
        const PrintTargetWidgets &copy = d->copy();
        EXPECT_EQ(copy.printer->currentIndex(), 0);
        // An unused copy has its offsets and layout disabled.
        EXPECT_FALSE(copy.offsets->isEnabled());
        EXPECT_FALSE(copy.layout->isEnabled());
        d->own().left->setText("7");
        // Opening the tab copies the button's current values, including the left offset just
        // typed.
        d->tabs()->setCurrentIndex(1);
        EXPECT_EQ(copy.left->text(), "7");
        EXPECT_EQ(copy.orientation->itemIndex(), 2);
        EXPECT_EQ(copy.layout->currentText(), "Staff");
        EXPECT_EQ(copy.mould->currentText(), "Sheet");
        // The last printer entry is the send to the service, which switches the copy to the Http
        // page.
        copy.printer->setCurrentIndex(copy.printer->count() - 1); // the send to the service
        EXPECT_TRUE(copy.offsets->isEnabled());
        EXPECT_EQ(copy.pages->currentWidget()->objectName(), "Http");
        copy.useProxy->setChecked(true);
        EXPECT_TRUE(copy.proxyAddress->isEnabled());
        copy.proxyAddress->setText("proxy.lan");
        ClickOk(dialog);
    });
    ASSERT_EQ(EditPrinterButton(0, AllFlags()), 0);
    // An HTTP copy stores only its printer, with the proxy address after "HTTP@".
    EXPECT_EQ(GetItem(0, PrintButtonLists().PrintButtonCopyPrinters), QString("Printer=HTTP@proxy.lan%1").arg(kEditorFF));
    EXPECT_EQ(GetItem(0, PrintButtonLists().PrintButtonLeftOffsets), "7");
}

TEST_F(PrintButtonEditor, CancelWritesNothingAndHiddenPanelsStayHidden)
{
    PrintButtonLists() = Button("Gone", "Old copier");
    const PrintButtonListSet before = PrintButtonLists();
    // Without the callback the chip edit button is disabled.
    EditMifareSettingsCallback = nullptr;
    PrintButtonEditFlags flags = AllFlags();
    flags.showMagEncode = false;
    flags.showMultiPage = false;
    test::OnNextModal([](QDialog *dialog) {
        auto *d = static_cast<TdlgEditPrinterButton *>(dialog);
        EXPECT_FALSE(d->own().stripe.box->isVisible());
        EXPECT_FALSE(d->own().mouldPanel->isVisible());
        EXPECT_FALSE(d->own().chip.edit->isEnabled());
        d->nameEdit()->setText("Changed");
        // An invalid offset does not matter on cancel: rejecting runs no check.
        d->own().left->setText("not a number");
        dialog->reject();
    });
    // -1 means cancelled, and the lists are left untouched.
    EXPECT_EQ(EditPrinterButton(0, flags), -1);
    EXPECT_EQ(PrintButtonLists(), before);
}

TEST_F(PrintButtonEditor, TheChooserSelectsTheChosenLayout)
{
    PrintButtonLists() = Button("Gone", "Old copier");
    test::OnNextModal([](QDialog *dialog) {
        auto *d = static_cast<TdlgEditPrinterButton *>(dialog);
        test::OnNextModal([](QDialog *chooser) {
            auto *c = static_cast<TdlgPreViewLayouts *>(chooser);
            // The chooser fills its list asynchronously, so events are processed until it is
            // filled, for at most 10 seconds.
            QDeadlineTimer deadline(10000);
            while (!c->filled() && !deadline.hasExpired())
                QApplication::processEvents(QEventLoop::AllEvents, 20);
            EXPECT_FALSE(c->folderButton()->isVisible());
            QListWidget *list = c->layoutList();
            // Only the two .kvb card layouts are listed; the .kvl and .kvm files are not.
            ASSERT_EQ(list->count(), 2);
            // The row of the button's current layout starts selected.
            EXPECT_TRUE(list->item(0)->isSelected()); // Staff.kvb, the current choice
            EXPECT_EQ(list->item(0)->text(), "Staff.kvb\n(86 x 54 mm)");
            list->setCurrentRow(1);
            c->okButton()->click();
        });
        d->own().layoutChooser->click();
        // Accepting the chooser sets the layout combo to the chosen file without its extension.
        EXPECT_EQ(d->own().layout->currentText(), "Visitor");
        ClickOk(dialog);
    });
    ASSERT_EQ(EditPrinterButton(0, AllFlags()), 0);
    EXPECT_EQ(GetItem(0, PrintButtonLists().PrintButtonFixedLayouts), "Visitor");
}

TEST_F(PrintButtonEditor, ATextButtonIsEditedOnBorrowedListsThatAreGivenBack)
{
    PrintButtonLists() = Button("CardA", "CardB");
    const PrintButtonListSet before = PrintButtonLists();
    // The text button's layouts come from this separate folder, not from the fixture's directory.
    test::TempDir reports;
    WriteLayout(reports, "Invoice.kvl", {"typcsz\twid210\thei297\t"});
    WriteLayout(reports, "Other.kvl", {"typcsz\twid210\thei297\t"});
    // The unknown Extra key is given to check that it is dropped from the result.
    QString button = QString("Name=Invoices\tPrinter=Gone\tFixedLayout=Invoice\tExtra=dropped\tStatus=1\t"
                             "CopyPrinter=Printer=Gone2%1\t")
                         .arg(kEditorFF);
    // These options give the copy tab, limit layout changes to the copy and list .kvl layouts.
    const QString options = "Copy=1\tLayoutCopyOnly=1\tLayType=1\t";

    test::OnNextModal([](QDialog *dialog) {
        auto *d = static_cast<TdlgEditPrinterButton *>(dialog);
        EXPECT_EQ(dialog->windowTitle(), "Utskrift av fakturaunderlag");
        EXPECT_TRUE(d->nameEdit()->isReadOnly());
        EXPECT_EQ(d->nameEdit()->text(), "Invoices");
        EXPECT_FALSE(d->statusBox()->isVisible());
        // With LayoutCopyOnly the button's own layout cannot be changed, only the copy's.
        EXPECT_FALSE(d->own().layout->isEnabled());
        EXPECT_EQ(d->own().layout->currentText(), "Invoice");
        // The three entries are the empty choice and the two .kvl files of the reports folder.
        EXPECT_EQ(d->own().layout->count(), 3); // "(Används ej)", Invoice, Other
        d->tabs()->setCurrentIndex(1);
        EXPECT_EQ(d->copy().printer->currentText(), "Gone2 (ej tillgänglig)");
        d->copy().layout->setCurrentText("Other");
        ClickOk(dialog);
    });
    ASSERT_TRUE(EditPrinterButtonText(button, reports.path(), "Utskrift av fakturaunderlag", options));
    // The result has keys in a fixed order with default offsets and orientation filled in, no
    // Extra key, and the copy item packed with kEditorFF.
    EXPECT_EQ(button, QString("Name=Invoices\tPrinter=Gone\tFixedLayout=Invoice\tOffsetLeft=0\tOffsetTop=0\t"
                              "Orientation=0\tStatus=0\tCopyPrinter=Printer=Gone2%1Layout=Other%1\t")
                          .arg(kEditorFF));
    // The global lists, layout directory and edit globals borrowed for the dialog are all put back
    // afterwards.
    EXPECT_EQ(PrintButtonLists(), before);
    EXPECT_EQ(LayoutDirectory(), dir.path());
    EXPECT_EQ(PrinterEditLayoutType, 0);
    EXPECT_EQ(PrinterEditCaption, "");

    const QString kept = button;
    test::OnNextModal([](QDialog *dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Ändra skrivare");
        auto *d = static_cast<TdlgEditPrinterButton *>(dialog);
        EXPECT_TRUE(d->own().layout->isEnabled());
        EXPECT_EQ(d->tabs()->isTabVisible(1), false);
        dialog->reject();
    });
    // With no options and no caption the default title is used and the copy tab is hidden;
    // cancelling returns false and leaves the text as it was.
    EXPECT_FALSE(EditPrinterButtonText(button, "", "", ""));
    EXPECT_EQ(button, kept);
    EXPECT_EQ(PrintButtonLists(), before);
}

TEST(LayoutEditorEntry, IsNotAvailableUntilInstalled)
{
    class FakeEditor : public LayoutEditorEntry
    {
    public:
        bool ManageLayouts(const QString &file, const QString &, const QString &folder) override
        {
            // The fake only accepts a folder ending with a slash, so the forwarded arguments are
            // checked as well.
            return file == "Staff.kvb" && folder.endsWith('/');
        }
        bool EditCardLayout(const QString &file, const QString &) override { return file.endsWith(".kvb"); }
    };
    // No editor entry is installed by default, and each call then fails.
    ASSERT_EQ(GetLayoutEditorEntry(), nullptr);
    EXPECT_FALSE(LayoutEditorAvailable());
    EXPECT_FALSE(ManageLayouts("Staff.kvb", "", "/layouts/"));
    EXPECT_FALSE(EditCardLayout("/layouts/Staff.kvb", ""));
    FakeEditor editor;
    // Once installed, the free functions forward to the fake.
    SetLayoutEditorEntry(&editor);
    EXPECT_TRUE(LayoutEditorAvailable());
    EXPECT_TRUE(ManageLayouts("Staff.kvb", "", "/layouts/"));
    EXPECT_TRUE(EditCardLayout("/layouts/Staff.kvb", ""));
    // Reset so no later test sees the stack object that is about to be destroyed.
    SetLayoutEditorEntry(nullptr);
}

} // namespace
} // namespace vantix::printing
