/*
 * Runs the sqlite3 command-line shell on the test's card database file. With the Nordic extension
 * loaded, the shell must return the same rows as the program's own connection for equality,
 * ordering and LIKE. Without the extension, a count still works but ordering by the NORDIC
 * collation fails. SetUp skips the test when no shell is installed, otherwise adds seven cards
 * that mix case and Swedish letters. Each test reads the program's results first and closes the
 * card database before the shell opens the same file.
 */
#include "tests/database/card_db_fixture.h"

#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

// The card database file opened with SQLite's own shell and the Nordic
// extension: the shell must compare and sort text as the program does.
namespace vantix::test {
namespace {

// exitCode stays -1 when the shell does not finish in time.
struct ShellResult
{
    int exitCode = -1;
    QString out, err;
};

ShellResult RunShell(const QString &dbFile, const QString &sql, bool withExtension)
{
    QStringList args;
    // -cmd runs the .load before the SQL. The library path comes from the build macro
    // VANTIX_NORDIC_EXTENSION.
    if (withExtension)
        args << "-cmd" << QStringLiteral(".load %1").arg(QStringLiteral(VANTIX_NORDIC_EXTENSION));
    // -bail stops at the first error, so a failing statement ends the shell with a nonzero exit
    // code.
    args << "-bail" << dbFile << sql;
    QProcess p;
    p.start(QStringLiteral("sqlite3"), args);
    ShellResult r;
    // After 20 seconds without finishing, the default result is returned: exit code -1 and empty
    // output.
    if (!p.waitForFinished(20000))
        return r;
    r.exitCode = p.exitCode();
    // Trimmed so the shell's trailing newline does not spoil the comparison with joined rows.
    r.out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    r.err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    return r;
}

class SqliteExtensionTest : public CardDbTest
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so the fixture's SetUp does not run and no cards are
        // added.
        if (QStandardPaths::findExecutable("sqlite3").isEmpty())
            GTEST_SKIP() << "the sqlite3 shell is not installed";
        CardDbTest::SetUp();
        for (const char *name : {"Östen", "åsa", "Zorn", "Adam", "ärla", "bertil", "ÅKE"})
            addCard({{"Field1", QString::fromUtf8(name)}});
    }

    // The program's own rows for a statement, one line each.
    QString programRows(const QString &sql)
    {
        QSqlQuery q(c->database());
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
        QStringList rows;
        while (q.next())
            rows << q.value(0).toString();
        // Joined with newlines to match the shell's default output of one value per line.
        return rows.join('\n');
    }

    QString dbFile() { return c->database().databaseName(); }
};

TEST_P(SqliteExtensionTest, ShellWithTheExtensionComparesAndSortsAsTheProgram)
{
    // Close the program's connection so the shell sees a quiet file.
    const QString file = dbFile();
    const QString where = QString::fromUtf8(
        "SELECT \"Field1\" FROM \"Data\" WHERE \"Field1\" = 'ÅSA' OR \"Field1\" > 'zz' "
        "ORDER BY \"Field1\"");
    const QString order = "SELECT \"Field1\" FROM \"Data\" ORDER BY \"Field1\", \"CardID\"";
    const QString like = QString::fromUtf8("SELECT \"Field1\" FROM \"Data\" WHERE \"Field1\" LIKE 'Å%' "
                                           "ORDER BY \"CardID\"");
    // Read before closing, since programRows needs the open connection.
    const QString expectedWhere = programRows(where);
    const QString expectedOrder = programRows(order);
    const QString expectedLike = programRows(like);
    card.CloseCardDatabase();

    // Case is ignored, and Å, Ä and Ö sort after Z in that order. ÅKE comes before åsa because K
    // sorts before S.
    EXPECT_EQ(expectedOrder, QString::fromUtf8("Adam\nbertil\nZorn\nÅKE\nåsa\närla\nÖsten"));
    // 'ÅSA' matches åsa regardless of case. > 'zz' brings in the names starting with Å, Ä and Ö.
    EXPECT_EQ(expectedWhere, QString::fromUtf8("ÅKE\nåsa\närla\nÖsten"));

    const ShellResult check = RunShell(file, "PRAGMA integrity_check;", true);
    EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
    EXPECT_EQ(check.out, "ok");
    EXPECT_EQ(RunShell(file, where + ";", true).out, expectedWhere);
    EXPECT_EQ(RunShell(file, order + ";", true).out, expectedOrder);
    EXPECT_EQ(RunShell(file, like + ";", true).out, expectedLike);
    // 'Å%' matches a lowercase å too. Rows come in CardID order, and åsa was added before ÅKE.
    EXPECT_EQ(expectedLike, QString::fromUtf8("åsa\nÅKE"));
}

TEST_P(SqliteExtensionTest, ShellWithoutTheExtensionReadsRowsButCannotCompareText)
{
    const QString file = dbFile();
    card.CloseCardDatabase();
    const ShellResult count = RunShell(file, "SELECT count(*) FROM \"Data\";", false);
    EXPECT_EQ(count.exitCode, 0);
    // A count needs no collation, so all seven cards are seen without the extension.
    EXPECT_EQ(count.out, "7");
    const ShellResult sorted = RunShell(file, "SELECT \"Field1\" FROM \"Data\" ORDER BY \"Field1\";", false);
    // Sorting Field1 needs the NORDIC collation, which the bare shell lacks.
    EXPECT_NE(sorted.exitCode, 0);
    EXPECT_TRUE(sorted.err.contains("no such collation sequence: NORDIC")) << sorted.err.toStdString();
}

// SQLite only, since the shell works on a file.
INSTANTIATE_TEST_SUITE_P(Sqlite, SqliteExtensionTest, testing::Values(Engine::Sqlite), EngineName);

} // namespace
} // namespace vantix::test
