#include "database/connection/db_connection.h"
#include "exchange/batch/card_batch.h"
#include "exchange/batch/card_batch_grid.h"
#include "exchange/batch/card_print_hook.h"
#include "exchange/batch/delivery_dialog.h"
#include "exchange/batch/print_all_dialog.h"
#include "exchange/invoicing/invoicing.h"
#include "exchange/invoicing/invoicing_dialog.h"
#include "foundation/progress/progress_dialog.h"
#include "tests/common/temp_dir.h"
#include "tests/common/window_click.h"
#include "tests/database/card_db_fixture.h"

#include <QLabel>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>
#include <functional>

using namespace vantix::exchange;
using vantix::test::Engine;
using vantix::test::Exec;

namespace {

// The three recordings of many cards, each with the cards it works on and
// the column it writes.
struct Recording
{
    const char *name;
    int status; // of the cards it is given
    const char *column;
    QString written; // the column's value once written, as text
    std::function<CardWriteResult(vantix::database::DbConnection &, const QList<qint64> &)> run;
    std::function<QString(const CardWriteResult &)> told;
};

QList<Recording> recordings()
{
    return {
        {"delivered", 1, "Delivered", QStringLiteral("2025-03-01"),
         [](vantix::database::DbConnection &c, const QList<qint64> &ids) {
             return MarkCardsDelivered(c, ids, QDate(2025, 3, 1));
         },
         CardWriteFailureText},
        {"produced", 2, "Printed", QStringLiteral("2025-03-01"),
         [](vantix::database::DbConnection &c, const QList<qint64> &ids) {
             return MarkCardsProduced(c, ids, QDate(2025, 3, 1));
         },
         CardWriteFailureText},
        {"invoiced", 1, "Invoiced", QStringLiteral("2025-03-01"),
         [](vantix::database::DbConnection &c, const QList<qint64> &ids) {
             return MarkAsInvoiced(c, ids, QDate(2025, 3, 1));
         },
         InvoiceMarkFailureText},
    };
}

class CardRecordingTest : public vantix::test::CardDbTest
{
protected:
    void SetUp() override
    {
        CardDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        CardBatch().cards = &card;
    }
    void TearDown() override
    {
        vantix::SetProgressClock({});
        CardBatch() = {};
    }

    QList<qint64> addCards(int count, int status)
    {
        QList<qint64> ids;
        for (int i = 0; i < count; ++i)
            ids << addCard(
                {{"PersonID", i + 1}, {"ClientName", QStringLiteral("Kund %1").arg(i)}, {"Status", status}});
        return ids;
    }
    QString column(qint64 id, const char *name)
    {
        QSqlQuery q(c->database());
        q.prepare(
            QStringLiteral("SELECT \"%1\" FROM \"Data\" WHERE \"CardID\" = ?").arg(QLatin1String(name)));
        q.addBindValue(id);
        return q.exec() && q.next() ? q.value(0).toString().left(10) : QStringLiteral("(none)");
    }
    // The cards whose column holds the value.
    QList<qint64> cardsWith(const QList<qint64> &ids, const char *name, const QString &value)
    {
        QList<qint64> found;
        for (qint64 id : ids)
            if (column(id, name) == value)
                found << id;
        return found;
    }
    // A clock that moves 100 ms each time it is read, so that a few cards
    // make a transaction and the progress window opens after a few more;
    // with cancelAt, Cancel is pressed once the window shows and the clock
    // has reached that time.
    void fastClock(qint64 cancelAt = -1)
    {
        vantix::SetProgressClock([this, cancelAt] {
            now += 100;
            vantix::TdlgProgress *window = vantix::dlgProgress();
            if (cancelAt >= 0 && !cancelled && now >= cancelAt && window && window->isVisible()) {
                cancelled = true;
                window->btAbort->click();
            }
            return now;
        });
    }
    // The database refuses every change of this card.
    void refuseChangesOf(qint64 id)
    {
        if (GetParam() == Engine::Sqlite) {
            Exec(*c, QStringLiteral(
                         "CREATE TRIGGER refuse_one BEFORE UPDATE ON \"Data\" WHEN OLD.\"CardID\" = %1 "
                         "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")
                         .arg(id));
            return;
        }
        Exec(*c, QStringLiteral("CREATE FUNCTION refuse_one() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                "IF OLD.\"CardID\" = %1 THEN RAISE EXCEPTION 'refused by the test'; END IF; "
                                "RETURN NEW; END $$")
                     .arg(id));
        Exec(
            *c,
            "CREATE TRIGGER refuse_one BEFORE UPDATE ON \"Data\" FOR EACH ROW EXECUTE FUNCTION refuse_one()");
    }

