#pragma once

#include <QString>

// Maintenance of the card database: a new empty database made from the
// schema scripts, and compaction.
namespace vantix::database {

class CardDatabase;
class DbConnection;

// A new SQLite database file with the card tables of the schema script and
// the source's own columns. It is built under a temporary name in the
// target's folder and replaces an existing file only when whole; the
// source's own file is refused. False with the reason shown.
bool CreateEmptyDatabase(const QString &fileName, DbConnection &source);

// Compacts the database through its own connection (SQLite VACUUM, which
// takes the locks it needs itself). False, and nothing done, for engines
// that need no compaction; false with the error shown when it fails (in
// the lock wait's words when another workstation held the file).
bool CompactConnection(DbConnection &connection);
// The same for the open card database, under its status texts. The card
// lists stay open (they hold no statement) and show what they showed; the
// caller reads them again after a compaction that ran.
bool CompactDatabase(CardDatabase &cardDatabase);

} // namespace vantix::database
