/*
 * Drives the event export layout editor, its field, rule and replace dialogs and the layout list
 * through their own buttons and slots. For each, it checks what gets written to the layout files
 * and what gets shown. Each test points the program folder at a temporary directory, where layouts
 * live as sys/<name>.eex. Before making the call that opens a modal dialog, a test queues a
 * handler for it with OnNextModal. Tokens and rule fields are stored with host field names and
 * shown with the labels from kEditorHostFields. Loaded layouts, the program's ClientInfo and the
 * replace-value asker are process-wide, so the fixture and the tests reset them.
 */
#include "exchange/event_export/event_export_editor_dialog.h"
#include "exchange/event_export/event_export_field_dialogs.h"
#include "exchange/event_export/event_export_layouts.h"
#include "exchange/event_export/event_export_settings_dialog.h"
#include "exchange/event_export/replace_value_hook.h"
#include "foundation/text/ansi_codec.h"
#include "foundation/messages/message_sink.h"
#include "foundation/system/client_info.h"
#include "tests/common/program_folder_guard.h"
#include "tests/common/temp_dir.h"
#include "tests/database/modal_runner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace vantix;
using namespace vantix::exchange;
using vantix::test::OnNextModal;

namespace {

// Tab-terminated name=label pairs: the left side is what a layout stores and the right side is
// what the editor shows, so "{Name}" reads as "{Namn}", "{Namn}" as "{Tilltal}" and "{Nr}" as
// "{Kortnummer}".
const QString kEditorHostFields = QStringLiteral("Name=Namn\tNamn=Tilltal\tNr=Kortnummer\t");

// Presses a button found by its object name, so the dialog runs the same handler a user's click
// would.
void Click(QDialog *dialog, const char *name)
{
    dialog->findChild<QPushButton *>(QString::fromLatin1(name))->click();
}

class EventExportEditorTest : public testing::Test
{
protected:
    // The guard takes dir.path(), so dir must be declared before program; the reset drops layouts
    // loaded by an earlier test so this one reads only its own folder.
    EventExportEditorTest() : program(dir.path() + QLatin1Char('/')) { ResetEventExportLayouts(); }
    ~EventExportEditorTest() override
    {
        ResetEventExportLayouts();
        // Clears any asker a test installed; the replace test's callback captures that test's
        // locals by reference.
        SetReplaceValueAsker({});
    }
    // Layouts sit in the "sys" subfolder of the program folder with the extension ".eex".
    QString layoutPath(const char *name) const { return dir.filePath(QStringLiteral("sys/%1.eex").arg(name)); }
    QByteArray layoutBytes(const char *name) const { return dir.read(QStringLiteral("sys/%1.eex").arg(name)); }

