#pragma once

#include <QByteArray>
#include <QString>

// The program's temporary folder and the files it keeps there: each made
// readable by its owner only and out of the folder from the moment it
// exists, so that it goes when it is closed or with the process however
// that ends. Every writer of such files (the import's private store, the
// copy of a workbook, the print spool) goes through here, so that a folder
// that is missing, full or not writable is told the same way and by the
// name of the folder actually used.
namespace vantix {

// The folder: TMPDIR when it is set, else /tmp, as the user wrote it even
// when it does not exist (where Qt's tempPath() gives nothing), with native
// separators.
QString TemporaryFolder();

// Why a file could not be made or written there, as a clause naming the
// folder ("the temporary folder /x does not exist"), from the error number
// of the failed call.
QString TemporaryFolderProblem(int errorNumber);

// Makes a new folder in the temporary folder, named stem followed by six
// random characters and open to its owner only; its path, or "" with
// TemporaryFolderProblem in *error. A missing temporary folder is not made.
QString MakeTemporaryFolder(const QString &stem, QString *error);

class PrivateTemporaryFile
{
public:
    PrivateTemporaryFile() = default;
    ~PrivateTemporaryFile();
    PrivateTemporaryFile(const PrivateTemporaryFile &) = delete;
    PrivateTemporaryFile &operator=(const PrivateTemporaryFile &) = delete;

    // Makes the file, empty; false with TemporaryFolderProblem in *error.
    bool create(QString *error);
    // Appends every byte; false with TemporaryFolderProblem in *error (a
    // short write is the folder's being full).
    bool write(const char *data, qint64 size, QString *error);
    bool write(const QByteArray &bytes, QString *error)
    {
        return write(bytes.constData(), bytes.size(), error);
    }
    // Every byte of the range; false with errno set (EIO when the file is
    // shorter).
    bool readAt(qint64 offset, char *data, qint64 size) const;
    // The file's size now, -1 when it is not made.
    qint64 size() const;

    bool isOpen() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }
    // A name by which this process (and only it) opens the same file again,
    // as a library that wants a path does.
    QString path() const;

private:
    int m_fd = -1;
};

} // namespace vantix
