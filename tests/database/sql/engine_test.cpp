/*
 * Tests that run on both SQLite and PostgreSQL through a parameterized fixture. They check that a
 * card database opens with its schema, that condition builders fold Nordic letters and keep
 * hostile search text out of the SQL, and that error text, distinct-value and recordset text,
 * text-column changes, field descriptions, log-table creation, date storage and table listings
 * behave as expected. The fixture opens a CardDatabase from the TestDatabase's settings under
 * Swedish format settings and keeps its connection in c. Its helpers insert "Data" rows and count
 * the rows a SqlFragment matches. Tests without a parameter cover PostgreSQL's refusal of a ctype
 * that cannot fold letters, error-line formatting, name quoting and logins whose password holds
 * separators.
 */
#include "database/card_database.h"
#include "database/tables/card_schema.h"
#include "database/sql/field_types.h"
#include "database/sql/query_runner.h"
#include "database/sql/sql_conditions.h"
#include "database/tables/table_lists.h"
#include "foundation/format_settings.h"
#include "foundation/messages/message_sink.h"
#include "foundation/text/property_string.h"
#include "tests/database/test_databases.h"

#include <gtest/gtest.h>

#include <QSqlQuery>

using namespace vantix::database;
using vantix::test::Engine;
using vantix::test::TestDatabase;

namespace {

// Every test runs on SQLite and on PostgreSQL.
class EngineTest : public testing::TestWithParam<Engine>
{
protected:
    void SetUp() override
    {
        // Skipping comes first, so no connection is tried when the engine is unavailable.
        SKIP_WITHOUT_DATABASE(db);
        card.databaseName = db.setting;
        card.databaseUserId = db.user;
        card.databasePassword = db.password;
        // A failed open is reported with the last scripted message, which holds the database's own
        // complaint.
        ASSERT_TRUE(card.OpenCardDatabase(false)) << messages.lastText().toStdString();
        c = card.connection();
    }

    // Every card goes to person 1, which the person-card tests rely on. A default validTo is a
    // null QDate and is turned into the engine's date value by the dialect.
    void addCard(const QString &client, const QString &group, const QDate &validTo = {})
    {
        vantix::test::Exec(*c,
                           "INSERT INTO \"Data\" (\"ClientName\", \"Group\", \"ValidTo\", \"PersonID\") "
                           "VALUES (?, ?, ?, 1)",
                           {client, group, c->dialect().dateValue(validTo)});
    }

    // A fragment that failed to build is flagged but still run, so its error shows next to the
    // count.
    int countWhere(const SqlFragment &where)
    {
        EXPECT_TRUE(where.ok()) << where.error.toStdString();
        SelectQuery q;
        q.from = *c->quotedTable("data");
        q.where = where;
        std::unique_ptr<QSqlQuery> result;
        // The trailing true keeps a failed query quiet, so messages.shown() is not filled by this
        // helper. The -1 return makes any count assertion fail as well.
        if (!OpenQuery(*c, q.render(c->dialect()), result, true)) {
            ADD_FAILURE() << LastQueryError().toStdString();
            return -1;
        }
        int n = 0;
        while (result->next())
            ++n;
        return n;
    }

    // Condition builders resolve field names against the live catalogue of "Data", so the names
    // must be rebuilt after columns change.
    SqlNames names() { return SqlNames(c->dialect(), c->catalogue(), "Data"); }

