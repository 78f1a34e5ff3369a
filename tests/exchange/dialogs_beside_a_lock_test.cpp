// The dialogs that open on a read of the register (the print-all and
// delivery dialogs, the invoicing basis, the log viewer), opened while
// another workstation holds the database or the server is gone: each tells
// once what could not be read and why, in the program's words under the
// program's title, never as no cards or an empty grid; no dialog shows and
// nothing is written.
#include "database/connection/db_connection.h"
#include "exchange/batch/card_batch.h"
#include "exchange/batch/card_batch_grid.h"
#include "exchange/batch/card_print_hook.h"
#include "exchange/batch/delivery_dialog.h"
#include "exchange/batch/print_all_dialog.h"
#include "exchange/event_log/event_log_dialog.h"
#include "exchange/invoicing/invoicing.h"
#include "exchange/invoicing/invoicing_dialog.h"
#include "foundation/messages/message_boxes.h"
#include "tests/common/temp_dir.h"
#include "tests/database/card_db_fixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>

#include <functional>

using namespace vantix;
using namespace vantix::exchange;
using vantix::test::Engine;
using vantix::test::Exec;

namespace {

const QString kLockWords = QStringLiteral("En annan arbetsstation höll uppgifterna låsta");

struct Place
{
    const char *name;
    const char *table; // what the other workstation locks on PostgreSQL
    QString told;      // the first sentence, before the database's name
    std::function<void(database::DbConnection &)> open;
};

QList<Place> places()
{
    return {
        {"print all ready", "Data", QStringLiteral("Korten som är klara för tillverkning kunde inte läsas från databasen "),
         [](database::DbConnection &) { EXPECT_FALSE(PrintAllReadyForProduction(0)); }},
        {"delivery", "Data", QStringLiteral("Korten att markera som levererade kunde inte läsas från databasen "),
         [](database::DbConnection &) { EXPECT_FALSE(ShowDeliveryDialog()); }},
        {"invoicing", "Data", QStringLiteral("Fakturaunderlaget kunde inte läsas från databasen "),
         [](database::DbConnection &) { ShowInvoicingBasis(); }},
        {"event log", "Log", QStringLiteral("Loggen kunde inte läsas från databasen "),
         [](database::DbConnection &c) { ShowEventLog(c); }},
    };
}

class DialogsBesideALockTest : public test::CardDbTest
{
protected:
    void SetUp() override
    {
        CardDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (int i = 0; i < 6; ++i) {
            addCard({{"PersonID", i + 1}, {"ClientName", QStringLiteral("Kund %1").arg(i)}, {"Status", i < 4 ? 1 : 2}});
            Exec(*c, "INSERT INTO \"Log\" (\"CardID\", \"Event\", \"LogUser\") VALUES (?, 3, 'u')", {i + 1});
        }
        CardBatch().cards = &card;
        SetCardRecordPrinter([](int, int, database::RowBuffer &, int, const QImage &, const QImage &) {
            return printing::CardPrintResult{.printed = true};
        });
        SetInvoicingContext(&card, folder.path());
        InvoiceSettingsLoaded() = false;
        CurrentInvoiceSettings() = {};
        // Any dialog that shows is noted and closed.
        connect(&watch);
    }
    void TearDown() override
    {
        watch.stop();
        SetCardRecordPrinter({});
        SetInvoicingContext(nullptr, {});
        InvoiceSettingsLoaded() = false;
        CurrentInvoiceSettings() = {};
        CardBatch() = {};
    }

    void connect(QTimer *timer)
    {
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [this] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                shown << dialog->windowTitle();
                dialog->reject();
            }
        });
        timer->start();
    }

    // Every row of the table as text, in the order of its first column.
    static QStringList rows(database::DbConnection &connection, const char *table)
    {
        QStringList all;
        QSqlQuery q(connection.database());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT * FROM \"%1\" ORDER BY 1").arg(QLatin1String(table))));
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            all << values.join(QLatin1Char('|'));
        }
        return all;
    }

    // Another workstation holding what the place reads, with a write
    // pending: the whole file on SQLite, the table on PostgreSQL.
    std::unique_ptr<database::DbConnection> hold(const char *table)
    {
        auto other = db.open();
        if (!other)
            return other;
        if (GetParam() == Engine::PostgreSql) {
            Exec(*other, "BEGIN");
            Exec(*other, QStringLiteral("LOCK TABLE \"%1\" IN ACCESS EXCLUSIVE MODE").arg(QLatin1String(table)));
        } else {
            Exec(*other, "BEGIN EXCLUSIVE");
        }
        Exec(*other, "UPDATE \"Data\" SET \"Group\" = 'held' WHERE \"Status\" = 1");
        return other;
    }

    // The one message the place told, checked for what every place tells.
    void checkTold(const Place &place, std::size_t before, const QString &why)
    {
        ASSERT_EQ(messages.shown().size(), before + 1) << "told once: " << messages.lastText().toStdString();
        const MessageRequest &told = messages.shown().back();
        EXPECT_EQ(told.title, ApplicationTitle());
        EXPECT_TRUE(told.text.startsWith(place.told + c->details().databaseName + QStringLiteral(".\r\n\r\n")))
            << told.text.toStdString();
        EXPECT_TRUE(told.text.contains(why)) << told.text.toStdString();
        for (const char *never : {"Det finns inga kort", "database is locked", "SQL:", "markerade av"})
            EXPECT_FALSE(told.text.contains(QLatin1String(never))) << told.text.toStdString();
        EXPECT_TRUE(shown.isEmpty()) << shown.join(", ").toStdString();
    }

    test::TempDir folder;
    QTimer watch;
    QStringList shown; // titles of the dialogs that showed
};

