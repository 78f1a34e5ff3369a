/*
 * Lists the files and subfolders of a folder, filtered by semicolon-separated wildcard masks.
 * Folders are looked up ignoring case, and entries come in case-insensitive name order. Matches
 * are gathered mask by mask, so a file that matches two masks appears twice. Several functions
 * fill the shared static lists FoundFiles or FoundFolders and return their size; the detail forms
 * write tab-separated lines into a caller's list.
 */
#include "foundation/files/file_listing.h"

#include "foundation/dates/date_time_format.h"
#include "foundation/files/file_names.h"
#include "foundation/numbers/number_format.h"
#include "foundation/files/stored_path.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace vantix {

namespace {

// The folder on disk (looked up ignoring case when it is not found as written).
QString FolderOnDisk(const QString &folder)
{
    return ResolvePathIgnoringCase(folder);
}

QStringList SplitMasks(const QString &masks)
{
    // Masks are trimmed and empty ones dropped; no mask at all means "*.*".
    QStringList list;
    for (const QString &mask : masks.split(';'))
        if (!mask.trimmed().isEmpty())
            list << mask.trimmed();
    if (list.isEmpty())
        list << QStringLiteral("*.*");
    return list;
}

// Ordinary files of the folder, sorted by name for a stable order.
QFileInfoList FilesOf(const QString &folder)
{
    if (folder.isEmpty())
        return {};
    const QDir dir(FolderOnDisk(folder));
    return dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

// One entry per match, mask by mask.
QFileInfoList Matches(const QString &folder, const QString &masks)
{
    const QFileInfoList files = FilesOf(folder);
    QFileInfoList result;
    // The mask is the outer loop, so results are grouped by mask, not by name.
    for (const QString &mask : SplitMasks(masks))
        for (const QFileInfo &file : files)
            if (MatchesFileMask(file.fileName(), mask))
                result << file;
    return result;
}

QString DetailLine(const QString &folder, const QFileInfo &file, const QString &sizeText)
{
    const QString date = FormatDateTime(QString(), file.lastModified());
    // The fields are the name, the size, the modification time in the "c" form and the folder
    // through AddTrailingBackslash, each followed by a tab.
    return file.fileName() + '\t' + sizeText + '\t' + date + '\t' + AddTrailingBackslash(folder) + '\t';
}

QString PlainSizeText(qint64 size)
{
    // Whole kilobytes plus one: 1 byte and 1023 bytes give "1 kB" and 1024 gives "2 kB"; only an
    // empty file shows 0.
    return size == 0 ? QStringLiteral("0 kB") : QString::number(size / 1024 + 1) + QLatin1String(" kB");
}

bool FolderMissing(const QString &folder)
{
    return folder.isEmpty() || !QFileInfo(FolderOnDisk(folder)).isDir();
}

} // namespace

QStringList &FoundFiles()
{
    static QStringList files;
    return files;
}

QStringList &FoundFolders()
{
    static QStringList folders;
    return folders;
}

bool MatchesFileMask(const QString &fileName, const QString &mask)
{
    if (mask.isEmpty() || mask == QLatin1String("*") || mask == QLatin1String("*.*"))
        return true;
    // "name.*" also finds "name", as on Windows.
    if (mask.endsWith(QLatin1String(".*")) && MatchesFileMask(fileName, mask.chopped(2)))
        return true;
    // Only "*" and "?" are wildcards; "[" and the rest stand for themselves.
    QString expression;
    for (const QChar ch : mask) {
        if (ch == '*')
            expression += QLatin1String(".*");
        else if (ch == '?')
            expression += '.';
        else
            expression += QRegularExpression::escape(QString(ch));
    }
    // The pattern is anchored and case-insensitive, so the whole name must match, and "*" spans
    // every character.
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(expression),
                                     QRegularExpression::CaseInsensitiveOption |
                                         QRegularExpression::DotMatchesEverythingOption);
    return pattern.match(fileName).hasMatch();
}

int CountFiles(const QString &folder, const QString &mask)
{
    int count = 0;
    // The mask is used whole, not split at semicolons; an empty one matches every file.
    for (const QFileInfo &file : FilesOf(folder))
        if (MatchesFileMask(file.fileName(), mask.isEmpty() ? QStringLiteral("*.*") : mask))
            ++count;
    return count;
}

int ListFilesWithPath(const QString &folder, const QString &masks)
{
    FoundFiles().clear();
    for (const QFileInfo &file : Matches(folder, masks))
        FoundFiles() << AddTrailingBackslash(folder) + file.fileName();
    return FoundFiles().size();
}

int ListFiles(const QString &folder, const QString &masks)
{
    FoundFiles().clear();
    for (const QFileInfo &file : Matches(folder, masks))
        FoundFiles() << file.fileName();
    return FoundFiles().size();
}

int ListFileBaseNames(const QString &folder, const QString &masks)
{
    FoundFiles().clear();
    for (const QFileInfo &file : Matches(folder, masks))
        FoundFiles() << RemoveExtension(file.fileName());
    return FoundFiles().size();
}

int ListFileBaseNamesEx(const QString &folder, const QString &masks, bool clearFirst)
{
    // With clearFirst false the new names are appended, and then every entry, old ones included,
    // goes through RemoveExtension.
    if (clearFirst)
        FoundFiles().clear();
    // An empty folder returns 0 even when kept entries remain.
    if (folder.isEmpty())
        return 0;
    for (const QFileInfo &file : Matches(folder, masks))
        FoundFiles() << file.fileName();
    for (QString &name : FoundFiles())
        name = RemoveExtension(name);
    return FoundFiles().size();
}

int ListFileDetailsTo(const QString &folder, const QString &masks, QStringList &target)
{
    // An empty folder leaves target as it was; a folder not found on disk clears target and
    // returns 0.
    if (folder.isEmpty())
        return 0;
    target.clear();
    if (FolderMissing(folder))
        return 0;
    for (const QFileInfo &file : Matches(folder, masks))
        target << DetailLine(folder, file, PlainSizeText(file.size()));
    return target.size();
}

int ListFileDetails(const QString &folder, const QString &masks)
{
    FoundFiles().clear();
    return ListFileDetailsTo(folder, masks, FoundFiles());
}

int ListFileDetailsGrouped(const QString &folder, const QString &masks, QStringList &target)
{
    // target is appended to and never cleared; the return value counts only the lines added here.
    if (FolderMissing(folder))
        return 0;
    int count = 0;
    for (const QFileInfo &file : Matches(folder, masks)) {
        // The size is whole kilobytes plus one, as in PlainSizeText, but written through
        // FormatFloat's "#,##0" form.
        const QString size = FormatFloat(QStringLiteral("#,##0"), double(file.size() / 1024 + 1));
        target << DetailLine(folder, file, size + QLatin1String(" kB"));
        ++count;
    }
    return count;
}

int ListSubFolders(const QString &folder)
{
    FoundFolders().clear();
    if (folder.isEmpty())
        return 0;
    const QDir dir(FolderOnDisk(folder));
    // Each folder name gets PathSeparatorOf(folder) appended and comes in the same
    // case-insensitive order as the files.
    for (const QString &name :
         dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
        FoundFolders() << name + PathSeparatorOf(folder);
    return FoundFolders().size();
}

QString FormatSizeKB(qint64 sizeBytes)
{
    // Unlike the listings, this divides in floating point before adding one, so 0 bytes gives 1
    // before FormatFloat.
    return FormatFloat(QStringLiteral("#,##0"), double(sizeBytes) / 1024.0 + 1.0) + QLatin1String(" kB");
}

} // namespace vantix
