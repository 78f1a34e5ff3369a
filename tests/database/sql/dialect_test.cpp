/*
 * Tests the per-engine SQL dialects made by MakeDialect. It checks identifier quoting, row limits,
 * comparisons that ignore case, ordering and paging, counting and paging of whole queries, column
 * changes and the Log table statement. No SQL Server is available here, so its dialect is checked
 * only through generated text and bound values. Field type names and ClassifyDeclaredType's
 * mapping from declared column types to type codes and sizes are tested as well.
 */
#include "database/tables/card_schema.h"
#include "database/sql/column_catalogue.h"
#include "database/sql/field_types.h"
#include "database/sql/sql_conditions.h"
#include "database/sql/sql_dialect.h"
#include "foundation/format_settings.h"

#include <gtest/gtest.h>

using namespace vantix::database;

namespace {

ColumnCatalogue catalogue()
{
    ColumnCatalogue c;
    c.addTable({"Data",
                false,
                {{"CardID", "int", FtAutoInc, 0, true},
                 {"ClientName", "nvarchar(100)", FtWideString, 100, false},
                 {"Status", "int", FtInteger, 0, false},
                 {"ValidTo", "date", FtDate, 0, false}}});
    return c;
}

// No SQL Server runs here: its dialect is checked by the text and the
// bound values it produces.
TEST(SqlServerDialectTest, MainQueries)
{
    vantix::ScopedFormat format(vantix::FormatSettings::Swedish());
    const auto d = MakeDialect(DialectKind::SqlServer);
    const ColumnCatalogue cat = catalogue();
    const SqlNames names(*d, cat, "Data");

    SelectQuery list;
    list.from = *names.table("data");
    list.orderBy = *names.column("clientname") + " DESC";
    // On SQL Server "=Åsa" becomes a plain "=" without collation. The period condition is appended
    // after it, and AddSqlCondition wraps each fragment once more, which gives the double
    // parentheses.
    AddSqlCondition(BuildValueCondition(names, "ClientName", "=Åsa", true), list);
    AddSqlCondition(BuildPeriodCondition(names, "Period:ValidTo", "2024-05-01 - 2024-05-31"), list, "and",
                    true);
    const SqlFragment sql = list.render(*d);
    EXPECT_EQ(sql.text,
              "SELECT * FROM [Data] WHERE (([ClientName] = ?)) and (([ValidTo] >= ?) and ([ValidTo] < ?)) "
              "ORDER BY [ClientName] DESC");
    // SQL Server binds dates as QDate; the upper bound is the day after 2024-05-31.
    EXPECT_EQ(sql.values, (QVariantList{"Åsa", QDate(2024, 5, 1), QDate(2024, 6, 1)}));

    SelectQuery distinct;
    distinct.distinct = true;
    distinct.columns = *names.column("Status");
    distinct.from = "[Data]";
    // On SQL Server the limit becomes TOP 10, placed after DISTINCT.
    distinct.limit = 10;
    distinct.orderBy = distinct.columns;
    EXPECT_EQ(distinct.render(*d).text, "SELECT DISTINCT TOP 10 [Status] FROM [Data] ORDER BY [Status]");

    const SqlFragment words = BuildWordSearchCondition(names, "an", "ClientName", true);
    EXPECT_EQ(words.text, "([ClientName] LIKE ? or [ClientName] LIKE ?)");

    EXPECT_EQ(d->addTextColumnSql("Data", "Field9", 50), "ALTER TABLE [Data] ADD [Field9] NVARCHAR(50)");
    // Size 0 gives NVARCHAR(MAX).
    EXPECT_EQ(d->alterTextColumnSql("Data", "Field9", 0),
              "ALTER TABLE [Data] ALTER COLUMN [Field9] NVARCHAR(MAX)");
    EXPECT_EQ(d->dropColumnSql("Data", "Field9"), "ALTER TABLE [Data] DROP COLUMN [Field9]");
    // SQL Server joins text with "+", and the integer test uses TRY_CAST, which is NULL when the
    // cast fails.
    EXPECT_EQ(d->concat({"[a]", "[b]"}), "[a] + [b]");
    EXPECT_EQ(d->isIntegerExpr("[CardNumber]"), "(TRY_CAST([CardNumber] AS int) IS NOT NULL)");
    // The Log table statement puts each column on its own line, separated by CRLF.
    EXPECT_EQ(CreateLogTableSql(*d),
              "CREATE TABLE [Log] (\r\n[LogID] INT IDENTITY(1,1) PRIMARY KEY,\r\n"
              "[Event] INT NULL,\r\n[CardID] INT NULL,\r\n[Client] NVARCHAR(12) NULL,\r\n"
              "[LogDate] DATETIME2 NULL,\r\n[LogUser] NVARCHAR(50) NULL\r\n)");
}

TEST(DialectTest, EachEngineSpeaksItsOwnSql)
{
    struct Case
    {
        DialectKind kind;
        const char *quoted, *limited, *like, *equals;
        // The expected order term for a descending "x" followed by the page suffix for 10 rows
        // after skipping 20.
        const char *page; // a descending page of 10 rows after 20, NULL last
    };
    // Among these four, SQLite alone adds NORDIC collation to equality, and PostgreSQL alone casts
    // to text and uses ILIKE and lower(). PostgreSQL is also the only one to add NULLS LAST. SQL
    // Server pages with OFFSET/FETCH, while the rest use LIMIT/OFFSET, and SQL Server and mdbtools
    // both limit with TOP.
    const std::vector<Case> cases = {
        {DialectKind::Sqlite, "\"a\"\"b\"", "SELECT * FROM t LIMIT 5", "x LIKE ?", "x = ? COLLATE NORDIC",
         "x DESC LIMIT 10 OFFSET 20"},
        {DialectKind::PostgreSql, "\"a\"\"b\"", "SELECT * FROM t LIMIT 5", "CAST(x AS text) ILIKE ? ESCAPE ''",
         "lower(CAST(x AS text)) = lower(?)", "x DESC NULLS LAST LIMIT 10 OFFSET 20"},
        {DialectKind::SqlServer, "[a\"b]", "SELECT TOP 5 * FROM t", "x LIKE ?", "x = ?",
         "x DESC OFFSET 20 ROWS FETCH NEXT 10 ROWS ONLY"},
        {DialectKind::MdbTools, "[a\"b]", "SELECT TOP 5 * FROM t", "x LIKE ?", "x = ?", "x DESC LIMIT 10 OFFSET 20"},
    };
    for (const Case &c : cases) {
        const auto d = MakeDialect(c.kind);
        SelectQuery q;
        q.from = "t";
        q.limit = 5;
        EXPECT_EQ(d->quoteIdentifier("a\"b"), c.quoted) << d->name().toStdString();
        EXPECT_EQ(q.render(*d).text, c.limited);
        EXPECT_EQ(d->likeIgnoringCase("x"), c.like);
        EXPECT_EQ(d->equalsIgnoringCase("x"), c.equals);
        EXPECT_EQ(d->orderTerm("x", true) + d->pageSuffix(10, 20), c.page);
    }
    // The mdbtools dialect is read-only.
    EXPECT_TRUE(MakeDialect(DialectKind::MdbTools)->readOnly());
}

TEST(DialectTest, AWholeQueryIsCountedAndPagedAsASubquery)
{
    struct Case
    {
        DialectKind kind;
        const char *count, *page; // of "SELECT a FROM t -- x": all rows, and 10 rows after 20
    };
    // The inner query sits on its own lines, so its trailing "-- x" comment ends at the newline
    // and cannot hide the closing parenthesis. SQL Server adds ORDER BY (SELECT NULL) because
    // OFFSET/FETCH needs an ORDER BY. mdbtools gives empty strings for both.
    const std::vector<Case> cases = {
        {DialectKind::Sqlite, "SELECT COUNT(*) FROM (\nSELECT a FROM t -- x\n) AS \"q\"",
         "SELECT * FROM (\nSELECT a FROM t -- x\n) AS \"q\" LIMIT 10 OFFSET 20"},
        {DialectKind::PostgreSql, "SELECT COUNT(*) FROM (\nSELECT a FROM t -- x\n) AS \"q\"",
         "SELECT * FROM (\nSELECT a FROM t -- x\n) AS \"q\" LIMIT 10 OFFSET 20"},
        {DialectKind::SqlServer, "SELECT COUNT(*) FROM (\nSELECT a FROM t -- x\n) AS [q]",
         "SELECT * FROM (\nSELECT a FROM t -- x\n) AS [q] ORDER BY (SELECT NULL) OFFSET 20 ROWS FETCH NEXT "
         "10 "
         "ROWS ONLY"},
        // mdbtools reads no subquery.
        {DialectKind::MdbTools, "", ""},
    };
    for (const Case &c : cases) {
        const auto d = MakeDialect(c.kind);
        EXPECT_EQ(d->countRowsOfSql("SELECT a FROM t -- x"), c.count) << d->name().toStdString();
        EXPECT_EQ(d->pageOfRowsSql("SELECT a FROM t -- x", 10, 20), c.page) << d->name().toStdString();
    }
    // SQLite binds date-times as "yyyy-MM-dd hh:mm:ss" text.
    EXPECT_EQ(MakeDialect(DialectKind::Sqlite)->dateTimeValue(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))),
              QVariant("2024-01-02 03:04:05"));
}

