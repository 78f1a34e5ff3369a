#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The event-export layouts: one ".eex" file each in the folder "sys" of the
// program folder, loaded at project opening and kept until the next load.
// A file is Windows-1252 text: a header line (TAB-separated key=value
// items), then one export field per line, "name=template // comment".
namespace vantix::exchange {

struct EventExportLayout
{
    QString path;          // the file, with its folder
    QString header;        // with the FileDir and FileExt defaults inserted
    QStringList names;     // export field names, in output order
    QStringList templates; // their templates, without comments
};

// The header items a layout without them gets on loading.
inline const QString kDefaultExportFolder = QStringLiteral("\\EventExport\\");
inline const QString kDefaultExportExtension = QStringLiteral("exp");

// The folder of the layouts: "sys" of the program folder, matched ignoring
// case as the layouts were found on Windows; ends with "/".
QString EventExportLayoutFolder();

// The name and the template of a field line (the template cut before the
// first " // "), and its comment.
struct EventExportFieldLine
{
    QString name;
    QString templateText;
    QString comment;
};
EventExportFieldLine ReadEventExportFieldLine(const QString &line);

// A layout of its file's lines; nullopt when the file cannot be read.
std::optional<EventExportLayout> ReadEventExportLayout(const QString &path);

// Loads every layout again; true when at least one file was found. Files
// that cannot be read are left out.
bool LoadEventExportLayouts();
bool EventExportLayoutsLoaded();
bool EventExportLayoutsPresent();
const std::vector<EventExportLayout> &LoadedEventExportLayouts();
// Forgets the loaded layouts, as before the first load (tests, project change).
void ResetEventExportLayouts();

// True when a loaded layout asks for the main window's export button.
bool HasEventExportButton();

// The editor runs inside the main window and takes its colours.
void SetEventExportHosted();
bool EventExportHosted();

// The names of the events 1 to 6 as the export button offers them.
const QStringList &EventExportEventNames();

} // namespace vantix::exchange
