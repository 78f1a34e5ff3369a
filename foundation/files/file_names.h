#pragma once

#include <QString>

// File-name and path text routines. They accept both "\" (stored, Windows
// form) and "/" (native) as separators; where one is added, it is the
// separator the path already uses ("\" when it has none).
namespace vantix {

// The separator a path uses: "/" when it holds a "/" and no "\", else "\".
QChar PathSeparatorOf(const QString &path);
bool IsPathSeparator(QChar ch);

// Absolute path of a stored path ("\rel", "..\rel", "..rel", "\\unc", other);
// an empty base means the program folder. The result uses the base's
// separator.
QString ExpandStoredPath(const QString &storedPath, const QString &baseFolder = QString());
// Stored form ("\" + relative part) of a path below baseFolder; any other
// path comes back unchanged. An empty base means the program folder.
QString MakeStoredPath(const QString &path, const QString &baseFolder = QString());

QString ParentFolderOf(const QString &path);
QString GetFolderOfPath(const QString &path, bool withTrailingBackslash);
QString AddTrailingBackslash(const QString &path);
QString RemoveTrailingBackslash(const QString &path);
QString ExtractFileNameOnly(const QString &path, bool keepExtension);
QString ExtractExtNoDot(const QString &fileName);
QString RemoveExtension(const QString &fileName);
bool HasExtension(const QString &fileName, const QString &ext);

} // namespace vantix
