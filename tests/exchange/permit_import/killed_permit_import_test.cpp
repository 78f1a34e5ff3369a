#include "database/card_database.h"
#include "database/cards/card_numbers.h"
#include "database/cards/person_matching.h"
#include "database/connection/db_connection.h"
#include "database/connection/transaction_scope.h"
#include "exchange/permit_import/permit_import_files.h"
#include "exchange/permit_import/permit_import_run.h"
#include "exchange/permit_import/permit_run_steps.h"
#include "foundation/format_settings.h"
#include "foundation/messages/message_sink.h"
#include "tests/common/temp_dir.h"
#include "tests/database/card_db_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>

#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <unistd.h>

using namespace vantix;
using namespace vantix::exchange;

namespace {

constexpr int kApplications = 8;
constexpr int kLockWait = 300;

QString parseSettings(const QString &importDir)
{
    PermitImportSettings s;
    s.directory = importDir;
    s.fieldDelimiter = QStringLiteral("Semi");
    return GetImportParseSettings(s, QStringLiteral("Demo"));
}

// Every application a new person: no person check, no question.
NewCardRules rulesOfTheRun()
{
    NewCardRules rules;
    rules.fieldProperties = {QStringLiteral("Field1=Required=1")};
    rules.cardNumbers.required = true;
    return rules;
}

const char *stepName(PermitRunStep step)
{
    switch (step) {
    case PermitRunStep::ApplicationBegun:
        return "ApplicationBegun";
    case PermitRunStep::ApplicationWritten:
        return "ApplicationWritten";
    case PermitRunStep::ApplicationCommitted:
        return "ApplicationCommitted";
    case PermitRunStep::CutWritten:
        return "CutWritten";
    case PermitRunStep::FileCut:
        return "FileCut";
    case PermitRunStep::FileMoved:
        return "FileMoved";
    }
    return "?";
}

// The child: imports the file of the import folder and kills itself (as
// SIGKILL from outside would) when it reaches the step the nth time. After
// lockAfter applications, another connection of its own takes what a new
// card needs, so that the next application stops the run and the file is
// cut. Runs only when started by the test below.
TEST(PermitImportChild, ImportsUntilKilled)
{
    const QString setting = qEnvironmentVariable("VANTIX_PERMIT_CHILD_DATABASE");
    if (setting.isEmpty())
        GTEST_SKIP() << "started only by KilledPermitImports";
    ScriptedMessages messages;
    ScopedFormat format{FormatSettings::Swedish(), QDateTime(QDate(2025, 3, 7), QTime(10, 0))};
    database::CardDatabase card;
    card.databaseName = setting;
    card.databaseUserId = qEnvironmentVariable("VANTIX_PERMIT_CHILD_USER");
    card.databasePassword = qEnvironmentVariable("VANTIX_PERMIT_CHILD_PASSWORD");
    ASSERT_TRUE(card.OpenCardDatabase(false)) << messages.lastText().toStdString();
    const QString importDir = qEnvironmentVariable("VANTIX_PERMIT_CHILD_DIR");
    const int killStep = qEnvironmentVariableIntValue("VANTIX_PERMIT_CHILD_STEP");
    const int killAt = qEnvironmentVariableIntValue("VANTIX_PERMIT_CHILD_AT");
    const int lockAfter = qEnvironmentVariableIntValue("VANTIX_PERMIT_CHILD_LOCK_AFTER");
    const bool sqlite = !setting.startsWith(QLatin1String("PgServer="), Qt::CaseInsensitive);

    std::unique_ptr<database::DbConnection> other;
    std::optional<database::TransactionScope> held;
    std::optional<database::ShortLockWait> wait;
    std::map<PermitRunStep, int> reached;
    PermitRunSteps() = [&](PermitRunStep step) {
        const int count = ++reached[step];
        if (int(step) == killStep && count == killAt) {
            std::printf("killed at %s %d\n", stepName(step), count);
            std::fflush(stdout);
            ::kill(::getpid(), SIGKILL);
        }
        if (step == PermitRunStep::ApplicationCommitted && count == lockAfter) {
            QString error;
            other = database::DbConnection::Open(card.connection()->details(), &error);
            ASSERT_TRUE(other) << error.toStdString();
            if (sqlite) {
                QSqlQuery(other->database()).exec(QStringLiteral("BEGIN IMMEDIATE"));
            } else {
                held.emplace(*other);
                EXPECT_FALSE(database::NextCardNumber(*other, true).isEmpty());
                EXPECT_GT(database::NextPersonID(*other), 0);
            }
            wait.emplace(*card.connection(), kLockWait);
        }
    };
    ImportPermitFileList({QStringLiteral("apps.txt")}, importDir, parseSettings(importDir), *card.connection(),
                         rulesOfTheRun());
    PermitRunSteps() = {};
    std::printf("ended\n");
}

class KilledPermitImports : public test::CardDbTest
{
protected:
    void SetUp() override
    {
        CardDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        importDir = project.path() + QStringLiteral("/Import/");
        QDir().mkpath(importDir);
    }
    void TearDown() override { PermitRunSteps() = {}; }

