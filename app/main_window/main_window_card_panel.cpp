#include "app/main_window/main_window.h"

#include "app/card_list/card_list_ui.h"
#include "app/card_view/card_view_panel.h"
#include "database/fields/card_fields.h"
#include "database/cards/record_operations.h"

#include <QSqlRecord>
#include <QTableView>
#include <QTreeWidget>

// The card information panel: the card view shows the person's photo and
// signature, the card layout with the record's values and the notes, then
// come the list positions and the layout line. It always describes the
// person's-cards list's current card.
namespace vantix::app {

namespace {

QString LabelledValue(const QString &label, const QString &value)
{
    return QStringLiteral("%1: %2").arg(label, value);
}

} // namespace

int MainWindow::personCardRow() const
{
    const int row = listUi().DBGrid2->currentIndex().isValid() ? listUi().DBGrid2->currentIndex().row() : 0;
    return row;
}

// The positions and the layout line follow only a card shown in full.
void MainWindow::ShowCardInfo()
{
    if (!m_cardView->ShowCardInfo(personCardRow()))
        return;
    showListPositions();
    m_cardView->ShowLayoutLine(personCardRow());
}

// The main list's and the person's-cards list's positions.
void MainWindow::showListPositions()
{
    const database::CardFields &fields = m_cards.fields();
    auto &list = m_cards.cardList();
    const qint64 allCards = database::CountRows(*m_cards.connection(), {}, QStringLiteral("Data"));
    listUi().lvDS1->clear();
    auto *position = new QTreeWidgetItem(listUi().lvDS1);
    position->setText(0, QStringLiteral("%1 / %2 - %3")
                             .arg(list.rowCount() > 0 ? m_cards.currentCardRow() + 1 : 0)
                             .arg(list.rowCount())
                             .arg(allCards));

    QSqlQueryModel &cards = m_cards.personCards();
    const int row = personCardRow();
    const QSqlRecord record = row >= 0 && row < cards.rowCount() ? cards.record(row) : QSqlRecord();
    listUi().lvDS2->clear();
    auto *card = new QTreeWidgetItem(listUi().lvDS2);
    card->setText(0, QStringLiteral("%1 / %2").arg(cards.rowCount() > 0 ? row + 1 : 0).arg(cards.rowCount()));
    int column = 1;
    for (const char *name : {"User", "CardID", "Created", "Changed", "Printed"}) {
        const QString field = QLatin1String(name);
        const QVariant value = record.value(field);
        const QString text = value.typeId() == QMetaType::QDate
                                 ? value.toDate().toString(QStringLiteral("yyyy-MM-dd"))
                                 : value.typeId() == QMetaType::QDateTime
                                       ? value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                       : value.toString();
        card->setText(column++, LabelledValue(fields.GetFieldLabel(field), text));
    }
    layoutListResized();
}

} // namespace vantix::app
