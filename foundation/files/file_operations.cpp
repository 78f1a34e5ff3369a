/*
 * File and folder helpers: size and date texts, name cleaning, folder creation and choice dialogs,
 * copying, deleting and waiting for a lock. Each incoming path passes through OnDisk, which
 * resolves it ignoring case. TAB-separated lists are split by TabItems, which drops empty items.
 * DeleteFiles writes the shared aborted flag that FileOpAborted reports, so FileOpAborted must be
 * read after the DeleteFiles call it refers to.
 */
#include "foundation/files/file_operations.h"

#include "foundation/text/ansi_codec.h"
#include "foundation/dates/date_time_format.h"
#include "foundation/files/file_listing.h"
#include "foundation/files/file_names.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/text/property_string.h"
#include "foundation/files/stored_path.h"
#include "foundation/system/system_queries.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vantix {

namespace {

// Reset at the start of each DeleteFiles call and set only when its confirmation is declined.
bool &AbortedFlag()
{
    static bool aborted = false;
    return aborted;
}

QString OnDisk(const QString &path)
{
    return ResolvePathIgnoringCase(path);
}

QStringList TabItems(const QString &list)
{
    QStringList items;
    for (const QString &item : list.split('\t'))
        if (!item.isEmpty())
            items << item;
    return items;
}

// Folders are copied entry by entry, hidden entries included. Putting the call before "&& ok"
// makes every child be tried even after one fails.
bool CopyEntry(const QString &source, const QString &target)
{
    const QFileInfo info(source);
    if (info.isDir()) {
        if (!QDir().mkpath(target))
            return false;
        bool ok = true;
        const QDir dir(source);
        for (const QFileInfo &child :
             dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            ok = CopyEntry(child.filePath(), target + '/' + child.fileName()) && ok;
        return ok;
    }
    // QFile::copy does not overwrite, so an existing target is removed first. If that removal
    // fails, the copy fails.
    if (QFileInfo::exists(target) && !QFile::remove(target))
        return false;
    return QFile::copy(source, target);
}

// Probes with a nonblocking exclusive flock and releases it at once, so it only sees files that
// another process holds locked. A file that cannot be opened counts as not free.
bool TryLock(const QString &fileName)
{
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (locked)
        ::flock(fd, LOCK_UN);
    ::close(fd);
    return locked;
}

} // namespace

QString GetFileDateText(const QString &fileName)
{
    const QFileInfo info(OnDisk(fileName));
    if (!info.exists())
        return {};
    return FormatDateTime(QString(), info.lastModified());
}

qint64 GetFileSizeBytes(const QString &fileName)
{
    const QFileInfo info(OnDisk(fileName));
    return info.exists() ? info.size() : 0;
}

QString GetFileSizeText(const QString &fileName)
{
    return FormatSizeKB(GetFileSizeBytes(fileName));
}

QString MakeValidFileName(const QString &name, bool allowBackslash)
{
    static const QString kUnsafe = QStringLiteral("\"*/:<>?|");
    QString result = name;
    // Only a dot exactly four from the end survives, as the extension dot: "a.b.txt" (size 7,
    // index 3) becomes "a_b.txt".
    const qsizetype extensionDot = name.size() - 4;
    for (qsizetype i = 0; i < result.size(); ++i) {
        const QChar ch = result[i];
        // Characters are classed by their code from CharToAnsi, and codes in the ranges below
        // count as control characters.
        const int code = CharToAnsi(ch);
        const bool control =
            (code >= 0 && code <= 31) || (code >= 127 && code <= 144) || (code >= 147 && code <= 159);
        const bool replace = control || kUnsafe.contains(ch) || (ch == '\\' && !allowBackslash) ||
                             (ch == '.' && i != extensionDot);
        if (replace)
            result[i] = '_';
    }
    return result;
}

QString GetParentFolder(const QString &path)
{
    QString p = path;
    if (!p.isEmpty() && IsPathSeparator(p.back()))
        p.chop(1);
    // A colon at index 1 ends a drive: "C:x" gives "C:", and "C:\a\b\" gives "C:\a\".
    for (qsizetype i = p.size() - 1; i >= 0; --i)
        if (IsPathSeparator(p[i]) || (i == 1 && p[i] == ':'))
            return p.left(i + 1);
    return {};
}

bool CreateFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString folder = AddTrailingBackslash(path);
    // Success needs both a successful mkpath and a path that is a folder afterwards.
    if (QDir().mkpath(StoredToNative(folder)) && QFileInfo(StoredToNative(folder)).isDir())
        return true;
    DebugShowString(QStringLiteral("Kan inte skapa katalog \"%1\"").arg(folder));
    return false;
}

bool FolderExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(OnDisk(path)).isDir();
}

