/*
 * Checks the "Ersätt" dialog and the free functions around it: when OK is enabled, how field
 * labels in braces turn back into column names, how the answers are kept as history and restored,
 * and which value lists an installed source fills in. Most tests script the modal dialog with
 * OnNextModal before opening it, then read the tab-separated answer string. That answer holds, in
 * order, the column, the value to find, the replacement, match case, whole value and only
 * matching. The last test reaches the same dialog through the event export's replace-value hook.
 */
#include "app/commands/replace_value_dialog.h"
#include "exchange/event_export/replace_value_hook.h"
#include "tests/database/modal_runner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace vantix;
using namespace vantix::app;

namespace {

// Three columns, each written as name=label and ended by a tab; the dialog lists them in this
// order, so index 1 is Field2 and index 2 is Field10.
const QString kFields = QStringLiteral("Field1=Förnamn\tField2=Efternamn\tField10=Ort\t");

class ReplaceValueTest : public testing::Test
{
protected:
    // The source, history, last field and special-function lists are process-wide, so they are
    // emptied after each test to keep one test's picks out of the next.
    ~ReplaceValueTest() override
    {
        ReplaceValueSource() = nullptr;
        ReplaceHistory().clear();
        ReplaceLastField().clear();
        SpecialFunctionWords().clear();
        SpecialFunctionHelp().clear();
    }
};

TEST_F(ReplaceValueTest, OkNeedsAFieldAndTwoDifferentValues)
{
    struct Case
    {
        bool field;
        const char *from;
        const char *to;
        bool ok;
    };
    // "anna" to "Anna" counts as two different values, so the comparison is case-sensitive, and an
    // empty search value is accepted as long as the replacement differs from it.
    const Case cases[] = {
        {true, "Anna", "Anna", false}, {true, "", "", false},     {true, "%", "", true},
        {true, "anna", "Anna", true},  {false, "Anna", "Eva", false}, {true, "", "Eva", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReplaceOkEnabled(c.field, c.from, c.to), c.ok) << c.from << " -> " << c.to;

    TdlgChangeValue dialog(kFields);
    dialog.fromBox()->setEditText("Anna");
    dialog.toBox()->setEditText("Anna");
    EXPECT_FALSE(dialog.btOK()->isEnabled());
    // OK follows every edit of the two boxes, with no separate update call needed.
    dialog.toBox()->setEditText("ANNA");
    EXPECT_TRUE(dialog.btOK()->isEnabled());
}

TEST_F(ReplaceValueTest, LabelTokensComeBackAsColumnNames)
{
    EXPECT_EQ(FieldTokensToNames("{Förnamn} {Efternamn}", kFields), "{Field1} {Field2}");
    // A label keeps whatever follows it inside the braces, such as a ":1,3" range or a "[x]"
    // suffix.
    EXPECT_EQ(FieldTokensToNames("{Ort:1,3}-{Ort[x]}", kFields), "{Field10:1,3}-{Field10[x]}");
    // Without name=label pairs no label is known, so the token stays as it is.
    EXPECT_EQ(FieldTokensToNames("{Förnamn}", "Field1\tField2\t"), "{Förnamn}") << "a list without labels";
}

TEST_F(ReplaceValueTest, HistoryKeepsTabsAndComesBackWithShift)
{
    const ReplaceAnswers a{"Field2", "a\tb", "{Field1}", true, false, true};
    const auto back = DecodeReplaceHistory(EncodeReplaceHistory(a));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->field, "Field2");
    EXPECT_EQ(back->fromValue, "a\tb");
    EXPECT_EQ(back->toValue, "{Field1}");
    EXPECT_TRUE(back->matchCase);
    EXPECT_FALSE(back->wholeValue);
    EXPECT_TRUE(back->onlyMatching);
    // An empty history string decodes to nothing.
    EXPECT_FALSE(DecodeReplaceHistory(""));

    // A confirmed run, then a new dialog restoring it: the column chosen by
    // its label comes back by its column name.
    QString answer;
    test::OnNextModal([](QDialog *d) {
        auto *dialog = static_cast<TdlgChangeValue *>(d);
        dialog->cbFields()->setCurrentIndex(2);
        dialog->fromBox()->setEditText("Lund");
        dialog->toBox()->setEditText("Malmö");
        dialog->ckCase()->setChecked(true);
        dialog->accept();
    });
    ReplaceValueDialog(kFields, false, {}, answer);
    // Whole value is still checked because the dialog starts with it checked and the script never
    // unchecks it, so the answer reads 1, 1, 0.
    EXPECT_EQ(answer, "Field10\tLund\tMalmö\t1\t1\t0\t");
    EXPECT_EQ(ReplaceLastField(), "Field10");
    TdlgChangeValue again(kFields);
    again.RestoreReplaceHistory();
    EXPECT_EQ(again.chosenColumn(), "Field10");
    EXPECT_EQ(again.fromBox()->currentText(), "Lund");
    EXPECT_EQ(again.toBox()->currentText(), "Malmö");
    EXPECT_TRUE(again.ckCase()->isChecked());
    EXPECT_TRUE(again.ckWhole()->isChecked());
}

TEST_F(ReplaceValueTest, ReplaceSpecOnlyReportsPartialWhenOffered)
{
    QString answer = "old";
    test::OnNextModal([](QDialog *d) {
        auto *dialog = static_cast<TdlgChangeValue *>(d);
        dialog->ckWhole()->setChecked(false);
        dialog->ckOnlyMatching()->setChecked(true);
        dialog->fromBox()->setEditText("%");
        dialog->toBox()->setEditText("{Förnamn} {Efternamn}");
        dialog->accept();
    });
    ReplaceValueDialog(kFields, false, {}, answer);
    // Only matching was ticked, yet it comes back as 0 because the second argument did not offer
    // it. The labels in the replacement are turned into {Field1} {Field2}.
    EXPECT_EQ(answer, "Field1\t%\t{Field1} {Field2}\t0\t0\t0\t");

    test::OnNextModal([](QDialog *d) {
        auto *dialog = static_cast<TdlgChangeValue *>(d);
        EXPECT_FALSE(dialog->ckOnlyMatching()->isEnabled()) << "only without whole matching";
        dialog->ckWhole()->setChecked(false);
        EXPECT_TRUE(dialog->ckOnlyMatching()->isEnabled());
        dialog->accept();
    });
    // From and to come from the FromVal and ToVal entries of the preset string.
    ReplaceValueDialog(kFields, true, "FromVal=x\tToVal=y\t", answer);
    EXPECT_EQ(answer, "Field1\tx\ty\t0\t0\t1\t");

    test::OnNextModal([](QDialog *d) { d->reject(); });
    ReplaceValueDialog(kFields, true, "FromVal=x\tToVal=y\t", answer);
    // A cancelled dialog clears the answer instead of leaving the earlier one in place.
    EXPECT_EQ(answer, "");
}

TEST_F(ReplaceValueTest, ValueListsComeFromTheSourceOnlyWhenInstalled)
{
    TdlgChangeValue without(kFields);
    without.fillValueList(without.fromBox());
    // With no source installed the lists stay empty.
    EXPECT_EQ(without.fromBox()->count(), 0);

    QStringList asked;
    ReplaceValueSource() = [&asked](const QString &column) {
        asked << column;
        vantix::database::DistinctValues values;
        values.values = QStringList{"Anna", "Eva"};
        return values;
    };
    TdlgChangeValue dialog(kFields);
    dialog.cbFields()->setCurrentIndex(1);
    dialog.fillValueList(dialog.fromBox());
    dialog.fillValueList(dialog.toBox());
    // The source is asked once per list fill, each time for the column chosen at that moment.
    EXPECT_EQ(asked, QStringList({"Field2", "Field2"}));
    QStringList from, to;
    for (int i = 0; i < dialog.fromBox()->count(); ++i)
        from << dialog.fromBox()->itemText(i);
    for (int i = 0; i < dialog.toBox()->count(); ++i)
        to << dialog.toBox()->itemText(i);
    // The search list starts with % and an empty value. The replacement list starts with an empty
    // value and ends with one token for each label.
    EXPECT_EQ(from, QStringList({"%", "", "Anna", "Eva"}));
    EXPECT_EQ(to, QStringList({"", "Anna", "Eva", "{Förnamn}", "{Efternamn}", "{Ort}"}));
    // Another column empties the lists for the next drop-down.
    dialog.cbFields()->setCurrentIndex(0);
    EXPECT_EQ(dialog.fromBox()->count(), 0);
}

TEST_F(ReplaceValueTest, APickWithShiftIsAppendedToTheReplacement)
{
    ReplaceValueSource() = [](const QString &) {
        vantix::database::DistinctValues values;
        values.values = QStringList{"Anna"};
        return values;
    };
    TdlgChangeValue dialog(kFields);
    dialog.show();
    dialog.toBox()->setEditText("{Förnamn} ");
    QTest::keyPress(dialog.toBox()->lineEdit(), Qt::Key_Shift);
    dialog.toBox()->showPopup();
    dialog.toBox()->hidePopup();
    // The source returns only "Anna", so the replacement list is "", Anna, {Förnamn}, {Efternamn},
    // {Ort}, and index 3 is {Efternamn}.
    dialog.toBox()->setCurrentIndex(3);
    dialog.pickReplacement(dialog.toBox()->itemText(3), true);
    // The appended text is put back once the combo box's own pick is over:
    // waited for, not for a moment a busy machine may outrun.
    (void)QTest::qWaitFor([&] { return dialog.toBox()->currentText() == "{Förnamn} {Efternamn}"; }, 30000);
    EXPECT_EQ(dialog.toBox()->currentText(), "{Förnamn} {Efternamn}");
}

TEST_F(ReplaceValueTest, TheEventExportEditorAsksThroughTheHook)
{
    exchange::SetReplaceValueAsker([](exchange::ReplaceValueQuestion &q) {
        return AskReplaceValue(q.field, q.fromValue, q.toValue, q.showOnlyMatching, q.fieldList, q.onlyMatching,
                               q.wholeValue, q.matchCase);
    });
    exchange::ReplaceValueQuestion q;
    // The lower-case name still selects Field2, as the dialog check below shows.
    q.field = "field2";
    q.fromValue = "A";
    q.fieldList = kFields;
    q.showOnlyMatching = true;
    q.wholeValue = false;
    test::OnNextModal([](QDialog *d) {
        auto *dialog = static_cast<TdlgChangeValue *>(d);
        EXPECT_EQ(dialog->chosenColumn(), "Field2");
        EXPECT_EQ(dialog->fromBox()->currentText(), "A");
        dialog->toBox()->setEditText("{Ort}");
        dialog->ckOnlyMatching()->setChecked(true);
        dialog->accept();
    });
    ASSERT_TRUE(exchange::AskReplaceValue(q));
    EXPECT_EQ(q.field, "Field2");
    // Here {Ort} comes back as {Field10}, and the field comes back in the dialog's own spelling.
    EXPECT_EQ(q.toValue, "{Field10}");
    EXPECT_TRUE(q.onlyMatching);
    EXPECT_FALSE(q.wholeValue);

    test::OnNextModal([](QDialog *d) {
        static_cast<TdlgChangeValue *>(d)->toBox()->setEditText("changed");
        d->reject();
    });
    EXPECT_FALSE(exchange::AskReplaceValue(q));
    // A rejected dialog leaves the question unchanged, including the edit made before cancelling.
    EXPECT_EQ(q.toValue, "{Field10}");
    // The asker is reset here because the fixture's destructor does not reset it.
    exchange::SetReplaceValueAsker(nullptr);
}

} // namespace
