/*
 * Finds the program's folders, its executable name, its INI file name and its command line, both
 * before and after the Qt application object exists, by falling back to /proc/self. The program
 * folder comes from the command-line option, then the environment variable, then the executable's
 * folder. A relative override is resolved once and cached. The folder lookup and the command-line
 * list use the same two spellings of the option.
 */
#include "foundation/system/app_folders.h"

#include "foundation/files/file_names.h"
#include "foundation/files/private_temporary_file.h"
#include "foundation/text/text_case.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace vantix {

namespace {

QStringList ProcessArguments()
{
    if (QCoreApplication::instance())
        return QCoreApplication::arguments();
    // Before the application object exists: the kernel's copy.
    QFile file(QStringLiteral("/proc/self/cmdline"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList args;
    // The kernel ends each argument with a zero byte, so splitting leaves one empty trailing item,
    // which is removed below.
    for (const QByteArray &arg : file.readAll().split('\0'))
        args << QString::fromLocal8Bit(arg);
    if (!args.isEmpty() && args.back().isEmpty())
        args.removeLast();
    return args;
}

QString WithSlash(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith('/'))
        return folder;
    return folder + '/';
}

// Number of arguments the option takes at index i (0 when it is none).
int ProgramFolderOptionLength(const QStringList &arguments, qsizetype i)
{
    const QString option = QLatin1String(kProgramFolderOption);
    const QString &arg = arguments[i];
    // Example: "--program-folder=/x" takes 1 argument, "--program-folder /x" takes 2, and a bare
    // option as the last argument takes 1 because it has no value to consume.
    if (arg.startsWith(option + '='))
        return 1;
    if (arg == option)
        return i + 1 < arguments.size() ? 2 : 1;
    return 0;
}

} // namespace

QString ProgramFolderOption(const QStringList &arguments)
{
    const QString option = QLatin1String(kProgramFolderOption);
    // Starts at 1 to skip the program name. The first occurrence wins, and a bare option with
    // nothing after it is passed over.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        if (arg.startsWith(option + '='))
            return arg.mid(option.size() + 1);
        if (arg == option && i + 1 < arguments.size())
            return arguments[i + 1];
    }
    return {};
}

QString ModuleFileName()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    // Before the application object exists, this resolves the link to the running executable to
    // its real path.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString GetModuleFolder()
{
    return WithSlash(QFileInfo(ModuleFileName()).absolutePath());
}

QString GetAppFolder()
{
    QString folder = ProgramFolderOption(ProcessArguments());
    if (folder.isEmpty())
        folder = qEnvironmentVariable(kProgramFolderEnv);
    if (folder.isEmpty())
        return GetModuleFolder();
    // A relative folder is taken from the working folder of its first use,
    // so that a later change of working folder does not move it.
    static QHash<QString, QString> resolved;
    auto it = resolved.find(folder);
    if (it == resolved.end())
        it = resolved.insert(folder, WithSlash(QDir(folder).absolutePath()));
    return *it;
}

QString GetExeBaseName()
{
    const QString name = QFileInfo(ModuleFileName()).fileName();
    const qsizetype dot = name.lastIndexOf('.');
    if (dot < 0)
        return name;
    // Cuts at the first case-insensitive occurrence of the last extension: "tool.bin" gives
    // "tool", and "a.x.X" gives "a".
    const qsizetype cut = name.indexOf(name.mid(dot), 0, Qt::CaseInsensitive);
    return name.left(cut);
}

QString GetExeBaseNameOnly()
{
    return ExtractFileNameOnly(GetExeBaseName(), true);
}

QString GetDefaultIniFileName()
{
    return GetAppFolder() + LowerAZ(GetExeBaseName() + QLatin1String(".ini"));
}

QString CommandLineListOf(const QStringList &arguments, bool withProgramName)
{
    QString list;
    for (qsizetype i = withProgramName ? 0 : 1; i < arguments.size(); ++i) {
        // Index 0, the program name, is never taken for the option. Example: without the program
        // name, [prog, -a, --program-folder, /x, b] gives "-a<TAB>b".
        if (i > 0) {
            if (const int skip = ProgramFolderOptionLength(arguments, i)) {
                // skip - 1 because the loop's own increment moves past the last consumed argument.
                i += skip - 1;
                continue;
            }
        }
        if (!list.isEmpty())
            list += '\t';
        list += arguments[i];
    }
    return list;
}

QString GetCommandLineList(bool withProgramName)
{
    QStringList arguments = ProcessArguments();
    if (withProgramName && !arguments.isEmpty())
        arguments[0] = ModuleFileName();
    return CommandLineListOf(arguments, withProgramName);
}

QString GetWindowsFolder()
{
    return {};
}

QString GetSystemFolder()
{
    return {};
}

QString GetTempFolder()
{
    // As the user named it, also when it is missing: never "" (a relative name).
    return WithSlash(TemporaryFolder());
}

} // namespace vantix
