/*
 * Runs the export button and its drop-down, the event-export settings and the archive tidy-up
 * through the Exchange services. The button's event code lives in the project settings:
 * miExEditClick sets it, pmExPopup checks the matching item, btExClick raises it and
 * UpdateExportButton puts its caption in the tooltip. Each drop-down item carries its event code
 * in its data.
 */
#include "app/commands/export_command_group.h"

#include "app/commands/card_events.h"
#include "app/commands/window_context.h"
#include "app/main_window/main_window_ui.h"
#include "app/services/exchange_services.h"
#include "app/settings/main_settings.h"
#include "database/card_database.h"
#include "database/connection/db_connection.h"
#include "database/fields/card_fields.h"
#include "foundation/messages/message_boxes.h"

#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QSqlRecord>
#include <QToolButton>

namespace vantix::app {

ExportCommandGroup::ExportCommandGroup(WindowContext &window, const MainWindowUi &ui, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_ui(ui)
{
    // The whole menu's triggered signal hands over the chosen item, so one slot serves every item.
    connect(m_ui.pmEx, &QMenu::aboutToShow, this, &ExportCommandGroup::pmExPopup);
    connect(m_ui.pmEx, &QMenu::triggered, this, &ExportCommandGroup::miExEditClick);
    connect(m_ui.btEx, &QToolButton::clicked, this, &ExportCommandGroup::btExClick);
    connect(m_ui.miEventExportSettings, &QAction::triggered, this,
            &ExportCommandGroup::miEventExportSettingsClick);
    connect(m_ui.miTidyUpArchive, &QAction::triggered, this, &ExportCommandGroup::miTidyUpArchiveClick);
}

// The chosen event is checked.
void ExportCommandGroup::pmExPopup()
{
    for (QAction *item : m_ui.pmEx->actions())
        item->setChecked(item->data().toInt() == m_window.settings().project.exportButtonEvent);
}

// Chooses the button's event; nothing is raised.
void ExportCommandGroup::miExEditClick(QAction *item)
{
    // A null item counts as code 0; a code with no caption is ignored and the setting stays.
    const int code = item ? item->data().toInt() : 0;
    if (CardEventCaption(code).isEmpty())
        return;
    m_window.settings().project.exportButtonEvent = code;
    m_ui.btEx->setToolTip(CardEventCaption(code));
    // Lifts the button back up after the choice.
    m_ui.btEx->setDown(false);
}

void ExportCommandGroup::btExClick()
{
    if (!m_window.readyCards())
        return;
    m_window.RaiseCardEvent(m_window.settings().project.exportButtonEvent, nullptr, true);
}

void ExportCommandGroup::miTidyUpArchiveClick()
{
    QString error;
    // An error is shown only when the call fails and gives text.
    if (!Exchange().ShowTidyUpArchive(error) && !error.isEmpty())
        ShowMessageBoxFlags(error, MbIconError);
}

void ExportCommandGroup::miEventExportSettingsClick()
{
    Exchange().SetEventExportHosted();
    database::CardDatabase &cards = m_window.cards();
    // With no open database the dialog gets an empty field list; otherwise the fields come from
    // the Data table's record.
    const QString fieldList =
        cards.isOpen()
            ? cards.fields().ListCardFields(
                  database::CardColumnsOf(cards.connection()->database().record(QStringLiteral("Data")),
                                          cards.connection()->catalogue()),
                  true, 0)
            : QString();
    QString error;
    const bool changed = Exchange().ShowEventExportSettings(2, fieldList, error);
    // An error is shown even when settings changed, and the button is refreshed only on a change.
    if (!error.isEmpty())
        ShowMessageBoxFlags(error, MbIconError);
    if (changed)
        UpdateExportButton();
}

// The export button shows when some loaded event-export layout asks for
// it; its hint names the chosen event.
void ExportCommandGroup::UpdateExportButton()
{
    const bool shown = Exchange().HasEventExportButton();
    m_ui.btEx->setVisible(shown);
    m_ui.sepEx->setVisible(shown);
    m_ui.btEx->setToolTip(CardEventCaption(m_window.settings().project.exportButtonEvent));
}

} // namespace vantix::app