    // Members are built in this order: messages and the Swedish format exist before db and card,
    // and card is destroyed before db.
    vantix::ScriptedMessages messages;
    vantix::ScopedFormat format{vantix::FormatSettings::Swedish()};
    TestDatabase db{GetParam()};
    CardDatabase card;
    DbConnection *c = nullptr;
};

TEST_P(EngineTest, NewDatabaseGetsTheSchemaAndReopeningChangesNothing)
{
    for (const QString &table : CardTableNames())
        EXPECT_TRUE(c->tableExists(table.toLower())) << table.toStdString();
    // The catalogue is looked up case-insensitively but reports the declared spelling, here
    // "Group".
    const ColumnInfo *group = c->catalogue().column("data", "group");
    ASSERT_TRUE(group);
    EXPECT_EQ(group->name, "Group");
    EXPECT_EQ(group->fieldType, FtWideString);
    EXPECT_EQ(group->size, 50);
    EXPECT_TRUE(c->catalogue().column("Data", "CardID")->autoIncrement);
    EXPECT_EQ(c->catalogue().column("Fields", "propSettings")->fieldType, FtMemo);
    EXPECT_TRUE(c->catalogue().column("Settings", "settingID")->autoIncrement);
    addCard("Anna", "A");
    EXPECT_TRUE(card.logTableExists());

    card.showAllRecords = true;
    // Opening again over the existing database must keep the row added above. showAllRecords lets
    // the card list show it.
    ASSERT_TRUE(card.OpenCardDatabase(true));
    c = card.connection();
    QString error;
    EXPECT_TRUE(EnsureCardSchema(*c, &error)) << error.toStdString();
    EXPECT_EQ(CountTableRows(*c, {}, "Data"), 1);
    EXPECT_EQ(card.cardList().rowCount(), 1);
    // Neither the first open nor the reopen may have shown any message.
    EXPECT_TRUE(messages.shown().empty());
}

TEST_P(EngineTest, CaseIsIgnoredForNordicLetters)
{
    addCard("Åsa Öberg", "Ä");
    addCard("åsa", "ä");
    addCard("Asa", "a");
    const SqlNames n = names();
    // "=" compares the whole value regardless of case, so only Åsa Öberg matches.
    EXPECT_EQ(countWhere(BuildValueCondition(n, "ClientName", "=ÅSA ÖBERG", true)), 1);
    // A bare value matches the two rows holding Å and S in either case but not "Asa", so Å is
    // folded only to å, never to A.
    EXPECT_EQ(countWhere(BuildValueCondition(n, "ClientName", "ÅS", true)), 2);
    // "<>" excludes just the row equal to "åsa" ignoring case, leaving the other two.
    EXPECT_EQ(countWhere(BuildValueCondition(n, "ClientName", "<>åsa", true)), 2);
    EXPECT_EQ(countWhere(BuildWordSearchCondition(n, "öBE", "ClientName", true)), 1);
    // A quoted value matches the groups Ä and ä.
    EXPECT_EQ(countWhere(BuildValueCondition(n, "Group", "\"Ä\"", true)), 2);

    // The case-folded unique keys refuse a second row that differs in case only.
    const QString insert = "INSERT INTO \"Settings\" (\"Workstation\", \"Section\", \"Name\", \"Value\") "
                           "VALUES (?, ?, ?, ?)";
    vantix::test::Exec(*c, insert, {"Dator", "Allmänt", "Språk", "sv"});
    // The duplicate goes through a bare prepared QSqlQuery so that its expected failure is checked
    // here.
    QSqlQuery dup(c->database());
    dup.prepare(insert);
    for (const QVariant &v : QVariantList{"DATOR", "ALLMÄNT", "SPRÅK", "en"})
        dup.addBindValue(v);
    EXPECT_FALSE(dup.exec());
}

TEST_P(EngineTest, HostileSearchTextsNeverChangeTheQuery)
{
    addCard("Anna", "A", QDate(2024, 5, 1));
    addCard("Bo", "B", QDate(2024, 6, 1));
    const SqlNames n = names();
    const QStringList hostile = {"x' or '1'='1",
                                 "x\") or (1=1",
                                 "#2024-01-01#",
                                 "x' -- ",
                                 "'; DROP TABLE \"Data\"; --",
                                 "=' or ''='",
                                 ")"};
    // Each text must reach the database only as a value: value and word searches match nothing,
    // and a number column refuses a text operand outright.
    for (const QString &text : hostile) {
        EXPECT_EQ(countWhere(BuildValueCondition(n, "ClientName", text, true)), 0) << text.toStdString();
        EXPECT_EQ(countWhere(BuildWordSearchCondition(n, text, "ClientName\tGroup", true)), 0)
            << text.toStdString();
        // An unreadable period text means date 0.
        EXPECT_EQ(countWhere(BuildPeriodCondition(n, "ValidTo", " - " + text)), 0) << text.toStdString();
        // An unreadable start also means date 0, so both rows fall after it and are counted.
        EXPECT_EQ(countWhere(BuildPeriodCondition(n, "ValidTo", text + " - ")), 2) << text.toStdString();
        EXPECT_FALSE(BuildValueCondition(n, "PersonID", "=" + text, false).ok()) << text.toStdString();
    }
    // Both rows are still there, so none of the texts ran as a statement.
    EXPECT_EQ(CountTableRows(*c, {}, "Data"), 2);
    // A field named with the "Period:" prefix still resolves to ValidTo. Only the May row falls in
    // May.
    EXPECT_EQ(countWhere(BuildPeriodCondition(n, "Period:ValidTo", "2024-05-01 - 2024-05-31")), 1);
    EXPECT_EQ(countWhere(BuildValueCondition(n, "PersonID", "=1", false)), 2);
    // A value typed as text for a number or date column still compares.
    EXPECT_EQ(countWhere(BuildValueCondition(n, "PersonID", "=1", true)), 2);
    // Typed as text, "<>1" on PersonID still compares as a number, so neither row differs from 1.
    EXPECT_EQ(countWhere(BuildValueCondition(n, "PersonID", "<>1", true)), 0);
    EXPECT_EQ(countWhere(BuildValueCondition(n, "ValidTo", "=2024-05-01", true)), 1);
}

TEST_P(EngineTest, FailedQueryKeepsItsErrorAndShowsItUnlessQuiet)
{
    std::unique_ptr<QSqlQuery> q;
    // On failure q is left empty, and the quiet flag keeps the error from being shown.
    EXPECT_FALSE(OpenQuery(*c, {"SELECT * FROM no_such_table", {}, {}}, q, true));
    EXPECT_FALSE(q);
    EXPECT_TRUE(messages.shown().empty());
    // The stored error ends with two CRLFs and the SQL that failed. The "DB Error" prefix appears
    // only when the driver gave no error, as QueryErrorTest shows.
    EXPECT_TRUE(LastQueryError().endsWith("\r\n\r\nSQL: SELECT * FROM no_such_table"))
        << LastQueryError().toStdString();
    EXPECT_FALSE(LastQueryError().startsWith("DB Error"));
    // The same failure without the quiet flag shows exactly one message, titled "String".
    EXPECT_FALSE(OpenQuery(*c, {"SELECT * FROM no_such_table", {}, {}}, q, false));
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown().front().title, "String");
    // A successful query clears the stored error.
    EXPECT_TRUE(OpenQuery(*c, {"SELECT 1", {}, {}}, q, true));
    EXPECT_TRUE(LastQueryError().isEmpty());
}

