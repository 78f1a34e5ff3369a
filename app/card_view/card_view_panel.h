#pragma once

#include "app/card_view/card_view_ui.h"

#include <QWidget>

// The card view half of the main window (paRight): the photo and
// signature, the card's two sides and the notes.
namespace vantix::app {

class CardViewPanel : public QWidget
{
    Q_OBJECT
public:
    explicit CardViewPanel(QWidget *parent = nullptr);

    const CardViewUi &ui() const { return m_ui; }

private:
    CardViewUi m_ui;
};

} // namespace vantix::app
