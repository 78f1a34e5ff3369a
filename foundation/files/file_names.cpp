/*
 * Text routines that split, join and convert paths written with either separator, plus the two
 * conversions between absolute paths and the stored form relative to a base folder.
 * LastSeparatorIndex is the shared cutting point: the folder, name and extension routines all
 * slice at it. A drive prefix such as "C:" counts as a cut only when the path has no real
 * separator. ExpandStoredPath and MakeStoredPath use GetAppFolder when no base is given.
 */
#include "foundation/files/file_names.h"

#include "foundation/system/app_folders.h"
#include "foundation/files/stored_path.h"
#include "foundation/text/text_case.h"

namespace vantix {

namespace {

// Index of the last separator; a ":" counts only as a drive ("C:").
qsizetype LastSeparatorIndex(const QString &path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (IsPathSeparator(path[i]))
            return i;
    // Example: "C:" or "C:file" gives 1, so the drive stays with the folder part.
    if (path.size() >= 2 && path[1] == ':' && path[0].isLetter())
        return 1;
    return -1;
}

bool IsBareDrive(const QString &path)
{
    return path.size() == 2 && path[1] == ':' && path[0].isLetter();
}

} // namespace

bool IsPathSeparator(QChar ch)
{
    return ch == '\\' || ch == '/';
}

QChar PathSeparatorOf(const QString &path)
{
    return path.contains('/') && !path.contains('\\') ? QChar('/') : QChar('\\');
}

QString AddTrailingBackslash(const QString &path)
{
    if (path.isEmpty() || IsPathSeparator(path.back()))
        return path;
    return path + PathSeparatorOf(path);
}

QString RemoveTrailingBackslash(const QString &path)
{
    qsizetype end = path.size();
    // Every trailing separator goes, not just one: "a//" gives "a".
    while (end > 0 && IsPathSeparator(path[end - 1]))
        --end;
    // The root "/" stays a folder.
    if (end == 0 && path.startsWith('/'))
        return QStringLiteral("/");
    return path.left(end);
}

QString ParentFolderOf(const QString &path)
{
    QString p = path;
    if (!p.isEmpty() && IsPathSeparator(p.back()))
        p.chop(1);
    if (p.isEmpty() && path.startsWith('/'))
        return QStringLiteral("/"); // nothing above the root
    const qsizetype cut = LastSeparatorIndex(p);
    if (cut < 0)
        return {};
    QString result = p.left(cut + 1);
    // Example: "C:\" chops to "C:", whose only cut is the drive at 1, so the parent is the bare
    // "C:" with no separator added.
    if (result.endsWith(':') && IsBareDrive(result))
        return result;
    return AddTrailingBackslash(result);
}

QString GetFolderOfPath(const QString &path, bool withTrailingBackslash)
{
    if (path.isEmpty())
        return {};
    QString folder;
    // A path with no dot anywhere is taken as a folder itself. With any dot it is cut after its
    // last separator, so "/u/a.txt" gives "/u/".
    if (!path.contains('.')) {
        folder = path;
    } else {
        const qsizetype cut = LastSeparatorIndex(path);
        folder = cut < 0 ? QString() : path.left(cut + 1);
    }
    if (withTrailingBackslash) {
        if (folder.isEmpty())
            return QString(PathSeparatorOf(path));
        return AddTrailingBackslash(folder);
    }
    if (!folder.isEmpty() && IsPathSeparator(folder.back()))
        folder.chop(1);
    return folder;
}

QString ExtractFileNameOnly(const QString &path, bool keepExtension)
{
    if (path.isEmpty())
        return {};
    const QString name = path.mid(LastSeparatorIndex(path) + 1);
    return keepExtension ? name : RemoveExtension(name);
}

QString ExtractExtNoDot(const QString &fileName)
{
    const QString name = fileName.mid(LastSeparatorIndex(fileName) + 1);
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString RemoveExtension(const QString &fileName)
{
    const qsizetype nameStart = LastSeparatorIndex(fileName) + 1;
    const qsizetype dot = fileName.lastIndexOf('.');
    // A dot before the name start belongs to a folder, so "d.x/n" keeps its full text.
    return dot < nameStart ? fileName : fileName.left(dot);
}

bool HasExtension(const QString &fileName, const QString &ext)
{
    return SameTextCI(ExtractExtNoDot(fileName), ext);
}

QString ExpandStoredPath(const QString &storedPath, const QString &baseFolder)
{
    if (storedPath.isEmpty())
        return {};
    const QString base = baseFolder.isEmpty() ? GetAppFolder() : baseFolder;
    const bool nativeBase = PathSeparatorOf(base) == '/';
    const auto inBaseStyle = [nativeBase](const QString &relative) {
        return nativeBase ? StoredToNative(relative) : relative;
    };

    if (storedPath.startsWith(QLatin1String("..\\"))) {
        QString result = base;
        QString rest = storedPath;
        // Each "..\" climbs one folder. Base "/opt/app/" with "..\..\x" goes to "/opt/" and then
        // "/", giving "/" plus "x" in the base's style.
        while (rest.startsWith(QLatin1String("..\\"))) {
            rest.remove(0, 3);
            result = ParentFolderOf(result);
        }
        if (rest.startsWith('\\'))
            rest.remove(0, 1);
        return AddTrailingBackslash(result) + inBaseStyle(rest);
    }
    if (storedPath.startsWith(QLatin1String("\\\\")))
        return storedPath;
    if (storedPath.startsWith('\\'))
        return AddTrailingBackslash(base) + inBaseStyle(storedPath.mid(1));
    // "..rel" without a separator does not climb: the two dots are dropped and the rest is
    // appended to the base.
    if (storedPath.startsWith(QLatin1String("..")))
        return AddTrailingBackslash(base) + inBaseStyle(storedPath.mid(2));
    return storedPath;
}

QString MakeStoredPath(const QString &path, const QString &baseFolder)
{
    QString base = baseFolder.isEmpty() ? GetAppFolder() : baseFolder;
    if (!base.isEmpty() && IsPathSeparator(base.back()))
        base.chop(1);
    if (base.isEmpty())
        return path;
    // The base must be a leading part of the path, ending at a separator.
    if (path.size() <= base.size() || !IsPathSeparator(path[base.size()]))
        return path;
    // The base part is compared ignoring case through LowerCaseNordic. The remainder keeps its
    // leading separator, so base "/opt/app" with "/opt/app/x" gives NativeToStored("/x"), while
    // "/opt/apps/x" comes back unchanged.
    if (LowerCaseNordic(path.left(base.size())) != LowerCaseNordic(base))
        return path;
    return NativeToStored(path.mid(base.size()));
}

} // namespace vantix
