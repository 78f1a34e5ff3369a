/*
 * Tests the simple layout manager, its entry ManageLayoutsSimple, the new-layout dialog and the
 * template chooser. Modal dialogs are answered by ModalScript steps, taken in the order the
 * dialogs open. done() tells whether every step ran, and unexpected() counts dialogs that found no
 * step left. SaveInEditor is the step used for the layout editor. Before each test the fixture
 * fills the library with one front, one back, two lists and a label layout.
 */
#include "tests/editor/layout_library_fixture.h"

#include "editor/layout_library/layout_manager_simple.h"
#include "editor/layout_library/new_layout_dialogs.h"
#include "printing/layouts/open_layout_dialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace vantix;
using namespace vantix::editor;
using namespace vantix::editor::test;

namespace {

// Fills the new-layout dialog with a name and a kind (by its index).
ModalScript::Step AnswerNewLayout(const QString &name, int kind, QString *proposal = nullptr,
                                  int *preselected = nullptr)
{
    // Captures by copy, so the optional pointers must stay valid until the dialog opens.
    return [=](QDialog *dialog) {
        auto *ask = qobject_cast<TdlgNewLayout *>(dialog);
        // Any other dialog is rejected after recording a failure, so its modal loop still ends.
        if (!ask) {
            ADD_FAILURE() << "expected the new-layout dialog";
            dialog->reject();
            return;
        }
        // The proposal and the preselected kind are read before the answer overwrites them.
        if (proposal)
            *proposal = ask->nameEdit()->text();
        if (preselected)
            *preselected = ask->typeList()->currentIndex();
        ask->nameEdit()->setText(name);
        ask->typeList()->setCurrentIndex(kind);
        ask->okButton()->click();
    };
}

class SimpleManagerTest : public LayoutLibraryTest
{
protected:
    SimpleManagerTest()
    {
        writeCard(inLibrary("card.kvb"), {}, "card");
        writeCard(inLibrary("back.kvc"));
        writeCard(inLibrary("list.kvl"));
        writeCard(inLibrary("labels.kve"));
        writeCard(inLibrary("second.kvl"));
    }

