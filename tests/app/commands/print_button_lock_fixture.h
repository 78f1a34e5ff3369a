#pragma once

// The print button's commands while another workstation holds the data,
// on either engine: the demo's window with its print button on the PDF
// printer, the commands chosen from its drop-down as a user chooses them,
// and what the list shows and the database holds after them.
#include "app/card_list/card_list_panel.h"
#include "app/commands/command_gate.h"
#include "app/commands/print_command_group.h"
#include "app/settings/main_settings.h"
#include "database/connection/db_connection.h"
#include "exchange/batch/card_print_hook.h"
#include "exchange/batch/print_all_dialog.h"
#include "exchange/batch/print_all_max_dialog.h"
#include "printing/card_printing/card_record_job.h"
#include "printing/print_buttons/print_buttons.h"
#include "printing/printers/pdf_output.h"
#include "printing/printers/printer_selection.h"
#include "tests/app/commands/print_button_choices.h"
#include "tests/app/engine_demo_window.h"

#include <QAction>
#include <QDialog>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>
#include <set>

namespace vantix::app {

class PrintButtonLockTest : public test::EngineDemoWindowTest
{
protected:
    static constexpr int kLockWait = 2000;
    static constexpr int kRunCards = 3;
    static constexpr int kStartRow = 4; // the fifth card

    ~PrintButtonLockTest() override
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
        test::ChooseFromPrintButton(*window, itemName, std::move(answer));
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
        test::UsePdfPrintButton(*window, dir.filePath(QStringLiteral("out")));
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

} // namespace vantix::app
