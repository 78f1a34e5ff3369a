#pragma once

#include <QString>

#include <functional>

namespace vantix::database {
class CardDatabase;
}

// Changing the card database's connection from the main window: the new
// connection is opened before anything is stored, and a connection that
// cannot be opened gives way to the previous one.
namespace vantix::app {

struct ConnectionValues
{
    QString name;
    QString user;
    QString password;
};

enum class ConnectionChange {
    Unchanged, // cancelled, or the missing tables were not created
    Changed,   // the new connection is open and stored
    FellBack,  // the new one failed; the previous one is open again
    Lost,      // neither opened: the program must end
};

struct ConnectionChangeSteps
{
    // Offers to create the card tables the chosen database lacks; false ends the change.
    std::function<bool(const ConnectionValues &chosen)> createMissingTables;
    // Stores the card database's connection values (the project's settings.ini).
    std::function<bool()> storeSettings;
};

// answer: the chooser's connection TAB user TAB password (TAB ...); empty
// when it was cancelled. Shows "Misslyckades att öppna databas" for each
// connection that cannot be opened. The settings are stored only once the
// new connection is open.
ConnectionChange ChangeDatabaseConnection(database::CardDatabase &cards, const QString &answer,
                                          const ConnectionChangeSteps &steps);

} // namespace vantix::app
