#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// Files of one folder replaced whole or not at all, many at a time, at
// the cost of one sync for all: each is written under a temporary name in
// the folder, the batch is made durable by one checked sync of the
// folder's file system (every file's data on the disk) and only then is
// each renamed over its own name. Until its rename an earlier file of the
// name is as it was; whatever is not renamed when the batch is cleared or
// destroyed is removed.
namespace vantix::database {

class ExportFileBatch
{
public:
    ExportFileBatch() = default;
    ~ExportFileBatch();
    ExportFileBatch(const ExportFileBatch &) = delete;
    ExportFileBatch &operator=(const ExportFileBatch &) = delete;

    // Writes the bytes under a temporary name beside path. False with the
    // errno in error; nothing of it is left then. The batch's first file
    // in a folder first removes what a killed export left there (its
    // temporary files unchanged for an hour), unless an export writes
    // there: from its first file to its sync a batch holds the folder
    // (a shared flock).
    bool write(const QString &path, const QByteArray &bytes, int &error);
    // Files written since the batch began (renamed and dropped ones too),
    // numbered from 0 in the order written.
    int size() const { return int(m_files.size()); }
    const QString &path(int index) const { return m_files[std::size_t(index)].path; }

    // Puts every file's data on the disk. False with the errno and the
    // batch's first file not renamed.
    bool sync(QString &failedPath, int &error);
    // Renames the file over its name (once synced). False with the errno;
    // its temporary file is removed then.
    bool rename(int index, int &error);
    // Removes the temporary file of one not renamed.
    void drop(int index);
    // Removes every temporary file not renamed and starts a new batch.
    void clear();

private:
    struct Pending
    {
        QString path;
        QByteArray temporary;
        bool done = false; // renamed or removed
    };
    std::vector<Pending> m_files;
    QStringList m_cleaned; // folders whose leftovers were removed
    int m_folder = -1; // opened before the batch's first file is written
};

} // namespace vantix::database
