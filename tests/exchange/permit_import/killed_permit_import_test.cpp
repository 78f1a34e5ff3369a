#include "database/card_database.h"
#include "database/cards/card_numbers.h"
#include "database/cards/person_matching.h"
#include "database/connection/db_connection.h"
#include "database/connection/transaction_scope.h"
#include "exchange/permit_import/permit_import_files.h"
#include "exchange/permit_import/permit_import_run.h"
#include "exchange/permit_import/permit_run_steps.h"
#include "foundation/format_settings.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/messages/message_sink.h"
#include "tests/common/temp_dir.h"
#include "tests/database/card_db_fixture.h"
#include "tests/exchange/permit_import/permit_child.h"
#include "tests/exchange/permit_import/permit_run_inputs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QThread>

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

// The child (permit_child.h): imports the file of the import folder and
// kills itself (as SIGKILL from outside would) when it reaches the step the
// nth time. After lockAfter applications, another connection of its own
// takes what a new card needs, so that the next application stops the run
// and the file is cut. After pauseAt applications it waits until the test
// lets it go on. Runs only when started by a test.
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
    const int pauseAt = qEnvironmentVariableIntValue("VANTIX_PERMIT_CHILD_PAUSE_AT");
    const QString go = qEnvironmentVariable("VANTIX_PERMIT_CHILD_GO");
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
        if (step == PermitRunStep::ApplicationCommitted && count == pauseAt) {
            QFile paused(go + QStringLiteral(".paused"));
            ASSERT_TRUE(paused.open(QIODevice::WriteOnly));
            paused.close();
            for (int i = 0; i < 12000 && !QFileInfo::exists(go); ++i)
                QThread::msleep(10);
        }
    };
    QString fileName = qEnvironmentVariable("VANTIX_PERMIT_CHILD_FILE");
    if (fileName.isEmpty())
        fileName = QStringLiteral("apps.txt");
    ImportPermitFileList({fileName}, importDir, test::SemicolonPermitSettings(importDir), *card.connection(),
                         test::NewPersonRules());
    PermitRunSteps() = {};
    for (const MessageRequest &shown : messages.shown())
        std::printf("told: %s\n", qPrintable(QString(shown.text).replace(QLatin1String("\r\n"), QLatin1String("|"))));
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
    QByteArray runChild(PermitRunStep step, int at, int lockAfter, const QString &fileName = QStringLiteral("apps.txt"))
    {
        test::PermitChild child(db, {importDir, fileName, int(step), at, lockAfter, 0});
        const QByteArray told = child.finish();
        EXPECT_TRUE(child.killed()) << child.errors().toStdString();
        return told;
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
        ImportPermitFileList({QStringLiteral("apps.txt")}, importDir,
                             test::SemicolonPermitSettings(importDir), *c, test::NewPersonRules());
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
                                              "\"ReadAs\", \"Place\", \"CardID\", \"Folder\") SELECT \"FileName\", "
                                              "\"FileSize\", \"Stamp\", \"ReadAs\", 1, -1, \"Folder\" FROM "
                                              "\"PermitImportTaken\""));
    };
    ScriptedMessages shown;
    ImportPermitFileList({QStringLiteral("apps.txt")}, importDir, test::SemicolonPermitSettings(importDir),
                         *c, test::NewPersonRules());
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
    ImportPermitFileList({QStringLiteral("apps.txt")}, importDir, test::SemicolonPermitSettings(importDir),
                         *c, test::NewPersonRules());
    EXPECT_EQ(shown.lastText(), QStringLiteral("%1 tillstånd har importerats.").arg(kApplications + 1));
    EXPECT_EQ(test::CountRows(*c, "SELECT 1 FROM \"Data\""), 3 + kApplications + 1);
    EXPECT_EQ(storedTwice(), (QStringList{QStringLiteral("Sökande 1 2"), QStringLiteral("Sökande 2 2"),
                                          QStringLiteral("Sökande 3 2")}));
    EXPECT_EQ(test::CountRows(*c, "SELECT 1 FROM \"PermitImportTaken\""), 0);
    EXPECT_TRUE(QFileInfo::exists(importDir + QStringLiteral("Done/apps.txt")));
}

