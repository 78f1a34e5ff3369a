#include "database/cards/card_numbers.h"
#include "database/cards/person_matching.h"
#include "database/connection/transaction_scope.h"
#include "exchange/permit_import/permit_hold_wait.h"
#include "exchange/permit_import/permit_import_files.h"
#include "exchange/permit_import/permit_import_hold.h"
#include "exchange/permit_import/permit_import_run.h"
#include "exchange/permit_import/permit_run_steps.h"
#include "foundation/messages/message_sink.h"
#include "foundation/progress/progress_dialog.h"
#include "tests/common/temp_dir.h"
#include "tests/common/thread_user.h"
#include "tests/database/card_db_fixture.h"
#include "tests/exchange/permit_import/permit_child.h"
#include "tests/exchange/permit_import/permit_run_inputs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace vantix;
using namespace vantix::exchange;

// How the import holds its folder against runs of other system accounts,
// other folders over the same database, a hold file made again, and a run
// that holds the folder alone.
namespace folder_holds {

constexpr int kEight = 8;

QByteArray applicationsOf(const QString &who, int n)
{
    QByteArray bytes;
    for (int i = 1; i <= n; ++i)
        bytes += QStringLiteral("ClientName=%1 %2;Field1=Avd %2\r\n").arg(who).arg(i).toUtf8();
    return bytes;
}

// Root again on this thread for a while, inside a ThreadAsOtherUser.
class ThreadAsRootAgain
{
public:
    ThreadAsRootAgain()
    {
        EXPECT_EQ(::syscall(SYS_setresuid, 0, 0, 0), 0);
        EXPECT_EQ(::syscall(SYS_setresgid, 0, 0, 0), 0);
    }
    ~ThreadAsRootAgain()
    {
        ::syscall(SYS_setresgid, test::kOtherUser, test::kOtherUser, 0);
        ::syscall(SYS_setresuid, test::kOtherUser, test::kOtherUser, 0);
    }
};

class PermitFolderHolds : public test::CardDbTest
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
    void TearDown() override
    {
        PermitRunSteps() = {};
        ImportHoldLockCall() = {};
    }

    ImportRunResult run(const QStringList &files, database::DbConnection *connection = nullptr,
                        const QString &folder = {})
    {
        const QString dir = folder.isEmpty() ? importDir : folder;
        return ImportPermitFileList(files, dir, test::SemicolonPermitSettings(dir),
                                    connection ? *connection : *c, test::NewPersonRules());
    }
    void write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QByteArray bytesOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }
    QString holdPath() const { return importDir + QLatin1String(kImportHoldFile); }
    QString holdToken() { return QString::fromLatin1(bytesOf(holdPath())).trimmed(); }
    // "name count" of every name stored more than once.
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
    int cards() { return test::CountRows(*c, "SELECT 1 FROM \"Data\""); }
    int records() { return test::CountRows(*c, "SELECT 1 FROM \"PermitImportTaken\""); }
    void startOver()
    {
        test::Exec(*c, QStringLiteral("DELETE FROM \"Data\""));
        test::Exec(*c, QStringLiteral("DELETE FROM \"PermitImportTaken\""));
        QDir(importDir + QStringLiteral("Done")).removeRecursively();
        QFile::remove(holdPath());
    }
    // The folders another system account writes in: the import folder
    // open to everyone, and the SQLite database's folder (its journal).
    void openToEveryone()
    {
        for (const QString &path : {project.path(), importDir, db.dir().path()})
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0777), 0) << path.toStdString();
        if (GetParam() == test::Engine::Sqlite) {
            ASSERT_EQ(::chmod(QFile::encodeName(db.setting).constData(), 0666), 0);
        }
    }

    test::TempDir project;
    QString importDir;
};

