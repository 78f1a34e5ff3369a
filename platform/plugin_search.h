#pragma once

#include <QString>
#include <QStringList>

// Where the program looks for its plug-in libraries. Project folders are
// often shared and writable by many users, and a library found there would
// run inside every workstation's program; so by default only the program's
// own "Plugin/" folder is searched. The program INI switch below puts the
// project's "Plugin/" folder first again, for installations that keep
// per-project plug-ins in folders only administrators can write.
// Every plug-in search of the program goes through FindPluginFolder.
namespace vantix::platform {

inline constexpr char kPluginSection[] = "Plugins";
inline constexpr char kProjectPluginsKey[] = "SearchProjectFolder";
inline constexpr char kPluginFolderName[] = "Plugin";

// The program INI file's [Plugins] SearchProjectFolder (Boolean, default off).
bool ProjectPluginsAllowed();

// The folders searched, in order, each ending with "/": the project's
// "Plugin/" (only when allowed and a project folder is given), then the
// program's.
QStringList PluginSearchFolders(const QString &projectFolder, const QString &programFolder,
                                bool projectFolderAllowed);

// The first of the folders that holds the file (its name matched ignoring
// case); "" when none does.
QString FindPluginFolderIn(const QString &fileName, const QStringList &folders);

// The plug-in's folder for the open project, by the rule and switch above,
// against the program folder.
QString FindPluginFolder(const QString &fileName, const QString &projectFolder);

// A plug-in's file name here: the library of the same base name with the
// platform's suffix ("kvPlugin_ePad.dll" is looked for as "kvPlugin_ePad.so").
QString PluginLibraryFileName(const QString &name);

} // namespace vantix::platform
