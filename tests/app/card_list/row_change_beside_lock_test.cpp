// Rows chosen in the card list while another workstation holds the database
// (SQLite: its BEGIN EXCLUSIVE with a write pending; PostgreSQL: LOCK TABLE
// in ACCESS EXCLUSIVE MODE), as a user meets it: keys and clicks on the
// list, the lock waits the connection counts, what the card panel says and
// what is told. Then the lock goes and nothing is clicked: the list's retry
// shows the card, the person's cards and the count line again; a search
// the lock refused leaves the search of the list shown in its field; a
// second lock is told again.
#include "app/card_list/card_list_panel.h"
#include "app/card_view/card_view_panel.h"
#include "app/main_window/main_window_ui.h"
#include "database/card_database.h"
#include "database/connection/db_connection.h"
#include "database/grid_pages/paged_table_model.h"
#include "foundation/progress/operation_guard.h"
#include "layout/elements/element_controls.h"
#include "tests/app/engine_demo_window.h"
#include "tests/database/modal_runner.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <functional>
#include <optional>

namespace vantix::app {
namespace {

const QString kPanelNotRead = QStringLiteral("Kortet kunde inte läsas.\r\n\r\n");
const QString kListNotRead = QStringLiteral("Kortlistan kunde inte läsas");
const QString kLockWords = QStringLiteral("En annan arbetsstation höll uppgifterna låsta");
// The whole lock wait of the tests, kept short: the short wait is shorter
// still or as long, and counted apart.
constexpr int kTestLockWait = 300;
constexpr int kTestRetryWait = 400;

// The leftmost column a grid shows.
int FirstShownColumnOf(const QTableView *grid)
{
    int column = 0;
    while (column < grid->model()->columnCount() && grid->isColumnHidden(column))
        ++column;
    return column;
}

// Runs the step from the event loop, then lets the window paint and tell
// what it queued.
void FromEventLoop(QWidget *context, const std::function<void()> &step)
{
    test::RunFromEventLoop(context, step);
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

class RowChangeBesideLock : public test::EngineDemoWindowTest
{
protected:
    ~RowChangeBesideLock() override
    {
        if (holder)
            test::Exec(*holder, QStringLiteral("ROLLBACK"));
        holder.reset();
    }

    // The window on a list of more than two pages of 256 rows (its cards
    // copied), its first page read, the rows shown at either end all on one
    // page; the lock wait kept short and the retry far off unless a test
    // waits for it.
    QString start(int atLeast = 600)
    {
        if (QString skip = startOnEngine(); !skip.isEmpty())
            return skip;
        showAtNormalSize();
        if (!project().catalogue().table(QStringLiteral("Data")))
            return QStringLiteral("no table Data");
        const QString copy = QStringLiteral("INSERT INTO \"Data\" (%1) SELECT %1 FROM \"Data\"").arg(cardColumns());
        while (test::CountRows(project(), QStringLiteral("SELECT 1 FROM \"Data\"")) < atLeast)
            test::Exec(project(), copy);
        window->btGetClick();
        QApplication::processEvents();
        EXPECT_GT(list().rowCount(), 2 * list().pageSize());
        EXPECT_TRUE(project().setLockWait(kTestLockWait));
        list().setRetryWait(600000);
        grid()->setFocus();
        return {};
    }

    // The columns of a card but its key, as a copy of it names them.
    QString cardColumns()
    {
        QStringList columns;
        for (const QString &column : project().catalogue().table(QStringLiteral("Data"))->columnNames())
            if (column.compare(QLatin1String("CardID"), Qt::CaseInsensitive) != 0)
                columns << project().dialect().quoteIdentifier(column);
        return columns.join(u',');
    }
    database::CardListModel &list() { return window->cards().cardList(); }
    QTableView *grid() const { return window->cardList().ui().DBGrid1; }
    const CardViewUi &view() const { return window->cardView().ui(); }
    QString countLine() const
    {
        const QTreeWidget *line = window->cardList().ui().lvDS1;
        return line->topLevelItemCount() == 1 ? line->topLevelItem(0)->text(0) : QString();
    }
    QString personCardsLine() const
    {
        const QTreeWidget *line = window->cardList().ui().lvDS2;
        return line->topLevelItemCount() == 1 ? line->topLevelItem(0)->text(0) : QString();
    }
    bool panelShowsACard() const
    {
        return !view().laLayoutNotShown->isVisibleTo(window.get()) &&
               (!view().imFoto->picture().isEmpty() || !view().nbLayout->isHidden());
    }
    // The card of the current row on show, with its person's cards and the
    // count of all cards, as the database holds them.
    void expectTheCurrentCardShown()
    {
        EXPECT_TRUE(list().isRowRead(window->cards().currentCardRow()));
        EXPECT_TRUE(panelShowsACard()) << view().laLayoutNotShown->text().toStdString();
        const int cards = window->cards().personCards().rowCount();
        EXPECT_GT(cards, 0);
        EXPECT_TRUE(personCardsLine().endsWith(QStringLiteral(" / %1").arg(cards))) << personCardsLine().toStdString();
        const int all = test::CountRows(project(), QStringLiteral("SELECT 1 FROM \"Data\""));
        EXPECT_TRUE(countLine().endsWith(QStringLiteral(" - %1").arg(all))) << countLine().toStdString();
    }
    void expectTheCardSaidNotRead()
    {
        EXPECT_FALSE(panelShowsACard());
        EXPECT_EQ(window->cards().personCards().rowCount(), 0);
        EXPECT_EQ(personCardsLine(), QStringLiteral("0 / 0"));
        const QString said = view().laLayoutNotShown->text();
        EXPECT_TRUE(view().laLayoutNotShown->isVisibleTo(window.get()));
        EXPECT_TRUE(said.startsWith(kPanelNotRead) && said.contains(kLockWords)) << said.toStdString();
    }

    void hold()
    {
        holder = otherWorkstation();
        ASSERT_TRUE(holder);
        if (GetParam() == test::Engine::PostgreSql) {
            test::Exec(*holder, QStringLiteral("BEGIN"));
            test::Exec(*holder, QStringLiteral("LOCK TABLE \"Data\", \"Images\", \"Notes\" IN ACCESS EXCLUSIVE MODE"));
        } else {
            test::Exec(*holder, QStringLiteral("BEGIN EXCLUSIVE"));
        }
        test::Exec(*holder, QStringLiteral("UPDATE \"Data\" SET \"Group\" = 'held' WHERE \"CardID\" = 1"));
    }
    void release()
    {
        test::Exec(*holder, QStringLiteral("ROLLBACK"));
        holder.reset();
    }

    struct Counted
    {
        qint64 whole = 0;
        qint64 brief = 0;
        QStringList told;
    };
    // The waits made and the messages told while the step ran.
    Counted counted(const std::function<void()> &step)
    {
        const database::LockWaitsMade before = project().lockWaitsMade();
        const std::size_t from = messages.shown().size();
        step();
        const database::LockWaitsMade after = project().lockWaitsMade();
        return {after.whole - before.whole, after.brief - before.brief, shownSince(from)};
    }
    Counted keyOnList(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        return counted([&] { FromEventLoop(grid(), [&] { QTest::keyClick(grid(), key, modifiers); }); });
    }
    Counted clickOnRow(int row)
    {
        return counted([&] {
            FromEventLoop(grid(), [&] {
                const QRect cell = grid()->visualRect(list().index(row, list().fieldColumn(QStringLiteral("ClientName"))));
                QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
            });
        });
    }

    // The list's retry timer: each of its rounds, after the list has run it.
    QTimer *retryTimer() { return list().findChild<QTimer *>(); }
    void waitForRetries(int rounds, const std::function<void()> &eachRound = {})
    {
        int fired = 0;
        const QMetaObject::Connection spy = QObject::connect(retryTimer(), &QTimer::timeout, [&] {
            ++fired;
            if (eachRound)
                eachRound();
        });
        QElapsedTimer waited;
        waited.start();
        while (fired < rounds && waited.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        QObject::disconnect(spy);
        ASSERT_EQ(fired, rounds);
    }

    // The lock gone, the list's next retry comes soon and shows the card;
    // then the retry is far off again, out of the steps counted.
    void recoverByTheRetry()
    {
        list().setRetryWait(kTestRetryWait);
        waitForRetries(1);
        list().setRetryWait(600000);
        expectTheCurrentCardShown();
    }

    // "Om" chosen from the menu and closed with its OK, each as the event
    // loop delivers it; whileOpen runs with the window in front.
    void aboutOpenedAndClosed(const std::function<void()> &whileOpen = {})
    {
        test::OnNextModal([whileOpen](QDialog *about) {
            if (whileOpen)
                whileOpen();
            auto *ok = about->findChild<QPushButton *>(QStringLiteral("btOK"));
            ASSERT_TRUE(ok) << about->objectName().toStdString();
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        FromEventLoop(window.get(), [this] { window->ui.miAbout->trigger(); });
    }
    void deleteElsewhere(const QList<qint64> &cards)
    {
        auto other = otherWorkstation();
        ASSERT_TRUE(other);
        for (const qint64 card : cards)
            test::Exec(*other, QStringLiteral("DELETE FROM \"Data\" WHERE \"CardID\" = ?"), {card});
    }
    // Another workstation adds a card, a copy of one listed.
    void addElsewhere(qint64 like)
    {
        auto other = otherWorkstation();
        ASSERT_TRUE(other);
        test::Exec(*other,
                   QStringLiteral("INSERT INTO \"Data\" (%1) SELECT %1 FROM \"Data\" WHERE \"CardID\" = ?").arg(cardColumns()),
                   {like});
    }
    void waitUntilNoRowGone()
    {
        QElapsedTimer waited;
        waited.start();
        while (!list().goneKeys().isEmpty() && waited.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    int cardsInDatabase() { return test::CountRows(project(), QStringLiteral("SELECT 1 FROM \"Data\"")); }

    std::unique_ptr<database::DbConnection> holder;
};

// Nothing known unreadable: one whole wait; once the list knows the lock,
// no whole wait and at most one short one, a read row or not, the panel
// saying why, the list telling its rows not read once.
TEST_P(RowChangeBesideLock, ARowChosenWaitsOnceAndOnceTheLockIsKnownOnlyTheShortWait)
{
    if (const QString skip = start(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    ASSERT_EQ(window->cards().currentCardRow(), 0);
    ASSERT_NO_FATAL_FAILURE(hold());

    const struct
    {
        const char *change;
        std::function<Counted()> press;
        bool rowRead;
        qint64 whole, brief;
        const char *told; // the start of the one message told; none when null
    } changes[] = {
        {"Down, nothing known", [&] { return keyOnList(Qt::Key_Down); }, true, 1, 0, nullptr},
        {"Down, the lock known", [&] { return keyOnList(Qt::Key_Down); }, true, 0, 1, nullptr},
        {"a click on the next row", [&] { return clickOnRow(3); }, true, 0, 1, nullptr},
        {"Ctrl+End, a page never read", [&] { return keyOnList(Qt::Key_End, Qt::ControlModifier); }, false, 0, 1,
         "Kortlistan kunde inte läsas"},
        {"Up, a row of the page not read", [&] { return keyOnList(Qt::Key_Up); }, false, 0, 0, nullptr},
        {"Ctrl+Home, a row read", [&] { return keyOnList(Qt::Key_Home, Qt::ControlModifier); }, true, 0, 1,
         nullptr},
    };
    for (const auto &c : changes) {
        SCOPED_TRACE(c.change);
        const Counted made = c.press();
        EXPECT_EQ(list().isRowRead(window->cards().currentCardRow()), c.rowRead);
        EXPECT_EQ(made.whole, c.whole) << "whole lock waits";
        EXPECT_EQ(made.brief, c.brief) << "short lock waits";
        expectTheCardSaidNotRead();
        if (c.told) {
            ASSERT_EQ(made.told.size(), 1) << made.told.join(u'|').toStdString();
            EXPECT_TRUE(made.told[0].startsWith(QString::fromUtf8(c.told)) && made.told[0].contains(kLockWords))
                << made.told[0].toStdString();
        } else {
            EXPECT_EQ(made.told, QStringList());
        }
    }
}

// The lock goes and nothing is clicked: the first retry of the list shows
// the current card, its person's cards and the count line. While the lock
// is held a retry costs one short wait and tells nothing. A search the lock
// refused leaves the list's own search in its field, and is not run again.
TEST_P(RowChangeBesideLock, TheFirstRetryAfterTheLockShowsTheCardThePersonsCardsAndTheCount)
{
    if (const QString skip = start(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    QComboBox *search = window->cardList().ui().cbFilter[0];
    const QString searched = search->currentText();
    const int listed = list().rowCount();
    const struct
    {
        const char *name;
        std::function<void()> change;
        bool countNotRead; // the count line is read anew after a search
    } cases[] = {
        {"a row read", [&] { keyOnList(Qt::Key_Down); }, false},
        {"a row not read", [&] { keyOnList(Qt::Key_End, Qt::ControlModifier); }, false},
        {"a search refused",
         [&] {
             FromEventLoop(search, [&] {
                 search->setFocus();
                 search->lineEdit()->selectAll();
                 QTest::keyClicks(search->lineEdit(), QStringLiteral("Zz"));
                 QTest::keyClick(search->lineEdit(), Qt::Key_Return);
             });
         },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(hold());
        c.change();
        expectTheCardSaidNotRead();
        EXPECT_EQ(countLine().contains(database::PagedTableModel::NotReadText()), c.countNotRead)
            << countLine().toStdString();
        EXPECT_EQ(search->currentText(), searched) << "the list shows the search before";
        EXPECT_EQ(list().rowCount(), listed);

        list().setRetryWait(kTestRetryWait);
        const std::size_t told = messages.shown().size();
        const Counted held = counted([&] { waitForRetries(1); });
        EXPECT_EQ(held.whole, 0);
        EXPECT_LE(held.brief, 1);
        expectTheCardSaidNotRead();

        release();
        bool shownByTheFirst = false;
        waitForRetries(1, [&] {
            shownByTheFirst = panelShowsACard() && window->cards().personCards().rowCount() > 0 &&
                              !countLine().contains(database::PagedTableModel::NotReadText());
        });
        EXPECT_TRUE(shownByTheFirst);
        expectTheCurrentCardShown();
        EXPECT_EQ(shownSince(told), QStringList()) << "nothing more told";
        EXPECT_EQ(search->currentText(), searched);
        EXPECT_EQ(list().rowCount(), listed) << "the refused search is not run behind the user's back";
        list().setRetryWait(600000);
    }
}

// Told once a lock: after the rows were read again, a second lock is told
// again, once.
TEST_P(RowChangeBesideLock, ASecondLockAfterTheRowsWereReadAgainIsToldAgain)
{
    if (const QString skip = start(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    ASSERT_NO_FATAL_FAILURE(hold());
    const Counted first = keyOnList(Qt::Key_End, Qt::ControlModifier);
    ASSERT_EQ(first.told.size(), 1) << first.told.join(u'|').toStdString();
    EXPECT_TRUE(first.told[0].startsWith(kListNotRead));
    EXPECT_EQ(first.whole, 1);
    release();
    recoverByTheRetry();

    // The middle page, never read, scrolled to beside a second lock.
    ASSERT_NO_FATAL_FAILURE(hold());
    const Counted second = counted([&] {
        FromEventLoop(grid(), [&] { grid()->verticalScrollBar()->setValue(list().pageSize() + 10); });
    });
    ASSERT_EQ(second.told.size(), 1) << "the second lock told again";
    EXPECT_TRUE(second.told[0].startsWith(kListNotRead) && second.told[0].contains(kLockWords))
        << second.told[0].toStdString();
    EXPECT_EQ(second.whole, 1);
    EXPECT_EQ(keyOnList(Qt::Key_Up).told, QStringList()) << "and only once";
}

// Another workstation deletes the card chosen and another of its page
// while it holds the database: once it commits, the list's retry reads the
// page again and the two cards leave the list; the row after the card shown
// is current, the panel says why, and the count line is the database's.
TEST_P(RowChangeBesideLock, ACardDeletedDuringTheLockLeavesTheListAndTheCountAfterTheRetry)
{
    if (const QString skip = start(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    const int listed = list().rowCount();
    const qint64 gone[] = {list().cardIdAt(1), list().cardIdAt(4)};
    const qint64 following = list().cardIdAt(2);
    const int all = test::CountRows(project(), QStringLiteral("SELECT 1 FROM \"Data\""));
    ASSERT_TRUE(countLine().endsWith(QStringLiteral(" - %1").arg(all))) << countLine().toStdString();
    ASSERT_NO_FATAL_FAILURE(hold());
    for (const qint64 card : gone)
        test::Exec(*holder, QStringLiteral("DELETE FROM \"Data\" WHERE \"CardID\" = ?"), {card});
    // The pages held let go: the card's page is read beside the lock.
    list().setPaging(list().pageSize(), list().maxPages());
    const Counted refused = keyOnList(Qt::Key_Down);
    EXPECT_EQ(refused.whole, 1);
    expectTheCardSaidNotRead();
    EXPECT_FALSE(list().isRowRead(1));

    test::Exec(*holder, QStringLiteral("COMMIT"));
    holder.reset();
    list().setRetryWait(kTestRetryWait);
    waitForRetries(1);
    list().setRetryWait(600000);
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();

    EXPECT_EQ(list().rowCount(), listed - 2);
    for (const qint64 card : gone)
        EXPECT_EQ(list().rowOfCard(card), -1) << card;
    EXPECT_EQ(list().goneKeys(), QList<qint64>());
    const int column = list().fieldColumn(QStringLiteral("CardID"));
    for (int row = 0; row < 8; ++row) {
        EXPECT_TRUE(list().isRowRead(row)) << row;
        EXPECT_EQ(list().index(row, column).data().toLongLong(), list().cardIdAt(row)) << row;
    }
    EXPECT_EQ(window->cards().currentCardRow(), 1);
    EXPECT_EQ(list().cardIdAt(1), following) << "the row after the card gone is current";
    EXPECT_EQ(grid()->currentIndex().row(), 1);
    EXPECT_EQ(window->mainListRecord().value(QStringLiteral("CardID")).toLongLong(), following);
    EXPECT_GT(window->cards().personCards().rowCount(), 0);
    EXPECT_TRUE(!view().imFoto->picture().isEmpty() || !view().nbLayout->isHidden()) << "the card that followed";
    EXPECT_TRUE(view().laLayoutNotShown->isVisibleTo(window.get()));
    EXPECT_TRUE(view().laLayoutNotShown->text().startsWith(QStringLiteral("Kortet som visades finns inte längre.")))
        << view().laLayoutNotShown->text().toStdString();
    EXPECT_EQ(countLine(), QStringLiteral("2 / %1 - %2").arg(listed - 2).arg(all - 2));
    EXPECT_EQ(test::CountRows(project(), QStringLiteral("SELECT 1 FROM \"Data\"")), all - 2);

    // The next row chosen: the words of the card gone said once only.
    keyOnList(Qt::Key_Down);
    EXPECT_FALSE(view().laLayoutNotShown->isVisibleTo(window.get())) << view().laLayoutNotShown->text().toStdString();
    EXPECT_EQ(countLine(), QStringLiteral("3 / %1 - %2").arg(listed - 2).arg(all - 2));
}

// Another workstation deletes two cards and changes a third, all on the
// page the list holds, while it holds the lock or while a modal window is
// in front; the card chosen among those deleted or not. Once the retry
// comes or the window closes the rows shown are read again: the two cards
// leave the list, the card chosen stays current or, gone, the row that
// followed it is, the changed card shows its new name and the count line
// is the database's.
TEST_P(RowChangeBesideLock, TheRowsHeldAreReadAgainAfterTheLockAndAfterAModalWindow)
{
    if (const QString skip = start(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    const QString renamed = QStringLiteral("Ändrad Medan");
    const QString goneNotice = QStringLiteral("Kortet som visades finns inte längre.");
    const int name = list().fieldColumn(QStringLiteral("ClientName"));
    const struct
    {
        const char *name;
        bool underLock;
        bool chosenGone;
    } cases[] = {
        {"under the lock, two cards after the one chosen", true, false},
        {"under the lock, the card chosen and the next", true, true},
        {"while a modal window is open, two cards after the one chosen", false, false},
        {"while a modal window is open, the card chosen and the next", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        window->btGetClick();
        QApplication::processEvents();
        keyOnList(Qt::Key_Home, Qt::ControlModifier);
        keyOnList(Qt::Key_Down);
        ASSERT_EQ(window->cards().currentCardRow(), 1);
        const int listed = list().rowCount();
        // Row 2 is chosen next.
        const int firstGone = c.chosenGone ? 2 : 3;
        const qint64 gone[] = {list().cardIdAt(firstGone), list().cardIdAt(firstGone + 1)};
        const qint64 currentAfter = list().cardIdAt(c.chosenGone ? 4 : 2);
        const qint64 changed = list().cardIdAt(6);
        ASSERT_TRUE(list().isRowRead(6));
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        ASSERT_NE(list().index(6, name).data().toString(), renamed);
        const int all = test::CountRows(project(), QStringLiteral("SELECT 1 FROM \"Data\""));
        const auto changeElsewhere = [&](database::DbConnection &other) {
            for (const qint64 card : gone)
                test::Exec(other, QStringLiteral("DELETE FROM \"Data\" WHERE \"CardID\" = ?"), {card});
            test::Exec(other, QStringLiteral("UPDATE \"Data\" SET \"ClientName\" = ? WHERE \"CardID\" = ?"),
                       {renamed, changed});
        };
        if (c.underLock) {
            ASSERT_NO_FATAL_FAILURE(hold());
            changeElsewhere(*holder);
            // The card of the next row is refused; the rows, held, show as they were.
            keyOnList(Qt::Key_Down);
            expectTheCardSaidNotRead();
            EXPECT_EQ(list().cardIdAt(firstGone), gone[0]);
            test::Exec(*holder, QStringLiteral("COMMIT"));
            holder.reset();
            list().setRetryWait(kTestRetryWait);
            waitForRetries(1);
            list().setRetryWait(600000);
        } else {
            keyOnList(Qt::Key_Down);
            ASSERT_EQ(window->cards().currentCardRow(), 2);
            QDialog dialog(window.get());
            auto *close = new QPushButton(QStringLiteral("OK"), &dialog);
            QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
            QTimer::singleShot(0, &dialog, [&] {
                changeElsewhere(*otherWorkstation());
                QTest::mouseClick(close, Qt::LeftButton);
            });
            dialog.exec();
        }
        QElapsedTimer waited;
        waited.start();
        while (list().rowCount() != listed - 2 && waited.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();

        EXPECT_EQ(list().rowCount(), listed - 2);
        for (const qint64 card : gone)
            EXPECT_EQ(list().rowOfCard(card), -1) << card;
        EXPECT_EQ(window->cards().currentCardRow(), 2);
        EXPECT_EQ(list().cardIdAt(2), currentAfter);
        EXPECT_EQ(grid()->currentIndex().row(), 2);
        EXPECT_EQ(window->mainListRecord().value(QStringLiteral("CardID")).toLongLong(), currentAfter);
        EXPECT_EQ(list().index(list().rowOfCard(changed), name).data().toString(), renamed);
        EXPECT_EQ(view().laLayoutNotShown->isVisibleTo(window.get()) &&
                      view().laLayoutNotShown->text().startsWith(goneNotice),
                  c.chosenGone)
            << view().laLayoutNotShown->text().toStdString();
        EXPECT_EQ(test::CountRows(project(), QStringLiteral("SELECT 1 FROM \"Data\"")), all - 2);
        EXPECT_EQ(countLine(), QStringLiteral("3 / %1 - %2").arg(listed - 2).arg(all - 2));
    }
}

// 10,000 cards deleted elsewhere, scattered over the list, then the list
// scrolled from top to bottom: the rows found gone leave it as their pages
// are read, the rows held beside them are not read again, and the count of
// all cards goes down by them without being read again each time; against
// the same scroll with nothing deleted.
TEST_P(RowChangeBesideLock, ScatteredDeletionsThenAScrollReadAboutTheRowsAndTheCountOfAScroll)
{
    if (const QString skip = start(30000); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    QScrollBar *bar = grid()->verticalScrollBar();
    struct Reads
    {
        qint64 rows = 0;
        qint64 counts = 0;
    };
    // A search, then what comes between it and the scroll, then the scroll.
    const auto scroll = [&](const std::function<void()> &beforeScroll) {
        window->btGetClick();
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        bar->setValue(0);
        beforeScroll();
        const Reads before{list().rowsRead(), window->cards().shownReads().countReads()};
        for (int step = 0; bar->value() < bar->maximum() && step < 100000; ++step) {
            bar->setValue(bar->value() + bar->pageStep());
            QApplication::processEvents();
        }
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        // The last rows found gone leave the list soon after.
        QElapsedTimer waited;
        waited.start();
        while (!list().goneKeys().isEmpty() && waited.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return Reads{list().rowsRead() - before.rows, window->cards().shownReads().countReads() - before.counts};
    };
    const Reads nothingDeleted = scroll([] {});
    ASSERT_GT(nothingDeleted.rows, 0);
    int listed = 0;
    // Deletes cards scattered over the list, every third row.
    const auto deleteScattered = [&](int cards) {
        listed = list().rowCount();
        QStringList scattered;
        // Past the page read with the keys, which is held as read.
        for (int row = list().pageSize() + 1; row < listed && scattered.size() < cards; row += 3)
            scattered << QString::number(list().cardIdAt(row));
        ASSERT_EQ(scattered.size(), cards);
        test::Exec(*otherWorkstation(),
                   QStringLiteral("DELETE FROM \"Data\" WHERE \"CardID\" IN (%1)").arg(scattered.join(u',')));
    };
    const Reads deleted = scroll([&] { deleteScattered(10000); });
    const int all = test::CountRows(project(), QStringLiteral("SELECT 1 FROM \"Data\""));
    std::printf("%d cards listed, 10000 deleted then scrolled: %lld rows read, %lld count reads; nothing deleted: "
                "%lld rows read, %lld count reads\n",
                listed, deleted.rows, deleted.counts, nothingDeleted.rows, nothingDeleted.counts);
    EXPECT_EQ(list().rowCount(), listed - 10000);
    EXPECT_LE(double(deleted.rows), 1.2 * double(nothingDeleted.rows))
        << deleted.rows << " rows read against " << nothingDeleted.rows;
    EXPECT_LE(deleted.counts, nothingDeleted.counts + 1)
        << deleted.counts << " count reads against " << nothingDeleted.counts;
    EXPECT_TRUE(countLine().endsWith(QStringLiteral("/ %1 - %2").arg(listed - 10000).arg(all)))
        << countLine().toStdString();

    // Deleted while a modal window is open: its close reads the rows shown
    // and the count again, and the scroll after it reads no count per row
    // taken out.
    const Reads afterModal = scroll([&] {
        QDialog dialog(window.get());
        auto *close = new QPushButton(QStringLiteral("OK"), &dialog);
        QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
        QTimer::singleShot(0, &dialog, [&] {
            deleteScattered(5000);
            QTest::mouseClick(close, Qt::LeftButton);
        });
        dialog.exec();
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    });
    const int left = test::CountRows(project(), QStringLiteral("SELECT 1 FROM \"Data\""));
    std::printf("5000 deleted behind a modal window then scrolled: %lld rows read, %lld count reads\n",
                afterModal.rows, afterModal.counts);
    EXPECT_EQ(list().rowCount(), listed - 5000);
    EXPECT_LE(afterModal.counts, nothingDeleted.counts + 1)
        << afterModal.counts << " count reads against " << nothingDeleted.counts;
    EXPECT_TRUE(countLine().endsWith(QStringLiteral("/ %1 - %2").arg(listed - 5000).arg(left)))
        << countLine().toStdString();
}

// Without a lock too: a card deleted elsewhere is found gone as its page is
// read again. While a command runs it shows "(borttaget)" and stays; once
// the command ends it leaves the list, the current card staying current and
// the count line the database's.
TEST_P(RowChangeBesideLock, ACardFoundGoneWhileACommandRunsShowsDeletedUntilItEnds)
{
    if (const QString skip = start(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    const int listed = list().rowCount();
    const qint64 current = list().cardIdAt(0);
    const qint64 gone = list().cardIdAt(5);
    const int all = test::CountRows(project(), QStringLiteral("SELECT 1 FROM \"Data\""));
    test::Exec(*otherWorkstation(), QStringLiteral("DELETE FROM \"Data\" WHERE \"CardID\" = ?"), {gone});
    const int name = list().fieldColumn(QStringLiteral("ClientName"));
    {
        std::optional<OperationGuard> command(std::in_place);
        list().setPaging(list().pageSize(), list().maxPages());
        grid()->viewport()->repaint();
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        EXPECT_EQ(list().rowCount(), listed) << "not taken out under the command";
        EXPECT_EQ(list().index(5, name).data().toString(), QStringLiteral("(borttaget)"));
        EXPECT_EQ(list().index(5, list().fieldColumn(QStringLiteral("CardID"))).data().toString(),
                  QStringLiteral("(borttaget)"));
    }
    QElapsedTimer waited;
    waited.start();
    while (list().rowCount() == listed && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(list().rowCount(), listed - 1);
    EXPECT_EQ(list().rowOfCard(gone), -1);
    EXPECT_EQ(window->cards().currentCardRow(), 0);
    EXPECT_EQ(list().cardIdAt(0), current);
    EXPECT_FALSE(view().laLayoutNotShown->isVisibleTo(window.get())) << "the card shown is not the one gone";
    EXPECT_EQ(countLine(), QStringLiteral("1 / %1 - %2").arg(listed - 1).arg(all - 1));
}

// Another workstation deletes cards whose rows the list holds: rows of the
// first page, read with the search, and a card farther down. Scrolled past
// that card (its page read finds it gone and the rows held beside it are
// kept by key) and back, moved onto one of five deleted on one page, or a
// modal window closed: every card gone leaves the list, none shows its old
// values, and the count line is the database's, also when another card was
// added meanwhile.
TEST_P(RowChangeBesideLock, RowsHeldOfCardsDeletedElsewhereLeaveTheListWhenShownAgain)
{
    if (const QString skip = start(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    QScrollBar *bar = grid()->verticalScrollBar();
    const int farRow = 2 * list().pageSize() + 8;
    const auto scrollPastAndBack = [&] {
        FromEventLoop(grid(), [&] { bar->setValue(farRow + 20); });
        waitUntilNoRowGone();
        FromEventLoop(grid(), [&] { bar->setValue(0); });
        waitUntilNoRowGone();
    };
    const struct
    {
        const char *name;
        std::vector<int> goneRows;
        bool oneAdded;
        std::function<void()> move;
        int currentAfter; // the count line's current row after it
    } cases[] = {
        {"scrolled past a card gone and back", {50, 60, 70, farRow}, false, scrollPastAndBack, 1},
        {"moved onto one of five cards gone on its page",
         {1, 3, 5, 7, 9},
         false,
         [&] {
             keyOnList(Qt::Key_Down);
             waitUntilNoRowGone();
         },
         2},
        {"scrolled past a card gone while another was added", {farRow}, true, scrollPastAndBack, 1},
        // Rows of none of the pages read again: the keys are, once.
        {"a modal window closed, cards gone off the screen", {300, farRow}, false, [&] { aboutOpenedAndClosed(); },
         1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        window->btGetClick();
        QApplication::processEvents();
        keyOnList(Qt::Key_Home, Qt::ControlModifier);
        ASSERT_EQ(window->cards().currentCardRow(), 0);
        const int listed = list().rowCount();
        QList<qint64> gone;
        for (const int row : c.goneRows)
            gone << list().cardIdAt(row);
        const qint64 heldName = list().index(c.goneRows.front(), list().fieldColumn(QStringLiteral("CardID")))
                                    .data()
                                    .toLongLong();
        ASSERT_EQ(heldName, gone.front()) << "the row is held, read with the search";
        ASSERT_NO_FATAL_FAILURE(deleteElsewhere(gone));
        if (c.oneAdded) {
            ASSERT_NO_FATAL_FAILURE(addElsewhere(list().cardIdAt(0)));
        }
        const int all = cardsInDatabase();

        c.move();

        for (const qint64 card : gone)
            EXPECT_EQ(list().rowOfCard(card), -1) << card;
        EXPECT_EQ(list().rowCount(), listed - int(gone.size()));
        const int key = list().fieldColumn(QStringLiteral("CardID"));
        for (int row = 0; row < 80; ++row)
            EXPECT_EQ(list().index(row, key).data().toLongLong(), list().cardIdAt(row)) << row;
        EXPECT_EQ(countLine(), QStringLiteral("%1 / %2 - %3").arg(c.currentAfter).arg(listed - gone.size()).arg(all));
    }
}

// A modal window closed while another workstation holds the database, the
// list knowing nothing of it: the rows shown, the count and the card are
// read with the short wait, refused, and stay as they were without a word;
// once the lock goes the list's retry shows them.
TEST_P(RowChangeBesideLock, AModalWindowClosedBesideALockTheListDoesNotKnowWaitsOnlyTheShortWait)
{
    if (const QString skip = start(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    keyOnList(Qt::Key_Down);
    ASSERT_FALSE(list().readsRefused());
    const QString countBefore = countLine();
    ASSERT_NO_FATAL_FAILURE(hold());
    const Counted closed = counted([&] { aboutOpenedAndClosed(); });
    EXPECT_EQ(closed.whole, 0) << "no whole lock wait";
    EXPECT_EQ(closed.brief, 1);
    EXPECT_EQ(closed.told, QStringList());
    EXPECT_TRUE(list().readsRefused()) << "the list knows the lock now";
    EXPECT_TRUE(list().isRowRead(1));
    EXPECT_TRUE(panelShowsACard()) << "the card shown stays";
    EXPECT_EQ(countLine(), countBefore);

    // Closed again while the lock lasts: nothing is read, nothing waits.
    const Counted again = counted([&] { aboutOpenedAndClosed(); });
    EXPECT_EQ(again.whole + again.brief, 0);

    const std::size_t told = messages.shown().size();
    release();
    recoverByTheRetry();
    EXPECT_FALSE(list().readsRefused());
    EXPECT_EQ(shownSince(told), QStringList());
}

// The card chosen with a click in the person's cards, the one the card
// commands act on, stays chosen after a modal window closes, unless another
// workstation deleted it meanwhile: then the list's card is.
TEST_P(RowChangeBesideLock, ThePersonsCardsKeepTheCardChosenInThemAfterAModalWindow)
{
    if (const QString skip = start(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    QTableView *persons = window->cardList().ui().DBGrid2;
    const auto personsCard = [&] {
        const int row = persons->currentIndex().row();
        return window->cards().personCards().record(row).value(QStringLiteral("CardID")).toLongLong();
    };
    const struct
    {
        const char *name;
        bool chosenDeleted;
    } cases[] = {
        {"a window that changed nothing", false},
        {"the card chosen deleted while the window was open", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Onto the first row from the next: the person's cards stand on its card.
        grid()->setFocus();
        keyOnList(Qt::Key_Down);
        keyOnList(Qt::Key_Home, Qt::ControlModifier);
        const qint64 listed = window->mainListRecord().value(QStringLiteral("CardID")).toLongLong();
        ASSERT_GE(window->cards().personCards().rowCount(), 3);
        ASSERT_EQ(personsCard(), listed);
        // The third of the person's cards that is not the list's, scrolled to
        // and clicked.
        int chosenRow = -1;
        for (int row = 0, others = 0; row < window->cards().personCards().rowCount() && chosenRow < 0; ++row)
            if (window->cards().personCards().record(row).value(QStringLiteral("CardID")).toLongLong() != listed &&
                ++others == 3)
                chosenRow = row;
        ASSERT_GE(chosenRow, 0);
        const QModelIndex chosenCell = persons->model()->index(chosenRow, FirstShownColumnOf(persons));
        persons->scrollTo(chosenCell);
        const QRect cell = persons->visualRect(chosenCell);
        ASSERT_TRUE(persons->viewport()->rect().contains(cell.center()));
        FromEventLoop(persons, [&] { QTest::mouseClick(persons->viewport(), Qt::LeftButton, {}, cell.center()); });
        const qint64 chosen = personsCard();
        ASSERT_NE(chosen, listed);
        ASSERT_EQ(window->GetSelectedCardDataSet().value(QStringLiteral("CardID")).toLongLong(), chosen);

        aboutOpenedAndClosed([&] {
            if (c.chosenDeleted)
                deleteElsewhere({chosen});
        });
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();

        const qint64 expected = c.chosenDeleted ? listed : chosen;
        EXPECT_EQ(personsCard(), expected);
        EXPECT_EQ(window->GetSelectedCardDataSet().value(QStringLiteral("CardID")).toLongLong(), expected);
        EXPECT_TRUE(personCardsLine().startsWith(QStringLiteral("%1 / ").arg(persons->currentIndex().row() + 1)))
            << personCardsLine().toStdString();
        EXPECT_EQ(window->mainListRecord().value(QStringLiteral("CardID")).toLongLong(), listed);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, RowChangeBesideLock,
                         testing::Values(test::Engine::Sqlite, test::Engine::PostgreSql), test::EngineName);

// A server locks a table, not the database: the card's row and its
// person's cards read, its pictures or its notes held. Refused after the
// whole wait, said on the panel; once known, the next row's card, pictures
// and notes wait the short wait only; the first retry after the lock shows
// the card.
using OneTableHeldBesideRowChange = RowChangeBesideLock;

TEST_P(OneTableHeldBesideRowChange, ThePicturesOrNotesHeldWaitOnceThenTheShortWait)
{
    if (const QString skip = start(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    for (const char *table : {"Images", "Notes"}) {
        SCOPED_TRACE(table);
        holder = otherWorkstation();
        ASSERT_TRUE(holder);
        test::Exec(*holder, QStringLiteral("BEGIN"));
        test::Exec(*holder, QStringLiteral("LOCK TABLE \"%1\" IN ACCESS EXCLUSIVE MODE").arg(QLatin1String(table)));
        const Counted first = keyOnList(Qt::Key_Down);
        EXPECT_EQ(first.whole, 1);
        EXPECT_EQ(first.brief, 0);
        EXPECT_EQ(first.told, QStringList());
        const QString said = view().laLayoutNotShown->text();
        EXPECT_FALSE(panelShowsACard());
        EXPECT_TRUE(said.startsWith(kPanelNotRead) && said.contains(kLockWords)) << said.toStdString();
        const Counted next = keyOnList(Qt::Key_Down);
        EXPECT_EQ(next.whole, 0);
        EXPECT_EQ(next.brief, 1);
        EXPECT_FALSE(panelShowsACard());
        release();
        recoverByTheRetry();
    }
}

INSTANTIATE_TEST_SUITE_P(Server, OneTableHeldBesideRowChange, testing::Values(test::Engine::PostgreSql),
                         test::EngineName);

} // namespace
} // namespace vantix::app
