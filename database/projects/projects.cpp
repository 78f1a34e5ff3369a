/*
 * Manages project folders under a projects folder: listing them, checking typed names, and
 * creating, renaming, copying and deleting them. Each command reports its own failures in a
 * message box and returns whether it succeeded. Create, Rename and Copy first pass through
 * newProjectFolder, which cleans the name with CleanProjectName and rejects a name already on
 * disk. Create and Copy then make the folder and fill it with CopyFolderContents, while Rename
 * moves the folder and then rewrites or removes the database Name key in the moved settings file
 * through RenamedDatabasePath. A process-wide tab list of project names is shared through
 * ProjectNames and SetProjectNames.
 */
#include "database/projects/projects.h"
#include "foundation/language/language.h"

#include "database/connection/data_source.h"
#include "database/projects/project_settings.h"
#include "foundation/messages/message_sink.h"
#include "foundation/files/stored_path.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace vantix::database {

namespace {

// Function-local static: it is created on first use and shared by ProjectNames and SetProjectNames
// for the life of the process, and stays empty until SetProjectNames runs.
QString &projectNames()
{
    static QString names;
    return names;
}

// Shows an information box with one OK button, titled with the application name or a fixed title
// when that name is empty; the answer is ignored.
void projectInfo(const QString &text)
{
    const QString title = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Vantix")
                                                                        : QCoreApplication::applicationName();
    ShowMessage({title, text, MbOk | MbIconInformation});
}

// Returns true only when the user answers Yes; any other result, such as closing the box, counts
// as No.
bool ask(const QString &text)
{
    const QString title = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Vantix")
                                                                        : QCoreApplication::applicationName();
    return ShowMessage({title, text, MbYesNo | MbIconQuestion}) == IdYes;
}

// Checks the typed name and that no project of that name exists.
std::optional<QString> newProjectFolder(const QString &projectsFolder, const QString &typed, QString *name)
{
    QString reason;
    // The reason is filled only on failure and is shown to the user unchanged.
    const auto clean = CleanProjectName(typed, &reason);
    if (!clean) {
        projectInfo(reason);
        return std::nullopt;
    }
    const QString folder = QDir(projectsFolder).filePath(*clean);
    // Either the exact path existing or any non-empty result from FindPathIgnoringCase rejects the
    // name before anything is created on disk.
    if (QFileInfo::exists(folder) || !FindPathIgnoringCase(folder).isEmpty()) {
        projectInfo(TranslateText(QStringLiteral("A project with this name already exists"),
                           QStringLiteral("Det finns redan ett projekt med detta namn")));
        return std::nullopt;
    }
    *name = *clean;
    // The cleaned name is written to *name only on this path, so on every failure the caller's
    // string is left as it was.
    return folder;
}

bool makeFolder(const QString &folder)
{
    // mkpath also creates missing parent folders and returns true when the folder already exists.
    if (QDir().mkpath(folder))
        return true;
    projectInfo(TranslateText(QStringLiteral("Could not create the folder %1."),
                       QStringLiteral("Kunde inte skapa mappen %1."))
             .arg(folder));
    return false;
}

} // namespace

