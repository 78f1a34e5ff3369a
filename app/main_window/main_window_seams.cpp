#include "app/main_window/main_window.h"

#include "app/card_view_widgets.h"
#include "app/services/exchange_services.h"
#include "app/users/login_state.h"
#include "app/rights/rights.h"
#include "app/rights/user_db_rules.h"
#include "capture/device_plugins/capture_plugins.h"
#include "database/fields/card_fields.h"
#include "database/images/person_images.h"
#include "database/cards/record_operations.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/progress/operation_guard.h"
#include "foundation/controls/panel_controls.h"
#include "layout/elements/element_controls.h"
#include "layout/images/graphic.h"
#include "printing/card_printing/card_record_source.h"
#include "printing/card_view/layout_view.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSqlRecord>
#include <QTableView>
#include <QToolButton>

// The rights-based commands and the user type's restriction. The record
// events are in main_window_events.cpp, the export button in the export
// command group, the card list in its own panel (app/card_list/).
namespace vantix::app {

// The logged-in user type's restriction and layout filter. A rule that
// cannot be used leaves the user without cards and is told once: by the
// search that follows (which tells it whenever it lists), here only where
// none follows. Without refresh the caller searches (the start, a change of
// user).
void MainWindow::ApplyUserDbRules(bool refresh)
{
    const database::SqlFragment previous = m_cards.userDbRules;
    UserLayoutFilter().clear();
    if (!m_cards.isOpen()) {
        m_cards.userDbRules = {};
        return;
    }
    const UserDbRules rules =
        BuildUserDbRules(*m_cards.connection(), LoggedInUserTypeSettings(), QDate::currentDate());
    m_cards.userDbRules = rules.restriction;
    UserLayoutFilter() = rules.layoutFilter;
    const bool changed = previous.text != rules.restriction.text || previous.values != rules.restriction.values ||
                         previous.error != rules.restriction.error;
    if (refresh && changed) {
        // The cards of the rules before go first, so that a search refused
        // shows none of them.
        LetGoOfShownCards();
        btGetClick();
    } else if (refresh && !rules.restriction.ok()) {
        ShowMessageBoxFlags(rules.restriction.error, MbIconError);
    }
}

// Registers the window's rights and loads the rights table, then enables
// every command by the user's rights. The Canon EOS plug-in offers its
// settings only to users with that right.
void MainWindow::BuildRightsCatalogue()
{
    const capture::CapturePluginState &plugins = capture::CapturePlugins();
    if (!RightsTableLoaded()) {
        const QStringList registrations =
            RegisterMainWindowRights(ui.miExportDB->isVisible(), plugins.CanonEosPluginFound);
        if (!LoadRightsWithDefaults(registrations))
            UserTypeNames() = FallbackUserTypeNames();
    }
    // Items are looked up by name each time, so those made since the last
    // login are registered too.
    for (const CommandRule &rule : MainWindowCommandRules())
        for (QObject *item : findChildren<QObject *>(QLatin1String(rule.item)))
            m_commandRights.add(item);
    if (plugins.CanonEosPluginFound) {
        QString &settings = capture::CapturePlugins().CanonEosSettings;
        settings.clear();
        if (!HasRight(QStringLiteral("Canon EOS - Inställningar")))
            settings = QStringLiteral("CanSettings=0");
    }
    ApplyUserRights();
}

// The commands by the user's rights and, for those that work on a card,
// whether the person's-cards list has one.
void MainWindow::ApplyUserRights()
{
    CommandState state;
    state.hasRight = [](const QString &right) { return HasRight(right); };
    // A listed card that could not be read keeps its commands: each tells why
    // it cannot work on the card now.
    state.cardsListed =
        m_cards.isOpen() && (m_cards.personCards().rowCount() > 0 || m_cards.currentCardUnread());
    m_commandRights.apply(state);
}

bool MainWindow::RegisterCommandItem(QObject *item, const QString &ruleName)
{
    return m_commandRights.add(item, ruleName);
}

// The connection chooser of the data exchange; Cancel ends the start.
bool MainWindow::SelectDatabaseConnection(const QString &connection, const QString &user, const QString &password,
                                          QString &answer)
{
    Exchange().SelectDatabaseConnection(connection, user, password, answer);
    return !answer.isEmpty();
}

} // namespace vantix::app
