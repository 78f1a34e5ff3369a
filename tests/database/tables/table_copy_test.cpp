/*
 * Tests copying card tables between databases. It covers CreateMissingTablesOn and CopyTableData
 * across SQLite and PostgreSQL, the script output, compaction, new empty databases, conversion of
 * an old database read over ODBC, the language of refusals, and the create-tables dialog.
 * fillSource builds the shared source: the card schema with a float, a decimal and a blob column,
 * three full rows, one nearly empty row, a Fields row and an Images row. readData reduces each row
 * to comparable values, so expectSameData can compare engines that return dates and times as
 * different types.
 */
#include "database/tables/access_conversion.h"
#include "database/tables/card_schema.h"
#include "database/tables/create_tables_dialog.h"
#include "database/connection/data_source.h"
#include "database/connection/db_connection.h"
#include "database/tables/database_maintenance.h"
#include "database/sql/field_types.h"
#include "database/tables/table_copy.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_sink.h"
#include "tests/database/full_disk_vfs.h"
#include "tests/database/test_databases.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>

using namespace vantix;
using namespace vantix::database;
using vantix::test::Engine;
using vantix::test::Exec;
using vantix::test::TestDatabase;

namespace {

// The length of 11 is given because the bytes start with a NUL, which a length-free constructor
// would stop at.
const QByteArray kBlob("\x00\x01\xFF\xFE binary", 11);

// A card database with the project's own columns of kinds the standard
// tables lack: a float, a decimal and a blob.
void fillSource(DbConnection &c)
{
    QString error;
    ASSERT_TRUE(EnsureCardSchema(c, &error)) << error.toStdString();
    const SqlDialect &d = c.dialect();
    // Added through the dialect, so each engine gets its own type names for the same field types.
    Exec(c, d.addColumnSql("Data", "Weight", d.columnType(FtFloat, 0)));
    Exec(c, d.addColumnSql("Data", "Price", d.columnType(FtBCD, 0)));
    Exec(c, d.addColumnSql("Data", "Chip", d.columnType(FtBlob, 0)));
    // Refreshed after the ALTERs so later catalogue reads see the three new columns.
    c.refreshCatalogue();
    // Cards 1, 2 and 5 leave gaps in the keys. Card 7 follows, so the next generated key must be
    // 8.
    for (int id : {1, 2, 5}) {
        // Dates and times go through the dialect's value helpers. The day of ValidTo and the
        // seconds of Created follow the id, and Weight is 72.5 plus the id.
        Exec(c,
             "INSERT INTO \"Data\" (\"CardID\", \"PersonID\", \"Field1\", \"ValidTo\", \"Created\", "
             "\"Weight\", "
             "\"Price\", \"Chip\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
             {id, 40 + id, QStringLiteral("Åsa %1").arg(id), d.dateValue(QDate(2025, 1, id)),
              d.dateTimeValue(QDateTime(QDate(2024, 5, 1), QTime(13, 45, id))), 72.5 + id, 19.95, kBlob});
    }
    // Only the key and a null Field1, so every other column of this row is null.
    Exec(c, "INSERT INTO \"Data\" (\"CardID\", \"Field1\") VALUES (?, ?)", {7, QVariant()});
    // Visible is written through booleanValue, so the later check WHERE "Visible" can select it.
    Exec(c, "INSERT INTO \"Fields\" (\"Name\", \"Visible\", \"propSettings\") VALUES (?, ?, ?)",
         {"Field1", d.booleanValue(true), "Type=1"});
    // PersonID 41 is the person of card 1.
    Exec(c, "INSERT INTO \"Images\" (\"PersonID\", \"Photo\") VALUES (?, ?)", {41, kBlob});
}

struct DataRow
{
    qint64 cardId;
    QVariant personId;
    QString field1;
    QString validTo;
    QString created;
    double weight;
    double price;
    QByteArray chip;
};

// Ordered by CardID so two databases can be compared row by row.
std::vector<DataRow> readData(DbConnection &c)
{
    std::vector<DataRow> rows;
    QSqlQuery q(c.database());
    EXPECT_TRUE(q.exec("SELECT \"CardID\", \"PersonID\", \"Field1\", \"ValidTo\", \"Created\", \"Weight\", "
                       "\"Price\", \"Chip\" FROM \"Data\" ORDER BY \"CardID\""));
    while (q.next()) {
        // A ValidTo that converts to a date gives its ISO form, otherwise the first 10 characters
        // of its text. Only a real QDateTime is formatted for Created, and any other value is kept
        // as text, so both engines give the same seconds-precision string.
        rows.push_back(
            {q.value(0).toLongLong(), q.value(1), q.value(2).toString(),
             q.value(3).toDate().toString(Qt::ISODate).isEmpty() ? q.value(3).toString().left(10)
                                                                 : q.value(3).toDate().toString(Qt::ISODate),
             q.value(4).toDateTime().isValid() && q.value(4).metaType().id() == QMetaType::QDateTime
                 ? q.value(4).toDateTime().toString("yyyy-MM-dd HH:mm:ss")
                 : q.value(4).toString(),
             q.value(5).toDouble(), q.value(6).toDouble(), q.value(7).toByteArray()});
    }
    return rows;
}

void expectSameData(DbConnection &a, DbConnection &b)
{
    const auto left = readData(a);
    const auto right = readData(b);
    // Sizes must match before both vectors are indexed.
    ASSERT_EQ(left.size(), right.size());
    for (std::size_t i = 0; i < left.size(); ++i) {
        EXPECT_EQ(left[i].cardId, right[i].cardId);
        // Null is checked separately, since null and 0 both give 0 from toLongLong.
        EXPECT_EQ(left[i].personId.isNull(), right[i].personId.isNull());
        EXPECT_EQ(left[i].personId.toLongLong(), right[i].personId.toLongLong());
        EXPECT_EQ(left[i].field1, right[i].field1);
        EXPECT_EQ(left[i].validTo, right[i].validTo);
        EXPECT_EQ(left[i].created, right[i].created);
        // Weight and the decimal Price are both compared as doubles.
        EXPECT_DOUBLE_EQ(left[i].weight, right[i].weight);
        EXPECT_DOUBLE_EQ(left[i].price, right[i].price);
        EXPECT_EQ(left[i].chip, right[i].chip);
    }
}

// Answers the table dialog by accepting the choice unchanged.
bool acceptDefaults(CreateTablesChoice &, const QString &)
{
    return true;
}

TEST(TableCopy, SqliteToPostgreSqlAndBackKeepsColumnsValuesAndKeys)
{
    TestDatabase sqlite(Engine::Sqlite);
    TestDatabase pg(Engine::PostgreSql);
    SKIP_WITHOUT_DATABASE(pg);
    TestDatabase back(Engine::Sqlite);
    auto src = sqlite.open();
    auto mid = pg.open();
    auto dst = back.open();
    ASSERT_TRUE(src && mid && dst);
    fillSource(*src);
    // Collects every message shown; any message at all fails the test at the end.
    ScriptedMessages messages;

    // Creates the tables the PostgreSQL database lacks and copies their rows.
    EXPECT_TRUE(CreateMissingTablesOn(*src, *mid, acceptDefaults, {}));
    expectSameData(*src, *mid);
    EXPECT_EQ(vantix::test::CountRows(*mid, "SELECT 1 FROM \"Images\" WHERE \"PersonID\" = 41"), 1);
    EXPECT_EQ(vantix::test::CountRows(*mid, "SELECT 1 FROM \"Fields\" WHERE \"Visible\""), 1);
    // The counter continues after the copied keys.
    Exec(*mid, "INSERT INTO \"Data\" (\"Field1\") VALUES ('new')");
    // The largest copied key is 7, so the first new key must be 8.
    EXPECT_EQ(vantix::test::CountRows(*mid, "SELECT 1 FROM \"Data\" WHERE \"CardID\" = 8"), 1);
    // Removed so the copy back carries the same rows as the source.
    Exec(*mid, "DELETE FROM \"Data\" WHERE \"CardID\" = 8");

    // Copied from PostgreSQL into a fresh SQLite file and compared with the original source.
    EXPECT_TRUE(CreateMissingTablesOn(*mid, *dst, acceptDefaults, {}));
    expectSameData(*src, *dst);
    Exec(*dst, "INSERT INTO \"Data\" (\"Field1\") VALUES ('new')");
    EXPECT_EQ(vantix::test::CountRows(*dst, "SELECT 1 FROM \"Data\" WHERE \"CardID\" = 8"), 1);
    for (const auto &m : messages.shown())
        ADD_FAILURE() << "unexpected message: " << m.text.toStdString();
}

class TableCopyEngines : public testing::TestWithParam<Engine>
{
};

TEST_P(TableCopyEngines, SameTablesNeedNoDialogAndRowsBreakingAKeyAreReported)
{
    TestDatabase a(Engine::Sqlite);
    TestDatabase b(GetParam());
    SKIP_WITHOUT_DATABASE(b);
    auto src = a.open();
    auto dst = b.open();
    fillSource(*src);
    QString error;
    // The target already has every card table, so the dialog must not be asked even though the
    // source has extra columns.
    ASSERT_TRUE(EnsureCardSchema(*dst, &error));
    bool asked = false;
    EXPECT_TRUE(CreateMissingTablesOn(*src, *dst, [&](CreateTablesChoice &, const QString &) {
        asked = true;
        return false;
    }));
    EXPECT_FALSE(asked);

    // FIELD1 and the source's Field1 differ only in case. The row skipped below shows that the
    // unique name ignores case.
    Exec(*dst, "INSERT INTO \"Fields\" (\"Name\") VALUES ('FIELD1')");
    Exec(*dst, "INSERT INTO \"Fields\" (\"Name\") VALUES ('Other')");
    {
        // No: the rows are appended, the one breaking the unique name is refused.
        ScriptedMessages messages({IdNo});
        // The arguments are table, target, source: rows go from src into dst.
        const TableCopyResult r = CopyTableData("Fields", *dst, *src, false);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.copied, 0);
        EXPECT_EQ(r.skipped, 1);
        // Two messages: the question about the two existing rows, then the report of the refused
        // row.
        EXPECT_EQ(messages.shown().size(), 2u);
        EXPECT_TRUE(messages.shown()[0].text.contains("allready contains 2 records"));
        EXPECT_TRUE(messages.lastText().startsWith("1 rader kopierades inte till tabellen Fields:"))
            << messages.lastText().toStdString();
    }
    {
        // Cancel at the question stops the copy and leaves the target's two rows.
        ScriptedMessages messages({IdCancel});
        const TableCopyResult r = CopyTableData("Fields", *dst, *src, false);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, "Avbrutet");
        EXPECT_EQ(vantix::test::CountRows(*dst, "SELECT 1 FROM \"Fields\""), 2);
    }
    // The target's counter gives this row the key 1.
    Exec(*dst, "INSERT INTO \"Data\" (\"Field1\") VALUES ('there')");
    {
        // A column the target lacks is named, and nothing is copied.
        ScriptedMessages messages;
        EXPECT_FALSE(CopyTableData("Data", *dst, *src, false).ok);
        EXPECT_EQ(messages.lastText(), "Kolumnen Weight saknas i tabellen Data.");
    }
    // Adds the source's extra columns to the target's Data so the copy can go ahead.
    ASSERT_TRUE(AddProjectColumns("Data", *dst, *src, &error)) << error.toStdString();
    {
        // Yes: cleared first; without keep counters the target numbers the rows.
        ScriptedMessages messages({IdYes});
        const TableCopyResult r = CopyTableData("Data", *dst, *src, false, ExistingRows::Ask);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.copied, 4);
        EXPECT_EQ(vantix::test::CountRows(*dst, "SELECT 1 FROM \"Data\""), 4);
        // The cleared target keeps counting past 1, so the four copied rows get 2 to 5, not their
        // source keys 1, 2, 5 and 7.
        EXPECT_EQ(vantix::test::CountRows(*dst, "SELECT 1 FROM \"Data\" WHERE \"CardID\" IN (2, 3, 4, 5)"),
                  4);
        // Weights 73.5, 74.5 and 77.5 exceed 73; card 7 has no weight.
        EXPECT_EQ(vantix::test::CountRows(*dst, "SELECT 1 FROM \"Data\" WHERE \"Weight\" > 73"), 3);
    }
}