// A second system account imports the folder beside the first: it holds
// the folder too, so that the first, ending while the second still runs,
// leaves the records the second relies on. Its hold is a shared one on a
// file made writable for everyone who may write the folder, or, where the
// file is one it may only read (made 0644 by another account), a shared
// one on a read-only descriptor, taken read-write at its end once the
// file's owner opened it to the folder. Before, the second account could
// not open the file, held nothing, and the first run removed the records
// at its end: the second stored the first's six applications again.
TEST_P(PermitFolderHolds, TwoSystemAccountsOverOneFolderStoreEachApplicationOnce)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a second system account needs a test run as root";
    const QByteArray bytes = applicationsOf(QStringLiteral("Sökande"), kEight);
    for (const bool mayOnlyRead : {false, true}) {
        SCOPED_TRACE(mayOnlyRead ? "a hold file the second account may only read" : "a hold file made now");
        startOver();
        openToEveryone();
        write(importDir + QStringLiteral("apps.txt"), bytes);
        {
            // The first account's run over nothing makes the hold file.
            ScriptedMessages made;
            run({});
        }
        struct stat made = {};
        ASSERT_EQ(::stat(QFile::encodeName(holdPath()).constData(), &made), 0);
        EXPECT_EQ(made.st_mode & 0777, 0666u) << "open to all who may write the folder";
        if (mayOnlyRead) {
            ASSERT_EQ(::chmod(QFile::encodeName(holdPath()).constData(), 0644), 0);
        }
        const auto second = db.open();
        ASSERT_TRUE(second);
        ImportRunResult first;
        int committed = 0;
        PermitRunSteps() = [&](PermitRunStep step) {
            if (step != PermitRunStep::ApplicationCommitted || ++committed != 2)
                return;
            // The first account's run, to its end, while the second's is
            // between two applications.
            const ThreadAsRootAgain root;
            ScriptedMessages firstShown;
            first = run({QStringLiteral("apps.txt")});
        };
        ImportRunResult other;
        {
            const test::ThreadAsOtherUser asOther;
            ASSERT_EQ(asOther.problem(), QString());
            ScriptedMessages otherShown;
            other = run({QStringLiteral("apps.txt")}, second.get());
        }
        PermitRunSteps() = {};
        EXPECT_EQ(cards(), kEight);
        EXPECT_EQ(storedTwice(), QStringList());
        EXPECT_EQ(first.imported, kEight - 2);
        EXPECT_EQ(other.imported, 2);
        EXPECT_EQ(other.passedOver, kEight - 2);
        EXPECT_FALSE(QFileInfo::exists(importDir + QStringLiteral("apps.txt")));
        EXPECT_EQ(bytesOf(importDir + QStringLiteral("Done/apps.txt")), bytes);
        // The second run ended last, alone, and removed the records.
        EXPECT_EQ(records(), 0);
    }
}

// The hold file removed while a run holds it (a user, a plug-in that
// empties the folder), and made again: by another run that starts then,
// or by this run before its next application, with the folder's token.
// Both runs hold the file at the path, so the first to end leaves the
// records to the other, and what the first run recorded under the old
// token goes with the new one. Before, the first run held the removed
// file alone at its end and removed the records the other still needed,
// which stored the first's applications again.
TEST_P(PermitFolderHolds, AHoldFileMadeAgainWhileARunHoldsItIsTheOneEveryRunHolds)
{
    const QByteArray bytes = applicationsOf(QStringLiteral("Sökande"), kEight);
    for (const bool byAnotherRun : {true, false}) {
        SCOPED_TRACE(byAnotherRun ? "made again by another run" : "made again by this run");
        startOver();
        write(importDir + QStringLiteral("apps.txt"), bytes);
        std::optional<test::PermitChild> second;
        QString tokenBefore;
        int committed = 0;
        const auto startSecond = [&] {
            second.emplace(db, test::PermitChildRun{importDir, QStringLiteral("apps.txt"), -1, 0, 0, 1});
            ASSERT_TRUE(second->waitPaused()) << second->finish().toStdString() << second->errors().toStdString();
        };
        PermitRunSteps() = [&](PermitRunStep step) {
            if (step != PermitRunStep::ApplicationCommitted)
                return;
            ++committed;
            if (committed == 2) {
                tokenBefore = holdToken();
                ASSERT_TRUE(QFile::remove(holdPath()));
                if (byAnotherRun)
                    startSecond();
            } else if (committed == 3 && !byAnotherRun) {
                startSecond();
            }
        };
        ScriptedMessages shown;
        const ImportRunResult first = run({QStringLiteral("apps.txt")});
        PermitRunSteps() = {};
        ASSERT_TRUE(second);
        EXPECT_EQ(records(), kEight) << "the records were removed while the other run needed them";
        second->goOn();
        const QByteArray told = second->finish();
        EXPECT_TRUE(told.contains("ended")) << told.toStdString() << second->errors().toStdString();
        EXPECT_EQ(cards(), kEight);
        EXPECT_EQ(storedTwice(), QStringList());
        EXPECT_EQ(first.imported, kEight - 1);
        EXPECT_EQ(bytesOf(importDir + QStringLiteral("Done/apps.txt")), bytes);
        EXPECT_EQ(records(), 0);
        EXPECT_EQ(holdToken().size(), 32);
        if (!byAnotherRun) {
            EXPECT_EQ(holdToken(), tokenBefore);
        }
    }
}