TEST_P(EngineTest, CountsDistinctValuesAndRecordsetText)
{
    addCard("Anna", "B");
    addCard("Bo", "A");
    addCard("Cilla", "A");
    // The table name matches in any case, and "=a" on Group folds case, counting Bo and Cilla.
    EXPECT_EQ(CountTableRows(*c, BuildValueCondition(names(), "Group", "=a", true), "DATA"), 2);
    // A table that does not exist counts as -1 and shows one message.
    EXPECT_EQ(CountTableRows(*c, {}, "dbo.Data"), -1);
    EXPECT_EQ(messages.shown().size(), 1u);
    // Distinct values come sorted and joined by CRLF. The optional last argument limits how many
    // come back.
    EXPECT_EQ(SelectDistinctValues(*c, "Group", {}, "Data"), "A\r\nB");
    EXPECT_EQ(SelectDistinctValues(*c, "Group", {}, "Data", 1), "A");
    // Tab-separated field names give tab-joined values, one CRLF-separated line per distinct row.
    EXPECT_EQ(SelectDistinctValues(*c, "Group\tClientName", BuildValueCondition(names(), "Group", "=A", true),
                                   "Data"),
              "A\tBo\r\nA\tCilla");
    // A field list that is not plain field names yields nothing rather than running.
    EXPECT_EQ(SelectDistinctValues(*c, "Group) from x; --", {}, "Data"), "");

    std::unique_ptr<QSqlQuery> q;
    ASSERT_TRUE(
        OpenQuery(*c, {"SELECT \"ClientName\", \"Extra\" FROM \"Data\" ORDER BY \"ClientName\"", {}, {}}, q));
    ASSERT_TRUE(q->seek(1));
    // GetRecordsetText reads from the first row even though the query sits on row 1. Rows are
    // joined by CR, each field ends with a tab, and the empty Extra adds nothing before it.
    EXPECT_EQ(GetRecordsetText(*q), "Anna\t\rBo\t\rCilla\t");
    // The query's position is restored after reading.
    EXPECT_EQ(q->at(), 1);
    EXPECT_EQ(GetRecordsetText(*q, 2), "Anna\t\rBo\t");
    // With both flags set, trailing blanks and empty lines go and the lines come back sorted.
    EXPECT_EQ(TidyLines("b  \r\n\r\na\t", true, true), "a\r\nb");
    // Field lookup in a record ignores case.
    EXPECT_TRUE(DataSetHasField("clientname", q->record()));
    EXPECT_FALSE(DataSetHasField("Group", q->record()));
}

