/*
 * Tests key handling for date text fields under a fixed Swedish format and a clock held at
 * 2024-05-17 14:30. A DateEditState holds the text, a selection start that doubles as the caret,
 * and a selection length. The key functions rewrite that state and return whether they consumed
 * the key. In "yyyy-mm-dd hh:mm" the groups come out selected as 2,2 for the year's last two
 * digits, 5,2 for the month, 8,2 for the day and 11,5 for the time. AttachDateEditKeys and the
 * QLineEdit overload apply the same rules to a real widget's text and selection.
 */
#include "database/dates/date_edit_keys.h"
#include "foundation/format_settings.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

using namespace vantix;
using namespace vantix::database;

namespace {

class DateEditKeysTest : public testing::Test
{
protected:
    ScopedFormat format{FormatSettings::Swedish(), QDateTime(QDate(2024, 5, 17), QTime(14, 30))};
};

// caret is where the key arrives; selStart and selLength are the selection expected afterwards.
struct StepCase
{
    const char *text;
    int caret;
    DateKey key;
    const char *result;
    int selStart;
    int selLength;
};

TEST_F(DateEditKeysTest, StepsCarryIntoTheLargerGroups)
{
    // A step carries into the larger groups and clips the day to the month's length: March 31 plus
    // a month gives April 30, and February 29 2024 plus a year gives February 28 2025. A caret
    // inside a group (6 in the month, 12 in the time) selects that whole group. The time group
    // steps by the hour, so 23:15 up rolls into the next day. An invalid date is still consumed
    // but left unchanged.
    const StepCase cases[] = {
        {"2024-01-31", 8, DateKey::Up, "2024-02-01", 8, 2},
        {"2024-03-01", 8, DateKey::Down, "2024-02-29", 8, 2},
        {"2023-03-01", 8, DateKey::Down, "2023-02-28", 8, 2},
        {"2024-01-01", 8, DateKey::Down, "2023-12-31", 8, 2},
        {"2024-03-31", 5, DateKey::Up, "2024-04-30", 5, 2},
        {"2024-12-15", 6, DateKey::Up, "2025-01-15", 5, 2},
        {"2024-01-15", 5, DateKey::Down, "2023-12-15", 5, 2},
        {"2024-02-29", 2, DateKey::Up, "2025-02-28", 2, 2},
        {"2024-12-31 23:15", 11, DateKey::Up, "2025-01-01 00:15", 11, 5},
        {"2024-03-01 00:10", 12, DateKey::Down, "2024-02-29 23:10", 11, 5},
        {"2024-13-01", 8, DateKey::Up, "2024-13-01", 8, 0}, // invalid: consumed, unchanged
    };
    for (const StepCase &c : cases) {
        DateEditState s{c.text, c.caret, 0};
        EXPECT_TRUE(DateTimeEditKeyDown(s, c.key)) << c.text;
        EXPECT_EQ(s.text, c.result) << c.text;
        EXPECT_EQ(s.selStart, c.selStart) << c.text;
        EXPECT_EQ(s.selLength, c.selLength) << c.text;
    }
}

TEST_F(DateEditKeysTest, LeftAndRightMoveBetweenGroups)
{
    struct Move
    {
        const char *text;
        int caret;
        DateKey key;
        int selStart;
        int selLength;
    };
    // Right cycles year, month, day, then time when present, and back to year. Left runs the other
    // way and wraps from year to the last group.
    const Move moves[] = {
        {"2024-05-17 10:00", 8, DateKey::Right, 11, 5}, // day -> time
        {"2024-05-17", 8, DateKey::Right, 2, 2},        // day -> year
        {"2024-05-17", 5, DateKey::Right, 8, 2},        // month -> day
        {"2024-05-17", 2, DateKey::Right, 5, 2},        // year -> month
        {"2024-05-17 10:00", 11, DateKey::Right, 2, 2}, // time -> year
        {"2024-05-17 10:00", 2, DateKey::Left, 11, 5},  // year wraps to time
        {"2024-05-17", 2, DateKey::Left, 8, 2},         // year wraps to day
        {"2024-05-17", 8, DateKey::Left, 5, 2},         {"2024-05-17", 5, DateKey::Left, 2, 2},
        {"2024-05-17 10:00", 11, DateKey::Left, 8, 2},
    };
    for (const Move &m : moves) {
        DateEditState s{m.text, m.caret, 0};
        EXPECT_TRUE(DateEditKeyDown(s, m.key));
        EXPECT_EQ(s.text, m.text);
        EXPECT_EQ(s.selStart, m.selStart) << m.text << " caret " << m.caret;
        EXPECT_EQ(s.selLength, m.selLength) << m.text << " caret " << m.caret;
    }
}

// On an empty field Space fills in today and selects the day, and a second Space appends the held
// clock time and selects it. A typed trailing space also gets the time, and a doubled space
// collapses to one with the time selected from 11.
TEST_F(DateEditKeysTest, BlankFillsTodayThenTheTime)
{
    DateEditState s;
    bool changed = false;
    ASSERT_TRUE(DateTimeEditKeyDown(s, DateKey::Space, &changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(s.text, "2024-05-17");
    EXPECT_EQ(s.selStart, 8);
    EXPECT_EQ(s.selLength, 2);
    ASSERT_TRUE(DateTimeEditKeyDown(s, DateKey::Space));
    EXPECT_EQ(s.text, "2024-05-17 14:30");
    EXPECT_EQ(s.selStart, 11);
    EXPECT_EQ(s.selLength, 5);

    DateEditState typed{"2024-05-17 ", 11, 0};
    ASSERT_TRUE(DateEditKeyDown(typed, DateKey::Space));
    EXPECT_EQ(typed.text, "2024-05-17 14:30");

    DateEditState doubled{"2024-05-17  09:00", 0, 0};
    ASSERT_TRUE(DateEditKeyDown(doubled, DateKey::Space));
    EXPECT_EQ(doubled.text, "2024-05-17 09:00");
    EXPECT_EQ(doubled.selStart, 11);
}

// Text that is not a date and keys outside the handled set are not consumed, and the selection
// stays put. With a pattern, Space fills the whole value and leaves the caret at the end, while Up
// is not consumed.
TEST_F(DateEditKeysTest, RuleEditorLeavesFreeTextAndOtherKeysAlone)
{
    DateEditState free{"not a date", 3, 0};
    EXPECT_FALSE(DateEditKeyDown(free, DateKey::Left));
    EXPECT_EQ(free.selStart, 3);
    DateEditState date{"2024-05-17", 3, 0};
    EXPECT_FALSE(DateEditKeyDown(date, DateKey::Other));

    DateEditState patterned;
    EXPECT_TRUE(DateEditKeyDown(patterned, DateKey::Space, "yyyy-mm-dd hh:nn"));
    EXPECT_EQ(patterned.text, "2024-05-17 14:30");
    EXPECT_EQ(patterned.selStart, patterned.text.size());
    EXPECT_FALSE(DateEditKeyDown(patterned, DateKey::Up, "yyyy-mm-dd hh:nn"));
}

// A lone digit is completed with today's year and month, leaving the caret after it at 9. A caret
// at the end of a full date selects the month, and a caret at 7 selects the year. Empty text is
// not changed. SelectDayInDateEdit finds the day even with slash separators.
TEST_F(DateEditKeysTest, TypingStartsWithTheDay)
{
    DateEditState s{"1", 1, 0};
    ASSERT_TRUE(DateEditChange(s));
    EXPECT_EQ(s.text, "2024-05-1");
    EXPECT_EQ(s.selStart, 9);
    s = {"2024-05-15", 10, 0};
    ASSERT_TRUE(DateEditChange(s));
    EXPECT_EQ(s.selStart, 5);
    EXPECT_EQ(s.selLength, 2);
    s = {"2024-03-15", 7, 0};
    ASSERT_TRUE(DateEditChange(s));
    EXPECT_EQ(s.selStart, 2);
    s = {"", 0, 0};
    EXPECT_FALSE(DateEditChange(s));

    DateEditState enter{"2024/05/17", 0, 0};
    EXPECT_TRUE(SelectDayInDateEdit(enter));
    EXPECT_EQ(enter.selStart, 8);
    EXPECT_TRUE(SuppressSpaceKey(DateKey::Space));
    EXPECT_FALSE(SuppressSpaceKey(DateKey::Up));
}

// Through the event filter Space, Up, Left and Down act on the edit exactly as on a state. The
// QLineEdit overload reads the edit's own selection and marks it modified when the text changes.
TEST_F(DateEditKeysTest, LineEditTakesKeysThroughTheFilter)
{
    QLineEdit edit;
    AttachDateEditKeys(&edit);
    QTest::keyClick(&edit, Qt::Key_Space);
    EXPECT_EQ(edit.text(), "2024-05-17");
    EXPECT_EQ(edit.selectedText(), "17");
    QTest::keyClick(&edit, Qt::Key_Up);
    EXPECT_EQ(edit.text(), "2024-05-18");
    QTest::keyClick(&edit, Qt::Key_Left);
    EXPECT_EQ(edit.selectedText(), "05");
    QTest::keyClick(&edit, Qt::Key_Down);
    EXPECT_EQ(edit.text(), "2024-04-18");

    QLineEdit card;
    card.setText("2024-01-31");
    card.setModified(false);
    card.setSelection(8, 2);
    EXPECT_TRUE(DateTimeEditKeyDown(&card, Qt::Key_Up));
    EXPECT_EQ(card.text(), "2024-02-01");
    EXPECT_TRUE(card.isModified());
    EXPECT_EQ(card.selectedText(), "01");
}

} // namespace
