/*
 * Tests how typed search text becomes SQL conditions. BuildValueCondition,
 * BuildWordSearchCondition, BuildPeriodCondition and BuildControlsCondition each return an
 * SqlFragment: text with "?" placeholders plus the matching bound values. AddSqlCondition merges a
 * fragment into the WHERE clause of a SelectQuery. Names are resolved by SqlNames against a
 * hand-built ColumnCatalogue and quoted by the dialect, so unknown fields are refused. The fixture
 * uses the SQLite dialect and Swedish formats, which govern how numbers and dates are read.
 */
#include "database/sql/column_catalogue.h"
#include "database/sql/field_types.h"
#include "database/sql/sql_conditions.h"
#include "database/sql/sql_dialect.h"
#include "foundation/format_settings.h"

#include <gtest/gtest.h>

using namespace vantix::database;

namespace {

ColumnCatalogue cardCatalogue()
{
    ColumnCatalogue catalogue;
    // Each column gives its name, declared type, field type code, size and a flag that is set only
    // on the auto-increment ids.
    TableInfo data{"Data", false, {}};
    data.columns = {
        {"CardID", "INTEGER", FtAutoInc, 0, true},  {"ClientName", "NVARCHAR(100)", FtWideString, 100, false},
        {"Status", "INTEGER", FtInteger, 0, false}, {"Group", "NVARCHAR(50)", FtWideString, 50, false},
        {"ValidTo", "DATE", FtDate, 0, false},      {"Odd]\"Name", "NVARCHAR(10)", FtWideString, 10, false}};
    catalogue.addTable(data);
    catalogue.addTable({"Log", false, {{"LogID", "INTEGER", FtAutoInc, 0, true}}});
    return catalogue;
}

class ConditionsTest : public testing::Test
{
protected:
    std::unique_ptr<SqlDialect> sqlite = MakeDialect(DialectKind::Sqlite);
    ColumnCatalogue catalogue = cardCatalogue();
    // "data" is the default table; it resolves ignoring case to the stored name "Data".
    SqlNames names{*sqlite, catalogue, "data"};
    // Sets Swedish formats for the fixture's lifetime, so "2,5" reads as 2.5.
    vantix::ScopedFormat format{vantix::FormatSettings::Swedish()};
};

struct ValueCase
{
    const char *typed;
    // Whether the column is treated as text, which makes values bind as strings instead of as
    // numbers.
    bool quote;
    const char *sql;
    QVariantList values;
};

TEST_F(ConditionsTest, ValueConditionGrammar)
{
    // Plain text becomes a prefix LIKE. A leading "=" or surrounding quotes give an exact match
    // with NORDIC collation, and "<>" wraps that in NOT. "(null)" matches empty or NULL, while
    // unquoted "(Nil)" matches only NULL. Unquoted values bind as numbers: "<5" gives qlonglong 5
    // and "=2,5" gives 2.5 through the decimal comma.
    const std::vector<ValueCase> cases = {
        {"Ann", true, "(\"ClientName\" LIKE ?)", {"Ann%"}},
        {"=Ann", true, "\"ClientName\" = ? COLLATE NORDIC", {"Ann"}},
        {"\"Ann\"", true, "\"ClientName\" = ? COLLATE NORDIC", {"Ann"}},
        {"<>Ann", true, "NOT (\"ClientName\" = ? COLLATE NORDIC)", {"Ann"}},
        {"<>(Tomt)", true, "(\"ClientName\" = '') or (\"ClientName\" is null)", {}},
        {"(null)", true, "(\"ClientName\" = '') or (\"ClientName\" is null)", {}},
        {"(Nil)", false, "(\"ClientName\" is null)", {}},
        {"> M", true, "\"ClientName\" > ? COLLATE NORDIC", {"M"}},
        {"<=5", true, "\"ClientName\" < ? COLLATE NORDIC", {"=5"}},
        {"<5", false, "\"ClientName\" < ?", {qlonglong(5)}},
        {"=2,5", false, "\"ClientName\" = ?", {2.5}},
    };
    for (const ValueCase &c : cases) {
        // The field is passed in lower case and still resolves to the stored spelling
        // "ClientName".
        const SqlFragment f = BuildValueCondition(names, "clientname", QString::fromUtf8(c.typed), c.quote);
        EXPECT_TRUE(f.ok()) << c.typed;
        EXPECT_EQ(f.text, QString::fromUtf8(c.sql)) << c.typed;
        EXPECT_EQ(f.values, c.values) << c.typed;
    }
}

TEST_F(ConditionsTest, UnquotedValueMustBeANumber)
{
    // Unquoted text that is not a number fails and yields empty text; nothing of it reaches the
    // SQL.
    const SqlFragment f = BuildValueCondition(names, "Status", "=1 or 1=1", false);
    EXPECT_FALSE(f.ok());
    EXPECT_TRUE(f.text.isEmpty());
}

TEST_F(ConditionsTest, UnknownFieldsAreRefused)
{
    // Names that match no column are refused, both in the "Period:" form and inside a word-search
    // field list.
    EXPECT_FALSE(BuildValueCondition(names, "Status] = 1 --", "x", true).ok());
    EXPECT_FALSE(BuildPeriodCondition(names, "Period:Nope", "2024-01-01").ok());
    EXPECT_FALSE(BuildWordSearchCondition(names, "a", "ClientName;x) or (1=1", true).ok());
}

TEST_F(ConditionsTest, HostileTextsStayValues)
{
    const QStringList hostile = {
        "a'b",        "x) or (1=1", "#2024-01-01#", "a -- b", "'; DROP TABLE \"Data\"; --",
        "=' or ''='", "\"a\"\"b\""};
    // Each text must pass through all three builders as a bound value. The SQL text never contains
    // the input, "--" or "#", and the number of placeholders equals the number of values.
    for (const QString &text : hostile) {
        for (const SqlFragment &f : {BuildValueCondition(names, "ClientName", text, true),
                                     BuildWordSearchCondition(names, text, "ClientName", true),
                                     BuildPeriodCondition(names, "ValidTo", text)}) {
            ASSERT_TRUE(f.ok()) << text.toStdString();
            EXPECT_FALSE(f.text.contains(text)) << f.text.toStdString();
            EXPECT_FALSE(f.text.contains("--")) << f.text.toStdString();
            EXPECT_FALSE(f.text.contains('#')) << f.text.toStdString();
            EXPECT_EQ(f.text.count('?'), f.values.size()) << f.text.toStdString();
        }
    }
}

TEST_F(ConditionsTest, WordSearchOverSeveralFields)
{
    // The words are split on whitespace, so the double blank still gives two words. Fields are
    // separated by a tab and the "=Namn" after a field is not part of its name. Each word gets
    // "w%" and "% w%" per field, matching at the start of the text or after a blank, and the word
    // groups are joined with "and".
    const SqlFragment f = BuildWordSearchCondition(names, "an  bo", "ClientName=Namn\tGroup", true);
    EXPECT_EQ(f.text,
              "(\"ClientName\" LIKE ? or \"ClientName\" LIKE ? or \"Group\" LIKE ? or \"Group\" LIKE ?) and "
              "(\"ClientName\" LIKE ? or \"ClientName\" LIKE ? or \"Group\" LIKE ? or \"Group\" LIKE ?)");
    EXPECT_EQ(f.values, (QVariantList{"an%", "% an%", "an%", "% an%", "bo%", "% bo%", "bo%", "% bo%"}));
    // Empty search text gives an empty fragment.
    EXPECT_TRUE(BuildWordSearchCondition(names, "", "ClientName", true).isEmpty());
}

TEST_F(ConditionsTest, PeriodConditions)
{
    // "from - to" gives ">= from" and "< the day after to", so 2024-05-31 becomes 2024-06-01. On
    // SQLite the dates bind as ISO text.
    const SqlFragment both = BuildPeriodCondition(names, "Period:ValidTo", "2024-05-01 - 2024-05-31");
    EXPECT_EQ(both.text, "(\"ValidTo\" >= ?) and (\"ValidTo\" < ?)");
    EXPECT_EQ(both.values, (QVariantList{"2024-05-01", "2024-06-01"}));
    // Text that ends after " - " gives only the lower bound.
    const SqlFragment fromOnly = BuildPeriodCondition(names, "ValidTo", "2024-05-01 - ");
    EXPECT_EQ(fromOnly.text, "(\"ValidTo\" >= ?)");
    // A single date covers that one day, and "/" works as a separator. 2024 is a leap year, so
    // 02-28 ends before 02-29.
    const SqlFragment oneDay = BuildPeriodCondition(names, "ValidTo", "2024/02/28");
    EXPECT_EQ(oneDay.values, (QVariantList{"2024-02-28", "2024-02-29"}));
    // An unreadable date counts as date 0.
    EXPECT_EQ(BuildPeriodCondition(names, "ValidTo", " - x").values, (QVariantList{"1899-12-31"}));

    // On PostgreSQL the same period binds QDate values instead of text.
    auto pg = MakeDialect(DialectKind::PostgreSql);
    const SqlFragment onPg =
        BuildPeriodCondition(SqlNames(*pg, catalogue, "Data"), "ValidTo", "2024-05-01 - 2024-05-31");
    EXPECT_EQ(onPg.values, (QVariantList{QDate(2024, 5, 1), QDate(2024, 6, 1)}));
}

TEST_F(ConditionsTest, TypedDatesFollowTheShortDateFormat)
{
    // A two-digit year "24" becomes 2024. An impossible date such as 2024-02-30 gives date 0,
    // which is 1899-12-30.
    EXPECT_EQ(ParseTypedDate("2024-05-31"), QDate(2024, 5, 31));
    EXPECT_EQ(ParseTypedDate("24/5/31"), QDate(2024, 5, 31));
    EXPECT_EQ(ParseTypedDate("2024-02-30"), QDate(1899, 12, 30));
    // The month-first check runs only if the US short date format really orders month, day and
    // year.
    vantix::ScopedFormat us(vantix::FormatSettings::EnglishUS());
    const QString fmt = vantix::CurrentFormat().shortDateFormat.toLower();
    if (fmt.indexOf('m') < fmt.indexOf('d') && fmt.indexOf('d') < fmt.indexOf('y')) {
        EXPECT_EQ(ParseTypedDate("5/31/2024"), QDate(2024, 5, 31));
    }
}

TEST_F(ConditionsTest, ControlsConditionJoinsEveryFilledControl)
{
    // Each control pairs a field with typed text. The control without a field and the one with
    // empty text add nothing.
    const std::vector<SearchControl> controls = {{"ClientName", "Ann"},
                                                 {"Status", "=1"},
                                                 {"Period:ValidTo", "2024-01-01 - "},
                                                 {"", "x"},
                                                 {"Group", ""}};
    // The three filled controls become three parenthesised conditions joined by "and". Values
    // follow control order, with Status bound as an integer.
    const SqlFragment f = BuildControlsCondition(names, controls, 3, "ClientName", "ClientName");
    EXPECT_EQ(f.text, "((\"ClientName\" LIKE ?)) and (\"Status\" = ?) and ((\"ValidTo\" >= ?))");
    EXPECT_EQ(f.values, (QVariantList{"Ann%", qlonglong(1), "2024-01-01"}));
    // With these arguments the result is expected to end with a two-pattern LIKE group on Group.
    const SqlFragment all = BuildControlsCondition(names, controls, -1, "*", "Group");
    EXPECT_TRUE(all.text.endsWith("((\"Group\" LIKE ? or \"Group\" LIKE ?))")) << all.text.toStdString();
    // A non-number after "=" on the integer Status fails the whole condition.
    EXPECT_FALSE(BuildControlsCondition(names, {{"Status", "=abc"}}, -1, "", "").ok());
}

TEST_F(ConditionsTest, AddSqlConditionPutsTheNewConditionFirstOrLast)
{
    SelectQuery q;
    q.from = "\"Data\"";
    q.where = {"\"Status\" = ?", {1}, {}};
    q.orderBy = "\"ClientName\"";
    SelectQuery appended = q;
    // By default the new condition goes first. Both parts are parenthesised and joined with the
    // given word, and the values follow the same order: "A" before 1.
    AddSqlCondition({"\"Group\" = ?", {"A"}, {}}, q, "and");
    EXPECT_EQ(q.render(*sqlite).text,
              "SELECT * FROM \"Data\" WHERE (\"Group\" = ?) and (\"Status\" = ?) ORDER BY \"ClientName\"");
    EXPECT_EQ(q.where.values, (QVariantList{"A", 1}));
    // Passing true appends the new condition after the existing one, so the values become 1 then
    // "A".
    AddSqlCondition({"\"Group\" = ?", {"A"}, {}}, appended, "and", true);
    EXPECT_EQ(appended.render(*sqlite).text,
              "SELECT * FROM \"Data\" WHERE (\"Status\" = ?) and (\"Group\" = ?) ORDER BY \"ClientName\"");
    EXPECT_EQ(appended.where.values, (QVariantList{1, "A"}));

    // An "or" between the new and the old keeps the old conditions together.
    SelectQuery o;
    o.from = "t";
    o.where = {"a = 1 or b = 2", {}, {}};
    AddSqlCondition({"c = 3", {}, {}}, o, "and");
    EXPECT_EQ(o.where.text, "(c = 3) and (a = 1 or b = 2)");
    // A " where " inside the existing text does not move the new condition.
    SelectQuery sub;
    sub.from = "t";
    sub.where = {"x in (select y from u where z = 1)", {}, {}};
    AddSqlCondition({"k = ?", {7}, {}}, sub, "and", true);
    EXPECT_EQ(sub.render(*sqlite).text,
              "SELECT * FROM t WHERE (x in (select y from u where z = 1)) and (k = ?)");
    SelectQuery empty;
    empty.from = "t";
    // An empty fragment adds no WHERE clause.
    AddSqlCondition({}, empty);
    EXPECT_EQ(empty.render(*sqlite).text, "SELECT * FROM t");
}

TEST_F(ConditionsTest, NamesAreResolvedToTheirStoredSpellingAndQuoted)
{
    // Names resolve ignoring case to their stored spelling. A double quote inside a name is
    // doubled, "table.column" resolves both parts, and an unknown name gives no value. On SQL
    // Server a "]" inside brackets is doubled instead.
    EXPECT_EQ(names.column("GROUP"), "\"Group\"");
    EXPECT_EQ(names.column("odd]\"name"), "\"Odd]\"\"Name\"");
    EXPECT_EQ(names.column("log.logid"), "\"Log\".\"LogID\"");
    EXPECT_FALSE(names.column("Nope").has_value());
    EXPECT_EQ(names.table("data"), "\"Data\"");
    auto server = MakeDialect(DialectKind::SqlServer);
    EXPECT_EQ(SqlNames(*server, catalogue, "Data").column("odd]\"name"), "[Odd]]\"Name]");
    EXPECT_EQ(server->quoteQualified("dbo.Data"), "[dbo].[Data]");
}

} // namespace
