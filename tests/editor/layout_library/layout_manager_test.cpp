/*
 * Tests the tabbed layout manager TdlgManageLayouts and its entry ManageLayouts. Each tab lists
 * one kind of layout from the library. The fronts tab shows each front's back, mould and chip
 * links, and the backs and moulds tabs show which fronts name each file, so every write, rename or
 * delete must refresh those columns. changed() and the entry's result report whether a layout was
 * saved through new, copy or edit, which a delete does not count. The fixture writes two fronts
 * sharing one back, a mould, a list, a label layout, a chip file, and a template front with its
 * own mould and back.
 */
#include "tests/editor/layout_library_fixture.h"

#include "devices/chip_layout/mifare_layout.h"
#include "editor/layout_library/layout_manager_dialog.h"
#include "editor/mifare_fields/mifare_fields_dialog.h"
#include "editor/layout_library/new_layout_dialogs.h"

#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

using namespace vantix;
using namespace vantix::editor;
using namespace vantix::editor::test;

namespace {

using Tab = TdlgManageLayouts::Tab;

// Field list handed to every setup call.
const QString kFields = tabs("Fnamn=Förnamn|Enamn=Efternamn");

// Chooses a template (by file name, or none for the last entry) and a name.
ModalScript::Step ChooseTemplate(const QString &name, const QString &templateName = {})
{
    // An empty template name picks the last entry, the one without a template; otherwise the entry
    // is looked up by its text.
    return [name, templateName](QDialog *dialog) {
        auto *select = qobject_cast<TdlgSelectMall *>(dialog);
        if (!select) {
            ADD_FAILURE() << "expected the template chooser";
            dialog->reject();
            return;
        }
        QComboBox *list = select->templateList();
        list->setCurrentIndex(templateName.isEmpty() ? list->count() - 1 : list->findText(templateName));
        select->nameEdit()->setText(name);
        select->okButton()->click();
    };
}

// Answers the copy-name box, first recording its proposal and title when asked to.
ModalScript::Step AnswerCopyName(const QString &answer, QString *proposal = nullptr, QString *title = nullptr)
{
    return [=](QDialog *dialog) {
        auto *input = qobject_cast<QInputDialog *>(dialog);
        if (!input) {
            ADD_FAILURE() << "expected the copy name box";
            dialog->reject();
            return;
        }
        if (proposal)
            *proposal = input->textValue();
        if (title)
            *title = input->windowTitle();
        input->setTextValue(answer);
        input->accept();
    };
}

class LayoutManagerTest : public LayoutLibraryTest
{
protected:
    LayoutManagerTest()
    {
        // card names its back as "Back" and other as "back.kvc", so both fronts point at back.kvc.
        writeCard(inLibrary("card.kvb"), "bakBack|malform|cheChip|", "card");
        writeCard(inLibrary("other.kvb"), "bakback.kvc|");
        writeCard(inLibrary("back.kvc"));
        writeCard(inLibrary("form.kvm"));
        writeCard(inLibrary("list.kvl"));
        writeCard(inLibrary("labels.kve"));
        // The chip file is made by opening a chip layout from XML text, saving it into the library
        // and closing it, in that order.
        devices::OpenMifareLayout({}, QStringLiteral("<?xml version=\"1.0\"?><mifarelayout/>"));
        devices::SaveMifareLayout(inLibrary("chip.kvx"));
        devices::CloseMifareLayout();
        // The template front links a mould and a back held beside it in the templates folder.
        writeCard(templates() + "standard.kvb", "malstdform|bakstdback|", "template front");
        writeCard(templates() + "stdform.kvm", {}, "template mould");
        writeCard(templates() + "stdback.kvc", {}, "template back");
    }

