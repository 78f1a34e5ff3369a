/*
 * Tests the companion controls that BuildFieldInputControl attaches to a line edit according to
 * the field's saved rule: a date panel, a list combo, a radio group, a check box or a memo, plus
 * an indicator image. The fixture opens an SQLite card schema and the properties table and fixes
 * the format settings and the current time, so date results are predictable. The field helper
 * saves a rule and data for a column, then builds the label, the edit and the companion on one
 * form. Companions are named by prefix plus column and are kept in step with the edit through
 * SyncFieldInput, key handling and the FieldInputHandlers singleton.
 */
#include "database/fields/card_input_controls.h"
#include "database/tables/card_schema.h"
#include "database/fields/field_rules.h"
#include "database/main_window_services.h"
#include "foundation/format_settings.h"
#include "foundation/messages/message_sink.h"
#include "foundation/controls/radio_group.h"
#include "tests/database/modal_runner.h"
#include "tests/database/test_databases.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace vantix;
using namespace vantix::database;
using vantix::test::Engine;
using vantix::test::TestDatabase;

namespace {

// Text without the separator returns false and leaves aliases untouched. Once a line has "|",
// values get the text after it, and aliases collects "value=text" for each line that has a value,
// ending with a tab; "Kanske" has none.
TEST(SplitAliasListTest, AliasesAndValues)
{
    QString aliases = "old";
    QStringList values = {"old"};
    EXPECT_FALSE(SplitAliasList(aliases, values, "a\nb", "|"));
    EXPECT_EQ(aliases, "old");
    ASSERT_TRUE(SplitAliasList(aliases, values, "1|Ja\n2|Nej\nKanske", "|"));
    EXPECT_EQ(values, QStringList({"Ja", "Nej", "Kanske"}));
    EXPECT_EQ(aliases, "1=Ja\t2=Nej\t");
}

class CardInputControlsTest : public testing::Test
{
protected:
    // field() saves rules into the properties table opened here, and TearDown closes that table
    // again.
    void SetUp() override
    {
        c = db.open();
        ASSERT_TRUE(c);
        QString error;
        ASSERT_TRUE(EnsureCardSchema(*c, &error)) << error.toStdString();
        ASSERT_TRUE(OpenPropertiesTable(c.get(), 1));
    }
    void TearDown() override { ClosePropertiesTable(); }

    // Saves rule and data first, then places a label 16 pixels above an edit at top, both 200 wide
    // and named "la" or "ed" plus the column, and builds the companion. The widgets are children
    // of form, which deletes them.
    QLineEdit *field(const QString &column, const QString &rule, const QString &data, int top)
    {
        EXPECT_TRUE(SaveFieldProperties(column, rule, data));
        auto *label = new QLabel(column + " text", &form);
        label->setObjectName("la" + column);
        label->setGeometry(10, top - 16, 200, 16);
        auto *edit = new QLineEdit(&form);
        edit->setObjectName("ed" + column);
        edit->setGeometry(10, top, 200, 24);
        BuildFieldInputControl(column, edit);
        return edit;
    }

    // Swedish formats and a fixed current time, so Today-based defaults always give the same day.
    ScopedFormat format{FormatSettings::Swedish(), QDateTime(QDate(2024, 5, 17), QTime(14, 30))};
    TestDatabase db{Engine::Sqlite};
    std::unique_ptr<DbConnection> c;
    QWidget form;
    ScriptedMessages messages;
};

TEST_F(CardInputControlsTest, CompanionsByTypeAndTheirLinks)
{
    // A date rule gives a 20 by 20 panel at the right end of the edit: x is 10 + 200 - 20 - 2 =
    // 188, and y is the edit's top plus 2.
    QLineEdit *date = field("Field1", "Type=3\tDateType=Today\t", {}, 40);
    QWidget *panel = GetCompanionControl(date);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->objectName(), "paField1");
    EXPECT_EQ(panel->geometry(), QRect(10 + 200 - 20 - 2, 42, 20, 20));
    QLabel *image = FindIndicatorImage(date);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->objectName(), "imField1");
    // The image links back to its edit and panel and reports the rule's type, 3.
    EXPECT_EQ(GetInputEdit(image), date);
    EXPECT_EQ(GetRuleControl(image), panel);
    EXPECT_EQ(GetRuleControl(date), panel);
    EXPECT_EQ(GetFieldInputType(image), 3);
    EXPECT_EQ(FindFieldLabel(date)->objectName(), "laField1");

    // Building again replaces the companion. The old panel is deleted later, so posted deferred
    // deletes are flushed before one panel is counted.
    BuildFieldInputControl("Field1", date); // twice: one companion
    EXPECT_NE(GetCompanionControl(date), panel);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form.findChildren<QFrame *>("paField1").size(), 1);

    // The Upper case rule upper-cases typed keys, HideContent switches to password echo, and no
    // companion is built.
    QLineEdit *plain = field("Field2", "Case=Upper\tHideContent=1\t", {}, 80);
    EXPECT_EQ(GetCompanionControl(plain), nullptr);
    EXPECT_EQ(plain->echoMode(), QLineEdit::Password);
    plain->setFocus();
    QTest::keyClicks(plain, "abc");
    EXPECT_EQ(plain->text(), "ABC");

    // On exit the ten digits get a dash before the last four, the indicator shows icon 9, and the
    // panel is 18 wide.
    QLineEdit *pnr = field("Field15", "Type=1\t", {}, 200);
    pnr->setText("8112189876");
    FieldInputHandlers::Instance()->editExit(pnr);
    EXPECT_EQ(pnr->text(), "811218-9876");
    EXPECT_EQ(FindIndicatorImage(pnr)->property("icon").toInt(), 9);
    EXPECT_EQ(GetCompanionControl(pnr)->width(), 18); // type 1: height - 2

    // PlaceFieldInputControl moves the panel after the edit: 30 + 200 - 20 - 2 = 208, and y is 140
    // + 2.
    date->move(30, 140);
    PlaceFieldInputControl(date);
    EXPECT_EQ(GetCompanionControl(date)->pos(), QPoint(30 + 200 - 20 - 2, 142));
}

