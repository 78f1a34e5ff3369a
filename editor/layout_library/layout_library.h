#pragma once

#include <QList>
#include <QString>

// The layout library: the layout files of one folder, what each front names
// (back side, print mould, chip layout), the templates new layouts start
// from, and the checks behind creating, copying and renaming files there.
// No window: the library managers are thin shells over this.
namespace vantix::editor {

struct LibraryFile
{
    QString name;     // file name with extension
    QString sizeText; // "12 kB"
    QString dateText;
    QString path; // folder + name
};

// The folder's files matching mask, sorted by name; none for a missing folder.
QList<LibraryFile> ListLibraryFiles(const QString &folder, const QString &mask);

// "Sys/LayoutMallar/" below the program folder.
QString LayoutTemplateFolder();

// What a front's header names, each with its default extension (.kvc,
// .kvm, .xml) when written without one; all empty when the header cannot
// be read. The chip layout is read only when asked for.
struct FrontLinks
{
    QString back;
    QString mould;
    QString chip;
};
FrontLinks ReadFrontLinks(const QString &frontPath, bool withChip);
QString WithDefaultExtension(const QString &name, const QString &extension);

// Which fronts name each back side, print mould and chip layout: a
// property string of file name = ","-separated front names.
void AddLayoutUsage(QString &usageMap, const QString &usedFile, const QString &front);
QString LayoutUsers(const QString &usageMap, const QString &file);

// The print mould and back side a new front names are copied into its
// folder from the template folder when they are missing there and present
// among the templates; an existing file is never replaced.
void CopyTemplateCompanions(const QString &frontPath, const QString &templateFolder);

// Names the user types for a new layout, a copy or a rename stay inside
// the library folder: false, with a message, for one holding a path
// separator or "..".
bool CheckLayoutName(const QString &name);

// A new layout's file name: the template's extension when there is one,
// else the tab's extension for a name without one.
QString NewLayoutFileName(const QString &name, const QString &templatePath, const QString &defaultExtension);
// A copy keeps the original's extension whatever the answer's.
QString CopyLayoutFileName(const QString &answer, const QString &originalName);

// Before a new layout or a copy is written to target: true when nothing of
// that name (ignoring case) exists, or the user agrees to replace it;
// target then names the file on disk.
bool ConfirmLayoutTarget(QString &target);

// Renaming a front in place: the typed name keeps the old extension.
QString RenamedLayoutPath(const QString &oldPath, const QString &typed);
enum class RenameResult { Renamed, Unchanged, Refused, NameTaken, Failed };
// Refused, taken and failed renames are reported to the user; the file
// then keeps its old name.
RenameResult RenameLayoutFile(const QString &oldPath, const QString &typed, QString &newPath);

// Asks "Delete this layout?" and deletes; true when the file is gone.
bool ConfirmAndDeleteLayout(const QString &path);

} // namespace vantix::editor
