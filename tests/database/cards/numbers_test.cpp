/*
 * Tests how card numbers, field counters and person IDs are handed out, and how new cards get
 * their defaults and lose duplicate card numbers. Pure helpers are checked first: counter text
 * increments, month addition with day clamping, and default validity dates under a fixed clock.
 * The parameterized tests then run on each engine. They peek, take and compare-and-set the card
 * number counter, check that field counters never move back, reserve person IDs above the data,
 * and check that two threads never get the same number. The SQLite lock tests hold the file from
 * one connection while a second connection with a short busy timeout allocates. The last tests
 * fill a new row's defaults and remove duplicate card numbers, checking the shown and translated
 * messages.
 */
#include "database/cards/card_numbers.h"
#include "database/cards/person_matching.h"
#include "database/cards/record_operations.h"
#include "database/projects/settings_store.h"
#include "foundation/language/language.h"
#include "tests/common/temp_dir.h"
#include "tests/database/card_db_fixture.h"

#include <QSet>

#include <chrono>
#include <future>
#include <thread>

using namespace vantix::database;
using vantix::test::CardDbTest;
using vantix::test::Exec;

namespace {

using NumbersTest = CardDbTest;

// The width of the digits is kept: "0099" gives "0100" and "7" gives "8", but "9999" grows to
// "10000". Text that is not a non-negative number ("abc", "", "-5") restarts at "0001".
TEST(CardNumbers, CounterTextAndMonths)
{
    const std::pair<const char *, const char *> counters[] = {
        {"0099", "0100"}, {"9999", "10000"}, {"abc", "0001"}, {"", "0001"}, {"7", "8"}, {"-5", "0001"}};
    for (const auto &[current, next] : counters)
        EXPECT_EQ(NextNumberText(current), next) << current;
    // A day that does not exist in the target month is clamped to that month's last day: 36 months
    // from 29 Feb 2024 gives 28 Feb 2027, and 31 Mar plus one month gives 30 Apr. Adding 2 months
    // to November moves into January of the next year.
    EXPECT_EQ(AddMonthsToDate(36, QDate(2024, 2, 29)), QDate(2027, 2, 28));
    EXPECT_EQ(AddMonthsToDate(12, QDate(2024, 11, 15)), QDate(2025, 11, 15));
    EXPECT_EQ(AddMonthsToDate(2, QDate(2024, 11, 10)), QDate(2025, 1, 10));
    EXPECT_EQ(AddMonthsToDate(1, QDate(2025, 1, 31)), QDate(2025, 2, 28));
    EXPECT_EQ(AddMonthsToDate(1, QDate(2024, 3, 31)), QDate(2024, 4, 30));
}

TEST(CardNumbers, DefaultValidity)
{
    // The format and the current time are fixed at 7 Mar 2025 09:00 for this scope, so "today" is
    // known.
    vantix::ScopedFormat format{vantix::FormatSettings::Swedish(), QDateTime(QDate(2025, 3, 7), QTime(9, 0))};
    // The default rules start validity today and end it three years after the given from-date, or
    // after today when none is given: 2025-01-31 gives 2028-01-31.
    ValidityRules rules;
    EXPECT_EQ(GetDefaultValidFrom(rules), "2025-03-07");
    EXPECT_EQ(GetDefaultValidTo(rules, ""), "2028-03-07");
    EXPECT_EQ(GetDefaultValidTo(rules, "2025-01-31"), "2028-01-31");
    // validFromType 0 gives no from-date, and validToType 2 takes validToLast whatever from-date
    // is passed. validToType 0 then gives no to-date.
    rules.validFromType = 0;
    rules.validToType = 2;
    rules.validToLast = QDate(2030, 6, 30);
    EXPECT_EQ(GetDefaultValidFrom(rules), "");
    EXPECT_EQ(GetDefaultValidTo(rules, ""), "2030-06-30");
    rules.validToType = 0;
    EXPECT_EQ(GetDefaultValidTo(rules, "2025-01-01"), "");
}

TEST_P(NumbersTest, CardNumberCounterPeekTakeAndCompareAndSet)
{
    // false only peeks at the next number, true takes it and moves the counter on.
    EXPECT_EQ(NextCardNumber(*c, false), "0001");
    EXPECT_EQ(NextCardNumber(*c, false), "0001") << "a peek takes nothing";
    EXPECT_EQ(NextCardNumber(*c, true), "0001");
    EXPECT_EQ(NextCardNumber(*c, true), "0002");
    const QString shown = NextCardNumber(*c, false);
    EXPECT_EQ(shown, "0003");
    EXPECT_EQ(NextCardNumber(*c, true), "0003") << "another workstation takes it";
    // The save acts as compare-and-set: "0003" was taken after it was shown, so saving it is
    // refused, while a freshly peeked value is accepted.
    EXPECT_FALSE(SaveCardNumberCounter(*c, shown));
    EXPECT_TRUE(SaveCardNumberCounter(*c, NextCardNumber(*c, false)));
    // The System value holds the last number handed out. Setting "9999" makes the next take
    // "10000", which is then the stored value.
    EXPECT_TRUE(SetCardNumberCounter(*c, "9999"));
    EXPECT_EQ(NextCardNumber(*c, true), "10000");
    EXPECT_EQ(SettingsStore(*c, "x").GetSystemValue("CardNumber"), "10000");
}

TEST_P(NumbersTest, FieldCountersNeverMoveBack)
{
    // A field counter's propData holds the next number to give, and the field name is matched
    // ignoring letter case ("field1").
    Exec(*c, "UPDATE \"Fields\" SET \"propData\" = '0998' WHERE \"Name\" = 'Field1'");
    EXPECT_EQ(TakeFieldCounter(*c, "field1"), "0998");
    EXPECT_EQ(TakeFieldCounter(*c, "Field1"), "0999");
    EXPECT_EQ(TakeFieldCounter(*c, "Field1"), "1000");
    // Advancing below the counter ("0005") changes nothing. Advancing above it ("5000") counts
    // that number as used, so the next take is "5001".
    EXPECT_TRUE(AdvanceFieldCounter(*c, "Field1", "0005"));
    EXPECT_EQ(TakeFieldCounter(*c, "Field1"), "1001");
    EXPECT_TRUE(AdvanceFieldCounter(*c, "Field1", "5000"));
    EXPECT_EQ(TakeFieldCounter(*c, "Field1"), "5001");
    EXPECT_EQ(TakeFieldCounter(*c, "NoRule"), "");
}

TEST_P(NumbersTest, PersonNumbersAreReservedAboveTheTable)
{
    // A fresh database starts at 1, and each call reserves the number it returns.
    EXPECT_EQ(NextPersonID(*c), 1);
    EXPECT_EQ(NextPersonID(*c), 2) << "a number handed out is not handed out again";
    // The next ID stays above the highest PersonID in the data: a card with 40 gives 41 even
    // though the counter stood at 3.
    addCard({{"PersonID", 40}});
    EXPECT_EQ(NextPersonID(*c), 41);
    Exec(*c, "DROP TABLE \"System\"");
    c->refreshCatalogue();
    EXPECT_EQ(NextPersonID(*c), -1) << "a failure adds no card to person 1";
    EXPECT_FALSE(LastDbError().isEmpty());
}

TEST_P(NumbersTest, TwoConnectionsNeverShareANumber)
{
    // Two threads take 25 card numbers and 25 person IDs each on their own connections. The sets
    // must end with 50 distinct values each, so no value was given to both.
    constexpr int perThread = 25;
    QList<QString> cardNumbers[2];
    QList<qint64> persons[2];
    auto work = [&](int index) {
        const auto connection = db.open();
        ASSERT_TRUE(connection);
        for (int i = 0; i < perThread; ++i) {
            cardNumbers[index] << NextCardNumber(*connection, true);
            persons[index] << NextPersonID(*connection);
        }
    };
    std::thread first(work, 0), second(work, 1);
    first.join();
    second.join();
    QSet<QString> numbers;
    QSet<qint64> ids;
    for (int t = 0; t < 2; ++t) {
        for (const QString &n : cardNumbers[t]) {
            EXPECT_FALSE(n.isEmpty());
            numbers.insert(n);
        }
        for (const qint64 id : persons[t]) {
            EXPECT_GT(id, 0);
            ids.insert(id);
        }
    }
    EXPECT_EQ(numbers.size(), 2 * perThread);
    EXPECT_EQ(ids.size(), 2 * perThread);
}

// Two connections to one SQLite file: a lock held by one past the other's
// busy wait.
class SqliteLockTest : public CardDbTest
{
protected:
    void SetUp() override
    {
        CardDbTest::SetUp();
        // A skipped engine or a failed base setup stops here, before a second connection is
        // opened.
        if (IsSkipped() || HasFatalFailure())
            return;
        other = db.open();
        ASSERT_TRUE(other);
        // other gives up on a lock after 150 ms, so a lock held by another connection soon
        // outlasts one wait.
        Exec(*other, "PRAGMA busy_timeout = 150");
    }
    std::unique_ptr<DbConnection> other;
};

TEST_P(SqliteLockTest, CatalogueReadUnderAnotherWritersLockIsReadAgainLater)
{
    // The holder takes the whole file before the other reads its schema.
    Exec(*c, "BEGIN EXCLUSIVE");
    // While c holds the whole file, other cannot even read the schema: the call returns -1 with a
    // "locked" error and a catalogue error. After the commit, the next call reads the catalogue
    // again and the error is cleared.
    EXPECT_EQ(NextPersonID(*other), -1);
    EXPECT_TRUE(LastDbError().contains("locked")) << LastDbError().toStdString();
    EXPECT_FALSE(other->catalogueError().isEmpty());
    Exec(*c, "COMMIT");
    EXPECT_EQ(NextPersonID(*other), 1) << LastDbError().toStdString();
    EXPECT_TRUE(other->catalogueError().isEmpty());
    EXPECT_TRUE(other->tableExists("Data"));
    EXPECT_EQ(NextCardNumber(*other, true), "0001");
}

TEST_P(SqliteLockTest, AllocationWaitsOutALockShorterThanItsRetries)
{
    // The catalogue is read first, so the held lock affects only the allocation itself.
    other->catalogue();
    std::promise<void> locked;
    std::thread holder([&] {
        const auto connection = db.open();
        Exec(*connection, "BEGIN EXCLUSIVE");
        locked.set_value();
        // Longer than one busy wait, shorter than the retries together.
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        Exec(*connection, "COMMIT");
    });
    locked.get_future().wait();
    // The 250 ms hold is longer than other's 150 ms busy wait, yet the call returns 1, so the
    // allocation retries beyond one wait.
    const qint64 person = NextPersonID(*other);
    holder.join();
    EXPECT_EQ(person, 1) << LastDbError().toStdString();

    // A lock held past the whole window is reported; nothing is handed out.
    Exec(*c, "BEGIN EXCLUSIVE");
    // c holds the lock past every retry, so the take returns empty. After the commit, "0001" and
    // person 2 show that nothing was used up.
    EXPECT_EQ(NextCardNumber(*other, true), "");
    EXPECT_TRUE(LastDbError().contains("locked")) << LastDbError().toStdString();
    Exec(*c, "COMMIT");
    EXPECT_EQ(NextCardNumber(*other, true), "0001");
    EXPECT_EQ(NextPersonID(*other), 2);
}

// SQLite's file lock; PostgreSQL's lock wait: counter_locks_test.cpp.
INSTANTIATE_TEST_SUITE_P(Sqlite, SqliteLockTest, testing::Values(vantix::test::Engine::Sqlite),
                         vantix::test::EngineName);

TEST_P(NumbersTest, NewRecordDefaults)
{
    // Field1's counter starts at "0041", and Field3's propData holds the date expected in the new
    // row.
    Exec(*c, "UPDATE \"Fields\" SET \"propData\" = '0041' WHERE \"Name\" = 'Field1'");
    Exec(*c, "UPDATE \"Fields\" SET \"propData\" = '2024-05-01' WHERE \"Name\" = 'Field3'");
    RowBuffer row(*c);
    ASSERT_TRUE(row.openEmpty());
    ASSERT_TRUE(ChangeDatasetState(1, row));
    row.setValue("Field4", "given");
    const QStringList props{"Field1=Type=4\tRequired=1", "Field2=Required=1",
                            "Field3=Type=3\tDateType=Last\tRequired=1", "Field4=Required=1", "Field5=Type=4"};
    ValidityRules rules;
    rules.validToRequired = true;
    CardNumberOptions options;
    options.required = true;
    // The return value names the required fields left empty. Field2 has no default and no value,
    // and Field4 already holds "given", so only Field2 is listed.
    const QString missing = ApplyNewRecordDefaults(row, props, options, rules);
    EXPECT_EQ(missing, "Field2");
    // The card number is required, so it is filled from the counter's first number.
    EXPECT_EQ(GetFieldText("CardNumber", row), "0001");
    EXPECT_EQ(GetFieldText("Field1", row), "0041");
    EXPECT_EQ(GetFieldText("Field4", row), "given");
    EXPECT_EQ(GetFieldText("Field5", row), "") << "not required";
    EXPECT_EQ(GetFieldText("ValidFrom", row), "") << "not required";
    // The stored value may come back as a date or as ISO text, so both forms are read.
    EXPECT_EQ(row.value("ValidTo").toDate().isValid()
                  ? row.value("ValidTo").toDate()
                  : QDate::fromString(row.value("ValidTo").toString(), Qt::ISODate),
              QDate(2028, 3, 7));
    EXPECT_EQ(row.value("Field3").toDate().isValid()
                  ? row.value("Field3").toDate()
                  : QDate::fromString(row.value("Field3").toString(), Qt::ISODate),
              QDate(2024, 5, 1));
    EXPECT_TRUE(ChangeDatasetState(3, row)) << LastDbError().toStdString();
    // Saving the row took "0041" from Field1's counter, so the next take is "0042".
    EXPECT_EQ(TakeFieldCounter(*c, "Field1"), "0042");
}

TEST_P(NumbersTest, DuplicateCardNumbersKeepTheNewestCard)
{
    // Three cards share "0007". The two cards with "0" and the two with empty numbers are not
    // counted as duplicates, so only the two older "0007" cards are removed and the newest is
    // kept.
    const qint64 old1 = addCard({{"PersonID", 1}, {"CardNumber", "0007"}});
    const qint64 old2 = addCard({{"PersonID", 2}, {"CardNumber", "0007"}});
    const qint64 newest = addCard({{"PersonID", 3}, {"CardNumber", "0007"}});
    const qint64 zero1 = addCard({{"PersonID", 4}, {"CardNumber", "0"}});
    addCard({{"PersonID", 5}, {"CardNumber", "0"}});
    addCard({{"PersonID", 6}, {"CardNumber", ""}});
    addCard({{"PersonID", 7}, {"CardNumber", ""}});
    const qint64 single = addCard({{"PersonID", 8}, {"CardNumber", "0008"}});
    Exec(*c, "INSERT INTO \"Notes\" (\"NoteType\", \"ID\", \"Data\") VALUES (0, ?, 'note')", {old1});
    // This scripts the answer to the confirmation question shown before any card is deleted.
    messages.answer(vantix::IdYes);
    EXPECT_EQ(RemoveDuplicateCardNumbers(*c, {}), 2);
    EXPECT_EQ(vantix::test::CountRows(*c, "SELECT 1 FROM \"Data\" WHERE \"CardID\" IN (?, ?)", {old1, old2}),
              0);
    EXPECT_EQ(vantix::test::CountRows(*c, "SELECT 1 FROM \"Data\" WHERE \"CardID\" IN (?, ?, ?)",
                                      {newest, zero1, single}),
              3);
    EXPECT_EQ(vantix::test::CountRows(*c, "SELECT 1 FROM \"Notes\""), 0) << "notes go with their cards";
    ASSERT_EQ(messages.shown().size(), 2u);
    EXPECT_EQ(messages.shown()[0].text, "3 kort med 1 kortnummer funna.\r\n\r\nVill du ta bort de 2 dubletterna nu?");
    EXPECT_EQ(messages.lastText(), "2 dubletter borttagna.");
    // A second run finds nothing and shows only the "none found" text, without asking.
    EXPECT_EQ(RemoveDuplicateCardNumbers(*c, {}), 0);
    EXPECT_EQ(messages.lastText(), "Inga kortnummerdubletter funna.");
}

// Under the user's rules (group "Stab" here) only the cards they list take
// part: a number on two cards inside is a double, the older card deleted; a
// number shared with a card outside is none, and neither card is counted,
// shown or deleted, nor are doubles wholly outside. One double is asked and
// told of in the singular. A rule that cannot be used lists no card.
TEST_P(NumbersTest, DuplicateCardNumbersStayWithinTheUsersRules)
{
    // Every card belongs to person 1, so only the group and the number differ between them.
    const auto card = [this](const char *group, const char *number) {
        return addCard({{"PersonID", 1}, {"Group", group}, {"CardNumber", number}});
    };
    const qint64 insideOld = card("Stab", "0007");
    const qint64 insideNew = card("Stab", "0007");
    const qint64 acrossInside = card("Stab", "0009");
    const qint64 acrossOutside = card("Drift", "0009");
    const qint64 outsideOld = card("Drift", "0011");
    const qint64 outsideNew = card("Drift", "0011");
    const QList<qint64> all{insideOld, insideNew, acrossInside, acrossOutside, outsideOld, outsideNew};
    const auto remaining = [&] {
        QList<qint64> there;
        for (const qint64 id : all)
            if (vantix::test::CountRows(*c, "SELECT 1 FROM \"Data\" WHERE \"CardID\" = ?", {id}) == 1)
                there << id;
        return there;
    };

    // A failed rule fragment lists no cards: nothing is found, one message is shown and every card
    // remains.
    EXPECT_EQ(RemoveDuplicateCardNumbers(*c, SqlFragment::Failed("bad rule")), 0);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.lastText(), "Inga kortnummerdubletter funna.");
    EXPECT_EQ(remaining(), all);

