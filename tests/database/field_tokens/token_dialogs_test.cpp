/*
 * Exercises the brace-delimited field token helpers and the two dialogs built on them. The caret
 * functions find, replace and list tokens in a text with a selection. ReadTokenFormat and
 * BuildTokenText turn a token's format suffix into control state and back, with the format joined
 * to the name by a tab. Dialog tests register a callback with OnNextModal before calling the
 * function that opens a modal dialog, so the callback runs inside the dialog, sets its controls
 * and accepts or rejects; the registration must come before that call. The FormulaDialog tests
 * check that field names are shown as labels and stored back as names.
 */
#include "database/field_tokens/field_token_caret.h"
#include "database/field_tokens/formula_dialog.h"
#include "database/field_tokens/token_dialog.h"
#include "tests/database/modal_runner.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextEdit>

using namespace vantix;
using namespace vantix::database;

namespace {

TEST(FieldTokenCaretTest, CaretInsideATokenTable)
{
    // One table row: text and selection go into CaretText, and token is the expected result, with
    // name and format separated by a tab, or empty when the caret is not inside a token.
    struct Case
    {
        const char *text;
        int selStart;
        int selLength;
        const char *token;
    };
    // Brace boundaries decide the result: caret 2 sits just before "{" and finds nothing, but a
    // six-character selection from there covers "{Name}" and yields "Name"; caret 8 sits just
    // after "}".
    const Case cases[] = {
        {"a {Name[DB]5} b", 5, 0, "Name[DB]\t5"},
        {"a {Name:fmt} b", 3, 0, "Name\tfmt"},
        {"a {Name} b", 2, 0, ""},     // just before "{"
        {"a {Name} b", 2, 6, "Name"}, // selected from the brace
        {"a {Name} b", 8, 0, ""},     // after "}"
        {"{Name}", 6, 0, ""},         // at the very end
        {"{Name}", 0, 0, ""},         // at the start
        {"{a} x {b", 7, 0, ""},       // no closing brace
        {"{a} x } b", 5, 0, ""},      // "}" first back? no: "}" of {a}
        {"x {a {b} c", 4, 0, ""},     // "{" met first forward
    };
    // The text is streamed into the failure message so a failing row can be told apart.
    for (const Case &c : cases)
        EXPECT_EQ(GetFieldTokenAtCaret(CaretText{c.text, c.selStart, c.selLength}), c.token) << c.text;
}

TEST(FieldTokenCaretTest, ReplaceInsertAndRanges)
{
    // After the replacement, selStart 14 is just past the closing brace of the longer
    // "{Name[DB]-5}", which runs from index 2 to 13.
    CaretText s{"a {Name[DB]5} b", 5, 0};
    ReplaceFieldTokenAtCaret("Name[DB]-5", s);
    EXPECT_EQ(s.text, "a {Name[DB]-5} b");
    EXPECT_EQ(s.selStart, 14);
    // With no token at caret 1, the name is inserted wrapped in braces, so "ab" becomes "a{X}b".
    s = {"ab", 1, 0};
    ReplaceFieldTokenAtCaret("X", s);
    EXPECT_EQ(s.text, "a{X}b");
    // An empty token removes the braces too, leaving only the two spaces that were around it.
    s = {"a {X} b", 3, 0};
    ReplaceFieldTokenAtCaret({}, s);
    EXPECT_EQ(s.text, "a  b");

    // The caret at 4 in "x {Name} y" gives start 4 and length 4. An unclosed "{Nam" still counts
    // as found, with length 0. Caret 6 in "x {a} y" is past the closing brace and finds nothing.
    int start = 0, length = 0;
    EXPECT_TRUE(FindFieldTokenInCombo("x {Name} y", 4, start, length));
    EXPECT_EQ(start, 4);
    EXPECT_EQ(length, 4);
    EXPECT_TRUE(FindFieldTokenInCombo("x {Nam", 6, start, length));
    EXPECT_EQ(length, 0);
    EXPECT_FALSE(FindFieldTokenInCombo("x {a} y", 6, start, length));

    // Only complete brace pairs are listed: the trailing "{b" has no "}", so the single range (0,
    // 2) belongs to "{a}".
    const auto ranges = FieldTokenRanges("{a} x {b");
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0], std::make_pair(0, 2));
}

