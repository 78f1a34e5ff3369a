/*
 * Tests the chip field helpers as plain functions, then drives the chip field editor end to end,
 * with a ModalScript answering the password prompt, the editor and the formula dialog in the order
 * they open. ChipFieldEditorTest saves a password-protected chip layout to the test folder, closes
 * it, and installs a fake new-password prompt whose answer each test sets through newPassword.
 * stored() reopens the saved file to read keys and digest back. Each test leaves the global chip
 * layout closed and its key list cleared, so the next test starts from nothing.
 */
#include "tests/editor/layout_library_fixture.h"

#include "database/field_tokens/formula_dialog.h"
#include "devices/chip_layout/mifare_layout.h"
#include "editor/window/install_editor_services.h"
#include "editor/layout_library/layout_manager_dialog.h"
#include "editor/mifare_fields/mifare_fields.h"
#include "editor/mifare_fields/mifare_fields_dialog.h"
#include "foundation/crypto/md5.h"
#include "printing/layouts/layout_editor_entry.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>

using namespace vantix;
using namespace vantix::editor;
using namespace vantix::editor::test;

namespace {

// Fnamn and Nr carry shown names, while Fri has none, so the tests expect it shown as {Fri}.
const QString kMifareFields = tabs("Fnamn=Förnamn|Nr=Kortnummer|Fri");

TEST(ChipFieldRows, KeysComeFirstThenASeparatorThenTheDataNames)
{
    // Keys come from the first list and data names from the second. Values are matched to rows
    // without regard to case: key_a1 fills Key_A1 and NAME fills Name. Old names no row and is
    // dropped.
    const QList<ChipFieldRow> rows = BuildChipFieldRows(tabs("Key_A1|Key B2"), tabs("Name|Nr"),
                                                        tabs("key_a1=A0A1A2A3A4A5|NAME={Fnamn}|Old=1"));
    // Two keys, one separator and two data rows: 2 + 1 + 2 = 5.
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0].name, "Key_A1");
    EXPECT_EQ(rows[0].value, "A0A1A2A3A4A5");
    EXPECT_TRUE(rows[0].key);
    EXPECT_EQ(rows[1].name, "Key B2");
    EXPECT_EQ(rows[1].value, "");
    EXPECT_TRUE(rows[2].separator());
    EXPECT_EQ(rows[3].name, "Name");
    EXPECT_EQ(rows[3].value, "{Fnamn}");
    EXPECT_FALSE(rows[3].key);
    EXPECT_EQ(rows[4].value, "");

    // With no keys there is no separator, so the single data row stands alone.
    const QList<ChipFieldRow> dataOnly = BuildChipFieldRows({}, tabs("Name"), {});
    ASSERT_EQ(dataOnly.size(), 1);
    EXPECT_FALSE(dataOnly[0].separator());
}

TEST(ChipFieldRows, KeysAreMaskedUnlessTheyHoldAFieldToken)
{
    // Each case gives a stored value, whether its row is a key, and the text the list must show.
    const struct
    {
        const char *value;
        bool key;
        const char *shown;
    } cases[] = {
        {"A0A1A2A3A4A5", true, "************"},
        {"{Fnamn}", true, "{Förnamn}"},
        {"{Nr}-{Fnamn}{fnamn}", false, "{Kortnummer}-{Förnamn}{fnamn}"},
        {"{Fri}", false, "{Fri}"},
        {"plain", false, "plain"},
        {"", true, ""},
    };
    // A key holding a plain value is hidden behind one star per character (12 for 12). Tokens are
    // shown by their shown names. {fnamn} matches no field exactly, so it stays as typed.
    for (const auto &c : cases)
        EXPECT_EQ(ChipFieldShownValue({"Row", QString::fromUtf8(c.value), c.key}, kMifareFields),
                  QString::fromUtf8(c.shown))
            << c.value;
}

TEST(ChipFieldRows, TheKeyListHoldsEveryRowWithAValueInOrder)
{
    // Key_B1, the separator and Nr have empty values, so only Key_A1 and Name reach the list,
    // joined in row order.
    const QList<ChipFieldRow> rows{{"Key_A1", "A0", true},
                                   {"Key_B1", "", true},
                                   {"-", "", false},
                                   {"Name", "{Fnamn}", false},
                                   {"Nr", "", false}};
    EXPECT_EQ(ChipKeyList(rows), tabs("Key_A1=A0|Name={Fnamn}"));
    EXPECT_EQ(ChipKeyList({}), "");
}

