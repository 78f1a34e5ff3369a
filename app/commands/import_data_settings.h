#pragma once

#include <QString>

#include <functional>

namespace vantix::database {
struct ImportResult;
class CardFields;
class DbConnection;
class SettingsStore;
} // namespace vantix::database

// What the main window's data import keeps and prepares around the import
// wizard: the wizard's settings text in this workstation's settings, the
// target lists offered to it, and the emptying of the card tables.
namespace vantix::app {

inline constexpr const char *kImportDataSection = "Import data";

// The settings text (name=value lines, CR LF apart) from the section: only
// the names with a value, in the wizard's order. The stored password is
// deciphered; an old plain one is read as it is.
QString LoadImportSettings(database::SettingsStore &store, const QString &section = kImportDataSection);
// Writes all twelve names, empty ones too, with the password enciphered,
// in one transaction. False when something was not written; then none is,
// and a message says why (a password that cannot be enciphered, the
// database's reason).
bool SaveImportSettings(database::SettingsStore &store, const QString &settingsText,
                        const QString &section = kImportDataSection);

// What writing the settings came to, told only for the password.
struct ImportSettingsWrite
{
    bool stored = false;
    // A password that could not be enciphered: told, nothing written.
    bool told = false;
    // Why not stored, in the program's words.
    QString reason;
};
// As SaveImportSettings, but a failure of the database is not told: it is
// left to the caller, whose transaction it has undone when it joined one.
ImportSettingsWrite WriteImportSettings(database::SettingsStore &store, const QString &settingsText,
                                        const QString &section = kImportDataSection);

// The wizard's two lists: targets as TAB list name=label, and the type
// lines name=type, CR LF apart, in the same order.
struct ImportTargets
{
    QString destinationFields;
    QString fieldDescriptions;
};
// The permit fields, the fixed columns (with "PersonID"; without
// "PhotoExists", "Extra" and "ExtSync"), then the notes, the photo and,
// when signatures are shown, the signature.
ImportTargets BuildImportTargets(database::DbConnection &connection, database::CardFields &fields,
                                 const QString &personNotesCaption, const QString &cardNotesCaption,
                                 bool signatureShown);

// Empties "Data", "Images" and the card and person notes of "Notes" (the
// other notes stay), telling status each table's name first. One
// transaction: false, with nothing removed, when a table fails.
bool EmptyCardTables(database::DbConnection &connection, const std::function<void(const QString &)> &status);

// The finished wizard's run, in its order: for a keyed import (keyColumn
// not empty) the key column checked; for a keyed one or one that empties
// the card tables first (emptyFirst, "Töm databas") the lock that keeps
// such imports apart (LockKeyedImports) taken; the card tables emptied as
// EmptyCardTables does when emptyFirst; the settings text stored; then
// import run. All in one transaction, begun after the key column's check
// and stored only when the import ran. Another workstation holding the
// database is waited for once and told once: nothing is removed, stored or
// imported, and the message says so with the reason. No message is shown
// while the transaction is open: a password that cannot be enciphered is
// told before it is begun, and the import runs without storing settings. An import that ran keeps the settings also
// when rows of it failed; one refused for a cause of its own (a key column
// that is missing) keeps them too, stored alone, and so do one refused by
// that lock and one whose final commit failed: stored alone after, in one
// attempt that does not wait the whole lock time again, the one message
// saying when they were not stored either. An import whose source failed
// before the end of its rows is undone whole, an emptying with it, and
// told so with the import's reason. The import's report of its rows is
// told only once they are stored. False when the import was not stored.
bool EmptySaveAndImport(database::SettingsStore &store, const QString &settingsText, bool emptyFirst,
                        const QString &keyColumn, const std::function<void(const QString &)> &status,
                        const std::function<database::ImportResult()> &import);

} // namespace vantix::app