// Two workstations, each with its import folder under its own project
// folder (the same relative path), over one database: a run killed in one
// folder leaves its records, a run in the other folder to its end removes
// only its own, and neither touches records that name no folder. Before,
// the other folder's run removed every record whose file it did not hold,
// and the first folder's next run stored the killed run's applications
// again.
TEST_P(PermitFolderHolds, TwoImportFoldersOverOneDatabaseKeepEachOthersRecords)
{
    test::TempDir otherProject;
    const QString otherDir = otherProject.path() + QStringLiteral("/Import/");
    QDir().mkpath(otherDir);
    write(importDir + QStringLiteral("apps.txt"), applicationsOf(QStringLiteral("Björn"), kEight));
    write(otherDir + QStringLiteral("apps.txt"), applicationsOf(QStringLiteral("Anna"), kEight));

    test::PermitChild killed(db, {importDir, QStringLiteral("apps.txt"), int(PermitRunStep::ApplicationCommitted), 3, 0, 0});
    killed.finish();
    ASSERT_TRUE(killed.killed()) << killed.errors().toStdString();
    ASSERT_EQ(records(), 3);
    // A record an earlier version made, naming no folder.
    test::Exec(*c, QStringLiteral("INSERT INTO \"PermitImportTaken\" (\"FileName\", \"FileSize\", \"Stamp\", "
                                  "\"ReadAs\", \"Place\", \"CardID\") VALUES ('old.txt', 10, 'x', 'text', 0, -1)"));

    ScriptedMessages shown;
    EXPECT_EQ(run({QStringLiteral("apps.txt")}, nullptr, otherDir).imported, kEight);
    EXPECT_TRUE(QFileInfo::exists(otherDir + QStringLiteral("Done/apps.txt")));
    EXPECT_EQ(records(), 3 + 1);
    const ImportRunResult again = run({QStringLiteral("apps.txt")});
    EXPECT_EQ(again.passedOver, 3);
    EXPECT_EQ(again.imported, kEight - 3);
    EXPECT_EQ(cards(), 2 * kEight);
    EXPECT_EQ(storedTwice(), QStringList());
    EXPECT_EQ(test::CountRows(*c, "SELECT 1 FROM \"PermitImportTaken\" WHERE \"FileName\" = 'old.txt'"), 1);
    EXPECT_EQ(records(), 1);
}

