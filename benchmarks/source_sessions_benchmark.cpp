// What a source keeps of a query's run, printed as markdown tables:
//
//   pg_virtualenv -t -v 15 build/benchmarks/bench_source_sessions
//
// 1. A SQLite file of 20,000 rows whose writer was killed inside an UPDATE
//    of every row (cache_size=2, so that the change reached the file):
//    page 1 (count and first page) and the import's run of the query, the
//    rows read and their checksum against the committed one, the file's
//    integrity and committed checksum after, and whether the file and its
//    journal kept their bytes.
// 2. Queries through the SQLite ODBC driver (a DSN of this run's own),
//    each run twice from two connections: what the import said and whether
//    the file kept its bytes.
// 3. PostgreSQL's SELECT pg_advisory_lock(1) run twice from each of two
//    connections: each run's time and whether it was held. Without PGHOST
//    only 1 and 2 run.

#include "database/connection/data_source.h"
#include "database/connection/db_connection.h"
#include "database/sql/query_pages.h"
#include "exchange/import_sources/import_source.h"
#include "tests/common/temp_dir.h"
#include "tests/database/test_databases.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>

#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

using namespace vantix;

namespace {

// Rows written to the hot-journal test's table.
constexpr int kRows = 20000;

// The first 12 hex digits of the file's SHA-256, or "(none)" when it cannot be opened, so a
// journal that is missing both before and after still compares as kept.
QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "(none)";
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex().left(12);
}

// The checksum of every row (nr, name) in order and the integrity check,
// as SQLite reads the file for a writer, from a copy.
std::pair<QByteArray, QString> committed(const QString &path, const QString &scratch)
{
    // Works on copies, because reading a database that has a hot journal makes SQLite roll it
    // back, which would change the originals. Old copies are removed first, since QFile::copy does
    // not overwrite. The journal is copied under the name matching the copy, so SQLite treats it
    // as that copy's hot journal and reads the committed rows.
    const QString copy = QDir(scratch).filePath("committed.sqlite");
    QFile::remove(copy);
    QFile::remove(copy + "-journal");
    QFile::copy(path, copy);
    if (QFile::exists(path + "-journal"))
        QFile::copy(path + "-journal", copy + "-journal");
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(copy).constData(), &db);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QString integrity;
    // Each row is hashed as "nr|name\n" in nr order, the same form the import run hashes, so equal
    // checksums mean the same rows.
    sqlite3_exec(
        db, "SELECT nr || '|' || name FROM t ORDER BY nr",
        [](void *out, int, char **values, char **) {
            static_cast<QCryptographicHash *>(out)->addData(QByteArray(values[0]) + '\n');
            return 0;
        },
        &hash, nullptr);
    // integrity_check returns "ok" when nothing is wrong; otherwise its rows are joined here with
    // no separator.
    sqlite3_exec(
        db, "PRAGMA integrity_check",
        [](void *out, int, char **values, char **) {
            *static_cast<QString *>(out) += QString::fromUtf8(values[0]);
            return 0;
        },
        &integrity, nullptr);
    sqlite3_close(db);
    // The pair is compared as a whole for the "before = after" column.
    return {hash.result().toHex().left(12), integrity};
}

