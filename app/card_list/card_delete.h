#pragma once

#include <QString>

namespace vantix::database {
class DbConnection;
}

// Deleting a card from the main window. The card goes first; the person's
// photo, signature and note go only when no card of the person is left,
// all in one transaction, so a failure loses nothing.
namespace vantix::app {

struct CardDeleteResult
{
    bool ok = false;
    bool personCleared = false; // the person's pictures and note went too
    QString error;              // why it failed (empty on success)
};

CardDeleteResult DeleteCardRecord(database::DbConnection &connection, qint64 cardId, qint64 personId);

} // namespace vantix::app