// Another workstation runs over the same file while this run is between
// two applications, and ends first: it moves the file to "Done". This run
// still finds each application it had not reached taken (the other run
// left the records while this one held the folder), stores none twice and
// leaves the file the other run put in "Done" where it is; the records go
// when the last run ends. Before the hold, the first run's end removed the
// records and this run stored the rest again, then removed the file from
// "Done" before it found its own gone.
TEST_P(KilledPermitImports, TwoRunsOverOneFileAtOnceStoreEachApplicationOnceAndLeaveTheFileInDone)
{
    QByteArray bytes;
    for (int i = 1; i <= kApplications; ++i)
        bytes += QStringLiteral("ClientName=Sökande %1;Field1=Avd %1\r\n").arg(i).toUtf8();
    // Each run at each application it finished: the other runs whole at
    // the first's second application, and at the other's first.
    for (const int holdAt : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "held after application " << holdAt);
        test::Exec(*c, QStringLiteral("DELETE FROM \"Data\""));
        QFile file(importDir + QStringLiteral("apps.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        const auto other = db.open();
        ASSERT_TRUE(other);
        int committed = 0;
        bool inside = false;
        ImportRunResult second;
        PermitRunSteps() = [&](PermitRunStep step) {
            if (inside || step != PermitRunStep::ApplicationCommitted || ++committed != holdAt)
                return;
            inside = true;
            ScriptedMessages otherShown;
            second = ImportPermitFileList({QStringLiteral("apps.txt")}, importDir,
                                          test::SemicolonPermitSettings(importDir), *other,
                                          test::NewPersonRules());
            inside = false;
        };
        ScriptedMessages shown;
        const ImportRunResult first =
            ImportPermitFileList({QStringLiteral("apps.txt")}, importDir,
                                 test::SemicolonPermitSettings(importDir), *c, test::NewPersonRules());
        PermitRunSteps() = {};
        EXPECT_EQ(test::CountRows(*c, "SELECT 1 FROM \"Data\""), kApplications);
        EXPECT_EQ(storedTwice(), QStringList());
        EXPECT_EQ(first.imported, holdAt);
        EXPECT_EQ(second.imported, kApplications - holdAt);
        EXPECT_FALSE(QFileInfo::exists(importDir + QStringLiteral("apps.txt")));
        QFile done(importDir + QStringLiteral("Done/apps.txt"));
        ASSERT_TRUE(done.open(QIODevice::ReadOnly));
        EXPECT_EQ(done.readAll(), bytes);
        EXPECT_EQ(shown.lastText(),
                  QStringLiteral("%1 tillstånd har importerats.\r\n%2 tillstånd hade redan importerats och lades inte "
                                 "till igen.")
                      .arg(holdAt)
                      .arg(kApplications - holdAt));
        EXPECT_EQ(test::CountRows(*c, "SELECT 1 FROM \"PermitImportTaken\""), 0);
    }
}

// A run stopped by another workstation's lock while another run over the
// same file is between two applications leaves the file whole (that run
// still reads its bytes), its applications recorded; the other run ends
// and moves the file to "Done". Before, the stopped run cut the file, and
// the other found it changed and left the cut file in the folder, holding
// applications it had stored. The stopped run's words count the
// applications the other stored apart from its own: before, they said the
// file's applications "kunde inte importeras (2/8)" and that "De 2 ... som
// importerades" were left, though it had stored none.
TEST_P(KilledPermitImports, ARunStoppedBesideAnotherRunOverTheFileLeavesItWhole)
{
    QByteArray bytes;
    for (int i = 1; i <= kApplications; ++i)
        bytes += QStringLiteral("ClientName=Sökande %1;Field1=Avd %1\r\n").arg(i).toUtf8();
    QFile file(importDir + QStringLiteral("apps.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    const auto second = db.open();
    const auto locker = db.open();
    ASSERT_TRUE(second && locker);
    int committed = 0;
    bool inside = false;
    QString stopped;
    PermitRunSteps() = [&](PermitRunStep step) {
        if (inside || step != PermitRunStep::ApplicationCommitted || ++committed != 2)
            return;
        inside = true;
        {
            std::optional<database::TransactionScope> held;
            if (GetParam() == test::Engine::Sqlite) {
                QSqlQuery(locker->database()).exec(QStringLiteral("BEGIN IMMEDIATE"));
            } else {
                held.emplace(*locker);
                EXPECT_FALSE(database::NextCardNumber(*locker, true).isEmpty());
                EXPECT_GT(database::NextPersonID(*locker), 0);
            }
            database::ShortLockWait wait(*second, kLockWait);
            ScriptedMessages otherShown;
            ImportPermitFileList({QStringLiteral("apps.txt")}, importDir,
                                 test::SemicolonPermitSettings(importDir), *second, test::NewPersonRules());
            stopped = otherShown.lastText();
            if (!held)
                QSqlQuery(locker->database()).exec(QStringLiteral("ROLLBACK"));
        }
        inside = false;
    };
    ScriptedMessages shown;
    ImportPermitFileList({QStringLiteral("apps.txt")}, importDir, test::SemicolonPermitSettings(importDir),
                         *c, test::NewPersonRules());
    PermitRunSteps() = {};
    // Its words count what it stored (none), what the other stored and what
    // it left, adding up to the file's eight, and never call the other's
    // applications not imported.
    EXPECT_EQ(stopped, QStringLiteral("Importen av filen \"apps.txt\" stoppades.\r\n\r\n") +
                           database::LockWaitText(kLockWait) +
                           QStringLiteral("\r\n\r\nAv filens 8 tillstånd har 0 importerats av denna import, 2 hade "
                                          "redan importerats av en annan import och lades inte till igen och 6 har "
                                          "inte importerats.\r\n\r\nDe 2 tillstånd som finns i databasen har inte "
                                          "tagits bort ur filen, eftersom en annan import arbetar i importmappen "
                                          "samtidigt, men de är antecknade som importerade: importeras filen igen "
                                          "oförändrad, med samma namn och samma importinställningar, hoppas de över "
                                          "och läggs inte till en gång till. Filen ligger kvar i importmappen med "
                                          "alla sina 8 tillstånd."));
    EXPECT_EQ(test::CountRows(*c, "SELECT 1 FROM \"Data\""), kApplications);
    EXPECT_EQ(storedTwice(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(importDir + QStringLiteral("apps.txt")));
    QFile done(importDir + QStringLiteral("Done/apps.txt"));
    ASSERT_TRUE(done.open(QIODevice::ReadOnly));
    EXPECT_EQ(done.readAll(), bytes);
    EXPECT_EQ(test::CountRows(*c, "SELECT 1 FROM \"PermitImportTaken\""), 0);
}

// "apps.txt" and "APPS.txt" are two files, here of the same bytes: a killed
// run's records of "APPS.txt" pass over nothing of "apps.txt", and no run
// over "apps.txt" removes them, also in a table an earlier version made
// (its names compared without case; remade with its rows kept).
TEST_P(KilledPermitImports, RecordsAreOfTheirExactNameAlsoInATableMadeEarlier)
{
    QByteArray bytes;
    for (int i = 1; i <= kApplications; ++i)
        bytes += QStringLiteral("ClientName=Sökande %1;Field1=Avd %1\r\n").arg(i).toUtf8();
    const bool sqlite = GetParam() == test::Engine::Sqlite;
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "a table made earlier" : "a table made now");
        test::Exec(*c, QStringLiteral("DELETE FROM \"Data\""));
        QDir(importDir + QStringLiteral("Done")).removeRecursively();
        if (earlier) {
            const QString text = sqlite ? QStringLiteral("NVARCHAR(%1) COLLATE NORDIC") : QStringLiteral("VARCHAR(%1)");
            test::Exec(*c, QStringLiteral("DROP TABLE \"PermitImportTaken\""));
            test::Exec(*c, QStringLiteral("CREATE TABLE \"PermitImportTaken\" (\"FileName\" %1 NOT NULL, \"FileSize\" "
                                          "BIGINT NOT NULL, \"Stamp\" %2 NOT NULL, \"ReadAs\" %1 NOT NULL, \"Place\" "
                                          "INTEGER NOT NULL, \"CardID\" INTEGER)")
                               .arg(text.arg(255), text.arg(64)));
            test::Exec(*c, QStringLiteral("CREATE UNIQUE INDEX \"PermitImportTaken_Key\" ON \"PermitImportTaken\" "
                                          "(\"Place\", \"FileName\", \"Stamp\", \"ReadAs\", \"FileSize\")"));
            c->refreshCatalogue();
        }
        for (const QString &name : {QStringLiteral("APPS.txt"), QStringLiteral("apps.txt")}) {
            QFile file(importDir + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        }
        const QByteArray told = runChild(PermitRunStep::ApplicationCommitted, 3, 0, QStringLiteral("APPS.txt"));
        ASSERT_TRUE(told.contains("killed at ApplicationCommitted")) << told.toStdString();

        ScriptedMessages shown;
        ImportPermitFileList({QStringLiteral("apps.txt"), QStringLiteral("APPS.txt")}, importDir,
                             test::SemicolonPermitSettings(importDir), *c, test::NewPersonRules());
        EXPECT_EQ(shown.lastText(), QStringLiteral("%1 tillstånd har importerats.\r\n3 tillstånd hade redan importerats "
                                                   "och lades inte till igen.")
                                        .arg(2 * kApplications - 3));
        QSqlQuery q(c->database());
        q.exec(QStringLiteral("SELECT COUNT(*) FROM \"Data\" GROUP BY \"ClientName\" HAVING COUNT(*) <> 2"));
        EXPECT_FALSE(q.next()) << "a name stored " << q.value(0).toInt() << " times";
        EXPECT_EQ(test::CountRows(*c, "SELECT 1 FROM \"Data\""), 2 * kApplications);
        EXPECT_TRUE(QFileInfo::exists(importDir + QStringLiteral("Done/apps.txt")));
        EXPECT_TRUE(QFileInfo::exists(importDir + QStringLiteral("Done/APPS.txt")));
        EXPECT_EQ(test::CountRows(*c, "SELECT 1 FROM \"PermitImportTaken\""), 0);
    }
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
                                                         test::SemicolonPermitSettings(importDir),
                                                         *clerk.connection(), test::NewPersonRules());
        EXPECT_TRUE(run.anyFailed);
        ASSERT_EQ(shown.shown().size(), 1u);
        EXPECT_EQ(shown.lastText(),
                  QStringLiteral("Inga tillstånd har importerats: tabellen PermitImportTaken, där importen antecknar vad "
                                 "den tagit, kunde inte skrivas. Inloggningen %1 har inte behörighet till detta i "
                                 "databasen %2.\r\n\r\nEn administratör ger inloggningen samma rättigheter på den som "
                                 "på Data (GRANT SELECT, INSERT, UPDATE, DELETE ON \"PermitImportTaken\" TO %1;).")
                      .arg(role, clerk.connection()->details().databaseName));
        EXPECT_EQ(shown.shown().front().icon(), MbIconWarning);
    }
    EXPECT_EQ(test::CountRows(*c, "SELECT 1 FROM \"Data\""), 0);
    QFile left(importDir + QStringLiteral("apps.txt"));
    ASSERT_TRUE(left.open(QIODevice::ReadOnly));
    EXPECT_EQ(left.readAll(), bytes);
    const auto admin = db.open();
    test::Exec(*admin, QStringLiteral("DROP OWNED BY %1").arg(role));
    test::Exec(*admin, QStringLiteral("DROP ROLE %1").arg(role));
}

// On PostgreSQL the table belongs to the login that made it; every other
// login that may store cards may record them too. One that may not make
// it (no right to create in the schema) is told so in the program's words,
// naming the login and what an administrator runs, under the warning icon.
TEST_P(KilledPermitImports, EveryLoginThatMayStoreCardsMayRecordWhatWasTaken)
{
    if (GetParam() == test::Engine::Sqlite)
        GTEST_SKIP() << "a SQLite file's rights are those of the file, the cards' as much as the table's";
    const QString suffix = QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const QString maker = QStringLiteral("vx_maker_") + suffix;
    const QString clerk = QStringLiteral("vx_clerk_") + suffix;
    const auto admin = db.open();
    ASSERT_TRUE(admin);
    test::Exec(*admin, QStringLiteral("DROP TABLE \"PermitImportTaken\""));
    for (const QString &role : {maker, clerk}) {
        test::Exec(*admin, QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'pw'").arg(role));
        test::Exec(*admin, QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1")
                               .arg(role));
        test::Exec(*admin, QStringLiteral("GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO %1").arg(role));
    }
    const auto import = [&](const QString &role, const QString &name) {
        QFile file(importDir + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("ClientName=%1;Field1=A\r\n").arg(name).toUtf8());
        file.close();
        database::CardDatabase login;
        login.databaseName = db.setting;
        login.databaseUserId = role;
        login.databasePassword = QStringLiteral("pw");
        EXPECT_TRUE(login.OpenCardDatabase(false)) << messages.lastText().toStdString();
        return ImportPermitFileList({name}, importDir, test::SemicolonPermitSettings(importDir),
                                    *login.connection(), test::NewPersonRules());
    };
    {
        ScriptedMessages shown;
        EXPECT_TRUE(import(clerk, QStringLiteral("first.txt")).anyFailed);
        ASSERT_EQ(shown.shown().size(), 1u);
        const QString text = shown.lastText();
        EXPECT_EQ(shown.shown().front().icon(), MbIconWarning);
        EXPECT_TRUE(text.startsWith(QStringLiteral("Inga tillstånd har importerats: tabellen PermitImportTaken, där "
                                                   "importen antecknar vad den tagit, kunde inte skapas. Inloggningen "
                                                   "%1 har inte behörighet till detta i databasen ")
                                        .arg(clerk)))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("GRANT CREATE ON SCHEMA public TO %1;").arg(clerk))) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1String("CREATE TABLE"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1String("42501"))) << text.toStdString();
    }
    test::Exec(*admin, QStringLiteral("GRANT CREATE ON SCHEMA public TO %1").arg(maker));
    for (const QString &role : {maker, clerk}) {
        SCOPED_TRACE(role.toStdString());
        ScriptedMessages shown;
        const ImportRunResult run = import(role, role + QStringLiteral(".txt"));
        EXPECT_FALSE(run.anyFailed) << shown.lastText().toStdString();
        EXPECT_EQ(run.imported, 1);
        EXPECT_TRUE(QFileInfo::exists(importDir + QStringLiteral("Done/") + role + QStringLiteral(".txt")));
    }
    EXPECT_EQ(test::CountRows(*c, "SELECT 1 FROM \"Data\""), 2);
    test::Exec(*admin, QStringLiteral("DROP OWNED BY %1, %2").arg(maker, clerk));
    test::Exec(*admin, QStringLiteral("DROP ROLE %1").arg(maker));
    test::Exec(*admin, QStringLiteral("DROP ROLE %1").arg(clerk));
}

