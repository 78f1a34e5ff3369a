/*
 * Tests how a database setting is classified and turned into a ConnectionSpec, and that the spec
 * is refused when it cannot be opened. A table of settings fixes the kind each form maps to,
 * including the order of the provider, SQL Server and PostgreSQL checks. Further tests cover file
 * extensions, the Active Directory attribute list and text-file delimiters. They also cover the
 * Schema.ini section a text source writes and the driver strings built for SQLite, PostgreSQL, SQL
 * Server and provider connection strings. The last tests call DbConnection::Open on a missing
 * Access file and on an ODBC data source named in an odbc.ini set through ODBCINI.
 */
#include "database/connection/data_source.h"
#include "database/connection/db_connection.h"
#include "foundation/system/ini_file.h"
#include "tests/common/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using namespace vantix;
using namespace vantix::database;

namespace {

// One row of the classification table: a raw setting and the kind GetDatabaseKind must return for
// it.
struct KindCase
{
    const char *setting;
    DatabaseKind kind;
};

// Googletest calls this to print a failing parameter, showing the setting in quotes and the kind
// as its number.
void PrintTo(const KindCase &c, std::ostream *os)
{
    *os << '"' << c.setting << "\" -> " << int(c.kind);
}

class ClassificationTest : public testing::TestWithParam<KindCase>
{
};

TEST_P(ClassificationTest, KindOfSetting)
{
    EXPECT_EQ(GetDatabaseKind(QString::fromUtf8(GetParam().setting)), GetParam().kind) << GetParam().setting;
}

// Test names come from the row index, for example "Case3", because the settings hold characters
// googletest does not allow in names.
INSTANTIATE_TEST_SUITE_P(
    Settings, ClassificationTest,
    testing::Values(KindCase{"", KindNone}, KindCase{"C:\\Kort\\db.mdb", KindFile},
                    KindCase{"/home/kort/projekt/db.sqlite", KindFile}, KindCase{"KortDSN", KindOdbc},
                    KindCase{"C:\\Kort\\db.", KindOdbc},
                    KindCase{"MsSqlServer=SRV1;MsSqlDatabase=Cards;", KindSqlServer},
                    // The provider test comes first.
                    KindCase{"Provider=SQLOLEDB.1;MsSqlServer=x;", KindConnectionString},
                    // A server name holding "ad=" is still SQL Server.
                    KindCase{"MsSqlServer=load=1;MsSqlDatabase=C;", KindSqlServer},
                    KindCase{"AD=LDAP://dc", KindActiveDirectory}, KindCase{"http://srv/data.asp", KindHttp},
                    KindCase{"https://srv/data.asp", KindFile},
                    // A host name with a "." is not a file extension.
                    KindCase{"PgServer=db.example.com:5432;PgDatabase=kort;", KindPostgreSql},
                    KindCase{"pgserver=db.example.com;PgDatabase=ad=x;", KindPostgreSql},
                    KindCase{"PROVIDER=x;PgServer=h;", KindConnectionString},
                    KindCase{"MsSqlServer=h.x;PgServer=h;", KindSqlServer}),
    [](const testing::TestParamInfo<KindCase> &info) { return "Case" + std::to_string(info.index); });

TEST(DataSourceTest, ExtensionIsTakenFromTheLastPathComponent)
{
    // Only the last path component counts. The dot in folder "a.b" gives no extension, and
    // "C:list.txt" still yields "txt" after the drive prefix.
    EXPECT_EQ(DatabaseFileExtension("C:\\a.b\\file"), "");
    EXPECT_EQ(DatabaseFileExtension("C:\\a\\list.CSV"), "CSV");
    EXPECT_EQ(DatabaseFileExtension("C:list.txt"), "txt");
    EXPECT_EQ(DatabaseFileExtension("/srv/a.b/db"), "");
    EXPECT_TRUE(IsTextDatabaseFile("x.PRN"));
    EXPECT_TRUE(IsTextDatabaseFile("x.dat"));
    EXPECT_FALSE(IsTextDatabaseFile("x.xls"));
}

TEST(DataSourceTest, ActiveDirectoryAttributes)
{
    // The attributes come as one tab-separated text.
    const QStringList tab = GetActiveDirectoryAttributes(false).split('\t');
    // 57 attributes in all.
    ASSERT_EQ(tab.size(), 57);
    EXPECT_EQ(tab.first(), "sAMAccountName");
    EXPECT_EQ(tab[10], "extensionAttribute1");
    EXPECT_EQ(tab[24], "extensionAttribute15");
    EXPECT_EQ(tab.last(), "whenCreated");
    // The comma-separated form runs the other way: it starts with the tab list's last name and
    // ends with its first.
    const QString comma = GetActiveDirectoryAttributes(true);
    EXPECT_TRUE(comma.startsWith("whenCreated, whenChanged, "));
    EXPECT_TRUE(comma.endsWith(", sAMAccountType, sAMAccountName"));
}

TEST(DataSourceTest, TextFormatsOfDelimiters)
{
    // An empty or "Tab" delimiter is tab-delimited, the word "Semi" maps to ";", and other
    // characters, bare or in parentheses, are wrapped as "Delimited(x)".
    const std::vector<std::pair<QString, QString>> cases = {
        {"", "TabDelimited"},     {"Tab", "TabDelimited"}, {"(;)", "Delimited(;)"},
        {"Semi", "Delimited(;)"}, {"CSV", "CSVDelimited"}, {"Comma", "CSVDelimited"},
        {"Fixed", "FixedLength"}, {"|", "Delimited(|)"}};
    for (const auto &[delimiter, format] : cases)
        EXPECT_EQ(TextFormatForDelimiter(delimiter), format) << delimiter.toStdString();
}

TEST(DataSourceTest, TextSourceWritesItsSchemaIniSectionAndKeepsOthers)
{
    vantix::test::TempDir dir;
    // A section for another file already exists and must survive the write.
    dir.write("Schema.ini", "[other.csv]\r\nFormat=CSVDelimited\r\n");
    const QString file = dir.write("list.csv", "a;b\r\n");
    // Options are tab-separated "key=value" items, and a trailing tab is accepted. The source is
    // the file's folder, and a text file is described but never opened.
    const ConnectionSpec details = BuildConnectionSpec(file, {}, {}, "Delimiter=Semi\t");
    EXPECT_EQ(details.type, SourceType::TextFile);
    EXPECT_EQ(details.dataSource, QDir(dir.path()).absolutePath());
    EXPECT_FALSE(details.canOpen());
    EXPECT_TRUE(details.error.contains("textfil"));
    const IniFile ini(dir.filePath("Schema.ini"));
    // Without FieldNamesIncluded the first line is not taken as column names.
    EXPECT_EQ(ini.value("list.csv", "ColNameHeader").value_or(""), "False");
    EXPECT_EQ(ini.value("list.csv", "Format").value_or(""), "Delimited(;)");
    EXPECT_EQ(ini.value("list.csv", "MaxScanRows").value_or(""), "0");
    EXPECT_EQ(ini.value("other.csv", "Format").value_or(""), "CSVDelimited");

    // A second build rewrites the same file's section with the new header flag and delimiter.
    BuildConnectionSpec(file, {}, {}, "FieldNamesIncluded=1\tDelimiter=|");
    const IniFile again(dir.filePath("Schema.ini"));
    EXPECT_EQ(again.value("list.csv", "ColNameHeader").value_or(""), "True");
    EXPECT_EQ(again.value("list.csv", "Format").value_or(""), "Delimited(|)");
}

TEST(DataSourceTest, SqliteFileOpensWithSqliteAndRefusesAPassword)
{
    const ConnectionSpec plain = BuildConnectionSpec("/tmp/x/db.sqlite", {}, {});
    EXPECT_TRUE(plain.canOpen());
    EXPECT_EQ(plain.driver, "QSQLITE");
    EXPECT_EQ(plain.dialect, DialectKind::Sqlite);
    const ConnectionSpec withPassword = BuildConnectionSpec("/tmp/x/db.sqlite", {}, "secret");
    // SQLite files take no password, so giving one is refused with an error instead of being
    // ignored.
    EXPECT_FALSE(withPassword.canOpen());
    EXPECT_TRUE(withPassword.error.contains("lösenord"));
}

TEST(DataSourceTest, PostgreSqlServerPortAndCredentialsStayApart)
{
    const ConnectionSpec details =
        BuildConnectionSpec("PgServer=db.example.com:5433;PgDatabase=kort;", "u", "p;x=1");
    EXPECT_TRUE(details.canOpen());
    EXPECT_EQ(details.driver, "QPSQL");
    EXPECT_EQ(details.host, "db.example.com");
    EXPECT_EQ(details.port, 5433);
    EXPECT_EQ(details.databaseName, "kort");
    EXPECT_EQ(details.password, "p;x=1");
    EXPECT_FALSE(details.databaseName.contains("p;x"));
    // Port 99999 is out of range and is refused; a setting without PgDatabase is refused too.
    EXPECT_FALSE(BuildConnectionSpec("PgServer=h:99999;PgDatabase=k;", {}, {}).canOpen());
    EXPECT_FALSE(BuildConnectionSpec("PgServer=h;", {}, {}).canOpen());
}

TEST(DataSourceTest, SqlServerGoesThroughFreeTdsWithQuotedValues)
{
    const ConnectionSpec details = BuildConnectionSpec("MsSqlServer=SRV1;MsSqlDatabase=Cards;", "sa", "pw");
    EXPECT_TRUE(details.canOpen());
    EXPECT_EQ(details.driver, "QODBC");
    EXPECT_EQ(details.dialect, DialectKind::SqlServer);
    // Each value is braced so that separators inside it cannot start new items.
    EXPECT_EQ(details.databaseName, "DRIVER={FreeTDS};SERVER={SRV1};DATABASE={Cards};");
    EXPECT_EQ(details.userName, "sa");
    // No Windows authentication here: a user name is needed.
    EXPECT_FALSE(BuildConnectionSpec("MsSqlServer=SRV1;MsSqlDatabase=Cards;", {}, {}).canOpen());
    // A "}" inside a value is doubled before the value is braced, so "a}b;PWD=x" stays one value.
    EXPECT_EQ(OdbcQuote("a}b;PWD=x"), "{a}}b;PWD=x}");
}

TEST(DataSourceTest, ConnectionStringsAreMappedByProvider)
{
    const ConnectionSpec jet = BuildConnectionSpec(
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\Kort\\db.mdb;User ID=admin;", {}, {});
    EXPECT_EQ(jet.type, SourceType::AccessFile);
    EXPECT_EQ(jet.dialect, DialectKind::MdbTools);
    EXPECT_TRUE(jet.readOnly);
    EXPECT_EQ(jet.userName, "admin");
    // The Jet provider maps to MDBTools over ODBC and is read-only; its User ID item becomes the
    // user name.
    EXPECT_EQ(jet.databaseName, "DRIVER={MDBTools};DBQ=C:\\Kort\\db.mdb;");
    // A ";" in the file path would add ODBC items, so such a path is refused.
    EXPECT_FALSE(BuildConnectionSpec("/in/a;b.mdb", {}, {}).canOpen());
    // A user name given by the caller replaces the item.
    EXPECT_EQ(BuildConnectionSpec("Provider=SQLOLEDB.1;Data Source=S;Initial Catalog=K;user id=x;", "sa", "p")
                  .userName,
              "sa");
    const ConnectionSpec sql =
        BuildConnectionSpec("Provider=SQLOLEDB.1;Data Source=S;Initial Catalog=K;", "sa", "p");
    // The SQLOLEDB provider is built as the same FreeTDS text as a MsSqlServer setting.
    EXPECT_EQ(sql.databaseName, "DRIVER={FreeTDS};SERVER={S};DATABASE={K};");
    const ConnectionSpec dsn = BuildConnectionSpec("Provider=MSDASQL.1;Data Source=Kort;", {}, {});
    EXPECT_EQ(dsn.databaseName, "DSN=Kort;");
    // Names that could add items are no data source names.
    EXPECT_FALSE(BuildConnectionSpec("Kort;DRIVER=x", {}, {}).canOpen());
    EXPECT_FALSE(BuildConnectionSpec("{Kort}", {}, {}).canOpen());
    const ConnectionSpec other = BuildConnectionSpec("Provider=Foo.Bar;Data Source=x;", {}, {});
    // An unknown provider is refused, and its error names that provider.
    EXPECT_FALSE(other.canOpen());
    EXPECT_TRUE(other.error.contains("Foo.Bar"));
}

TEST(DataSourceTest, SourcesForTheImportAreClassifiedButNotOpened)
{
    // These sources are known only for import, so each gets its type and an error but never opens.
    const std::vector<std::pair<QString, SourceType>> cases = {
        {"C:\\in\\a.xls", SourceType::Excel},  {"C:\\in\\a.xlsx", SourceType::Excel},
        {"C:\\in\\a.db", SourceType::Paradox}, {"C:\\in\\a.dbf", SourceType::DBase},
        {"AD=x", SourceType::ActiveDirectory}, {"http://x/a.asp", SourceType::HttpPage}};
    for (const auto &[setting, type] : cases) {
        const ConnectionSpec details = BuildConnectionSpec(setting, {}, {});
        EXPECT_EQ(details.type, type) << setting.toStdString();
        EXPECT_FALSE(details.canOpen());
        EXPECT_FALSE(details.error.isEmpty());
    }
    EXPECT_TRUE(BuildConnectionSpec("C:\\in\\a.xls", {}, {}).error.contains("Excel"));
}

} // namespace

namespace {

// No Access file exists here to read; a missing one must fail, never open empty.
TEST(AccessSourceTest, MissingAccessFileFailsToOpen)
{
    vantix::test::TempDir dir;
    QString error;
    // Open reports failure through a null result and fills the error text.
    const auto c = DbConnection::Open(BuildConnectionSpec(dir.filePath("nowhere.mdb"), {}, {}), &error);
    EXPECT_FALSE(c);
    EXPECT_FALSE(error.isEmpty());
}

} // namespace

namespace {

// An ODBC data source of the user's odbc.ini, with credentials beside it.
TEST(OdbcSourceTest, ADataSourceOpensByItsName)
{
    vantix::test::TempDir dir;
    const QString file = dir.write("kort.sqlite", {});
    {
        // A connection name of its own keeps this handle apart from Qt's default connection.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "odbc-source-test");
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec("CREATE TABLE t (a TEXT)");
        QSqlQuery(db).exec("INSERT INTO t VALUES ('x')");
        db.close();
    }
    // Removing the connection after the block ends means no QSqlDatabase handle to it is still
    // alive.
    QSqlDatabase::removeDatabase("odbc-source-test");
    const QString ini = dir.write("odbc.ini", ("[Kort data]\nDriver=SQLite3\nDatabase=" + file + "\n").toUtf8());
    const QByteArray old = qgetenv("ODBCINI");
    // ODBCINI points the ODBC driver manager at the temporary odbc.ini, so "Kort data" resolves to
    // the SQLite file made above.
    qputenv("ODBCINI", ini.toLocal8Bit());
    QString error;
    // The data source must open both with no user and with a user name holding ";" and "=", which
    // must not reach the connection text as items.
    for (const QString &user : {QString(), QString("a;b=server=")}) {
        const auto c = DbConnection::Open(BuildConnectionSpec("Kort data", user, "p;w"), &error);
        ASSERT_TRUE(c) << error.toStdString();
        QSqlQuery q(c->database());
        ASSERT_TRUE(q.exec("SELECT a FROM t") && q.next()) << q.lastError().text().toStdString();
        EXPECT_EQ(q.value(0).toString(), "x");
    }
    // Restores the previous ODBCINI so later tests see the environment as it was.
    qputenv("ODBCINI", old);
}

} // namespace
