/*
 * Tests the rights dialog through EditRights, which shows a RightsDialog modally for a given type
 * number and returns true when OK stores the result. The fixture writes a rights file and a users
 * file and registers rights. Types are numbered from 1, and Bo holds type 2, Lager. Each test sets
 * a test::OnNextModal callback before EditRights, acts inside the dialog, and then checks the
 * stored file text, the users and the messages shown. Some helpers click with QTest as a user
 * would, so the dialog's own event handling runs.
 */
#include "app/rights/rights.h"
#include "app/rights/rights_dialog.h"
#include "foundation/controls/window_fit.h"
#include "tests/app/app_fixture.h"
#include "tests/app/reject_on_leave.h"
#include "tests/database/modal_runner.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeWidget>

using namespace vantix;
using namespace vantix::app;

namespace {

class RightsDialogTest : public test::AppTest
{
protected:
    void SetUp() override
    {
        // In the rights file, the first line names the types and each right line holds one 0/1 per
        // type: Kassa holds "Ta bort kort" and Lager holds "Visa logg". Lager alone has an
        // AdvRight_ line, which the summary label shows as "Databasregler".
        writeRightsText("Kassa\tLager\t\r\n"
                        "Ta bort kort\t1\t0\r\n"
                        "Visa logg\t0\t1\r\n"
                        "AdvRight_Lager=DbRules=Status:=:1\r\n");
        writeUserText("Anna\t\t\t0\r\nBo\t\t\t2\r\n");
        QStringList registrations;
        // The "-" registration becomes row 0, titled Verktyg, without a check box, so the rights
        // begin at row 1.
        RegisterRight("-", "Verktyg", "", registrations);
        RegisterRight("Ta bort kort", "Ta bort tillstånd", "1", registrations);
        RegisterRight("Visa logg", "", "", registrations);
        ASSERT_TRUE(LoadRightsWithDefaults(registrations));
    }

    static QTreeWidgetItem *row(RightsDialog &dialog, int i) { return dialog.rightsView()->topLevelItem(i); }