QString ListProjectFolders(const QString &projectsFolder)
{
    // NoSort keeps the order the directory listing gives, so the names are not sorted; hidden
    // folders are left out because QDir::Hidden is not requested, and a missing or empty folder
    // gives an empty string.
    const QStringList folders =
        QDir(projectsFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    return folders.join(QLatin1Char('\t'));
}

QString ProjectNames()
{
    return projectNames();
}

void SetProjectNames(const QString &tabList)
{
    projectNames() = tabList;
}

std::optional<QString> CleanProjectName(const QString &typed, QString *reason)
{
    // Example: "  Alpha/ " trims to "Alpha/", and the loop chops it to "Alpha"; a lone "/" chops
    // to empty and is refused below.
    QString name = typed.trimmed();
    while (name.endsWith(QLatin1Char('\\')) || name.endsWith(QLatin1Char('/')))
        name.chop(1);
    QString why;
    // The checks run in order and the first that applies sets the reason: empty, then a separator,
    // ":", ".." anywhere (so "a..b" is refused too) or a lone ".", then any character below 0x20.
    if (name.isEmpty())
        why = TranslateText(QStringLiteral("The project must have a name."),
                            QStringLiteral("Projektet måste ha ett namn."));
    else if (name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/')) ||
             name.contains(QLatin1Char(':')) || name.contains(QLatin1String("..")) ||
             name == QLatin1String("."))
        why = TranslateText(QStringLiteral("The project name %1 must not contain \\, /, : or .."),
                            QStringLiteral("Projektnamnet %1 får inte innehålla \\, /, : eller .."))
                  .arg(name);
    else
        for (const QChar c : name)
            if (c.unicode() < 0x20)
                why = TranslateText(QStringLiteral("The project name must not contain control characters."),
                                    QStringLiteral("Projektnamnet får inte innehålla styrtecken."));
    // Only a non-empty reason marks failure; reason may be null, as when DeleteProject calls this
    // only as a test.
    if (!why.isEmpty()) {
        if (reason)
            *reason = why;
        return std::nullopt;
    }
    // The returned name is the trimmed and chopped one, not the typed text, so callers must use it
    // for folder and list names.
    return name;
}

QString NewProjectTemplateFolder(const QString &programFolder)
{
    // The on-disk template is looked up through FindPathIgnoringCase and used only when the result
    // names an existing directory.
    const QString onDisk =
        FindPathIgnoringCase(QDir(programFolder).filePath(QStringLiteral("Sys/New Project")));
    if (!onDisk.isEmpty() && QFileInfo(onDisk).isDir())
        return onDisk;
    // Otherwise the Qt resource path is returned, which CopyFolderContents walks like an ordinary
    // folder.
    return QStringLiteral(":/vantix/Sys/New Project");
}

bool CopyFolderContents(const QString &from, const QString &to)
{
    const QDir source(from);
    // A missing source fails before anything is created in the target.
    if (!source.exists())
        return false;
    // Hidden entries are included, and Subdirectories walks the whole tree below the source.
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Example: copying from "/t", the entry "/t/a/b.txt" maps to "<to>/a/b.txt".
        const QString target = QDir(to).filePath(source.relativeFilePath(path));
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target))
                return false;
            continue;
        }
        // Makes the file's parent folder in case the iterator reaches a file before its directory;
        // the result is not checked here, since a missing folder makes the copy below fail.
        QDir().mkpath(QFileInfo(target).absolutePath());
        // An existing target file stops the whole copy with false instead of being overwritten, as
        // QFile::copy does not overwrite; files already copied stay in place.
        if (QFileInfo::exists(target) || !QFile::copy(path, target))
            return false;
        // Files copied out of the program's resources come read-only.
        QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner | QFile::ReadOwner);
    }
    // Also true for an empty source folder.
    return true;
}

bool CreateProject(const QString &projectsFolder, const QString &typedName, const QString &templateFolder)
{
    QString name;
    // newProjectFolder and makeFolder show their own messages, so a failure here only returns
    // false.
    const auto folder = newProjectFolder(projectsFolder, typedName, &name);
    if (!folder || !makeFolder(*folder))
        return false;
    // A failed copy reports the target folder; the folder made above stays on disk.
    if (!CopyFolderContents(templateFolder, *folder)) {
        projectInfo(TranslateText(QStringLiteral("Could not copy files to the folder %1."),
                           QStringLiteral("Kunde inte kopiera filer till mappen %1."))
                 .arg(*folder));
        return false;
    }
    return true;
}

std::optional<QString> RenamedDatabasePath(const QString &absoluteName, const QString &oldFolder,
                                           const QString &newFolder, const QString &newProjectName)
{
    // The stored name is turned into a native path and cleaned, so it compares with the cleaned
    // old folder.
    const QString path = QDir::cleanPath(StoredToNative(absoluteName));
    const QString oldBase = QDir::cleanPath(oldFolder);
    // Only the project-folder prefix is replaced: the same name higher up
    // the path is not the project's.
    if (!path.startsWith(oldBase + QLatin1Char('/'), Qt::CaseInsensitive))
        return absoluteName;
    // Example: path "/p/Old/db/x.db", oldBase "/p/Old" and newFolder "/p/New" give
    // "/p/New/db/x.db"; the prefix test ignores case and the rest of the path keeps its own case.
    const QString moved = QDir::cleanPath(newFolder) + path.mid(oldBase.size());
    const QFileInfo file(moved);
    // Only a file lying directly in the new folder whose name is one of the new project's default
    // database files gives nullopt; the same name in a subfolder comes back as a moved path.
    if (file.absolutePath().compare(QDir::cleanPath(newFolder), Qt::CaseInsensitive) == 0 &&
        DefaultDatabaseFileNames(newProjectName).contains(file.fileName(), Qt::CaseInsensitive))
        return std::nullopt;
    // The moved path comes back cleaned, so it can differ from absoluteName in form as well as in
    // folder.
    return moved;
}

