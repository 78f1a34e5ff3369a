#pragma once

#include "foundation/system/app_folders.h"

#include <QByteArray>
#include <QString>

namespace vantix::test {

// Points the program folder at a test folder for the life of the object.
class ProgramFolderGuard
{
public:
    explicit ProgramFolderGuard(const QString &folder)
        : m_hadValue(qEnvironmentVariableIsSet(kProgramFolderEnv))
        , m_previous(qgetenv(kProgramFolderEnv))
    {
        qputenv(kProgramFolderEnv, folder.toLocal8Bit());
    }
    ~ProgramFolderGuard()
    {
        if (m_hadValue)
            qputenv(kProgramFolderEnv, m_previous);
        else
            qunsetenv(kProgramFolderEnv);
    }
    ProgramFolderGuard(const ProgramFolderGuard &) = delete;
    ProgramFolderGuard &operator=(const ProgramFolderGuard &) = delete;

private:
    bool m_hadValue;
    QByteArray m_previous;
};

} // namespace vantix::test