    static QStringList column(QTreeWidget *list, int col)
    {
        QStringList texts;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            texts << list->topLevelItem(i)->text(col);
        return texts;
    }
    static QString selected(const TdlgManageLayouts &d)
    {
        const QTreeWidgetItem *row = d.selectedRow();
        return row ? row->text(0) : QString();
    }
    static QTreeWidgetItem *row(const TdlgManageLayouts &d, Tab tab, const QString &name)
    {
        // Qt::MatchFixedString matches the whole text ignoring case.
        const QList<QTreeWidgetItem *> found = d.list(tab)->findItems(name, Qt::MatchFixedString);
        return found.isEmpty() ? nullptr : found.first();
    }
    static void select(TdlgManageLayouts &d, Tab tab, const QString &name)
    {
        // The tab is switched first so that the selected row belongs to the current page; a failed
        // ASSERT only leaves this helper.
        d.pages()->setCurrentIndex(tab);
        QTreeWidgetItem *item = row(d, tab, name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        d.list(tab)->setCurrentItem(item);
    }
};

TEST_F(LayoutManagerTest, OpeningSelectsTheFrontAndShowsItsLinksAndWhereEachIsUsed)
{
    TdlgManageLayouts d;
    // "CARD.kvb" selects card.kvb ignoring case.
    d.setup("CARD.kvb", kFields, library());
    EXPECT_EQ(d.activeTab(), TdlgManageLayouts::FrontsTab);
    EXPECT_EQ(selected(d), "card.kvb");
    QTreeWidget *fronts = d.list(TdlgManageLayouts::FrontsTab);
    EXPECT_EQ(column(fronts, 0), (QStringList{"card.kvb", "other.kvb"}));
    // The link columns hold the names as ReadFrontLinks gives them with chips included: "Back.kvc"
    // from a bare name, and "back.kvc" as written.
    EXPECT_EQ(column(fronts, 1), (QStringList{"Back.kvc", "back.kvc"}));
    EXPECT_EQ(column(fronts, 2), (QStringList{"form.kvm", ""}));
    EXPECT_EQ(column(fronts, 3), (QStringList{"Chip.xml", ""}));
    EXPECT_FALSE(fronts->isColumnHidden(3));
    EXPECT_TRUE(d.pages()->isTabVisible(TdlgManageLayouts::ChipsTab));

    // Column 1 of the backs and moulds tabs joins the fronts that name the file, separated by
    // commas.
    EXPECT_EQ(column(d.list(TdlgManageLayouts::BacksTab), 1), QStringList{"card.kvb,other.kvb"});
    EXPECT_EQ(column(d.list(TdlgManageLayouts::MouldsTab), 1), QStringList{"card.kvb"});
    EXPECT_EQ(column(d.list(TdlgManageLayouts::ListsTab), 0), QStringList{"list.kvl"});
    EXPECT_EQ(column(d.list(TdlgManageLayouts::LabelsTab), 0), QStringList{"labels.kve"});
    EXPECT_EQ(column(d.list(TdlgManageLayouts::ChipsTab), 0), QStringList{"chip.kvx"});
    // The status bar shows the selected file's size and date.
    EXPECT_EQ(d.statusText(0), "Storlek: 1 kB");
    EXPECT_TRUE(d.statusText(1).startsWith("Datum: "));
    // Both menu actions are enabled because card.kvb names a back and a mould.
    EXPECT_TRUE(d.frontsMenu()->findChild<QAction *>("miEditBack")->isEnabled());
    EXPECT_TRUE(d.frontsMenu()->findChild<QAction *>("miEditMould")->isEnabled());
    EXPECT_FALSE(d.changed());

    // A tab without a selection offers New only and shows no file details.
    d.pages()->setCurrentIndex(TdlgManageLayouts::ListsTab);
    EXPECT_TRUE(d.button("btNew")->isEnabled());
    EXPECT_FALSE(d.button("btEdit")->isEnabled());
    EXPECT_FALSE(d.button("btCopy")->isEnabled());
    EXPECT_FALSE(d.button("btDelete")->isEnabled());
    EXPECT_EQ(d.statusText(0), "");
}

TEST_F(LayoutManagerTest, OnTheChipTabOnlyEditIsOfferedAndItOpensTheChipFieldEditor)
{
    TdlgManageLayouts d;
    d.setup({}, kFields, library());
    // On the chip tab, New, Copy and Delete are disabled.
    select(d, TdlgManageLayouts::ChipsTab, "chip.kvx");
    EXPECT_FALSE(d.button("btNew")->isEnabled());
    EXPECT_TRUE(d.button("btEdit")->isEnabled());
    EXPECT_FALSE(d.button("btCopy")->isEnabled());
    EXPECT_FALSE(d.button("btDelete")->isEnabled());

    bool chipEditorShown = false;
    ModalScript script;
    // Records whether the chip field editor opened, then rejects it, which leaves no change.
    script.then([&](QDialog *dialog) {
        chipEditorShown = qobject_cast<TdlgEditMifareDatafields *>(dialog) != nullptr;
        dialog->reject();
    });
    d.button("btEdit")->click();
    EXPECT_TRUE(chipEditorShown);
    EXPECT_TRUE(script.done());
    EXPECT_FALSE(d.changed());
}

TEST_F(LayoutManagerTest, NewFromATemplateCopiesItsMouldAndBackOnlyWhereTheLibraryLacksThem)
{
    // The library already has its own stdback.kvc before the new front is made.
    writeCard(inLibrary("stdback.kvc"), {}, "own back");
    const QByteArray ownBack = bytesOf(inLibrary("stdback.kvc"));
    TdlgManageLayouts d;
    d.setup({}, kFields, library());
    ModalScript script;
    script.then(ChooseTemplate("fresh", "standard.kvb")).then(SaveInEditor);
    // The chooser takes "standard.kvb" and the name "fresh", and the editor then saves the front.
    d.button("btNew")->click();
    ASSERT_TRUE(script.done());

    EXPECT_TRUE(d.changed());
    EXPECT_TRUE(libraryFiles().contains("fresh.kvb"));
    // Only the mould is copied; the library's own back keeps its bytes.
    EXPECT_EQ(bytesOf(inLibrary("stdform.kvm")), bytesOf(templates() + "stdform.kvm"));
    EXPECT_EQ(bytesOf(inLibrary("stdback.kvc")), ownBack);
    EXPECT_EQ(textOf(inLibrary("fresh.kvb")), "template front");
    EXPECT_EQ(selected(d), "fresh.kvb");
    // The new front shows up as the user of both companions.
    EXPECT_EQ(row(d, TdlgManageLayouts::BacksTab, "stdback.kvc")->text(1), "fresh.kvb");
    EXPECT_EQ(row(d, TdlgManageLayouts::MouldsTab, "stdform.kvm")->text(1), "fresh.kvb");
}

TEST_F(LayoutManagerTest, NewWithoutATemplateTakesTheTabsKind)
{
    TdlgManageLayouts d;
    d.setup({}, kFields, library());
    // The moulds tab is current, so a layout made without a template becomes a mould.
    d.pages()->setCurrentIndex(TdlgManageLayouts::MouldsTab);
    ModalScript script;
    script.then(ChooseTemplate("blank")).then(SaveInEditor);
    d.NewClick();
    ASSERT_TRUE(script.done());
    EXPECT_TRUE(libraryFiles().contains("blank.kvm"));
    EXPECT_EQ(selected(d), "blank.kvm");
    EXPECT_TRUE(d.changed());
}

TEST_F(LayoutManagerTest, NewOverAnExistingLayoutAsksFirstAndNoKeepsIt)
{
    const QByteArray original = bytesOf(inLibrary("card.kvb"));
    TdlgManageLayouts d;
    d.setup({}, kFields, library());
    {
        // No answers the overwrite prompt; the chooser's "CARD" matches card.kvb ignoring case.
        messages.answer(IdNo);
        ModalScript script;
        script.then(ChooseTemplate("CARD", "standard.kvb"));
        d.NewClick();
        EXPECT_TRUE(script.done());
        EXPECT_EQ(messages.lastText(), "Det finns redan en layout med namnet card.kvb. Vill du ersätta den?");
        EXPECT_EQ(bytesOf(inLibrary("card.kvb")), original);
        EXPECT_FALSE(d.changed());
    }
    messages.answer(IdYes);
    ModalScript script;
    script.then(ChooseTemplate("CARD", "standard.kvb")).then(SaveInEditor);
    d.NewClick();
    EXPECT_TRUE(script.done());
    // On Yes, the template front replaces card.kvb.
    EXPECT_NE(bytesOf(inLibrary("card.kvb")), original);
    EXPECT_EQ(textOf(inLibrary("card.kvb")), "template front");
    const QStringList files = libraryFiles();
    // Finding one file in any case shows the target was rewritten to the existing spelling instead
    // of writing CARD.kvb beside it.
    EXPECT_EQ(std::count_if(files.begin(), files.end(),
                            [](const QString &f) { return f.compare("card.kvb", Qt::CaseInsensitive) == 0; }),
              1);
    EXPECT_TRUE(d.changed());
}

TEST_F(LayoutManagerTest, NamesThatWouldLeaveTheLibraryAreRefusedBeforeAnythingIsWritten)
{
    TdlgManageLayouts d;
    d.setup("card.kvb", kFields, library());
    const QStringList before = libraryFiles();
    {
        ModalScript script;
        script.then(ChooseTemplate("../escape", "standard.kvb"));
        d.NewClick();
        EXPECT_TRUE(script.done());
        // Unlike the simple manager, this message quotes the typed name without an extension.
        EXPECT_EQ(messages.lastText(), "Layoutnamnet ../escape får inte innehålla \\, / eller ..");
    }
    {
        ModalScript script;
        script.then(AnswerCopyName("sub/copy"));
        d.CopyClick();
        EXPECT_TRUE(script.done());
        EXPECT_EQ(messages.lastText(), "Layoutnamnet sub/copy får inte innehålla \\, / eller ..");
    }
    // RenameFront refuses a backslash with ".." as well, and returns false.
    EXPECT_FALSE(d.RenameFront(row(d, TdlgManageLayouts::FrontsTab, "card.kvb"), "..\\card"));
    // None of the three attempts wrote, listed or changed anything.
    EXPECT_EQ(libraryFiles(), before);
    EXPECT_FALSE(QFile::exists(dir.filePath("escape.kvb")));
    EXPECT_EQ(column(d.list(TdlgManageLayouts::FrontsTab), 0), (QStringList{"card.kvb", "other.kvb"}));
    EXPECT_FALSE(d.changed());
}

TEST_F(LayoutManagerTest, ACopyKeepsTheOriginalsExtensionAndIsSelected)
{
    TdlgManageLayouts d;
    d.setup("card.kvb", kFields, library());
    QString proposal, title;
    ModalScript script;
    script.then(AnswerCopyName("abc.kvl", &proposal, &title)).then(SaveInEditor);
    d.button("btCopy")->click();
    ASSERT_TRUE(script.done());
    // The box title names the original and proposes its base name with "_Kopia", without an
    // extension.
    EXPECT_EQ(title, "Kopiera layout (card.kvb)");
    EXPECT_EQ(proposal, "card_Kopia");
    // The typed ".kvl" is replaced by the original's ".kvb".
    EXPECT_TRUE(libraryFiles().contains("abc.kvb"));
    EXPECT_FALSE(libraryFiles().contains("abc.kvl"));
    EXPECT_EQ(textOf(inLibrary("abc.kvb")), "card");
    EXPECT_EQ(selected(d), "abc.kvb");
    EXPECT_TRUE(d.changed());
    // The copy names the same back side as its original.
    EXPECT_EQ(row(d, TdlgManageLayouts::BacksTab, "back.kvc")->text(1), "abc.kvb,card.kvb,other.kvb");
}

TEST_F(LayoutManagerTest, ACopyOntoAnExistingLayoutIsNotWrittenWhenTheUserSaysNo)
{
    const QByteArray other = bytesOf(inLibrary("other.kvb"));
    TdlgManageLayouts d;
    d.setup("card.kvb", kFields, library());
    // No answers the overwrite prompt for "Other", which matches other.kvb ignoring case.
    messages.answer(IdNo);
    ModalScript script;
    script.then(AnswerCopyName("Other"));
    d.CopyClick();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(bytesOf(inLibrary("other.kvb")), other);
    EXPECT_FALSE(d.changed());
}

TEST_F(LayoutManagerTest, DeleteAsksRemovesTheFileSelectsTheNextRowAndChangesNoResult)
{
    TdlgManageLayouts d;
    d.setup("card.kvb", kFields, library());
    // No keeps the file.
    messages.answer(IdNo);
    d.DeleteClick();
    EXPECT_TRUE(QFile::exists(inLibrary("card.kvb")));

    messages.answer(IdYes);
    d.button("btDelete")->click();
    EXPECT_FALSE(QFile::exists(inLibrary("card.kvb")));
    // The next row becomes selected and the usage columns lose card.kvb, leaving form.kvm with no
    // user.
    EXPECT_EQ(column(d.list(TdlgManageLayouts::FrontsTab), 0), QStringList{"other.kvb"});
    EXPECT_EQ(selected(d), "other.kvb");
    EXPECT_EQ(row(d, TdlgManageLayouts::BacksTab, "back.kvc")->text(1), "other.kvb");
    EXPECT_EQ(row(d, TdlgManageLayouts::MouldsTab, "form.kvm")->text(1), "");
    // Unlike the simple manager, a delete leaves changed() false.
    EXPECT_FALSE(d.changed());
}

TEST_F(LayoutManagerTest, EditSavesThroughTheEditorAndCountsOnlyWhenSaved)
{
    TdlgManageLayouts d;
    d.setup("card.kvb", kFields, library());
    {
        ModalScript script;
        // A rejected editor does not count as a change.
        script.then([](QDialog *dialog) { dialog->reject(); });
        d.EditClick();
        EXPECT_TRUE(script.done());
        EXPECT_FALSE(d.changed());
    }
    ModalScript script;
    script.then(SaveInEditor);
    // Emitting the double-click signal opens the editor the same way Edit does.
    d.list(TdlgManageLayouts::FrontsTab)->itemDoubleClicked(d.selectedRow(), 0);
    EXPECT_TRUE(script.done());
    EXPECT_TRUE(d.changed());
    // The front stays selected after the save.
    EXPECT_EQ(selected(d), "card.kvb");
}

TEST_F(LayoutManagerTest, EditBackAndMouldOpenTheNamedFilesOrSayWhichIsMissing)
{
    // lost.kvb names a back and a mould that the library lacks.
    writeCard(inLibrary("lost.kvb"), "baklostback|malnomould|");
    TdlgManageLayouts d;
    d.setup("other.kvb", kFields, library());
    // other.kvb names no mould, so Edit Mould is disabled.
    EXPECT_FALSE(d.frontsMenu()->findChild<QAction *>("miEditMould")->isEnabled());
    {
        ModalScript script;
        QString opened;
        script.then([&opened](QDialog *dialog) {
            // The editor's TargetFile shows which file was opened; the link "back.kvc" resolves to
            // its path in the library.
            opened = static_cast<TMain *>(dialog)->TargetFile;
            SaveInEditor(dialog);
        });
        d.frontsMenu()->findChild<QAction *>("miEditBack")->trigger();
        EXPECT_TRUE(script.done());
        EXPECT_EQ(opened, inLibrary("back.kvc"));
        EXPECT_TRUE(d.changed());
    }
    select(d, TdlgManageLayouts::FrontsTab, "lost.kvb");
    d.EditBackClick();
    // Each message names the missing file with its kind's extension, followed by the library
    // folder.
    EXPECT_EQ(messages.lastText(), "Hittar inte baksidan lostback.kvc i katalogen " + library());
    d.EditMouldClick();
    EXPECT_EQ(messages.lastText(), "Hittar inte mallen nomould.kvm i katalogen " + library());
}

TEST_F(LayoutManagerTest, RenamingAFrontToATakenNameRevertsTheCaptionAndAFreeNameRenamesTheFile)
{
    TdlgManageLayouts d;
    d.setup("card.kvb", kFields, library());
    d.show();
    QTreeWidget *fronts = d.list(TdlgManageLayouts::FrontsTab);
    QTreeWidgetItem *card = row(d, TdlgManageLayouts::FrontsTab, "card.kvb");

    // Typed in the list: the rename follows once the edit has closed.
    card->setText(0, "other");
    // Runs the queued rename.
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.lastText(), "Det går inte att byta namn på card.kvb. Det finns redan en layout med "
                                   "namnet other.kvb. Ange ett annat namn");
    // The caption goes back to card.kvb, and the file stays where it was.
    EXPECT_EQ(column(fronts, 0), (QStringList{"card.kvb", "other.kvb"}));
    // The caption is open for typing again.
    EXPECT_NE(fronts->viewport()->findChild<QLineEdit *>(), nullptr);
    EXPECT_TRUE(QFile::exists(inLibrary("card.kvb")));