    // As a user clicks: a type in the list, a right's check box, OK.
    static void clickType(RightsDialog &dialog, int type)
    {
        QListWidget *types = dialog.typeList();
        // List items count from 0 and types from 1, hence type - 1. Clicking the item's centre
        // goes through the list's own selection handling instead of selectType.
        QTest::mouseClick(types->viewport(), Qt::LeftButton, {},
                          types->visualItemRect(types->item(type - 1)).center());
    }
    static void clickCheckBox(RightsDialog &dialog, int i)
    {
        QTreeWidget *view = dialog.rightsView();
        QTreeWidgetItem *item = row(dialog, i);
        // Builds the option a checkable item would be painted with, so the style reports where it
        // puts the check indicator for this row. A fixed offset could miss it under another style
        // or font.
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.rect = view->visualItemRect(item);
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        option.text = item->text(0);
        const QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
        const Qt::CheckState before = item->checkState(0);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
        // A fatal failure here means the click missed the box. Callers wrap the helper in
        // ASSERT_NO_FATAL_FAILURE so they stop before checking a tick that never changed.
        ASSERT_NE(item->checkState(0), before) << "the click reached the check box";
    }
    static void clickOk(RightsDialog &dialog)
    {
        // Clicks the button named btOK, so the dialog's own OK handling runs instead of a direct
        // accept().
        QTest::mouseClick(dialog.findChild<QPushButton *>("btOK"), Qt::LeftButton);
    }
};

// The dialog opens on the type passed to EditRights, and ticks made under one type stay with it
// when another type is selected. Trace of "Ta bort kort", which starts as 1 0: Lager's row is
// ticked, Kassa is selected and unticked, so OK stores 0 1. The summary follows the shown type,
// and Kassa has no rules.
TEST_F(RightsDialogTest, TicksFollowTheShownTypeAndReachTheFileOnOk)
{
    test::OnNextModal([](QDialog *d) {
        auto *dialog = static_cast<RightsDialog *>(d);
        EXPECT_EQ(dialog->shownType(), 2);
        EXPECT_EQ(dialog->typeList()->count(), 2);
        EXPECT_EQ(row(*dialog, 0)->text(0), "Verktyg");
        EXPECT_FALSE(row(*dialog, 0)->flags() & Qt::ItemIsUserCheckable);
        EXPECT_EQ(row(*dialog, 1)->checkState(0), Qt::Unchecked);
        EXPECT_EQ(row(*dialog, 2)->checkState(0), Qt::Checked);
        EXPECT_EQ(dialog->summary()->text(), "Databasregler");
        row(*dialog, 1)->setCheckState(0, Qt::Checked);
        dialog->selectType(1);
        EXPECT_EQ(row(*dialog, 1)->checkState(0), Qt::Checked);
        EXPECT_EQ(dialog->summary()->text(), "");
        row(*dialog, 1)->setCheckState(0, Qt::Unchecked);
        dialog->accept();
    });
    ASSERT_TRUE(EditRights(2));
    EXPECT_EQ(rightsText(), "Kassa\tLager\t\r\n"
                            "Ta bort kort\t0\t1\r\n"
                            "Visa logg\t0\t1\r\n"
                            "AdvRight_Lager=DbRules=Status:=:1\r\n");
}

// Rejecting discards everything, including the added type "Ny": EditRights returns false, and
// neither the file nor the type names change.
TEST_F(RightsDialogTest, CancelChangesNothing)
{
    const QString before = rightsText();
    test::OnNextModal([](QDialog *d) {
        auto *dialog = static_cast<RightsDialog *>(d);
        dialog->addType("Ny");
        row(*dialog, 1)->setCheckState(0, Qt::Checked);
        dialog->reject();
    });
    EXPECT_FALSE(EditRights(1));
    EXPECT_EQ(rightsText(), before);
    EXPECT_EQ(UserTypeNames(), "Kassa\tLager\t");
}

TEST_F(RightsDialogTest, DeletingATypeAUserHoldsIsRefused)
{
    // Cia belongs only to the list passed to EditRights, yet her type 1 counts as held just as
    // Bo's stored type 2 does.
    UserRecords open{{"Cia", "", "", 1}};
    test::OnNextModal([this](QDialog *d) {
        auto *dialog = static_cast<RightsDialog *>(d);
        dialog->deleteType(); // Lager: held by Bo
        EXPECT_EQ(dialog->typeList()->count(), 2);
        EXPECT_TRUE(messages.lastText().contains("kan inte tas bort"));
        dialog->selectType(1);
        dialog->deleteType(); // Kassa: held by Cia of the open list
        EXPECT_EQ(dialog->typeList()->count(), 2);
        dialog->reject();
    });
    EXPECT_FALSE(EditRights(2, &open));
}

TEST_F(RightsDialogTest, DeletingATypeRenumbersTheUsersOnOk)
{
    // Cia of the open list holds Lager, which becomes type 1 once Kassa goes.
    UserRecords open{{"Cia", "", "", 2}};
    test::OnNextModal([this](QDialog *d) {
        auto *dialog = static_cast<RightsDialog *>(d);
        // Answers with Yes the confirmation deleteType may ask for, so the unheld Kassa is
        // removed.
        messages.answer(IdYes);
        dialog->selectType(1);
        dialog->deleteType();
        EXPECT_EQ(dialog->typeList()->count(), 1);
        EXPECT_EQ(dialog->shownType(), 1);
        EXPECT_EQ(row(*dialog, 2)->checkState(0), Qt::Checked); // Lager's "Visa logg"
        // Lager has moved to number 1, which is why row 2 shows its tick. Renaming it carries its
        // AdvRight_ line over to the new name. On OK, Bo's stored 2 and Cia's 2 both become 1.
        dialog->renameType("Lager och kassa");
        dialog->accept();
    });
    ASSERT_TRUE(EditRights(1, &open));
    EXPECT_EQ(rightsText(), "Lager och kassa\t\r\n"
                            "Ta bort kort\t0\r\n"
                            "Visa logg\t1\r\n"
                            "AdvRight_Lager och kassa=DbRules=Status:=:1\r\n");
    EXPECT_EQ(users()[1].type, 1);
    EXPECT_EQ(open[0].type, 1);
}

// Another workstation stored the rights after this program read them at
// its start: the dialog opens on what is stored.
TEST_F(RightsDialogTest, OpensOnTheRightsStoredNotOnThoseReadAtTheStart)
{
    // Written after SetUp loaded the rights, so the program's loaded copy and the file differ.
    // Kassa's rule and Lager's tick on "Ta bort kort" exist only in the file.
    writeRightsText("Kassa\tLager\t\r\n"
                    "Ta bort kort\t1\t1\r\n"
                    "Visa logg\t0\t1\r\n"
                    "AdvRight_Kassa=DbRules=Group:=:Lager\r\n"
                    "AdvRight_Lager=DbRules=Status:=:1\r\n");
    // Set inside the callback, so the test fails if the dialog never opened and its checks never
    // ran.
    bool shown = false;
    test::OnNextModal([&](QDialog *d) {
        auto *dialog = static_cast<RightsDialog *>(d);
        EXPECT_EQ(dialog->shownType(), 1);
        EXPECT_EQ(dialog->summary()->text(), "Databasregler") << "Kassa's rule, stored since";
        clickType(*dialog, 2);
        EXPECT_EQ(dialog->shownType(), 2);
        EXPECT_EQ(row(*dialog, 1)->checkState(0), Qt::Checked) << "Lager's right, stored since";
        shown = true;
        dialog->reject();
    });
    EXPECT_FALSE(EditRights(1));
    EXPECT_TRUE(shown);
}

// A change stored by another workstation while the dialog is open is never
// written over: the OK names the type, stores nothing and shows what is
// stored; the change made again on it is stored beside the other's.
TEST_F(RightsDialogTest, AnOkBesideRightsStoredMeanwhileWritesNothingOverThem)
{
    // The other workstation's rights: Lager gains "Ta bort kort" and its rule's status becomes 2,
    // while Kassa's "Visa logg" stays 0.
    const QString others = "Kassa\tLager\t\r\n"
                           "Ta bort kort\t1\t1\r\n"
                           "Visa logg\t0\t1\r\n"
                           "AdvRight_Lager=DbRules=Status:=:2\r\n";
    int oks = 0;
    test::OnNextModal([&](QDialog *d) {
        // If an ASSERT returns from the callback early, the dialog is still rejected, so
        // EditRights is not left waiting on an open dialog.
        const test::RejectOnLeave leave{d};
        auto *dialog = static_cast<RightsDialog *>(d);
        ASSERT_EQ(dialog->shownType(), 1);
        ASSERT_NO_FATAL_FAILURE(clickCheckBox(*dialog, 2)); // Kassa may see the log
        // Stored while the dialog is open, after the tick and before OK.
        writeRightsText(others);
        const std::size_t told = messages.shown().size();
        // This OK finds the file changed since the dialog opened. It stores nothing, names only
        // the changed type Lager, stays open, and shows the stored rights, so the tick just made
        // is gone.
        clickOk(*dialog);
        ++oks;
        ASSERT_TRUE(dialog->isVisible()) << "the dialog stays for the change to be made again";
        ASSERT_EQ(messages.shown().size(), told + 1);
        EXPECT_EQ(messages.lastText(), "En annan arbetsstation har sparat en ändring av behörigheterna \"Lager\" "
                                       "sedan fönstret öppnades. Inget sparades: de sparade behörigheterna visas "
                                       "nu, så gör din ändring igen.");
        EXPECT_EQ(rightsText(), others);
        EXPECT_EQ(dialog->shownType(), 1);
        EXPECT_EQ(row(*dialog, 2)->checkState(0), Qt::Unchecked) << "Kassa as stored";
        clickType(*dialog, 2);
        EXPECT_EQ(row(*dialog, 1)->checkState(0), Qt::Checked) << "Lager as stored";
        clickType(*dialog, 1);
        ASSERT_NO_FATAL_FAILURE(clickCheckBox(*dialog, 2));
        // The tick made again is stored on top of the other workstation's change: Kassa's "Visa
        // logg" becomes 1, while Lager's tick and its Status:=:2 rule remain.
        clickOk(*dialog);
        ++oks;
    });
    EXPECT_TRUE(EditRights(1));
    EXPECT_EQ(oks, 2);
    EXPECT_EQ(rightsText(), "Kassa\tLager\t\r\n"
                            "Ta bort kort\t1\t1\r\n"
                            "Visa logg\t1\t1\r\n"
                            "AdvRight_Lager=DbRules=Status:=:2\r\n");
    // The program's loaded lines match the file after the OK, not the lines read at the start.
    EXPECT_EQ(RightsLines(), QStringList({"Ta bort kort\t1\t1", "Visa logg\t1\t1", "AdvRight_Lager=DbRules=Status:=:2"}));
}

// A rights file that is there but cannot be read (here a folder in its
// place) holds rights nobody has seen: the dialog neither opens on a guess
// nor writes over it at its OK.
TEST_F(RightsDialogTest, ARightsFileThatCannotBeReadIsNeitherShownNorWrittenOver)
{
    // Replacing the file with a folder at the same path leaves something there that cannot be read
    // as a file.
    const QString path = RightsFilePath();
    const QString stored = rightsText();
    const auto makeUnreadable = [&] {
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QDir().mkdir(path));
    };
    const auto makeReadable = [&] {
        ASSERT_TRUE(QDir().rmdir(path));
        writeRightsText(stored);
    };
    const QString unreadable = "Filen " + QDir::toNativeSeparators(path) + " kunde inte läsas. ";

