/*
 * Forwards search and selection queries to the card list panel and raises card events. An event is
 * logged and then exported with the user, the record, the signature and the photo. Null arguments
 * fall back to the main list's record and the images shown in the card view.
 */
#include "app/main_window/main_window.h"

#include "app/card_list/card_list_panel.h"
#include "app/card_view/card_view_ui.h"
#include "app/commands/card_events.h"
#include "app/services/exchange_services.h"
#include "app/users/login_state.h"
#include "foundation/messages/message_boxes.h"
#include "layout/elements/element_controls.h"

#include <QSqlRecord>
#include <QTableView>

// Record events and the selected record.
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
    // Each null argument is replaced on its own, so a caller can pass its own record but keep the
    // shown photo and signature.
    const QSqlRecord record = dataset ? *dataset : mainListRecord();
    const layout::Graphic shownSignature = signature ? *signature : viewUi().imSign->picture();
    const layout::Graphic shownPhoto = photo ? *photo : viewUi().imFoto->picture();
    LogCardEvent(code, &record);
    QString error;
    // Logging comes before the export, so a failed export still leaves a log entry, then shows the
    // error and returns false.
    if (!ExportCardEvent(code, record, LoggedInUser(), manual, shownSignature, shownPhoto, error)) {
        ShowMessageBoxFlags(error, MbIconError);
        return false;
    }
    return true;
}

void MainWindow::LogCardEvent(int code, const QSqlRecord *dataset)
{
    const QSqlRecord record = dataset ? *dataset : mainListRecord();
    // Whether anything is logged depends both on the log table existing and on the project's
    // event-log setting.
    const EventLogging logging{m_cards.logTableExists(), m_settings.project.common.LogEventsEnabled};
    app::LogCardEvent(m_cards.connection(), logging, code, record, LoggedInUser(), QDateTime::currentDateTime());
}

QString MainWindow::FieldValuesText(const QSqlRecord *dataset)
{
    return app::FieldValuesText(dataset ? *dataset : mainListRecord());
}

} // namespace vantix::app
