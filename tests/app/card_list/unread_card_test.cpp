// A card list row that could not be read, as a user meets it: another
// workstation holds the database (SQLite: its BEGIN EXCLUSIVE with a write
// pending; PostgreSQL: LOCK TABLE in ACCESS EXCLUSIVE MODE), the row shows
// "(ej läst)" and the user clicks it, then "Ta bort", "Ändra" or "Skriv ut".
// Each says that the card could not be read now and why, asks nothing and
// changes nothing; the card panel shows no earlier card as if it were this
// one. And a search without a hit shows no card and counts 0.
#include "app/card_list/card_list_panel.h"
#include "app/card_view/card_view_panel.h"
#include "database/card_database.h"
#include "database/cards/notes.h"
#include "database/connection/db_connection.h"
#include "database/grid_pages/paged_table_model.h"
#include "layout/elements/element_controls.h"
#include "tests/app/engine_demo_window.h"
#include "tests/app/modal_closer.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>
#include <string>
#include <vector>

namespace vantix::app {
namespace {

const QString kCardNotRead = QStringLiteral("Kortet kunde inte läsas.\r\n\r\n");
const QString kHeldWords = QStringLiteral("En annan arbetsstation höll uppgifterna låsta");

// A left click on the widget, delivered by the event loop.
void ClickAsUser(QWidget *widget, const QPoint &at = {})
{
    test::RunFromEventLoop(widget, [widget, at] { QTest::mouseClick(widget, Qt::LeftButton, {}, at); });
}

class UnreadCardRow : public test::EngineDemoWindowTest
{
protected:
    ~UnreadCardRow() override
    {
        if (holder)
            test::Exec(*holder, QStringLiteral("ROLLBACK"));
        holder.reset();
    }

