/*
 * Checks the bulk-change special functions: resolving a "!!" command word in Swedish or English to
 * a method name, turning a tab-separated "field, command, parameters" line into property-string
 * settings after a confirmation message, parsing date intervals, and running settings against the
 * "Data" table on SQLite and PostgreSQL. The describe tests script the answers to the confirmation
 * with ScriptedMessages, so no user is needed. The run fixture creates the card schema, inserts
 * rows through add, runs one method per call and reads a column back in CardID order, so each
 * returned count can be checked against the table.
 */
#include "database/tables/card_schema.h"
#include "database/bulk_changes/special_functions.h"
#include "foundation/format_settings.h"
#include "foundation/messages/message_sink.h"
#include "foundation/text/property_string.h"
#include "tests/database/test_databases.h"

#include <gtest/gtest.h>

#include <QSqlQuery>

using namespace vantix;
using namespace vantix::database;
using vantix::test::Engine;
using vantix::test::Exec;
using vantix::test::TestDatabase;

namespace {

// Words match in any letter case and in either language, but only as whole words: "!!Längden"
// resolves to an empty name. Eight names are listed, and the help text separates its lines with
// CRLF.
TEST(SpecialFunctions, CommandWords)
{
    EXPECT_EQ(ResolveSpecialFunctionCommand("!!längd"), "Count");
    EXPECT_EQ(ResolveSpecialFunctionCommand("!!NUMRERA"), "Enumerate");
    EXPECT_EQ(ResolveSpecialFunctionCommand("!!Öka"), "Increase");
    EXPECT_EQ(ResolveSpecialFunctionCommand("!!Dec"), "Decrease");
    EXPECT_EQ(ResolveSpecialFunctionCommand("!!Versaler"), "UpperCase");
    EXPECT_EQ(ResolveSpecialFunctionCommand("!!TrimmaTabell"), "TrimTable");
    EXPECT_EQ(ResolveSpecialFunctionCommand("!!Infoga"), "Insert");
    EXPECT_EQ(ResolveSpecialFunctionCommand("!!Längden"), "");
    EXPECT_EQ(CountItems(GetSpecialFunctionNames()), 8);
    EXPECT_TRUE(
        GetSpecialFunctionHelp().startsWith("!!Length - Set length of data\r\nParams: Length (integer)"));
    EXPECT_TRUE(GetSpecialFunctionHelp().endsWith("\r\n\r\nparams in [] = optional"));
}

// One describe case: the tab-separated input line, the property values expected in the returned
// settings, and the start of the single message that must be shown.
struct DescribeCase
{
    const char *input;
    std::vector<std::pair<const char *, const char *>> settings; // empty: no settings
    const char *message;                                         // first line or whole info text
};

TEST(SpecialFunctions, DescribeParsesAndConfirms)
{
    // Traced parameters: "6,0,n" gives Count 6, fill Value 0, NumericOnly 1 and Cut 0, while "6, x
    // ,C" keeps the blanks around the fill text and gives Cut 1 and NumericOnly 0. Enumerate
    // defaults Step to 1 and refuses a Step of 0 or -1 once a Stop is given. TrimField with no
    // parameter falls back to the line's own field, and TrimTable turns side "right" into
    // "trailing".
    const std::vector<DescribeCase> cases = {
        {"F1\t!!Längd\t6,0,n",
         {{"Method", "Count"}, {"Count", "6"}, {"Value", "0"}, {"NumericOnly", "1"}, {"Cut", "0"}},
         "Special function length"},
        {"F1\t!!Length\t6, x ,C",
         {{"Value", " x "}, {"Cut", "1"}, {"NumericOnly", "0"}},
         "Special function length"},
        {"F1\t!!Length\tsix", {}, "Wrong format: Special function length"},
        {"F1\t!!Numrera\t0001",
         {{"Method", "Enumerate"}, {"Start", "0001"}, {"Step", "1"}},
         "Special function Enumerate"},
        {"F1\t!!Numrera\t1,1,10", {{"Stop", "10"}}, "Special function Enumerate"},
        {"F1\t!!Numrera\t1,0,10", {}, "Wrong format: Special function Enumerate"},
        {"F1\t!!Numrera\t1,-1,10", {}, "Wrong format: Special function Enumerate"},
        {"F1\t!!Numrera\t1,x", {}, "Wrong format: Special function Enumerate"},
        {"F1\t!!Öka\t0001-00-00",
         {{"Method", "Increase"}, {"Value", "0001-00-00"}},
         "Special function Increase"},
        {"F1\t!!Minska\tabc", {}, "Wrong format: Special function Decrease"},
        {"F1\t!!TrimmaFält\t%, leading", {{"Field", "%"}, {"Side", "leading"}}, "Special function TrimField"},
        {"F1\t!!TrimField\t", {{"Field", "F1"}}, "Special function TrimField"},
        {"F1\t!!TrimTable\tSettings , right",
         {{"Table", "Settings"}, {"Side", "trailing"}},
         "Special function TrimTable"},
        {"F1\t!!Upper\t", {{"Method", "UpperCase"}, {"Field", "F1"}}, "Special function UpperCase"},
    };
    // Every case answers the confirmation with Ok. A refused parameter list still shows exactly
    // one message, the wrong-format text, and returns empty settings.
    for (const DescribeCase &c : cases) {
        ScriptedMessages messages({IdOk});
        const QString settings = DescribeSpecialFunction(QString::fromUtf8(c.input));
        // Settings must be empty exactly when the case expects no properties, so a refused line
        // cannot also return partial settings.
        EXPECT_EQ(settings.isEmpty(), c.settings.empty()) << c.input;
        for (const auto &[key, value] : c.settings)
            EXPECT_EQ(GetPropValue(key, settings), QString::fromUtf8(value)) << c.input << " " << key;
        ASSERT_EQ(messages.shown().size(), 1u) << c.input;
        EXPECT_TRUE(messages.shown()[0].text.startsWith(QString::fromUtf8(c.message))) << c.input;
    }
    {
        // Cancel on the confirmation returns empty settings even for a valid line; the message
        // text lists field, length and fill text, joined by CRLF.
        ScriptedMessages messages({IdCancel});
        EXPECT_EQ(DescribeSpecialFunction("F1\t!!Längd\t6"), "");
        EXPECT_EQ(messages.shown()[0].text,
                  "Special function length\r\nField: F1\r\nLength: 6\r\nFill with text 0 ");
    }
    // With no scripted answer, "Infoga" (which resolves to Insert) and a command without "!!" both
    // return empty settings without showing any message.
    ScriptedMessages messages;
    EXPECT_EQ(DescribeSpecialFunction("F1\t!!Infoga\tx"), "");
    EXPECT_EQ(DescribeSpecialFunction("F1\tReplace\tx"), "");
    EXPECT_TRUE(messages.shown().empty());
}

// A text shaped like "0001-00-00" counts as an interval, a plain number does not; the long form
// "Y-M-D h:m:s ms" fills all seven parts, with leading zeros dropped.
TEST(SpecialFunctions, IntervalText)
{
    EXPECT_TRUE(IsIntervalText("0001-00-00"));
    EXPECT_FALSE(IsIntervalText("30"));
    const DateInterval i = ParseDateInterval("0001-02-03 04:05:06 007");
    EXPECT_EQ(i.years, 1);
    EXPECT_EQ(i.months, 2);
    EXPECT_EQ(i.days, 3);
    EXPECT_EQ(i.hours, 4);
    EXPECT_EQ(i.minutes, 5);
    EXPECT_EQ(i.seconds, 6);
    EXPECT_EQ(i.milliseconds, 7);
}

// Runs each special function on a real table, once per engine.
class SpecialFunctionRuns : public testing::TestWithParam<Engine>
{
protected:
    // When the engine has no database, SetUp returns before opening, leaving c null; each test
    // then stops at SKIP_WITHOUT_DATABASE before it touches c.
    void SetUp() override
    {
        db = std::make_unique<TestDatabase>(GetParam());
        if (!db->skipReason().isEmpty())
            return;
        c = db->open();
        QString error;
        ASSERT_TRUE(EnsureCardSchema(*c, &error)) << error.toStdString();
    }
    // Binds PersonID, Field1, ValidTo and Status in that order; CardID is not given, and column()
    // orders by it, so rows read back in insertion order.
    void add(const QVariantList &values)
    {
        Exec(*c,
             "INSERT INTO \"Data\" (\"PersonID\", \"Field1\", \"ValidTo\", \"Status\") VALUES (?, ?, ?, ?)",
             values);
    }
    // NULL is shown as the text "NULL", so a missing value cannot compare equal to an empty text.
    QStringList column(const QString &name)
    {
        QStringList out;
        QSqlQuery q(c->database());
        EXPECT_TRUE(q.exec(QString("SELECT \"%1\" FROM \"Data\" ORDER BY \"CardID\"").arg(name)));
        while (q.next())
            out << (q.value(0).isNull() ? QString("NULL") : q.value(0).toString());
        return out;
    }
    // The key names the column that picks out each row to write. The tests pass an empty key to
    // show that UpperCase and TrimField run without one while Increase refuses.
    int run(const QString &settings, const SqlFragment &where = {}, const QString &key = "CardID")
    {
        return RunSpecialFunction("Data", where, settings, key, *c);
    }
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<DbConnection> c;
    // Swedish formats stay in force for the fixture's lifetime, covering every run and column
    // read.
    ScopedFormat swedish{FormatSettings::Swedish()};
};

TEST_P(SpecialFunctionRuns, LengthAndEnumerate)
{
    SKIP_WITHOUT_DATABASE(*db);
    add({1, "123", QVariant(), 1});
    add({2, "12A", QVariant(), 1});
    add({3, "9876543", QVariant(), 1});
    ScriptedMessages messages;
    // Count 6 with fill "0" and NumericOnly: "123" becomes "000123", "12A" is skipped as not
    // numeric, and "9876543" stays long because Cut is 0, so one row changes.
    EXPECT_EQ(run("Method=Count\tField=Field1\tCount=6\tValue=0\tNumericOnly=1\tCut=0"), 1);
    EXPECT_EQ(column("Field1"), QStringList({"000123", "12A", "9876543"}));
    // Count 4 with fill "ab", cutting, all rows: "000123" is cut to "0001", "12A" gets "ab" in
    // front to give "ab12A", and "9876543" is cut to "9876", so three rows change.
    EXPECT_EQ(run("Method=Count\tField=Field1\tCount=4\tValue=ab\tNumericOnly=0\tCut=1"), 3);
    EXPECT_EQ(column("Field1"), QStringList({"0001", "ab12A", "9876"}));

    EXPECT_EQ(run("Method=Enumerate\tField=Field1\tStart=0001\tStep=1"), 2); // the first already is 0001
    EXPECT_EQ(column("Field1"), QStringList({"0001", "0002", "0003"}));
    // Only the filtered rows, then new rows up to Stop.
    EXPECT_EQ(run("Method=Enumerate\tField=Field1\tStart=1\tStep=1\tStop=5",
                  SqlFragment{"\"PersonID\" <= ?", {2}, {}}),
              5);
    // With PersonID <= 2, rows one and two are numbered 1 and 2, row three keeps "0003", and three
    // new rows carry 3, 4 and 5 up to Stop. The 5 counted are two updates plus three inserts, and
    // the new rows have no PersonID.
    EXPECT_EQ(column("Field1"), QStringList({"1", "2", "0003", "3", "4", "5"}));
    EXPECT_EQ(column("PersonID"), QStringList({"1", "2", "3", "NULL", "NULL", "NULL"}));
    // A step that never reaches Stop is refused.
    EXPECT_EQ(run("Method=Enumerate\tField=Field1\tStart=1\tStep=0\tStop=5"), 0);
    // A refused settings string changes nothing and leaves the wrong-format message as the last
    // one shown.
    EXPECT_EQ(messages.lastText(), "Wrong format: Special function Enumerate");
}

TEST_P(SpecialFunctionRuns, IncreaseAndDecreaseNumbersAndDates)
{
    SKIP_WITHOUT_DATABASE(*db);
    add({1, "7", QDate(2024, 2, 29), 1});
    add({2, "2024-02-29", QVariant(), 1});
    add({3, "text", QVariant(), 1});
    ScriptedMessages messages;
    // Adding 5: "7" becomes "12" and the date text "2024-02-29" moves five days to "2024-03-05".
    // "text" is neither a number nor a date and is skipped, so the count is 2.
    EXPECT_EQ(run("Method=Increase\tField=Field1\tValue=5"), 2);
    EXPECT_EQ(column("Field1"), QStringList({"12", "2024-03-05", "text"}));
    EXPECT_EQ(run("Method=Increase\tField=ValidTo\tValue=0001-00-00"), 1);
    // One year from the leap day gives 2025-02-28; the two NULL ValidTo rows are not counted.
    EXPECT_EQ(column("ValidTo")[0].left(10), "2025-02-28");
    EXPECT_EQ(run("Method=Decrease\tField=ValidTo\tValue=30"), 1);
    // Thirty days back from 2025-02-28: 28 days reach 2025-01-31, and two more reach 2025-01-29.
    EXPECT_EQ(column("ValidTo")[0].left(10), "2025-01-29");
    EXPECT_EQ(run("Method=Decrease\tField=Status\tValue=3"), 3);
    // Every Status is 1, and 1 - 3 gives -2 in all three rows.
    EXPECT_EQ(column("Status"), QStringList({"-2", "-2", "-2"}));
    // An interval meeting numbers is refused before any change.
    EXPECT_EQ(run("Method=Increase\tField=Field1\tValue=0000-00-01"), 0);
    // The column is unchanged, so the refusal came before any row was written.
    EXPECT_EQ(column("Field1"), QStringList({"12", "2024-03-05", "text"}));
    EXPECT_EQ(messages.lastText(), "Wrong format: Special function Increase");
    // "x1" is neither a number nor an interval, so nothing runs.
    EXPECT_EQ(run("Method=Increase\tField=Field1\tValue=x1"), 0);
    // Without a unique key.
    EXPECT_EQ(run("Method=Increase\tField=Field1\tValue=1", {}, ""), 0);
    // Increase needs a key to write back its rows, so an empty key is refused with this message.
    EXPECT_EQ(messages.lastText(), "Unique ID missing.");
}

TEST_P(SpecialFunctionRuns, CaseAndTrims)
{
    SKIP_WITHOUT_DATABASE(*db);
    add({1, "  åsa  ", QVariant(), 1});
    add({2, " Örjan", QVariant(), 1});
    Exec(*c, "UPDATE \"Data\" SET \"Field2\" = ' x '");
    Exec(*c, "INSERT INTO \"System\" (\"Name\", \"Value\") VALUES (' a ', ' b ')");
    ScriptedMessages messages;
    // Case changes run without a key and handle Å and Ö.
    EXPECT_EQ(run("Method=UpperCase\tField=Field1", {}, ""), 2);
    EXPECT_EQ(column("Field1"), QStringList({"  ÅSA  ", " ÖRJAN"}));
    // The filter limits the change to the card of PersonID 2.
    EXPECT_EQ(run("Method=LowerCase\tField=Field1", SqlFragment{"\"PersonID\" = ?", {2}, {}}), 1);
    EXPECT_EQ(column("Field1"), QStringList({"  ÅSA  ", " örjan"}));
    // Only row one has trailing blanks in Field1, so one row changes.
    EXPECT_EQ(run("Method=TrimField\tField=Field1\tSide=trailing", {}, ""), 1);
    EXPECT_EQ(column("Field1"), QStringList({"  ÅSA", " örjan"}));
    // Field "%" trims every text column of the filtered row: Field1 "  ÅSA" and Field2 " x " lose
    // their leading blanks. The count is one because rows are counted, not fields, and row two
    // keeps " x ".
    EXPECT_EQ(run("Method=TrimField\tField=%\tSide=leading", SqlFragment{"\"PersonID\" = ?", {1}, {}}), 1);
    EXPECT_EQ(column("Field1"), QStringList({"ÅSA", " örjan"}));
    EXPECT_EQ(column("Field2"), QStringList({"x ", " x "}));
    // Another table: only tables of the database, and without the card filter.
    EXPECT_EQ(run("Method=TrimTable\tTable=system", SqlFragment{"\"PersonID\" = ?", {1}, {}}), 1);
    // The table name matches without regard to letter case, the card filter is ignored, and both
    // sides of ' a ' were trimmed.
    EXPECT_EQ(vantix::test::CountRows(*c, "SELECT 1 FROM \"System\" WHERE \"Name\" = 'a'"), 1);
    // A name that is not one of the database's tables is refused, and nothing is run against
    // "Data".
    EXPECT_EQ(run("Method=TrimTable\tTable=Data\" ; DROP TABLE \"Data"), 0);
    EXPECT_TRUE(c->tableExists("Data"));
    // Row one changes through Field2 "x ", and row two through Field1 " örjan" and Field2 " x ",
    // giving two rows.
    EXPECT_EQ(run("Method=TrimTable"), 2); // the table of the call
    EXPECT_EQ(column("Field1"), QStringList({"ÅSA", "örjan"}));
}

// Keyed on a column that some rows leave empty (NULL), the write of such a
// row changes no row: each method counts only the rows it changed, as the
// table then shows them.
TEST_P(SpecialFunctionRuns, ARowWhoseKeyFindsNoRowIsNotCountedChanged)
{
    // Rows two and three have a NULL PersonID, so "PersonID = value" matches none of them. Only
    // row one is written and counted, and no message appears.
    SKIP_WITHOUT_DATABASE(*db);
    const struct
    {
        const char *settings;
        QStringList after;
    } cases[] = {
        {"Method=Count\tField=Field1\tCount=3\tValue=0\tNumericOnly=0\tCut=0", {"007", "8", "9"}},
        {"Method=Increase\tField=Field1\tValue=5", {"12", "8", "9"}},
        {"Method=Decrease\tField=Field1\tValue=5", {"2", "8", "9"}},
    };
    ScriptedMessages messages;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.settings);
        Exec(*c, "DELETE FROM \"Data\"");
        add({1, "7", QVariant(), 1});
        add({QVariant(), "8", QVariant(), 1});
        add({QVariant(), "9", QVariant(), 1});
        EXPECT_EQ(run(k.settings, {}, "PersonID"), 1);
        EXPECT_EQ(column("Field1"), k.after);
    }
    EXPECT_EQ(messages.shown().size(), 0u) << messages.lastText().toStdString();
}

// Runs the fixture's tests once per engine, each named by EngineName.
INSTANTIATE_TEST_SUITE_P(Engines, SpecialFunctionRuns, testing::Values(Engine::Sqlite, Engine::PostgreSql),
                         vantix::test::EngineName);

} // namespace