// A login that may read the cards but not store them is told that alone,
// whether the table is there (its owner shared the read right) or missing
// and the login may not make it: no grant on the table is advised, which
// would give the login more on it than it has on "Data". Before, it was
// told to be given SELECT, INSERT, UPDATE, DELETE on the table, or the
// right to create in the schema.
TEST_P(KilledPermitImports, ALoginThatMayNotStoreCardsIsToldThatAlone)
{
    if (GetParam() == test::Engine::Sqlite)
        GTEST_SKIP() << "a SQLite file's rights are those of the file, the cards' as much as the table's";
    const QString role =
        QStringLiteral("vx_reader_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const auto admin = db.open();
    ASSERT_TRUE(admin);
    test::Exec(*admin, QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'reader'").arg(role));
    test::Exec(*admin, QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1").arg(role));
    QFile file(importDir + QStringLiteral("apps.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("ClientName=Ann;Field1=A\r\n");
    file.close();
    for (const bool tableThere : {true, false}) {
        SCOPED_TRACE(tableThere ? "the table there" : "the table missing");
        if (!tableThere)
            test::Exec(*admin, QStringLiteral("DROP TABLE \"PermitImportTaken\""));
        database::CardDatabase reader;
        reader.databaseName = db.setting;
        reader.databaseUserId = role;
        reader.databasePassword = QStringLiteral("reader");
        ASSERT_TRUE(reader.OpenCardDatabase(false)) << messages.lastText().toStdString();
        ScriptedMessages shown;
        const ImportRunResult run = ImportPermitFileList({QStringLiteral("apps.txt")}, importDir,
                                                         test::SemicolonPermitSettings(importDir),
                                                         *reader.connection(), test::NewPersonRules());
        EXPECT_TRUE(run.anyFailed);
        ASSERT_EQ(shown.shown().size(), 1u);
        EXPECT_EQ(shown.lastText(), QStringLiteral("Inga tillstånd har importerats: inloggningen %1 har inte behörighet "
                                                   "att lagra kort i databasen %2.")
                                        .arg(role, reader.connection()->details().databaseName));
        EXPECT_EQ(shown.shown().front().icon(), MbIconWarning);
    }
    EXPECT_EQ(test::CountRows(*c, "SELECT 1 FROM \"Data\""), 0);
    EXPECT_TRUE(QFileInfo::exists(importDir + QStringLiteral("apps.txt")));
    test::Exec(*admin, QStringLiteral("DROP OWNED BY %1").arg(role));
    test::Exec(*admin, QStringLiteral("DROP ROLE %1").arg(role));
}

INSTANTIATE_ON_ENGINES(KilledPermitImports);

} // namespace