    // Returns one column's texts for the top-level rows, in list order.
    static QStringList column(const TdlgManageLayoutsSimple &d, int col)
    {
        QStringList texts;
        for (int i = 0; i < d.list()->topLevelItemCount(); ++i)
            texts << d.list()->topLevelItem(i)->text(col);
        return texts;
    }
    static QString selected(const TdlgManageLayoutsSimple &d)
    {
        // The first column of the selected row, or an empty text when nothing is selected.
        return d.selectedRow() ? d.selectedRow()->text(0) : QString();
    }
};

TEST_F(SimpleManagerTest, OnlyTheAskedKindsAreListedExtensionAfterExtension)
{
    TdlgManageLayoutsSimple d;
    // setup takes the folder, the name to select, the field list and ';'-separated extensions.
    // Rows are grouped in the filter's extension order and shown without extension, and "SECOND"
    // selects "second" regardless of case and extension.
    d.setup(library(), "SECOND", {}, "kvl;kve");
    EXPECT_EQ(column(d, 0), (QStringList{"list", "second", "labels"}));
    EXPECT_EQ(column(d, 1), (QStringList{"Lista", "Lista", "Etikett"}));
    EXPECT_EQ(selected(d), "second");

    TdlgManageLayoutsSimple all;
    // With no filter every kind is listed, grouped here as kvb, kvc, kvl, kve.
    all.setup(library(), "card.kvb", {}, {});
    EXPECT_EQ(column(all, 0), (QStringList{"card", "back", "list", "second", "labels"}));
    EXPECT_EQ(selected(all), "card");
}

TEST_F(SimpleManagerTest, ADeleteCountsAndAnEditAloneDoesNot)
{
    {
        ModalScript script;
        script
            .then([](QDialog *dialog) {
                auto *d = static_cast<TdlgManageLayoutsSimple *>(dialog);
                d->findChild<QPushButton *>("btEdit")->click();
                d->findChild<QPushButton *>("btClose")->click();
            })
            .then(SaveInEditor);
        // An edit that saved still makes the call return false.
        EXPECT_FALSE(ManageLayoutsSimple(library(), "list", {}, "kvl;kve"));
        EXPECT_TRUE(script.done());
    }
    // Yes answers the delete prompt.
    messages.answer(IdYes);
    QStringList left;
    QString selectedAfter;
    ModalScript script;
    script.then([&](QDialog *dialog) {
        auto *d = static_cast<TdlgManageLayoutsSimple *>(dialog);
        d->findChild<QPushButton *>("btDelete")->click();
        left = column(*d, 0);
        selectedAfter = selected(*d);
        d->findChild<QPushButton *>("btClose")->click();
    });
    // The delete alone makes the call return true, and the row after the deleted one, "second",
    // becomes selected.
    EXPECT_TRUE(ManageLayoutsSimple(library(), "list", {}, "kvl;kve"));
    EXPECT_FALSE(QFile::exists(inLibrary("list.kvl")));
    EXPECT_EQ(left, (QStringList{"second", "labels"}));
    EXPECT_EQ(selectedAfter, "second");
}

TEST_F(SimpleManagerTest, NewAndCopyRememberTheFileTheyWroteUntilTheNextCall)
{
    QString proposal;
    int preselected = -1;
    // The script ends here: one left alive would cancel the next dialog.
    {
        ModalScript script;
        script
            .then([](QDialog *dialog) {
                auto *d = static_cast<TdlgManageLayoutsSimple *>(dialog);
                // The dialogs these clicks open take the following steps in order: the new-layout
                // dialog, a dialog with btOK and the editor, then, for the copy of card, another
                // new-layout dialog and the editor.
                d->NewClick();
                d->list()->setCurrentItem(d->list()->findItems("card", Qt::MatchExactly).first());
                d->CopyClick();
                d->accept();
            })
            .then(AnswerNewLayout("fresh", 0, &proposal, &preselected))
            .then([](QDialog *properties) { properties->findChild<QPushButton *>("btOK")->click(); })
            .then(SaveInEditor)
            .then(AnswerNewLayout("card_Kopia", 0))
            .then(SaveInEditor);
        EXPECT_TRUE(ManageLayoutsSimple(library(), {}, tabs("Fnamn=Förnamn"), {}));
        EXPECT_TRUE(script.done());
        // New proposes "Ny layout" with kind 0 preselected, and the copy holds the original's
        // text.
        EXPECT_EQ(proposal, "Ny layout");
        EXPECT_EQ(preselected, 0);
        EXPECT_TRUE(QFile::exists(inLibrary("fresh.kvb")));
        EXPECT_EQ(textOf(inLibrary("card_Kopia.kvb")), "card");
        // NewLayoutName gives the last file written, which is the copy.
        EXPECT_EQ(NewLayoutName(), "card_Kopia.kvb");
    }

    ModalScript close;
    close.then([](QDialog *dialog) { dialog->reject(); });
    // A rejected manager returns false and clears the remembered name.
    EXPECT_FALSE(ManageLayoutsSimple(library(), {}, {}, {}));
    EXPECT_EQ(NewLayoutName(), "");
}

TEST_F(SimpleManagerTest, ANewLayoutOverAnExistingOneOrWithAPathIsNotWritten)
{
    const QByteArray card = bytesOf(inLibrary("card.kvb"));
    TdlgManageLayoutsSimple d;
    d.setup(library(), {}, {}, {});
    // No answers the overwrite prompt for "Card".
    messages.answer(IdNo);
    ModalScript script;
    script.then(AnswerNewLayout("Card", 0)).then(AnswerNewLayout("../up", 0));
    d.NewClick();
    d.NewClick();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(bytesOf(inLibrary("card.kvb")), card);
    EXPECT_FALSE(QFile::exists(dir.filePath("up.kvb")));
    // The message quotes the name with ".kvb" already added, so the extension is joined before the
    // name is checked.
    EXPECT_EQ(messages.lastText(), "Layoutnamnet ../up.kvb får inte innehålla \\, / eller ..");
    // Neither refused attempt counts as a change.
    EXPECT_FALSE(d.changed());
}

TEST_F(SimpleManagerTest, EditCopyAndDeleteDoNothingWithoutASelection)
{
    TdlgManageLayoutsSimple d;
    d.setup(library(), {}, {}, {});
    ASSERT_EQ(d.selectedRow(), nullptr);
    ModalScript script; // any dialog would be unexpected
    d.EditClick();
    d.CopyClick();
    d.DeleteClick();
    // Lets any queued dialog open before the count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(script.unexpected(), 0);
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_FALSE(d.changed());
}

TEST_F(SimpleManagerTest, TheNewLayoutDialogPreselectsTheProposalsKind)
{
    TdlgNewLayout d;
    // The second argument lists the offered extensions separated by tabs, and the combo shows each
    // kind's name with an icon.
    d.setup("x.KVE", "kvl\tkve");
    ASSERT_EQ(d.typeList()->count(), 2);
    EXPECT_EQ(d.typeList()->itemText(0), "Lista");
    EXPECT_EQ(d.typeList()->itemText(1), "Etikett");
    EXPECT_FALSE(d.typeList()->itemIcon(1).isNull());
    // "x.KVE" preselects the label kind ignoring case. The name box drops the extension, and
    // result() adds it back in lower case.
    EXPECT_EQ(d.typeList()->currentIndex(), 1);
    EXPECT_EQ(d.nameEdit()->text(), "x");
    EXPECT_EQ(d.result(), "x.kve");
    d.setup("plain", "kvl\tkve");
    // A proposal with no extension leaves the first kind selected.
    EXPECT_EQ(d.typeList()->currentIndex(), 0);
    d.nameEdit()->clear();
    // An empty name disables OK.
    EXPECT_FALSE(d.okButton()->isEnabled());
}

TEST_F(SimpleManagerTest, TheTemplateChooserListsTheTemplatesThenNoneAndTakesOneFromTheThumbnails)
{
    writeCard(templates() + "a.kvb");
    writeCard(templates() + "b.kvb");
    writeCard(templates() + "c.kvc");
    TdlgSelectMall d;
    d.setup("*.kvb", {});
    QStringList items;
    for (int i = 0; i < d.templateList()->count(); ++i)
        items << d.templateList()->itemText(i);
    // Only templates matching "*.kvb" are offered, with "{Egen}" as the last entry.
    EXPECT_EQ(items, (QStringList{"a.kvb", "b.kvb", "{Egen}"}));
    EXPECT_EQ(d.templateList()->currentIndex(), 0);
    EXPECT_FALSE(d.okButton()->isEnabled());
    d.nameEdit()->setText("n");
    EXPECT_TRUE(d.okButton()->isEnabled());
    // result() joins the name and the full template path with a tab.
    EXPECT_EQ(d.result(), "n\t" + templates() + "a.kvb");

    ModalScript script;
    script.then([](QDialog *dialog) {
        auto *thumbs = qobject_cast<printing::TdlgPreViewLayouts *>(dialog);
        if (!thumbs) {
            ADD_FAILURE() << "expected the thumbnails";
            dialog->reject();
            return;
        }
        EXPECT_FALSE(thumbs->folderButton()->isVisibleTo(thumbs));
        // The thumbnails fill without blocking, so the event loop runs until filled() is true or
        // 5000 ms pass.
        EXPECT_TRUE(QTest::qWaitFor([thumbs] { return thumbs->filled(); }, 5000));
        // Nothing is preselected; every file of the folder is shown.
        EXPECT_TRUE(thumbs->layoutList()->selectedItems().isEmpty());
        EXPECT_EQ(thumbs->layoutList()->count(), 3);
        thumbs->layoutList()->setCurrentRow(1);
        thumbs->okButton()->click();
    });
    d.browseTemplates();
    EXPECT_TRUE(script.done());
    // Row 1 of the thumbnails, b.kvb, becomes the chooser's selection.
    EXPECT_EQ(d.templateList()->currentText(), "b.kvb");

    // Index 2 is the last entry, so result() is the bare name.
    d.templateList()->setCurrentIndex(2);
    EXPECT_EQ(d.result(), "n");
}

} // namespace
