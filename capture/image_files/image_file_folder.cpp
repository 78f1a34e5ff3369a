/*
 * Keeps two folders in one function-local static: the project folder set by the caller and the
 * folder of the picture file chosen last. The start folder prefers the last chosen one whenever it
 * is set.
 */
#include "capture/image_files/image_file_folder.h"

#include <QFileInfo>

namespace vantix::capture {
namespace {

struct StartFolders
{
    QString project;
    QString lastChosen;
};

StartFolders &Folders()
{
    static StartFolders folders;
    return folders;
}

} // namespace

void SetCaptureProjectFolder(const QString &folder)
{
    Folders().project = folder;
}

QString ImageFileStartFolder()
{
    const StartFolders &f = Folders();
    return f.lastChosen.isEmpty() ? f.project : f.lastChosen;
}

void NoteChosenImageFile(const QString &fileName)
{
    // An empty name, as from a cancelled choice, leaves the remembered folder unchanged.
    if (!fileName.isEmpty())
        Folders().lastChosen = QFileInfo(fileName).absolutePath();
}

void ResetChosenImageFile()
{
    Folders().lastChosen.clear();
}

} // namespace vantix::capture
