#include "database/connection/sqlite_source.h"
#include "exchange/import/import_settings.h"
#include "exchange/import/import_wizard.h"
#include "exchange/import/import_wizard_dialog.h"
#include "exchange/import_sources/import_source.h"
#include "foundation/files/file_lock.h"
#include "foundation/messages/message_sink.h"
#include "tests/common/temp_dir.h"
#include "tests/common/tmpdir_guard.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>

#include <sqlite3.h>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// A SQLite source whose writer was killed inside a transaction, leaving a
// hot journal beside the file: read as it was last committed, on page 1
// and when the import runs its query, and the user's file and journal left
// byte for byte as the crash left them.
using namespace vantix;
using namespace vantix::exchange;

namespace hot_journal {

constexpr int kRows = 3000;

// Runs SQL on the file through SQLite itself; false on any error.
bool runSql(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    bool done = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK &&
                sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return done;
}

// What the rows hold, in their order.
QByteArray checksum(const std::vector<QStringList> &rows)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QStringList &row : rows)
        hash.addData(row.join('|').toUtf8() + '\n');
    return hash.result().toHex();
}

// The rows and integrity of the file as SQLite reads it for a writer (which
// rolls a hot journal back first), from a copy so that the file stays.
std::pair<QByteArray, QString> committed(const QString &path, const TempDir &scratch)
{
    const QString copy = scratch.filePath("committed.sqlite");
    QFile::remove(copy);
    QFile::remove(copy + "-journal");
    EXPECT_TRUE(QFile::copy(path, copy));
    if (QFile::exists(path + "-journal")) {
        EXPECT_TRUE(QFile::copy(path + "-journal", copy + "-journal"));
    }
    sqlite3 *db = nullptr;
    EXPECT_EQ(sqlite3_open(QFile::encodeName(copy).constData(), &db), SQLITE_OK);
    std::vector<QStringList> rows;
    QString integrity;
    sqlite3_exec(
        db, "SELECT nr, name FROM t ORDER BY nr",
        [](void *out, int n, char **values, char **) {
            QStringList row;
            for (int i = 0; i < n; ++i)
                row << QString::fromUtf8(values[i] ? values[i] : "");
            static_cast<std::vector<QStringList> *>(out)->push_back(row);
            return 0;
        },
        &rows, nullptr);
    sqlite3_exec(
        db, "PRAGMA integrity_check",
        [](void *out, int, char **values, char **) {
            *static_cast<QString *>(out) += QString::fromUtf8(values[0]);
            return 0;
        },
        &integrity, nullptr);
    sqlite3_close(db);
    return {checksum(rows), integrity};
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A writer that changes every row with a cache too small to keep the
// changes, so that they reach the file, and is killed before it commits.
void crashWriter(const QString &path)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sqlite3 *db = nullptr;
        if (sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK &&
            sqlite3_exec(db, "PRAGMA cache_size=2; BEGIN; UPDATE t SET name = 'gone ' || name, nr = -nr",
                         nullptr, nullptr, nullptr) == SQLITE_OK)
            ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer failed before its kill";
    ASSERT_GT(QFileInfo(path + "-journal").size(), 0);
}

// Another process opens the file to write, which rolls its hot journal
// back first, then begins a change of the first thousand rows and is killed
// inside it: the file then holds other uncommitted pages and another hot
// journal. False when SQLite refused it the rollback.
bool rollBackAndCrashAgain(const QString &path)
{
    const pid_t child = fork();
    if (child == 0) {
        sqlite3 *db = nullptr;
        if (sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK &&
            sqlite3_exec(db,
                         "PRAGMA cache_size=2; BEGIN; UPDATE t SET name = 'again ' || name WHERE nr <= 1000",
                         nullptr, nullptr, nullptr) == SQLITE_OK)
            ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status);
}

