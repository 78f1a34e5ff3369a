#pragma once

#include <QByteArray>

// Qt's GUI library looks up its runtime folder while the application object
// is made; without a usable XDG_RUNTIME_DIR it makes "runtime-<user>" in the
// temporary folder, and at "/" when that folder is missing. For the life of
// this object, made before QApplication, that fallback points at no folder
// at all, so nothing is made outside the temporary folder.
namespace vantix::app {

class QtRuntimeFolderGuard
{
public:
    QtRuntimeFolderGuard();
    ~QtRuntimeFolderGuard();
    QtRuntimeFolderGuard(const QtRuntimeFolderGuard &) = delete;
    QtRuntimeFolderGuard &operator=(const QtRuntimeFolderGuard &) = delete;

    // Puts TMPDIR back as it was (also done at the end of the object).
    void restore();

private:
    bool m_changed = false;
    bool m_hadValue = false;
    QByteArray m_previous;
};

} // namespace vantix::app
