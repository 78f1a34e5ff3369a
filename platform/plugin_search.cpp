/*
 * Finds which plug-in folder holds a given library file and maps a .dll name to its .so
 * counterpart. The folders searched are the project's plug-in folder, only when the default INI
 * allows it, then the program's. Each folder's file list, hidden files included, is compared
 * against the name without regard to case.
 */
#include "platform/plugin_search.h"

#include "foundation/system/app_folders.h"
#include "foundation/system/ini_file.h"

#include <QDir>
#include <QFileInfo>

namespace vantix::platform {

namespace {

QString WithSlash(const QString &folder)
{
    // Adding the slash only when it is missing avoids a doubled separator.
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

bool ProjectPluginsAllowed()
{
    // Read straight from the file: the procedural INI layer may hold
    // another file open at this moment.
    const IniFile ini(GetDefaultIniFileName());
    // A missing section or key reads as false, so project folders stay off by default.
    return ini.readBool(QLatin1String(kPluginSection), QLatin1String(kProjectPluginsKey), false);
}

QStringList PluginSearchFolders(const QString &projectFolder, const QString &programFolder,
                                bool projectFolderAllowed)
{
    const QString name = QLatin1String(kPluginFolderName) + QLatin1Char('/');
    QStringList folders;
    // The project folder comes before the program folder, so a matching file in the project wins.
    if (projectFolderAllowed && !projectFolder.isEmpty())
        folders << WithSlash(projectFolder) + name;
    if (!programFolder.isEmpty())
        folders << WithSlash(programFolder) + name;
    return folders;
}

QString FindPluginFolderIn(const QString &fileName, const QStringList &folders)
{
    if (fileName.isEmpty())
        return {};
    for (const QString &folder : folders) {
        const QDir dir(folder);
        if (!dir.exists())
            continue;
        // "Scanner.SO" matches "scanner.so". The folder is returned, not the entry's own spelling.
        for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden))
            if (entry.compare(fileName, Qt::CaseInsensitive) == 0)
                return folder;
    }
    return {};
}

QString FindPluginFolder(const QString &fileName, const QString &projectFolder)
{
    return FindPluginFolderIn(fileName,
                              PluginSearchFolders(projectFolder, GetAppFolder(), ProjectPluginsAllowed()));
}

QString PluginLibraryFileName(const QString &name)
{
    const QFileInfo info(name);
    // completeBaseName drops the directory and only the last suffix. "dir/a.b.DLL" becomes
    // "a.b.so", while any other name comes back unchanged.
    if (info.suffix().compare(QLatin1String("dll"), Qt::CaseInsensitive) == 0)
        return info.completeBaseName() + QStringLiteral(".so");
    return name;
}

} // namespace vantix::platform