TEST_F(CardInputControlsTest, FixedListWithAliasesStoresTheValue)
{
    // OnlyExisting gives a non-editable combo named "me" plus the column, with one item per alias
    // line. Picking a text writes its value to the edit, and SyncFieldInput maps the edit's value
    // back to the text.
    QLineEdit *edit = field("Field3", "Type=2\tComboType=OnlyExisting\t", "1|Ja\n2|Nej", 40);
    auto *combo = qobject_cast<QComboBox *>(GetCompanionControl(edit));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->objectName(), "meField3");
    EXPECT_FALSE(combo->isEditable());
    EXPECT_EQ(combo->count(), 2);
    combo->setCurrentIndex(combo->findText("Nej"));
    EXPECT_EQ(edit->text(), "2");
    edit->setText("1");
    SyncFieldInput(edit, false);
    EXPECT_EQ(combo->currentText(), "Ja");
    // With true, as for a new card, the first item is selected and its value written.
    SyncFieldInput(edit, true); // a new card takes the first item
    EXPECT_EQ(combo->currentText(), "Ja");
    EXPECT_EQ(edit->text(), "1");
}

TEST_F(CardInputControlsTest, FreeListCompletesUnlessDeleting)
{
    // findValue feeds type-ahead and distinctValues the drop-down list. Both hooks are global, so
    // they are cleared at the end.
    GetFieldRuleHooks().findValue = [](const QString &column, const QString &prefix) {
        return column == "Field4" && QString("Stockholm").startsWith(prefix, Qt::CaseInsensitive)
                   ? QString("Stockholm")
                   : QString();
    };
    GetFieldRuleHooks().distinctValues = [](const QString &) { return FieldRuleHooks::Values{{"Lund", "Malmö"}, {}}; };
    QLineEdit *edit = field("Field4", "Type=2\tComboType=FieldValues\t", {}, 40);
    auto *combo = qobject_cast<QComboBox *>(GetCompanionControl(edit));
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->isEditable());
    // Typing "st" is completed to the hook's value in the typed case. LastTypeAheadValue keeps the
    // found spelling, which leaving the combo writes to the edit.
    combo->setEditText("st");
    EXPECT_EQ(combo->currentText(), "stockholm");
    EXPECT_EQ(edit->text(), "stockholm");
    EXPECT_EQ(LastTypeAheadValue, "Stockholm");
    FieldInputHandlers::Instance()->editExit(combo);
    EXPECT_EQ(edit->text(), "Stockholm");

    // After key 46 is noted, the next edit is not completed, so "sto" stays as typed.
    NoteFieldInputKey(46);
    combo->setEditText("sto");
    NoteFieldInputKey(65);
    EXPECT_EQ(edit->text(), "sto");

    // Dropping down fills an empty first item and the two distinct values, then "Ma" completes to
    // Malmö.
    FieldInputHandlers::Instance()->comboDropDown(combo);
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), "");
    combo->setEditText("Ma");
    EXPECT_EQ(edit->text(), "Malmö");
    GetFieldRuleHooks().findValue = nullptr;
    GetFieldRuleHooks().distinctValues = nullptr;
}

