#pragma once

#include "app/card_list/card_list_panel.h"
#include "app/commands/print_command_group.h"
#include "app/main_window/main_window.h"
#include "app/main_window/main_window_ui.h"
#include "tests/database/modal_runner.h"

#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTableView>
#include <QToolButton>

#include <functional>

// The two commands that print a run of cards, as the clerk starts them from
// the print button's menu: the first cards of the list, or every card ready
// for production.
namespace vantix::test {

// The single print: the list's first card selected, then the print button.
inline void PrintFirstCard(app::MainWindow &window)
{
    window.cardList().ui().DBGrid1->setCurrentIndex(window.cardList().ui().DBGrid1->model()->index(0, 1));
    window.ui.btPrint->click();
}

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

// The first cards of the list made ready for production and not printed,
// every other card active: their ids, none when the change failed.
inline QStringList ReadyFirstCards(app::MainWindow &window, int cards)
{
    QStringList ready;
    for (int row = 0; row < cards; ++row)
        ready << window.cards().cardList().record(row).value("CardID").toString();
    QSqlQuery q(window.cards().connection()->database());
    if (!q.exec(QStringLiteral("UPDATE \"Data\" SET \"Status\" = CASE WHEN \"CardID\" IN (%1) "
                               "THEN 2 ELSE 1 END, \"Printed\" = NULL")
                    .arg(ready.join(QLatin1Char(',')))))
        return {};
    return ready;
}

// Of the cards, those whose Status or Printed say they were printed; -1
// when they cannot be counted.
inline int CardsMarkedPrinted(app::MainWindow &window, const QStringList &cards)
{
    QSqlQuery q(window.cards().connection()->database());
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM \"Data\" WHERE \"CardID\" IN (%1) AND "
                               "(\"Status\" <> 2 OR \"Printed\" IS NOT NULL)")
                    .arg(cards.join(QLatin1Char(',')))) ||
        !q.next())
        return -1;
    return q.value(0).toInt();
}

} // namespace vantix::test