// The journal's modification time moved on, as any write to it moves it.
void touch(const QString &path, int seconds)
{
    timespec times[2] = {{0, UTIME_OMIT}, {1700000000 + seconds, 0}};
    EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

class HotJournalSource : public testing::Test
{
protected:
    void SetUp() override
    {
        path = dir.filePath("kort.sqlite");
        const QByteArray made =
            "CREATE TABLE t (nr INTEGER PRIMARY KEY, name TEXT); WITH RECURSIVE n(i) AS "
            "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            QByteArray::number(kRows) +
            ") INSERT INTO t SELECT i, printf('Person %05d with a longer name', i) FROM n";
        ASSERT_TRUE(runSql(path, made.constData()));
        before = committed(path, scratch);
        ASSERT_EQ(before.second, "ok");
    }
    void TearDown() override
    {
        FreeImportDataWizard();
        database::SetSqliteSourceCopyHook({});
        SetFileLockFunction({});
    }

    QString refusal(const QString &journal, const QString &cause) const
    {
        return "Datakällan " + path +
               " kan inte läsas: den som sist skrev i den avbröts mitt i en ändring, som måste "
               "ångras från journalfilen " +
               journal + "-journal innan den kan läsas, " + cause + ".";
    }

    // The rows of the query as the import reads them.
    static QByteArray readRows(ImportSource &source, const QString &sql, SourceError *error)
    {
        if (!source.openQuery(sql, error))
            return {};
        std::vector<QStringList> rows;
        while (source.query()->next())
            rows.push_back({source.query()->value(0).toString(), source.query()->value(1).toString()});
        return rows.size() == std::size_t(kRows) ? checksum(rows)
                                                 : QByteArray("rows: ") + QByteArray::number(rows.size());
    }

    QString settings() const
    {
        return "Database=" + path +
               "\r\nTable=t\r\nSQL=" + StoredSqlText("select nr, name from t order by nr") +
               "\r\nFieldDefinitions=ClientNumber={nr}\r\n";
    }

    TempDir dir;
    TempDir scratch;
    QString path;
    std::pair<QByteArray, QString> before;
    ScriptedMessages messages;
};

TEST_F(HotJournalSource, IsReadAsLastCommittedAndLeftAsTheCrashLeftIt)
{
    crashWriter(path);
    const QByteArray file = bytesOf(path);
    const QByteArray journal = bytesOf(path + "-journal");
    const QStringList beside = QDir(dir.path()).entryList(QDir::Files);

    ImportDataWizardDialog form;
    form.prepare("ClientNumber=Kundnummer", {}, false, {}, settings());
    form.next();
    ASSERT_EQ(form.page(), ImportDataWizardDialog::PageSelect) << messages.lastText().toStdString();
    EXPECT_EQ(messages.lastText(), QString());
    EXPECT_EQ(form.statusBar()->text(), QString::number(kRows) + " Poster");
    EXPECT_TRUE(form.nextButton()->isEnabled());

    SourceError error;
    const auto source = ImportSource::Connect(path, {}, {}, {}, &error);
    ASSERT_TRUE(source) << error.text.toStdString();
    EXPECT_TRUE(source->tableNames().contains("t"));
    EXPECT_EQ(readRows(*source, "select nr, name from t order by nr", &error), before.first)
        << error.text.toStdString();
    EXPECT_EQ(source->rowCount(), kRows);

    EXPECT_EQ(bytesOf(path), file);
    EXPECT_EQ(bytesOf(path + "-journal"), journal);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), beside);
    EXPECT_EQ(committed(path, scratch), before);
}