// A file the run that ends alone cannot read (another account's 0600 file,
// a passing read error on a network folder) keeps its records: the next
// run that can read it passes over what a killed run stored. Before, the
// clean-up read no stamp, found nothing matching and removed them.
TEST_P(PermitFolderHolds, AFileThatCannotBeReadAtTheCleanUpKeepsItsRecords)
{
    openToEveryone();
    const QString apps = importDir + QStringLiteral("apps.txt");
    write(apps, applicationsOf(QStringLiteral("Sökande"), kEight));
    write(importDir + QStringLiteral("more.txt"), applicationsOf(QStringLiteral("Mer"), 1));
    test::PermitChild killed(db, {importDir, QStringLiteral("apps.txt"), int(PermitRunStep::ApplicationCommitted), 3, 0, 0});
    killed.finish();
    ASSERT_TRUE(killed.killed()) << killed.errors().toStdString();
    ASSERT_EQ(records(), 3);

    // Root reads every file: the run that cleans up is another account's.
    const bool root = ::geteuid() == 0;
    ASSERT_EQ(::chmod(QFile::encodeName(apps).constData(), root ? 0600 : 0), 0);
    {
        const test::ThreadAsOtherUser asOther;
        ASSERT_EQ(asOther.problem(), QString());
        QFile unreadable(apps);
        ASSERT_FALSE(unreadable.open(QIODevice::ReadOnly)) << "the file is readable to the run that cleans up";
        ScriptedMessages shown;
        EXPECT_EQ(run({QStringLiteral("more.txt")}).imported, 1);
    }
    EXPECT_EQ(records(), 3);
    ASSERT_EQ(::chmod(QFile::encodeName(apps).constData(), 0644), 0);
    ScriptedMessages shown;
    const ImportRunResult again = run({QStringLiteral("apps.txt")});
    EXPECT_EQ(again.passedOver, 3);
    EXPECT_EQ(cards(), kEight + 1);
    EXPECT_EQ(storedTwice(), QStringList());
    EXPECT_EQ(records(), 0);
}

// Another run holds the folder alone (its clean-up, or a cut) while a run
// starts: the run waits in tries at most the database's lock wait, in the
// progress window with "Avbryt", then says another import is cleaning up
// and imports nothing; "Avbryt" ends the wait at once, nothing imported.
// The waits are counted, not timed, and "Avbryt" is clicked once the window
// shows the second wait. Before, the run waited in one call without end in
// the window's thread (here until the other let go after thirty seconds)
// and then imported.
TEST_P(PermitFolderHolds, ARunThatFindsTheFolderHeldAloneWaitsAtMostTheLockWaitAndMayBeCancelled)
{
    const QByteArray bytes = applicationsOf(QStringLiteral("Sökande"), 1);
    write(importDir + QStringLiteral("apps.txt"), bytes);
    {
        ScriptedMessages made;
        run({});
    }
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "waited out");
        // The other run: the hold file taken alone, let go when told or
        // after thirty seconds.
        std::atomic<bool> letGo = false;
        std::atomic<int> held = 0; // 1 held, -1 not
        std::thread other([&] {
            const int fd = ::open(QFile::encodeName(holdPath()).constData(), O_RDWR | O_CLOEXEC);
            struct flock lock = {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            held = fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 1 : -1;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!letGo && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (fd >= 0)
                ::close(fd);
        });
        while (held == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(held, 1);
        int waits = 0;
        QString shownWhileWaiting;
        ImportHoldLockCall() = [&](int fd, int command, struct flock *lock) {
            const int result = ::fcntl(fd, command, lock);
            if (result != 0 && lock->l_type == F_RDLCK && (errno == EAGAIN || errno == EACCES)) {
                const int error = errno;
                if (++waits == 2 && dlgProgress() && dlgProgress()->isVisible() &&
                    dlgProgress()->btAbort->isVisible()) {
                    shownWhileWaiting = dlgProgress()->lStat->text() + QLatin1Char('|') + dlgProgress()->btAbort->text();
                    // The click reaches the button through the event loop the wait runs.
                    if (cancel)
                        QTimer::singleShot(0, [] {
                            if (dlgProgress())
                                QTest::mouseClick(dlgProgress()->btAbort, Qt::LeftButton);
                        });
                }
                errno = error;
            }
            return result;
        };
        // The lock wait in force: the whole one, or a second.
        std::optional<database::ShortLockWait> second;
        if (!cancel)
            second.emplace(*c, 1000);
        ScriptedMessages shown;
        const ImportRunResult result = run({QStringLiteral("apps.txt")});
        second.reset();
        ImportHoldLockCall() = {};
        letGo = true;
        other.join();

        EXPECT_TRUE(result.anyFailed);
        EXPECT_EQ(result.imported, 0);
        EXPECT_EQ(cards(), 0);
        EXPECT_EQ(bytesOf(importDir + QStringLiteral("apps.txt")), bytes);
        EXPECT_EQ(shownWhileWaiting, QStringLiteral("Väntar på en annan import som städar i importmappen...|Avbryt"));
        EXPECT_GE(waits, 2);
        if (cancel) {
            // The whole lock wait is fifty tries.
            EXPECT_EQ(waits, 2);
            EXPECT_TRUE(shown.shown().empty()) << shown.lastText().toStdString();
        } else {
            EXPECT_LE(waits, 1000 / kHoldTryMilliseconds + 2);
            ASSERT_EQ(shown.shown().size(), 1u);
            EXPECT_EQ(shown.lastText(), QStringLiteral("Inga tillstånd har importerats: en annan import höll "
                                                       "importmappen ensam i mer än 1 sekunder medan den städade där. "
                                                       "Försök igen om en stund."));
            EXPECT_EQ(shown.shown().front().icon(), MbIconWarning);
        }
        EXPECT_TRUE(!dlgProgress() || !dlgProgress()->isVisible());
    }
    // Once the other let go, the file imports.
    ScriptedMessages shown;
    EXPECT_EQ(run({QStringLiteral("apps.txt")}).imported, 1);
}