    ASSERT_NO_FATAL_FAILURE(makeUnreadable());
    // Armed for this call only: a dialog that never opens leaves the wait.
    auto opened = std::make_shared<bool>(false);
    // Captured by value as shared pointers, the flags outlive this scope, so a callback still held
    // after this call reads valid memory, and with armed false it does nothing.
    auto armed = std::make_shared<bool>(true);
    test::OnNextModal([opened, armed](QDialog *d) {
        if (!*armed)
            return;
        *opened = true;
        d->reject();
    });
    // Refused before any dialog opens; the message names the file and says the rights cannot be
    // changed now.
    EXPECT_FALSE(EditRights(1));
    *armed = false;
    EXPECT_FALSE(*opened);
    EXPECT_EQ(messages.lastText(), unreadable + "Behörigheterna kan inte ändras nu.");
    ASSERT_NO_FATAL_FAILURE(makeReadable());

    int oks = 0;
    test::OnNextModal([&](QDialog *d) {
        const test::RejectOnLeave leave{d};
        auto *dialog = static_cast<RightsDialog *>(d);
        ASSERT_NO_FATAL_FAILURE(clickCheckBox(*dialog, 2)); // Kassa may see the log
        // Made unreadable only after the dialog opened on a readable file, so the failure is met
        // at the moment OK tries to store.
        ASSERT_NO_FATAL_FAILURE(makeUnreadable());
        clickOk(*dialog);
        ++oks;
        ASSERT_TRUE(dialog->isVisible());
        EXPECT_EQ(messages.lastText(), unreadable + "Inget sparades.");
        EXPECT_TRUE(QFileInfo(path).isDir()) << "nothing written in its place";
        ASSERT_NO_FATAL_FAILURE(makeReadable());
        // With the file readable again, the same tick is stored. Compared with SetUp, only Kassa's
        // "Visa logg" changes, to 1.
        clickOk(*dialog);
        ++oks;
    });
    EXPECT_TRUE(EditRights(1));
    EXPECT_EQ(oks, 2);
    EXPECT_EQ(rightsText(), "Kassa\tLager\t\r\n"
                            "Ta bort kort\t1\t0\r\n"
                            "Visa logg\t1\t1\r\n"
                            "AdvRight_Lager=DbRules=Status:=:1\r\n");
}

