/*
 * Reads the ".eex" event-export layouts from the program's sys folder into one process-wide list
 * that the other functions query. Each load refills that list, so the list and the export-button
 * check reflect only the last load, and a reset returns to the unloaded state. Each layout keeps
 * its first line as a property header and its later lines as parallel name and template lists.
 */
#include "exchange/event_export/event_export_layouts.h"

#include "foundation/system/app_folders.h"
#include "foundation/files/file_listing.h"
#include "foundation/language/language.h"
#include "foundation/text/property_string.h"

#include <QDir>

namespace vantix::exchange {

namespace {

// loaded is set by any load attempt. present is set only when the folder listing finds at least
// one .eex file, even if none of them can be read.
struct LoadedLayouts
{
    bool loaded = false;
    bool present = false;
    std::vector<EventExportLayout> layouts;
};

LoadedLayouts &state()
{
    static LoadedLayouts layouts;
    return layouts;
}

// Set by SetEventExportHosted and never cleared here, not even by ResetEventExportLayouts.
bool hosted = false;

const QString kCommentMark = QStringLiteral(" // ");

} // namespace

QString EventExportLayoutFolder()
{
    const QString program = GetAppFolder();
    const QStringList entries = QDir(program).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Any case of "sys" matches, so an existing folder is used under its own spelling; without
    // one, the lowercase name is returned.
    for (const QString &entry : entries)
        if (entry.compare(QLatin1String("sys"), Qt::CaseInsensitive) == 0)
            return program + entry + QLatin1Char('/');
    return program + QStringLiteral("sys/");
}

EventExportFieldLine ReadEventExportFieldLine(const QString &line)
{
    EventExportFieldLine field;
    // A line without '=' gives all three parts empty. Otherwise it splits at the first '=' and at
    // the first comment mark after it: "A=x // y" gives name "A", template "x" and comment "y".
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return field;
    field.name = line.left(eq);
    const QString rest = line.mid(eq + 1);
    const qsizetype comment = rest.indexOf(kCommentMark);
    field.templateText = comment < 0 ? rest : rest.left(comment);
    if (comment >= 0)
        field.comment = rest.mid(comment + kCommentMark.size());
    return field;
}

std::optional<EventExportLayout> ReadEventExportLayout(const QString &path)
{
    const std::optional<QStringList> lines = ReadAnsiLines(path);
    if (!lines)
        return std::nullopt;
    EventExportLayout layout;
    layout.path = path;
    layout.header = lines->value(0);
    // A missing FileDir or FileExt is set to its default in the header, so later readers find
    // both.
    if (!HasProp(QStringLiteral("FileDir"), layout.header))
        layout.header = SetPropValue(QStringLiteral("FileDir"), kDefaultExportFolder, layout.header);
    if (!HasProp(QStringLiteral("FileExt"), layout.header))
        layout.header = SetPropValue(QStringLiteral("FileExt"), kDefaultExportExtension, layout.header);
    // Every later line adds an entry, empty when the line has no '=', so names and templates keep
    // one index per line; comments are dropped.
    for (qsizetype i = 1; i < lines->size(); ++i) {
        const EventExportFieldLine field = ReadEventExportFieldLine(lines->at(i));
        layout.names << field.name;
        layout.templates << field.templateText;
    }
    return layout;
}

bool LoadEventExportLayouts()
{
    LoadedLayouts &loaded = state();
    loaded.loaded = true;
    loaded.present = false;
    loaded.layouts.clear();
    const QString folder = EventExportLayoutFolder();
    if (ListFiles(folder, QStringLiteral("*.eex")) == 0)
        return false;
    const QStringList files = FoundFiles();
    // A file that cannot be read is skipped without failing the load.
    for (const QString &file : files)
        if (std::optional<EventExportLayout> layout = ReadEventExportLayout(folder + file))
            loaded.layouts.push_back(std::move(*layout));
    loaded.present = true;
    return true;
}

bool EventExportLayoutsLoaded()
{
    return state().loaded;
}

bool EventExportLayoutsPresent()
{
    return state().present;
}

const std::vector<EventExportLayout> &LoadedEventExportLayouts()
{
    return state().layouts;
}

void ResetEventExportLayouts()
{
    state() = {};
}

bool HasEventExportButton()
{
    // Looks only at the layouts of the last load; ExportButton must be exactly "1".
    for (const EventExportLayout &layout : state().layouts)
        if (GetPropValue(QStringLiteral("ExportButton"), layout.header) == QLatin1String("1"))
            return true;
    return false;
}

void SetEventExportHosted()
{
    hosted = true;
}

bool EventExportHosted()
{
    return hosted;
}

const QStringList &EventExportEventNames()
{
    static const QStringList names{QStringLiteral("Ny person"),    QStringLiteral("Nytt kort"),
                                   QStringLiteral("Ändring"),      QStringLiteral("Ta bort kort"),
                                   QStringLiteral("Ta bort person"), QStringLiteral("Skriv ut kort")};
    return names;
}

} // namespace vantix::exchange