// Writes 20,000 rows with a recursive CTE and records their committed checksum. A forked child
// then updates every row in an open transaction and kills itself with SIGKILL, so no rollback runs
// and the journal is left hot. Import reads follow, paged and in full, and their results are
// compared with the committed state and with the file's bytes.
void hotJournal()
{
    test::TempDir dir;
    test::TempDir scratch;
    const QString path = dir.filePath("kort.sqlite");
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    const QByteArray made =
        "CREATE TABLE t (nr INTEGER PRIMARY KEY, name TEXT); WITH RECURSIVE n(i) AS (SELECT 1 "
        "UNION ALL SELECT i + 1 FROM n WHERE i < " +
        QByteArray::number(kRows) +
        ") INSERT INTO t SELECT i, printf('Person %05d with a longer name', i) FROM n";
    sqlite3_exec(db, made.constData(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    const auto before = committed(path, scratch.path());
    const pid_t child = fork();
    if (child == 0) {
        sqlite3 *w = nullptr;
        // The child kills itself only if the UPDATE succeeded. Otherwise _exit(1) ends it without
        // running the parent's exit handlers, and the table reports the writer as not killed.
        if (sqlite3_open(QFile::encodeName(path).constData(), &w) == SQLITE_OK &&
            sqlite3_exec(w, "PRAGMA cache_size=2; BEGIN; UPDATE t SET name = 'gone ' || name, nr = -nr",
                         nullptr, nullptr, nullptr) == SQLITE_OK)
            ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Counts as killed only when the child ended by SIGKILL.
    const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    // Hashed before any reader opens the file, to show later whether the import left the file and
    // its journal untouched.
    const QByteArray fileBytes = fileHash(path);
    const QByteArray journalBytes = fileHash(path + "-journal");
    const qint64 journalSize = QFileInfo(path + "-journal").size();

    const QString sql = QStringLiteral("select nr, name from t order by nr");
    QElapsedTimer took;
    took.start();
    exchange::SourceError error;
    auto source = exchange::ImportSource::Connect(path, {}, {}, {}, &error);
    qint64 counted = -1;
    int pageRows = 0;
    // The paged path: the query's row count and then the first 50 rows from offset 0.
    if (source && source->describeQuery(sql, &error)) {
        auto pages = source->pages();
        counted = pages->count();
        std::vector<QVariantList> page;
        pages->read(0, 50, page);
        pageRows = int(page.size());
    }
    const qint64 pageMs = took.elapsed();
    took.restart();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    int read = 0;
    // The full run, hashed in committed()'s form and compared with the committed checksum from
    // before the kill.
    if (source && source->openQuery(sql, &error)) {
        while (source->query()->next()) {
            hash.addData(source->query()->value(0).toString().toUtf8() + '|' +
                         source->query()->value(1).toString().toUtf8() + '\n');
            ++read;
        }
    }
    const qint64 runMs = took.elapsed();
    // The source is closed before the after-check, so its connection is no longer using the file.
    source.reset();
    const auto after = committed(path, scratch.path());
    std::printf("## SQLite file of %d rows, writer killed inside an UPDATE of all rows\n\n", kRows);
    std::printf(
        "| writer killed | journal bytes | page 1 | page 1 ms | run rows | run ms | run checksum = committed "
        "| integrity after | committed checksum before = after | file, journal bytes kept | told |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
    std::printf("| %s | %lld | %lld counted, %d shown | %lld | %d | %lld | %s | %s | %s (%s) | %s | %s |\n\n",
                killed ? "yes" : "no", qlonglong(journalSize), qlonglong(counted), pageRows,
                qlonglong(pageMs), read, qlonglong(runMs),
                hash.result().toHex().left(12) == before.first ? "yes" : "no", qPrintable(after.second),
                before == after ? "yes" : "no", before.first.constData(),
                fileHash(path) == fileBytes && fileHash(path + "-journal") == journalBytes ? "yes" : "no",
                error.text.isEmpty() ? "-" : qPrintable(error.text.section("\r\n", 0, 0)));
}

// Writes an odbc.ini of its own with a DSN named BenchSource that points at a new three-row file,
// and points ODBCINI, unixODBC's variable for it, at that file. Each query is run twice from each
// of two connections, and only the second round's answers are printed. The queries run in order on
// one file, so each outcome depends on what earlier queries changed, which the bytes-kept column
// shows.
void odbc()
{
    test::TempDir dir;
    const QString path = dir.filePath("source.sqlite");
    dir.write("odbc.ini", ("[BenchSource]\nDriver=SQLite3\nDatabase=" + path + "\n").toUtf8());
    qputenv("ODBCINI", QFile::encodeName(dir.filePath("odbc.ini")));
    {
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        sqlite3_exec(db, "CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1), (2), (3)", nullptr, nullptr,
                     nullptr);
        sqlite3_close(db);
    }
    std::printf("## SQLite ODBC driver (DSN of its own), each query twice from two connections\n\n");
    std::printf("| query | first connection | second connection | file bytes kept |\n|---|---|---|---|\n");
    const QStringList queries = {"DROP TABLE t",
                                 "DELETE FROM t",
                                 "INSERT INTO t VALUES (9)",
                                 "PRAGMA user_version=5",
                                 "INSERT INTO t VALUES (9) RETURNING a",
                                 "SELECT a FROM t ORDER BY a"};
    for (const QString &query : queries) {
        const QByteArray before = fileHash(path);
        QStringList told;
        exchange::SourceError error;
        auto first = exchange::ImportSource::Connect("BenchSource", {}, {}, {}, &error);
        auto second = exchange::ImportSource::Connect("BenchSource", {}, {}, {}, &error);
        for (int round = 0; round < 2; ++round) {
            for (auto *source : {first.get(), second.get()}) {
                // Cleared so a previous run's error text cannot be reported for this run.
                error = exchange::SourceError();
                QString said;
                if (!source) {
                    said = "no connection";
                } else if (source->openQuery(query, &error)) {
                    int rows = 0;
                    while (source->query()->next())
                        ++rows;
                    source->closeQuery();
                    said = QString("%1 rows").arg(rows);
                } else {
                    said = error.text.section("\r\n", 0, 0);
                }
                if (round == 1)
                    told << said;
            }
        }
        first.reset();
        second.reset();
        std::printf("| `%s` | %s | %s | %s |\n", qPrintable(query), qPrintable(told.value(0)),
                    qPrintable(told.value(1)), fileHash(path) == before ? "yes" : "no");
    }
    std::printf("\n");
}

// pg_advisory_lock waits until the lock is free. Once taken, a session keeps it until it unlocks
// or ends, so the times of the second connection's runs show whether the first still held the lock
// after closeQuery. A session that already holds the lock takes it again at once.
void advisoryLock()
{
    test::TestDatabase source(test::Engine::PostgreSql);
    if (!source.skipReason().isEmpty()) {
        std::printf("## PostgreSQL: skipped (%s)\n", qPrintable(source.skipReason()));
        return;
    }
    const QString query = QStringLiteral("SELECT pg_advisory_lock(1) AS a");
    exchange::SourceError error;
    auto first = exchange::ImportSource::Connect(source.setting, source.user, source.password, {}, &error);
    auto second = exchange::ImportSource::Connect(source.setting, source.user, source.password, {}, &error);
    std::printf("## PostgreSQL `%s`, twice from each of two connections\n\n", qPrintable(query));
    std::printf("| run | connection | ms | told |\n|---|---|---|---|\n");
    int run = 0;
    for (int round = 0; round < 2; ++round) {
        int which = 0;
        for (auto *s : {first.get(), second.get()}) {
            ++which;
            QElapsedTimer took;
            took.start();
            error = exchange::SourceError();
            QString said;
            if (s && s->openQuery(query, &error)) {
                s->query()->next();
                s->closeQuery(); // the run ends once its rows are read
                said = QStringLiteral("runs");
            } else {
                said = error.text.simplified();
            }
            // Runs are numbered 1 to 4 across both rounds; connection is 1 or 2.
            std::printf("| %d | %d | %lld | %s |\n", ++run, which, qlonglong(took.elapsed()),
                        qPrintable(said));
        }
    }
    std::printf("\n");
}

} // namespace

// The three parts run in this order; the PostgreSQL part prints a skipped line when no cluster is
// configured.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    hotJournal();
    odbc();
    advisoryLock();
    return 0;
}
