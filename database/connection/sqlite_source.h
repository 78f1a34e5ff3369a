#pragma once

#include "database/connection/data_source.h"

#include <QString>

#include <functional>
#include <memory>

struct sqlite3;

// A SQLite file a data import reads, as its last writer committed it. The
// file is opened read-only; one whose writer died inside a transaction (a
// hot journal beside it) is read from a private copy of the file and its
// journal in the temporary folder, which SQLite rolls back there, so that
// the user's file and journal stay as they were.
namespace vantix::database {

class DbConnection;

// The private copy's folder, removed with this.
class SqliteSourceCopy
{
public:
    // Holds the folder (flock) while the copy lives: a folder of this kind
    // that nobody holds, an hour old, is a killed run's, and the next
    // source opened removes it. Where the temporary folder's file system
    // takes no lock the folder is used unheld, and no run removes it but
    // this one. Not ours (ours() false) when the folder went meanwhile.
    explicit SqliteSourceCopy(QString folder);
    ~SqliteSourceCopy();
    SqliteSourceCopy(const SqliteSourceCopy &) = delete;
    SqliteSourceCopy &operator=(const SqliteSourceCopy &) = delete;

    const QString &folder() const { return m_folder; }
    bool ours() const { return m_fd >= 0; }

private:
    QString m_folder;
    int m_fd = -1;
};

// Opens the file the connection settings name (read-only whatever they say)
// and reads its schema, as SQLite reads it: through its symbolic links, its
// journal beside the file they lead to. nullptr with *error, in the program's words naming
// the file and the cause, when it cannot be read as committed. *copy holds
// the private copy while the connection reads it: the caller ends the
// connection first.
std::unique_ptr<DbConnection> OpenSqliteSource(ConnectionSpec source, std::unique_ptr<SqliteSourceCopy> *copy,
                                               QString *error);

// Why the SQLite source of that file cannot be read, from the extended
// code of its last failure: a read-only code other than a refused write
// (a journal or WAL file it may not roll back, lock or make) or another
// connection's lock, named in the program's words. Empty for every other
// code, a refused write included.
QString SqliteSourceProblem(sqlite3 *db, const QString &file);

// Called between the copy of a source file and that of its hot journal,
// where tests make another process's change to them.
void SetSqliteSourceCopyHook(std::function<void()> hook);

} // namespace vantix::database
