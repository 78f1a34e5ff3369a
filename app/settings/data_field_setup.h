#pragma once

#include "database/cards/card_numbers.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

// The inputs the data-field dialog gets for the client and the permit
// fields, and what its results change: labels, hidden columns, the rules
// of card number, valid-from and valid-to, and the card-number counter.
namespace vantix::app {

// The kinds of the fixed card columns, with the rules and current value of
// the three built-in fields (nextNumber: the number the next card gets).
QString PermitDataFieldSettings(const database::CardNumberOptions &numbers,
                                const database::ValidityRules &validity, const QString &nextNumber);
// Every fixed client column is plain.
QString ClientDataFieldSettings();

// The counter to store so that the next card gets the entered number: one
// less, zero-padded to the entered width; a text that is no number counts
// as 1.
QString CounterBeforeNumber(const QString &entered);

// HiddenFields after the dialog's visibility changes (column="1" shown,
// column="0" hidden, other values ignored).
QString ApplyVisibilityChanges(const QString &hiddenFields, const QString &changes);
// FieldCaptions after the dialog's label changes.
QString ApplyLabelChanges(const QString &fieldCaptions, const QString &changes);

// What the dialog's settings change for the built-in fields: the new
// rules, the System values to write (name, value) and the counter to store.
struct PermitRulesChange
{
    database::CardNumberOptions numbers;
    database::ValidityRules validity;
    std::vector<std::pair<QString, QString>> systemValues;
    std::optional<QString> counter;
};
PermitRulesChange ApplyPermitDataFieldSettings(const QString &settings,
                                               const database::CardNumberOptions &numbers,
                                               const database::ValidityRules &validity);

} // namespace vantix::app

namespace vantix::database {
class DbConnection;
}

namespace vantix::app {

// Writes the System values and the counter of a change at once; false
// (LastDbError set) when one could not be written.
bool StorePermitRulesChange(database::DbConnection &connection, const PermitRulesChange &change);

} // namespace vantix::app
