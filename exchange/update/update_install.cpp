/*
 * Installs update archives. It opens an archive with its password, extracts each entry into its
 * own numbered folder below a work folder, and moves the file extracted there into the program
 * folder; ".clt" customer details files go into the customer file's folder instead. Errors are
 * collected per entry and shown together after the archive is closed, so one failed entry does not
 * stop the rest. PlaceUpdateFile moves a single downloaded file into place and tells the user when
 * that fails.
 */
#include "exchange/update/update_install.h"

#include "exchange/update/update_names.h"
#include "foundation/system/client_info.h"
#include "foundation/files/file_names.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/crypto/safe_archive.h"
#include "foundation/files/stored_path.h"
#include "foundation/files/whole_file.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace vantix::exchange {

namespace {

// The index of the entry's name, passed to GetSafeEntryField.
constexpr int kNameField = 0;
// The code reported when an extraction yields no target path.
constexpr int kArchiveDamaged = -16;

// The one file an extraction wrote into its own empty folder, relative to
// that folder; "" when it wrote none there.
QString extractedFile(const QString &folder)
{
    // Takes the first file found, searching subfolders and including hidden and system files. The
    // folder is new for each entry, so it holds only what this extraction wrote.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    return it.hasNext() ? QDir(folder).relativeFilePath(it.next()) : QString();
}

QString clientFileFolder(const ArchiveTargets &targets)
{
    // Customer files go next to the loaded customer file if there is one, otherwise into a
    // "Client" subfolder found ignoring case, otherwise into the program folder.
    if (!targets.customerFile.isEmpty() && QFileInfo(targets.customerFile).isFile())
        return AddTrailingBackslash(QFileInfo(targets.customerFile).absolutePath());
    const QString client =
        FindPathIgnoringCase(AddTrailingBackslash(targets.programFolder) + QStringLiteral("Client"));
    if (!client.isEmpty() && QFileInfo(client).isDir())
        return AddTrailingBackslash(client);
    return AddTrailingBackslash(targets.programFolder);
}

// A customer details file for this customer under another name replaces
// the loaded one: that one is kept as "<name>.old".
void keepOldClientFile(const QString &entryName, const ArchiveTargets &targets)
{
    // Nothing is kept when no customer file is loaded, when the entry belongs to another customer
    // number, or when it has the loaded file's name ignoring case.
    if (targets.customerFile.isEmpty() || !QFileInfo(targets.customerFile).isFile() ||
        GetClientIdFromFileName(entryName) != targets.customerNumber ||
        entryName.compare(QFileInfo(targets.customerFile).fileName(), Qt::CaseInsensitive) == 0)
        return;
    const QString old = targets.customerFile + QStringLiteral(".old");
    // QFile::rename does not overwrite, so an earlier ".old" is removed first.
    QFile::remove(old);
    QFile::rename(targets.customerFile, old);
}

// Extracts one entry into its own folder below workFolder and moves it to
// its place; the error line, or "" on success.
QString installEntry(int entry, const QString &workFolder, const ArchiveTargets &targets)
{
    const QString name =
        GetSafeEntryField(kNameField, entry).section(QRegularExpression(QStringLiteral("[\\\\/]")), -1);
    const bool clientFile = name.endsWith(QLatin1String(".clt"), Qt::CaseInsensitive);
    // Each entry gets a folder named after its number, for example "<work>/3" for entry 3, which
    // keeps extractions apart.
    QString folder = AddTrailingBackslash(workFolder) + QString::number(entry);
    if (!QDir().mkpath(folder))
        return SafeArchiveErrorText(-17) + QStringLiteral(" -17");
    if (clientFile)
        keepOldClientFile(name, targets);
    const qint64 code = ExtractSafeEntry(entry, folder, !clientFile);
    // A negative code is an error, reported with its text and the number.
    if (code < 0)
        return SafeArchiveErrorText(int(code)) + ' ' + QString::number(code);
    const QString relative = extractedFile(folder);
    const QString target =
        relative.isEmpty()
            ? QString()
            : PathInsideFolder(clientFile ? clientFileFolder(targets) : targets.programFolder, relative);
    // An empty target, from no extracted file or an empty PathInsideFolder result, is reported as
    // a damaged archive.
    if (target.isEmpty())
        return SafeArchiveErrorText(kArchiveDamaged) + ' ' + QString::number(kArchiveDamaged);
    const QString source = AddTrailingBackslash(folder) + relative;
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return TranslateFmt(QStringLiteral("Could not replace file %s"),
                            QStringLiteral("Kunde inte ersätta filen %s"), {target});
    // Replaced in one step: a failed move leaves the earlier file.
    if (QString problem; !MoveFileIntoPlace(source, target, &problem))
        return TranslateFmt(QStringLiteral("Could not move file %s"),
                            QStringLiteral("Kunde inte flytta filen %s"), {target}) +
               QLatin1Char(' ') + problem;
    return {};
}

} // namespace

bool PlaceUpdateFile(const QString &source, const QString &target, QString *problem)
{
    QString cause;
    if (target.isEmpty() || !MoveFileIntoPlace(source, target, &cause)) {
        // The message names the target, or the source's file name when there is no target, with
        // the cause on its own line when one is given.
        ShowInfo(TranslateFmt(QStringLiteral("Could not move file %s"),
                              QStringLiteral("Kunde inte flytta filen %s"),
                              {target.isEmpty() ? QFileInfo(source).fileName() : target}) +
                 (cause.isEmpty() ? QString() : QStringLiteral("\r\n") + cause));
        if (problem)
            *problem = cause;
        return false;
    }
    return true;
}

bool InstallUpdateArchive(const QString &archive, const QString &password, const QString &workFolder,
                          const ArchiveTargets &targets)
{
    const int count = OpenSafeArchive(archive, password, true);
    // A negative count is an error code, shown with its text.
    if (count < 0) {
        QString text = TranslateText(QStringLiteral("Failed to open SafeTuv-archive."),
                                     QStringLiteral("Misslyckades att öppna SafeTuv-paket.")) +
                       QStringLiteral("\r\n") + SafeArchiveErrorText(count);
        // The deciphered package is kept in the temporary folder: say what is wrong with it.
        if (const QString problem = SafeArchiveTemporaryProblem(); !problem.isEmpty())
            text += QStringLiteral("\r\n") + problem.front().toUpper() + problem.mid(1) + QLatin1Char('.');
        ShowInfo(text);
        return false;
    }
    QStringList errors;
    // Every entry is tried, and each failure is recorded as, for example, "3=Error: ...".
    for (int entry = 0; entry < count; ++entry)
        if (const QString error = installEntry(entry, workFolder, targets); !error.isEmpty())
            errors << QString::number(entry) + QStringLiteral("=Error: ") + error;
    // The archive is closed before the errors are shown, and the result is true only when no entry
    // failed.
    CloseSafeArchive();
    if (!errors.isEmpty())
        ShowInfo(errors.join(QStringLiteral("\r\n")));
    return errors.isEmpty();
}

} // namespace vantix::exchange
