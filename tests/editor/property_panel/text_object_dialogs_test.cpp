/*
 * Drives the text-object and data-text dialogs without a user. Each test registers a callback with
 * OnNextModal before calling the dialog function. The callback finds the dialog's child widgets by
 * object name, reads or clicks them, and then accepts or rejects. The test then checks the
 * returned bool and what was written back to the TextControl or QString. Covered cases are
 * line-break trimming, the single/multi-line buttons and their effect on shrinking and vertical
 * layout, cancelling, keys typed as the dialog opens, and how the label field combo encodes its
 * result.
 */
#include "editor/property_panel/text_object_dialogs.h"
#include "layout/elements/element_controls.h"
#include "tests/database/modal_runner.h"

#include <QComboBox>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace vantix;
using namespace vantix::editor;
using namespace vantix::layout;

namespace {

// Finds a tool button by object name; like any findChild lookup it yields null when no child has
// that name.
QToolButton *button(QDialog *d, const char *name)
{
    return d->findChild<QToolButton *>(QString::fromLatin1(name));
}

} // namespace

TEST(TextDialogs, OneFinalLineBreakIsRemoved)
{
    // Only one break goes: the trailing CRLF pair counts as a single break, so "a\r\n\r\n" keeps
    // its first "\r\n".
    EXPECT_EQ(WithoutFinalLineBreak("a\r\n\r\n"), "a\r\n");
    // A bare "\n" is not removed here, and text with no break comes back unchanged.
    EXPECT_EQ(WithoutFinalLineBreak("a\n"), "a\n");
    EXPECT_EQ(WithoutFinalLineBreak("a"), "a");
}

TEST(TextDialogs, ShrinkingStaysDownWhenSeveralLinesDisableItAndOkWritesItAgain)
{
    TextControl text;
    text.label().setCaption("Namn");
    // autoFit is stored as the string "1" or "0"; "1" makes the shrink button start enabled and
    // checked.
    text.text().autoFit = "1";
    bool shrinkEnabledFirst = false, shrinkEnabledAfter = true;
    vantix::test::OnNextModal([&](QDialog *d) {
        shrinkEnabledFirst = button(d, "btShrink")->isEnabled() && button(d, "btShrink")->isChecked();
        // Switching to several lines disables the shrink button, which the next line records.
        button(d, "btMulti")->click();
        shrinkEnabledAfter = button(d, "btShrink")->isEnabled();
        d->accept();
    });
    ASSERT_TRUE(EditTextObjectDialog(&text, "", false));
    EXPECT_TRUE(shrinkEnabledFirst);
    EXPECT_FALSE(shrinkEnabledAfter);
    // Accepting still writes autoFit as "1", so the disabled button kept its checked state through
    // OK.
    EXPECT_EQ(text.text().autoFit, "1");
    EXPECT_TRUE(text.label().wordWrap());
    EXPECT_EQ(text.label().layout(), VerticalLayout::Top);
}

TEST(TextDialogs, ACentredMultiLineTextSwitchedToOneLineIsLaidAtTheTop)
{
    TextControl text;
    text.label().setWordWrap(true);
    // Starts as a wrapped, centred text so the dialog should open with the multi-line and centre
    // buttons down.
    text.label().setLayout(VerticalLayout::Center);
    bool centreDown = false;
    vantix::test::OnNextModal([&](QDialog *d) {
        centreDown = button(d, "btMulti")->isChecked() && button(d, "btLayoutCenter")->isChecked();
        button(d, "btSingle")->click();
        // Typed with "\n" line ends; the stored caption uses "\r\n", and of the two breaks only
        // the last is dropped.
        d->findChild<QTextEdit *>("re")->setPlainText("a\n\n");
        d->accept();
    });
    ASSERT_TRUE(EditTextObjectDialog(&text, "", false));
    EXPECT_TRUE(centreDown);
    EXPECT_FALSE(text.label().wordWrap());
    // Centre is not kept for a single line: switching to one line moves the layout to the top.
    EXPECT_EQ(text.label().layout(), VerticalLayout::Top);
    EXPECT_EQ(text.label().caption(), "a\r\n"); // only the last line break went
    // autoFit is written as "0" because shrink was never checked.
    EXPECT_EQ(text.text().autoFit, "0");
}

