#pragma once

#include "database/sql/sql_dialect.h"

#include <QSqlError>
#include <QString>
#include <QStringList>

// The tables of the card database, the scripts that create them, and the
// code enumerations stored in them.
namespace vantix::database {

class DbConnection;

// The seven tables every card database has.
QStringList CardTableNames();

// The schema script for an engine (from the program's resources); empty for
// engines the program does not create databases on.
QString CardSchemaScript(DialectKind kind);
// Statements of a script: split at ";" ending a line, outside quotes,
// dollar-quoted blocks and comments.
QStringList SplitSqlScript(const QString &script);
// Creates whatever the database lacks of the schema; running it again
// changes nothing. False with the reason in *error (and the engine's error
// in *failed, where a statement or the commit failed).
bool EnsureCardSchema(DbConnection &connection, QString *error, QSqlError *failed = nullptr);

// The statement that creates the table "Log" on this engine.
QString CreateLogTableSql(const SqlDialect &dialect);

// Data.Status
enum CardStatus : int {
    CardNotReady = 0,
    CardActive = 1,
    CardReadyToPrint = 2,
    CardBlocked = 3,
    CardCancelled = 4,
    CardApplication = 5,
    CardRejected = 6,
    CardPrinted = 10,
};
QString CardStatusLabel(int status);

// Data.ProdStatus
enum ProdStatusCode : int {
    ProdNotReady = 0,
    ProdPrinted = 1,
    ProdReadyToPrint = 2,
    ProdBlocked = 3,
    ProdCancelled = 4,
    ProdDelivered = 7,
    ProdInvoiced = 9,
};
QString ProdStatusLabel(int code);

// Notes.NoteType
enum NoteType : int {
    CardNote = 0,
    PersonNote = 1,
    LongSettingValue = 10,
};

} // namespace vantix::database
