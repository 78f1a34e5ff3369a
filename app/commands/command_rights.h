#pragma once

#include "app/services/exchange_services.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// Which commands of the main window the logged-in user may use: one table
// from each menu item and tool button (by its object name) to the right it
// needs, whether it needs cards in the person's-cards list, and the
// exchange entry it calls. Items that other parts of the window create
// later are registered in the same table and take their state at once.
namespace vantix::app {

struct CommandRule
{
    const char *item;  // object name
    const char *right; // the right asked for (HasRight)
    bool needsCards = false;
    // Disabled while hidden (the database export is offered only when shown).
    bool needsVisible = false;
    std::optional<ExchangeEntry> entry;
};

// Every rule of the main window, in the order the window applies them.
const std::vector<CommandRule> &MainWindowCommandRules();
const CommandRule *FindCommandRule(const QString &itemName);
// The rights the rules ask for that are deliberately not registered: no
// user type can be given them, so only the administrator has them (device
// setups, picture export, the export button and file settings, stripe
// encoding and the application import's settings).
const std::vector<const char *> &AdministratorOnlyRights();

// What the rules are applied to.
struct CommandState
{
    std::function<bool(const QString &right)> hasRight;
    bool cardsListed = false;
};

bool CommandEnabled(const CommandRule &rule, const CommandState &state, bool itemVisible);

// The items of one window with their rules.
class CommandRightsTable
{
public:
    // The item under the rule named ruleName (its own object name when
    // empty); false when there is no such rule. After a first apply the
    // item is enabled or disabled at once.
    bool add(QObject *item, const QString &ruleName = {});
    // Enables each registered item that still exists by its rule.
    void apply(const CommandState &state);
    bool applied() const { return m_state.has_value(); }

private:
    struct Entry
    {
        QPointer<QObject> item;
        const CommandRule *rule;
    };
    void applyTo(const Entry &entry) const;
    std::vector<Entry> m_entries;
    std::optional<CommandState> m_state;
};

} // namespace vantix::app
