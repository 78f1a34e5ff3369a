#include "app/start/qt_runtime_folder.h"

#include <QDir>

namespace vantix::app {

QtRuntimeFolderGuard::QtRuntimeFolderGuard()
{
    // Qt resolves a missing temporary folder to nothing and then puts its
    // runtime folder at "/". A temporary folder that is a device file makes
    // that folder's creation fail instead, and nothing is made anywhere.
    if (!QDir::tempPath().isEmpty())
        return;
    m_hadValue = qEnvironmentVariableIsSet("TMPDIR");
    m_previous = qgetenv("TMPDIR");
    m_changed = qputenv("TMPDIR", QByteArrayLiteral("/dev/null"));
}

QtRuntimeFolderGuard::~QtRuntimeFolderGuard()
{
    restore();
}

void QtRuntimeFolderGuard::restore()
{
    if (!m_changed)
        return;
    m_changed = false;
    if (m_hadValue)
        qputenv("TMPDIR", m_previous);
    else
        qunsetenv("TMPDIR");
}

} // namespace vantix::app
