/*
 * Converts stored paths with backslashes to native ones with slashes and back by plain character
 * swaps, tests stored paths for being absolute, and joins them onto folders. It also finds an
 * existing file whose path matches ignoring case. FindPathIgnoringCase walks the native path one
 * component at a time and keeps the names found on disk, so the result carries the disk's case;
 * ResolvePathIgnoringCase falls back to the converted path when nothing matches.
 */
#include "foundation/files/stored_path.h"

#include <QDir>
#include <QFileInfo>

namespace vantix {

QString StoredToNative(const QString &stored)
{
    QString out = stored;
    out.replace('\\', '/');
    return out;
}

QString NativeToStored(const QString &native)
{
    QString out = native;
    out.replace('/', '\\');
    return out;
}

bool IsAbsoluteStoredPath(const QString &path)
{
    if (path.startsWith('/') || path.startsWith('\\'))
        return true;
    return path.size() >= 3 && path[0].isLetter() && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

QString JoinStoredPath(const QString &folder, const QString &relative)
{
    const QString rel = StoredToNative(relative);
    // Tested on the stored text, so "C:\x" counts as absolute and comes back converted, not
    // joined.
    if (IsAbsoluteStoredPath(relative) || folder.isEmpty())
        return rel;
    // cleanPath folds "..": folder "/a/b" and "..\c" give "/a/c".
    return QDir::cleanPath(folder + '/' + rel);
}

QString FindPathIgnoringCase(const QString &path)
{
    if (path.isEmpty())
        return {};
    const QString native = StoredToNative(path);
    if (QFileInfo::exists(native))
        return native;
    const bool absolute = native.startsWith('/');
    const QStringList parts = native.split('/', Qt::SkipEmptyParts);
    QString current = absolute ? QStringLiteral("/") : QStringLiteral(".");
    QString built = absolute ? QStringLiteral("/") : QString();
    for (int i = 0; i < parts.size(); ++i) {
        const QString &part = parts[i];
        QString match;
        if (part == QLatin1String(".") || part == QLatin1String("..")) {
            match = part;
        } else {
            const QDir dir(current);
            // An exact match is taken before the folder is listed, so only a component whose case
            // differs costs a listing.
            if (QFileInfo::exists(dir.filePath(part))) {
                match = part;
            } else {
                const QStringList entries =
                    dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
                for (const QString &entry : entries)
                    if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                        match = entry;
                        break;
                    }
            }
        }
        if (match.isEmpty())
            return {};
        current = QDir(current).filePath(match);
        // A slash goes only between components, so an absolute result starts with one "/" and a
        // relative one has no leading "./".
        built = built.isEmpty() || built.endsWith('/') ? built + match : built + '/' + match;
    }
    return built.isEmpty() ? native : built;
}

QString ResolvePathIgnoringCase(const QString &path)
{
    const QString found = FindPathIgnoringCase(path);
    return found.isEmpty() ? StoredToNative(path) : found;
}

} // namespace vantix
