#include "app/main_window/main_window.h"

#include "app/card_list/card_list_panel.h"
#include "app/card_view/card_view_ui.h"
#include "app/commands/card_events.h"
#include "app/services/exchange_services.h"
#include "app/users/login_state.h"
#include "database/fields/card_fields.h"
#include "foundation/messages/message_boxes.h"
#include "layout/elements/element_controls.h"

#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QSqlRecord>
#include <QTableView>
#include <QToolButton>

// Record events, the export button and its settings command.
namespace vantix::app {

// The card list owns the search and the selection; the commands reach
// them through the window.
void MainWindow::btGetClick()
{
    m_cardList->btGetClick();
}

QSqlRecord MainWindow::mainListRecord()
{
    return m_cardList->mainListRecord();
}

QSqlRecord MainWindow::GetSelectedCardDataSet()
{
    return m_cardList->GetSelectedCardDataSet();
}

int MainWindow::personCardRow() const
{
    return m_cardList->personCardRow();
}

bool MainWindow::RaiseCardEvent(int code, const QSqlRecord *dataset, bool manual, const layout::Graphic *signature,
                                const layout::Graphic *photo)
{
    const QSqlRecord record = dataset ? *dataset : mainListRecord();
    const layout::Graphic shownSignature = signature ? *signature : viewUi().imSign->picture();
    const layout::Graphic shownPhoto = photo ? *photo : viewUi().imFoto->picture();
    LogCardEvent(code, &record);
    QString error;
    if (!ExportCardEvent(code, record, LoggedInUser(), manual, shownSignature, shownPhoto, error)) {
        ShowMessageBoxFlags(error, MbIconError);
        return false;
    }
    return true;
}

void MainWindow::LogCardEvent(int code, const QSqlRecord *dataset)
{
    const QSqlRecord record = dataset ? *dataset : mainListRecord();
    const EventLogging logging{m_cards.logTableExists(), m_settings.project.common.LogEventsEnabled};
    app::LogCardEvent(m_cards.connection(), logging, code, record, LoggedInUser(), QDateTime::currentDateTime());
}

QString MainWindow::FieldValuesText(const QSqlRecord *dataset)
{
    return app::FieldValuesText(dataset ? *dataset : mainListRecord());
}

// The chosen event is checked.
void MainWindow::pmExPopup()
{
    for (QAction *item : ui.pmEx->actions())
        item->setChecked(item->data().toInt() == m_settings.project.exportButtonEvent);
}

// Chooses the button's event; nothing is raised.
void MainWindow::miExEditClick(QAction *item)
{
    const int code = item ? item->data().toInt() : 0;
    if (CardEventCaption(code).isEmpty())
        return;
    m_settings.project.exportButtonEvent = code;
    ui.btEx->setToolTip(CardEventCaption(code));
    ui.btEx->setDown(false);
}

void MainWindow::btExClick()
{
    RaiseCardEvent(m_settings.project.exportButtonEvent, nullptr, true);
}

void MainWindow::miTidyUpArchiveClick()
{
    QString error;
    if (!Exchange().ShowTidyUpArchive(error) && !error.isEmpty())
        ShowMessageBoxFlags(error, MbIconError);
}

void MainWindow::miEventExportSettingsClick()
{
    Exchange().SetEventExportHosted();
    const QString fieldList =
        m_cards.isOpen()
            ? m_cards.fields().ListCardFields(
                  database::CardColumnsOf(m_cards.connection()->database().record(QStringLiteral("Data")),
                                          m_cards.connection()->catalogue()),
                  true, 0)
            : QString();
    QString error;
    const bool changed = Exchange().ShowEventExportSettings(2, fieldList, error);
    if (!error.isEmpty())
        ShowMessageBoxFlags(error, MbIconError);
    if (changed)
        UpdateExportButton();
}

// The export button shows when some loaded event-export layout asks for
// it; its hint names the chosen event.
void MainWindow::UpdateExportButton()
{
    const bool shown = Exchange().HasEventExportButton();
    ui.btEx->setVisible(shown);
    ui.sepEx->setVisible(shown);
    ui.btEx->setToolTip(CardEventCaption(m_settings.project.exportButtonEvent));
}

} // namespace vantix::app
