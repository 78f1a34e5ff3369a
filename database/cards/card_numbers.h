#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Card numbers from the project-wide counter, the field counters of input
// rules, default validity dates and the defaults of a new card's required
// columns. Numbers two workstations must never share are taken in one
// write transaction that reads the counter with its row locked (SQLite:
// the whole file, from BEGIN IMMEDIATE on), so the second writer waits for
// the first and takes the next number; a compare-and-set guards engines
// that lock nothing.
namespace vantix::database {

class DbConnection;
class RowBuffer;
struct SqlFragment;

// The number after `current`, zero-padded to its width; an empty or
// non-numeric text counts as "0000". A number that needs more digits
// widens ("9999" gives "10000"): a shorter number was issued long ago.
QString NextNumberText(const QString &current);

// Writes the System value only while it still holds `expected` (nullopt:
// while there is no row). False when it held something else or on error.
bool CompareAndSetSystemValue(DbConnection &connection, const QString &name,
                              const std::optional<QString> &expected, const QString &value);

// What one try of an allocation did inside its write transaction.
enum class AllocationStep {
    Taken,  // wrote its number: commit
    Lost,   // another writer got in between: try again
    Failed, // an error (reported): give up
    Busy,   // another connection held the counter past the lock wait
};
// Runs step in write transactions until a number is taken and committed.
// A try that loses to another writer is repeated, and so is a transaction
// that met another connection's lock past the wait (a bounded number of
// times, so only a lock held longer than that whole window fails). Inside
// a caller's transaction there is one try: Lost leaves the caller's
// transaction going (nothing was written), Busy and Failed fail it. Every
// result but Taken leaves its reason in LastDbError.
AllocationStep RunAllocation(DbConnection &connection, const std::function<AllocationStep()> &step);
// Why an allocation that lost every try failed.
QString CounterChangedText();

// Inside an allocation's step: a System value with its row locked until
// the transaction ends (a missing row is made empty first where rows are
// locked). nullopt for a missing row; *failed (with LastDbError, which
// LastDbErrorBusy tells from other errors) on error.
std::optional<QString> ReadSystemValueForUpdate(DbConnection &connection, const QString &name, bool *failed);

// The next card number. Without store a peek (shown by the card editor);
// with store it is taken from the counter, never twice.
QString NextCardNumber(DbConnection &connection, bool store);
// The next count card numbers taken from the counter together, in order;
// empty on failure (LastDbError says why).
QStringList ReserveCardNumbers(DbConnection &connection, int count);
// Advances the counter to the shown number only while the counter still
// stands just before it; false when another workstation took it meanwhile.
bool SaveCardNumberCounter(DbConnection &connection, const QString &number);
// Sets the counter outright (the data-field setup).
bool SetCardNumberCounter(DbConnection &connection, const QString &number);

// The field counter of an input rule (Type 4, its data in Fields.propData):
// takes the stored value and leaves value + 1. Empty on failure.
QString TakeFieldCounter(DbConnection &connection, const QString &fieldName);
// After a value was used: the stored counter becomes max(counter, value + 1)
// so that a lower typed value never moves it back.
bool AdvanceFieldCounter(DbConnection &connection, const QString &fieldName, const QString &usedValue);

// Finds card numbers on more than one card and, after asking, deletes all
// but the newest card of each (with their notes, in one transaction).
// Only the cards the user's rules list take part: a card outside them is
// never counted, shown or deleted, and a rule that cannot be used lists
// none. Returns the number of cards deleted. A read or a delete that fails
// is told with its reason (never as no doubles or none removed), and 0.
int RemoveDuplicateCardNumbers(DbConnection &connection, const SqlFragment &userDbRules);

struct CardNumberOptions
{
    bool counterDisabled = false;
    bool check = false;
    bool required = false;
};

struct ValidityRules
{
    int validFromType = 1; // 0 none, 1 today, 2 last
    QDate validFromLast;
    bool validFromRequired = false;
    int validToType = 3; // 2 last, 3 plus months, other none
    QDate validToLast;
    int validToPlusMonths = 36;
    bool validToRequired = false;
};

// Months added; an invalid date means today. A day the target month lacks
// becomes its last day (31 January + 1 month = 28 or 29 February).
QDate AddMonthsToDate(int months, const QDate &date);
QDate ComputeDefaultValidTo(const ValidityRules &rules, const QDate &date);
// Short dates in the locale's format; empty when the rule gives none.
QString GetDefaultValidFrom(const ValidityRules &rules);
QString GetDefaultValidTo(const ValidityRules &rules, const QString &validFrom);

// Fills the required empty columns of a new row with their defaults and
// returns (TAB list) the required columns still empty. fieldProperties
// holds "name=props" lines (props TAB-separated, as the rules module loads
// them).
QString ApplyNewRecordDefaults(RowBuffer &dataset, const QStringList &fieldProperties,
                               const CardNumberOptions &options, const ValidityRules &rules);

} // namespace vantix::database
