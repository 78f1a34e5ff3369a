#pragma once

#include <QSqlError>
#include <QString>

// Free texts in the table "Notes": one per card (type 0, ID = CardID), one
// per person (type 1, ID = PersonID) and long setting values (type 10,
// addressed by NoteID). Deleting a card takes its note with it.
namespace vantix::database {

class DbConnection;

// The note's text; empty when there is none or it cannot be read.
QString ReadNote(DbConnection &connection, int type, qint64 id);
// The note's text in *text (empty when there is none, or the database keeps
// no notes); false with the driver's reason in *error when it could not be
// read. Answers its own failure, whatever an earlier statement left behind.
bool ReadNoteChecked(DbConnection &connection, int type, qint64 id, QString *text, QSqlError *error);
// A text that is blank after trimming deletes the note; otherwise the text
// is stored as given. noteId gets the row's NoteID (a type-10 note whose
// NoteID does not exist is created with a new one).
bool WriteNote(DbConnection &connection, int type, qint64 id, const QString &text, qint64 *noteId = nullptr);

// A card or person note written only while it still holds what the editor
// read (compared exactly): otherwise nothing is written.
enum class NoteWrite { Written, ChangedMeanwhile, Failed };
NoteWrite WriteNoteIfUnchanged(DbConnection &connection, int type, qint64 id, const QString &expected,
                               const QString &text);

// Older databases could hold two card or person notes under one key: they
// are merged into one (the newest row, the largest NoteID, stays) and the
// key is made unique. *merged: the rows removed. Engines that cannot tell
// their indexes are left as they are.
bool EnsureUniqueNoteKeys(DbConnection &connection, int *merged, QString *error);

QString GetCardNote(DbConnection &connection, qint64 cardId);
QString GetPersonNote(DbConnection &connection, qint64 personId);
QString GetNoteByID(DbConnection &connection, qint64 noteId);
bool SetCardNote(DbConnection &connection, qint64 cardId, const QString &text);
bool SetPersonNote(DbConnection &connection, qint64 personId, const QString &text);

// Deletes the card's note and its row in one transaction (joining the
// caller's); true when a row was deleted.
bool DeleteCard(DbConnection &connection, qint64 cardId);

} // namespace vantix::database