TEST(TextDialogs, CancellingChangesNothing)
{
    TextControl text;
    text.label().setCaption("Kvar");
    vantix::test::OnNextModal([](QDialog *d) {
        d->findChild<QTextEdit *>("re")->setPlainText("Annat");
        d->reject();
    });
    // Rejecting returns false, and the caption set in the editor is not stored.
    EXPECT_FALSE(EditTextObjectDialog(&text, "", false));
    EXPECT_EQ(text.label().caption(), "Kvar");

    QString data = "123";
    vantix::test::OnNextModal([](QDialog *d) { d->reject(); });
    // EditDataText also returns false on reject and leaves the passed string as it was.
    EXPECT_FALSE(EditDataText(data, "", true, false));
    EXPECT_EQ(data, "123");
}

TEST(TextDialogs, DataTextEditsTheTextWithoutItsToolBar)
{
    QString data = "123";
    bool toolBarHidden = false;
    vantix::test::OnNextModal([&](QDialog *d) {
        toolBarHidden = d->findChild<QWidget *>("ToolBar1")->isHidden();
        // The trailing "\n" is the final line break and is removed, so data becomes exactly
        // "{Nr[DB]}".
        d->findChild<QTextEdit *>("re")->setPlainText("{Nr[DB]}\n");
        d->accept();
    });
    ASSERT_TRUE(EditDataText(data, "Nr[DB]", true, true));
    EXPECT_TRUE(toolBarHidden);
    EXPECT_EQ(data, "{Nr[DB]}");
}

// Keys typed as the dialog opens go into the text, in both of its uses:
// a new text (all selected, replaced) and an edit (added at the end).
TEST(TextDialogs, TypingGoesIntoTheTextAsTheDialogOpens)
{
    const struct
    {
        // True opens with the caption selected so typed keys replace it; false leaves the caret at
        // the end so they are appended.
        bool selectAll;
        const char *result;
    } cases[] = {{true, "Hej"}, {false, "TextHej"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.selectAll);
        TextControl text;
        text.label().setCaption("Text");
        vantix::test::OnNextModal([](QDialog *d) {
            // Keys go to whatever widget has focus, so this only passes if the text edit is
            // focused when the dialog opens.
            QTest::keyClicks(d->focusWidget(), "Hej");
            d->accept();
        });
        ASSERT_TRUE(EditTextObjectDialog(&text, "", c.selectAll));
        EXPECT_EQ(text.label().caption(), QString::fromUtf8(c.result));
    }
    QString data = "12";
    vantix::test::OnNextModal([](QDialog *d) {
        QTest::keyClicks(d->focusWidget(), "3");
        d->accept();
    });
    // With false as its third argument EditDataText appends typed keys, turning "12" into "123".
    ASSERT_TRUE(EditDataText(data, "", false, false));
    EXPECT_EQ(data, "123");
}

TEST(TextDialogs, TheLabelFieldChoiceGivesMinusOneEmptyOrAName)
{
    const struct
    {
        const char *current;
        bool accept;
        int choose; // -1: leave the combo as shown
        const char *result;
    } cases[] = {
        {"", false, -1, "-1"},        {"", true, -1, ""},           {"Namn[DB]", true, 0, ""},
        {"namn[db]", true, -1, "Namn[DB]"}, {"Borta[DB]", true, -1, "Borta[DB]"},
    };
    // Rejecting gives "-1". Accepting an empty current value gives "". Index 0 is an empty entry.
    // "namn[db]" matches the list case-insensitively and returns its spelling. A name not in the
    // list, "Borta[DB]", is kept as is.
    for (const auto &c : cases) {
        // Seeded with "x" so every case proves the result was overwritten.
        QString result = "x";
        QString shown;
        vantix::test::OnNextModal([&](QDialog *d) {
            auto *combo = d->findChild<QComboBox *>("cbField");
            if (c.choose >= 0)
                combo->setCurrentIndex(c.choose);
            shown = combo->currentText();
            c.accept ? d->accept() : d->reject();
        });
        // The available fields are passed as one tab-separated string.
        SelectLabelDataField(c.current, "Namn[DB]\tNummer[DB]", result);
        EXPECT_EQ(result, QString::fromUtf8(c.result)) << c.current;
    }
}