TEST_P(TableCopyEngines, ScriptMethodWritesTheStatementsAndCreatesNothing)
{
    TestDatabase a(Engine::Sqlite);
    TestDatabase b(GetParam());
    SKIP_WITHOUT_DATABASE(b);
    auto src = a.open();
    auto dst = b.open();
    fillSource(*src);
    ScriptedMessages messages;
    // The path callback returns this as the script file's location.
    const QString path = a.dir().filePath("CreateTables.txt");
    // With direct turned off, only the ticked Data table is scripted. The call returns false and
    // the target must still lack Data.
    EXPECT_FALSE(CreateMissingTablesOn(
        *src, *dst,
        [](CreateTablesChoice &choice, const QString &all) {
            EXPECT_TRUE(all.contains("Data"));
            choice.direct = false;
            choice.tickedTables = "Data";
            return true;
        },
        [&](const QString &) { return path; }));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString script = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(script.contains("CREATE TABLE IF NOT EXISTS \"Data\""));
    EXPECT_TRUE(script.contains("\"Weight\""));
    EXPECT_FALSE(script.contains("\"Images\""));
    // Refreshed before checking that no Data table was made.
    dst->refreshCatalogue();
    EXPECT_FALSE(dst->tableExists("Data"));
    EXPECT_EQ(messages.lastText(), "Scriptfilen är skapad");
}

