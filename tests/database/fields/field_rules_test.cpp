/*
 * Checks rule storage in the "Fields" table on both SQLite and PostgreSQL, and the helpers that
 * turn a rule into card values and input checks. Storage tests create the schema and insert rows
 * directly. They then open the properties table with a layout before using the lookup and save
 * calls, and TearDown closes it after each engine run. Stored propSettings separate options with
 * semicolons, while the calls take and return tabs, as the inserted and read-back strings show.
 * The other tests fix the clock through ScopedFormat, so date, century and counter results are
 * exact.
 */
#include "database/tables/card_schema.h"
#include "database/fields/field_rules.h"
#include "database/main_window_services.h"
#include "foundation/format_settings.h"
#include "foundation/messages/message_sink.h"
#include "tests/database/test_databases.h"

#include <gtest/gtest.h>

#include <QLineEdit>

using namespace vantix;
using namespace vantix::database;
using vantix::test::Engine;
using vantix::test::Exec;
using vantix::test::TestDatabase;

namespace {

class FieldRuleStorage : public testing::TestWithParam<Engine>
{
protected:
    // Closed after every run so the next engine's test does not reuse this one's connection.
    void TearDown() override { ClosePropertiesTable(); }
};

TEST_P(FieldRuleStorage, RulesAreStoredPerColumn)
{
    TestDatabase db(GetParam());
    SKIP_WITHOUT_DATABASE(db);
    auto c = db.open();
    QString error;
    ASSERT_TRUE(EnsureCardSchema(*c, &error));
    // Field3 has no settings, so it is absent from the LoadAllFieldProperties list checked below.
    Exec(*c, "INSERT INTO \"Fields\" (\"Name\", \"propSettings\") VALUES ('Field1', 'Type=4;HideContent=1')");
    Exec(*c, "INSERT INTO \"Fields\" (\"Name\", \"propSettings\") VALUES ('Field2', 'Case=Auto')");
    Exec(*c, "INSERT INTO \"Fields\" (\"Name\") VALUES ('Field3')");

    // Layout 0 until the table is opened: its table does not exist here.
    OpenPropertiesTable(c.get(), 0);
    QStringList all;
    EXPECT_FALSE(LoadAllFieldProperties(all));

    ASSERT_TRUE(OpenPropertiesTable(c.get(), 1));
    // Column names match regardless of case: FIELD1 and field2 find Field1 and Field2.
    EXPECT_TRUE(IsHiddenContentField("FIELD1"));
    EXPECT_FALSE(IsHiddenContentField("Field2"));
    EXPECT_TRUE(IsAutoCaseField("field2"));
    ASSERT_TRUE(LoadAllFieldProperties(all));
    all.sort();
    EXPECT_EQ(all, QStringList({"Field1=Type=4\tHideContent=1", "Field2=Case=Auto"}));

    // Non-empty starting values show that an unknown column clears both outputs yet still returns
    // true.
    QString rule = "x";
    QString data = "y";
    EXPECT_TRUE(GetFieldProperties("Field4", rule, data));
    EXPECT_EQ(rule, "");
    EXPECT_EQ(data, "");
    // Setting data needs an existing row. SaveFieldProperties below adds one and stores its tabs
    // as semicolons.
    EXPECT_FALSE(SetFieldPropData("Field4", "1"));
    EXPECT_EQ(vantix::test::CountRows(*c, "SELECT 1 FROM \"Fields\" WHERE \"Name\" = 'Field4'"), 0);
    EXPECT_TRUE(SaveFieldProperties("Field4", "Type=3\tDateType=Last", "2024-05-01"));
    EXPECT_TRUE(GetFieldProperties("field4", rule, data));
    EXPECT_EQ(rule, "Type=3\tDateType=Last");
    EXPECT_EQ(data, "2024-05-01");
    EXPECT_EQ(vantix::test::CountRows(
                  *c, "SELECT 1 FROM \"Fields\" WHERE \"propSettings\" = 'Type=3;DateType=Last'"),
              1);
    // Saving the plain Type=0 rule keeps the row rather than removing it.
    EXPECT_TRUE(SaveFieldProperties("Field4", "Type=0", ""));
    EXPECT_EQ(vantix::test::CountRows(*c, "SELECT 1 FROM \"Fields\" WHERE \"Name\" = 'Field4'"), 1);
    // Writing the same value twice still reports success.
    EXPECT_TRUE(SetFieldPropData("Field3", "0099"));
    EXPECT_TRUE(SetFieldPropData("Field3", "0099"));
    EXPECT_EQ(GetFieldPropData("Field3"), "0099");
    EXPECT_EQ(ListFieldsWithProperty("Type", "4"), "Field1");
    // A name that is an SQL fragment is only a value.
    EXPECT_TRUE(GetFieldProperties("x' OR '1'='1", rule, data));
    EXPECT_EQ(rule, "");
}

TEST_P(FieldRuleStorage, CounterMovesOnlyForwardAndWidens)
{
    TestDatabase db(GetParam());
    SKIP_WITHOUT_DATABASE(db);
    auto c = db.open();
    QString error;
    ASSERT_TRUE(EnsureCardSchema(*c, &error));
    Exec(*c, "INSERT INTO \"Fields\" (\"Name\", \"propSettings\", \"propData\") VALUES ('Field1', 'Type=4', "
             "'0099')");
    OpenPropertiesTable(c.get(), 1);
    // Advancing with the stored value moves it up by one and keeps its width: 0099 becomes 0100,
    // and 9999 becomes 10000 with one more digit.
    EXPECT_TRUE(AdvanceFieldCounter("Field1", "0099"));
    EXPECT_EQ(GetFieldPropData("Field1"), "0100");
    // A lower value typed on a card does not set the counter back.
    EXPECT_TRUE(AdvanceFieldCounter("Field1", "0042"));
    EXPECT_EQ(GetFieldPropData("Field1"), "0100");
    EXPECT_TRUE(AdvanceFieldCounter("Field1", "9999"));
    EXPECT_EQ(GetFieldPropData("Field1"), "10000");
    // A column without a rule row is no counter: nothing is added.
    EXPECT_FALSE(AdvanceFieldCounter("Field5", "7"));
    EXPECT_EQ(vantix::test::CountRows(*c, "SELECT 1 FROM \"Fields\" WHERE \"Name\" = 'Field5'"), 0);
    // Field1's maximum 0419 gives 0420. The -1 given for other columns restarts at 1, as
    // NextCounterValue does for a negative value.
    GetFieldRuleHooks().maxValue = [](const QString &column) {
        return column == "Field1" ? QString("0419") : QString("-1");
    };
    EXPECT_EQ(NextCounterFromMaximum("Field1"), "0420");
    EXPECT_EQ(NextCounterFromMaximum("Field2"), "1");
    GetFieldRuleHooks().maxValue = nullptr;
}

// Each TEST_P runs once per engine, named by EngineName.
INSTANTIATE_TEST_SUITE_P(Engines, FieldRuleStorage, testing::Values(Engine::Sqlite, Engine::PostgreSql),
                         vantix::test::EngineName);

TEST(FieldRules, NextCounterValueWidensAtTheLimit)
{
    // Leading zeros keep the width and all nines add a digit. Non-digit, empty or negative input
    // restarts at 1. The twenty-nines value lies beyond the 64-bit range and still comes out
    // exact.
    const std::vector<std::pair<QString, QString>> cases = {
        {"0099", "0100"}, {"99", "100"},    {"9", "10"},
        {"0", "1"},       {"12A", "1"},     {"", "1"},
        {"-5", "1"},      {"0001", "0002"}, {"99999999999999999999", "100000000000000000000"}};
    for (const auto &[value, next] : cases)
        EXPECT_EQ(NextCounterValue(value), next) << value.toStdString();
}

TEST(FieldRules, DefaultDates)
{
    // Today is 2024-01-31. "d10" adds ten days to reach 2024-02-10, and a bare number adds months:
    // 12 gives 2025-01-31, and 1 gives 2024-02-29 because February 2024 has no 31st. A "d" without
    // a count, or no DatePlus at all, gives today. The lowercase "today" is not recognized and
    // gives empty.
    const ScopedFormat swedish(FormatSettings::Swedish(), QDateTime(QDate(2024, 1, 31), QTime(9, 0)));
    EXPECT_EQ(GetDefaultDateValue("DateType=Today"), "2024-01-31");
    EXPECT_EQ(GetDefaultDateValue("DateType=Last\tData=2020-02-02"), "2020-02-02");
    EXPECT_EQ(GetDefaultDateValue("DateType=Plus\tDatePlus=d10"), "2024-02-10");
    EXPECT_EQ(GetDefaultDateValue("DateType=Plus\tDatePlus=12"), "2025-01-31");
    EXPECT_EQ(GetDefaultDateValue("DateType=Plus\tDatePlus=1"), "2024-02-29");
    EXPECT_EQ(GetDefaultDateValue("DateType=Plus\tDatePlus=d"), "2024-01-31");
    EXPECT_EQ(GetDefaultDateValue("DateType=Plus"), "2024-01-31");
    EXPECT_EQ(GetDefaultDateValue("DateType=None"), "");
    EXPECT_EQ(GetDefaultDateValue("DateType=today"), "");
}

TEST(FieldRules, EachKindGivesANewCardItsValue)
{
    const ScopedFormat swedish(FormatSettings::Swedish(), QDateTime(QDate(2024, 1, 31), QTime(9, 0)));
    EXPECT_EQ(NewCardFieldValue("Type=3\tDateType=Last", "2023-12-24"), "2023-12-24");
    EXPECT_EQ(NewCardFieldValue("Type=3\tDateType=Plus\tDatePlus=1", ""), "2024-02-29");
    // A counter gives its stored value unless CounterDisabled=1 is set.
    EXPECT_EQ(NewCardFieldValue("Type=4", "0042"), "0042");
    EXPECT_EQ(NewCardFieldValue("Type=4\tCounterDisabled=1", "0042"), "");
    EXPECT_EQ(NewCardFieldValue("Type=6", "Standard"), "Standard");
    // RadioDefault counts from zero over CRLF-separated lines, so 1 picks "Nej"; a non-numeric
    // index gives empty.
    EXPECT_EQ(NewCardFieldValue("Type=5\tRadioDefault=1", "Ja\r\nNej"), "Nej");
    EXPECT_EQ(NewCardFieldValue("Type=5\tRadioDefault=x", "Ja\r\nNej"), "");
    // CheckState=1 with no CheckChecked text gives "1", and CheckState=0 gives the CheckUnChecked
    // text; with no CheckState the result is empty.
    EXPECT_EQ(NewCardFieldValue("Type=8\tCheckState=1", ""), "1");
    EXPECT_EQ(NewCardFieldValue("Type=8\tCheckState=0\tCheckUnChecked=N", ""), "N");
    EXPECT_EQ(NewCardFieldValue("Type=8", ""), "");
    EXPECT_EQ(NewCardFieldValue("Type=7\tRandomCount=4", ""), "");
    EXPECT_EQ(CheckBoxValue("CheckChecked=J", true), "J");
    EXPECT_EQ(ApplyCaseRule("Case=Upper", "åsa"), "ÅSA");
    EXPECT_EQ(ApplyCaseRule("Case=Lower", "ÅSA"), "åsa");
    EXPECT_EQ(ApplyCaseRule("Case=Auto", "eva von essen"), "Eva von Essen");
    EXPECT_EQ(ApplyCaseRule("", "MiXed"), "MiXed");
    // "A|Alfa" stores A and shows Alfa, a line without a bar is shown as written, and the trailing
    // empty line adds no item.
    const auto items = DropDownItems("A|Alfa\r\nB\r\n");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].stored, "A");
    EXPECT_EQ(items[0].shown, "Alfa");
    EXPECT_EQ(items[1].shown, "B");
    // A value of a single space counts as missing; Field3 is empty but has no Required option.
    EXPECT_EQ(MissingRequiredFields({"Field1=Required=1", "Field2=Required=1", "Field3=Type=1"},
                                    "Field1=x\tField2= \tField3="),
              QStringList({"Field2"}));
}