TEST_P(DialogsBesideALockTest, EachPlaceTellsTheLockOnceShowsNothingAndWritesNothing)
{
    for (const Place &place : places()) {
        SCOPED_TRACE(place.name);
        shown.clear();
        const QStringList data = rows(*c, "Data");
        const QStringList settings = rows(*c, "Settings");
        const std::size_t before = messages.shown().size();
        {
            database::ShortLockWait shortWait(*c, 200);
            auto other = hold(place.table);
            ASSERT_TRUE(other);
            place.open(*c);
            Exec(*other, "ROLLBACK");
        }
        checkTold(place, before, kLockWords);
        EXPECT_EQ(rows(*c, "Data"), data);
        EXPECT_EQ(rows(*c, "Settings"), settings);
    }
}

TEST_P(DialogsBesideALockTest, EachPlaceTellsALostServerOnceShowsNothingAndWritesNothing)
{
    if (GetParam() != Engine::PostgreSql)
        GTEST_SKIP() << "a database file has no server to lose";
    auto other = db.open();
    ASSERT_TRUE(other);
    const QStringList data = rows(*other, "Data");
    const QStringList settings = rows(*other, "Settings");
    QSqlQuery pid(c->database());
    ASSERT_TRUE(pid.exec("SELECT pg_backend_pid()") && pid.next());
    Exec(*other, "SELECT pg_terminate_backend(?)", {pid.value(0)});
    for (const Place &place : places()) {
        SCOPED_TRACE(place.name);
        shown.clear();
        const std::size_t before = messages.shown().size();
        place.open(*c);
        checkTold(place, before, database::ConnectionLostText());
    }
    EXPECT_EQ(rows(*other, "Data"), data);
    EXPECT_EQ(rows(*other, "Settings"), settings);
}

// A batch grid opened well, whose later page cannot be read: the box says
// which cards could not be read before why, as when the dialog opens.
TEST_P(DialogsBesideALockTest, ABatchGridsUnreadPageSaysWhichCardsCouldNotBeRead)
{
    ASSERT_TRUE(c->database().transaction());
    // More than a page of each: those to deliver, those ready for production.
    for (int i = 0; i < 600; ++i)
        addCard({{"PersonID", 100 + i}, {"ClientName", QStringLiteral("Kort %1").arg(i)}, {"Status", 1 + i % 2}});
    ASSERT_TRUE(c->database().commit());
    DeliveryDialog delivery(card);
    PrintAllDialog printAll(card, 0);
    const QList<std::pair<CardBatchGrid *, std::function<bool()>>> grids{
        {&delivery.grid(), [&] { return delivery.openCards(); }},
        {&printAll.grid(), [&] { return printAll.openCards(); }}};
    const QStringList sentences{places()[1].told, places()[0].told};
    for (int i = 0; i < grids.size(); ++i) {
        SCOPED_TRACE(sentences[i].toStdString());
        ASSERT_TRUE(grids[i].second());
        const database::KeyedPageModel &model = grids[i].first->model();
        ASSERT_GT(model.rowCount(), model.pageSize());
        const int last = model.rowCount() - 1;
        const std::size_t before = messages.shown().size();
        {
            database::ShortLockWait shortWait(*c, 200);
            auto other = hold("Data");
            ASSERT_TRUE(other);
            EXPECT_EQ(model.index(last, 0).data().toString(), database::PagedTableModel::NotReadText());
            QCoreApplication::processEvents();
            Exec(*other, "ROLLBACK");
        }
        ASSERT_EQ(messages.shown().size(), before + 1);
        const MessageRequest &told = messages.shown().back();
        EXPECT_TRUE(told.text.startsWith(sentences[i] + c->details().databaseName + QStringLiteral(".\r\n\r\n")))
            << told.text.toStdString();
        EXPECT_TRUE(told.text.contains(kLockWords)) << told.text.toStdString();
        EXPECT_EQ(told.flags & 0xF0, MbIconWarning);
    }
}

INSTANTIATE_ON_ENGINES(DialogsBesideALockTest);

} // namespace