    test::TempDir dir;
    test::ProgramFolderGuard program;
};

TEST_F(EventExportEditorTest, ANewLayoutSavedWithoutChangesHoldsTheDefaultHeader)
{
    // Pressing OK at once saves a new layout with nothing edited.
    OnNextModal([](QDialog *dialog) { Click(dialog, "btOK"); });
    ASSERT_TRUE(EditEventExportLayout(layoutPath("Ny"), 2, kEditorHostFields));
    // The default layout is a single header line of tab-terminated items ending in CR LF, with no
    // field lines.
    EXPECT_EQ(layoutBytes("Ny"), "Version=1.0\tApplication=kvbrannic\tFileNumLength=8\tSeparator={Tab}\tFieldNames=0\t"
                                 "Active=1\tExportButton=0\t\r\n");
    // Cancel writes nothing.
    OnNextModal([](QDialog *dialog) {
        // The destination is changed first so that a file written on Cancel would show it.
        dialog->findChild<QLineEdit *>(QStringLiteral("edDestination"))->setText(QStringLiteral("changed"));
        Click(dialog, "btCancel");
    });
    // Cancel makes the call return false, and the file keeps the bytes of the save above.
    EXPECT_FALSE(EditEventExportLayout(layoutPath("Ny"), 2, kEditorHostFields));
    EXPECT_FALSE(layoutBytes("Ny").contains("changed"));
}

TEST_F(EventExportEditorTest, TokensAreShownWithLabelsAndStoredWithNames)
{
    // FormatPhoto holds a stored name, and the field line carries a " // c" comment after its
    // template.
    dir.write("sys/Tok.eex", ToAnsi(QStringLiteral("Version=1.0\tFormatPhoto={Nr}\r\nA={Name}/{Namn} // c\r\n")));
    QString shownData;
    QString shownPhoto;
    OnNextModal([&](QDialog *dialog) {
        auto *editor = static_cast<EventExportEditor *>(dialog);
        shownData = editor->fieldsList()->topLevelItem(0)->text(1);
        shownPhoto = dialog->findChild<QTextEdit *>(QStringLiteral("rePhotoFile"))->toPlainText();
        // Typed with the label "Tilltal"; it must reach the file as the name "Namn".
        dialog->findChild<QTextEdit *>(QStringLiteral("reSignFile"))->setPlainText(QStringLiteral("{Tilltal}"));
        Click(dialog, "btOK");
    });
    ASSERT_TRUE(EditEventExportLayout(layoutPath("Tok"), -1, kEditorHostFields));
    EXPECT_EQ(shownData, QStringLiteral("{Namn}/{Tilltal}"));
    EXPECT_EQ(shownPhoto, QStringLiteral("{Kortnummer}"));
    const QByteArray written = layoutBytes("Tok");
    EXPECT_TRUE(written.contains("\tFormatSign={Namn}\t")) << written.toStdString();
    // The field line, comment included, is written back byte for byte with stored names.
    EXPECT_TRUE(written.endsWith("\r\nA={Name}/{Namn} // c\r\n")) << written.toStdString();
}

TEST_F(EventExportEditorTest, OpeningAnotherCustomersLayoutLeavesTheProgramsCustomerAsItWas)
{
    // A client file numbered 5678 with its own field list is saved in the "client" folder of the
    // program folder.
    QDir().mkpath(dir.filePath("client"));
    TClientInfo other;
    other.Number = QStringLiteral("5678");
    other.Company = QStringLiteral("Annan AB");
    other.FieldList = QStringList{QStringLiteral("Avdelning")};
    ASSERT_TRUE(SaveClientInfo(dir.filePath("client/5678 Annan.clt"), other));
    // The layout names that client through its Client item.
    dir.write("sys/Kund.eex", ToAnsi(QStringLiteral("Version=1.0\tClient=5678\r\nA={Name}\r\n")));
    // The program's own customer is set in the process-wide ClientInfo; opening the other
    // customer's layout must not replace it.
    ClientInfo = {};
    ClientInfo.Number = QStringLiteral("1234");
    ClientInfo.Company = QStringLiteral("Egen AB");
    ClientInfo.FieldList = QStringList{QStringLiteral("Namn")};
    ClientInfo.Loaded = true;

    // Cancel runs first, then OK, which rewrites the file; the global is checked after each.
    for (const char *button : {"btCancel", "btOK"}) {
        OnNextModal([button](QDialog *dialog) { Click(dialog, button); });
        EditEventExportLayout(layoutPath("Kund"), -1, kEditorHostFields);
        EXPECT_EQ(ClientInfo.Number, QStringLiteral("1234")) << button;
        EXPECT_EQ(ClientInfo.Company, QStringLiteral("Egen AB")) << button;
        EXPECT_EQ(ClientInfo.FieldList, QStringList{QStringLiteral("Namn")}) << button;
    }
    // Saving keeps the layout's Client item.
    EXPECT_TRUE(layoutBytes("Kund").contains("Client=5678"));
    // Resets the global so later tests start without a customer.
    ClientInfo = {};
}

TEST_F(EventExportEditorTest, DeletingAFieldKeepsTheOtherNumbersUntilTheFileIsReadAgain)
{
    // The editor is driven without exec(): load() fills it from a state and state() reads it back.
    EventExportEditor editor(kEditorHostFields);
    EexEditorState state;
    // Each field is a name, a template, an empty third item and its number; B has no template.
    state.fields = {{"A", "{Name}", "", 1}, {"B", "", "", 2}, {"C", "{Nr}", "", 3}};
    editor.load(state);
    // A field without a template is drawn in grey.
    EXPECT_EQ(editor.fieldsList()->topLevelItem(1)->foreground(0).color(), QColor(128, 128, 128));
    editor.fieldsList()->setCurrentItem(editor.fieldsList()->topLevelItem(1));
    // deleteField acts on the current row.
    editor.deleteField();
    ASSERT_EQ(editor.fieldsList()->topLevelItemCount(), 2);
    // The remaining rows keep 01 and 03 rather than being renumbered.
    EXPECT_EQ(editor.fieldsList()->topLevelItem(0)->text(0), "01: A");
    EXPECT_EQ(editor.fieldsList()->topLevelItem(1)->text(0), "03: C");
    // WriteEexLines puts the header first, so mid(1) leaves only the field lines, in row order.
    const QStringList lines = WriteEexLines(editor.state(), editor.fieldList());
    EXPECT_EQ(lines.mid(1), (QStringList{"A={Name}", "C={Nr}"}));

    // A new field is appended with its position; a name with "=" is refused until corrected.
    std::vector<MessageRequest> refused;
    OnNextModal([&](QDialog *dialog) {
        auto *field = static_cast<EexFieldDialog *>(dialog);
        field->nameBox()->setText(QStringLiteral("D=1"));
        // Typed with a label; it is stored below as "{Nr}".
        field->dataBox()->setPlainText(QStringLiteral("{Kortnummer}"));
        // Collects the messages raised while it lives; the list is copied out before the callback
        // ends and destroys it.
        ScriptedMessages messages;
        Click(dialog, "btOK");
        refused = messages.shown();
        EXPECT_TRUE(dialog->isVisible());
        field->nameBox()->setText(QStringLiteral("D"));
        Click(dialog, "btOK");
    });
    editor.newField();
    EXPECT_EQ(refused.size(), 1u);
    ASSERT_EQ(editor.fieldsList()->topLevelItemCount(), 3);
    // The new row is numbered by its position, 3, the same number C kept after the delete.
    EXPECT_EQ(editor.fieldsList()->topLevelItem(2)->text(0), "03: D");
    EXPECT_EQ(WriteEexLines(editor.state(), editor.fieldList()).last(), "D={Nr}");
    // The photo choice offers the export fields after "(Används ej)".
    auto *photo = editor.findChild<QComboBox *>(QStringLiteral("cbPhotoField"));
    // Four entries: "(Används ej)" and the three fields A, C and D.
    EXPECT_EQ(photo->count(), 4);
    EXPECT_EQ(photo->itemText(0), QStringLiteral("(Används ej)"));
}

TEST_F(EventExportEditorTest, TemplatesWithTheCommentMarkAreRefusedByTheFieldDialog)
{
    OnNextModal([](QDialog *dialog) {
        auto *field = static_cast<EexFieldDialog *>(dialog);
        // The title passed to EditEexField becomes the window title.
        EXPECT_EQ(dialog->windowTitle(), "Ändra fält");
        // " // " is the comment mark that may follow a template in a field line, so OK must refuse
        // this with one message.
        field->dataBox()->setPlainText(QStringLiteral("{A} // {B}"));
        ScriptedMessages messages;
        Click(dialog, "btOK");
        EXPECT_EQ(messages.shown().size(), 1u);
        Click(dialog, "btCancel");
    });
    // Cancel makes EditEexField return "-1".
    EXPECT_EQ(EditEexField(QStringLiteral("Ändra fält"), "A", "{A}", "", kEditorHostFields), "-1");
    OnNextModal([](QDialog *dialog) { Click(dialog, "btOK"); });
    // OK returns name, template and note joined with tabs.
    EXPECT_EQ(EditEexField(QStringLiteral("Ändra fält"), "A", "{A}", "note", kEditorHostFields), "A\t{A}\tnote");
}

TEST_F(EventExportEditorTest, RulesAreChosenByLabelAndStoredByNameWithoutColonsOrSemicolons)
{
    // ConditionEntryOf gives the condition box index for an operator: "<>" is 1, ">" 2, ">=" 4,
    // and an unknown operator falls back to 0.
    EXPECT_EQ(ConditionEntryOf(QStringLiteral("<>")), 1);
    EXPECT_EQ(ConditionEntryOf(QStringLiteral(">=")), 4);
    EXPECT_EQ(ConditionEntryOf(QStringLiteral(">")), 2);
    EXPECT_EQ(ConditionEntryOf(QStringLiteral("~")), 0);

    EventExportEditor editor(kEditorHostFields);
    OnNextModal([](QDialog *dialog) {
        auto *rule = static_cast<SimpleRuleDialog *>(dialog);
        EXPECT_EQ(dialog->windowTitle(), "Ny regel");
        // The field is chosen by its label; index 4 is ">=" by the mapping checked above.
        rule->fieldBox()->setCurrentText(QStringLiteral("Tilltal"));
        rule->conditionBox()->setCurrentIndex(4);
        // Stored rules separate field, operator and value with colons and rules with semicolons,
        // so "12:30" is refused with one message; "A*,B" then passes.
        rule->valueBox()->setText(QStringLiteral("12:30"));
        ScriptedMessages messages;
        Click(dialog, "btOK");
        EXPECT_EQ(messages.shown().size(), 1u);
        rule->valueBox()->setText(QStringLiteral("A*,B"));
        Click(dialog, "btOK");
    });
    editor.newRule();
    ASSERT_EQ(editor.rulesList()->topLevelItemCount(), 1);
    EXPECT_EQ(editor.rulesList()->topLevelItem(0)->text(0), "Tilltal");
    const EexEditorState state = editor.state();
    ASSERT_EQ(state.rules.size(), 1u);
    // The rule is stored with the field's name "Namn", operator ">=" and the value as typed.
    EXPECT_EQ(state.rules[0], (database::FilterRule{"Namn", ">=", "A*,B"}));
}

TEST_F(EventExportEditorTest, ReplacementsComeFromTheReplaceDialogAndSplittingTextsAreRefused)
{
    EventExportEditor editor(kEditorHostFields);
    std::vector<ReplaceValueQuestion> asked;
    QString answerFrom = QStringLiteral("a:b");
    // Instead of opening a dialog, this callback records each question, writes the answer into it,
    // and accepts by returning true.
    SetReplaceValueAsker([&](ReplaceValueQuestion &question) {
        asked.push_back(question);
        question.field = QStringLiteral("Nr");
        question.fromValue = answerFrom;
        question.toValue = QStringLiteral("X");
        question.onlyMatching = true;
        question.wholeValue = false;
        return true;
    });
    {
        ScriptedMessages messages;
        // "a:b" would add a colon to the stored text "field:from:to:flags", so it is refused with
        // one message and no row is added.
        editor.newReplace();
        EXPECT_EQ(messages.shown().size(), 1u);
    }
    EXPECT_EQ(editor.replaceList()->topLevelItemCount(), 0);
    ASSERT_EQ(asked.size(), 1u);
    // A new question starts with wholeValue and showOnlyMatching set and with matchCase and
    // onlyMatching cleared.
    EXPECT_TRUE(asked[0].wholeValue && asked[0].showOnlyMatching && !asked[0].matchCase && !asked[0].onlyMatching);

    answerFrom = QStringLiteral("ab");
    editor.newReplace();
    ASSERT_EQ(editor.replaceList()->topLevelItemCount(), 1);
    // The row shows the field by its label, and the search text followed by its flags.
    EXPECT_EQ(editor.replaceList()->topLevelItem(0)->text(0), "Kortnummer");
    EXPECT_EQ(editor.replaceList()->topLevelItem(0)->text(1), "ab (pv)");
    // onlyMatching answered true gives the "pv" flag; wholeValue and matchCase stay off, so no
    // other flag is written.
    EXPECT_EQ(WriteReplaceRule(editor.state().replacements.at(0)), "Nr:ab:X:pv");

    // Deleting asks first; No keeps the row.
    editor.replaceList()->setCurrentItem(editor.replaceList()->topLevelItem(0));
    {
        // The confirmation is answered No here, and Yes below.
        ScriptedMessages messages({IdNo});
        editor.deleteReplace();
    }
    EXPECT_EQ(editor.replaceList()->topLevelItemCount(), 1);
    {
        ScriptedMessages messages({IdYes});
        editor.deleteReplace();
    }
    EXPECT_EQ(editor.replaceList()->topLevelItemCount(), 0);
}

TEST_F(EventExportEditorTest, TheLayoutListCreatesAndDeletesLayoutsAndRefusesPathNames)
{
    // A name that would leave the layout folder is refused.
    OnNextModal([](QDialog *list) {
        // Each handler queues the one for the dialog that the next step opens, since newLayout
        // opens the name prompt while the list is modal.
        OnNextModal([](QDialog *ask) {
            // This name would resolve outside the sys folder.
            static_cast<QInputDialog *>(ask)->setTextValue(QStringLiteral("../evil"));
            ask->accept();
        });
        ScriptedMessages messages;
        static_cast<EventExportSettingsDialog *>(list)->newLayout();
        EXPECT_EQ(messages.shown().size(), 1u);
        list->accept();
    });
    // No layout was made, so the call reports false and no evil.eex appears in the program folder.
    EXPECT_FALSE(ShowEventExportSettings(2, kEditorHostFields));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("evil.eex")));

    OnNextModal([](QDialog *list) {
        OnNextModal([](QDialog *ask) {
            static_cast<QInputDialog *>(ask)->setTextValue(QStringLiteral("Dörr"));
            OnNextModal([](QDialog *editor) {
                // Checking the export button and saving makes HasEventExportButton true once the
                // list closes.
                editor->findChild<QCheckBox *>(QStringLiteral("cbExportButton"))->setChecked(true);
                Click(editor, "btOK");
            });
            ask->accept();
        });
        static_cast<EventExportSettingsDialog *>(list)->newLayout();
        list->accept();
    });
    EXPECT_TRUE(ShowEventExportSettings(2, kEditorHostFields));
    EXPECT_TRUE(QFileInfo::exists(layoutPath("Dörr")));
    EXPECT_TRUE(HasEventExportButton());

    OnNextModal([](QDialog *list) {
        auto *settings = static_cast<EventExportSettingsDialog *>(list);
        // The list shows the layout's name without folder or extension.
        EXPECT_EQ(settings->layoutList()->topLevelItem(0)->text(0), "Dörr");
        // Yes confirms the delete.
        ScriptedMessages messages({IdYes});
        settings->deleteLayout();
        EXPECT_EQ(settings->layoutList()->topLevelItemCount(), 0);
        list->accept();
    });
    EXPECT_TRUE(ShowEventExportSettings(2, kEditorHostFields));
    EXPECT_FALSE(QFileInfo::exists(layoutPath("Dörr")));
    // With its only layout gone, the button is off.
    EXPECT_FALSE(HasEventExportButton());
}

} // namespace
