#pragma once

#include <QString>

// Where the capture's file dialogs start: in the folder of the picture file
// chosen last in this program run, else in the project folder (the main
// window sets it when a project opens). Nothing of it is stored.
namespace vantix::capture {

void SetCaptureProjectFolder(const QString &folder);
QString ImageFileStartFolder();
void NoteChosenImageFile(const QString &fileName);
// Forgets the chosen file (a new project, tests).
void ResetChosenImageFile();

} // namespace vantix::capture
