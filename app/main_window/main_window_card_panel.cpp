#include "app/main_window/main_window.h"

#include "app/card_list/card_list_panel.h"
#include "app/card_view/card_view_panel.h"

// The card information panel: the card view shows the person's photo and
// signature, the card layout with the record's values and the notes, then
// come the list positions and the layout line. It always describes the
// person's-cards list's current card.
namespace vantix::app {

// The positions and the layout line follow every card shown, and no card
// too: a list without a card counts 0.
void MainWindow::ShowCardInfo()
{
    const int row = m_cardList->personCardRow();
    if (!m_cards.isOpen())
        return;
    // Read whole first; the panels only show what was read.
    showCardRead(m_cards.ShowCard(row));
}

void MainWindow::ShowShownCard(const database::ShownCardReads::Showing &showing)
{
    if (!m_cards.isOpen())
        return;
    showCardRead(showing);
    ApplyUserRights();
}

void MainWindow::showCardRead(const database::ShownCardReads::Showing &showing)
{
    m_cardView->ShowCardInfo(showing);
    m_cardList->showListPositions(showing.allCards);
    m_cardView->ShowLayoutLine(m_cardList->personCardRow());
}

// The list and the card of another user's rules go before the next search
// reads anything: a search the lock refuses then shows none of them.
void MainWindow::LetGoOfShownCards()
{
    m_cardList->LetGoOfShownCards();
    m_cardView->LetGoOfShownCard();
    ApplyUserRights();
}

} // namespace vantix::app
