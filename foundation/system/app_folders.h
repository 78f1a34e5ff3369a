#pragma once

#include <QString>
#include <QStringList>

// The program's own folders, its command line and its INI file name.
// Folders come back in native form and end with "/".
namespace vantix {

// The program folder can be moved away from the executable's folder (a
// read-only installation, tests): the command-line option wins over the
// environment variable.
inline constexpr char kProgramFolderEnv[] = "VANTIX_PROGRAM_FOLDER";
inline constexpr char kProgramFolderOption[] = "--program-folder";

// The program folder: the override, else the executable's folder.
QString GetAppFolder();
QString ModuleFileName();
QString GetModuleFolder();
QString GetExeBaseName();
QString GetExeBaseNameOnly();
// The program INI file: <program folder>/<exe base name, A-Z lower-cased>.ini.
// Only the file name is lower-cased, as folders are case-sensitive here.
QString GetDefaultIniFileName();

// The command-line arguments joined by TAB, without the program-folder option.
QString GetCommandLineList(bool withProgramName);
// The same for a given argument list (first element: the program).
QString CommandLineListOf(const QStringList &arguments, bool withProgramName);
// The program-folder option's value in an argument list, or "".
QString ProgramFolderOption(const QStringList &arguments);

// No counterpart on Linux: always "".
QString GetWindowsFolder();
QString GetSystemFolder();
QString GetTempFolder();

} // namespace vantix
