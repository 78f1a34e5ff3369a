#include "app/main_window/main_window.h"

#include "app/card_list/card_list_ui.h"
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

QSqlRecord MainWindow::mainListRecord()
{
    auto &list = m_cards.cardList();
    const int row = m_cards.currentCardRow();
    if (row < 0 || row >= list.rowCount())
        return {};
    return list.record(row);
}

QSqlRecord MainWindow::GetSelectedCardDataSet()
{
    const QSqlRecord listed = mainListRecord();
    if (focusWidget() != listUi().DBGrid2)
        return listed;
    QSqlQueryModel &cards = m_cards.personCards();
    const int row = personCardRow();
    if (row < 0 || row >= cards.rowCount())
        return listed;
    const QSqlRecord person = cards.record(row);
    if (listed.isEmpty() || person.value(QStringLiteral("CardID")) != listed.value(QStringLiteral("CardID")))
        return person;
    return listed;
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

} // namespace vantix::app