TEST(ChipFieldRows, ThePasswordIsTheDigestOfItsWindows1252BytesInAnyCase)
{
    // The digest may be compared in upper case, but the typed password must match exactly, so
    // "åsa" and the empty string fail.
    const QString digest = MD5OfBytes("\xC5sa"); // "Åsa"
    EXPECT_TRUE(ChipPasswordMatches("Åsa", digest));
    EXPECT_TRUE(ChipPasswordMatches("Åsa", digest.toUpper()));
    EXPECT_FALSE(ChipPasswordMatches("åsa", digest));
    EXPECT_FALSE(ChipPasswordMatches("", digest));
}

TEST(ChipFieldRows, TheDataFieldMenuShowsEachFieldsShownName)
{
    // Choices keep the order of the field list. The caption wraps the shown name, or the bare
    // field name when there is none, in braces.
    const QList<ChipFieldChoice> choices = ChipFieldChoices(kMifareFields);
    ASSERT_EQ(choices.size(), 3);
    EXPECT_EQ(choices[0].caption, "{Förnamn}");
    EXPECT_EQ(choices[0].field, "Fnamn");
    EXPECT_EQ(choices[2].caption, "{Fri}");
    EXPECT_EQ(choices[2].field, "Fri");
}

// A protected chip layout in the test folder, with key and data
// placeholders, and a fake new-password dialog.
class ChipFieldEditorTest : public EditorTest
{
protected:
    ChipFieldEditorTest()
    {
        reset();
        // Builds the layout in memory, then gives it keys and a password, saves it and closes it.
        // Tests can then reach it only through EditMifareFields.
        EXPECT_TRUE(devices::OpenMifareLayout(
            {},
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><mifarelayout>"
                           "<Sector Num=\"1\" KeyA=\"{Key_A1}\" AC=\"FF078069\" KeyB=\"{Key B1}\">"
                           "<Object Block=\"0\" Byte=\"0\">{Name}{Nr:5}</Object></Sector></mifarelayout>")));
        // Stale names no placeholder, so it stays on disk only until the editor saves; a refused
        // edit must leave it there.
        devices::MifareLayoutKeys() = tabs("Key_A1=A0A1A2A3A4A5|Name={Fnamn}|Stale=1");
        EXPECT_TRUE(devices::SetLayoutPassword("Åsa"));
        EXPECT_TRUE(devices::SaveMifareLayout(file));
        reset();
        // The fake prompt counts its calls. A null newPassword makes it refuse, while an empty one
        // still counts as an answer and removes the protection.
        SetNewPasswordPrompt([this](QString &password) {
            ++passwordAsked;
            if (newPassword.isNull())
                return false;
            password = newPassword;
            return true;
        });
    }
    ~ChipFieldEditorTest() override
    {
        // The prompt captures this, so it has to be removed before the fixture is gone.
        SetNewPasswordPrompt({});
        reset();
    }
    // The chip layout and its key list are shared globals, so closing alone would leave old keys
    // for the next open.
    static void reset()
    {
        devices::CloseMifareLayout();
        devices::MifareLayoutKeys().clear();
    }
    // The stored keys and digest, read afresh.
    std::pair<QString, QString> stored() const
    {
        // Closes first, because only one chip layout is open at a time.
        reset();
        EXPECT_TRUE(devices::OpenMifareLayout(file));
        std::pair<QString, QString> result{devices::MifareLayoutKeys(), devices::GetLayoutPassword()};
        reset();
        return result;
    }
    static ModalScript::Step typePassword(const QString &password)
    {
        // Also checks that the prompt is the password dialog and that it masks what is typed.
        return [password](QDialog *dialog) {
            EXPECT_EQ(dialog->windowTitle(), "Lösenord");
            auto *edit = dialog->findChild<QLineEdit *>("edPassword");
            EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
            edit->setText(password);
            dialog->findChild<QPushButton *>("btOK")->click();
        };
    }
    static void selectRow(TdlgEditMifareDatafields *d, const QString &name)
    {
        const QList<QTreeWidgetItem *> found = d->fieldList()->findItems(name, Qt::MatchExactly);
        // An ASSERT in a helper returns only from the helper, so the test goes on with the current
        // row unchanged.
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        d->fieldList()->setCurrentItem(found.first());
    }
    static QAction *menuItem(TdlgEditMifareDatafields *d, const QString &caption)
    {
        for (QAction *action : d->dataFieldMenu()->actions())
            if (action->text() == caption)
                return action;
        // Callers trigger the result directly, so a caption missing from the menu ends the test.
        return nullptr;
    }

    QString file = dir.filePath("chip.kvx");
    QString newPassword;
    int passwordAsked = 0;
};

