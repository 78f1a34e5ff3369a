#pragma once

#include <QString>
#include <QStringList>

// The optional plug-in library "ImportFromWebService", which fetches
// applications from a web service and writes them as import files into the
// import folder. It is driven through the generic plug-in entry: command 0
// fetches files, 1 shows its settings, 2 asks whether it formats the
// imported data itself.
namespace vantix::exchange {

inline constexpr int kPluginFetchFiles = 0;
inline constexpr int kPluginSettings = 1;
inline constexpr int kPluginFormatsData = 2;

// The file names looked for, in order: with "_" and the customer number,
// then without (this platform's library suffix).
QStringList WebServicePluginFileNames(const QString &customerNumber);
// The first folder of the list holding one of those names (each folder
// tried with both names before the next): the full path, "" when none.
QString FindWebServicePluginIn(const QStringList &folders, const QString &customerNumber);

// Looks for the plug-in by the program's plug-in folder rule (the
// project's "Plugin/" only where the program allows it, then the program's
// "Plugin/", then the program folder) and remembers the first path found
// for the rest of the run. True when it is (or was already) found.
bool FindWebServicePlugin(const QString &projectFolder);
bool WebServicePluginFound();
QString WebServicePluginPath();
// Frees the library and forgets what was found.
void ResetWebServicePlugin();

// Sends a command with Client, Application and ExeName added when missing;
// the library is loaded on the first command and stays loaded. A load that
// fails shows "Failed to load " and the path and gives -98; so does a call
// before the plug-in was found.
int CallWebServicePlugin(int command, QString &data);

// Command 0 with the parse settings; reply the plug-in's answer.
int CallPluginFetchFiles(const QString &parseSettings, QString &reply);
// Command 1 with Project; true when the result is 0.
bool CallPluginSettings(const QString &projectName);
// Command 2 with Project; true when the plug-in formats the data itself.
bool AskPluginFormatsData(const QString &projectName);

// FetchWebServiceFiles: finds the plug-in when not found yet; without it
// nothing happens (false). With it, command 0; a failure whose reply begins
// with "error:" (ignoring case) shows the reply. True when the plug-in
// reported success.
bool FetchWebServiceFiles(const QString &projectFolder, const QString &parseSettings);

} // namespace vantix::exchange