// The program's rights, with every row as tall as the row style the
// program installs at its start makes it, show whole when the dialog
// opens, in the interface font and larger ones: no row below the list's
// edge, no scroll bar.
TEST_F(RightsDialogTest, TheRightsShowWholeWithTheProgramsRowStyle)
{
    // Saved so the style and font changes below are undone for later tests.
    const QString styleBefore = QApplication::style()->name();
    const QFont fontBefore = QApplication::font();
    // Changes QApplication's style to the program's row style, which is why the style is restored
    // at the end.
    InstallRoomAboveCapitalsInRows();
    // Three point sizes, each with the usual and the larger set of registered rights: six dialogs
    // in all.
    for (const qreal points : {9.0, 11.0, 13.0})
        for (const bool more : {false, true}) {
            SCOPED_TRACE(testing::Message() << points << " pt, "
                                            << (more ? "with the export and Canon EOS rights" : "the usual rights"));
            QFont font = fontBefore;
            font.setPointSizeF(points);
            QApplication::setFont(font);
            // With both flags true, extra rights are registered, so the expected last row changes.
            ASSERT_TRUE(LoadRightsWithDefaults(RegisterMainWindowRights(more, more)));
            bool shown = false;
            test::OnNextModal([&](QDialog *d) {
                const test::RejectOnLeave leave{d};
                auto *dialog = static_cast<RightsDialog *>(d);
                // Lets pending layout events run, so the scroll bars reflect the list's final size
                // before they are checked.
                QApplication::processEvents(); // the scroll bars as the list's size sets them
                QTreeWidget *view = dialog->rightsView();
                QTreeWidgetItem *last = view->topLevelItem(view->topLevelItemCount() - 1);
                EXPECT_EQ(last->text(0), more ? "Canon EOS - Inställningar" : "Uppdatera online");
                EXPECT_FALSE(view->verticalScrollBar()->isVisible());
                EXPECT_FALSE(view->horizontalScrollBar()->isVisible());
                // The first row begins at the viewport's top and the last row ends within its
                // height, so every row shows without scrolling.
                EXPECT_GE(view->visualItemRect(view->topLevelItem(0)).top(), 0);
                EXPECT_LE(view->visualItemRect(last).bottom(), view->viewport()->height() - 1)
                    << "the last row ends inside the list";
                shown = true;
            });
            EditRights(1);
            EXPECT_TRUE(shown);
        }
    QApplication::setFont(fontBefore);
    QApplication::setStyle(QStyleFactory::create(styleBefore));
}

} // namespace