// Where no hold can be taken (a file system without locks), a file not
// imported whole is left whole, its words saying why, and the run says so
// once; no record is removed. Before, the words said another import
// worked in the folder when none did, and a run that left no file said
// nothing of it.
TEST_P(PermitFolderHolds, TheWordsWhenNoHoldCouldBeTakenSayWhyOnce)
{
    ImportHoldLockCall() = [](int, int, struct flock *) {
        errno = ENOLCK;
        return -1;
    };
    const QByteArray bad = "ClientName=Ann;Field1=A\r\nClientName=Bo;ValidTo=inget datum\r\nClientName=Cid;Field1=C\r\n";
    write(importDir + QStringLiteral("bad.txt"), bad);
    {
        ScriptedMessages shown({IdNo});
        EXPECT_EQ(run({QStringLiteral("bad.txt")}).imported, 2);
        ASSERT_EQ(shown.shown().size(), 2u);
        EXPECT_TRUE(shown.shown()[0].text.contains(
            QStringLiteral("\r\n\r\nDe 2 tillstånd som importerades har inte tagits bort ur filen, eftersom importmappen "
                           "inte kunde låsas (dess filsystem tar inga lås), så att importen inte kan se om en annan "
                           "import arbetar i den, men de är antecknade som importerade: importeras filen igen "
                           "oförändrad, med samma namn och samma importinställningar, hoppas de över och läggs inte "
                           "till en gång till.\r\n\r\nVill du flytta filen till ")))
            << shown.shown()[0].text.toStdString();
        EXPECT_EQ(shown.lastText(), QStringLiteral("2 tillstånd har importerats."));
    }
    EXPECT_EQ(bytesOf(importDir + QStringLiteral("bad.txt")), bad);
    EXPECT_EQ(records(), 2);

    write(importDir + QStringLiteral("good.txt"), applicationsOf(QStringLiteral("God"), 1));
    ScriptedMessages shown;
    EXPECT_EQ(run({QStringLiteral("good.txt")}).imported, 1);
    EXPECT_TRUE(QFileInfo::exists(importDir + QStringLiteral("Done/good.txt")));
    EXPECT_EQ(shown.lastText(),
              QStringLiteral("1 tillstånd har importerats.\r\n\r\nImportmappen kunde inte låsas (dess filsystem tar inga "
                             "lås), så att importen inte kunde se om en annan import arbetade i den: filer som inte "
                             "importerades helt har lämnats hela, och anteckningarna om vad som importerats har inte "
                             "tagits bort."));
    EXPECT_EQ(records(), 3);
}