    qint64 now = 0;
    bool cancelled = false;
};

// Seven cards in transactions of a few each, the middle one refused by the
// database: it alone is counted and told, every other card is written,
// those of its own transaction included.
TEST_P(CardRecordingTest, ACardTheDatabaseRefusesIsCountedAndTheOthersAreWritten)
{
    for (const Recording &r : recordings()) {
        SCOPED_TRACE(r.name);
        Exec(*c, "DELETE FROM \"Data\"");
        const QList<qint64> ids = addCards(7, r.status);
        refuseChangesOf(ids[3]);
        now = 0;
        fastClock();
        const CardWriteResult result = r.run(*c, ids);
        Exec(*c, GetParam() == Engine::Sqlite ? "DROP TRIGGER refuse_one"
                                              : "DROP TRIGGER refuse_one ON \"Data\"");
        if (GetParam() == Engine::PostgreSql)
            Exec(*c, "DROP FUNCTION refuse_one()");

        QList<qint64> others = ids;
        others.removeAt(3);
        EXPECT_EQ(result.written, 6);
        EXPECT_EQ(result.failed, 1);
        EXPECT_FALSE(result.cancelled);
        EXPECT_EQ(cardsWith(ids, r.column, r.written), others);
        EXPECT_EQ(column(ids[3], r.column), QString());
        QList<qint64> written = result.writtenIds;
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, others);
        EXPECT_TRUE(result.lastError.contains(QStringLiteral("refused by the test")))
            << result.lastError.toStdString();
        const QString told = r.told(result);
        EXPECT_TRUE(told.startsWith(QStringLiteral("1 ")) &&
                    told.contains(QStringLiteral("refused by the test")))
            << told.toStdString();
    }
}

// Cancel in the progress window: the cards written before it stay written
// and are counted, no other card is touched, and the message says so.
TEST_P(CardRecordingTest, ACancelKeepsTheCardsWrittenAndTouchesNoOther)
{
    for (const Recording &r : recordings()) {
        SCOPED_TRACE(r.name);
        Exec(*c, "DELETE FROM \"Data\"");
        const QList<qint64> ids = addCards(12, r.status);
        now = 0;
        cancelled = false;
        fastClock(1500);
        const CardWriteResult result = r.run(*c, ids);

        EXPECT_TRUE(cancelled);
        EXPECT_TRUE(result.cancelled);
        EXPECT_EQ(result.failed, 0);
        EXPECT_GT(result.written, 0);
        EXPECT_GT(result.notTried, 0);
        EXPECT_EQ(result.written + result.notTried, 12);
        QList<qint64> written = result.writtenIds;
        std::sort(written.begin(), written.end());
        EXPECT_EQ(cardsWith(ids, r.column, r.written), written);
        EXPECT_EQ(written.size(), result.written);
        EXPECT_TRUE(r.told(result).startsWith(QStringLiteral("Avbrutet: %1 av 12 kort ").arg(result.written)))
            << r.told(result).toStdString();
        EXPECT_FALSE(vantix::dlgProgress() && vantix::dlgProgress()->isVisible());
    }
}

// A cancelled delivery: the delivered cards leave the list, the others stay
// listed and marked, to be delivered later.
TEST_P(CardRecordingTest, ACancelledDeliveryLeavesTheCardsNotWrittenMarked)
{
    const QList<qint64> ids = addCards(12, 1);
    DeliveryDialog dialog(card);
    ASSERT_TRUE(dialog.openCards());
    dialog.preselect(-1);
    ASSERT_EQ(dialog.grid().marks().count(), 12);
    fastClock(1500);
    EXPECT_TRUE(dialog.markDelivered());
    ASSERT_TRUE(cancelled);

    const QList<qint64> delivered = cardsWith(ids, "Delivered", QStringLiteral("2025-03-07"));
    QList<qint64> left = ids;
    for (qint64 id : delivered)
        left.removeAll(id);
    EXPECT_FALSE(delivered.isEmpty());
    EXPECT_FALSE(left.isEmpty());
    EXPECT_EQ(dialog.grid().keys(), left);
    EXPECT_EQ(dialog.grid().markedCardIds(), left);
    EXPECT_EQ(messages.lastText(),
              QStringLiteral("Avbrutet: %1 av 12 kort sparades, de övriga lämnades som de var.")
                  .arg(delivered.size()));
}