TEST_F(CardInputControlsTest, NewCardDefaultsAndChoices)
{
    // One field per rule type, each filled by SyncFieldInputs as for a new card. Radio default 1
    // picks the second line, check state 1 writes the checked value, and type 6 writes its saved
    // text. An enabled counter shows its data read-only, a disabled counter stays empty and
    // editable, and Today writes the fixed day.
    QLineEdit *radio = field("Field5", "Type=5\tRadioDefault=1\t", "Ja\nNej", 40);
    QLineEdit *check = field("Field6", "Type=8\tCheckChecked=J\tCheckUnChecked=N\tCheckState=1\t", {}, 100);
    QLineEdit *text = field("Field7", "Type=6\t", "Sverige", 160);
    QLineEdit *autoCounter = field("Field8", "Type=4\tCounterDisabled=0\t", "0041", 220);
    QLineEdit *manual = field("Field9", "Type=4\tCounterDisabled=1\t", "0007", 280);
    QLineEdit *date = field("Field10", "Type=3\tDateType=Today\t", {}, 340);
    SyncFieldInputs(&form, true);
    EXPECT_EQ(radio->text(), "Nej");
    EXPECT_EQ(check->text(), "J");
    EXPECT_EQ(text->text(), "Sverige");
    EXPECT_EQ(autoCounter->text(), "0041");
    EXPECT_TRUE(autoCounter->isReadOnly());
    EXPECT_EQ(manual->text(), "");
    EXPECT_FALSE(manual->isReadOnly());
    EXPECT_EQ(date->text(), "2024-05-17");

    // Double-clicking a manual counter fills in its stored value.
    FieldInputHandlers::Instance()->fieldDblClick(manual);
    EXPECT_EQ(manual->text(), "0007");

    // The radio group takes the label's place: y is 40 - 16 = 24, and it is 40 high.
    auto *group = qobject_cast<RadioGroup *>(GetCompanionControl(radio));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->geometry(), QRect(10, 24, 200, 40));
    group->setItemIndex(0);
    EXPECT_EQ(radio->text(), "Ja");
    auto *box = qobject_cast<QCheckBox *>(GetCompanionControl(check));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Field6 text");
    // A partial check clears the edit. Lower-case "n" maps to Unchecked and "nej" to item 1, so
    // matching ignores case.
    box->setCheckState(Qt::PartiallyChecked);
    EXPECT_EQ(check->text(), "");
    check->setText("n");
    SyncFieldInput(check, false);
    EXPECT_EQ(box->checkState(), Qt::Unchecked);
    radio->setText("nej");
    SyncFieldInput(radio, false);
    EXPECT_EQ(group->itemIndex(), 1);
}

TEST_F(CardInputControlsTest, DateFieldKeysAndSavedData)
{
    // ResetFieldModified clears the modified flags so only the key presses below count. Space in
    // an empty date edit enters the fixed day, and Up moves it one day on.
    QLineEdit *date = field("Field11", "Type=3\tDateType=Last\t", "2020-01-01", 40);
    QLineEdit *counter = field("Field12", "Type=4\t", "0041", 100);
    ResetFieldModified(&form);
    date->setFocus();
    date->clear();
    QTest::keyClick(date, Qt::Key_Space);
    EXPECT_EQ(date->text(), "2024-05-17");
    QTest::keyClick(date, Qt::Key_Up);
    EXPECT_EQ(date->text(), "2024-05-18");
    EXPECT_TRUE(date->isModified());

    // Saving stores the date and, for the counter, 0042 after the typed 0041; a lower number typed
    // later does not lower it.
    counter->setText("0041");
    counter->setModified(true);
    ASSERT_TRUE(SaveFieldInputData(&form));
    EXPECT_EQ(GetFieldPropData("Field11"), "2024-05-18");
    EXPECT_EQ(GetFieldPropData("Field12"), "0042");
    // A lower number typed on another card does not set the counter back.
    counter->setText("0010");
    counter->setModified(true);
    ASSERT_TRUE(SaveFieldInputData(&form));
    EXPECT_EQ(GetFieldPropData("Field12"), "0042");
}

TEST_F(CardInputControlsTest, DefaultTextAndMemoDialogs)
{
    QLineEdit *text = field("Field13", "Type=6\t", "Sverige", 40);
    QLineEdit *memo = field("Field14", "Type=9\t", {}, 100);
    // FieldInputAskText replaces the prompt. Double-clicking a type 6 field passes the saved text
    // as proposal and writes back the returned text.
    FieldInputAskText = [](const QString &caption, const QString &prompt, const QString &proposal) {
        EXPECT_EQ(caption, "Förvald text");
        EXPECT_EQ(prompt, "Speciell text");
        EXPECT_EQ(proposal, "Sverige");
        return std::optional<QString>("Norge");
    };
    FieldInputHandlers::Instance()->fieldDblClick(text);
    EXPECT_EQ(text->text(), "Norge");
    // Double-clicking the memo companion opens a modal editor, and the accepted lines go into the
    // read-only edit with their newline.
    vantix::test::OnNextModal([](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), "Memofält");
        d->findChild<QPlainTextEdit *>()->setPlainText("rad 1\nrad 2");
        d->accept();
    });
    FieldInputHandlers::Instance()->fieldDblClick(GetCompanionControl(memo));
    EXPECT_EQ(memo->text(), "rad 1\nrad 2");
    EXPECT_TRUE(memo->isReadOnly());
}

} // namespace