// Makes the folder look unchanged for that long.
void setAge(const QString &path, int seconds)
{
    const timespec then{std::time(nullptr) - seconds, 0};
    const timespec times[2] = {then, then};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// A private copy a killed run left in the temporary folder goes with the
// next source opened once it is an hour old, as a writer's leftovers go; a
// copy that a running reader holds (its lock, however old) stays, and so
// do a young one that no lock holds (an earlier version's, which took
// none) and that of a source still being read here while a second one is
// opened.
TEST_F(HotJournalSource, TheNextSourceRemovesAKilledRunsCopyAndKeepsALiveOne)
{
    TempDir temporary;
    const test::TmpdirGuard guard(temporary.path());
    crashWriter(path);
    const QDir temp(temporary.path());
    const struct
    {
        const char *name;
        QString folder;
        int age;
        bool held;
        bool removed;
    } cases[] = {
        {"a killed run's copy", "vantix-source-Ab12Cd", 7200, false, true},
        {"another running copy's", "vantix-source-Ef34Gh", 7200, true, false},
        {"an unheld copy made a minute ago", "vantix-source-Ij56Kl", 60, false, false},
        {"not the program's name", "vantix-source-Ab12Cd7", 7200, false, false},
        {"another program's", "annan-source-Ab12Cd", 7200, false, false},
    };
    std::vector<int> holds;
    for (const auto &c : cases) {
        temporary.write(c.folder + "/kort.sqlite", "kopia");
        setAge(temp.filePath(c.folder), c.age);
        if (c.held) {
            const int fd = ::open(QFile::encodeName(temp.filePath(c.folder)).constData(), O_RDONLY | O_DIRECTORY);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::flock(fd, LOCK_EX), 0);
            holds.push_back(fd);
        }
    }
    const auto copies = [&temp] {
        return temp.entryList({"vantix-source-*"}, QDir::Dirs | QDir::NoDotAndDotDot).size();
    };
    SourceError error;
    auto first = ImportSource::Connect(path, {}, {}, {}, &error);
    ASSERT_TRUE(first) << error.text.toStdString();
    const QStringList left = temp.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const auto &c : cases)
        EXPECT_EQ(left.contains(c.folder), !c.removed) << c.name;
    EXPECT_EQ(copies(), 4) << left.join(", ").toStdString(); // the held, the young, the odd name, the first's
    auto second = ImportSource::Connect(path, {}, {}, {}, &error);
    ASSERT_TRUE(second) << error.text.toStdString();
    EXPECT_EQ(copies(), 5);
    EXPECT_EQ(readRows(*first, "select nr, name from t order by nr", &error), before.first)
        << error.text.toStdString();
    second.reset();
    first.reset();
    EXPECT_EQ(copies(), 3);
    for (const int fd : holds)
        ::close(fd);
}

// A temporary folder on a file system that takes no lock (flock fails
// there): the copy is still made, read and removed by its own run, and
// every other copy stays, however old, as none can be told from a live
// one's.
TEST_F(HotJournalSource, WhereTheTemporaryFolderTakesNoLockTheCopyIsReadAndOnlyItsOwnRemoved)
{
    TempDir temporary;
    const test::TmpdirGuard guard(temporary.path());
    crashWriter(path);
    const QDir temp(temporary.path());
    const QStringList others = {"vantix-source-Ab12Cd", "vantix-source-Ij56Kl"};
    for (const QString &folder : others) {
        temporary.write(folder + "/kort.sqlite", "kopia");
        setAge(temp.filePath(folder), folder.endsWith("Ab12Cd") ? 7200 : 60);
    }
    SetFileLockFunction([](int, int) {
        errno = ENOLCK;
        return -1;
    });
    SourceError error;
    auto source = ImportSource::Connect(path, {}, {}, {}, &error);
    ASSERT_TRUE(source) << error.text.toStdString();
    EXPECT_EQ(readRows(*source, "select nr, name from t order by nr", &error), before.first)
        << error.text.toStdString();
    EXPECT_EQ(temp.entryList({"vantix-source-*"}, QDir::Dirs | QDir::NoDotAndDotDot).size(), 3);
    source.reset();
    SetFileLockFunction({});
    EXPECT_EQ(temp.entryList({"vantix-source-*"}, QDir::Dirs | QDir::NoDotAndDotDot), others);
    EXPECT_EQ(committed(path, scratch), before);
}

// A writer killed after the source was connected: its query is refused
// naming the file and the journal, never as one that would change it.
TEST_F(HotJournalSource, AJournalLeftWhileConnectedIsToldNamingTheFile)
{
    SourceError error;
    const auto source = ImportSource::Connect(path, {}, {}, {}, &error);
    ASSERT_TRUE(source) << error.text.toStdString();
    crashWriter(path);
    EXPECT_FALSE(source->openQuery("select nr, name from t order by nr", &error));
    EXPECT_FALSE(error.fromDriver);
    EXPECT_EQ(error.text,
              "Datakällan " + path +
                  " kan inte läsas: den som sist skrev i den avbröts mitt i en ändring, som måste "
                  "ångras från journalfilen " +
                  path + "-journal innan den kan läsas.");
    EXPECT_EQ(committed(path, scratch), before);
}

