#pragma once

#include <QString>

#include <functional>

// Persons are the card rows sharing one PersonID. New persons get numbers
// reserved from a counter that two workstations cannot both take; an
// incoming card is matched to a person by equality (ignoring case) of the
// key columns; persons found to be one are merged in one transaction.
namespace vantix::database {

class CardFields;
class DbConnection;
class RowBuffer;

inline QString GetPersonKeyFieldName()
{
    return QStringLiteral("PersonID");
}
// The System row that holds the last PersonID handed out.
inline constexpr const char *kPersonIdCounter = "PersonIDCounter";

// Reserves a new PersonID (above every PersonID in "Data" and every one
// handed out before); -1 with LastDbError set when it cannot.
qint64 NextPersonID(DbConnection &connection);
// Reserves count PersonIDs in a row; the first of them, or -1 as above.
qint64 ReservePersonIds(DbConnection &connection, int count);
qint64 GetPersonID(const RowBuffer &dataset);
// "PersonID" and the visible client and address columns of the current row
// as Name=Value items; empty values are left out.
QString GetPersonValues(DbConnection &connection, CardFields &fields, const RowBuffer &dataset);

// The distinct PersonIDs whose cards match every column=value item of
// pairs (property string), equal ignoring case, never by pattern; empty on
// error, for an unknown column or without pairs.
QString FindMatchingPersons(DbConnection &connection, const QString &pairs, qint64 excludePersonId);

// Moves the cards of the listed persons (TAB list) to the target in one
// transaction. The target keeps its photo and signature; one it lacks is
// taken from the first listed person that has it; the other picture rows
// are deleted. Returns the cards moved, -1 on failure (nothing changed).
int MergePersons(DbConnection &connection, qint64 targetPersonId, const QString &personIds);

// The person-match question: (candidate PersonIDs as a TAB list, out
// choice) -> false on Cancel; choice -1 for a new person.
using PersonChooser = std::function<bool(const QString &, qint64 &)>;

struct PersonCheck
{
    QString fields; // PersonCheckFields: TAB list of columns
    int type = 0;   // PersonCheckType: 1 takes a single match without asking
};

// The PersonID an incoming card (property string of column=value) gets;
// -1 when the user cancelled or no new number could be reserved.
qint64 ResolvePersonForNewCard(DbConnection &connection, const QString &values, const PersonCheck &check,
                               const PersonChooser &choose);

// Merges persons that share the key values (TAB list of columns). mode 1
// merges without asking; otherwise confirm is asked per group (false stops
// the run; choice -1 skips the group). Returns the persons merged; failed
// groups are listed in *failures.
using SamePersonConfirm = std::function<bool(const QString &, qint64 &)>;
int SyncUniquePersons(DbConnection &connection, const QString &keyFields, int mode,
                      const SamePersonConfirm &confirm, QStringList *failures = nullptr);

} // namespace vantix::database
