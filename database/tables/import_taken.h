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
// run over the same bytes passes over those places. Each row names the
// import folder whose run took it (by the folder's token, not its path);
// the rows of a file go once no run works in that folder and the file's
// bytes are no longer there (exchange/permit_import/permit_import_hold.h).
// Rows that name no folder (made before folders were named, or by a run
// that could not hold its folder) are never removed. Names compare exactly.
namespace vantix::database {

class DbConnection;

inline constexpr char kImportTakenTable[] = "PermitImportTaken";

// The table is the program's own: no table list shows it.
bool IsImportTakenTable(const QString &name);

// The statements that make the table and its unique key on this engine.
QStringList ImportTakenTableSql(const SqlDialect &dialect);

// Makes the table where the database lacks it (on PostgreSQL giving every
// role its rights on Data), remakes one whose names compared without case,
// gives one made before folders were named its column of them (its rows
// kept; on PostgreSQL only the table's owner may), and checks that this
// login may read, add and remove its rows. False with why in the
// program's words, and what an administrator does, in *why. *namesFolders
// says whether the rows name their folder.
bool EnsureImportTakenTable(DbConnection &connection, QString *why, bool *namesFolders = nullptr);

// One file as it was read.
struct ImportTakenFile
{
    QString name;   // without its folder
    qint64 size = 0;
    QString stamp;  // hex of the hash of its bytes
    QString readAs; // how its records were told apart
    QString folder; // the token of the import folder whose run took it; empty: none
};

// The places recorded for the file's bytes read the same way; false when
// they could not be read (the reason in LastDbError).
bool ImportTakenPlaces(DbConnection &connection, const ImportTakenFile &file, QSet<qint64> *places);

// Removes the rows of the file's bytes read that way that name its folder;
// false when that failed (the rows then stay until a later run removes
// them, the reason in LastDbError).
bool ForgetImportTaken(DbConnection &connection, const ImportTakenFile &file);
// Every file (name, bytes and reading) that has rows naming the folder
// (never empty).
bool ImportTakenFiles(DbConnection &connection, const QString &folder, QList<ImportTakenFile> *files);
// The rows of one folder token named by another: the folder's hold file
// was made again with a new token.
bool MoveImportTakenFolder(DbConnection &connection, const QString &from, const QString &to);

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

    // namesFolders: the table has the column of the folder (a table made
    // earlier that its owner has not yet given one has not).
    TakenRecorder(DbConnection &connection, const ImportTakenFile &file, bool namesFolders = true);
    Outcome record(qint64 place, qint64 cardId);
    // The folder the rows from now on name.
    void setFolder(const QString &folder) { m_file.folder = folder; }

private:
    DbConnection &m_connection;
    ImportTakenFile m_file;
    QString m_sql;
    QSqlQuery m_insert;
    bool m_namesFolders = true;
    bool m_prepared = false;
};

} // namespace vantix::database
