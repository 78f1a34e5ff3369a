#pragma once

#include <QByteArray>
#include <QString>

// A private folder a run writes its files into before it puts what it made
// in place: open to its owner only (0700), held (flock) while the run
// lasts, so that another run never takes it for a killed one's, and
// removed with what it holds on every return. The files written into it
// are open to their owner only (0600).
namespace vantix {

class HeldScratchFolder
{
public:
    // Makes the folder in parent, named stem followed by six random letters
    // and digits, and holds it; then removes what killed runs of the same
    // stem left in parent (RemoveLeftovers: unchanged for the hour, held by
    // no run). Where the file system takes no lock the folder is used
    // unheld: no run removes a folder there that it cannot lock.
    HeldScratchFolder(const QString &parent, const QString &stem);
    // Removes the folder with what it holds.
    ~HeldScratchFolder();
    HeldScratchFolder(const HeldScratchFolder &) = delete;
    HeldScratchFolder &operator=(const HeldScratchFolder &) = delete;

    bool made() const { return !m_path.isEmpty(); }
    // The folder's path, without a separator at its end; empty when it
    // could not be made.
    const QString &path() const { return m_path; }
    // Why it could not be made: the failed call's error number, 0 when made.
    int error() const { return m_error; }

    // Writes name in the folder whole, through the whole-file writer, open
    // to its owner only; false with the error number in *error.
    bool writeFile(const QString &name, const QByteArray &bytes, int *error) const;
    // Removes the folder with what it holds now, as at the end.
    void remove();

private:
    QString m_path;
    int m_error = 0;
    int m_fd = -1;
};

} // namespace vantix