TEST_P(EngineTest, TextColumnsAreAddedResizedAndDropped)
{
    ASSERT_TRUE(ChangeTextColumn(*c, "data", "Field9", 20, AddTextColumn));
    const ColumnInfo *f9 = c->catalogue().column("Data", "field9");
    ASSERT_TRUE(f9);
    EXPECT_EQ(f9->size, 20);
    vantix::test::Exec(*c, "INSERT INTO \"Data\" (\"Field9\") VALUES (?)", {QString(15, 'x')});

    // Shrinking below the stored 15 characters is refused with a message and leaves the size at
    // 20.
    EXPECT_FALSE(ChangeTextColumn(*c, "Data", "Field9", 10, ResizeTextColumn));
    EXPECT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(c->catalogue().column("Data", "Field9")->size, 20);

    ASSERT_TRUE(ChangeTextColumn(*c, "Data", "FIELD9", 30, ResizeTextColumn));
    EXPECT_EQ(c->catalogue().column("Data", "Field9")->size, 30);
    // Size 0 turns the column into a memo.
    ASSERT_TRUE(ChangeTextColumn(*c, "Data", "Field9", 0, ResizeTextColumn));
    EXPECT_EQ(c->catalogue().column("Data", "Field9")->fieldType, FtMemo);

    // Adding a column that exists fails, as does resizing the integer Status or dropping an
    // unknown column or table.
    EXPECT_FALSE(ChangeTextColumn(*c, "Data", "Field9", 10, AddTextColumn));
    EXPECT_FALSE(ChangeTextColumn(*c, "Data", "Status", 10, ResizeTextColumn));
    EXPECT_EQ(c->catalogue().column("Data", "Status")->fieldType, FtInteger);
    EXPECT_FALSE(ChangeTextColumn(*c, "Data", "Nope", 10, DropTextColumn));
    EXPECT_FALSE(ChangeTextColumn(*c, "Nope", "Field9", 10, DropTextColumn));
    ASSERT_TRUE(ChangeTextColumn(*c, "Data", "Field9", 0, DropTextColumn));
    EXPECT_FALSE(c->catalogue().column("Data", "Field9"));
    // A new column of the same name starts from its own declaration.
    ASSERT_TRUE(ChangeTextColumn(*c, "Data", "Field9", 40, AddTextColumn));
    EXPECT_EQ(c->catalogue().column("Data", "Field9")->size, 40);
    // After these changes no column-types table is left on either engine.
    EXPECT_FALSE(c->tableExists(kSqliteColumnTypesTable));
}