TEST(FieldRules, RandomDigitsAndTypes)
{
    EXPECT_EQ(MakeRandomDigits(0), "");
    const QString digits = MakeRandomDigits(200);
    EXPECT_EQ(digits.size(), 200);
    for (QChar d : digits)
        EXPECT_TRUE(d.isDigit());
    // A non-numeric type reads as 0.
    EXPECT_EQ(RuleInputType("Type=x"), 0);
    EXPECT_EQ(RuleInputType("Type=7"), 7);
    EXPECT_EQ(FieldInputTypeCaptions().size(), 10);
}

TEST(FieldRules, AutoCase)
{
    // A particle such as af or von stays lowercase when another word follows it, but "af" as the
    // last word is capitalized.
    EXPECT_EQ(AutoCaseText("anna af klercker"), "Anna af Klercker");
    EXPECT_EQ(AutoCaseText("eva VON essen"), "Eva von Essen");
    EXPECT_EQ(AutoCaseText("åsa öberg af"), "Åsa Öberg Af");
    QLineEdit edit("per persson");
    // The cursor stays at position 4 after the text is rewritten.
    edit.setCursorPosition(4);
    EXPECT_TRUE(ApplyAutoCase(&edit));
    EXPECT_EQ(edit.text(), "Per Persson");
    EXPECT_EQ(edit.cursorPosition(), 4);
}

