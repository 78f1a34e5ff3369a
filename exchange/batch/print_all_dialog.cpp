#include "exchange/batch/print_all_dialog.h"

#include "exchange/batch/card_batch.h"
#include "exchange/batch/card_batch_grid.h"
#include "exchange/batch/card_print_hook.h"

#include "database/card_database.h"
#include "database/cards/record_operations.h"
#include "database/connection/db_connection.h"
#include "foundation/format_settings.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/progress/progress_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <optional>

namespace vantix::exchange {

PrintAllDialog::PrintAllDialog(database::CardDatabase &cards, int buttonIndex, QWidget *parent)
    : QDialog(parent)
    , m_cards(cards)
    , m_buttonIndex(buttonIndex)
{
    setObjectName(QStringLiteral("dlgPrintSendAll"));
    setWindowTitle(QStringLiteral("Skriv ut klara för tillverkning"));
    resize(784, 452);
    auto *layout = new QVBoxLayout(this);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    layout->addWidget(DBGrid1, 1);
    lvDS1 = new QLabel(this);
    lvDS1->setObjectName(QStringLiteral("lvDS1"));
    layout->addWidget(lvDS1);
    auto *bottom = new QHBoxLayout;
    auto button = [&](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        bottom->addWidget(b);
        return b;
    };
    btMarkAll = button("btMarkAll", QStringLiteral("Markera alla"));
    btMarkNone = button("btMarkNone", QStringLiteral("Markera ingen"));
    bottom->addStretch();
    btOK = button("btOK", QStringLiteral("OK"));
    btOK->setDefault(true);
    btCancel = button("btCancel", QStringLiteral("Avbryt"));
    layout->addLayout(bottom);
    m_grid = new CardBatchGrid(DBGrid1, cards, {}, this);

    connect(m_grid, &CardBatchGrid::marksChanged, this, &PrintAllDialog::showMarkCount);
    connect(btMarkAll, &QPushButton::clicked, m_grid, &CardBatchGrid::markAll);
    connect(btMarkNone, &QPushButton::clicked, m_grid, &CardBatchGrid::markNone);
    connect(btOK, &QPushButton::clicked, this, [this] {
        printMarked();
        accept();
    });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool PrintAllDialog::openCards(QString *error)
{
    const auto query = CardBatchQueryOf(m_cards, CardBatchKind::ReadyForProduction, error);
    if (query && m_cards.connection())
        m_grid->setUnreadSubject(CardBatchNotReadSentence(*m_cards.connection(), CardBatchKind::ReadyForProduction));
    if (!query || !m_grid->open(*query, error))
        return false;
    m_grid->markAll();
    return true;
}

void PrintAllDialog::printMarked()
{
    const QList<qint64> marked = m_grid->markedCardIds();
    if (marked.isEmpty() || !m_cards.connection())
        return;
    DBGrid1->setUpdatesEnabled(false);
    // A lock taken after the list was read stops the run at the card it
    // keeps from being read, rather than each card after it waiting too.
    PrintRunSteps steps;
    steps.stopAtUnreadCard = true;
    const PrintAllResult printed = PrintCards(*m_cards.connection(), marked, m_buttonIndex, steps);
    if (!printed.available)
        ShowInfo(PrintingNotAvailableText());
    // The cards found gone are told in their number, with the file.
    TellPrintRunEnd(printed, int(marked.size()));
    if (printed.notRead >= 0)
        ShowMessage({ApplicationTitle(), database::CardNotReadText(printed.notReadReason), MbIconWarning});
    // A card told as not recorded is not one to mark produced.
    QList<qint64> recorded = printed.printed;
    for (const qint64 id : printed.notRecorded)
        recorded.removeAll(id);
    m_recordedCards = !recorded.isEmpty();
    if (!recorded.isEmpty() &&
        ShowMessage({ApplicationTitle(),
                     QStringLiteral("Vill du ändra status på de %1 utskrivna tillstånden till tillverkade?")
                         .arg(recorded.size()),
                     MbIconQuestion | MbYesNo}) == IdYes) {
        // After a run that met another workstation's lock (or lost its
        // server) and has had its lock time, the status is tried once,
        // briefly: the lock is likely held still.
        const bool afterLock = !printed.notRecorded.isEmpty() || printed.notRead >= 0;
        std::optional<database::ShortLockWait> brief;
        if (afterLock)
            brief.emplace(*m_cards.connection());
        const CardWriteResult result = MarkCardsProduced(*m_cards.connection(), recorded, Today(), afterLock);
        if (result.failed > 0 || result.cancelled)
            ShowMessage({ApplicationTitle(), CardWriteFailureText(result), MbIconWarning});
    }
    DBGrid1->setUpdatesEnabled(true);
}

void PrintAllDialog::showMarkCount()
{
    lvDS1->setText(QStringLiteral("%1 markerade av %2").arg(m_grid->marks().count()).arg(m_grid->rowCount()));
}

bool PrintAllReadyForProduction(int buttonIndex)
{
    database::CardDatabase *cards = CardBatch().cards;
    if (!cards)
        return false;
    if (!CardRecordPrinterInstalled()) {
        ShowInfo(PrintingNotAvailableText());
        return false;
    }
    PrintAllDialog dialog(*cards, buttonIndex);
    QString error;
    if (!dialog.openCards(&error)) {
        // A list that could not be read is told as that, not as no cards
        // (an empty list opens the dialog empty).
        if (cards->connection())
            ShowMessage({ApplicationTitle(),
                         CardBatchReadFailureText(*cards->connection(), CardBatchKind::ReadyForProduction,
                                                  dialog.grid().model().queryError(), error),
                         MbIconWarning});
        return false;
    }
    return dialog.exec() == QDialog::Accepted && dialog.recordedCards();
}

} // namespace vantix::exchange