TEST_P(EngineTest, DescribeFieldOfAMemoColumn)
{
    const ColumnInfo *memo = c->catalogue().column("Notes", "Data");
    ASSERT_TRUE(memo);
    // Without the simple flag the description is tab-separated key=value pairs. With it, only the
    // simple English type name comes back.
    const QString text = DescribeField({*memo, "Notes", {}, true}, false);
    EXPECT_EQ(text.split('\t', Qt::SkipEmptyParts),
              (QStringList{"FieldName=Data", "FieldType=PM", "FieldTypeSimple=PM", "FieldTypeEng=Memo",
                           "FieldTypeSimpleEng=Text", "FieldDataSize=0", "FieldDisplayLabel=Data",
                           "FieldVisible=1", "FieldTable=Notes"}));
    EXPECT_EQ(DescribeField({*memo, "Notes", {}, true}, true), "Text");
    EXPECT_TRUE(CardFields::GetTableFieldTypeText(*c, "Client", "log").contains("FieldSize=12"));
    // The table name matches in any case, and a name carrying SQL text returns empty.
    EXPECT_EQ(CardFields::GetTableFieldTypeText(*c, "Client", "Log; DROP"), "");
}

TEST_P(EngineTest, LogTableIsCreatedWhenMissing)
{
    vantix::test::Exec(*c, "DROP TABLE \"Log\"");
    // The catalogue is refreshed so the connection no longer lists "Log".
    c->refreshCatalogue();
    ASSERT_TRUE(card.OpenCardDatabase(false));
    EXPECT_FALSE(card.logTableExists());
    // An existing database is not given the schema again: "Log" stays missing.
    ASSERT_TRUE(card.CreateLogTable());
    EXPECT_TRUE(card.logTableExists());
    EXPECT_TRUE(card.connection()->tableExists("LOG"));
    // Creating the table when it already exists still succeeds, and the insert shows it is usable.
    EXPECT_TRUE(card.CreateLogTable());
    vantix::test::Exec(*card.connection(), "INSERT INTO \"Log\" (\"Event\", \"Client\") VALUES (?, ?)",
                       {1, "Åsa"});
}

TEST_P(EngineTest, DataWithASingleColumnDoesNotOpen)
{
    // The fixture's database is closed, and raw is released before the second database is opened
    // through CardDatabase.
    card.CloseCardDatabase();
    TestDatabase other(GetParam());
    auto raw = other.open();
    ASSERT_TRUE(raw);
    vantix::test::Exec(*raw, "CREATE TABLE \"Data\" (\"x\" INTEGER)");
    raw.reset();
    CardDatabase single;
    single.databaseName = other.setting;
    single.databaseUserId = other.user;
    single.databasePassword = other.password;
    EXPECT_FALSE(single.OpenCardDatabase(false));
    EXPECT_FALSE(messages.shown().empty());
    EXPECT_TRUE(messages.lastText().contains("Kunde inte öppna databasen"));
}

TEST_P(EngineTest, DatesAreStoredInOneFormAndPersonCardsFollowTheirPerson)
{
    addCard("Anna", "A", QDate(2024, 2, 29));
    std::unique_ptr<QSqlQuery> q;
    ASSERT_TRUE(OpenQuery(*c, {"SELECT \"ValidTo\" FROM \"Data\"", {}, {}}, q));
    ASSERT_TRUE(q->next());
    // On SQLite the date is stored as ISO text. On both engines it reads back as the same QDate,
    // 29 February included.
    if (GetParam() == Engine::Sqlite) {
        EXPECT_EQ(q->value(0), QVariant("2024-02-29"));
    }
    EXPECT_EQ(q->value(0).toDate(), QDate(2024, 2, 29));
    ASSERT_TRUE(card.ShowPersonCards(1));
    EXPECT_EQ(card.personCards().rowCount(), 1);
    // Only person 1 has cards, so person 2 shows an empty list.
    ASSERT_TRUE(card.ShowPersonCards(2));
    EXPECT_EQ(card.personCards().rowCount(), 0);
}