bool RenameProject(const QString &projectsFolder, const QString &oldName, const QString &typedName,
                   const QString &programFolder)
{
    QString name;
    // The new name is checked before the old folder is touched.
    const auto folder = newProjectFolder(projectsFolder, typedName, &name);
    if (!folder)
        return false;
    const QString oldFolder = QDir(projectsFolder).filePath(oldName);
    if (!QDir().rename(oldFolder, *folder)) {
        projectInfo(TranslateText(QStringLiteral("The project could not be renamed from %1 to %2."),
                           QStringLiteral("Det gick inte att byta namn på projektet från %1 till %2."))
                 .arg(oldFolder, *folder));
        return false;
    }
    ProjectSettingsSource &s = CurrentProjectSettingsSource();
    // The settings file is read from the new folder, so the rename above must come first.
    const QString ini = QDir(*folder).filePath(QString::fromLatin1(kProjectSettingsFile));
    const QString stored = s.readString(ini, QStringLiteral("Database"), QStringLiteral("Name"));
    // No stored Name, or a database that is not a file, needs no change; the rename has already
    // succeeded and counts as done.
    if (stored.isEmpty() || GetDatabaseKind(stored) != KindFile)
        return true;
    // The stored path may be relative to the program folder; it is made absolute for the
    // comparison and stored back through ToStoredDatabasePath.
    const QString absolute = FromStoredDatabasePath(stored, programFolder);
    // Absolute folder paths are passed because RenamedDatabasePath matches by path prefix.
    const auto renamed =
        RenamedDatabasePath(absolute, QDir(oldFolder).absolutePath(), QDir(*folder).absolutePath(), name);
    // nullopt means the path is now a default database file of the renamed project, so the key is
    // dropped; a path that came back unchanged writes nothing.
    if (!renamed)
        s.removeKey(ini, QStringLiteral("Database"), QStringLiteral("Name"));
    else if (*renamed != absolute)
        s.writeString(ini, QStringLiteral("Database"), QStringLiteral("Name"),
                      ToStoredDatabasePath(*renamed, programFolder));
    return true;
}

bool CopyProject(const QString &projectsFolder, const QString &sourceName, const QString &typedName)
{
    QString name;
    const auto folder = newProjectFolder(projectsFolder, typedName, &name);
    if (!folder || !makeFolder(*folder))
        return false;
    // The source project's whole folder is copied, its settings file included, which is why that
    // file is edited below.
    if (!CopyFolderContents(QDir(projectsFolder).filePath(sourceName), *folder)) {
        projectInfo(TranslateText(QStringLiteral("Could not copy files to the folder %1."),
                           QStringLiteral("Kunde inte kopiera filer till mappen %1."))
                 .arg(*folder));
        return false;
    }
    // The copy uses the default database file of its own folder.
    const QString ini = QDir(*folder).filePath(QString::fromLatin1(kProjectSettingsFile));
    // A source without a settings file leaves nothing to edit.
    if (QFileInfo::exists(ini))
        CurrentProjectSettingsSource().removeKey(ini, QStringLiteral("Database"), QStringLiteral("Name"));
    return true;
}

bool DeleteProject(const QString &projectsFolder, const QString &name, const QString &openProject)
{
    // The open-project check comes first and ignores case.
    if (name.compare(openProject, Qt::CaseInsensitive) == 0) {
        projectInfo(TranslateText(QStringLiteral("You cannot delete the open project."),
                           QStringLiteral("Du kan inte ta bort det öppna projektet.")));
        return false;
    }
    // A name that CleanProjectName refuses returns false without any message, since no reason is
    // asked for.
    if (!CleanProjectName(name) || name.isEmpty())
        return false;
    if (!ask(TranslateText(
                 QStringLiteral(
                     "Are you sure you want to delete the project %1 and all files in the project folder?"),
                 QStringLiteral("Är du säker på att du vill ta bort projektet %1 och alla filer som ligger i "
                                "projektmappen?"))
                 .arg(name)))
        return false;
    const QString folder = QDir(projectsFolder).filePath(name);
    // moveToTrash sends the folder to the system trash rather than deleting it; where the platform
    // has no trash it returns false and the failure message is shown.
    if (!QFile::moveToTrash(folder)) {
        projectInfo(TranslateText(QStringLiteral("Failed to delete the project."),
                           QStringLiteral("Misslyckades att ta bort projektet.")));
        return false;
    }
    return true;
}

} // namespace vantix::database
