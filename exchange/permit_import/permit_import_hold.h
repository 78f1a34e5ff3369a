#pragma once

#include <QString>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

namespace vantix::database {
class DbConnection;
}

// Two runs over one import folder at once (two workstations, two system
// accounts, or one that was killed) share the records of what was taken: a
// run relies on them from its first read of a file until its end, also
// after another run moved or cut that file. So a run holds the folder (a
// shared lock on the file kImportHoldFile in it, taken before any file is
// read) until its end, and records are removed only by a run that then
// finds no other run holding it: those of its own folder's files whose
// bytes are no longer in the folder or its "Failed" folder. A killed run's
// hold goes with its process.
//
// The folder is known by a token kept in the hold file, not by its path
// (one relative path names a folder under each project folder, one share
// has other paths on other hosts): each record names the token of the
// folder whose run took it, and a run's clean-up touches only its own
// folder's records. Records that name no folder are never removed.
namespace vantix::exchange {

inline constexpr char kImportHoldFile[] = ".~import-hold";

// How a run holds its folder.
enum class FolderHold {
    Shared,    // may take the folder alone when no other run holds it
    ReadOnly,  // this system account may only read the hold file: never alone
    None,      // no lock could be taken (problem() says why): never alone
    WaitedOut, // another run held the folder alone past the wait
    Cancelled, // the user ended the wait
};

// While another run holds the folder alone: next() is asked between two
// tries (tries made so far, from 1), done() once the wait is over.
enum class HoldWaitAnswer { TryAgain, GiveUp, Cancel };
struct HoldWait
{
    std::function<HoldWaitAnswer(int tries)> next;
    std::function<void()> done;
};

// What takeAlone() found.
enum class FolderAlone {
    Alone,    // no other run holds the folder
    OtherRun, // another run holds it
    MayNot,   // this run's hold never lets it be alone (FolderHold other than Shared)
};

class ImportFolderHold
{
public:
    // Takes the shared hold; while another run holds the folder alone (a
    // clean-up or a cut), asks wait() between tries. The hold file is made
    // when missing, with a new token, writable by all who may write the
    // folder; where this account may only read it, the hold is read-only.
    ImportFolderHold(const QString &importDir, database::DbConnection &connection, const HoldWait &wait);
    ~ImportFolderHold();
    ImportFolderHold(const ImportFolderHold &) = delete;
    ImportFolderHold &operator=(const ImportFolderHold &) = delete;

    FolderHold state() const { return m_state; }
    bool held() const { return m_fd >= 0; }
    // Why no lock could be taken (FolderHold::None), in the program's words.
    const QString &problem() const { return m_problem; }
    // The folder's token its records name; empty when it has none yet (a
    // hold file an earlier version made, not yet given one) or no hold.
    const QString &folder() const { return m_token; }
    // Whether the records name their folder (the table has the column):
    // where they do not, no run's clean-up can tell whose they are, and
    // none is made.
    void setRecordsNameFolders(bool names) { m_namesFolders = names; }

    // Takes the hold file now at the path where it was removed or replaced
    // (a user, a plug-in that empties the folder), making it again with this
    // folder's token when none is there, without waiting: so that a run
    // started after that shares this one's file. The records of an earlier
    // token are moved to the new one.
    void keep();
    // Whether no other run holds the folder: the hold is then this run's
    // alone until share(); otherwise it stays shared. A file is cut only
    // so: another run still reading its bytes would find them gone.
    FolderAlone takeAlone();
    void share();
    // Lets go of the folder; when no other run holds it, removes the
    // records of this folder's files that are no longer there. False when
    // a removal failed, with the reason in the program's words in *why
    // (the records then stay for a later run).
    bool releaseAndForget(QString *why);

private:
    // Whether the file at the path is now held.
    bool takeFile(bool waitForIt);
    bool giveToken();
    void adoptToken(const QString &token);
    bool stillThePathsFile() const;
    QByteArray path() const;

    QString m_dir;
    database::DbConnection &m_connection;
    HoldWait m_wait;
    int m_fd = -1;
    bool m_readOnly = false;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    FolderHold m_state = FolderHold::None;
    QString m_problem;
    QString m_token;
    bool m_namesFolders = false;
};

// The fcntl(2) lock calls of the hold, so that a test can make them fail
// as on a file system that takes no locks. Empty in the program.
std::function<int(int fd, int command, struct flock *lock)> &ImportHoldLockCall();

// A file as the run found it before reading: the same file (not another
// put in its place, nor one changed in place) is still there only when
// this matches again.
struct ImportFileIdentity
{
    bool exists = false;
    struct stat info = {};

    static ImportFileIdentity of(const QString &path);
    bool sameAs(const ImportFileIdentity &other) const;
};

} // namespace vantix::exchange
