#pragma once

#include <QString>

#include <sys/stat.h>

namespace vantix::database {
class DbConnection;
}

// Two runs over one import folder at once (two workstations, or one that
// was killed) share the records of what was taken: a run relies on them
// from its first read of a file until its end, also after another run moved
// or cut that file. So a run holds the folder (a shared lock on the file
// kImportHoldFile in it, taken before any file is read) until its end, and
// records are removed only by a run that then finds no other run holding
// it: those of every file whose bytes are no longer in the folder or its
// "Failed" folder. A killed run's hold goes with its process.
namespace vantix::exchange {

inline constexpr char kImportHoldFile[] = ".~import-hold";

class ImportFolderHold
{
public:
    // Waits while a run removes records (a short exclusive hold); held()
    // false where the folder's file system takes no locks: records then
    // stay, never removed while another run may need them.
    explicit ImportFolderHold(const QString &importDir);
    ~ImportFolderHold();
    ImportFolderHold(const ImportFolderHold &) = delete;
    ImportFolderHold &operator=(const ImportFolderHold &) = delete;

    bool held() const { return m_fd >= 0; }
    // Whether no other run holds the folder: the hold is then this run's
    // alone until share(); on false it stays shared. A file is cut only so:
    // another run still reading its bytes would find them gone.
    bool takeAlone();
    void share();
    // Lets go of the folder; when no other run holds it, removes the
    // records of the files no longer there. False when a removal failed
    // (the records then stay for a later run).
    bool releaseAndForget(database::DbConnection &connection);

private:
    int m_fd = -1;
    QString m_dir;
};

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
