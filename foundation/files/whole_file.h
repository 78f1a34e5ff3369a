#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>

// Replacing a file whole or not at all. The bytes go to a new file beside
// the target; only when every byte is written, synced and the file closed,
// each step checked, does it take the target's name. Any failure removes
// the new file and leaves an earlier file of the name byte for byte.
// QSaveFile is not used: in Qt 6.4 its commit() does not see a failed flush
// of bytes it still buffers, nor its own sync's result, and replaces the
// file all the same.
namespace vantix {

// error() of a writer refused because the earlier file itself may not be
// written (its owner made it read-only, or it is another user's) where its
// folder could be: the file's fault, not the folder's. Not an errno.
inline constexpr int kFileNotWritable = -1000;

// Why path could not be written, in the program's words, naming the file
// and (for a full, unwritable or missing folder) its folder:
// "Filen x kunde inte skrivas: mappen \"/y\" är full."
QString FileWriteProblem(const QString &path, int error);

// How long a writer's temporary file or scratch folder must have been left
// unchanged before a later write of the same kind takes it for a killed
// run's and removes it: far longer than any write of the program leaves
// one unchanged while it runs.
inline constexpr int kLeftoverAgeSeconds = 3600;

// Removes from folder what a killed run left: entries whose names
// leftover() accepts, of this user, of the kind asked (a file, or a folder
// with what it holds), unchanged for ageSeconds and locked (flock) here, so
// not held by a run that still writes them: one that cannot be locked (a
// file system without locks) stays. Quiet: what cannot be removed stays.
void RemoveLeftovers(const QString &folder, bool folders, const std::function<bool(const QByteArray &)> &leftover,
                     int ageSeconds = kLeftoverAgeSeconds);

class WholeFileWriter
{
public:
    // Nothing is made before open().
    explicit WholeFileWriter(const QString &path);
    // Cancels what is not committed.
    ~WholeFileWriter();
    WholeFileWriter(const WholeFileWriter &) = delete;
    WholeFileWriter &operator=(const WholeFileWriter &) = delete;

    // Makes the new file beside the target (beside a symbolic link's
    // target, which is the file replaced), under ".~", the name (cut to fit
    // the folder's longest name) and "." with eight hex digits, locked
    // (flock) while it is written where the file system takes locks; it
    // gets an earlier file's permissions.
    // An earlier file that may not be written is refused. What a killed
    // write of the same name left there is removed (RemoveLeftovers).
    // False with the cause in error().
    bool open();
    // Appends every byte; a short write is a failure. After a failure every
    // further call fails too, and commit() replaces nothing.
    bool write(const char *data, qint64 size);
    bool write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    // Where the next write goes (a format that fills in a field it wrote
    // blank before).
    bool seek(qint64 position);
    // Syncs, closes and renames the new file over the target.
    bool commit();
    // As commit(), but under name (in the target's folder), which must be
    // free: a file that took it meanwhile is kept. False with EEXIST in
    // *taken and nothing failed when it was taken, so that another name can
    // be tried; any other failure is the writer's.
    bool commitNew(const QString &name, bool *taken);
    // Removes the new file; the target is untouched.
    void cancel();

    bool isOpen() const { return m_fd >= 0; }
    // The new file's descriptor for code that writes it itself, -1 when
    // not open.
    int descriptor() const { return m_fd; }
    // The name written as given, the file replaced (a link resolved).
    const QString &fileName() const { return m_path; }
    // errno of the first failure, 0 when none.
    int error() const { return m_error; }
    // FileWriteProblem for that failure, "" when none.
    QString problem() const;

private:
    bool fail(int error);
    bool closeWritten();

    QString m_path;
    QByteArray m_target;
    QByteArray m_temporary;
    int m_fd = -1;
    int m_error = 0;
    bool m_closed = false; // synced and closed, not yet renamed
};

// A writer for code that writes to a QIODevice (an image writer, a text
// stream): opened write-only and unbuffered, each write goes to the open
// writer at once, and a failed one is -1 there. Commit through the writer.
class WholeFileDevice final : public QIODevice
{
public:
    explicit WholeFileDevice(WholeFileWriter &writer);
    bool seek(qint64 position) override;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override;

private:
    WholeFileWriter &m_writer;
};

// Writes every byte to fd, going on after a short write; false with errno
// in error (ENOSPC for a write that took nothing).
bool WriteAllBytes(int fd, const char *data, qint64 size, int &error);
// Makes a new file stem + a random 8-digit hex number, none of that name
// before (O_EXCL); its fd, or -1 with errno set. The name is in *name.
int CreateUniqueFile(const QByteArray &stem, int mode, QByteArray *name);

// The bytes under path through a WholeFileWriter; false with
// FileWriteProblem in *problem.
bool WriteWholeFile(const QString &path, const QByteArray &bytes, QString *problem = nullptr);

// Puts the finished file source under the name target, replacing an
// earlier file in one step (synced, then renamed; across file systems a
// whole copy through a WholeFileWriter, then source removed), by the
// writer's rules: an earlier file that may not be written is refused, its
// permissions are kept, and a symbolic link stays while the file it names
// is replaced. False with FileWriteProblem of target in *problem; the
// earlier file is then kept.
bool MoveFileIntoPlace(const QString &source, const QString &target, QString *problem = nullptr);

} // namespace vantix
