#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// "UserRights.enc": what each user type may do. Line 0 names the types
// 1, 2, ... (TAB list); each right line is the right's name and, per type,
// "1" when granted ("0", empty or missing when not); a line
// "AdvRight_<type name>=<settings>" carries a type's rules and variables.
// Type 0 is the administrator type and holds every right.
namespace vantix::app {

inline constexpr char kRightsFileName[] = "UserRights.enc";
inline constexpr char kTypeSettingsPrefix[] = "AdvRight_";
// The right no type but the administrator type ever holds.
inline constexpr char kAdministratorRight[] = "SYS";

QString RightsFilePath();

// The table's lines after line 0, once loaded; loading stays until
// FreeRightsTable.
bool RightsTableLoaded();
QStringList &RightsLines(); // loads nothing: empty while not loaded
void FreeRightsTable();
// Makes the table loaded with these type names and lines.
void SetRightsTable(const QString &typeNames, const QStringList &lines);
// TAB list of the type names; type i >= 1 is item i-1.
QString &UserTypeNames();
// TAB lists of the registered rights in display order ("-" for a heading)
// and their captions (a heading's with a leading "-").
const QString &RightNames();
const QString &RightCaptions();
// Display lists for the advanced settings (rules and variables), set by
// the main window before it opens the user or rights dialogs.
QString &AdvancedDefaults();
// Everything back to the start of a run.
void ResetRightsState();

// Whether the logged-in user's type holds the right. Always for the
// administrator type; "SYS" never for another. While the table is not
// loaded, loadIfNeeded reads it for this question only; without it the
// answer is false.
bool HasRight(const QString &rightName, bool loadIfNeeded = true);

void ClearRightRegistrations();
// name "-" registers a heading. Non-headings are added to registrations as
// a line: the name, or the name, TAB and the default ("1": granted to type 1).
void RegisterRight(const QString &name, const QString &caption, const QString &defaultValue,
                   QStringList &registrations);
// The main window's rights in display order, registered afresh; returns
// the registration lines for LoadRightsWithDefaults.
QStringList RegisterMainWindowRights(bool exportDatabaseVisible, bool canonEosPluginFound);
// The type names the main window uses when there is no rights file.
QString FallbackUserTypeNames();

// The file's lines after line 0 (which goes to typeNames when given),
// without touching the table; nullopt when missing or unreadable.
std::optional<QStringList> ReadRightsFile(QString *typeNames = nullptr);
// False when the file is missing or unreadable (the table is then empty).
bool LoadRightsTable();
// As LoadRightsTable, then every registered right the file lacks is added
// with its default; without a file the table is the registrations and the
// result false. Nothing is written. The registrations are kept for
// ReadStoredRights.
bool LoadRightsWithDefaults(const QStringList &registrations);

// The rights as the file holds them now, read as at the start: line 0's
// type names, and the lines with every registered right the file lacks
// added with its default. An empty file gives the default type names;
// without a file the registrations serve under the fallback type names; a
// file that is there but cannot be read gives nullopt: what it holds is not
// known, and nothing is put in force or written over it from a guess.
// Another workstation may have stored the file since the table was loaded:
// what the user's rights and rules follow, and what the rights dialog
// edits, is read here.
struct StoredRights
{
    QString typeNames;
    QStringList lines;

    bool operator==(const StoredRights &) const = default;
};
std::optional<StoredRights> ReadStoredRights();
// The table, when loaded, takes the stored rights, so that HasRight
// answers as the file does.
void HoldStoredRights(const StoredRights &stored);
// The settings of type typeIndex in the stored rights ("" for type 0).
QString TypeSettingsIn(const StoredRights &stored, int typeIndex);
// False when the file could not be written (the old one stays).
bool SaveRightsTable();

int FindRightLine(const QString &rightName, const QStringList &lines);
bool IsTypeSettingsLine(const QString &line);
// From the stored rights (ReadStoredRights), not from the table; "" when
// they cannot be read.
QString GetUserTypeSettings(int typeIndex);
// From lines, or from the table (read for the call when not loaded).
QString GetTypeSettingsByName(const QString &typeName, const QStringList *lines = nullptr);
// An empty settings text removes the type's line.
void SetTypeSettings(const QString &typeName, const QString &settings, QStringList &lines);

// "Systemansvarig" for 0, else the type's name ("" past the end); without
// a rights table and type names the built-in "Normal" and "Låg".
QString UserTypeName(int typeIndex);

} // namespace vantix::app