    // Runs the child until it kills itself at the step; what it printed.
    QByteArray runChild(PermitRunStep step, int at, int lockAfter)
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VANTIX_PERMIT_CHILD_DATABASE"), db.setting);
        env.insert(QStringLiteral("VANTIX_PERMIT_CHILD_USER"), db.user);
        env.insert(QStringLiteral("VANTIX_PERMIT_CHILD_PASSWORD"), db.password);
        env.insert(QStringLiteral("VANTIX_PERMIT_CHILD_DIR"), importDir);
        env.insert(QStringLiteral("VANTIX_PERMIT_CHILD_STEP"), QString::number(int(step)));
        env.insert(QStringLiteral("VANTIX_PERMIT_CHILD_AT"), QString::number(at));
        env.insert(QStringLiteral("VANTIX_PERMIT_CHILD_LOCK_AFTER"), QString::number(lockAfter));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=PermitImportChild.ImportsUntilKilled")});
        EXPECT_TRUE(child.waitForStarted());
        EXPECT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardError().toStdString();
        return child.readAllStandardOutput();
    }
    // "name count" of every name stored more than once, and the number of
    // names stored.
    QStringList storedTwice()
    {
        QSqlQuery q(c->database());
        q.exec(QStringLiteral("SELECT \"ClientName\", COUNT(*) FROM \"Data\" GROUP BY \"ClientName\" "
                              "HAVING COUNT(*) > 1 ORDER BY \"ClientName\""));
        QStringList twice;
        while (q.next())
            twice << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
        return twice;
    }

    test::TempDir project;
    QString importDir;
};