    QTableView *cardGrid() const { return window->cardList().ui().DBGrid1; }
    // The first row the grid shows as not read, other than the card shown
    // (read before); -1 when none.
    int unreadRowShown() const
    {
        const QAbstractItemModel *model = cardGrid()->model();
        const int column = nameColumn();
        for (int row = 0; row < model->rowCount(); ++row)
            if (row != window->cards().currentCardRow() &&
                model->index(row, column).data().toString() == database::PagedTableModel::NotReadText())
                return row;
        return -1;
    }
    int nameColumn() const
    {
        const auto &list = window->cards().cardList();
        return list.fieldColumn(QStringLiteral("ClientName"));
    }
    bool panelShowsACard() const
    {
        const CardViewUi &view = window->cardView().ui();
        return !view.imFoto->picture().isEmpty() || !view.nbLayout->isHidden();
    }
    bool askedSince(std::size_t from) const
    {
        for (std::size_t i = from; i < messages.shown().size(); ++i)
            if (messages.shown()[i].buttons() != MbOk)
                return true;
        return false;
    }
};

TEST_P(UnreadCardRow, ACardCommandOnARowNotReadTellsWhyAsksNothingAndChangesNothing)
{
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    showAtNormalSize();
    MainWindowUi &ui = window->ui;
    // Pages of two rows, two pages kept: every row shown in the window is
    // read again as it is painted, so rows of pages let go cannot be read
    // once the database is held.
    window->cards().cardList().setPaging(2, 2);
    window->btGetClick();
    QApplication::processEvents();
    ASSERT_GE(listed(), 6);
    ASSERT_TRUE(panelShowsACard()) << "the earlier card is shown first";
    const QString rowsBefore = test::TableRows(project(), QStringLiteral("Data"));

    const struct
    {
        const char *command;
        QToolButton *button;
    } commands[] = {
        {"Ta bort", ui.btDelete},
        {"Ändra", ui.btEdit},
        {"Skriv ut", ui.btPrint},
    };
    test::ModalCloser closer;
    for (const auto &c : commands) {
        SCOPED_TRACE(c.command);
        ASSERT_NO_FATAL_FAILURE(holdTheDatabase());
        shortenLockWait();
        // The view paints; the rows it cannot read show as such.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        const int row = unreadRowShown();
        ASSERT_GE(row, 0) << "a row shown as not read";
        cardGrid()->scrollTo(cardGrid()->model()->index(row, nameColumn()));
        ClickAsUser(cardGrid()->viewport(),
                    cardGrid()->visualRect(cardGrid()->model()->index(row, nameColumn())).center());
        ASSERT_EQ(window->cards().currentCardRow(), row);

        // The panel: no card of before, and why.
        const CardViewUi &view = window->cardView().ui();
        EXPECT_FALSE(panelShowsACard()) << "an earlier card shown as the current one";
        EXPECT_EQ(window->cards().personCards().rowCount(), 0) << "an earlier person's cards";
        EXPECT_TRUE(view.mAntPers->toPlainText().isEmpty());
        EXPECT_TRUE(view.laLayoutNotShown->isVisibleTo(window.get()));
        EXPECT_TRUE(view.laLayoutNotShown->text().startsWith(kCardNotRead))
            << view.laLayoutNotShown->text().toStdString();

        EXPECT_TRUE(c.button->isEnabled()) << "the command stays to tell why";
        const std::size_t shown = messages.shown().size();
        ClickAsUser(c.button);
        EXPECT_EQ(closer.take(), std::vector<std::string>()) << "no editor, preview or question window";
        EXPECT_FALSE(askedSince(shown)) << messages.lastText().toStdString();
        const QStringList told = shownSince(shown);
        EXPECT_EQ(told.size(), 1) << told.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(told.value(0).startsWith(kCardNotRead)) << told.value(0).toStdString();
        EXPECT_TRUE(told.value(0).contains(kHeldWords)) << told.value(0).toStdString();
        EXPECT_EQ(messages.shown().back().icon(), MbIconWarning);

        test::Exec(*holder, QStringLiteral("ROLLBACK"));
        holder.reset();
        EXPECT_EQ(test::TableRows(project(), QStringLiteral("Data")), rowsBefore) << "nothing written";
        // Back on a card that reads, for the next command.
        window->btGetClick();
        QApplication::processEvents();
    }
}

TEST_P(UnreadCardRow, ASearchWithoutAHitShowsNoCardAndCountsNothing)
{
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    showAtNormalSize();
    const CardListUi &list = window->cardList().ui();
    const CardViewUi &view = window->cardView().ui();
    test::Exec(project(), QStringLiteral("UPDATE \"Data\" SET \"ClientName\" = 'Anna'"));
    window->btGetClick();
    QApplication::processEvents();
    ASSERT_GT(listed(), 0);
    const qint64 person = window->mainListRecord().value(QStringLiteral("PersonID")).toLongLong();
    ASSERT_TRUE(database::SetPersonNote(project(), person, QStringLiteral("Ring först")));
    window->btGetClick();
    QApplication::processEvents();
    ASSERT_TRUE(panelShowsACard());
    ASSERT_EQ(view.mAntPers->toPlainText(), QStringLiteral("Ring först"));
    const int cards = test::CountRows(project(), QStringLiteral("SELECT 1 FROM \"Data\""));

    // "Alla fält", then "qwertz" typed and Enter.
    window->cardList().SetFilterColumn(0, QString());
    QComboBox *filter = list.cbFilter[0];
    test::RunFromEventLoop(filter, [filter] {
        filter->setFocus();
        filter->lineEdit()->selectAll();
        QTest::keyClicks(filter->lineEdit(), QStringLiteral("qwertz"));
        QTest::keyClick(filter->lineEdit(), Qt::Key_Return);
    });

    EXPECT_EQ(listed(), 0);
    EXPECT_EQ(window->cards().personCards().rowCount(), 0);
    EXPECT_FALSE(panelShowsACard()) << "the last card shown stays on show";
    EXPECT_TRUE(view.mAntPers->toPlainText().isEmpty());
    EXPECT_FALSE(view.laLayoutNotShown->isVisibleTo(window.get())) << "nothing failed";
    ASSERT_EQ(list.lvDS1->topLevelItemCount(), 1);
    EXPECT_EQ(list.lvDS1->topLevelItem(0)->text(0), QStringLiteral("0 / 0 - %1").arg(cards));
    ASSERT_EQ(list.lvDS2->topLevelItemCount(), 1);
    EXPECT_EQ(list.lvDS2->topLevelItem(0)->text(0), QStringLiteral("0 / 0"));
}

// "Hämta" while the list cannot be read: told once, and the card of the
// list before is not left on show (nor its person's cards) as if it were
// still the current one.
TEST_P(UnreadCardRow, ASearchThatCannotBeReadIsToldKeepsTheListAndLeavesNoEarlierCardOnShow)
{
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    showAtNormalSize();
    window->btGetClick();
    QApplication::processEvents();
    ASSERT_TRUE(panelShowsACard());
    ASSERT_GT(window->cards().personCards().rowCount(), 0);
    const auto &list = window->cards().cardList();
    const int listed = list.rowCount();
    ASSERT_GT(listed, 0);
    const QString first = list.index(0, list.fieldColumn(QStringLiteral("ClientName"))).data().toString();
    ASSERT_NO_FATAL_FAILURE(holdTheDatabase());
    shortenLockWait();

    const std::size_t shown = messages.shown().size();
    ClickAsUser(window->cardList().ui().btGet);
    const QStringList told = shownSince(shown);
    EXPECT_EQ(told.size(), 1) << told.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(told.value(0).startsWith(QStringLiteral("Kortlistan kunde inte läsas"))) << told.value(0).toStdString();
    EXPECT_TRUE(told.value(0).contains(kHeldWords)) << told.value(0).toStdString();
    EXPECT_FALSE(panelShowsACard()) << "the card of before shown as the current one";
    EXPECT_EQ(window->cards().personCards().rowCount(), 0) << "the person's cards of before";
    // The list read before stays as it was, never an empty list for it.
    EXPECT_EQ(list.rowCount(), listed);
    EXPECT_EQ(list.index(0, list.fieldColumn(QStringLiteral("ClientName"))).data().toString(), first);
}

INSTANTIATE_TEST_SUITE_P(Engines, UnreadCardRow, testing::Values(test::Engine::Sqlite, test::Engine::PostgreSql),
                         test::EngineName);

} // namespace
} // namespace vantix::app