// A person's cards are read whole: a statement left part-read would hold
// SQLite's read lock while the window idles, refusing every other
// workstation's write.
TEST_P(EngineTest, APersonsCardsAreReadWholeAndHoldNoLock)
{
    for (int i = 0; i < 300; ++i)
        addCard(QStringLiteral("Kim %1").arg(i), "A");
    ASSERT_TRUE(card.ShowPersonCards(1));
    EXPECT_EQ(card.personCards().rowCount(), 300);
    // A second connection writes while the 300 person cards sit in the window. Any statement left
    // part-read on SQLite would make this update fail.
    const auto other = db.open();
    ASSERT_TRUE(other);
    QSqlQuery write(other->database());
    EXPECT_TRUE(write.exec("UPDATE \"Data\" SET \"Group\" = 'B' WHERE \"CardID\" = 1"))
        << write.lastError().text().toStdString();
}

TEST_P(EngineTest, TableListsLeaveSystemTablesApart)
{
    // A view and a resized Field1 are added before the names are listed.
    vantix::test::Exec(*c, "CREATE VIEW \"Aktiva\" AS SELECT \"CardID\" FROM \"Data\"");
    ASSERT_TRUE(ChangeTextColumn(*c, "Data", "Field1", 10, ResizeTextColumn));
    const QStringList names = GetTableNames(*c).split("\r\n");
    for (const QString &t : CardTableNames() + QStringList{"Aktiva"})
        EXPECT_TRUE(names.contains(t)) << t.toStdString();
    // GetTableNames counts the view among its eight names. A custom separator puts seven
    // separators between them.
    EXPECT_EQ(names.size(), 8);
    EXPECT_EQ(GetTableNames(*c, ";").count(';'), 7);
    EXPECT_TRUE(TableExists("FIELDS", *c));
    // TableExists ignores case but needs the whole name.
    EXPECT_FALSE(TableExists("Field", *c));
    QString tables = "Före", views, system;
    ListSchemaTables(tables, views, system, *c);
    // ListSchemaTables keeps the text already in tables first and adds its names after a tab. The
    // view goes only to views.
    EXPECT_TRUE(tables.startsWith("Före\t"));
    EXPECT_EQ(views, "Aktiva");
    EXPECT_EQ(vantix::CountItems(tables), 8);
    if (GetParam() == Engine::Sqlite) {
        // On SQLite the column-types table is listed among the system tables.
        EXPECT_TRUE(vantix::IndexOfItem(kSqliteColumnTypesTable, system) >= 0) << system.toStdString();
    }
}

// Each test runs once per engine, named by EngineName.
INSTANTIATE_TEST_SUITE_P(Engines, EngineTest, testing::Values(Engine::Sqlite, Engine::PostgreSql),
                         vantix::test::EngineName);

} // namespace

namespace {

// The PostgreSQL schema refuses a database whose ctype cannot fold Å Ä Ö,
// since "=" and LIKE ignoring case would then quietly miss rows.
TEST(PostgreSqlSchemaTest, RefusesADatabaseThatCannotFoldNordicLetters)
{
    // The "C" argument gives a database whose ctype does not fold Å, Ä and Ö.
    TestDatabase db(Engine::PostgreSql, "C");
    SKIP_WITHOUT_DATABASE(db);
    vantix::ScriptedMessages messages;
    auto c = db.open();
    ASSERT_TRUE(c);
    QString error;
    EXPECT_FALSE(EnsureCardSchema(*c, &error));
    EXPECT_TRUE(error.contains("folds")) << error.toStdString();
    // A refused schema creates no "Data" table.
    EXPECT_FALSE(c->tableExists("Data"));

    TestDatabase good(Engine::PostgreSql);
    auto g = good.open();
    ASSERT_TRUE(g);
    std::unique_ptr<QSqlQuery> q;
    // On a normal database, lower() and ILIKE fold Å, Ä and Ö.
    ASSERT_TRUE(OpenQuery(*g, {"SELECT lower(?), ? ILIKE ?", {"ÅÄÖ", "Åsa", "åS%"}, {}}, q));
    ASSERT_TRUE(q->next());
    EXPECT_EQ(q->value(0).toString(), "åäö");
    EXPECT_TRUE(q->value(1).toBool());
}

} // namespace

