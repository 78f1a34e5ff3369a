#pragma once

#include "app/card_editor/card_form.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace vantix::database {
class DbConnection;
class RowBuffer;
} // namespace vantix::database

// Reading a card record into the editor's values and writing them back:
// the record's texts as the editor shows them, the typed values the
// columns take, the save in the order the editor saves, and the overwrite
// a user chooses after another workstation changed the card meanwhile.
namespace vantix::app {

// The text the editor shows for a column of the row: dates in the short
// date format, times after them when the value has one.
QString CardColumnText(const database::RowBuffer &row, database::DbConnection &connection, const QString &column);

// The value a typed text gives the column: an empty text is NULL for
// columns that do not hold text; a text the column cannot take gives an
// error naming the column (nothing is written then).
struct ColumnValue
{
    QVariant value;
    QString error;
};
ColumnValue TypedColumnValue(database::DbConnection &connection, const QString &column, const QString &text);

// Fills the form's inputs (whose columns the editor has set), the fixed
// values, the notes and the snapshot of what was read.
void LoadCardForm(const database::RowBuffer &row, database::DbConnection &connection, CardForm &form);
// The snapshot the overwrite compares with (taken by LoadCardForm).
void RememberOriginal(CardForm &form);

struct CardSaveOptions
{
    bool requiredMissing = false;
    int cardCheckCode = 0;
    bool cardNumberCounterDisabled = false;
    // Counters and remembered values of the field rules, after the values
    // are stored and before the post; false reports a failure and goes on.
    std::function<bool()> saveFieldInputData;
    // The changed pictures (null when unchanged).
    const QImage *photo = nullptr;
    const QImage *signature = nullptr;
};

struct CardSaveResult
{
    enum Outcome {
        Saved,    // posted
        Refused,  // nothing written: a value could not be stored (message)
        Conflict, // the card changed meanwhile; nothing written
        Failed,   // the post failed (message)
    };
    Outcome outcome = Failed;
    QString message;
    qint64 cardId = -1;
    qint64 personId = -1;
    // Reported after a save: a card number that had to change because
    // another workstation took it.
    QStringList afterSaveMessages;
    // Warned of after a save, which stands: what it could not do besides
    // (the field rule values, a file of the automatic picture export).
    QStringList afterSaveWarnings;
};

// StoreCardRecord: writes the editor's columns into the editing row.
// Returns the columns that could not be set (with why); the caller then
// does not post.
QStringList StoreCardRecord(const CardForm &form, database::RowBuffer &row, const CardSaveOptions &options);

// The whole save of the OK button, in one transaction: append or edit,
// the values, the card-number counter, the PersonID, the post, then the
// notes and the pictures; saved whole or not at all (then the form and
// the buffer are as before). Editing, a note or picture the user changed
// that another workstation changed meanwhile is a Conflict, as a column
// is. The form's card number follows a number taken anew.
CardSaveResult SaveCardForm(CardForm &form, database::RowBuffer &dataset, const CardSaveOptions &options);
// After a Conflict the user chose to overwrite: the card as it now stands
// gets only the columns, notes and pictures the user changed (and
// "Changed"); dataset is put on the saved card.
CardSaveResult OverwriteCardForm(CardForm &form, database::RowBuffer &dataset, const CardSaveOptions &options);

} // namespace vantix::app
