#pragma once

#include "database/sql/sql_dialect.h"

#include <QSet>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

// What an application import took from a file, kept in the program's own
// table beside the cards: a row per application stored, written in the
// transaction that stores its card, naming the file by its name, its bytes'
// stamp and how it was read, and the application by its place in the file.
// A run killed before the file was cut or moved leaves them, and the next
// run over the same bytes passes over those places. The rows of a file go
// once no run works in its folder and its bytes are no longer there
// (exchange/permit_import/permit_import_hold.h). Names compare exactly.
namespace vantix::database {

class DbConnection;

inline constexpr char kImportTakenTable[] = "PermitImportTaken";

// The table is the program's own: no table list shows it.
bool IsImportTakenTable(const QString &name);

// The statements that make the table and its unique key on this engine.
QStringList ImportTakenTableSql(const SqlDialect &dialect);

// Makes the table where the database lacks it (on PostgreSQL giving every
// role its rights on Data), remakes one whose names compared without case,
// and checks that this login may read, add and remove its rows. False with
// why in the program's words, and what an administrator does, in *why.
bool EnsureImportTakenTable(DbConnection &connection, QString *why);

// One file as it was read.
struct ImportTakenFile
{
    QString name;   // without its folder
    qint64 size = 0;
    QString stamp;  // hex of the hash of its bytes
    QString readAs; // how its records were told apart
};

// The places recorded for the file's bytes read the same way; false when
// they could not be read (the reason in LastDbError).
bool ImportTakenPlaces(DbConnection &connection, const ImportTakenFile &file, QSet<qint64> *places);

// Removes the rows of the file's bytes read that way; false when that
// failed (the rows then stay until a later run removes them).
bool ForgetImportTaken(DbConnection &connection, const ImportTakenFile &file);
// Every file (name, bytes and reading) that has rows.
bool ImportTakenFiles(DbConnection &connection, QList<ImportTakenFile> *files);

// Records the applications of one file as they are stored, inside the
// transaction that stores each card: the statement is prepared once.
class TakenRecorder
{
public:
    enum class Outcome {
        Recorded,
        RecordedBefore, // another run (another workstation) took the place first
        Failed,         // the reason in LastDbError
    };

    TakenRecorder(DbConnection &connection, const ImportTakenFile &file);
    Outcome record(qint64 place, qint64 cardId);

private:
    DbConnection &m_connection;
    ImportTakenFile m_file;
    QString m_sql;
    QSqlQuery m_insert;
    bool m_prepared = false;
};

} // namespace vantix::database
