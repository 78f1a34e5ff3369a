#pragma once

#include <QString>

class QFontMetrics;
class QWidget;

// Single files and folders: sizes and dates as texts, safe names, folders,
// copying and deleting, waiting for a file to become free.
namespace vantix {

QString GetFileDateText(const QString &fileName);
qint64 GetFileSizeBytes(const QString &fileName);
QString GetFileSizeText(const QString &fileName);

// Characters unsafe in file names become "_" (see the .cpp for the set).
QString MakeValidFileName(const QString &name, bool allowBackslash);
QString GetParentFolder(const QString &path);
// Creates the folder with its parents; shows a message and gives false
// when that fails.
bool CreateFolder(const QString &path);
bool FolderExists(const QString &path);

// The chosen folder with a trailing separator, or startFolder unchanged
// when the user cancels.
QString BrowseForFolder(const QString &startFolder, bool newFolderButton);
// props: a property string; "Title" is the dialog's title.
bool BrowseForFolderEx(QString &folder, const QString &props);

// TAB list of files (and folders) into a folder. True when all were copied.
bool CopyFiles(const QString &fileList, const QString &destinationFolder, bool confirm);
// TAB list of files and folders; to the trash when toRecycleBin. True when
// all were deleted; FileOpAborted tells whether the user said no.
bool DeleteFiles(const QString &fileList, bool confirm, bool silent, bool toRecycleBin,
                 QWidget *owner = nullptr);
bool FileOpAborted();

// True once the file can be locked exclusively (an advisory lock: it sees
// other programs that lock, not every program that has the file open).
// timeoutSeconds 0: one try; negative: no limit; else up to that long.
bool WaitForFileFree(const QString &fileName, int timeoutSeconds);

// The path shortened with "..." in its middle to fit width pixels.
QString ShortenPathToWidth(const QString &path, const QFontMetrics &metrics, int width);
// There are no mapped drives here: the path comes back unchanged.
QString GetUncPath(const QString &path);

} // namespace vantix
