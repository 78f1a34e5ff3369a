#pragma once

#include <QString>
#include <QStringList>

// Listing files of a folder by ";"-separated masks with the Windows wildcard
// rules ("*", "?", case ignored, "*.*" and "" for every file). Hidden files
// (names starting with ".") and folders are not listed. Overlapping masks
// list a file once per mask.
namespace vantix {

// The shared result lists of the listing routines; read them right after
// your own listing call.
QStringList &FoundFiles();
QStringList &FoundFolders();

bool MatchesFileMask(const QString &fileName, const QString &mask);

int CountFiles(const QString &folder, const QString &mask = QStringLiteral("*.*"));
int ListFilesWithPath(const QString &folder, const QString &masks);
int ListFiles(const QString &folder, const QString &masks);
int ListFileBaseNames(const QString &folder, const QString &masks);
int ListFileBaseNamesEx(const QString &folder, const QString &masks, bool clearFirst);
int ListFileDetailsTo(const QString &folder, const QString &masks, QStringList &target);
int ListFileDetails(const QString &folder, const QString &masks);
int ListFileDetailsGrouped(const QString &folder, const QString &masks, QStringList &target);
int ListSubFolders(const QString &folder);

// size / 1024 + 1, "#,##0" to the nearest whole number, then " kB".
QString FormatSizeKB(qint64 sizeBytes);

} // namespace vantix
