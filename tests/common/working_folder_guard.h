#pragma once

#include <QDir>
#include <QString>

// Makes a folder the process's working folder for the life of the object,
// then goes back to the one before.
namespace vantix::test {

class WorkingFolderGuard
{
public:
    explicit WorkingFolderGuard(const QString &folder)
        : m_previous(QDir::currentPath())
        , m_entered(QDir().mkpath(folder) && QDir::setCurrent(folder))
    {}
    ~WorkingFolderGuard() { QDir::setCurrent(m_previous); }
    WorkingFolderGuard(const WorkingFolderGuard &) = delete;
    WorkingFolderGuard &operator=(const WorkingFolderGuard &) = delete;

    bool entered() const { return m_entered; }

private:
    QString m_previous;
    bool m_entered;
};

} // namespace vantix::test