// One personal-number case: the typed text, the rule options, whether it passes, the expected
// output text (or error text when it fails), and the expected icon.
struct PnrCase
{
    const char *typed;
    const char *rule;
    bool valid;
    const char *textOrError;
    int icon;
};

TEST(FieldRules, PersonalNumbers)
{
    // With no options, a ten-digit number gains a hyphen, and PnrNoSep removes it. Pnr12Dig adds a
    // century, here 19 for 811218. Wrong length, non-digits, a bad check digit and century 21 are
    // rejected with icon 0, while empty input is valid.
    const ScopedFormat swedish(FormatSettings::Swedish(), QDateTime(QDate(2026, 6, 15), QTime(9, 0)));
    const std::vector<PnrCase> cases = {
        {"8112189876", "", true, "811218-9876", 9},
        {"811218-9876", "PnrNoSep=1", true, "8112189876", 9},
        {"197001011234", "Pnr12Dig=1", false, "Felaktigt personnummer.", 0},
        {"19811218-9876", "Pnr12Dig=1", true, "19811218-9876", 9},
        {"8112189876", "Pnr12Dig=1", true, "19811218-9876", 9},
        {"1712181235", "Pnr12Dig=1", false, "Felaktigt personnummer.", 0},
        {"21811218-9876", "Pnr12Dig=1", false, "Felaktigt personnummer.", 0},
        {"12345", "Pnr12Dig=1", false, "Måste innehålla tio eller tolv siffror!", 0},
        {"12345", "", false, "Måste innehålla tio siffror!", 0},
        {"81121A9876", "", false, "Får bara innehålla siffror!", 0},
        {"8112189875", "", false, "Felaktigt personnummer.", 0},
        {"", "", true, "", 0},
    };
    for (const PnrCase &c : cases) {
        const PersonalNumberCheck r = CheckPersonalNumberText(QString::fromUtf8(c.typed), c.rule);
        EXPECT_EQ(r.valid, c.valid) << c.typed;
        EXPECT_EQ(c.valid ? r.text : r.error, QString::fromUtf8(c.textOrError)) << c.typed;
        EXPECT_EQ(r.icon, c.icon) << c.typed;
    }
}