TEST_F(ChipFieldEditorTest, AssignmentsRoundTripAfterTheNonAsciiPasswordIsGiven)
{
    QStringList names, shown;
    bool firstIsInfoColoured = false;
    ModalScript script;
    // The second step runs inside the open editor and has to end it with OK or reject, or
    // EditMifareFields never returns.
    script.then(typePassword("Åsa")).then([&](QDialog *dialog) {
        auto *d = qobject_cast<TdlgEditMifareDatafields *>(dialog);
        if (!d) {
            ADD_FAILURE() << "expected the chip field editor";
            dialog->reject();
            return;
        }
        QTreeWidget *list = d->fieldList();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            names << list->topLevelItem(i)->text(0);
            shown << list->topLevelItem(i)->text(1);
        }
        // Key rows are drawn in the tool-tip base colour, which sets them apart from data rows.
        firstIsInfoColoured =
            list->topLevelItem(0)->background(0).color() == d->palette().color(QPalette::ToolTipBase);
        // The separator cannot be chosen, so nothing is assigned to it.
        EXPECT_FALSE(list->topLevelItem(2)->flags() & Qt::ItemIsSelectable);
        // The menu shows the caption {Kortnummer}, but the key list stores the field token {Nr}.
        selectRow(d, "Key B1");
        menuItem(d, "{Kortnummer}")->trigger();
        EXPECT_EQ(d->selectedRow()->text(1), "{Kortnummer}");
        selectRow(d, "Name");
        d->dataFieldMenu()->findChild<QAction *>("miFieldDefinitionClear")->trigger();
        EXPECT_EQ(d->selectedRow()->text(1), "");
        d->findChild<QPushButton *>("btOK")->click();
    });
    // Blocks while the script answers each dialog, and returns true after OK.
    EXPECT_TRUE(EditMifareFields(file, kMifareFields));
    EXPECT_TRUE(script.done());
    EXPECT_EQ(names, (QStringList{"Key_A1", "Key B1", "-", "Name", "Nr"}));
    EXPECT_EQ(shown, (QStringList{"************", "", "", "{Förnamn}", ""}));
    EXPECT_TRUE(firstIsInfoColoured);
    // The editor closes the chip layout again after it saves.
    EXPECT_FALSE(devices::MifareLayoutOpen());

    const auto [keys, digest] = stored();
    // The cleared row and the line no placeholder uses are gone.
    EXPECT_EQ(keys, tabs("Key_A1=A0A1A2A3A4A5|Key B1={Nr}"));
    // No new password was asked for, so the stored digest is unchanged.
    EXPECT_EQ(digest, MD5OfBytes("\xC5sa"));
}

TEST_F(ChipFieldEditorTest, AWrongOrEmptyPasswordIsRefusedAndNothingIsEdited)
{
    // A wrong case and an empty answer get the same refusal.
    for (const QString &answer : {QStringLiteral("åsa"), QString()}) {
        ModalScript script;
        script.then(typePassword(answer));
        EXPECT_FALSE(EditMifareFields(file, kMifareFields));
        EXPECT_TRUE(script.done());
        EXPECT_EQ(messages.lastText(), "Felaktigt lösenord.");
    }
    // Cancelling the prompt is no wrong password, so no message is shown.
    ModalScript cancelled;
    cancelled.then([](QDialog *dialog) { dialog->reject(); });
    const std::size_t shownBefore = messages.shown().size();
    EXPECT_FALSE(EditMifareFields(file, kMifareFields));
    EXPECT_EQ(messages.shown().size(), shownBefore);
    // Nothing was saved, so even the stale entry is still there.
    EXPECT_EQ(stored().first, tabs("Key_A1=A0A1A2A3A4A5|Name={Fnamn}|Stale=1"));
}

TEST_F(ChipFieldEditorTest, AChangedPasswordIsStoredOnlyWithOk)
{
    newPassword = "Über";
    {
        ModalScript script;
        // The new password is asked for once, but cancelling the editor leaves the old digest
        // stored.
        script.then(typePassword("Åsa")).then([](QDialog *dialog) {
            dialog->findChild<QPushButton *>("btPassword")->click();
            dialog->reject();
        });
        EXPECT_FALSE(EditMifareFields(file, kMifareFields));
        EXPECT_EQ(passwordAsked, 1);
        EXPECT_EQ(stored().second, MD5OfBytes("\xC5sa"));
    }
    // One script at a time: a script left alive takes the next dialog as
    // unexpected and cancels it.
    {
        ModalScript script;
        script.then(typePassword("Åsa")).then([](QDialog *dialog) {
            dialog->findChild<QPushButton *>("btPassword")->click();
            dialog->findChild<QPushButton *>("btOK")->click();
        });
        // With OK, the digest of the new password replaces the old one.
        EXPECT_TRUE(EditMifareFields(file, kMifareFields));
        EXPECT_EQ(stored().second, MD5OfBytes("\xDC"
                                              "ber"));
    }

    // An empty new password takes the protection away: no prompt next time.
    newPassword = "";
    {
        ModalScript unlock;
        unlock.then(typePassword("Über")).then([](QDialog *dialog) {
            dialog->findChild<QPushButton *>("btPassword")->click();
            dialog->findChild<QPushButton *>("btOK")->click();
        });
        EXPECT_TRUE(EditMifareFields(file, kMifareFields));
        EXPECT_EQ(stored().second, "");
    }
    // With no digest stored the prompt is skipped, so the first dialog is the editor itself.
    ModalScript open;
    open.then([](QDialog *dialog) {
        EXPECT_NE(qobject_cast<TdlgEditMifareDatafields *>(dialog), nullptr);
        dialog->reject();
    });
    EXPECT_FALSE(EditMifareFields(file, kMifareFields));
    EXPECT_TRUE(open.done());
}

