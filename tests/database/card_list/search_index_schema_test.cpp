/*
 * Checks on PostgreSQL that the card search index, whose expression calls functions the program
 * creates, still works where those functions run with an empty search path: in ANALYZE as
 * autovacuum runs it, for a login that does not own them, and in a pg_dump script restored into a
 * new database. Setup adds three cards and requires a usable index. The helpers read one value,
 * read the row function's source, and list the CardIDs an indexed search finds.
 * makeRowFunctionAsBefore overwrites the row function in place so that the owner's mend at open
 * can be observed.
 */
#include "database/card_database.h"
#include "database/card_list/card_filters.h"
#include "database/card_list/search_index.h"
#include "tests/database/card_db_fixture.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

// PostgreSQL's search index calls functions of its own. Autovacuum's
// ANALYZE of "Data" and the restore of a dump run them with no search
// path: they must find each other there too.
namespace vantix::database {
namespace {

using test::Engine;

class SearchIndexSchemaTest : public test::CardDbTest
{
protected:
    void SetUp() override
    {
        CardDbTest::SetUp();
        // Stops before adding cards when the base setup skipped this engine or failed fatally.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The tests later expect exactly one of these three cards for "anna" and one for
        // "ängström".
        addCard({{"ClientName", "Anna-Lena Berg"}, {"ValidFrom", QDate(2024, 5, 1)}});
        addCard({{"ClientName", "Åsa Ängström"}, {"Email", "asa@example.se"}});
        addCard({{"ClientName", "Carl Ek"}});
        ASSERT_FALSE(c->catalogue().searchIndexColumns().isEmpty());
    }

    QString value(const QString &sql)
    {
        QSqlQuery q(c->database());
        // On a failed statement or an empty result the error text is returned in parentheses, so a
        // comparison with an expected value fails and shows the reason instead of matching an
        // empty string.
        return q.exec(sql) && q.next() ? q.value(0).toString() : QStringLiteral("(%1)").arg(q.lastError().text());
    }

    QString rowFunctionBody()
    {
        // prosrc is the function's body text; the schema condition ignores a same-named function
        // in another schema.
        return value(QStringLiteral("SELECT prosrc FROM pg_proc WHERE proname = 'DataSearchRow' "
                                    "AND pronamespace = current_schema()::regnamespace"));
    }

    // ANALYZE as autovacuum runs it; the reason when it fails.
    QString analyzeWithoutSearchPath()
    {
        // Quoted so the table can be named fully once the search path is empty.
        const QString schema = c->dialect().quoteIdentifier(value(QStringLiteral("SELECT current_schema()")));
        QSqlQuery q(c->database());
        // The search path is cleared for this connection only and reset even when ANALYZE fails,
        // so later unqualified statements in the test still resolve; an empty return means ANALYZE
        // ran.
        EXPECT_TRUE(q.exec(QStringLiteral("SET search_path = ''")));
        const bool ok = q.exec(QStringLiteral("ANALYZE %1.\"Data\"").arg(schema));
        const QString error = ok ? QString() : q.lastError().text();
        EXPECT_TRUE(q.exec(QStringLiteral("RESET search_path")));
        return error;
    }

    // The row function as the program made it before it named the schema.
    void makeRowFunctionAsBefore()
    {
        const QStringList columns = SearchIndexColumns(c->catalogue(), c->dialect().kind());
        // The empty third argument builds the definition without a schema; its second statement
        // must be the row function, which the assertion checks.
        QString function = SearchIndexDefinition(c->dialect(), columns, {}).value(1);
        ASSERT_TRUE(function.startsWith(QLatin1String("CREATE FUNCTION"))) << function.toStdString();
        // Replaces the 15 characters of "CREATE FUNCTION" so that the existing function is
        // overwritten in place and the index that depends on it stays.
        test::Exec(*c, function.replace(0, 15, QStringLiteral("CREATE OR REPLACE FUNCTION")));
        // Rereading the catalogue lets it see the changed body and flag the index to mend.
        c->refreshCatalogue();
    }

