#pragma once

#include <QByteArray>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <functional>

class QSqlQuery;

// The data import: rows of any source (another database, a file read
// through a driver) copied into the table "Data" through a mapping of
// target columns to formulas over the source row, with pictures and notes,
// as new persons or by updating the cards whose key column matches.
namespace vantix::database {

class DbConnection;

// Row tokens {Name}, {Name:Format} or {Name[...]Format} replaced by the
// row's values (Booleans "1"/"0", trailing blanks removed, a missing column
// empty), formatted by ApplyImportValueFormat.
QString ExpandRowTokens(const QString &text, const QSqlRecord &record);

// The columns of record that the mapping's formulas name, as ExpandRowTokens
// and the pictures find them: each token's name, and for "Photo" and
// "Signature" also the formula itself as a column name (braces and "[DB]"
// not counted). In the record's order and spelling; a name the record lacks
// is left out.
QStringList NamedSourceColumns(const QString &mapping, const QSqlRecord &record);

// A picture file path as the import finds it: ".jpg" added when the path
// has none, then the sub-folders of the number's last digits
// (folder/4/3/1234.jpg); empty when no file exists.
QString ResolvePictureFile(const QString &path, bool signature);

// What the import needs of the card database.
struct ImportServices
{
    // The next free PersonID, taken atomically.
    std::function<qint64()> allocatePersonId;
    // The next card number; empty when the card-number counter is off.
    std::function<QString()> nextCardNumber;
    // Stores a person's pictures (empty: leave that picture as it is).
    std::function<bool(qint64 personId, const QByteArray &photo, const QByteArray &signature)> storeImages;
    std::function<bool(qint64 personId, const QString &note)> setPersonNote;
    std::function<bool(qint64 cardId, const QString &note)> setCardNote;
};
// The card database's own: the PersonID allocator, the card-number counter
// (when it is in use), the person's pictures and notes. Where the engine
// locks rows, the numbers come in blocks reserved outside the import's
// transaction (CounterBlocks), so a card saved meanwhile does not wait.
ImportServices DirectImportServices(DbConnection &connection, bool cardNumberCounter = false);

// Keyed imports of one card database run one at a time: under READ
// COMMITTED two of them would not see each other's new rows, and a key
// that neither finds would be added by both. A "Töm databas" import takes
// it too: its emptying does not see a card that a keyed import stores while
// it waits, and its own rows are added without looking at keys. Taken for
// the connection's open transaction, before anything of the import is
// written; another import holding it is waited for at most the lock wait.
// Other imports without a key and card saves are not held by it. Nothing
// is taken where the engine's write lock already keeps writers apart
// (SQLite). False with why in the program's words (the lock wait's text
// when it ran out).
bool LockKeyedImports(DbConnection &connection, QString *reason = nullptr);

// Why an update import keyed on keyColumn cannot run on target, in the
// program's words ("Nyckelkolumnen %1 finns inte."); empty when it can, or
// when there is no key or no table "Data" to look in.
QString ImportKeyColumnProblem(DbConnection &target, const QString &keyColumn);

struct ImportResult
{
    int processed = 0; // source rows read
    int imported = 0;  // rows written
    int failed = 0;    // rows refused (nothing of them kept)
    bool cancelled = false;
    // It did not start (its transaction could not begin, or the target
    // lacks the table or the key column): no row was read or written.
    bool notStarted = false;
    // A step of the source's rows failed before their end: nothing of the
    // run is kept (its transaction rolled back, the caller's left to it to
    // roll back), and errors ends with why.
    bool unread = false;
    QStringList errors; // one line per failed row, or why it did not start
    // What the run tells of its rows (those that failed, a cancel); empty
    // when all went in. Told by the import when its transaction was its own;
    // in the caller's transaction it is left here, for the caller to tell
    // once its commit has stored the rows (a commit that fails makes it
    // untrue).
    QString report;
};

// Imports every row of source. keyColumn empty: each row a new person;
// otherwise the card whose keyColumn equals the mapped key value is updated
// (only the targets of updateColumns, a TAB list, when given) or, without
// one, a new person is added. The card is taken as it stands when written:
// one that another workstation deleted (or gave to another person) while
// the write waited for it is looked up again by its key, and the card found
// then is updated or, with none, a new person added; a row counted imported
// is a row stored. One transaction with a savepoint per row;
// Cancel keeps the rows done. Without its transaction nothing is imported,
// nor with a key when LockKeyedImports is refused: no row is read then.
// Such a refusal is told here only when the transaction is the import's
// own; in the caller's, which may hold locks, it is left in errors for the
// caller to tell once they are let go.
// sourceRows: the source's row count as already counted (the progress
// window's total), -1 when unknown. A row that another workstation holds
// past the lock wait fails alone; once one has, the rows after it wait only
// kShortLockWaitMilliseconds each. A source whose rows fail before their
// end (a damaged file, a value its engine cannot compute) is never taken
// for a shorter one: nothing is imported, told as the refusals above,
// naming the source by sourceName.
ImportResult ImportRowsIntoData(const QString &mapping, QSqlQuery &source, const QString &keyColumn,
                                const QString &updateColumns, DbConnection &target,
                                const ImportServices &services, qint64 sourceRows = -1,
                                const QString &sourceName = QString());

} // namespace vantix::database