TEST_F(ChipFieldEditorTest, TheFormulaEditorSetsARowsValueAndCancelKeepsIt)
{
    QStringList shownAfter;
    ModalScript script;
    // The edit button and btEditClick each open the formula dialog, and the script answers the two
    // in turn: OK, then reject.
    script.then(typePassword("Åsa"))
        .then([&](QDialog *dialog) {
            auto *d = static_cast<TdlgEditMifareDatafields *>(dialog);
            selectRow(d, "Nr");
            d->editButton()->click();
            shownAfter << d->selectedRow()->text(1);
            selectRow(d, "Key_A1");
            d->btEditClick();
            shownAfter << d->selectedRow()->text(1);
            d->findChild<QPushButton *>("btOK")->click();
        })
        .then([](QDialog *dialog) {
            auto *formula = qobject_cast<database::FormulaDialog *>(dialog);
            if (!formula) {
                ADD_FAILURE() << "expected the formula editor";
                dialog->reject();
                return;
            }
            EXPECT_EQ(formula->windowTitle(), "Värde");
            // Typed with the shown name, the formula is stored with the field token: {Nr}-1.
            formula->formulaEdit()->setPlainText("{Kortnummer}-1");
            formula->findChild<QPushButton *>("btOK")->click();
        })
        .then([](QDialog *dialog) {
            auto *formula = static_cast<database::FormulaDialog *>(dialog);
            formula->formulaEdit()->setPlainText("changed");
            // Rejecting leaves Key_A1 as it was, still masked in the list.
            formula->reject();
        });
    EXPECT_TRUE(EditMifareFields(file, kMifareFields));
    EXPECT_TRUE(script.done());
    EXPECT_EQ(shownAfter, (QStringList{"{Kortnummer}-1", "************"}));
    EXPECT_EQ(stored().first, tabs("Key_A1=A0A1A2A3A4A5|Name={Fnamn}|Nr={Nr}-1"));
}

TEST_F(ChipFieldEditorTest, AFileThatIsNotAChipLayoutGivesFalseWithoutADialog)
{
    const QString broken = dir.write("broken.kvx", "not an archive");
    // The script has no steps, so any dialog that opens is counted as unexpected.
    ModalScript script;
    EXPECT_FALSE(EditMifareFields(broken, kMifareFields));
    EXPECT_FALSE(EditMifareFields(dir.filePath("missing.kvx"), kMifareFields));
    // Lets the script's first look run, so a dialog left open would be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(script.unexpected(), 0);
    EXPECT_FALSE(devices::MifareLayoutOpen());
}

TEST_F(ChipFieldEditorTest, InstallingTheEditorServicesAnswersThePrintSidesCallsAndLendsThePasswordDialog)
{
    // With no prompt installed, asking for a new password gives false.
    SetNewPasswordPrompt({});
    QString password;
    EXPECT_FALSE(AskNewPassword(password));
    InstallLayoutEditorServices([](QString &p) {
        p = "nytt";
        return true;
    });
    EXPECT_TRUE(AskNewPassword(password));
    EXPECT_EQ(password, "nytt");
    EXPECT_TRUE(printing::LayoutEditorAvailable());

    const QString card = writeLayout("card.kvb", tabLines({"typcsz|ver4.20|wid85,50|hei54,00|"}));
    // The script ends here: one left alive would cancel the next dialog.
    {
        ModalScript script;
        script.then(SaveInEditor);
        // Opens the card in the layout editor, and SaveInEditor presses OK there.
        EXPECT_TRUE(printing::EditCardLayout(card, kMifareFields));
        EXPECT_TRUE(script.done());
    }

    ModalScript manager;
    manager.then([](QDialog *dialog) {
        EXPECT_NE(qobject_cast<TdlgManageLayouts *>(dialog), nullptr);
        dialog->reject();
    });
    // Rejecting the manager dialog makes ManageLayouts return false.
    EXPECT_FALSE(printing::ManageLayouts("card.kvb", kMifareFields, dir.path()));
    EXPECT_TRUE(manager.done());
    // Leaves the print side with no editor entry for the tests that follow.
    printing::SetLayoutEditorEntry(nullptr);
}

} // namespace
