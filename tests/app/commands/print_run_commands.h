#pragma once

#include "app/card_list/card_list_panel.h"
#include "app/commands/print_command_group.h"
#include "app/main_window/main_window.h"
#include "tests/database/modal_runner.h"

#include <QPushButton>
#include <QSpinBox>
#include <QTableView>

#include <functional>

// The two commands that print a run of cards, as the clerk starts them from
// the print button's menu: the first cards of the list, or every card ready
// for production.
namespace vantix::test {

struct RunCommand
{
    const char *name;
    std::function<void(app::MainWindow &, int cards)> start;
};

inline const RunCommand kRunCommands[] = {
    {"Alla i listan...",
     [](app::MainWindow &window, int cards) {
         window.cardList().ui().DBGrid1->setCurrentIndex(
             window.cardList().ui().DBGrid1->model()->index(0, 1));
         OnNextModal([cards](QDialog *count) {
             count->findChild<QSpinBox *>(QStringLiteral("seMax"))->setValue(cards);
             count->findChild<QPushButton *>(QStringLiteral("btOK"))->click();
         });
         window.printCommands().miPrintAllClick();
     }},
    {"Klara för tillverkning...",
     [](app::MainWindow &window, int) {
         OnNextModal(
             [](QDialog *ready) { ready->findChild<QPushButton *>(QStringLiteral("btOK"))->click(); });
         window.printCommands().miPrintAllReadyForPrintClick();
     }},
};

} // namespace vantix::test
