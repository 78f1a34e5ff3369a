#pragma once

#include "database/sql/sql_query.h"

#include <QSqlRecord>
#include <QString>
#include <QVariant>

// The search-and-replace command: one column of every card of the current
// list set to a fixed text or to a formula over each row's own values.
namespace vantix::database {

class DbConnection;

// "{Label}" written for a column's caption (fieldCaptions: Name=Label
// items) becomes "{Name}".
QString LabelTokensToNames(const QString &text, const QString &fieldCaptions);
// True when a token has a format after ":" or, without ":", after "]".
bool HasFormattedTokens(const QString &text);
// The formula as one SQL expression: text pieces bound, token names
// checked against "Data" and quoted, NULL columns read as empty text.
// A failed fragment names the unknown column.
SqlFragment TokensToSqlFormula(const QString &text, DbConnection &connection);
// The replacement as it is bound for the column: typed for numeric and
// date columns; invalid (with *error) when it does not fit the column.
QVariant QuoteForCardField(const QString &value, const QString &column, DbConnection &connection,
                           QString *error = nullptr);

struct ReplaceRequest
{
    QString column;
    QString search;      // "%": every row; empty: empty values
    QString replacement; // a text, or a formula with {Column} tokens
    bool rowByRow = false;
    bool wholeValue = false;
    bool matchCase = false;
    SqlFragment restriction; // the card list's own condition
    QString fieldCaptions;   // Name=Label items
};

// Why the replacement cannot be stored in the column, before anything is
// asked or read: a fixed text that is no date for a date column, no number
// for a numeric one, or breaks a text column's rule. Empty when it fits, or
// when it depends on each row (a formula, or a part of the value replaced).
QString ReplacementProblem(const ReplaceRequest &request, DbConnection &connection);

// The number of rows changed; a row refused or left as it was is not
// counted. Errors are shown and give 0 with *failed set (nothing was
// changed then); without its transaction the row by row replacement
// changes nothing.
int ReplaceFieldValues(const ReplaceRequest &request, DbConnection &connection, bool *failed = nullptr);

// A change of the values that did not happen, in the program's words: what
// could not be done, then why.
QString ValuesNotReplacedText(const QString &reason);
// The card table's columns as one statement reads them now. Where it fails
// the record is empty and *failure says so in the program's words, naming
// the wait that statement made.
QSqlRecord ReadCardColumns(DbConnection &connection, QString *failure);

} // namespace vantix::database
