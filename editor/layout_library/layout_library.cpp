/*
 * Implements the layout library's file work without any window. It lists a folder's layout files
 * and reads which back side, mould and chip layout a front's header names. It keeps a comma-list
 * usage map of those links, and it derives and checks file names for new, copied and renamed
 * layouts. Files are looked up with FindPathIgnoringCase, so a typed name resolves to its spelling
 * on disk. Functions that can refuse show their own message box and return a result for the caller
 * to act on; no state is kept between calls.
 */
#include "editor/layout_library/layout_library.h"

#include "foundation/files/file_listing.h"
#include "foundation/files/file_names.h"
#include "foundation/files/file_operations.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/text/property_string.h"
#include "foundation/files/stored_path.h"
#include "layout/records/layout_record.h"
#include "printing/layouts/layout_queries.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace vantix::editor {

namespace {

// The file's folder with its separator (any name, with or without a dot).
QString FolderOf(const QString &path)
{
    // lastIndexOf gives −1 when neither separator occurs, so +1 makes left(0) an empty folder.
    // Example: "C:/Lay/a.kvb" gives "C:/Lay/".
    return path.left(std::max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
}

} // namespace

QList<LibraryFile> ListLibraryFiles(const QString &folder, const QString &mask)
{
    QStringList lines;
    // Each line holds the item string name, size, date, folder. A line with fewer than four items
    // is skipped, and the path is the folder text followed directly by the name.
    ListFileDetailsTo(folder, mask, lines);
    QList<LibraryFile> files;
    for (const QString &line : std::as_const(lines)) {
        // name, size, date, folder
        const QStringList items = SplitItems(line);
        if (items.size() < 4)
            continue;
        files.append({items[0], items[1], items[2], items[3] + items[0]});
    }
    // A stable sort keeps the listing's own order for names that differ only in case, such as
    // "A.kvb" and "a.kvb".
    std::stable_sort(files.begin(), files.end(), [](const LibraryFile &a, const LibraryFile &b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return files;
}

QString LayoutTemplateFolder()
{
    return layout::GetProgramFolder() + QStringLiteral("Sys/LayoutMallar/");
}

QString WithDefaultExtension(const QString &name, const QString &extension)
{
    // A name that has any extension keeps it, even one unlike the default. Example: "x.kvm" with
    // default kvc stays "x.kvm", while "x" becomes "x.kvc". An empty name stays empty, so a
    // missing link never becomes ".kvc".
    if (name.isEmpty() || !ExtractExtNoDot(name).isEmpty())
        return name;
    return name + '.' + extension;
}

FrontLinks ReadFrontLinks(const QString &frontPath, bool withChip)
{
    if (frontPath.isEmpty())
        return {};
    // Only the header line is read, and the keys "bak", "mal" and "che" are looked up in it. An
    // unreadable header gives all-empty links.
    const QString header = printing::GetLayoutHeaderLine(frontPath);
    if (header.isEmpty())
        return {};
    const auto named = [&header](const char *key, const char *extension) {
        return WithDefaultExtension(layout::FindTabValueNoCase(QLatin1String(key), header),
                                    QLatin1String(extension));
    };
    FrontLinks links;
    links.back = named("bak", "kvc");
    links.mould = named("mal", "kvm");
    if (withChip)
        links.chip = named("che", "xml");
    return links;
}

void AddLayoutUsage(QString &usageMap, const QString &usedFile, const QString &front)
{
    // An empty link, meaning a front that names no such file, adds no entry to the map.
    if (usedFile.isEmpty())
        return;
    // SkipEmptyParts turns a missing entry into an empty list instead of one empty name. Example:
    // with "b.kvc=f1.kvb", adding "F1.KVB" changes nothing because the check ignores case, while
    // "f2.kvb" gives "f1.kvb,f2.kvb".
    QStringList fronts = LayoutUsers(usageMap, usedFile).split(',', Qt::SkipEmptyParts);
    if (fronts.contains(front, Qt::CaseInsensitive))
        return;
    fronts << front;
    usageMap = SetPropValue(usedFile, fronts.join(','), usageMap);
}

QString LayoutUsers(const QString &usageMap, const QString &file)
{
    return GetPropValue(file, usageMap);
}

void CopyTemplateCompanions(const QString &frontPath, const QString &templateFolder)
{
    const FrontLinks links = ReadFrontLinks(frontPath, false);
    const QString folder = FolderOf(frontPath);
    // The mould is tried before the back. Each one is skipped when its name is empty or a file of
    // that name, in any case, already lies beside the front.
    for (const QString &name : {links.mould, links.back}) {
        if (name.isEmpty() || !FindPathIgnoringCase(folder + name).isEmpty())
            continue;
        const QString source = FindPathIgnoringCase(AddTrailingBackslash(templateFolder) + name);
        // Only a regular file among the templates is copied; a folder of that name is not.
        if (!source.isEmpty() && QFileInfo(source).isFile())
            CopyFiles(source, folder, false);
    }
}

bool CheckLayoutName(const QString &name)
{
    // Any '/', '\\' or "..", anywhere in the name, refuses it, so "a..b" is refused just as "../x"
    // is.
    if (!name.contains('/') && !name.contains('\\') && !name.contains(QLatin1String("..")))
        return true;
    ShowMessageBox(TranslateFmt(QStringLiteral("The layout name %s must not contain \\, / or .."),
                                QStringLiteral("Layoutnamnet %s får inte innehålla \\, / eller .."), {name}),
                   MbIconError, MbOk);
    return false;
}

QString NewLayoutFileName(const QString &name, const QString &templatePath, const QString &defaultExtension)
{
    const QString templateExtension = ExtractExtNoDot(templatePath);
    // Example: "Ny.kvb" with template "T.kvm" gives "Ny.kvm". Without a template, "Ny" gives
    // "Ny.kvb" on the fronts tab, and "Ny.txt" stays "Ny.txt".
    if (!templatePath.isEmpty() && !templateExtension.isEmpty())
        return RemoveExtension(name) + '.' + templateExtension;
    return WithDefaultExtension(name, defaultExtension);
}

QString CopyLayoutFileName(const QString &answer, const QString &originalName)
{
    const QString extension = ExtractExtNoDot(originalName);
    // Extensions are compared ignoring case. Example: for "a.kvb", the answer "Kopia.KVB" is kept
    // as typed and "Kopia.txt" becomes "Kopia.kvb".
    if (ExtractExtNoDot(answer).compare(extension, Qt::CaseInsensitive) == 0)
        return answer;
    return RemoveExtension(answer) + '.' + extension;
}

bool ConfirmLayoutTarget(QString &target)
{
    const QString existing = FindPathIgnoringCase(target);
    if (existing.isEmpty())
        return true;
    const int answer = ShowMessageBox(
        TranslateFmt(QStringLiteral("There is already a layout named %s. Do you want to replace it?"),
                     QStringLiteral("Det finns redan en layout med namnet %s. Vill du ersätta den?"),
                     {ExtractFileNameOnly(existing, true)}),
        MbIconQuestion, MbYesNo);
    if (answer != IdYes)
        return false;
    // On Yes, target takes the spelling found on disk, so the caller writes to the file that
    // exists rather than to a second name differing only in case.
    target = existing;
    return true;
}

QString RenamedLayoutPath(const QString &oldPath, const QString &typed)
{
    const QString oldExtension = ExtractExtNoDot(oldPath);
    QString name = typed;
    // Example: "b" or "b.txt" for "C:/L/a.kvb" gives "C:/L/b.kvb", and "b.KVB" is kept as typed.
    if (ExtractExtNoDot(name).compare(oldExtension, Qt::CaseInsensitive) != 0)
        name = RemoveExtension(name) + '.' + oldExtension;
    return FolderOf(oldPath) + name;
}

RenameResult RenameLayoutFile(const QString &oldPath, const QString &typed, QString &newPath)
{
    newPath = oldPath;
    // An empty answer, or exactly the current name, is no rename; newPath stays oldPath.
    if (typed.isEmpty() || typed == ExtractFileNameOnly(oldPath, true))
        return RenameResult::Unchanged;
    if (!CheckLayoutName(typed))
        return RenameResult::Refused;
    const QString target = RenamedLayoutPath(oldPath, typed);
    // Catches a name typed without its extension: "a" for "C:/L/a.kvb" is the same path again.
    if (target == oldPath)
        return RenameResult::Unchanged;
    const QString existing = FindPathIgnoringCase(target);
    // A change of case alone finds the file itself, which is no conflict.
    const bool sameFile = !existing.isEmpty() && QFileInfo(existing) == QFileInfo(oldPath);
    if (!existing.isEmpty() && !sameFile) {
        ShowMessageBox(TranslateFmt(QStringLiteral("It is not possible to change %s to %s becuse that name "
                                                   "allready exists. Please use an other name"),
                                    QStringLiteral("Det går inte att byta namn på %s. Det finns redan en "
                                                   "layout med namnet %s. Ange ett annat namn"),
                                    {ExtractFileNameOnly(oldPath, true), ExtractFileNameOnly(target, true)}),
                       MbIconWarning, MbOk);
        return RenameResult::NameTaken;
    }
    // On failure the file keeps its name and newPath still holds oldPath.
    if (!QFile::rename(oldPath, target)) {
        ShowMessageBox(TranslateFmt(QStringLiteral("Could not rename %s to %s."),
                                    QStringLiteral("Det gick inte att byta namn på %s till %s."),
                                    {ExtractFileNameOnly(oldPath, true), ExtractFileNameOnly(target, true)}),
                       MbIconError, MbOk);
        return RenameResult::Failed;
    }
    newPath = target;
    return RenameResult::Renamed;
}

bool ConfirmAndDeleteLayout(const QString &path)
{
    if (ShowMessageBox(TranslateText(QStringLiteral("Delete this layout?"),
                                     QStringLiteral("Är du säker på att du vill ta bort denna layout?")),
                       MbIconQuestion, MbYesNo) != IdYes)
        return false;
    return DeleteFiles(path, false, true, false);
}

} // namespace vantix::editor
