// "Alla i listan..." chosen from the print button's drop-down while another
// workstation holds the database so that it cannot be read (SQLite: its
// BEGIN EXCLUSIVE with a write pending; PostgreSQL: LOCK TABLE in ACCESS
// EXCLUSIVE MODE): the run stops at the first card it cannot read, tells
// that once with the lock's words after one lock wait, prints nothing, and
// the list shows what it showed. Once the lock is gone the same choice
// prints the cards and comes back to the row it started on. A lock met in
// the middle of the run stops it there, after one lock wait too, in
// "Klara för tillverkning..." as well.
#include "app/card_list/card_list_panel.h"
#include "app/commands/command_gate.h"
#include "app/commands/print_command_group.h"
#include "app/settings/main_settings.h"
#include "database/connection/db_connection.h"
#include "exchange/batch/card_print_hook.h"
#include "exchange/batch/print_all_dialog.h"
#include "exchange/batch/print_all_max_dialog.h"
#include "printing/card_printing/card_record_job.h"
#include "printing/printers/pdf_output.h"
#include "printing/printers/printer_selection.h"
#include "tests/app/engine_demo_window.h"
#include "tests/database/modal_runner.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>

namespace vantix::app {
namespace {

constexpr int kLockWait = 2000;
constexpr int kRunCards = 3;
constexpr int kStartRow = 4; // the fifth card

class PrintAllBesideLock : public test::EngineDemoWindowTest
{
protected:
    ~PrintAllBesideLock() override
    {
        releaseTheDatabase();
        printing::SetPdfFileChooser([](const QString &, const QString &) { return QString(); });
        printing::PdfSettings().clear();
        printing::SelectPrinterByName({});
    }

