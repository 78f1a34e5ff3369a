/*
 * Splits a data image reference into folder, name and an index into the extension list, and joins
 * those parts back into one string. Index 0 of that list is the automatic entry, so only indexes
 * from 1 up stand for real extensions. The line effect settings are read from an image record into
 * a LineEffect, keeping its defaults for empty or non-numeric fields, and written back together
 * with the "Line" effect. Line space text is stepped up or down by 0.25.
 */
#include "editor/images/image_settings.h"

#include "editor/property_panel/property_panel_values.h"
#include "foundation/numbers/number_format.h"
#include "foundation/text/text_utils.h"
#include "layout/records/object_record.h"

#include <cmath>

namespace vantix::editor {

namespace {

// The position after the last "\" or ":", 0 when there is none.
qsizetype afterFolder(const QString &text)
{
    // lastIndexOf gives -1 when a character is absent, so the sum is 0; for "C:\img\a" it is 7.
    return std::max(text.lastIndexOf(u'\\'), text.lastIndexOf(u':')) + 1;
}

} // namespace

QStringList DataImageExtensions()
{
    return {QStringLiteral("(Automatisk)"), QStringLiteral(".bmp"), QStringLiteral(".jpg"),
            QStringLiteral(".jpeg"),        QStringLiteral(".emf"), QStringLiteral(".wmf")};
}

DataImageLocation SplitDataImageLocation(const QString &data)
{
    DataImageLocation location;
    const qsizetype brace = data.indexOf(u'{');
    // Only text before the first brace can be the folder, so separators inside a field token are
    // never split off.
    QString folder = brace >= 0 ? data.left(brace) : data;
    folder = folder.left(afterFolder(folder));
    QString rest = data;
    // When the whole reference is itself a folder, for example "C:\pics\", nothing is split off
    // and all of it becomes the name.
    if (!folder.isEmpty() && folder != data) {
        location.folder = folder;
        rest = data.mid(folder.size());
    }
    const qsizetype dot = rest.lastIndexOf(u'.');
    // The dot must follow the last separator, so a dot in a folder name is not read as an
    // extension. For example "{Id}.jpg" has its dot at 4, matches ".jpg" and gives name "{Id}"
    // with extension 2.
    if (dot >= afterFolder(rest) && dot >= 0) {
        const QStringList extensions = DataImageExtensions();
        // The loop starts at 1 to skip the automatic entry; an unmatched extension stays part of
        // the name.
        for (int i = 1; i < extensions.size(); ++i) {
            if (rest.mid(dot).compare(extensions[i], Qt::CaseInsensitive) == 0) {
                location.extension = i;
                rest.truncate(dot);
                break;
            }
        }
    }
    location.name = rest;
    return location;
}

QString JoinDataImageLocation(const DataImageLocation &location)
{
    const QStringList extensions = DataImageExtensions();
    // Index 0, or an index outside the list, adds no extension.
    const QString extension =
        location.extension > 0 && location.extension < extensions.size() ? extensions[location.extension] : QString();
    return location.folder + location.name + extension;
}

LineEffect LineEffectOf(const layout::ImageRecord &record)
{
    LineEffect effect;
    if (!record.imFxLineSpace.isEmpty())
        effect.lineSpace = record.imFxLineSpace;
    if (IsInteger(record.imFxLineThreshold))
        effect.threshold = record.imFxLineThreshold.toInt();
    if (!record.imFxLineColor.isEmpty())
        effect.colour = record.imFxLineColor;
    return effect;
}

void WriteLineEffect(layout::ImageRecord &record, const LineEffect &effect)
{
    record.imFx = QStringLiteral("Line");
    record.imFxLineSpace = effect.lineSpace;
    // The threshold is always written as a decimal number, even when it was never read from the
    // record.
    record.imFxLineThreshold = QString::number(effect.threshold);
    record.imFxLineColor = effect.colour;
}

QString StepLineSpace(const QString &text, int direction)
{
    // Text that PanelNumber cannot parse is stepped from 0.
    double value = PanelNumber(text).value_or(0.0);
    // Steps in hundredths so that repeated steps stay on the 0.25 grid.
    const double stepped = std::round(value * 100.0 + direction * 25.0) / 100.0;
    // A downward step that would go below zero is dropped: "0.10" stepped down stays "0.10", while
    // "1.00" stepped up gives "1.25".
    if (direction > 0 || stepped >= 0.0)
        value = stepped;
    return FormatFloat(QStringLiteral("0.00"), value);
}

} // namespace vantix::editor