// Tries check digits 0 to 9 after the nine given digits and returns the first ten-digit number the
// checker accepts, or empty if none passes.
QString luhnNumber(const QString &nine)
{
    for (int check = 0; check <= 9; ++check) {
        const QString candidate = nine + QString::number(check);
        if (CheckPersonalNumberText(candidate, "PnrNoSep=1").valid)
            return candidate;
    }
    return {};
}

TEST(FieldRules, CenturyPutsTheBirthWithinTheLastHundredYears)
{
    const ScopedFormat swedish(FormatSettings::Swedish(), QDateTime(QDate(2026, 6, 15), QTime(9, 0)));
    // Today is 2026-06-15. 260615 is today and gets 20, while 260616 would be tomorrow and so is
    // placed in 1926. Likewise 45 gives 1945 and 21 gives 2021.
    const std::vector<std::pair<QString, QString>> cases = {
        {"210301123", "20"},                                           // born 2021, not 1921
        {"050101123", "20"}, {"450101123", "19"}, {"260615123", "20"}, // today
        {"260616123", "19"},                                           // tomorrow, a hundred years ago
        {"200101123", "20"}};
    for (const auto &[nine, century] : cases) {
        const QString number = luhnNumber(nine);
        ASSERT_FALSE(number.isEmpty());
        const PersonalNumberCheck r = CheckPersonalNumberText(number, "Pnr12Dig=1\tPnrNoSep=1");
        ASSERT_TRUE(r.valid) << number.toStdString();
        EXPECT_EQ(r.text, century + number) << number.toStdString();
    }
}