TEST(TokenFormatTest, FormatsRoundTripThroughTheControls)
{
    // Each format is parsed into controls and rebuilt as name, the "[DB]" marker, a tab and the
    // format. An empty format and "abc" both come back as the bare name.
    const QString formats[] = {"5", "-5", "2,3", "-2,-3", "3,2&a,b", "date|long", "date|YYYY-MM-DD",
                               "",  "abc"};
    const QString expected[] = {"N[DB]\t5",
                                "N[DB]\t-5",
                                "N[DB]\t2,3",
                                "N[DB]\t-2,-3",
                                "N[DB]\t3,2&a,b",
                                "N[DB]\tdate|long",
                                "N[DB]\tdate|YYYY-MM-DD",
                                "N",
                                "N"};
    // The bound 9 is the length of both arrays, so adding a case means changing both arrays and
    // this count.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(BuildTokenText("N", ReadTokenFormat(formats[i]), "[DB]"), expected[i])
            << formats[i].toStdString();

    // Date detection ignores case: "DATE|Long" sets date and selects kLongDateEntry.
    const TokenFormatControls c = ReadTokenFormat("DATE|Long");
    EXPECT_TRUE(c.date);
    EXPECT_EQ(c.datePattern, kLongDateEntry);
    // A name that already ends in the marker does not get it a second time.
    EXPECT_EQ(BuildTokenText("N[DB]", ReadTokenFormat("5"), "[DB]"), "N[DB]\t5"); // no second marker
    // A date format with an empty pattern gives the bare name, with no marker.
    EXPECT_EQ(BuildTokenText("N", ReadTokenFormat("date|"), "[DB]"), "N");
    // Each tab-separated item yields the part after "=" when it has one, otherwise the whole item.
    EXPECT_EQ(FieldListNames("Namn=Name\tCardNo"), QStringList({"Name", "CardNo"}));
}

TEST(TokenDialogTest, EditsTheTokenAtTheCaret)
{
    // Caret 6 lies inside "{Name[DB]5}", so EditFieldTokenAtCaret opens the dialog in edit mode
    // with count 5. Switching directionBox to index 1 turns 5 into -5. The tab between name and
    // format is not written into the edit.
    QLineEdit edit;
    edit.setText("Nr {Name[DB]5}!");
    edit.setCursorPosition(6);
    QString list = "Name\tOther";
    vantix::test::OnNextModal([](QDialog *d) {
        auto *dialog = static_cast<TokenDialog *>(d);
        EXPECT_EQ(dialog->windowTitle(), "Ändra datafält");
        EXPECT_EQ(dialog->fieldBox()->currentText(), "Name");
        EXPECT_TRUE(dialog->textChoice()->isChecked());
        EXPECT_EQ(dialog->directionBox()->currentText(), "Början");
        EXPECT_EQ(dialog->countBox()->value(), 5);
        EXPECT_FALSE(dialog->datePatternBox()->isEnabled());
        dialog->directionBox()->setCurrentIndex(1);
        dialog->accept();
    });
    EditFieldTokenAtCaret(list, &edit);
    EXPECT_EQ(edit.text(), "Nr {Name[DB]-5}!");

    // With the caret at the end there is no token, so the insert variant opens. The second field,
    // the date choice and pattern index 1 append "{Other[DB]date|long}" at the caret.
    edit.setCursorPosition(edit.text().size());
    vantix::test::OnNextModal([](QDialog *d) {
        auto *dialog = static_cast<TokenDialog *>(d);
        EXPECT_EQ(dialog->windowTitle(), "Infoga datafält");
        dialog->fieldBox()->setCurrentIndex(1);
        dialog->dateChoice()->setChecked(true);
        EXPECT_TRUE(dialog->datePatternBox()->isEnabled());
        dialog->datePatternBox()->setCurrentIndex(1);
        dialog->accept();
    });
    InsertFieldToken(list, &edit);
    EXPECT_EQ(edit.text(), "Nr {Name[DB]-5}!{Other[DB]date|long}");

    // A rejected dialog leaves the text unchanged.
    vantix::test::OnNextModal([](QDialog *d) { d->reject(); });
    InsertFieldToken(list, &edit);
    EXPECT_EQ(edit.text(), "Nr {Name[DB]-5}!{Other[DB]date|long}");
}

TEST(TokenDialogTest, LookingAtATokenKeepsItsReplacementTail)
{
    // The format "3,2&a,b" loads start 3 and count 2, and accepting unchanged keeps the "&a,b"
    // tail in the returned token.
    QString list = "Name";
    QString token;
    vantix::test::OnNextModal([](QDialog *d) {
        auto *dialog = static_cast<TokenDialog *>(d);
        EXPECT_EQ(dialog->startBox()->value(), 3);
        EXPECT_EQ(dialog->countBox()->value(), 2);
        dialog->accept();
    });
    ASSERT_TRUE(ShowEditFieldDialog("x", "Name", "3,2&a,b", token, list));
    EXPECT_EQ(token, "Name[DB]\t3,2&a,b");
}