TEST_P(TableCopyEngines, CompactionRunsOnSqliteOnly)
{
    TestDatabase db(GetParam());
    SKIP_WITHOUT_DATABASE(db);
    auto c = db.open();
    QString error;
    ASSERT_TRUE(EnsureCardSchema(*c, &error));
    if (GetParam() == Engine::PostgreSql) {
        // On PostgreSQL, compaction is refused.
        EXPECT_FALSE(CompactConnection(*c));
        return;
    }
    // About 4 MB of photos are inserted and then deleted, leaving free pages for compaction to
    // reclaim.
    const QByteArray big(200000, 'x');
    for (int i = 0; i < 20; ++i)
        Exec(*c, "INSERT INTO \"Images\" (\"PersonID\", \"Photo\") VALUES (?, ?)", {i, big});
    Exec(*c, "DELETE FROM \"Images\"");
    // A second connection stays open on the live file.
    auto other = db.open();
    EXPECT_EQ(vantix::test::CountRows(*other, "SELECT 1 FROM \"Data\""), 0);
    const qint64 before = QFileInfo(db.setting).size();
    EXPECT_TRUE(CompactConnection(*c));
    // The file must shrink below a quarter of its former size.
    EXPECT_LT(QFileInfo(db.setting).size(), before / 4);
    Exec(*other, "INSERT INTO \"Data\" (\"Field1\") VALUES ('still works')");
}