TEST(FieldRules, DateAndTimeChecks)
{
    const ScopedFormat swedish(FormatSettings::Swedish(), QDateTime(QDate(2026, 6, 15), QTime(9, 0)));
    // Times are normalized: 0930 and 7:5 become 09:30 and 07:05, a bare hour gets :00, and a
    // trailing space is dropped. Three digits, hour 24 and minute 60 fail. Slashes pass unchanged,
    // while month 13 and dotted day-first dates fail.
    const std::vector<std::tuple<QString, bool, QString>> cases = {
        {"2024-05-01 0930", true, "2024-05-01 09:30"},
        {"2024-05-01 7:5", true, "2024-05-01 07:05"},
        {"2024-05-01 930", false, "Felaktig tid."},
        {"2024-05-01 24:00", false, "Felaktig tid."},
        {"2024-05-01 12:60", false, "Felaktig tid."},
        {"2024-05-01 7", true, "2024-05-01 07:00"},
        {"2024-05-01 ", true, "2024-05-01"},
        {"2024/05/01", true, "2024/05/01"},
        {"2024-13-01", false, "Felaktigt datum."},
        {"1.5.2024", false, "Felaktigt datum."},
        {"2024-05-01 12:30", true, "2024-05-01 12:30"},
        {"", true, ""}};
    for (const auto &[typed, valid, out] : cases) {
        const DateTimeCheck r = ValidateDateTimeText(typed);
        EXPECT_EQ(r.valid, valid) << typed.toStdString();
        EXPECT_EQ(valid ? r.text : r.message, out) << typed.toStdString();
    }
    // The message shown on a failed check is answered with OK; a passing check rewrites the edit
    // with the normalized text.
    ScriptedMessages messages({IdOk});
    QLineEdit edit("2024-05-01 930");
    EXPECT_FALSE(ValidateDateTimeInput(&edit));
    EXPECT_EQ(messages.lastText(), "Felaktig tid.");
    edit.setText("2024-05-01 0930");
    EXPECT_TRUE(ValidateDateTimeInput(&edit));
    EXPECT_EQ(edit.text(), "2024-05-01 09:30");
}

} // namespace
