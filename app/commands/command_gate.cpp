#include "app/commands/command_gate.h"

#include "app/commands/window_context.h"
#include "database/card_database.h"
#include "database/connection/db_connection.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"

namespace vantix::app {

namespace {

void TellCardNotRead(const QString &reason)
{
    ShowMessageBoxFlags(CardNotReadText(reason), MbIconWarning);
}

} // namespace

QString NoCardSelectedText()
{
    return TranslateText(QStringLiteral("No card is selected."), QStringLiteral("Inget kort är markerat."));
}

database::CardDatabase *CardsReadyForCommand(database::CardDatabase &cards)
{
    return cards.ReadyForCommand() ? &cards : nullptr;
}

database::CardDatabase *WindowContext::readyCards()
{
    return CardsReadyForCommand(cards());
}

std::optional<database::RowBuffer> WindowContext::cardForCommand(CommandCard which)
{
    database::CardDatabase *ready = readyCards();
    if (!ready)
        return std::nullopt;
    const QSqlRecord listed = which == CommandCard::MainList ? mainListRecord() : GetSelectedCardDataSet();
    const QString key = QStringLiteral("CardID");
    // Never without a word: a command asked for a card acts on one or says
    // why it did not.
    if (listed.indexOf(key) < 0) {
        ShowMessageBoxFlags(NoCardSelectedText(), MbIconWarning);
        return std::nullopt;
    }
    // A row the list could not read still names its card: the card is read
    // now, and its failure told.
    const qint64 cardId = listed.value(key).isNull() ? ready->cardList().cardIdAt(ready->currentCardRow())
                                                     : listed.value(key).toLongLong();
    if (cardId < 0) {
        ShowMessageBoxFlags(NoCardSelectedText(), MbIconWarning);
        return std::nullopt;
    }
    database::DbConnection &connection = *ready->connection();
    database::ClearLastDbError();
    database::RowBuffer card(connection);
    if (!database::OpenCardQuery(connection, cardId, card)) {
        TellCardNotRead(database::LastDbErrorReason(connection));
        return std::nullopt;
    }
    // Another workstation deleted it since the list was read: the list
    // follows, as it does for the editor.
    if (card.isEmpty()) {
        TellCardNotRead(TranslateText(QStringLiteral("The card no longer exists."),
                                      QStringLiteral("Kortet finns inte längre.")));
        btGetClick();
        return std::nullopt;
    }
    return card;
}

} // namespace vantix::app
