/*
 * Switches the card database to a chosen connection, storing the settings only after the new one
 * opens; otherwise it restores and reopens the previous values.
 */
#include "app/commands/connection_change.h"

#include "database/card_database.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/text/property_string.h"

namespace vantix::app {

namespace {

void SetConnection(database::CardDatabase &cards, const ConnectionValues &values)
{
    cards.databaseName = values.name;
    cards.databaseUserId = values.user;
    cards.databasePassword = values.password;
}

bool Reopen(database::CardDatabase &cards)
{
    cards.CloseCardDatabase();
    // Each failed open shows its own message, so a Lost result shows two.
    if (cards.OpenCardDatabase(false))
        return true;
    ShowInfo(TranslateFmt(QStringLiteral("Failed to open database %s."),
                          QStringLiteral("Misslyckades att öppna databas %s"), {cards.databaseName}));
    return false;
}

} // namespace

ConnectionChange ChangeDatabaseConnection(database::CardDatabase &cards, const QString &answer,
                                          const ConnectionChangeSteps &steps)
{
    if (answer.isEmpty())
        return ConnectionChange::Unchanged;
    // The answer's first three tab-separated items are the connection, user and password; any
    // further items are ignored.
    const ConnectionValues chosen{GetItem(0, answer), GetItem(1, answer), GetItem(2, answer)};
    if (steps.createMissingTables && !steps.createMissingTables(chosen))
        return ConnectionChange::Unchanged;
    // Kept so that a failed open can return to them.
    const ConnectionValues previous{cards.databaseName, cards.databaseUserId, cards.databasePassword};
    SetConnection(cards, chosen);
    if (Reopen(cards)) {
        if (steps.storeSettings)
            steps.storeSettings();
        return ConnectionChange::Changed;
    }
    // The previous values are put back before reopening, so even a Lost result leaves the old
    // settings in place.
    SetConnection(cards, previous);
    return Reopen(cards) ? ConnectionChange::FellBack : ConnectionChange::Lost;
}

} // namespace vantix::app