// A run killed at each step, then run again over the same folder: every
// application stored once, the file in "Done". The steps of a cut are
// reached through a run that another workstation's lock stops after three
// applications. Before the record of what was taken, a kill after an
// application was committed (or during the cut) stored the ones taken
// twice.
TEST_P(KilledPermitImports, EachApplicationIsStoredOnceWhateverStepTheRunIsKilledAt)
{
    const struct
    {
        PermitRunStep step;
        int at;
        int lockAfter;
        int passedOver; // by the run after the kill
    } cases[] = {
        {PermitRunStep::ApplicationBegun, 4, 0, 3},
        {PermitRunStep::ApplicationWritten, 4, 0, 3},
        {PermitRunStep::ApplicationCommitted, 4, 0, 4},
        {PermitRunStep::ApplicationCommitted, kApplications, 0, kApplications},
        {PermitRunStep::CutWritten, 1, 3, 3},
        // The file holds only the five not taken.
        {PermitRunStep::FileCut, 1, 3, 0},
        {PermitRunStep::FileMoved, 1, 0, 0},
    };
    QByteArray bytes;
    for (int i = 1; i <= kApplications; ++i)
        bytes += QStringLiteral("ClientName=Sökande %1;Field1=Avd %1\r\n").arg(i).toUtf8();
    for (const auto &one : cases) {
        SCOPED_TRACE(testing::Message() << stepName(one.step) << " " << one.at);
        test::Exec(*c, QStringLiteral("DELETE FROM \"Data\""));
        QDir(importDir + QStringLiteral("Done")).removeRecursively();
        QFile file(importDir + QStringLiteral("apps.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();

        const QByteArray told = runChild(one.step, one.at, one.lockAfter);
        ASSERT_TRUE(told.contains(QByteArray("killed at ") + stepName(one.step))) << told.toStdString();
        const int storedBefore = test::CountRows(*c, "SELECT 1 FROM \"Data\"");

        ScriptedMessages shown;
        ImportPermitFileList({QStringLiteral("apps.txt")}, importDir, parseSettings(importDir), *c, rulesOfTheRun());
        EXPECT_EQ(test::CountRows(*c, "SELECT 1 FROM \"Data\""), kApplications) << "stored before: " << storedBefore;
        EXPECT_EQ(storedTwice(), QStringList());
        EXPECT_FALSE(QFileInfo::exists(importDir + QStringLiteral("apps.txt")));
        EXPECT_TRUE(QFileInfo::exists(importDir + QStringLiteral("Done/apps.txt")));
        if (one.step != PermitRunStep::FileMoved) {
            // Told what was passed over, and nothing of the file kept.
            const int passed = one.passedOver;
            const int stored = one.step == PermitRunStep::FileCut ? kApplications - one.lockAfter : kApplications;
            QStringList summary;
            if (passed < stored)
                summary << QStringLiteral("%1 tillstånd har importerats.").arg(stored - passed);
            if (passed > 0)
                summary << QStringLiteral("%1 tillstånd hade redan importerats och lades inte till igen.").arg(passed);
            EXPECT_EQ(shown.lastText(), summary.join(QStringLiteral("\r\n")));
            EXPECT_EQ(test::CountRows(*c, "SELECT 1 FROM \"PermitImportTaken\""), 0);
        }
    }
}

// Another workstation importing the same file takes its second
// application while this run stores the first: the unique key lets this
// run find it taken, and it rolls that application back and passes over
// it.
TEST_P(KilledPermitImports, AnApplicationAnotherRunTookFirstIsRolledBackAndPassedOver)
{
    QFile file(importDir + QStringLiteral("apps.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("ClientName=Ann;Field1=A\r\nClientName=Bo;Field1=B\r\nClientName=Cid;Field1=C\r\n");
    file.close();
    const auto other = db.open();
    ASSERT_TRUE(other);
    PermitRunSteps() = [&](PermitRunStep step) {
        if (step == PermitRunStep::ApplicationCommitted && test::CountRows(*other, "SELECT 1 FROM \"Data\"") == 1)
            test::Exec(*other, QStringLiteral("INSERT INTO \"PermitImportTaken\" (\"FileName\", \"FileSize\", \"Stamp\", "
                                              "\"ReadAs\", \"Place\", \"CardID\") SELECT \"FileName\", \"FileSize\", "
                                              "\"Stamp\", \"ReadAs\", 1, -1 FROM \"PermitImportTaken\""));
    };
    ScriptedMessages shown;
    ImportPermitFileList({QStringLiteral("apps.txt")}, importDir, parseSettings(importDir), *c, rulesOfTheRun());
    PermitRunSteps() = {};
    EXPECT_EQ(test::CountRows(*c, "SELECT 1 FROM \"Data\""), 2);
    EXPECT_EQ(test::CountRows(*c, "SELECT 1 FROM \"Data\" WHERE \"ClientName\" = 'Bo'"), 0);
    EXPECT_EQ(shown.lastText(), QStringLiteral("2 tillstånd har importerats.\r\n"
                                               "1 tillstånd hade redan importerats och lades inte till igen."));
    EXPECT_TRUE(QFileInfo::exists(importDir + QStringLiteral("Done/apps.txt")));
    EXPECT_EQ(test::CountRows(*c, "SELECT 1 FROM \"PermitImportTaken\""), 0);
}

// A file another program changed after the kill has other bytes: no stale
// record passes over or cuts anything; it is imported as a new file (the
// applications the killed run stored are stored again) and the old
// records go.
TEST_P(KilledPermitImports, AFileChangedAfterTheKillIsImportedAsANewFile)
{
    QByteArray bytes;
    for (int i = 1; i <= kApplications; ++i)
        bytes += QStringLiteral("ClientName=Sökande %1;Field1=Avd %1\r\n").arg(i).toUtf8();
    QFile file(importDir + QStringLiteral("apps.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    const QByteArray told = runChild(PermitRunStep::ApplicationCommitted, 3, 0);
    ASSERT_TRUE(told.contains("killed at ApplicationCommitted")) << told.toStdString();
    EXPECT_EQ(test::CountRows(*c, "SELECT 1 FROM \"PermitImportTaken\""), 3);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("ClientName=Ny;Field1=Avd 9\r\n");
    file.close();

    ScriptedMessages shown;
    ImportPermitFileList({QStringLiteral("apps.txt")}, importDir, parseSettings(importDir), *c, rulesOfTheRun());
    EXPECT_EQ(shown.lastText(), QStringLiteral("%1 tillstånd har importerats.").arg(kApplications + 1));
    EXPECT_EQ(test::CountRows(*c, "SELECT 1 FROM \"Data\""), 3 + kApplications + 1);
    EXPECT_EQ(storedTwice(), (QStringList{QStringLiteral("Sökande 1 2"), QStringLiteral("Sökande 2 2"),
                                          QStringLiteral("Sökande 3 2")}));
    EXPECT_EQ(test::CountRows(*c, "SELECT 1 FROM \"PermitImportTaken\""), 0);
    EXPECT_TRUE(QFileInfo::exists(importDir + QStringLiteral("Done/apps.txt")));
}

// A login that may change the cards but not add to the record of what was
// taken stores nothing, told so before any application, the file left
// where it was.
TEST_P(KilledPermitImports, ALoginThatMayNotRecordWhatWasTakenStoresNothing)
{
    if (GetParam() == test::Engine::Sqlite)
        GTEST_SKIP() << "a SQLite file's rights are those of the file, the cards' as much as the table's";
    const QString role =
        QStringLiteral("vx_clerk_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const QByteArray bytes = "ClientName=Ann;Field1=A\r\n";
    {
        const auto admin = db.open();
        test::Exec(*admin, QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'clerk'").arg(role));
        test::Exec(*admin, QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1")
                               .arg(role));
        test::Exec(*admin, QStringLiteral("GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO %1").arg(role));
        test::Exec(*admin, QStringLiteral("REVOKE INSERT ON \"PermitImportTaken\" FROM %1").arg(role));
    }
    QFile file(importDir + QStringLiteral("apps.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    {
        database::CardDatabase clerk;
        clerk.databaseName = db.setting;
        clerk.databaseUserId = role;
        clerk.databasePassword = QStringLiteral("clerk");
        ASSERT_TRUE(clerk.OpenCardDatabase(false)) << messages.lastText().toStdString();
        ScriptedMessages shown;
        const ImportRunResult run = ImportPermitFileList({QStringLiteral("apps.txt")}, importDir,
                                                         parseSettings(importDir), *clerk.connection(), rulesOfTheRun());
        EXPECT_TRUE(run.anyFailed);
        ASSERT_EQ(shown.shown().size(), 1u);
        EXPECT_TRUE(shown.lastText().startsWith(QStringLiteral("Inga tillstånd har importerats: tabellen "
                                                               "PermitImportTaken")))
            << shown.lastText().toStdString();
    }
    EXPECT_EQ(test::CountRows(*c, "SELECT 1 FROM \"Data\""), 0);
    QFile left(importDir + QStringLiteral("apps.txt"));
    ASSERT_TRUE(left.open(QIODevice::ReadOnly));
    EXPECT_EQ(left.readAll(), bytes);
    const auto admin = db.open();
    test::Exec(*admin, QStringLiteral("DROP OWNED BY %1").arg(role));
    test::Exec(*admin, QStringLiteral("DROP ROLE %1").arg(role));
}

INSTANTIATE_ON_ENGINES(KilledPermitImports);

} // namespace
