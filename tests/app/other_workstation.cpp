/*
 * Runs the child side of tests in which another process works on the same card database, plus the
 * helpers the parent uses to start and watch it. The parent starts this same test program again
 * through StartChild, passing the database settings in environment variables. It then reads the
 * child's standard output with ReadUntil until a line such as "holding", "row N" or "committed"
 * appears. Each child test skips unless its own database variable is set, opens that database
 * through OpenWorkstation, and keeps a transaction open for a while so the parent can act against
 * it meanwhile.
 */
#include "tests/app/other_workstation.h"

#include "database/bulk_changes/row_import.h"
#include "database/card_database.h"
#include "database/connection/data_source.h"
#include "database/connection/transaction_scope.h"
#include "foundation/format_settings.h"
#include "foundation/messages/message_sink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>

namespace vantix::test {

std::unique_ptr<QProcess> StartChild(const QString &test, const QString &prefix, const QString &setting,
                                     const QString &user, const QString &password,
                                     const QMap<QString, QString> &more)
{
    auto child = std::make_unique<QProcess>();
    // Starting from the system environment lets the child inherit everything the parent had; only
    // the named keys and the extra pairs in more are added or replaced.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(prefix + QStringLiteral("_DATABASE"), setting);
    env.insert(prefix + QStringLiteral("_USER"), user);
    env.insert(prefix + QStringLiteral("_PASSWORD"), password);
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        env.insert(it.key(), it.value());
    child->setProcessEnvironment(env);
    // The child runs this same executable, and the filter makes it run only the named test.
    child->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
    EXPECT_TRUE(child->waitForStarted());
    return child;
}

QByteArray ReadUntil(QProcess &child, QByteArray &out, const QByteArray &text, int ms)
{
    QElapsedTimer timer;
    timer.start();
    // The buffer is passed by reference, so output read past the match stays in it for the next
    // call with a later text.
    while (!out.contains(text) && timer.elapsed() < ms) {
        // Without this break, a child that has ended and left nothing unread would keep the loop
        // waiting until ms runs out.
        if (child.state() != QProcess::Running && !child.bytesAvailable())
            break;
        // Waiting at most 200 ms per pass means the time limit is checked again at least that
        // often.
        child.waitForReadyRead(200);
        out += child.readAllStandardOutput();
    }
    return out;
}

bool OpenWorkstation(database::CardDatabase &card, const QString &prefix)
{
    card.databaseName = qEnvironmentVariable(qPrintable(prefix + QStringLiteral("_DATABASE")));
    card.databaseUserId = qEnvironmentVariable(qPrintable(prefix + QStringLiteral("_USER")));
    card.databasePassword = qEnvironmentVariable(qPrintable(prefix + QStringLiteral("_PASSWORD")));
    return card.OpenCardDatabase(false);
}

bool WriteImportSource(const QString &path, int rows)
{
    QString error;
    const auto source = database::DbConnection::Open(database::BuildConnectionSpec(path, {}, {}), &error);
    if (!source)
        return false;
    QSqlQuery q(source->database());
    // Wrapping the inserts in one BEGIN and COMMIT writes them as a single transaction; any failed
    // step returns false.
    if (!q.exec(QStringLiteral("CREATE TABLE people (nr INTEGER, first TEXT)")) ||
        !q.exec(QStringLiteral("BEGIN")))
        return false;
    // Rows are numbered from 0, so three rows give nr 0, 1, 2 named "Import 0", "Import 1",
    // "Import 2".
    for (int i = 0; i < rows; ++i) {
        q.prepare(QStringLiteral("INSERT INTO people VALUES (?, ?)"));
        q.addBindValue(i);
        q.addBindValue(QStringLiteral("Import %1").arg(i));
        if (!q.exec())
            return false;
    }
    return q.exec(QStringLiteral("COMMIT"));
}

namespace {

// Keeps the import's transaction open at its first new person (or the one
// VANTIX_IMPORT_HOLD_AT counts), as a long import on another workstation
// does.
void HoldWhileAsked(int taken)
{
    const QString release = qEnvironmentVariable("VANTIX_IMPORT_HOLD");
    const int at = qEnvironmentVariableIsSet("VANTIX_IMPORT_HOLD_AT")
                       ? qEnvironmentVariableIntValue("VANTIX_IMPORT_HOLD_AT")
                       : 1;
    // The hold happens only once, on the call whose count equals at, and only when a release file
    // path is given.
    if (release.isEmpty() || taken != at)
        return;
    std::printf("holding\n");
    std::fflush(stdout);
    const int limit = qEnvironmentVariableIsSet("VANTIX_IMPORT_HOLD_MS")
                          ? qEnvironmentVariableIntValue("VANTIX_IMPORT_HOLD_MS")
                          : 1500;
    QElapsedTimer held;
    held.start();
    // If the release file never appears, the wait ends after the limit and the import goes on.
    while (!QFileInfo::exists(release) && held.elapsed() < limit)
        QThread::msleep(5);
}

} // namespace

TEST(ImportChild, ImportsNewPersonsTellingItsProgress)
{
    if (qEnvironmentVariableIsEmpty("VANTIX_IMPORT_DATABASE"))
        GTEST_SKIP() << "started only by the tests of another workstation's import";
    ScriptedMessages messages;
    ScopedFormat format{FormatSettings::Swedish(), QDateTime(QDate(2025, 3, 7), QTime(10, 0))};
    database::CardDatabase card;
    ASSERT_TRUE(OpenWorkstation(card, QStringLiteral("VANTIX_IMPORT"))) << messages.lastText().toStdString();
    QString error;
    auto source = database::DbConnection::Open(
        database::BuildConnectionSpec(qEnvironmentVariable("VANTIX_IMPORT_SOURCE"), {}, {}), &error);
    ASSERT_TRUE(source) << error.toStdString();
    QSqlQuery rows(source->database());
    ASSERT_TRUE(rows.exec(QStringLiteral("SELECT first FROM people ORDER BY nr")));
    database::ImportServices services = database::DirectImportServices(*card.connection(), true);
    int taken = 0;
    auto person = services.allocatePersonId;
    // The wrapped allocator counts each new person, prints every tenth count (10, 20, ...), may
    // hold, and then calls the original allocator captured in person.
    services.allocatePersonId = [&] {
        if (++taken % 10 == 0) {
            std::printf("row %d\n", taken);
            std::fflush(stdout);
        }
        HoldWhileAsked(taken);
        return person();
    };
    // Keyed on a column, the row's name goes to that column too.
    const QString key = qEnvironmentVariable("VANTIX_IMPORT_KEY");
    // With key "Field3" the mapping becomes "Field3={first}\tField1={first}", so the key column
    // and Field1 both receive the name.
    const QString mapping =
        key.isEmpty() ? QStringLiteral("Field1={first}") : key + QStringLiteral("={first}\tField1={first}");
    const database::ImportResult r =
        database::ImportRowsIntoData(mapping, rows, key, {}, *card.connection(), services);
    // Printing the result lets the parent check the outcome through ReadUntil.
    std::printf("imported %d failed %d\n", r.imported, r.failed);
    for (const QString &line : r.errors)
        std::printf("error: %s\n", qPrintable(line));
    std::fflush(stdout);
}

TEST(ChangeChild, ChangesOneCardAndCommitsAfterAWhile)
{
    if (qEnvironmentVariableIsEmpty("VANTIX_CHANGE_DATABASE"))
        GTEST_SKIP() << "started only by the tests of another workstation's change";
    ScriptedMessages messages;
    database::CardDatabase card;
    ASSERT_TRUE(OpenWorkstation(card, QStringLiteral("VANTIX_CHANGE"))) << messages.lastText().toStdString();
    database::DbConnection &c = *card.connection();
    const auto say = [](const QString &line) {
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    };
    database::TransactionScope change(c);
    ASSERT_TRUE(change.ok()) << change.error().toStdString();
    QSqlQuery update(c.database());
    update.prepare(QStringLiteral("UPDATE \"Data\" SET \"ClientName\" = ? WHERE \"CardID\" = ?"));
    update.addBindValue(qEnvironmentVariable("VANTIX_CHANGE_NAME"));
    update.addBindValue(qEnvironmentVariable("VANTIX_CHANGE_CARD").toLongLong());
    // A count other than 1, for example when no card has that CardID, is reported as a failure
    // before any hold.
    if (!update.exec() || update.numRowsAffected() != 1) {
        say(QStringLiteral("failed: ") + update.lastError().text());
        return;
    }
    say(QStringLiteral("holding"));
    // The row change stays uncommitted for the whole sleep, which is the window the parent uses to
    // act against it.
    QThread::msleep(qEnvironmentVariableIsSet("VANTIX_CHANGE_HOLD_MS")
                        ? qEnvironmentVariableIntValue("VANTIX_CHANGE_HOLD_MS")
                        : 1500);
    say(change.commit() ? QStringLiteral("committed") : QStringLiteral("failed: ") + change.error());
}

} // namespace vantix::test
