/*
 * Builds the delivery dialog by hand, fills its grid from the delivery query and writes the chosen
 * date into the marked cards. ShowDeliveryDialog sets the order: construct, openCards, preselect,
 * then exec. markDelivered runs on each click of the delivery button, possibly several times in
 * one session, and each run takes the written cards out of the grid, so the list shrinks without
 * the query running again. m_changed records whether any run wrote a card, and ShowDeliveryDialog
 * returns it.
 */
#include "exchange/batch/delivery_dialog.h"

#include "exchange/batch/card_batch.h"
#include "exchange/batch/card_batch_grid.h"

#include "database/card_database.h"
#include "database/dates/date_dialog.h"
#include "foundation/dates/date_parse.h"
#include "foundation/dates/date_time_format.h"
#include "foundation/dates/date_time_value.h"
#include "foundation/format_settings.h"
#include "foundation/messages/message_boxes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace vantix::exchange {

DeliveryDialog::DeliveryDialog(database::CardDatabase &cards, QWidget *parent)
    : QDialog(parent)
    , m_cards(cards)
{
    setObjectName(QStringLiteral("dlgDelivered"));
    setWindowTitle(QStringLiteral("Ange som levererade"));
    resize(784, 452);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *dateLabel = new QLabel(QStringLiteral("Datum"), this);
    dateLabel->setObjectName(QStringLiteral("laDate"));
    edDate = new QLineEdit(this);
    edDate->setObjectName(QStringLiteral("edDate"));
    edDate->setReadOnly(true);
    // The date starts as today in the short date format; the field is read-only, so only the
    // picker behind btDate changes it.
    edDate->setText(FormatDateTime(CurrentFormat().shortDateFormat, QDateTime(Today(), QTime())));
    btDate = new QToolButton(this);
    btDate->setObjectName(QStringLiteral("btDate"));
    btDate->setText(QStringLiteral("..."));
    top->addWidget(dateLabel);
    top->addWidget(edDate);
    top->addWidget(btDate);
    top->addStretch();
    layout->addLayout(top);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    layout->addWidget(DBGrid1, 1);
    lvDS1 = new QLabel(this);
    lvDS1->setObjectName(QStringLiteral("lvDS1"));
    layout->addWidget(lvDS1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    btDelivered = new QPushButton(QStringLiteral("Ange som levererade"), this);
    btDelivered->setObjectName(QStringLiteral("btDelivered"));
    btDelivered->setDefault(true);
    btClose = new QPushButton(QStringLiteral("Stäng"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    btClose->setAutoDefault(false);
    bottom->addWidget(btDelivered);
    bottom->addWidget(btClose);
    layout->addLayout(bottom);
    m_grid = new CardBatchGrid(DBGrid1, cards, {QStringLiteral("checkin"), QStringLiteral("checkut")}, this);

    connect(m_grid, &CardBatchGrid::marksChanged, this, &DeliveryDialog::showMarkCount);
    connect(btDate, &QToolButton::clicked, this, [this] { database::PickDateForEdit(edDate); });
    connect(btDelivered, &QPushButton::clicked, this, &DeliveryDialog::markDelivered);
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
}

QDate DeliveryDialog::date() const
{
    const auto parsed = LocaleStrToDate(edDate->text());
    // Text that does not parse falls back to today, so markDelivered always has a date to write.
    return parsed ? FromDateTimeValue(parsed.value).date() : Today();
}

bool DeliveryDialog::openCards(QString *error)
{
    const auto query = CardBatchQueryOf(m_cards, CardBatchKind::Delivery, error);
    // The not-read sentence is set only when a query was built and a connection exists; the grid
    // opens whenever a query was built.
    if (query && m_cards.connection())
        m_grid->setUnreadSubject(CardBatchNotReadSentence(*m_cards.connection(), CardBatchKind::Delivery));
    return query && m_grid->open(*query, error);
}

void DeliveryDialog::preselect(qint64 currentCardId)
{
    // A negative id and an id not in the list both give -1, and then every row is marked. For
    // example, id 42 found at row 3 clicks row 3 alone.
    const int row = currentCardId >= 0 ? m_grid->model().rowOfKey(currentCardId) : -1;
    if (row >= 0)
        m_grid->clickRow(row, false, false);
    else
        m_grid->markAll();
}

bool DeliveryDialog::markDelivered()
{
    if (!m_cards.connection())
        return false;
    const QList<qint64> marked = m_grid->markedCardIds();
    const CardWriteResult result = MarkCardsDelivered(*m_cards.connection(), marked, date());
    // Once true it stays true, so a later click that writes nothing cannot clear an earlier
    // success.
    m_changed = m_changed || result.written > 0;
    // The delivered cards leave the list; the query is not run again.
    if (result.failed > 0 || result.cancelled) {
        // Told at once. The marks of the cards that could not be written, or
        // that a cancel left, stay, so that the user can try them again.
        ShowMessage({ApplicationTitle(), CardWriteFailureText(result), MbIconWarning});
        // Only the written cards leave the grid here, while the success path below removes every
        // marked card.
        m_grid->takeOut(result.writtenIds);
        return result.written > 0;
    }
    // The current position is remembered before rows go, so the cursor stays at the same index,
    // now on the card that moved up into it; when the list has become shorter than that, no row is
    // clicked.
    const int current = m_grid->currentRow();
    m_grid->markNone();
    m_grid->takeOut(marked);
    if (current >= 0 && current < m_grid->rowCount()) {
        m_grid->setCurrentRow(current);
        m_grid->clickRow(current, false, false);
    }
    return result.written > 0;
}

void DeliveryDialog::showMarkCount()
{
    lvDS1->setText(QStringLiteral("%1 markerade av %2").arg(m_grid->marks().count()).arg(m_grid->rowCount()));
}

bool ShowDeliveryDialog()
{
    // Without an open card database no dialog is built and false is returned.
    database::CardDatabase *cards = CardBatch().cards;
    if (!cards)
        return false;
    DeliveryDialog dialog(*cards);
    QString error;
    if (!dialog.openCards(&error)) {
        // A list that could not be read is told as that, not as no cards
        // (an empty list opens the dialog empty).
        if (cards->connection())
            ShowMessage({ApplicationTitle(),
                         CardBatchReadFailureText(*cards->connection(), CardBatchKind::Delivery,
                                                  dialog.grid().model().queryError(), error),
                         MbIconWarning});
        return false;
    }
    // Without a currentPersonCard callback, -1 makes preselect mark every card.
    dialog.preselect(CardBatch().currentPersonCard ? CardBatch().currentPersonCard() : -1);
    dialog.exec();
    // The exec result is ignored: however the dialog closes, it reports whether a click wrote a
    // card.
    return dialog.changed();
}

} // namespace vantix::exchange