namespace {

QString BrowseDialog(const QString &startFolder, const QString &title, bool newFolderButton)
{
    // Without a widget application no dialog can be shown, so the call acts as a cancel and
    // BrowseForFolder returns its start folder.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return {};
    QFileDialog::Options options = QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog;
    if (!newFolderButton)
        options |= QFileDialog::ReadOnly;
    const QString start = RemoveTrailingBackslash(startFolder);
    // The start folder is used only when it resolves to an existing folder. Otherwise the dialog
    // opens at its default place.
    QFileDialog dialog(nullptr, title, QFileInfo(OnDisk(start)).isDir() ? OnDisk(start) : QString());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(options);
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

QString BrowseForFolder(const QString &startFolder, bool newFolderButton)
{
    const QString chosen = BrowseDialog(startFolder, QString(), newFolderButton);
    return chosen.isEmpty() ? startFolder : AddTrailingBackslash(chosen);
}

bool BrowseForFolderEx(QString &folder, const QString &props)
{
    const QString chosen = BrowseDialog(folder, GetPropValue(QStringLiteral("Title"), props), false);
    if (chosen.isEmpty())
        return false;
    folder = chosen == QLatin1String("/") ? chosen : RemoveTrailingBackslash(chosen);
    return true;
}

bool CopyFiles(const QString &fileList, const QString &destinationFolder, bool confirm)
{
    const QStringList files = TabItems(fileList);
    if (files.isEmpty())
        return false;
    // The destination loses its trailing separator and is made with its parents before any file is
    // copied. A missing source makes the result false but does not stop the other files.
    const QString destination = OnDisk(RemoveTrailingBackslash(destinationFolder));
    if (!QDir().mkpath(destination))
        return false;
    bool ok = true;
    for (const QString &file : files) {
        const QString source = OnDisk(file);
        const QString target = destination + '/' + QFileInfo(source).fileName();
        if (!QFileInfo::exists(source)) {
            ok = false;
            continue;
        }
        // Cancel stops the whole copy with false. No skips this file and makes the result false
        // while the rest go on.
        if (confirm && QFileInfo::exists(target)) {
            const int answer =
                ShowMessageBox(QStringLiteral("Replace \"%1\"?").arg(target), MbIconQuestion, MbYesNoCancel);
            if (answer == IdCancel)
                return false;
            if (answer != IdYes) {
                ok = false;
                continue;
            }
        }
        ok = CopyEntry(source, target) && ok;
    }
    return ok;
}

bool DeleteFiles(const QString &fileList, bool confirm, bool silent, bool toRecycleBin, QWidget *owner)
{
    Q_UNUSED(silent); // no progress window is shown here
    Q_UNUSED(owner);  // boxes are owned by the active window
    AbortedFlag() = false;
    const QStringList files = TabItems(fileList);
    if (files.isEmpty())
        return false;
    if (confirm) {
        const QString text = files.size() == 1 ? QStringLiteral("Delete \"%1\"?").arg(files.first())
                                               : QStringLiteral("Delete these %1 items?").arg(files.size());
        if (ShowMessageBox(text, MbIconQuestion, MbYesNo) != IdYes) {
            AbortedFlag() = true;
            return false;
        }
    }
    bool ok = true;
    for (const QString &file : files) {
        const QString path = OnDisk(file);
        const QFileInfo info(path);
        // A dangling symbolic link does not "exist" but is still deleted. A link to a folder is
        // removed as a link, and its target is left alone.
        if (!info.exists() && !info.isSymLink()) {
            ok = false;
            continue;
        }
        if (toRecycleBin)
            ok = QFile::moveToTrash(path) && ok;
        else if (info.isDir() && !info.isSymLink())
            ok = QDir(path).removeRecursively() && ok;
        else
            ok = QFile::remove(path) && ok;
    }
    return ok;
}

bool FileOpAborted()
{
    return AbortedFlag();
}

bool WaitForFileFree(const QString &fileName, int timeoutSeconds)
{
    const QString path = OnDisk(fileName);
    const Stopwatch watch;
    for (;;) {
        if (TryLock(path))
            return true;
        if (timeoutSeconds == 0)
            return false;
        // Tries about every 100 ms. With timeoutSeconds 2 it gives up once 2000 ms have passed
        // since the start.
        if (timeoutSeconds > 0 && watch.elapsed() >= qint64(timeoutSeconds) * 1000)
            return false;
        QThread::msleep(100);
    }
}

QString ShortenPathToWidth(const QString &path, const QFontMetrics &metrics, int width)
{
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    const QString dots = QStringLiteral("...");
    qsizetype nameStart = path.size();
    while (nameStart > 0 && !IsPathSeparator(path[nameStart - 1]))
        --nameStart;
    // The tail keeps the separator before the name, so "/home/user/f.txt" can become
    // "/home.../f.txt".
    const QString tail = path.mid(nameStart > 0 ? nameStart - 1 : 0);
    // Drop folder characters from the middle until it fits.
    for (qsizetype keep = nameStart - 1; keep >= 0; --keep) {
        const QString candidate = path.left(keep) + dots + tail;
        if (metrics.horizontalAdvance(candidate) <= width)
            return candidate;
    }
    // Even the name alone is too wide: cut it at its end.
    QString name = tail;
    // Characters are dropped from the end of the name, with "..." on both sides, until it fits or
    // nothing is left. An empty name gives "......".
    while (!name.isEmpty() && metrics.horizontalAdvance(dots + name + dots) > width)
        name.chop(1);
    return dots + name + dots;
}

QString GetUncPath(const QString &path)
{
    return path;
}

} // namespace vantix