// Where the temporary folder cannot hold the private copy, the source is
// refused naming the file, its journal and the folder.
TEST_F(HotJournalSource, IsRefusedNamingTheTemporaryFolderThatCannotHoldItsCopy)
{
    crashWriter(path);
    const QByteArray file = bytesOf(path);
    const QString missing = scratch.filePath("nowhere");
    const QByteArray tmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", missing.toLocal8Bit());
    SourceError error;
    const auto source = ImportSource::Connect(path, {}, {}, {}, &error);
    qputenv("TMPDIR", tmp);
    if (tmp.isEmpty())
        qunsetenv("TMPDIR");
    EXPECT_FALSE(source);
    EXPECT_EQ(error.text,
              "Datakällan " + path +
                  " kan inte läsas: den som sist skrev i den avbröts mitt i en ändring, som måste "
                  "ångras från journalfilen " +
                  path + "-journal innan den kan läsas, och den tillfälliga mappen " + missing +
                  " finns inte.");
    EXPECT_EQ(bytesOf(path), file);
    EXPECT_EQ(committed(path, scratch), before);
}

// The file and its journal are copied under a reader's lock, which keeps a
// writer from rolling the journal back meanwhile, and copied again while
// either changes during the copy: at most three times again, then refused
// naming the cause.
TEST_F(HotJournalSource, IsCopiedWhileNoWriterChangesItOrRefusedNamingTheChange)
{
    struct Case
    {
        const char *what;
        std::function<void(int call)> between; // between the file's copy and its journal's
        int copies;                            // -1: refused
    };
    const QString journal = path + "-journal";
    const std::vector<Case> cases = {
        {"a writer rolls the journal back and crashes again", [&](int) { rollBackAndCrashAgain(path); }, 1},
        {"the journal changes once",
         [&](int call) {
             if (call == 1)
                 touch(journal, 1);
         },
         2},
        {"the journal changes every time", [&](int call) { touch(journal, call); }, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        QFile::remove(journal);
        SetUp();
        crashWriter(path);
        touch(journal, 0);
        const QByteArray file = bytesOf(path);
        const QByteArray journalBytes = bytesOf(journal);
        int calls = 0;
        database::SetSqliteSourceCopyHook([&] { c.between(++calls); });
        SourceError error;
        const auto source = ImportSource::Connect(path, {}, {}, {}, &error);
        database::SetSqliteSourceCopyHook({});
        if (c.copies < 0) {
            EXPECT_FALSE(source);
            EXPECT_EQ(calls, 4);
            EXPECT_EQ(error.text,
                      refusal(path, "och den eller journalfilen ändrades alla 4 gånger de kopierades"));
            continue;
        }
        ASSERT_TRUE(source) << error.text.toStdString();
        EXPECT_EQ(calls, c.copies);
        EXPECT_EQ(readRows(*source, "select nr, name from t order by nr", &error), before.first)
            << error.text.toStdString();
        // The writer was kept from the file while it was copied.
        EXPECT_TRUE(bytesOf(path) == file) << "the file changed";
        EXPECT_TRUE(bytesOf(journal) == journalBytes) << "the journal changed";
    }
}

// SQLite reads a file reached through a symbolic link as the file the link
// leads to, its journal beside that one: so is it read and named.
TEST_F(HotJournalSource, ThroughASymbolicLinkItsJournalIsBesideTheFileTheLinkLeadsTo)
{
    crashWriter(path);
    ASSERT_TRUE(QDir(dir.path()).mkdir("länk"));
    const QString link = dir.filePath("länk/kort.sqlite");
    ASSERT_TRUE(QFile::link(path, link));
    SourceError error;
    {
        const auto source = ImportSource::Connect(link, {}, {}, {}, &error);
        ASSERT_TRUE(source) << error.text.toStdString();
        EXPECT_EQ(readRows(*source, "select nr, name from t order by nr", &error), before.first)
            << error.text.toStdString();
    }
    EXPECT_EQ(QDir(dir.filePath("länk")).entryList(QDir::Files | QDir::System), QStringList{"kort.sqlite"});

    const QString missing = scratch.filePath("nowhere");
    const QByteArray tmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", missing.toLocal8Bit());
    const auto refused = ImportSource::Connect(link, {}, {}, {}, &error);
    qputenv("TMPDIR", tmp);
    if (tmp.isEmpty())
        qunsetenv("TMPDIR");
    EXPECT_FALSE(refused);
    EXPECT_EQ(error.text,
              "Datakällan " + link +
                  " kan inte läsas: den som sist skrev i den avbröts mitt i en ändring, som måste "
                  "ångras från journalfilen " +
                  path + "-journal innan den kan läsas, och den tillfälliga mappen " + missing +
                  " finns inte.");
}

// A reader of a file in WAL mode needs its WAL index beside it, and only
// makes one where it may write: a folder that cannot be written, the index
// missing, is told as that, to a user who may not write there.
TEST_F(HotJournalSource, InWalModeWithoutItsIndexInAFolderThatCannotBeWrittenIsToldSo)
{
    const QString folder = dir.filePath("skrivskyddad");
    ASSERT_TRUE(QDir(dir.path()).mkdir("skrivskyddad"));
    const QString wal = folder + "/kort.sqlite";
    ASSERT_TRUE(runSql(wal, "PRAGMA journal_mode=WAL; CREATE TABLE t (nr INTEGER)"));
    // A writer killed with its change in the WAL file leaves it and the index.
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        sqlite3 *db = nullptr;
        if (sqlite3_open(QFile::encodeName(wal).constData(), &db) == SQLITE_OK &&
            sqlite3_exec(db, "INSERT INTO t VALUES (1)", nullptr, nullptr, nullptr) == SQLITE_OK)
            ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(QFile::exists(wal + "-wal"));
    ASSERT_TRUE(QFile::remove(wal + "-shm"));
    const auto everyoneReads = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const auto andEnters =
        everyoneReads | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(dir.path(), andEnters | QFileDevice::WriteOwner));
    ASSERT_TRUE(QFile::setPermissions(folder, andEnters));
    for (const QString &file : {wal, wal + "-wal"})
        ASSERT_TRUE(QFile::setPermissions(file, everyoneReads | QFileDevice::WriteOwner));

    // Read as another user, who may not write in the folder.
    int told[2];
    ASSERT_EQ(::pipe(told), 0);
    const pid_t reader = fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        ::close(told[0]);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        SourceError error;
        const auto source = ImportSource::Connect(wal, {}, {}, {}, &error);
        const QByteArray text = source ? QByteArray("connected") : error.text.toUtf8();
        const bool written = ::write(told[1], text.constData(), size_t(text.size())) == text.size();
        ::_exit(written ? 0 : 1);
    }
    ::close(told[1]);
    QByteArray text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(told[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, got);
    ::close(told[0]);
    ASSERT_EQ(::waitpid(reader, &status, 0), reader);
    QFile::setPermissions(folder, andEnters | QFileDevice::WriteOwner);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "no other user to read as";
    EXPECT_EQ(QString::fromUtf8(text), "Datakällan " + wal + " kan inte läsas: dess WAL-index " + wal +
                                           "-shm saknas och mappen den ligger i kan inte skrivas.");
    EXPECT_FALSE(QFile::exists(wal + "-shm"));
}

// A file without a table is told by its name, not by a bare word.
TEST_F(HotJournalSource, ASourceWithoutTablesIsToldByName)
{
    const QString empty = dir.filePath("tom.sqlite");
    ASSERT_TRUE(runSql(empty, "PRAGMA user_version = 1"));
    ImportDataWizardDialog form;
    form.prepare("ClientNumber=Kundnummer", {}, false, {},
                 "Database=" + empty + "\r\nTable=t\r\nSQL=select * from t\r\n");
    form.next();
    EXPECT_EQ(form.page(), ImportDataWizardDialog::PageDb);
    EXPECT_EQ(messages.lastText(), "Datakällan " + empty + " innehåller inga tabeller.");
}

} // namespace hot_journal
