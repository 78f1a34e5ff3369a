/*
 * Runs the loaded layouts for one card event. Each layout's header decides whether the event is
 * written (Active, Events, Rules), the record is rewritten by Replace, and the line is built. Its
 * images are saved, and the text is appended to one named file or written to a new numbered file
 * in the destination folder. Text goes through ToAnsi before writing. ExportEvent loads the
 * layouts when they are not yet loaded and stops at the first layout that fails.
 */
#include "exchange/event_export/event_export_run.h"

#include "exchange/event_export/event_export_files.h"
#include "exchange/event_export/event_export_line.h"
#include "exchange/event_export/event_export_rules.h"
#include "foundation/text/ansi_codec.h"
#include "foundation/system/app_folders.h"
#include "foundation/files/file_names.h"
#include "foundation/files/file_operations.h"
#include "foundation/language/language.h"
#include "foundation/text/placeholders.h"
#include "foundation/text/property_string.h"

#include <algorithm>

namespace vantix::exchange {

namespace {

// Reads a header item of the layout by name; the name is taken as Latin-1.
QString prop(const EventExportLayout &layout, const char *name)
{
    return GetPropValue(QString::fromLatin1(name), layout.header);
}

// Without FileDir the folder is "EventExport/" under the program folder. A stored FileDir gets a
// trailing backslash before and after expansion, so a file name can be appended to the result
// directly.
QString destinationFolder(const EventExportLayout &layout)
{
    const QString stored = prop(layout, "FileDir");
    if (stored.isEmpty())
        return GetAppFolder() + QStringLiteral("EventExport/");
    return AddTrailingBackslash(ExpandStoredPath(AddTrailingBackslash(stored)));
}

// withNames holds only for the exact value "1".
ExportLineSettings lineSettings(const EventExportLayout &layout)
{
    ExportLineSettings settings;
    settings.separator = prop(layout, "Separator");
    settings.textSeparator = prop(layout, "TextSeparator");
    settings.withNames = prop(layout, "FieldNames") == QLatin1String("1");
    settings.photoField = prop(layout, "ImagePhoto");
    settings.signatureField = prop(layout, "ImageSign");
    settings.photoTemplate = prop(layout, "FormatPhoto");
    settings.signatureTemplate = prop(layout, "FormatSign");
    settings.names = layout.names;
    settings.templates = layout.templates;
    return settings;
}

QString imageError(const QString &path)
{
    return TranslateText(QStringLiteral("The export image %1 cannot be written."),
                         QStringLiteral("Exportbilden %1 kan inte skrivas."))
        .arg(QLatin1Char('"') + path + QLatin1Char('"'));
}

} // namespace

// A skip returns true, and the checks run in order: an inactive layout is skipped unless the
// export is manual (only the exact value "0" marks it inactive), then an event without a code,
// then a record that fails the rules. The replacements run after the rules, so the rules see the
// values as received.
bool RunEventExportLayout(const EventExportLayout &layout, const CardEventExport &input, const QDateTime &now,
                          QString &error)
{
    if (!input.manual && prop(layout, "Active") == QLatin1String("0"))
        return true;
    const QString code = EventExportCode(input.event, prop(layout, "Events"));
    if (code.isEmpty())
        return true;
    EventRecord record = ReadEventFieldValues(input.fieldValues);
    if (!EventRulesMatch(prop(layout, "Rules"), record))
        return true;
    ApplyReplaceRules(prop(layout, "Replace"), record);

    const QString folder = destinationFolder(layout);
    if (!FolderExists(folder) && !CreateFolder(folder)) {
        error = TranslateText(QStringLiteral("The export file %1 cannot be written."),
                              QStringLiteral("Exportfilen %1 kan inte skrivas."))
                    .arg(QLatin1Char('"') + folder + QLatin1Char('"'));
        return false;
    }

    const ExportLineSettings settings = lineSettings(layout);
    // The images are written before the line, so a failed image returns false and this layout
    // writes no text.
    const ExportLine line = BuildExportLine(settings, record, {code, input.userName, now});
    for (const ExportImageFile &image : line.images)
        if (!SaveExportImage(image.photo ? input.photo : input.signature, image.path)) {
            error = imageError(image.path);
            return false;
        }

    // With FileName set, every event is appended to that one file, with the names line passed
    // along when FieldNames is on; without it, each event gets its own numbered file whose text
    // ends in CR LF.
    const QString fileName = prop(layout, "FileName");
    if (!fileName.isEmpty()) {
        std::optional<QByteArray> names;
        if (settings.withNames)
            names = ToAnsi(ExportNamesLine(settings));
        return AppendExportLine(folder + fileName, ToAnsi(line.text), names, kExportLockWait, error);
    }
    // The number width defaults to 8 and is clamped to 0 through kMaxValueFormatWidth, so a
    // negative or very large FileNumLength stays within that range.
    const int width =
        int(std::clamp<qint64>(GetPropInt(QStringLiteral("FileNumLength"), layout.header, 8), 0, kMaxValueFormatWidth));
    return WriteNumberedExportFile(folder, prop(layout, "FilePrefix"), prop(layout, "FileSuffix"),
                                   prop(layout, "FileExt"), width, ToAnsi(line.text) + "\r\n", error)
        .has_value();
}

bool ExportEvent(const CardEventExport &input, QString &error)
{
    if (!EventExportLayoutsLoaded())
        LoadEventExportLayouts();
    if (!EventExportLayoutsPresent())
        return true;
    // All layouts share one time stamp, so their lines for the same event carry the same time.
    const QDateTime now = QDateTime::currentDateTime();
    for (const EventExportLayout &layout : LoadedEventExportLayouts())
        if (!RunEventExportLayout(layout, input, now, error))
            return false;
    return true;
}

} // namespace vantix::exchange