    // The log's table too, which a print's event writes to.
    void hold() { holdTheDatabase(QStringLiteral("\"Data\", \"Images\", \"Log\"")); }
    // The print job as it is, the other workstation taking its lock once
    // the run's first card is drawn; handed gets each card given to the job.
    void holdAfterTheFirstCard(QList<qint64> &handed)
    {
        exchange::SetCardRecordPrinter([this, &handed](int printMode, int buttonIndex, database::RowBuffer &record,
                                                       int copyMode, const QImage &signature, const QImage &photo) {
            handed << record.value(QStringLiteral("CardID")).toLongLong();
            const printing::CardPrintResult printed =
                printing::RunCardPrintJob(printMode, buttonIndex, record, copyMode, signature, photo);
            if (handed.size() == 1)
                hold();
            return printed;
        });
    }
    // "Alla i listan..." from the drop-down of the print button, as a user
    // chooses it, the count dialog answered with kRunCards and OK; run from
    // the event loop as a click arrives.
    void choosePrintAll()
    {
        chooseFromPrintButton("miPrintAll", [](QDialog *dialog) {
            auto *count = qobject_cast<exchange::PrintAllMaxDialog *>(dialog);
            if (!count) {
                dialog->reject();
                return;
            }
            count->seMax->setValue(kRunCards);
            QTest::mouseClick(count->btOK, Qt::LeftButton);
        });
    }
    // "Klara för tillverkning..." chosen so, its list answered with OK.
    void chooseReadyForProduction()
    {
        chooseFromPrintButton("miPrintAllReadyForPrint", [](QDialog *dialog) {
            auto *ready = qobject_cast<exchange::PrintAllDialog *>(dialog);
            if (!ready) {
                dialog->reject();
                return;
            }
            QTest::mouseClick(ready->btOK, Qt::LeftButton);
        });
    }
    void chooseFromPrintButton(const char *itemName, std::function<void(QDialog *)> answer)
    {
        QToolButton *button = window->ui.btPrint;
        QMenu *menu = button->menu();
        ASSERT_TRUE(menu);
        test::OnNextModal(std::move(answer));
        auto pick = std::make_shared<std::function<void()>>();
        *pick = [menu, pick, itemName] {
            if (!menu->isVisible()) {
                QTimer::singleShot(10, *pick);
                return;
            }
            QAction *item = menu->findChild<QAction *>(QString::fromLatin1(itemName));
            if (!item || !item->isVisible()) {
                menu->close();
                return;
            }
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        };
        bool done = false;
        QTimer::singleShot(0, window.get(), [&] {
            QTimer::singleShot(0, *pick);
            QTest::mouseMove(button);
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() - 4, button->height() / 2));
            done = true;
        });
        QElapsedTimer waited;
        waited.start();
        while (!done && waited.elapsed() < 120000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // What the list shows: its rows' cards and names, which of them are
    // read, and the current row. Read from what the list holds.
    QStringList listShown()
    {
        QStringList shown;
        const auto &list = window->cards().cardList();
        for (int row = 0; row < list.rowCount(); ++row)
            shown << QStringLiteral("%1 %2 %3")
                         .arg(list.cardIdAt(row))
                         .arg(list.isRowRead(row) ? list.record(row).value(QStringLiteral("ClientName")).toString()
                                                  : QStringLiteral("(not read)"))
                         .arg(row == window->cardList().ui().DBGrid1->currentIndex().row() ? "current" : "");
        return shown;
    }
    std::set<qint64> personsCards()
    {
        std::set<qint64> cards;
        const auto &person = window->cards().personCards();
        for (int row = 0; row < person.rowCount(); ++row)
            cards.insert(person.record(row).value(QStringLiteral("CardID")).toLongLong());
        return cards;
    }
    // The cards whose print date is written.
    int printedCards(const QList<qint64> &cards)
    {
        int printed = 0;
        for (const qint64 card : cards) {
            QSqlQuery q(project().database());
            q.prepare(QStringLiteral("SELECT \"Printed\" FROM \"Data\" WHERE \"CardID\" = ?"));
            q.addBindValue(card);
            EXPECT_TRUE(q.exec() && q.next()) << card;
            printed += !q.value(0).isNull();
        }
        return printed;
    }
    QStringList pdfFiles() const
    {
        return QDir(dir.filePath(QStringLiteral("out"))).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    }

    // The print button on the PDF printer (its file in out/), no card
    // printed, the fifth card clicked: the cards of a run of kRunCards from
    // there.
    QList<qint64> prepare()
    {
        showAtNormalSize();
        QDir().mkpath(dir.filePath(QStringLiteral("out")));
        printing::SetPdfFileChooser([this](const QString &proposed, const QString &) {
            return dir.filePath(QStringLiteral("out/") + proposed);
        });
        printing::SelectPrinterByName({});
        printing::PrintButtonListSet &buttons = printing::PrintButtonLists();
        buttons = printing::PrintButtonListSet();
        buttons.PrintButtonNames = QStringLiteral("Skriv ut kort\t");
        buttons.PrintButtonPrinters = QString::fromLatin1(printing::kPdfPrinterName) + QLatin1Char('\t');
        window->printCommands().RebuildPrintButtons();
        window->settings().project.common.CheckIfReady = false;
        test::Exec(project(), QStringLiteral("UPDATE \"Data\" SET \"Printed\" = NULL"));
        EXPECT_TRUE(project().setLockWait(kLockWait));

        auto &list = window->cards().cardList();
        if (list.rowCount() < kStartRow + kRunCards) {
            ADD_FAILURE() << list.rowCount() << " cards listed";
            return {};
        }
        QTableView *grid = window->cardList().ui().DBGrid1;
        const QRect cell =
            grid->visualRect(list.index(kStartRow, list.fieldColumn(QStringLiteral("ClientName"))));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        EXPECT_EQ(grid->currentIndex().row(), kStartRow);
        QList<qint64> run;
        for (int row = kStartRow; row < kStartRow + kRunCards; ++row)
            run << list.cardIdAt(row);
        return run;
    }
};

TEST_P(PrintAllBesideLock, StopsAtTheFirstCardItCannotReadWaitsOnceAndTellsOnce)
{
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    const QList<qint64> run = prepare();
    ASSERT_EQ(run.size(), kRunCards);
    QTableView *grid = window->cardList().ui().DBGrid1;
    const QStringList shown = listShown();
    const std::set<qint64> cards = personsCards();
    ASSERT_FALSE(cards.empty());

    ASSERT_NO_FATAL_FAILURE(hold());
    const database::LockWaitsMade before = project().lockWaitsMade();
    const std::size_t told = messages.shown().size();
    choosePrintAll();
    const database::LockWaitsMade after = project().lockWaitsMade();
    // What the window shows while the lock is still held.
    EXPECT_EQ(listShown(), shown) << "the list shows what it showed";
    EXPECT_EQ(personsCards(), cards) << "the person's cards as they were";
    EXPECT_FALSE(window->cards().currentCardUnread()) << window->cards().currentCardUnreadReason().toStdString();
    releaseTheDatabase();

    EXPECT_LE(after.whole - before.whole, 1) << "full lock waits";
    const QStringList said = shownSince(told);
    ASSERT_EQ(said.size(), 1) << said.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(said[0], CardNotReadText(database::LockWaitText(kLockWait)));
    EXPECT_EQ(messages.shown()[told].icon(), MbIconWarning) << "not done: a warning";
    EXPECT_EQ(pdfFiles(), QStringList()) << "no card printed";
    EXPECT_EQ(printedCards(run), 0) << "no card recorded as printed";
    EXPECT_TRUE(window->ui.btPrint->isEnabled());

    // The lock gone, the same choice prints the three cards from the fifth
    // and comes back to it.
    const std::size_t again = messages.shown().size();
    choosePrintAll();
    EXPECT_EQ(pdfFiles().size(), 1) << shownSince(again).join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(printedCards(run), kRunCards);
    EXPECT_EQ(grid->currentIndex().row(), kStartRow);
    EXPECT_EQ(shownSince(again).filter(QStringLiteral("kunde inte")), QStringList());
}

// The other workstation takes its lock once the run's first card is drawn:
// the next card's row and the card itself are refused, and the run stops
// there. The first card is in the file, not recorded (the lock holds its
// row), and the whole command makes one full lock wait.
TEST_P(PrintAllBesideLock, ALockTakenAfterTheFirstCardStopsTheRunAtTheNextAfterOneLockWait)
{
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    const QList<qint64> run = prepare();
    ASSERT_EQ(run.size(), kRunCards);
    QTableView *grid = window->cardList().ui().DBGrid1;
    QList<qint64> handed;
    holdAfterTheFirstCard(handed);

    const database::LockWaitsMade before = project().lockWaitsMade();
    const std::size_t told = messages.shown().size();
    choosePrintAll();
    const database::LockWaitsMade after = project().lockWaitsMade();
    const int current = grid->currentIndex().row();
    releaseTheDatabase();
    exchange::SetCardRecordPrinter({});

    EXPECT_LE(after.whole - before.whole, 1) << "full lock waits";
    EXPECT_EQ(handed, QList<qint64>{run[0]}) << "no card it could not read is printed";
    EXPECT_EQ(pdfFiles().size(), 1) << "the first card's file";
    EXPECT_EQ(printedCards(run), 0) << "the first card's row was held";
    const QStringList said = shownSince(told);
    EXPECT_EQ(said.filter(QStringLiteral("kunde inte sparas")).size(), 1) << said.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(said.filter(QStringLiteral("Kortet kunde inte läsas.")),
              QStringList{CardNotReadText(database::LockWaitText(database::kShortLockWaitMilliseconds))})
        << said.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(current, kStartRow) << "back on the row the run started on";
}

// "Klara för tillverkning..." whose cards were read before another
// workstation took its lock, after the run's first card: the run stops at
// the next card, says so once, asks nothing about a status, and leaves the
// person's cards as they were, all after one lock wait.
TEST_P(PrintAllBesideLock, ReadyForProductionStopsAtALockTakenAfterItsFirstCardAfterOneLockWait)
{
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    QList<qint64> run = prepare();
    ASSERT_EQ(run.size(), kRunCards);
    QStringList ids;
    for (const qint64 card : run)
        ids << QString::number(card);
    test::Exec(project(), QStringLiteral("UPDATE \"Data\" SET \"Status\" = CASE WHEN \"CardID\" IN (%1) THEN 2 "
                                         "ELSE 1 END")
                              .arg(ids.join(QLatin1Char(','))));
    std::sort(run.begin(), run.end()); // the dialog's order
    const std::set<qint64> cards = personsCards();
    QList<qint64> handed;
    holdAfterTheFirstCard(handed);

    const database::LockWaitsMade before = project().lockWaitsMade();
    const std::size_t told = messages.shown().size();
    chooseReadyForProduction();
    const database::LockWaitsMade after = project().lockWaitsMade();
    EXPECT_EQ(personsCards(), cards) << "the person's cards as they were";
    releaseTheDatabase();
    exchange::SetCardRecordPrinter({});

    EXPECT_LE(after.whole - before.whole, 1) << "full lock waits";
    EXPECT_EQ(handed, QList<qint64>{run[0]}) << "no card it could not read is printed";
    EXPECT_EQ(pdfFiles().size(), 1) << "the first card's file";
    EXPECT_EQ(printedCards(run), 0) << "the first card's row was held";
    const QStringList said = shownSince(told);
    EXPECT_EQ(said.filter(QStringLiteral("kunde inte sparas")).size(), 1) << said.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(said.filter(QStringLiteral("Kortet kunde inte läsas.")),
              QStringList{CardNotReadText(database::LockWaitText(kLockWait))})
        << said.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(said.filter(QStringLiteral("Vill du ändra status")), QStringList()) << "no card recorded to ask about";
}

INSTANTIATE_TEST_SUITE_P(Engines, PrintAllBesideLock,
                         testing::Values(test::Engine::Sqlite, test::Engine::PostgreSql), test::EngineName);

} // namespace
} // namespace vantix::app