// Another workstation writing the file past the lock wait: one wait, told
// in the program's words, the file left as it was.
TEST(DatabaseMaintenance, CompactionBesideAHeldLockSaysTheLockWaitAndLeavesTheFile)
{
    // The lock wait in milliseconds. The elapsed time may fall up to 50 ms short of it.
    constexpr int kWait = 300;
    TestDatabase db(Engine::Sqlite);
    auto c = db.open();
    QString error;
    ASSERT_TRUE(EnsureCardSchema(*c, &error));
    Exec(*c, "INSERT INTO \"Data\" (\"Field1\") VALUES ('kept')");
    auto other = db.open();
    // The second connection holds a write lock for the whole compaction.
    Exec(*other, "BEGIN IMMEDIATE");
    // The file's bytes before compaction, compared afterwards to show the file was left alone.
    const QByteArray before = [&] {
        QFile file(db.setting);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    ScriptedMessages messages;
    {
        // Shortens the connection's lock wait to kWait within this block.
        ShortLockWait wait(*c, kWait);
        const LockWaitsMade before = c->lockWaitsMade();
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(CompactConnection(*c));
        EXPECT_GE(clock.elapsed(), kWait - 50);
        // Counted, not timed: the rest of the step is the machine's.
        const LockWaitsMade after = c->lockWaitsMade();
        // Whole and brief waits are added together, so exactly one wait of either kind is
        // expected.
        EXPECT_EQ(after.whole + after.brief - before.whole - before.brief, 1) << "one wait";
    }
    // Releases the lock before the file is read back.
    Exec(*other, "ROLLBACK");
    ASSERT_EQ(messages.shown().size(), 1u);
    // The heading naming the file, a blank line, then the program's own lock-wait text for 300 ms.
    EXPECT_EQ(messages.lastText(),
              QStringLiteral("Kunde inte packa databasen %1.\r\n\r\n").arg(db.setting) + LockWaitText(kWait));
    QFile file(db.setting);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(vantix::test::CountRows(*c, "SELECT 1 FROM \"Data\""), 1);
}

// "Packa & reparera" on a full disk: told by the database file and the
// full folder in the program's words, the file left byte for byte.
TEST(DatabaseMaintenance, CompactionOnAFullDiskNamesTheFullFolderAndLeavesTheFile)
{
    vantix::test::FullDiskVfs vfs; // before the database: its connections use it
    TestDatabase db(Engine::Sqlite);
    auto c = db.open();
    QString error;
    ASSERT_TRUE(EnsureCardSchema(*c, &error));
    const QByteArray big(200000, 'x');
    for (int i = 0; i < 5; ++i)
        Exec(*c, "INSERT INTO \"Images\" (\"PersonID\", \"Photo\") VALUES (?, ?)", {i, big});
    // One image is kept, and the deleted ones leave free pages for compaction.
    Exec(*c, "DELETE FROM \"Images\" WHERE \"PersonID\" > 0");
    const auto bytes = [&] {
        QFile file(db.setting);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    };
    const QByteArray before = bytes();
    ScriptedMessages messages;
    // A limit of 0 makes writes refused, which refused() confirms. -1 afterwards lifts the limit
    // before the file is read back.
    vfs.limit(0);
    EXPECT_FALSE(CompactConnection(*c));
    EXPECT_TRUE(vfs.refused());
    vfs.limit(-1);
    ASSERT_EQ(messages.shown().size(), 1u);
    const QFileInfo file(db.setting);
    // The database is named by its file name, and the full folder by its absolute path.
    EXPECT_EQ(messages.lastText(), QStringLiteral("Kunde inte packa databasen %1.\r\n\r\nDatabasen %2 kunde inte skrivas: "
                                                  "mappen \"%3\" är full.")
                                       .arg(db.setting, file.fileName(), file.absolutePath()));
    EXPECT_EQ(bytes(), before);
    // The kept image is still there.
    EXPECT_EQ(vantix::test::CountRows(*c, "SELECT 1 FROM \"Images\""), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, TableCopyEngines, testing::Values(Engine::Sqlite, Engine::PostgreSql),
                         vantix::test::EngineName);

TEST(DatabaseMaintenance, NewDatabaseGetsTheSchemaAndTheProjectColumns)
{
    TestDatabase a(Engine::Sqlite);
    auto src = a.open();
    fillSource(*src);
    const QString path = a.dir().filePath("new.sqlite");
    ScriptedMessages messages;
    // Created from the source, so the source's project columns come along.
    ASSERT_TRUE(CreateEmptyDatabase(path, *src));
    QString error;
    auto created = DbConnection::Open(BuildConnectionSpec(path, {}, {}), &error);
    ASSERT_TRUE(created) << error.toStdString();
    for (const QString &t : CardTableNames())
        EXPECT_TRUE(created->tableExists(t)) << t.toStdString();
    // Weight must keep its float type, not merely exist.
    const ColumnInfo *weight = created->catalogue().column("Data", "Weight");
    ASSERT_TRUE(weight);
    EXPECT_EQ(weight->fieldType, FtFloat);
    EXPECT_TRUE(created->catalogue().column("Data", "Chip"));
    // Only the structure is made; no rows are copied.
    EXPECT_EQ(vantix::test::CountRows(*created, "SELECT 1 FROM \"Data\""), 0);
}

// No Access file can be written here: the conversion path is run on an
// SQLite file read through the SQLite ODBC driver, as the Access file is
// read through the mdbtools ODBC driver.
TEST(AccessConversion, OldDatabaseThroughOdbcIsCopiedIntoANewCardDatabase)
{
    TestDatabase old(Engine::Sqlite);
    {
        auto c = old.open();
        Exec(*c, "CREATE TABLE Data (CardID INTEGER PRIMARY KEY, PersonID INTEGER, Field1 VARCHAR(50), "
                 "Weight DOUBLE, Extra1 VARCHAR(20))");
        Exec(*c, "CREATE TABLE Images (PersonID INTEGER, Photo BLOB)");
        Exec(*c, "CREATE TABLE Other (X INTEGER)");
        Exec(*c, "INSERT INTO Data VALUES (3, 10, 'Örjan', 80.25, 'a'), (9, 11, 'Eva', NULL, NULL)");
        Exec(*c, "INSERT INTO Images VALUES (?, ?)", {10, kBlob});
    }
    // Connection settings for an Access file: read-only, with the MdbTools dialect, but pointing
    // the SQLite ODBC driver at the old file.
    ConnectionSpec details;
    details.kind = KindConnectionString;
    details.type = SourceType::AccessFile;
    details.driver = "QODBC";
    details.dialect = DialectKind::MdbTools;
    details.readOnly = true;
    details.databaseName = QStringLiteral("DRIVER={SQLite3};Database=%1;").arg(old.setting);
    QString error;
    auto source = DbConnection::Open(details, &error);
    if (!source)
        GTEST_SKIP() << "The SQLite ODBC driver is not available: " << error.toStdString();

    for (Engine engine : {Engine::Sqlite, Engine::PostgreSql}) {
        TestDatabase fresh(engine);
        // An engine that is not available is passed over, and the loop tries the next one.
        if (!fresh.skipReason().isEmpty())
            continue;
        auto target = fresh.open();
        ScriptedMessages messages;
        const ConversionReport report = ConvertCardDatabase(*source, *target);
        ASSERT_TRUE(report.ok) << report.error.toStdString();
        // Other is not a card table and is left out.
        EXPECT_EQ(report.tables, QStringList({"Data", "Images"}));
        // Two Data rows and one Images row.
        EXPECT_EQ(report.rows, 3);
        // Card tables the old file lacks, such as Settings, are created, and extra columns such as
        // Extra1 are kept.
        EXPECT_TRUE(target->tableExists("Settings"));
        EXPECT_TRUE(target->catalogue().column("Data", "Extra1"));
        QSqlQuery q(target->database());
        ASSERT_TRUE(q.exec("SELECT \"CardID\", \"Field1\", \"Weight\" FROM \"Data\" ORDER BY \"CardID\""));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 3);
        EXPECT_EQ(q.value(1).toString(), "Örjan");
        EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 80.25);
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 9);
        // A NULL Weight stays NULL, not 0.
        EXPECT_TRUE(q.value(2).isNull());
        ASSERT_TRUE(q.exec("SELECT \"Photo\" FROM \"Images\""));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toByteArray(), kBlob);
        // A second conversion into the same database is refused.
        EXPECT_FALSE(ConvertCardDatabase(*source, *target).ok);
    }
}

