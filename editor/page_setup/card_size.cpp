/*
 * Computes, without any window, what the layout-properties dialog offers and stores. Size texts
 * are rewritten to two decimals and matched against three portrait presets in either orientation.
 * Folder listings become sorted base names or plain file lists. The fixed side entries of the
 * mould list are translated to and from the names stored. Each lister calls ListFiles and then
 * reads FoundFiles, so that order must be kept.
 */
#include "editor/page_setup/card_size.h"

#include "foundation/files/file_listing.h"
#include "foundation/numbers/number_format.h"
#include "foundation/files/stored_path.h"
#include "layout/records/layout_record.h"

#include <QFileInfo>

#include <algorithm>

namespace vantix::editor {

namespace {

struct Preset
{
    // Only the portrait pair is stored; landscape is the same pair swapped. The array's order
    // matches the size list's first three entries.
    double width, height; // portrait
};

const Preset kPresets[] = {{210.0, 297.0}, {50.0, 82.0}, {54.0, 85.5}};

QString twoDecimals(double value)
{
    return FormatFloat(QStringLiteral("0.00"), value);
}

// True only when a case-insensitive lookup finds the path and it is a regular file, so a folder
// with that name does not count.
bool fileExists(const QString &path)
{
    const QString found = FindPathIgnoringCase(path);
    return !found.isEmpty() && QFileInfo(found).isFile();
}

} // namespace

qsizetype IndexIgnoringCase(const QStringList &items, const QString &text)
{
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Both sides are compared as "0.00" texts, so "297" and "297.0" both match 297.00. Example: width
// "297" and height "210" fail preset 0's portrait pair (210.00, 297.00) but match the swapped
// pair, giving preset 0, landscape, "297.00", "210.00". Text that does not parse reads as 0 and
// ends as custom "0.00".
SizeChoice MatchSizePreset(const QString &width, const QString &height)
{
    const QString w = twoDecimals(layout::ParseLayoutNumber(width).valueOr(0.0));
    const QString h = twoDecimals(layout::ParseLayoutNumber(height).valueOr(0.0));
    for (int i = 0; i < kCustomSizePreset; ++i) {
        const QString pw = twoDecimals(kPresets[i].width), ph = twoDecimals(kPresets[i].height);
        if (w == pw && h == ph)
            return {i, false, pw, ph};
        if (w == ph && h == pw)
            return {i, true, ph, pw};
    }
    return {kCustomSizePreset, false, w, h};
}

std::optional<SizeChoice> PresetSize(int preset, bool landscape)
{
    // An index out of range, including the custom index itself, yields nothing, so callers keep
    // the typed texts.
    if (preset < 0 || preset >= kCustomSizePreset)
        return std::nullopt;
    const QString pw = twoDecimals(kPresets[preset].width), ph = twoDecimals(kPresets[preset].height);
    return landscape ? SizeChoice{preset, true, ph, pw} : SizeChoice{preset, false, pw, ph};
}

QStringList LayoutNameList(const QString &folder, const QString &mask)
{
    QStringList names;
    if (folder.isEmpty())
        return names;
    ListFiles(folder, mask);
    for (const QString &file : std::as_const(FoundFiles()))
        names << file.section('.', 0, 0);
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

QString MouldText(const QString &mouldName, const QStringList &sideNames)
{
    if (mouldName == QLatin1String(kBacksideNewPage))
        return sideNames.value(2);
    return mouldName.isEmpty() ? sideNames.value(1) : mouldName;
}

QString MouldNameFromText(const QString &text, const QStringList &sideNames)
{
    if (text == sideNames.value(2))
        return QString::fromLatin1(kBacksideNewPage);
    return text == sideNames.value(1) ? QString() : text;
}

QStringList ChipLayoutFiles(const QString &folder, bool productionMarker)
{
    if (folder.isEmpty())
        return {};
    ListFiles(folder, productionMarker ? QStringLiteral("*.kvx;*.xml") : QStringLiteral("*.kvx"));
    return FoundFiles();
}

int ChipLayoutIndex(const QStringList &files, const QString &name)
{
    if (name.isEmpty())
        return -1;
    // The bare name is tried first, then ".kvx" before ".xml", so a stored "card" picks "card.kvx"
    // when both files exist.
    for (const QString &candidate : {name, name + QStringLiteral(".kvx"), name + QStringLiteral(".xml")}) {
        const qsizetype i = IndexIgnoringCase(files, candidate);
        if (i >= 0)
            return int(i);
    }
    return -1;
}

QStringList TableNameList(const QString &programFolder)
{
    QStringList names = LayoutNameList(programFolder, QStringLiteral("*.tab"));
    if (names.isEmpty()) {
        // programFolder is joined to "Sys" with no separator, so it must already end in one; the
        // folder found gets "/" added for the same reason.
        const QString sys = FindPathIgnoringCase(programFolder + QStringLiteral("Sys"));
        if (!sys.isEmpty())
            names = LayoutNameList(sys + '/', QStringLiteral("*.tab"));
    }
    return names;
}

QString DefaultTableName(const QString &programFolder, const QString &givenDefault, const QString &current)
{
    // The rules are checked in a fixed order and the first that holds wins; current comes back
    // untouched only when none holds.
    if (fileExists(programFolder + QStringLiteral("tessaly.exe")) &&
        fileExists(programFolder + QStringLiteral("tessaly.tab")))
        return QStringLiteral("Tessaly");
    if (!givenDefault.isEmpty() && fileExists(programFolder + QStringLiteral("sys/") + givenDefault + ".tab"))
        return givenDefault;
    if (fileExists(programFolder + QStringLiteral("sys/tessalyn.tab")))
        return QStringLiteral("TessalyN");
    return current;
}

int TableListIndex(const QStringList &items, const QString &tableName)
{
    if (tableName.isEmpty())
        return items.size() < 3 ? (items.isEmpty() ? -1 : 0) : 1;
    return int(IndexIgnoringCase(items, tableName));
}

std::optional<double> ReadPositiveMm(const QString &text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const Converted<double> value = layout::ParseLayoutNumber(text.trimmed());
    // The negated comparison also refuses NaN. Zero, negatives and values over 100000 give
    // nothing. Example: " 85.5 " is trimmed and reads as 85.5, while "0" is refused.
    if (!value.ok || !(value.value > 0) || value.value > 100000)
        return std::nullopt;
    return value.value;
}

} // namespace vantix::editor
