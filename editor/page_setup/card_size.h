#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the layout-properties dialog decides without a window: the size
// presets, the lists of layouts and tables it offers and the names it
// stores for their entries.
namespace vantix::editor {

// "A4", "Kortinlaga", "CR80", then "Egen" (the typed size).
inline constexpr int kCustomSizePreset = 3;

struct SizeChoice
{
    int preset = kCustomSizePreset;
    bool landscape = false;
    QString width, height; // "0.00" with the locale's separator
};

// The first preset whose portrait or landscape pair equals the texts once
// both are written "0.00"; else "Egen" with the two normalised texts.
SizeChoice MatchSizePreset(const QString &width, const QString &height);
// A preset's width and height texts ("0.00") for the orientation; nothing for "Egen".
std::optional<SizeChoice> PresetSize(int preset, bool landscape);

// The names of the folder's files matching mask, sorted ignoring case,
// each cut before its first ".".
QStringList LayoutNameList(const QString &folder, const QString &mask);

// The mould list's fixed first items are "[Framsida]" and "[Fram och
// baksida]" (sideNames[1], [2]); the mould name they stand for.
inline constexpr auto kBacksideNewPage = "BacksideNewPage";
QString MouldText(const QString &mouldName, const QStringList &sideNames);
QString MouldNameFromText(const QString &text, const QStringList &sideNames);

// The chip layouts of the folder: "*.kvx", with the production marker also
// "*.xml", in the order the folder lists them.
QStringList ChipLayoutFiles(const QString &folder, bool productionMarker);
// The entry of files for a stored chip layout name: the name, then with
// ".kvx", then with ".xml" (ignoring case); -1 when none.
int ChipLayoutIndex(const QStringList &files, const QString &name);

// The table names the dialog lists: the program folder's, else its "Sys" folder's.
QStringList TableNameList(const QString &programFolder);
// A new layout's table: "Tessaly" with both its program and its table, else
// the default table given to the editor when "sys" holds it, else
// "TessalyN" when "sys" holds that; otherwise current stays.
QString DefaultTableName(const QString &programFolder, const QString &givenDefault, const QString &current);
// The index the table list shows for a name: its entry (ignoring case),
// else for no name item 0 below three items, item 1 from three on; -1 for
// a name the list lacks.
int TableListIndex(const QStringList &items, const QString &tableName);

// The first item equal to text ignoring case, -1 when none.
qsizetype IndexIgnoringCase(const QStringList &items, const QString &text);

// A length typed in millimetres: a number above 0, either separator.
std::optional<double> ReadPositiveMm(const QString &text);

} // namespace vantix::editor
