#pragma once

#include "app/card_editor/card_form.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace vantix::database {
class DbConnection;
}

// The checks the card editor runs when OK is pressed, in their order, over
// the editor's values: card number digits and uniqueness, the required
// fields and counter fields of the input rules, and the question before a
// card is saved as ready for production with something missing.
namespace vantix::app {

struct CardCheckSettings
{
    bool cardNumberCheck = false; // card numbers must be unique
    bool checkIfReady = true;     // ask before saving an incomplete card as ready
};

struct CardCheckInputs
{
    // name=rule lines of every column with a rule (LoadAllFieldProperties).
    QStringList fieldProperties;
    // The visible editable columns, in order.
    QStringList editableColumns;
    // The layout check's code (CheckCardReady), asked only when needed.
    std::function<int()> cardCheckCode;
    bool layoutListHasItems = true;
    // The caption of a column's input label; "" when it has none.
    std::function<QString(const QString &)> inputLabel;
};

struct CardCheckResult
{
    enum Outcome {
        Pass,   // go on to the person match and the save
        Refuse, // message shown, focus on focusColumn, nothing saved
        Ask,    // message is a Yes/No question; Yes goes on
    };
    Outcome outcome = Pass;
    QString message;
    QString focusColumn;
    bool requiredMissing = false;
};

// Runs the checks; a Refuse stops at the first failing rule. The status
// question is only built when everything before it passed.
CardCheckResult CheckCardForm(const CardForm &form, database::DbConnection &connection,
                              const CardCheckSettings &settings, const CardCheckInputs &inputs);

// Cards of "Data" with this card number (another card than exceptCardId).
qint64 CountCardNumber(database::DbConnection &connection, const QString &number, qint64 exceptCardId);
// Cards of "Data" whose column holds value; -1 on error.
qint64 CountColumnValue(database::DbConnection &connection, const QString &column, const QString &value);

// The person match of a new card for a new person: the check fields with
// the editor's values. An empty list when no value is given.
QString PersonCheckPairs(const CardForm &form, const QString &checkFields);

} // namespace vantix::app
