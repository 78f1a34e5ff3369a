/*
 * Checks that field rules survive a read-then-build round trip and that FieldRuleDialog shows,
 * edits and returns them. The state tests parse rule text and data with ReadFieldRule and write
 * them back with BuildFieldRule, so each expected string shows how that pair normalizes its input.
 * Some dialog tests register a callback with OnNextModal before calling EditFieldProperties or
 * EditFieldPropertiesBasic, and the callback then drives and closes the dialog. Others build the
 * dialog directly, call fill, and inspect confirm, size and state. The fixture holds Swedish
 * format settings and scripted message answers for each dialog test.
 */
#include "database/fields/field_rule_dialog.h"
#include "database/fields/field_rules.h"
#include "database/main_window_services.h"
#include "foundation/format_settings.h"
#include "foundation/messages/message_sink.h"
#include "foundation/controls/radio_group.h"
#include "tests/database/modal_runner.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>

using namespace vantix;
using namespace vantix::database;

namespace {

// Returns the rebuilt rule, and the rebuilt data through dataOut when it is not null; restriction
// goes to ReadFieldRule unchanged.
QString roundTrip(const QString &rule, const QString &data, QString *dataOut = nullptr, int restriction = 0)
{
    QString d;
    const QString r = BuildFieldRule(ReadFieldRule(rule, data, restriction), d);
    if (dataOut)
        *dataOut = d;
    return r;
}

TEST(FieldRuleStateTest, EachTypeRoundTrips)
{
    const ScopedFormat format(FormatSettings::Swedish());
    struct Case
    {
        const char *rule;
        const char *data;
        const char *expected;
        const char *expectedData;
    };
    // Values are normalized on the way through: "onlyexisting" becomes "OnlyExisting", a Last date
    // whose data is "not a date" loses its data, and RandomCount=x becomes 4. An unknown Type=abc
    // drops the type, while Case=auto is kept as Case=Auto.
    const Case cases[] = {
        {"Type=1\tPnrNoSep=1\tCase=Upper\t", "", "Type=1\tPnrNoSep=1\tCase=Upper\t", ""},
        {"Type=2\tComboType=onlyexisting\t", "a\nb", "Type=2\tComboType=OnlyExisting\t", "a\nb"},
        {"Type=3\tDateType=plus\tDatePlus=d10\t", "", "Type=3\tDateType=Plus\tDatePlus=d10\t", ""},
        {"Type=3\tDateType=Last\t", "2024-02-03", "Type=3\tDateType=Last\t", "2024-02-03"},
        {"Type=3\tDateType=Last\t", "not a date", "Type=3\tDateType=Last\t", ""},
        {"Type=4\tCounterCheck=1\tCounterDisabled=1\t", "0042", "Type=4\tCounterCheck=1\tCounterDisabled=1\t",
         "0042"},
        {"Type=5\tRadioDefault=1\t", "Ja\nNej", "Type=5\tRadioDefault=1\t", "Ja\nNej"},
        {"Type=6\t", "Sverige", "Type=6\t", "Sverige"},
        {"Type=7\tRandomCount=x\t", "", "Type=7\tRandomCount=4\t", ""},
        {"Type=8\tCheckChecked=J\tCheckUnChecked=N\tCheckState=0\t", "",
         "Type=8\tCheckChecked=J\tCheckUnChecked=N\tCheckState=0\t", ""},
        {"Type=9\tRequired=1\tHideContent=1\t", "", "Type=9\tRequired=1\tHideContent=1\t", ""},
        {"Type=abc\tCase=auto\t", "", "Case=Auto\t", ""},
    };
    for (const Case &c : cases) {
        QString data;
        EXPECT_EQ(roundTrip(c.rule, c.data, &data), c.expected) << c.rule;
        EXPECT_EQ(data, c.expectedData) << c.rule;
    }
}

TEST(FieldRuleStateTest, OtherTypesOptionsAreDroppedAndRestrictionsFixTheType)
{
    FieldRuleState s = ReadFieldRule("Type=2\tComboType=OnlyExisting\t", "a|b", 0);
    // With type 0 the combo options and the data "a|b" are dropped, so both outputs are empty.
    s.type = 0;
    QString data;
    EXPECT_EQ(BuildFieldRule(s, data), "");
    EXPECT_EQ(data, "");
    // Restriction 1 forces type 4 and restriction 5 forces type 3 over the stored Type=2;
    // restriction 4 gives type 0.
    EXPECT_EQ(ReadFieldRule("Type=2\t", {}, 1).type, 4);
    EXPECT_EQ(ReadFieldRule("Type=2\t", {}, 5).type, 3);
    EXPECT_EQ(ReadFieldRule("Type=2\t", {}, 4).type, 0);
    EXPECT_EQ(FixedFieldInputType(1), 4);
    EXPECT_EQ(FixedFieldInputType(2), 3);
    EXPECT_EQ(FixedFieldInputType(4), 0);
    EXPECT_EQ(FixedFieldInputType(0), 0);
}

class FieldRuleDialogTest : public testing::Test
{
protected:
    ScopedFormat format{FormatSettings::Swedish()};
    ScriptedMessages messages;
};

TEST_F(FieldRuleDialogTest, OkWithoutChangesKeepsADaysRule)
{
    QString rule = "Type=3\tDateType=Plus\tDatePlus=d10\t";
    QString data;
    QString caption = "Giltig";
    int size = 20;
    // Runs once the dialog is shown modally: the d10 rule opens on page 3 and its offset appears
    // unchanged.
    vantix::test::OnNextModal([](QDialog *d) {
        auto *dialog = static_cast<FieldRuleDialog *>(d);
        EXPECT_EQ(dialog->datePlusEdit()->text(), "d10");
        EXPECT_EQ(dialog->pages()->currentIndex(), 3);
        dialog->findChild<QPushButton *>("btOK")->click();
    });
    ASSERT_TRUE(EditFieldProperties(rule, data, caption, 0, size));
    EXPECT_EQ(rule, "Type=3\tDateType=Plus\tDatePlus=d10\t");
    EXPECT_EQ(caption, "Giltig");
    EXPECT_EQ(size, 20);
}

TEST_F(FieldRuleDialogTest, ChangeTypeCaseAndLabel)
{
    QString rule = "Type=2\tComboType=OnlyExisting\t";
    QString data = "1|Ja\n2|Nej";
    QString caption = "Svar";
    int size = 10;
    vantix::test::OnNextModal([](QDialog *d) {
        auto *dialog = static_cast<FieldRuleDialog *>(d);
        EXPECT_TRUE(dialog->fixedValuesChoice()->isChecked());
        EXPECT_TRUE(dialog->fetchButton()->isEnabled());
        // Two data lines make the fixed-values caption show a count of 2.
        EXPECT_EQ(dialog->fixedValuesChoice()->text(), "Fasta värden (2)");
        // Row 5 switches to page 5. Three radio values give three default choices, and choosing
        // index 2 with case index 2 stores RadioDefault=2 and Case=Lower.
        dialog->typeList()->setCurrentRow(5);
        EXPECT_EQ(dialog->pages()->currentIndex(), 5);
        dialog->radioValuesEdit()->setPlainText("A\nB\nC");
        EXPECT_EQ(dialog->radioDefaultGroup()->count(), 3);
        dialog->radioDefaultGroup()->setItemIndex(2);
        dialog->caseBox()->setCurrentIndex(2);
        dialog->captionEdit()->setText("Val");
        dialog->sizeBox()->setValue(30);
        dialog->findChild<QPushButton *>("btOK")->click();
    });
    ASSERT_TRUE(EditFieldPropertiesBasic(rule, data, caption, size));
    EXPECT_EQ(rule, "Type=5\tRadioDefault=2\tCase=Lower\t");
    EXPECT_EQ(data, "A\nB\nC");
    EXPECT_EQ(caption, "Val");
    EXPECT_EQ(size, 30);

    // A rejected dialog returns false, and the type change made in it leaves the rule untouched.
    vantix::test::OnNextModal([](QDialog *d) {
        static_cast<FieldRuleDialog *>(d)->typeList()->setCurrentRow(0);
        d->reject();
    });
    EXPECT_FALSE(EditFieldPropertiesBasic(rule, data, caption, size));
    EXPECT_EQ(rule, "Type=5\tRadioDefault=2\tCase=Lower\t");
}

TEST_F(FieldRuleDialogTest, MemoSizesAndTheQuestion)
{
    FieldRuleDialog dialog(0);
    dialog.fill("Type=9\t", {}, "Anteckning", 0);
    // Leaving the memo type asks first. A Cancel answer keeps confirm false; an OK answer lets it
    // pass and sets size 255, because the memo had size 0.
    dialog.typeList()->setCurrentRow(0);
    messages.answer(IdCancel);
    EXPECT_FALSE(dialog.confirm());
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_TRUE(messages.lastText().startsWith("Datafältet kommer att ändras"));
    messages.answer(IdOk);
    EXPECT_TRUE(dialog.confirm());
    EXPECT_EQ(dialog.size(), 255);

    FieldRuleDialog toMemo(0);
    // Going from a text of size 40 to row 9 confirms and sets size 0; a size of -1 disables the
    // size box.
    toMemo.fill({}, {}, "Text", 40);
    toMemo.typeList()->setCurrentRow(9);
    EXPECT_TRUE(toMemo.confirm());
    EXPECT_EQ(toMemo.size(), 0);

    FieldRuleDialog fixedSize(0);
    fixedSize.fill({}, {}, "Text", -1);
    EXPECT_FALSE(fixedSize.sizeBox()->isEnabled());
}

TEST_F(FieldRuleDialogTest, RestrictionsAndHooks)
{
    // Restriction 1 disables the type list, opens counter page 4 and writes CounterDisabled=0,
    // even though the stored rule had no counter options.
    FieldRuleDialog counter(1);
    counter.fill("Type=2\t", "9", "Nr", 10);
    EXPECT_FALSE(counter.typeList()->isEnabled());
    EXPECT_EQ(counter.pages()->currentIndex(), 4);
    QString data;
    EXPECT_EQ(BuildFieldRule(counter.state(), data), "Type=4\tCounterDisabled=0\t");
    EXPECT_EQ(data, "9");

    // findMaximum asks the maxValue hook for the column named by PropertiesFieldName and shows
    // NextCounterValue of the answer; a non-numeric answer "ABC" is shown as it came.
    PropertiesFieldName = "Field7";
    QString askedColumn;
    GetFieldRuleHooks().maxValue = [&](const QString &column) {
        askedColumn = column;
        return QString("0099");
    };
    counter.findMaximum();
    EXPECT_EQ(askedColumn, "Field7");
    EXPECT_EQ(counter.nextNumberEdit()->text(), NextCounterValue("0099"));
    GetFieldRuleHooks().maxValue = [](const QString &) { return QString("ABC"); };
    counter.findMaximum();
    EXPECT_EQ(counter.nextNumberEdit()->text(), "ABC");
    // Hooks are global, so each is reset after use to keep later tests from calling it.
    GetFieldRuleHooks().maxValue = nullptr;

    FieldRuleDialog list(0);
    list.fill("Type=2\t", {}, "Ort", 20);
    // With Type=2 and no data, fetching starts disabled. It works once fixed values are chosen,
    // and the fetched values follow a leading empty line.
    EXPECT_FALSE(list.fetchButton()->isEnabled());
    list.fixedValuesChoice()->setChecked(true);
    GetFieldRuleHooks().distinctValues = [](const QString &) { return FieldRuleHooks::Values{{"Lund", "Malmö"}, {}}; };
    list.fetchValues();
    GetFieldRuleHooks().distinctValues = nullptr;
    EXPECT_EQ(list.listValuesEdit()->toPlainText(), "\nLund\nMalmö");

    // Restriction 4 hides the type list and drops Type from the built rule, keeping only Case.
    FieldRuleDialog noType(4);
    noType.fill("Type=3\tCase=Upper\t", {}, "Namn", 20);
    EXPECT_TRUE(noType.typeList()->isHidden());
    EXPECT_EQ(BuildFieldRule(noType.state(), data), "Case=Upper\t");
}

} // namespace
