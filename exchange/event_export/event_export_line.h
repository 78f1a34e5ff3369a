#pragma once

#include "exchange/event_export/event_export_record.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

namespace vantix::layout {
class Graphic;
}

// One event's line of a layout: templates expanded against the record,
// items enclosed and separated, and the image files the line names.
namespace vantix::exchange {

// What the built-in tokens stand for.
struct ExportTokenValues
{
    QString eventCode;
    QString userName;
    QDateTime time;
};

// Tokens "{name}", "{name:format}" or "{name[DB]format}" replaced by their
// values; names beginning with "Händelse"/"Event", "Tid"/"Time" or
// "Inloggad"/"User" (ignoring case) give the built-in values, any other the
// record's value. Inserted values are never expanded again; a "{" without
// "}" drops the rest. With forFileName, path separators and ".." are taken
// out of every inserted value, so record values cannot leave the folder
// the template names.
QString ExpandExportTemplate(const QString &templateText, const EventRecord &record,
                             const ExportTokenValues &tokens, bool forFileName = false);

// The value without "/", "\" and "..".
QString StripPathParts(const QString &value);
// CR LF, CR and LF each become one blank, so a value stays on its line.
QString JoinLineBreaks(const QString &value);

// The header items a line is built from.
struct ExportLineSettings
{
    QString separator;     // as stored: "{Tab}", "{Semi}", ...
    QString textSeparator; // put before and after every item
    bool withNames = false;
    QString photoField; // export field whose value is the photo's file
    QString signatureField;
    QString photoTemplate; // file-name templates of the images
    QString signatureTemplate;
    QStringList names;
    QStringList templates;
};

// An image the line names, to be written before the line.
struct ExportImageFile
{
    QString path; // expanded against the program folder
    bool photo = true;
};

struct ExportLine
{
    QString text;
    std::vector<ExportImageFile> images;
};

// The export fields with a repeated name (ignoring case) kept at its first
// place with its last template.
std::vector<std::pair<QString, QString>> UniqueExportFields(const QStringList &names, const QStringList &templates);
// The names line of a new single file: the names joined by the separator.
QString ExportNamesLine(const ExportLineSettings &settings);
ExportLine BuildExportLine(const ExportLineSettings &settings, const EventRecord &record,
                           const ExportTokenValues &tokens);

// Writes the image to path (expanded against the program folder, its folder
// created): ".jpg" as JPEG of quality 70, ".bmp" as bitmap. Another
// extension or an empty image writes nothing and is no failure.
bool SaveExportImage(const layout::Graphic &image, const QString &path);

} // namespace vantix::exchange