namespace {

TEST(QueryErrorTest, ErrorLinesCarryTheNumberAndItsBitPattern)
{
    // The number is shown as a signed 32-bit decimal followed by eight hex digits: 0x80004005
    // becomes -2147467259, and 19 becomes 00000013.
    EXPECT_EQ(FormatErrorLine(0x80004005LL, "Unspecified error", "QODBC"),
              "-2147467259 (80004005) Unspecified error - QODBC");
    EXPECT_EQ(FormatErrorLine(19, "constraint failed", "QSQLITE"),
              "19 (00000013) constraint failed - QSQLITE");
    // An empty QSqlError gives "DB Error" in place of an error line.
    EXPECT_EQ(QueryErrorText(QSqlError(), "QSQLITE", "SELECT 1", true), "DB Error\r\n\r\nSQL: SELECT 1");
    // The line shows the database text with the native code in brackets and 0 as its number. The
    // driver text "drv" does not appear.
    EXPECT_EQ(QueryErrorText(QSqlError("drv", "db", QSqlError::StatementError, "42P01"), "QPSQL", "x", true),
              "0 (00000000) db [42P01] - QPSQL\r\n\r\nSQL: x");
}

TEST(QuoteNamesTest, MarksAndDots)
{
    const auto d = MakeDialect(DialectKind::SqlServer);
    // Each dot-separated part gets its own brackets. A closing bracket inside a name is doubled,
    // and an empty name stays empty.
    EXPECT_EQ(QuoteFieldName(*d, "dbo.Data"), "[dbo].[Data]");
    EXPECT_EQ(QuoteFieldName(*d, "[x]"), "[[x]]]");
    EXPECT_EQ(QuoteFieldName(*d, ""), "");
    EXPECT_EQ(QuoteFieldNameWith("a.b", "<", ">"), "<a>.<b>");
    EXPECT_EQ(QuoteFieldNameWith("a", "", ""), "a");
    // A tab-separated list is quoted item by item, and ListHasItem ignores case.
    EXPECT_EQ(QuoteFieldNames(*d, "a\tb.c"), "[a]\t[b].[c]");
    EXPECT_TRUE(ListHasItem("FIELD1", "Status\tField1"));
}

// A password with ";", quotes and "=" reaches the server as it is.
TEST(PostgreSqlLoginTest, CredentialsWithSeparatorsStillConnect)
{
    TestDatabase db(Engine::PostgreSql);
    SKIP_WITHOUT_DATABASE(db);
    auto admin = db.open();
    ASSERT_TRUE(admin);
    // The time in the role name keeps runs apart. In the SQL literal below, the password's quote
    // is doubled.
    const QString role = QStringLiteral("vx_login_%1").arg(QDateTime::currentMSecsSinceEpoch());
    const QString password = "p;a'ss word=1;host=nowhere";
    vantix::test::Exec(
        *admin, QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'p;a''ss word=1;host=nowhere'").arg(role));
    QString error;
    {
        auto user = DbConnection::Open(BuildConnectionSpec(db.setting, role, password), &error);
        EXPECT_TRUE(user) << error.toStdString();
        auto wrong = DbConnection::Open(BuildConnectionSpec(db.setting, role, "p"), &error);
        EXPECT_FALSE(wrong);
    }
    vantix::test::Exec(*admin, QStringLiteral("DROP ROLE %1").arg(role));
}

} // namespace