    // A free name renames the file, keeping the front's own extension.
    EXPECT_TRUE(d.RenameFront(row(d, TdlgManageLayouts::FrontsTab, "card.kvb"), "renamed.kvl"));
    EXPECT_EQ(libraryFiles().filter(".kvb"), (QStringList{"other.kvb", "renamed.kvb"}));
    // The list is resorted, the renamed row stays selected, and both its PathRole and the usage
    // columns follow the new name.
    EXPECT_EQ(column(fronts, 0), (QStringList{"other.kvb", "renamed.kvb"}));
    EXPECT_EQ(selected(d), "renamed.kvb");
    EXPECT_EQ(d.selectedRow()->data(0, TdlgManageLayouts::PathRole).toString(), inLibrary("renamed.kvb"));
    EXPECT_EQ(row(d, TdlgManageLayouts::BacksTab, "back.kvc")->text(1), "other.kvb,renamed.kvb");
}

TEST_F(LayoutManagerTest, TheManagerAnswersWhetherALayoutWasSaved)
{
    {
        ModalScript script;
        script.then([](QDialog *dialog) {
            // The entry shows the manager titled "Layouter"; closing it without saving returns
            // false.
            EXPECT_EQ(dialog->windowTitle(), "Layouter");
            dialog->findChild<QPushButton *>("btClose")->click();
        });
        EXPECT_FALSE(ManageLayouts("card.kvb", kFields, library()));
    }
    ModalScript script;
    script
        .then([](QDialog *dialog) {
            auto *manager = static_cast<TdlgManageLayouts *>(dialog);
            manager->button("btEdit")->click();
            manager->button("btClose")->click();
        })
        .then(SaveInEditor);
    // An edit saved in the editor makes the entry return true.
    EXPECT_TRUE(ManageLayouts("card.kvb", kFields, library()));
    EXPECT_TRUE(script.done());
}

TEST_F(LayoutManagerTest, AMissingFolderGivesEmptyLists)
{
    TdlgManageLayouts d;
    // A folder that does not exist leaves every tab empty and nothing selected, even though a name
    // to select was given.
    d.setup("card.kvb", kFields, dir.filePath("nowhere"));
    for (int tab = 0; tab < TdlgManageLayouts::TabCount; ++tab)
        EXPECT_EQ(d.list(Tab(tab))->topLevelItemCount(), 0) << tab;
    EXPECT_EQ(d.selectedRow(), nullptr);
}

} // namespace