// Another workstation's lock stops a run at its third application: the run
// cuts the file holding the folder alone, then shares it again before its
// box, so that a run started while the box is open takes its hold at once.
// Before, the folder stayed held alone while the box was open, and every
// other run waited for it.
TEST_P(PermitFolderHolds, ARunStoppedByALockSharesTheFolderBeforeItsBox)
{
    write(importDir + QStringLiteral("apps.txt"), applicationsOf(QStringLiteral("Sökande"), 5));
    const auto locker = db.open();
    ASSERT_TRUE(locker);
    std::optional<database::TransactionScope> held;
    std::optional<database::ShortLockWait> wait;
    int committed = 0;
    PermitRunSteps() = [&](PermitRunStep step) {
        if (step != PermitRunStep::ApplicationCommitted || ++committed != 2)
            return;
        if (GetParam() == test::Engine::Sqlite) {
            test::Exec(*locker, QStringLiteral("BEGIN IMMEDIATE"));
        } else {
            held.emplace(*locker);
            EXPECT_FALSE(database::NextCardNumber(*locker, true).isEmpty());
            EXPECT_GT(database::NextPersonID(*locker), 0);
        }
        wait.emplace(*c, 300);
    };
    ScriptedMessages scripted;
    QStringList told;
    QString holdWhileShown;
    SetMessageHandler([&](const MessageRequest &request) {
        // What another run's hold finds while the box is open.
        const int fd = ::open(QFile::encodeName(holdPath()).constData(), O_RDONLY | O_CLOEXEC);
        struct flock lock = {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        holdWhileShown = fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? QStringLiteral("shared")
                                                                          : QStringLiteral("held alone");
        if (fd >= 0)
            ::close(fd);
        told << request.text;
        return int(IdOk);
    });
    const ImportRunResult result = run({QStringLiteral("apps.txt")});
    PermitRunSteps() = {};
    wait.reset();
    if (held)
        held.reset();
    else
        test::Exec(*locker, QStringLiteral("ROLLBACK"));
    EXPECT_EQ(result.imported, 2);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().contains(QStringLiteral("De 2 tillstånd som importerades har tagits bort ur filen.")))
        << told.first().toStdString();
    EXPECT_EQ(holdWhileShown, QStringLiteral("shared"));
    EXPECT_EQ(bytesOf(importDir + QStringLiteral("apps.txt")), applicationsOf(QStringLiteral("Sökande"), 5).mid(
                                                                  applicationsOf(QStringLiteral("Sökande"), 2).size()));
}

// The run that ends alone removes the records of its files gone from the
// folder; beside another workstation's lock each removal waits the
// database's lock wait, and the first refused is told in the lock's words
// after the counts, the records left for a later run, which removes them.
// Before, a refused removal was not told.
TEST_P(PermitFolderHolds, ACleanUpBesideALockWaitsTheLockWaitAndSaysSo)
{
    write(importDir + QStringLiteral("apps.txt"), applicationsOf(QStringLiteral("Sökande"), 3));
    const auto locker = db.open();
    ASSERT_TRUE(locker);
    std::optional<database::ShortLockWait> wait;
    PermitRunSteps() = [&](PermitRunStep step) {
        if (step != PermitRunStep::FileMoved)
            return;
        // The records' rows held by another workstation's transaction.
        test::Exec(*locker, QStringLiteral("BEGIN"));
        if (GetParam() == test::Engine::Sqlite)
            test::Exec(*locker, QStringLiteral("DELETE FROM \"Images\" WHERE 1 = 0"));
        else
            test::Exec(*locker, QStringLiteral("SELECT 1 FROM \"PermitImportTaken\" FOR UPDATE"));
        wait.emplace(*c, 300);
    };
    {
        ScriptedMessages shown;
        EXPECT_EQ(run({QStringLiteral("apps.txt")}).imported, 3);
        PermitRunSteps() = {};
        EXPECT_EQ(shown.lastText(),
                  QStringLiteral("3 tillstånd har importerats.\r\n\r\nAnteckningarna om vad som importerats ur filer "
                                 "som inte längre finns i importmappen kunde inte tas bort nu: ") +
                      database::LockWaitText(300) + QStringLiteral(" En senare import tar bort dem."));
        wait.reset();
        test::Exec(*locker, QStringLiteral("ROLLBACK"));
    }
    EXPECT_EQ(records(), 3);
    ScriptedMessages shown;
    run({});
    EXPECT_EQ(records(), 0);
}

INSTANTIATE_ON_ENGINES(PermitFolderHolds);

} // namespace folder_holds
