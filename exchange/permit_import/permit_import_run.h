#pragma once

#include "database/cards/card_numbers.h"
#include "database/cards/person_matching.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace vantix::database {
class CardDatabase;
class DbConnection;
class TakenRecorder;
} // namespace vantix::database

// The application import run without its window: each record of an import
// file becomes a new card of a matching or new person, and each file goes
// to "Done" when all its records were taken, or on request to "Failed".
namespace vantix::exchange {

// What a new card needs of the project's settings.
struct NewCardRules
{
    database::PersonCheck personCheck;
    database::CardNumberOptions cardNumbers;
    database::ValidityRules validity;
    QStringList fieldProperties; // "name=props" lines; empty: read from the field rules
    bool fieldPropertiesRead = false; // fieldProperties were read (once a run), even when empty
    database::PersonChooser chooser; // empty: the person-match dialog
};

// What the main window hands over when a project opens.
struct PermitImportContext
{
    database::CardDatabase *cards = nullptr;
    QString projectFolder;
    QString projectName;
    std::function<NewCardRules()> newCardRules; // empty: no person check, default rules
};
PermitImportContext &PermitImport();

inline constexpr char kDoneFolder[] = "Done";
inline constexpr char kFailedFolder[] = "Failed";

enum class RecordOutcome {
    Imported,
    Skipped, // empty, or the user cancelled the person choice
    Failed,
    RecordedBefore, // another run took its place in the file first: nothing stored
};
struct RecordImport
{
    RecordOutcome outcome = RecordOutcome::Skipped;
    QString error; // "Error: " and the database's text when it failed
    qint64 cardId = -1;
    // Another workstation held the data past the lock wait, or the server
    // went away: error is the program's words for it, and the run stops.
    bool stopsRun = false;
};

// Appends one record (a TAB list of name=value) as a new card. Items that
// name a column of "Data" are written (XML values decoded first); the keys
// PersonID and CardID are never taken from a file. Without a Status the
// new-card defaults are filled and Status becomes 2 when no required
// column is left empty, else 0. With a recorder, the record's place in its
// file is recorded in the transaction that stores the card.
RecordImport ImportPermitRecord(const QString &record, bool xmlValues, database::DbConnection &connection,
                                const NewCardRules &rules, database::TakenRecorder *recorder = nullptr,
                                qint64 place = -1);

enum class FileFate {
    Done,     // moved to "Done"
    Failed,   // moved to "Failed"
    Kept,     // left in the import folder
    Vanished, // gone before it was read
};
struct FileImport
{
    QString fileName;
    int records = 0;
    int imported = 0;
    int skipped = 0;
    int passedOver = 0; // stored by an earlier run that did not finish the file
    QStringList errors;
    FileFate fate = FileFate::Kept;
};
struct ImportRunResult
{
    QList<FileImport> files;
    int imported = 0;
    int skipped = 0;
    int passedOver = 0;
    bool anyFailed = false; // some file was not imported completely
};

// Imports the named files of the import folder in order, asking (Yes/No)
// about each file that was not imported completely, then tells how many
// applications were imported. A file not imported whole loses the records
// it gave to the database, so that importing it again adds each
// application once. A record that meets another workstation's lock (after
// one lock wait) or a lost server ends the run: told once in the program's
// words with what was kept, its file left in the folder, nothing asked.
// Each application stored is recorded with its card (import_taken.h), so
// that a run killed before its file was cut or moved leaves the next run
// to pass over what it stored; a login that may not keep that record
// imports nothing and is told so. The run holds the import folder to its
// end (permit_import_hold.h), so that another run over the same file at
// once keeps finding what this one took.
ImportRunResult ImportPermitFileList(const QStringList &fileNames, const QString &importDir,
                                     const QString &parseSettings, database::DbConnection &connection,
                                     const NewCardRules &rules);

// Moves the file into the folder (made when missing), replacing a file of
// the same name there in one step; Gone, nothing removed, when the file is
// no longer there (another run moved it); the message of a failure in *error.
enum class MoveOutcome { Moved, Gone, Failed };
MoveOutcome MoveImportFile(const QString &filePath, const QString &folder, QString *error);

} // namespace vantix::exchange
