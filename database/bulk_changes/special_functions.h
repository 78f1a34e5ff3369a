#pragma once

#include "database/sql/sql_query.h"

#include <QString>

// Bulk operations on one column of the card table, started by a command
// word beginning with "!!" in the replace dialog: set the length, number
// the rows, add to or subtract from numbers and dates, change case, trim.
namespace vantix::database {

class DbConnection;

// TAB list of the method names offered in the replace dialog.
QString GetSpecialFunctionNames();
QString GetSpecialFunctionHelp();
// "Count", "Enumerate", "Insert", "Increase", "Decrease", "UpperCase",
// "LowerCase", "TrimField", "TrimTable"; empty for any other word.
QString ResolveSpecialFunctionCommand(const QString &word);

// specialFunction: field TAB command word TAB parameters. Checks the
// parameters, asks for confirmation and returns the settings (a property
// string); empty when the command is unknown, the parameters are wrong or
// the user cancels.
QString DescribeSpecialFunction(const QString &specialFunction);

// Runs the settings on the rows of table matching where; the number of rows
// changed or created. One transaction; a row that fails is skipped. When
// the transaction cannot begin, its rows cannot be read or it cannot
// commit, nothing changes: the reason is shown, 0, and *failed set (as for
// every other refusal shown).
int RunSpecialFunction(const QString &table, const SqlFragment &where, const QString &settings,
                       const QString &uniqueIdField, DbConnection &connection, bool *failed = nullptr);

// Trims the text of one column (a field of "%" or empty: every text column)
// of the rows matching where; the number of rows changed; *failed as above.
int TrimColumnValues(const QString &table, const QString &fieldName, const SqlFragment &where,
                     const QString &settings, DbConnection &connection, bool *failed = nullptr);

// The interval text of Increase and Decrease read at its fixed positions.
struct DateInterval
{
    int years = 0, months = 0, days = 0, hours = 0, minutes = 0, seconds = 0, milliseconds = 0;
};
DateInterval ParseDateInterval(const QString &text);
// True when the text is laid out as an interval ("yyyy-mm-dd" at least).
bool IsIntervalText(const QString &text);

} // namespace vantix::database
