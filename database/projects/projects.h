#pragma once

#include <QString>

#include <optional>

// Project folders: listing, and the commands New, Rename, Copy and Delete.
// Each command shows its own messages and returns whether it was done.
namespace vantix::database {

// TAB list of the sub-folders of the projects folder, as listed.
QString ListProjectFolders(const QString &projectsFolder);
// The names last listed (read by the main window).
QString ProjectNames();
void SetProjectNames(const QString &tabList);

// A typed project name without its trailing "\" or "/"; nullopt (with the
// reason) when it is empty or holds a path separator, ":" or "..".
std::optional<QString> CleanProjectName(const QString &typed, QString *reason = nullptr);

// "Sys/New Project" of the program folder when it exists, else the
// template built into the program.
QString NewProjectTemplateFolder(const QString &programFolder);

// Copies the whole content of a folder (resource folders too) into another.
bool CopyFolderContents(const QString &from, const QString &to);

bool CreateProject(const QString &projectsFolder, const QString &typedName, const QString &templateFolder);
bool RenameProject(const QString &projectsFolder, const QString &oldName, const QString &typedName,
                   const QString &programFolder);
bool CopyProject(const QString &projectsFolder, const QString &sourceName, const QString &typedName);
// Asks first; the open project cannot be deleted. The folder goes to the trash.
bool DeleteProject(const QString &projectsFolder, const QString &name, const QString &openProject);

// The settings.ini Name of a renamed project: a path inside the old project
// folder moves to the new one; nullopt when the result is a default
// database file of the project (the key is then removed); a path elsewhere
// comes back unchanged.
std::optional<QString> RenamedDatabasePath(const QString &absoluteName, const QString &oldFolder,
                                           const QString &newFolder, const QString &newProjectName);

} // namespace vantix::database
