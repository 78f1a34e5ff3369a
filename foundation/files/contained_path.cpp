/*
 * Builds cleaned absolute paths as text and checks whether one lies strictly below a folder, for
 * joining stored names onto a target folder.
 */
#include "foundation/files/contained_path.h"

#include <QDir>

namespace vantix {

QString CleanAbsolutePath(const QString &path)
{
    // QDir and QFileInfo read ":name" as a resource: the text is joined by hand.
    if (path.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(path);
    return QDir::cleanPath(QDir::currentPath() + QLatin1Char('/') + path);
}

bool IsPathInsideFolder(const QString &path, const QString &folder)
{
    const QString base = CleanAbsolutePath(folder);
    const QString cleaned = CleanAbsolutePath(path);
    // The added slash keeps "/data/abc" out of "/data/ab", and the size test keeps the folder
    // itself out.
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    return cleaned.size() > prefix.size() && cleaned.startsWith(prefix);
}

QString PathInsideFolder(const QString &folder, const QString &relativePath)
{
    if (relativePath.isEmpty() || relativePath.startsWith(QLatin1Char('/')))
        return {};
    // Cleaning after the join resolves "..", so "../x" under "/out" becomes "/x" and is rejected.
    const QString path = CleanAbsolutePath(CleanAbsolutePath(folder) + QLatin1Char('/') + relativePath);
    return IsPathInsideFolder(path, folder) ? path : QString();
}

} // namespace vantix
