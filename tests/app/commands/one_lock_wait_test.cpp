// Commands whose cards cannot be read while another workstation holds the
// database (SQLite: its BEGIN EXCLUSIVE with a write pending; PostgreSQL:
// LOCK TABLE in ACCESS EXCLUSIVE MODE), chosen from their drop-down menus
// or clicked as a user does: each waits the lock wait once, tells once and
// opens nothing, and the person's cards stay as they were, not read again
// to wait the same lock a second time. Also right after a search the lock
// refused. The lock wait is 2 seconds here and set as the connection's
// own, so that each wait that runs out is counted as a whole one.
#include "app/card_list/card_list_panel.h"
#include "app/settings/main_settings.h"
#include "tests/app/engine_demo_window.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>
#include <set>
#include <string>

namespace vantix::app {
namespace {

constexpr int kOneLockWait = 2000;

class OneLockWait : public test::EngineDemoWindowTest
{
protected:
    // The lock waits of a step posted to the event loop, as a click
    // arrives: counted as each statement is refused, which no load on the
    // machine changes.
    database::LockWaitsMade waitsFromEventLoop(const std::function<void()> &step)
    {
        bool done = false;
        database::LockWaitsMade before;
        database::LockWaitsMade after;
        QTimer::singleShot(0, window.get(), [&] {
            before = project().lockWaitsMade();
            step();
            after = project().lockWaitsMade();
            done = true;
        });
        QElapsedTimer waited;
        waited.start();
        while (!done && waited.elapsed() < 120000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return {after.whole - before.whole, after.brief - before.brief};
    }
    // A press on the arrow of the split tool button opens its menu; the
    // item is clicked once the menu shows.
    static void chooseFromDropDown(QToolButton *button, const char *item)
    {
        QMenu *menu = button->menu();
        ASSERT_TRUE(menu);
        auto pick = std::make_shared<std::function<void()>>();
        *pick = [menu, item, pick] {
            if (!menu->isVisible()) {
                QTimer::singleShot(10, *pick);
                return;
            }
            QAction *action = menu->findChild<QAction *>(QLatin1String(item));
            if (!action || !action->isVisible()) {
                menu->close();
                return;
            }
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        };
        QTimer::singleShot(0, *pick);
        QTest::mouseMove(button);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() - 4, button->height() / 2));
    }
    std::set<qint64> personsCards()
    {
        std::set<qint64> cards;
        const auto &person = window->cards().personCards();
        for (int row = 0; row < person.rowCount(); ++row)
            cards.insert(person.record(row).value(QStringLiteral("CardID")).toLongLong());
        return cards;
    }
};

struct HeldCommand
{
    const char *name;
    bool afterRefusedSearch;
    std::function<void()> choose;
    const char *told; // the start of the one message
};

TEST_P(OneLockWait, EachCommandWaitsOnceTellsOnceAndLeavesThePersonsCards)
{
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    showAtNormalSize();
    MainWindowUi &ui = window->ui;
    // Delivery is on, so that its button shows.
    window->settings().project.common.DeliveryEnabled = true;
    ui.btDelivery->setVisible(true);
    test::Exec(project(), QStringLiteral("UPDATE \"Data\" SET \"Status\" = 2 WHERE \"CardID\" % 2 = 0"));
    QToolButton *get = window->cardList().ui().btGet;

    const HeldCommand commands[] = {
        {"Klara för tillverkning...", false, [&ui] { chooseFromDropDown(ui.btPrint, "miPrintAllReadyForPrint"); },
         "Korten som är klara för tillverkning kunde inte läsas"},
        {"Ange markerad post som levererad idag", false,
         [&ui] { chooseFromDropDown(ui.btDelivery, "miDeliveredNow"); }, "Kortet kunde inte anges som levererat."},
        {"Klara för tillverkning..., after a refused search", true,
         [&ui] { chooseFromDropDown(ui.btPrint, "miPrintAllReadyForPrint"); },
         "Korten som är klara för tillverkning kunde inte läsas"},
        {"Ange som levererade, after a refused search", true,
         [&ui] { QTest::mouseClick(ui.btDelivery, Qt::LeftButton, {}, QPoint(4, ui.btDelivery->height() / 2)); },
         "Korten att markera som levererade kunde inte läsas"},
    };
    // A window that opens is named and closed (the menus are left to the user).
    QStringList opened;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&opened] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            opened << QString::fromLatin1(dialog->metaObject()->className());
            dialog->reject();
        }
    });
    watch.start();
    for (const HeldCommand &command : commands) {
        SCOPED_TRACE(command.name);
        ASSERT_TRUE(project().setLockWait(kOneLockWait));
        waitsFromEventLoop([get] { QTest::mouseClick(get, Qt::LeftButton); });
        const std::set<qint64> cards = personsCards();
        ASSERT_FALSE(cards.empty());
        ASSERT_NO_FATAL_FAILURE(holdTheDatabase());
        if (command.afterRefusedSearch) {
            // Refused sooner, to the same end.
            ASSERT_TRUE(project().setLockWait(200));
            const std::size_t refused = messages.shown().size();
            waitsFromEventLoop([get] { QTest::mouseClick(get, Qt::LeftButton); });
            ASSERT_EQ(shownSince(refused).size(), 1) << "the refused search is told";
            ASSERT_TRUE(project().setLockWait(kOneLockWait));
        }

        const std::size_t before = messages.shown().size();
        const database::LockWaitsMade waits = waitsFromEventLoop(command.choose);
        releaseTheDatabase();
        EXPECT_EQ(waits.whole, 1) << "full lock waits";
        EXPECT_EQ(waits.brief, 0) << "short waits";
        EXPECT_EQ(opened, QStringList()) << "nothing opens";
        opened.clear();
        const QStringList told = shownSince(before);
        EXPECT_EQ(told.size(), 1) << told.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(told.value(0).startsWith(QString::fromUtf8(command.told))) << told.value(0).toStdString();
        if (!command.afterRefusedSearch) {
            EXPECT_EQ(personsCards(), cards) << "the person's cards as they were";
            EXPECT_FALSE(window->cards().currentCardUnread())
                << window->cards().currentCardUnreadReason().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, OneLockWait, testing::Values(test::Engine::Sqlite, test::Engine::PostgreSql),
                         test::EngineName);

} // namespace
} // namespace vantix::app