// The copy's and the conversion's own refusals come through the language
// file: an English installation reads them in English.
TEST(TableCopyTexts, TheRefusalsFollowTheLanguageFile)
{
    TestDatabase from(Engine::Sqlite);
    TestDatabase to(Engine::Sqlite);
    auto src = from.open();
    auto dst = to.open();
    fillSource(*src);
    QString error;
    ASSERT_TRUE(EnsureCardSchema(*dst, &error)) << error.toStdString();
    Exec(*dst, "INSERT INTO \"Data\" (\"Field1\") VALUES ('there')");
    // Each key maps to itself, so any of these texts shown in English must have come through the
    // file.
    const char *english[] = {
        "Table %1 is not in the source database.", "Table %1 cannot be created.", "Table %1 is missing.",
        "Column %1 is missing from table %2.",      "Table %1 in the target database already holds rows.",
        "%1 is not an Access database.",
    };
    // A [Texts] section with CRLF line ends.
    QByteArray file("[Texts]\r\n");
    for (const char *text : english)
        file += QByteArray(text) + '=' + text + "\r\n";
    vantix::test::TempDir folder;
    // Its destructor resets the language even when an assertion returns early.
    struct LanguageReset
    {
        ~LanguageReset() { ResetLanguageState(); }
    } reset;
    ASSERT_TRUE(LoadLanguageFile(folder.write("English.lng", file)));
    ScriptedMessages messages;

    QString notInSource, notCreated;
    EXPECT_FALSE(AddProjectColumns("Nope", *dst, *src, &notInSource));
    EXPECT_FALSE(CreateTableFromSource("Log", *dst, *src, &notCreated));
    const struct
    {
        QString shown;
        QString expected;
    } cases[] = {
        {notInSource, "Table Nope is not in the source database."},
        {notCreated, "Table Log cannot be created."},
        {CopyTableData("Nope", *dst, *src, false).error, "Table Nope is missing."},
        {CopyTableData("Data", *dst, *src, false).error, "Column Weight is missing from table Data."},
        {ConvertCardDatabase(*src, *dst).error, "Table Data in the target database already holds rows."},
        {ConvertAccessDatabase(from.setting, to.setting).error, from.setting + " is not an Access database."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.shown, c.expected);
}

TEST(AccessConversion, ANonAccessSourceIsRefused)
{
    TestDatabase db(Engine::Sqlite);
    // The target path does not exist yet; the source is an SQLite file.
    const ConversionReport report = ConvertAccessDatabase(db.setting, db.dir().filePath("x.sqlite"));
    EXPECT_FALSE(report.ok);
    EXPECT_FALSE(report.error.isEmpty());
}

} // namespace