// Each batch dialog runs in exec() as the main window runs it; its
// recording is started by its button, and "Avbryt" in the progress window
// is clicked through the window system once a few cards are written. The
// count told is the cards written, the others are left as they were.
TEST_P(CardRecordingTest, AvbrytClickedInTheProgressWindowWhileTheBatchDialogRunsStopsTheRecording)
{
    struct Dialog
    {
        const char *name;
        int status; // of the cards listed
        const char *column;
        QString written;
        const char *start;  // the button that records
        const char *close;  // the button that closes, none when start does
        std::function<void()> run;
    };
    const QString today = QStringLiteral("2025-03-07");
    vantix::test::TempDir project;
    SetCardRecordPrinter([](int, int, vantix::database::RowBuffer &, int, const QImage &, const QImage &) {
        return vantix::printing::CardPrintResult{.printed = true};
    });
    SetInvoicingContext(&card, project.path());
    const QList<Dialog> dialogs{
        {"delivery", 1, "Delivered", today, "btDelivered", "btClose", [] { ShowDeliveryDialog(); }},
        {"invoicing", 1, "Invoiced", QDate::currentDate().toString(Qt::ISODate), "btInvoiced", "btClose",
         [] { ShowInvoicingBasis(); }},
        {"print-all status", 2, "Printed", today, "btOK", nullptr, [] { PrintAllReadyForProduction(0); }},
    };
    constexpr int kCards = 60;
    for (const Dialog &d : dialogs) {
        SCOPED_TRACE(d.name);
        Exec(*c, "DELETE FROM \"Data\"");
        const QList<qint64> ids = addCards(kCards, d.status);
        // A slow clock: the window shows after about a dozen cards.
        now = 0;
        vantix::SetProgressClock([this] { return now += 20; });
        const std::size_t before = messages.shown().size();
        if (d.close == nullptr)
            messages.answer(vantix::IdYes); // mark the printed cards produced
        bool clicked = false;
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&clicked] {
            vantix::TdlgProgress *window = vantix::dlgProgress();
            if (clicked || !window || !window->isVisible() || !window->btAbort->isVisible() ||
                window->position() < 5)
                return;
            clicked = true;
            vantix::test::ClickThroughWindow(window->btAbort);
        });
        QTimer::singleShot(0, [&] {
            QWidget *dialog = QApplication::activeModalWidget();
            ASSERT_TRUE(dialog);
            poll.start();
            vantix::test::ClickThroughWindow(dialog->findChild<QPushButton *>(QLatin1String(d.start)));
            poll.stop();
            if (d.close && QApplication::activeModalWidget() == dialog)
                vantix::test::ClickThroughWindow(dialog->findChild<QPushButton *>(QLatin1String(d.close)));
            if (QApplication::activeModalWidget() == dialog)
                static_cast<QDialog *>(dialog)->reject();
        });
        d.run();
        vantix::SetProgressClock({});

        EXPECT_TRUE(clicked);
        const QList<qint64> written = cardsWith(ids, d.column, d.written);
        QStringList told;
        for (std::size_t i = before; i < messages.shown().size(); ++i)
            if (messages.shown()[i].text.startsWith(QStringLiteral("Avbrutet: ")))
                told << messages.shown()[i].text;
        EXPECT_EQ(told.size(), 1) << messages.lastText().toStdString();
        if (told.size() != 1)
            continue;
        const QRegularExpressionMatch count =
            QRegularExpression(QStringLiteral("^Avbrutet: (\\d+) av (\\d+) kort ")).match(told[0]);
        ASSERT_TRUE(count.hasMatch()) << told[0].toStdString();
        EXPECT_EQ(count.captured(1).toInt(), written.size());
        EXPECT_EQ(count.captured(2).toInt(), kCards);
        EXPECT_GT(written.size(), 0);
        EXPECT_LT(written.size(), kCards);
        // The rest as they were.
        for (const qint64 id : ids)
            if (!written.contains(id)) {
                EXPECT_EQ(column(id, d.column), QString()) << id;
                EXPECT_EQ(column(id, "Status"), QString::number(d.status)) << id;
            }
        EXPECT_FALSE(vantix::dlgProgress() && vantix::dlgProgress()->isVisible());
    }
    SetCardRecordPrinter({});
    SetInvoicingContext(nullptr, {});
    InvoiceSettingsLoaded() = false;
    CurrentInvoiceSettings() = {};
}

INSTANTIATE_ON_ENGINES(CardRecordingTest);

} // namespace
