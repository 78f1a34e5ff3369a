#pragma once

#include "app/card_list/card_list_ui.h"

#include <QWidget>

// The card list half of the main window (Panel1): the search panel, the
// view tabs, the card list and the person's cards.
namespace vantix::app {

class CardListPanel : public QWidget
{
    Q_OBJECT
public:
    explicit CardListPanel(QWidget *parent = nullptr);

    const CardListUi &ui() const { return m_ui; }

private:
    CardListUi m_ui;
};

} // namespace vantix::app