namespace {

TEST(CreateTablesDialog, ChoicesGoInAndComeBack)
{
    TdlgCreateTables dialog;
    // With the script method chosen, the data and keep-counters boxes are disabled; choosing
    // direct again enables them.
    dialog.rbScript->setChecked(true);
    dialog.ckData->setChecked(true);
    dialog.rbDirectClick();
    EXPECT_FALSE(dialog.ckData->isEnabled());
    EXPECT_FALSE(dialog.ckKeepCounters->isEnabled());
    dialog.rbDirect->setChecked(true);
    dialog.rbDirectClick();
    EXPECT_TRUE(dialog.ckData->isEnabled());
    EXPECT_TRUE(dialog.ckKeepCounters->isEnabled());

    CreateTablesChoice choice;
    choice.tickedTables = "Images";
    choice.keepCounters = false;
    // Runs once the modal dialog is up: it checks the dialog built from the choice, ticks the
    // third table and accepts.
    QTimer::singleShot(0, [] {
        auto *shown = qobject_cast<TdlgCreateTables *>(QApplication::activeModalWidget());
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->windowTitle(), "Skapa tabeller som saknas");
        // Three tables come from the tab-separated list. Only Images starts ticked, as the choice
        // names it.
        ASSERT_EQ(shown->cklbTabs->count(), 3);
        EXPECT_EQ(shown->cklbTabs->item(0)->checkState(), Qt::Unchecked);
        EXPECT_EQ(shown->cklbTabs->item(1)->checkState(), Qt::Checked);
        shown->cklbTabs->item(2)->setCheckState(Qt::Checked);
        shown->accept();
    });
    // Blocks in the dialog until the timer accepts it.
    ASSERT_TRUE(ChooseTablesWithDialog(choice, "Data\tImages\tNotes"));
    // The ticked tables come back tab-separated.
    EXPECT_EQ(choice.tickedTables, "Images\tNotes");
    EXPECT_TRUE(choice.direct);
    // After accepting, direct and includeData are true, while keepCounters stays false as it was
    // given.
    EXPECT_TRUE(choice.includeData);
    EXPECT_FALSE(choice.keepCounters);
}

} // namespace