    // The fragment matches "Group" equal to the bound value "Stab" while ignoring letter case.
    const SqlFragment stab{c->dialect().equalsIgnoringCase("\"Group\""), {"Stab"}, {}};
    messages.answer(vantix::IdYes);
    // Only insideOld goes. "0009" spans both groups and "0011" lies wholly in "Drift", so neither
    // is touched, and the two cards inside give the singular texts.
    EXPECT_EQ(RemoveDuplicateCardNumbers(*c, stab), 1);
    ASSERT_EQ(messages.shown().size(), 3u);
    EXPECT_EQ(messages.shown()[1].text, "2 kort med 1 kortnummer funna.\r\n\r\nVill du ta bort dubletten nu?");
    EXPECT_EQ(messages.lastText(), "1 dublett borttagen.");
    EXPECT_EQ(remaining(), (QList<qint64>{insideNew, acrossInside, acrossOutside, outsideOld, outsideNew}));

    EXPECT_EQ(RemoveDuplicateCardNumbers(*c, stab), 0);
    EXPECT_EQ(messages.lastText(), "Inga kortnummerdubletter funna.");
}

// The words of the plural are keyed by their stored texts, so that a
// language file made for them still translates them; the singular has its
// own key.
TEST_P(NumbersTest, DoublesWordsAreTranslatedByTheirKeys)
{
    vantix::test::TempDir folder;
    struct LanguageReset
    {
        // The destructor resets the language state when the test ends, even after a failed
        // assertion.
        ~LanguageReset() { vantix::ResetLanguageState(); }
    } reset;
    // Each line's key before "=" is the untranslated text and the part after it is the
    // translation, with separate keys for the plural and singular forms.
    ASSERT_TRUE(vantix::LoadLanguageFile(
        folder.write("English.lng", "[Texts]\r\n"
                                    "%d cards with %d cardnumbers found.=%d cards, %d numbers.\r\n"
                                    "Do you want to remove the %d doubles now?=Remove %d doubles?\r\n"
                                    "%d doubles removed=%d doubles removed.\r\n"
                                    "Do you want to remove the double now?=Remove the double?\r\n"
                                    "%d double removed=%d double removed.\r\n")));
    for (int i = 0; i < 3; ++i)
        addCard({{"PersonID", 1}, {"CardNumber", "0007"}});
    messages.answer(vantix::IdYes);
    EXPECT_EQ(RemoveDuplicateCardNumbers(*c, {}), 2);
    for (int i = 0; i < 2; ++i)
        addCard({{"PersonID", 1}, {"CardNumber", "0008"}});
    messages.answer(vantix::IdYes);
    EXPECT_EQ(RemoveDuplicateCardNumbers(*c, {}), 1);
    std::vector<QString> shown;
    for (const vantix::MessageRequest &m : messages.shown())
        shown.push_back(m.text);
    // Three cards with one number use the plural texts and two cards use the singular ones, filled
    // with the counts 3, 1 and 2, then 2, 1 and 1.
    EXPECT_EQ(shown, (std::vector<QString>{"3 cards, 1 numbers.\r\n\r\nRemove 2 doubles?", "2 doubles removed.",
                                           "2 cards, 1 numbers.\r\n\r\nRemove the double?", "1 double removed."}));
}

INSTANTIATE_ON_ENGINES(NumbersTest);

} // namespace