TEST(TokenDialogTest, FreeNamesAreTypedAndAppended)
{
    QString list = "Name";
    QString token;
    // FieldDialogFreeNames is a global switch that makes the field box editable; a typed name is
    // returned and appended to list. It is reset after the call so later tests see it off.
    FieldDialogFreeNames = true;
    vantix::test::OnNextModal([](QDialog *d) {
        auto *dialog = static_cast<TokenDialog *>(d);
        EXPECT_TRUE(dialog->fieldBox()->isEditable());
        dialog->fieldBox()->setEditText("Typed");
        dialog->accept();
    });
    ASSERT_TRUE(ShowEditFieldDialog("x", {}, {}, token, list));
    FieldDialogFreeNames = false;
    EXPECT_EQ(token, "Typed");
    EXPECT_EQ(list, "Name\tTyped");
}

TEST(FormulaTest, NamesBecomeLabelsAndBackByWholeTokens)
{
    // Substitution works on whole names only: Field1 does not rewrite the start of Field10. Format
    // text after ":" and the marker after a name are kept. "{field1}" in lower case stays as it
    // is, and Plain has no label.
    const QString list = "Field1=Märke\tField10=Avdelning\tCardNo=Kortnummer\tPlain";
    const QString text = "{Field1} {Field10:3} {CardNo[DB]5} {field1}";
    const QString shown = SubstituteTokenNames(text, list, true);
    EXPECT_EQ(shown, "{Märke} {Avdelning:3} {Kortnummer[DB]5} {field1}");
    // Converting back with false restores the original text exactly.
    EXPECT_EQ(SubstituteTokenNames(shown, list, false), text);
}

TEST(FormulaTest, DialogRoundTripAndCancel)
{
    const QString list = "CardNo=Kortnummer";
    QString result = "unchanged";
    // EditFormula shows names as labels in the formula edit. On accept, the edited text is turned
    // back into names and stored in result. The destination edit is disabled in this variant.
    vantix::test::OnNextModal([](QDialog *d) {
        auto *dialog = static_cast<FormulaDialog *>(d);
        EXPECT_EQ(dialog->windowTitle(), "Importdata");
        EXPECT_EQ(dialog->formulaEdit()->toPlainText(), "Nr {Kortnummer}");
        EXPECT_FALSE(dialog->destinationEdit()->isEnabled());
        dialog->formulaEdit()->setPlainText("-1 {Kortnummer}");
        dialog->accept();
    });
    ASSERT_TRUE(EditFormula("Importdata", "Field3", "Nr {CardNo}", result, list));
    EXPECT_EQ(result, "-1 {CardNo}");

    // On reject EditFormula returns false and result keeps its earlier value.
    vantix::test::OnNextModal([](QDialog *d) { d->reject(); });
    EXPECT_FALSE(EditFormula("Importdata", "Field3", "-1", result, list));
    EXPECT_EQ(result, "-1 {CardNo}");

    vantix::test::OnNextModal([](QDialog *d) {
        auto *dialog = static_cast<FormulaDialog *>(d);
        EXPECT_FALSE(dialog->editButton()->isEnabled());
        EXPECT_TRUE(dialog->destinationEdit()->isEnabled());
        dialog->destinationEdit()->setText("Var1");
        dialog->accept();
    });
    // With a destination, the edit button is disabled and result is the formula, a tab, then the
    // destination name.
    ASSERT_TRUE(EditFormulaWithDestination("Ny variabel", {}, "värde", result, true, "Värde", "Namn", {}));
    EXPECT_EQ(result, "värde\tVar1");
}

TEST(FormulaTest, RemoveAndInsertTokensInTheDialog)
{
    // Caret 4 lies inside "{CardNo}", so removeToken deletes it with its braces. editToken then
    // inserts a new token at the caret. The edit shows the label, while formula() returns the text
    // with names.
    FormulaDialog d;
    d.fill({}, "Dest", "a {CardNo} b", "CardNo=Kortnummer");
    QTextCursor cursor = d.formulaEdit()->textCursor();
    cursor.setPosition(4);
    d.formulaEdit()->setTextCursor(cursor);
    d.removeToken();
    EXPECT_EQ(d.formula(), "a  b");
    vantix::test::OnNextModal([](QDialog *dialog) {
        EXPECT_EQ(static_cast<TokenDialog *>(dialog)->fieldBox()->currentText(), "Kortnummer");
        dialog->accept();
    });
    d.editToken();
    EXPECT_EQ(d.formulaEdit()->toPlainText(), "a {Kortnummer} b");
    EXPECT_EQ(d.formula(), "a {CardNo} b");
}

} // namespace
