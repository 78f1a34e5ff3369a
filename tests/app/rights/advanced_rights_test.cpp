/*
 * Tests the settings text of advanced rights and the two dialogs that edit it. Defaults() is
 * turned into a RuleDisplayContext that maps field and status codes to the names the dialogs show,
 * in both directions. The text tests write rules and variables into a tab-ended settings string
 * and read them back. The dialog tests either drive RuleEditDialog and AdvancedRightsDialog
 * directly, or hand test::OnNextModal a callback before the call that shows a dialog; the callback
 * gets that dialog and accepts or rejects it.
 */
#include "app/rights/advanced_rights.h"
#include "app/rights/advanced_rights_dialog.h"
#include "app/rights/rights.h"
#include "tests/app/app_fixture.h"
#include "tests/database/modal_runner.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>

using namespace vantix;
using namespace vantix::app;
using database::FilterRule;

namespace {

// The writer puts this character where a rule value or variable value holds a ';', since ';'
// separates the items; the round-trip test expects ReadAdvancedSettings to turn it back into ';'.
const QChar kFE{0x00FE};

// Tab-ended Key=list items: the two DisplayNames lists hold code=name pairs, StatusColors holds
// code pairs, and StatusFields and DateFields list the fields that get the status and date value
// pages.
QString Defaults()
{
    return "FieldDisplayNames=Status=Status;Name=Namn;ValidTo=Giltig till;Changed=Ändrad\t"
           "StatusDisplayNames=1=Aktivt;2=Klart för tillv.;3=Spärrat;4=Makulerat\t"
           "StatusColors=1=1;2=2;3=3;4=4\tStatusFields=status\tDateFields=ValidFrom;ValidTo;Created;Changed;Printed\t";
}

RuleDisplayContext Context()
{
    return RuleDisplayContext::FromAdvancedDefaults(Defaults());
}

// A lookup with no matching pair gives back the text it was given ("Gone", "9", "Okänd"). Status
// names and field kinds match regardless of case, so "spärrat" finds code 3 and "validto" is a
// date field. DisplayValue shows a status name only for a status field, which is why "3" under
// Name stays "3".
TEST(AdvancedSettingsText, DisplayNamesBothWays)
{
    const RuleDisplayContext c = Context();
    EXPECT_EQ(c.FieldDisplayName("Name"), "Namn");
    EXPECT_EQ(c.FieldDisplayName("Gone"), "Gone");
    EXPECT_EQ(c.FieldOfDisplayName("Giltig till"), "ValidTo");
    EXPECT_EQ(c.FieldOfDisplayName("Gone"), "Gone");
    EXPECT_EQ(c.StatusDisplayName("3"), "Spärrat");
    EXPECT_EQ(c.StatusDisplayName("9"), "9");
    EXPECT_EQ(c.StatusOfDisplayName("spärrat"), "3");
    EXPECT_EQ(c.StatusOfDisplayName("Okänd"), "Okänd");
    EXPECT_TRUE(c.IsStatusField("Status"));
    EXPECT_TRUE(c.IsDateField("validto"));
    EXPECT_FALSE(c.IsDateField("Name"));
    EXPECT_EQ(c.DisplayValue({"Status", "=", "3"}), "Spärrat");
    EXPECT_EQ(c.DisplayValue({"Name", "=", "3"}), "3");
}

// Rules are written as field:op:value and variables as name=value, each list joined by ';' under
// its own key, and an item already in the text (Other=keep) is kept. The ':' inside "12:30" is not
// escaped yet still reads back intact, while the ';' in "A;B" and "x;y" goes out as kFE.
TEST(AdvancedSettingsText, RulesAndVariablesRoundTripKeepingOtherItems)
{
    AdvancedSettings s;
    s.rules = {{"Changed", ">=", "2024-05-01 12:30"}, {"Name", "=", "A;B"}, {"Status", "LIKE", "1"}};
    s.variables = {{"LayoutFilter", "Kassa%"}, {"Note", "x;y"}};
    const QString settings = WriteAdvancedSettings("Other=keep\t", s);
    EXPECT_TRUE(settings.contains("Other=keep"));
    EXPECT_TRUE(settings.contains(QString("DbRules=Changed:>=:2024-05-01 12:30;Name:=:A") + kFE +
                                  "B;Status:LIKE:1"));
    EXPECT_TRUE(settings.contains(QString("Variables=LayoutFilter=Kassa%;Note=x") + kFE + "y"));
    const AdvancedSettings back = ReadAdvancedSettings(settings);
    EXPECT_EQ(back.rules, s.rules);
    EXPECT_EQ(back.variables, s.variables);
}

TEST(AdvancedSettingsText, VariablesKeepTheFirstPlaceAndDropEmptyValues)
{
    // A repeated name keeps the place of its first entry but takes its last value, so A=3 comes
    // before B. The entry with an empty value (C) is dropped, and no entries give an empty text.
    EXPECT_EQ(BuildVariablesText({{"A", "1"}, {"B", "2"}, {"A", "3"}, {"C", ""}}), "A=3;B=2");
    EXPECT_EQ(BuildVariablesText({}), "");
}

TEST(AdvancedSettingsText, RemovingEverythingLeavesNoItemsAndNoSettingsLine)
{
    // Writing empty settings over a text that held only DbRules and Variables removes both keys
    // and leaves an empty string. SetTypeSettings then drops Kassa's whole AdvRight_ line rather
    // than keeping one with nothing after the '='.
    const QString settings = WriteAdvancedSettings("DbRules=Status:=:1\tVariables=A=1\t", {});
    EXPECT_EQ(settings, "");
    QStringList lines{"AdvRight_Kassa=DbRules=Status:=:1\tVariables=A=1\t"};
    SetTypeSettings("Kassa", settings, lines);
    EXPECT_TRUE(lines.isEmpty());
}

class AdvancedRightsDialogTest : public test::AppTest
{
protected:
    // Puts into AdvancedDefaults() the same text that Context() parses, so every dialog a test
    // creates uses the same field and status names.
    void SetUp() override { AdvancedDefaults() = Defaults(); }
};

// The chosen field selects the value page. Status shows the status combo, whose "Spärrat" is
// stored as code 3. The date field shown as "Giltig till" shows the date page, whose value starts
// as "{Dagens datum}". Any other field shows the plain text page. An empty rule with no title
// gives the window title "Ny regel".
TEST_F(AdvancedRightsDialogTest, AStatusRuleStoresTheCode)
{
    RuleEditDialog dialog(Context());
    dialog.fill({}, {});
    EXPECT_EQ(dialog.windowTitle(), "Ny regel");
    dialog.fieldCombo()->setCurrentIndex(dialog.fieldCombo()->findText("Status"));
    EXPECT_EQ(dialog.valuePage(), RuleEditDialog::StatusPage);
    dialog.statusCombo()->setCurrentIndex(dialog.statusCombo()->findText("Spärrat"));
    EXPECT_EQ(dialog.rule(), (FilterRule{"Status", "=", "3"}));
    dialog.fieldCombo()->setCurrentIndex(dialog.fieldCombo()->findText("Giltig till"));
    EXPECT_EQ(dialog.valuePage(), RuleEditDialog::DatePage);
    EXPECT_EQ(dialog.rule().value, "{Dagens datum}");
    dialog.fieldCombo()->setCurrentIndex(dialog.fieldCombo()->findText("Namn"));
    EXPECT_EQ(dialog.valuePage(), RuleEditDialog::StandardPage);
}

// A stored rule opens on the page its field selects. The field matches regardless of case, so
// "status" shows as Status, and the operator is shown with its description. A status value fills
// only the status combo and leaves the text edit empty. A title passed to fill replaces "Ändra
// regel", and a date value is shown exactly as stored.
TEST_F(AdvancedRightsDialogTest, AnExistingRuleIsShownOnItsPage)
{
    RuleEditDialog dialog(Context());
    dialog.fill({"status", "<>", "4"}, {});
    EXPECT_EQ(dialog.windowTitle(), "Ändra regel");
    EXPECT_EQ(dialog.fieldCombo()->currentText(), "Status");
    EXPECT_EQ(dialog.conditionCombo()->currentText(), "<> (skilt från)");
    EXPECT_EQ(dialog.statusCombo()->currentText(), "Makulerat");
    EXPECT_EQ(dialog.valueEdit()->text(), "");
    dialog.fill({"Changed", ">=", "2024-05-01 12:30"}, "Egen rubrik");
    EXPECT_EQ(dialog.windowTitle(), "Egen rubrik");
    EXPECT_EQ(dialog.dateEdit()->text(), "2024-05-01 12:30");
    EXPECT_EQ(dialog.rule(), (FilterRule{"Changed", ">=", "2024-05-01 12:30"}));
}

// The operator combo is editable but confirm() accepts only its six listed operators. A stored
// LIKE is shown as it stands, yet confirm() refuses it and shows one message.
TEST_F(AdvancedRightsDialogTest, TypedConditionsOutsideTheSixAreRefused)
{
    RuleEditDialog dialog(Context());
    dialog.fill({"Name", "LIKE", "A%"}, {});
    EXPECT_EQ(dialog.conditionCombo()->currentText(), "LIKE"); // shown as stored
    EXPECT_FALSE(dialog.confirm());
    EXPECT_EQ(messages.shown().size(), 1u);
    // Each typed text contains or resembles a listed operator, so these show that the whole text
    // must match one of the six.
    for (const QString typed : {"=>", "", "= x", "==", "1=1 OR"}) {
        dialog.conditionCombo()->setEditText(typed);
        EXPECT_FALSE(dialog.confirm()) << qPrintable(typed);
    }
    dialog.conditionCombo()->setEditText(">=");
    EXPECT_TRUE(dialog.confirm());
    // Index 5 of the list is "<=", while ">=" typed without its description was accepted just
    // before.
    dialog.conditionCombo()->setCurrentIndex(5);
    EXPECT_TRUE(dialog.confirm());
    EXPECT_EQ(dialog.rule().op, "<=");
}

// Rows show display names and described operators, yet a row the user leaves alone is written back
// from its stored rule. The unknown field Gone and the operator => stay as stored, and the whole
// text comes back unchanged, Keep=1 and the kFE-escaped variable included.
TEST_F(AdvancedRightsDialogTest, UneditedRowsAreWrittenBackAsTheyWere)
{
    const QString settings = QString("DbRules=Gone:=>:x;Status:=:3;Changed:<:2024-05-01 12:30\t"
                                     "Variables=Note=a") + kFE + "b;LayoutFilter=K%\tKeep=1\t";
    AdvancedRightsDialog dialog("Kassa", Context());
    dialog.fill(ReadAdvancedSettings(settings));
    EXPECT_EQ(dialog.windowTitle(), "Avancerade rättingheter för Kassa");
    QTreeWidget *rules = dialog.rulesView();
    ASSERT_EQ(rules->topLevelItemCount(), 3);
    EXPECT_EQ(rules->topLevelItem(0)->text(0), "Gone");
    EXPECT_EQ(rules->topLevelItem(0)->text(1), "=>");
    EXPECT_EQ(rules->topLevelItem(1)->text(1), "= (lika med)");
    EXPECT_EQ(rules->topLevelItem(1)->text(2), "Spärrat");
    EXPECT_EQ(rules->topLevelItem(2)->text(0), "Ändrad");
    EXPECT_EQ(rules->topLevelItem(2)->text(2), "2024-05-01 12:30");
    EXPECT_EQ(dialog.variablesView()->topLevelItem(0)->text(1), "a;b");
    EXPECT_EQ(WriteAdvancedSettings(settings, dialog.edited()), settings);
}

// newRule and editRule each open a RuleEditDialog, which the callback set just before the call
// fills and accepts. The "Ek;Berg" value is written with kFE, and choosing operator index 1 while
// editing gives "<>".
TEST_F(AdvancedRightsDialogTest, RulesAreAddedEditedAndDeletedThroughTheEditor)
{
    AdvancedRightsDialog dialog("Kassa", Context());
    dialog.fill({});
    test::OnNextModal([](QDialog *d) {
        auto *editor = static_cast<RuleEditDialog *>(d);
        editor->fieldCombo()->setCurrentIndex(editor->fieldCombo()->findText("Namn"));
        editor->valueEdit()->setText("Ek;Berg");
        editor->accept();
    });
    dialog.newRule();
    test::OnNextModal([](QDialog *d) {
        auto *editor = static_cast<RuleEditDialog *>(d);
        editor->fieldCombo()->setCurrentIndex(editor->fieldCombo()->findText("Status"));
        editor->statusCombo()->setCurrentIndex(editor->statusCombo()->findText("Aktivt"));
        editor->accept();
    });
    dialog.newRule();
    ASSERT_EQ(dialog.rulesView()->topLevelItemCount(), 2);
    dialog.rulesView()->setCurrentItem(dialog.rulesView()->topLevelItem(0));
    test::OnNextModal([](QDialog *d) {
        auto *editor = static_cast<RuleEditDialog *>(d);
        EXPECT_EQ(editor->valueEdit()->text(), "Ek;Berg");
        editor->conditionCombo()->setCurrentIndex(1);
        editor->accept();
    });
    dialog.editRule();
    EXPECT_EQ(BuildDbRulesText(dialog.edited().rules), QString("Name:<>:Ek") + kFE + "Berg;Status:=:1");

    // The answer is set before deleteRule asks. With No the row stays; with Yes the current row,
    // here row 1, is removed.
    messages.answer(IdNo);
    dialog.rulesView()->setCurrentItem(dialog.rulesView()->topLevelItem(1));
    dialog.deleteRule();
    EXPECT_EQ(dialog.rulesView()->topLevelItemCount(), 2);
    messages.answer(IdYes);
    dialog.deleteRule();
    EXPECT_EQ(dialog.rulesView()->topLevelItemCount(), 1);
    EXPECT_EQ(messages.lastText(), "Är du säker på att du vill ta bort denna regel?");
}

TEST_F(AdvancedRightsDialogTest, CancelGivesMinusOne)
{
    test::OnNextModal([](QDialog *d) {
        auto *dialog = static_cast<AdvancedRightsDialog *>(d);
        dialog->rulesView()->clear();
        dialog->reject();
    });
    // On cancel the result is "-1", even though the callback cleared the rows first.
    EXPECT_EQ(EditAdvancedRights("DbRules=Status:=:1\t", "Kassa"), "-1");
    test::OnNextModal([](QDialog *d) {
        auto *dialog = static_cast<AdvancedRightsDialog *>(d);
        dialog->rulesView()->clear();
        dialog->addVariable({"LayoutFilter", "A%"});
        dialog->accept();
    });
    // On accept the result is the new settings text: with the rules cleared and one variable
    // added, the DbRules item disappears and only the tab-ended Variables item is left.
    EXPECT_EQ(EditAdvancedRights("DbRules=Status:=:1\t", "Kassa"), "Variables=LayoutFilter=A%\t");
}

} // namespace