TEST(FieldTypesTest, NamesAndDeclaredTypes)
{
    // FtMemo is "PM" in both Swedish forms, "Memo" in English and "Text" in simple English. Code
    // 29 still has a Swedish name, while 30 and -1 are "Unknown" in English.
    EXPECT_EQ(FieldTypeName(FtMemo), "PM");
    EXPECT_EQ(FieldTypeSimpleName(FtMemo), "PM");
    EXPECT_EQ(FieldTypeNameEng(FtMemo), "Memo");
    EXPECT_EQ(FieldTypeSimpleNameEng(FtMemo), "Text");
    EXPECT_EQ(FieldTypeName(29), "Datauppsättning");
    EXPECT_EQ(FieldTypeNameEng(30), "Unknown");
    EXPECT_EQ(FieldTypeNameEng(-1), "Unknown");
    struct Case
    {
        const char *declared;
        int code, size;
    };
    // Declared types are matched ignoring case. A size is read only from the parentheses of a text
    // type. NVARCHAR(MAX), NTEXT and text all map to memo with size 0, BIT and boolean to boolean,
    // and timestamp to date-time.
    for (const Case &c : std::vector<Case>{{"NVARCHAR(50)", FtWideString, 50},
                                           {"character varying(12)", FtWideString, 12},
                                           {"NTEXT", FtMemo, 0},
                                           {"text", FtMemo, 0},
                                           {"NVARCHAR(MAX)", FtMemo, 0},
                                           {"INTEGER", FtInteger, 0},
                                           {"smallint", FtSmallint, 0},
                                           {"BIT", FtBoolean, 0},
                                           {"boolean", FtBoolean, 0},
                                           {"DATE", FtDate, 0},
                                           {"DATETIME", FtDateTime, 0},
                                           {"timestamp without time zone", FtDateTime, 0},
                                           {"BLOB", FtBlob, 0},
                                           {"bytea", FtBlob, 0},
                                           {"double precision", FtFloat, 0},
                                           {"bigint", FtLargeInt, 0}}) {
        const DeclaredType t = ClassifyDeclaredType(c.declared);
        EXPECT_EQ(t.code, c.code) << c.declared;
        EXPECT_EQ(t.size, c.size) << c.declared;
    }
}

} // namespace
