#pragma once

#include "database/sql/sql_query.h"

#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

// Single-row work on the card table: an edit buffer with browse, insert and
// edit states whose post detects rows changed meanwhile by another
// workstation, field access by name, counts, deletes, the largest numeric
// value of a column and the layout names offered for new cards.
namespace vantix::database {

class DbConnection;
class TransactionScope;

// The last database error caught here: "number TAB description" (image,
// note and maximum operations add TAB and the statement).
QString LastDbError();
int LastDbErrorNumber();
void ClearLastDbError();
void SetLastDbError(const QSqlError &error, const QString &statement = {});
// The engine's own code of the last error set from a QSqlError (SQLSTATE on
// PostgreSQL); empty otherwise.
QString LastDbErrorCode();
// True when LastDbError is the connection's lock wait running out.
bool LastDbErrorBusy(const DbConnection &connection);
// The last failed statement failed for a full disk.
bool LastDbErrorFull(const DbConnection &connection);
// Why the last recorded failure happened, in the program's words: the lost
// server connection's text, the lock wait's, else the recorded description.
QString LastDbErrorReason(DbConnection &connection);
// The last recorded failure whole ("number TAB description ..."), except
// that a lost connection or a lock wait is told in the program's words.
QString LastDbErrorTold(DbConnection &connection);
// Why a unit of work failed, in the same words: its transaction's begin or
// commit, else the recorded failure of the step inside it.
QString ScopeFailureReason(DbConnection &connection, const TransactionScope &scope);
void SetLastDbError(int number, const QString &description, const QString &statement = {});
// Runs a statement with bound values; a failure goes to LastDbError.
bool ExecRecorded(DbConnection &c, const QString &sql, const QVariantList &values, int *affected = nullptr);
// The number reported when a row changed since it was read (the number the
// card editor tests, as with the original provider).
inline constexpr int kRowChangedError = int(0x80040E38);

// The CardID of the row being edited or posted, -1 otherwise.
qint64 EditedCardID();

enum class DatasetState { Inactive, Browse, Insert, Edit };

// One row of a table (the card table by default), read with all columns.
class RowBuffer
{
public:
    RowBuffer() = default;
    RowBuffer(DbConnection &connection, const QString &table = QStringLiteral("Data"),
              const QString &keyColumn = QStringLiteral("CardID"));

    // Reads the row with this key; the buffer is open (Browse) also when no
    // row was found (then isEmpty()).
    bool open(qint64 key);
    // An open buffer without a row, ready for Append.
    bool openEmpty();
    void close();

    DatasetState state() const { return m_state; }
    bool isOpen() const { return m_state != DatasetState::Inactive; }
    bool isEmpty() const { return !m_hasRow; }
    DbConnection *connection() const { return m_connection; }
    const QString &table() const { return m_table; }
    const QStringList &columns() const { return m_columns; }

    bool hasField(const QString &name) const { return indexOf(name) >= 0; }
    QVariant value(const QString &name) const;
    // False for an unknown column or a buffer that is not editing.
    bool setValue(const QString &name, const QVariant &value);
    qint64 key() const;

    bool append();
    bool edit();
    // Writes an insert or an update. An update changes only the changed
    // columns and only while they still hold what was read: no row
    // affected reports kRowChangedError.
    bool post();
    // As post(), for a buffer let go of afterwards: an update is not read
    // back (the buffer keeps the values it wrote), one statement fewer for
    // each of many rows. An insert is read back as by post().
    bool postUnread();
    void cancel();

private:
    bool write(bool readBack);
    int indexOf(const QString &name) const;
    DbConnection *m_connection = nullptr;
    QString m_table;
    QString m_keyColumn;
    DatasetState m_state = DatasetState::Inactive;
    bool m_hasRow = false;
    QStringList m_columns;
    QVariantList m_values;
    QVariantList m_original;
    std::vector<bool> m_changed;
};

// mode 1 append, 2 edit, 3 post, other values cancel; true when the buffer
// reached the expected state. Errors go to LastDbError/LastDbErrorNumber.
bool ChangeDatasetState(int mode, RowBuffer &dataset);
// A buffer on the card with this CardID; true when it could be read.
bool OpenCardQuery(DbConnection &connection, qint64 cardId, RowBuffer &query);
// "Kortet kunde inte läsas." with the reason (the program's words for a
// lock or a lost server) on the next line.
QString CardNotReadText(const QString &reason);

bool SetFieldText(const QString &name, const QString &text, RowBuffer &dataset);
bool SetFieldInteger(const QString &name, RowBuffer &dataset, qint64 value);
QString GetFieldText(const QString &name, const RowBuffer &dataset);
qint64 GetFieldInteger(const QString &name, const RowBuffer &dataset);

// A guess for display only: the engine gives the real CardID on insert.
// 1 for an empty table, 0 when the query fails.
qint64 NextCardID(DbConnection &connection);
// The largest value of a text column of "Data" that reads as a whole
// number (other texts are skipped); empty when there is none, "-1" on error.
QString GetMaxNumericValue(DbConnection &connection, const QString &column);

// Rows of the table under a condition. The count of the whole "Data" is
// cached until a row is inserted or deleted, rows are imported, the card
// list is searched again or the database is reopened.
// -1 when the table is unknown or the query fails.
qint64 CountRows(DbConnection &connection, const SqlFragment &where, const QString &table);
void InvalidateRowCountCache();
// The count of all cards as last read by CountRows, -1 when none is kept.
qint64 KnownDataRowCount();
// Cards known gone from the database: the count kept goes down by them.
void LowerKnownDataRowCount(qint64 rows);
// Deletes the rows of a known table under a condition (all without one);
// a failure goes to LastDbError.
bool DeleteRows(DbConnection &connection, const QString &table, const SqlFragment &where);

// Cards marked in the main window (TAB list of CardIDs).
QString &MarkedCardIDs();
bool IsCardMarked(qint64 cardId);

// The layout names offered for a new card: base names of the layouts in
// the folder matching the user's filter ("*.kvb" when empty), the client
// prefix "<number>-" removed, no duplicates, TAB-separated.
QString ListLayoutNames(const QString &layoutDirectory, const QString &userLayoutFilter,
                        const QString &clientNumber);
// The names of the layouts that print a photo, each followed by TAB.
QString &PhotoLayoutNames();
void CollectLayoutNames(const QString &layoutDirectory);

} // namespace vantix::database
