#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Points the program's temporary folder (TMPDIR) at a folder for the life
// of the object, then puts back what was there.
namespace vantix::test {

class TmpdirGuard
{
public:
    explicit TmpdirGuard(const QString &folder)
        : m_hadValue(qEnvironmentVariableIsSet("TMPDIR"))
        , m_previous(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(folder));
    }
    ~TmpdirGuard()
    {
        if (m_hadValue)
            qputenv("TMPDIR", m_previous);
        else
            qunsetenv("TMPDIR");
    }
    TmpdirGuard(const TmpdirGuard &) = delete;
    TmpdirGuard &operator=(const TmpdirGuard &) = delete;

private:
    bool m_hadValue;
    QByteArray m_previous;
};

} // namespace vantix::test