    QList<qint64> found(DbConnection &connection, CardDatabase &cards, const QString &text)
    {
        const SqlFragment where = BuildIndexedSearchFilter(cards.dataNames(), cards.VisibleCardColumns(), text);
        // Were both filters the same text, the search would be a scan and the test would prove
        // nothing about the index.
        EXPECT_NE(where.text, BuildSearchFilter(cards.dataNames(), cards.VisibleCardColumns(), text).text)
            << "the index is not used for " << text.toStdString();
        const SqlFragment sql = cards.CardQuerySql(where);
        QSqlQuery q(connection.database());
        q.prepare(sql.text);
        for (const QVariant &v : sql.values)
            q.addBindValue(v);
        QList<qint64> ids;
        if (!q.exec())
            return {-1};
        while (q.next())
            ids << q.value(QStringLiteral("CardID")).toLongLong();
        // Sorted so that two results compare equal whatever order the engine returned them in.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

TEST_P(SearchIndexSchemaTest, AnalyzeWithoutSearchPathReadsTheIndexedWords)
{
    EXPECT_EQ(analyzeWithoutSearchPath(), QString());
    // The statistics ANALYZE gathered for the index's expression.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM pg_stats WHERE tablename = 'DataSearch'")),
              QStringLiteral("1"));
    // Only "Åsa Ängström" of the three cards holds this word.
    EXPECT_EQ(found(*c, card, QStringLiteral("ängström")).size(), 1);
}

TEST_P(SearchIndexSchemaTest, AnIndexMadeBeforeServesEveryLoginAndItsOwnerMendsIt)
{
    makeRowFunctionAsBefore();
    const QString before = rowFunctionBody();
    // Proves the overwritten body reproduces the failure that the mend must remove.
    ASSERT_NE(analyzeWithoutSearchPath(), QString()) << "the old body should fail without a search path";
    ASSERT_FALSE(c->catalogue().searchIndexColumns().isEmpty()) << "the old index is still used";
    // The index stays usable but is marked for its owner to mend.
    ASSERT_TRUE(c->catalogue().searchIndexToMend());

    // A login that does not own the functions uses the index as it is.
    const QString role =
        QStringLiteral("vx_searcher_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const QString database = c->details().databaseName;
    // The role gets table rights in public and nothing more, so it does not own the search
    // functions.
    test::Exec(*c, QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'searcher'").arg(role));
    test::Exec(*c, QStringLiteral("GRANT CONNECT ON DATABASE \"%1\" TO %2").arg(database, role));
    test::Exec(*c, QStringLiteral("GRANT USAGE ON SCHEMA public TO %1").arg(role));
    test::Exec(*c, QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1").arg(role));
    {
        CardDatabase other;
        other.databaseName = db.setting;
        other.databaseUserId = role;
        other.databasePassword = QStringLiteral("searcher");
        ASSERT_TRUE(other.OpenCardDatabase(false)) << messages.lastText().toStdString();
        EXPECT_FALSE(other.connection()->catalogue().searchIndexColumns().isEmpty());
        // A login that is not the owner does not take the index as one to mend.
        EXPECT_FALSE(other.connection()->catalogue().searchIndexToMend());
        EXPECT_EQ(found(*other.connection(), other, QStringLiteral("anna")).size(), 1);
    }
    // The other login's open left the function untouched.
    EXPECT_EQ(rowFunctionBody(), before);

    // Its owner mends it when it opens the database: in place, the index kept.
    const QString indexOid = value(QStringLiteral("SELECT 'public.\"DataSearch\"'::regclass::oid"));
    // The open as owner replaces the connection, so c is taken again.
    ASSERT_TRUE(card.OpenCardDatabase(true)) << messages.lastText().toStdString();
    c = card.connection();
    EXPECT_NE(rowFunctionBody(), before);
    EXPECT_TRUE(rowFunctionBody().contains(QLatin1String("\"public\".\"DataSearchWords\"")))
        << rowFunctionBody().toStdString();
    EXPECT_FALSE(c->catalogue().searchIndexToMend());
    EXPECT_FALSE(c->catalogue().searchIndexColumns().isEmpty());
    // An unchanged oid shows the index was kept, not dropped and built anew.
    EXPECT_EQ(value(QStringLiteral("SELECT 'public.\"DataSearch\"'::regclass::oid")), indexOid);
    EXPECT_EQ(analyzeWithoutSearchPath(), QString());
    EXPECT_EQ(found(*c, card, QStringLiteral("anna")).size(), 1);

    // The role's grants must go before DROP ROLE can succeed.
    test::Exec(*c, QStringLiteral("DROP OWNED BY %1").arg(role));
    test::Exec(*c, QStringLiteral("DROP ROLE %1").arg(role));
}

// pg_dump writes the index after the functions and restores it with no
// search path.
TEST_P(SearchIndexSchemaTest, ARestoredDumpHasTheIndex)
{
    const QString database = c->details().databaseName;
    QProcess dump;
    dump.start(QStringLiteral("pg_dump"), {QStringLiteral("--no-owner"), QStringLiteral("--dbname"), database});
    // Skipped when pg_dump cannot be started on this machine.
    if (!dump.waitForStarted())
        GTEST_SKIP() << "pg_dump could not be started";
    ASSERT_TRUE(dump.waitForFinished(120000));
    ASSERT_EQ(dump.exitCode(), 0) << dump.readAllStandardError().toStdString();
    const QByteArray script = dump.readAllStandardOutput();
    // The script must carry the search functions, or the restore could not build the index.
    ASSERT_TRUE(script.contains("DataSearchWords"));

    const QString copy = database + QStringLiteral("_restored");
    test::Exec(*c, QStringLiteral("CREATE DATABASE \"%1\"").arg(copy));
    QProcess restore;
    restore.start(QStringLiteral("psql"), {QStringLiteral("--quiet"), QStringLiteral("--dbname"), copy});
    ASSERT_TRUE(restore.waitForStarted());
    restore.write(script);
    restore.closeWriteChannel();
    ASSERT_TRUE(restore.waitForFinished(120000));
    // The restore's errors are only shown when the index check below fails.
    const QByteArray errors = restore.readAllStandardError();
    {
        // A cloned connection under its own name opens the copy; it is closed and removed before
        // DROP DATABASE, which PostgreSQL refuses while connections to it are open.
        QSqlDatabase restored = QSqlDatabase::cloneDatabase(c->database(), QStringLiteral("restored_dump"));
        restored.setDatabaseName(copy);
        ASSERT_TRUE(restored.open()) << restored.lastError().text().toStdString();
        QSqlQuery q(restored);
        // indisvalid is true only for an index the restore built in full.
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT count(*) FROM pg_index i JOIN pg_class x ON x.oid = i.indexrelid "
                                          "WHERE x.relname = 'DataSearch' AND i.indisvalid")));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 1) << errors.toStdString();
        q.finish();
        restored.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("restored_dump"));
    test::Exec(*c, QStringLiteral("DROP DATABASE \"%1\"").arg(copy));
}

INSTANTIATE_TEST_SUITE_P(Engines, SearchIndexSchemaTest, testing::Values(Engine::PostgreSql), test::EngineName);

} // namespace
} // namespace vantix::database
