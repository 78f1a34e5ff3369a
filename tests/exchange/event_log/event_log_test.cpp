/*
 * Tests the event log dialog against both SQLite and PostgreSQL. A fixture opens a connection,
 * ensures the card schema and inserts Log rows directly. Each test then loads an EventLogDialog on
 * that connection and checks its model, its grid columns and its event delegate. The paging tests
 * shrink the model's page size and held-page count before load to watch rows being read on demand.
 * One test uses a second connection to lock the Log table so that a page read fails.
 */
#include "database/connection/db_connection.h"
#include "database/tables/card_schema.h"
#include "database/card_list/grid_columns.h"
#include "exchange/event_log/event_log_dialog.h"
#include "exchange/event_log/event_log_model.h"
#include "foundation/messages/message_sink.h"
#include "tests/database/modal_runner.h"
#include "tests/database/test_databases.h"

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

using namespace vantix;
using namespace vantix::exchange;
using vantix::test::Engine;

namespace {

class EventLogTest : public testing::TestWithParam<Engine>
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DATABASE(db);
        connection = db.open();
        ASSERT_TRUE(connection);
        QString error;
        ASSERT_TRUE(database::EnsureCardSchema(*connection, &error)) << error.toStdString();
    }
    // Writes one Log row for client C1 with the log time's minute taken from cardId, so in the
    // three-event test ids 11 to 13 are also in time order.
    void addEvent(int cardId, int event, const QString &user)
    {
        test::Exec(*connection,
                   QStringLiteral("INSERT INTO \"Log\" (\"CardID\", \"Event\", \"LogDate\", \"LogUser\", \"Client\") "
                                  "VALUES (?, ?, ?, ?, ?)"),
                   {cardId, event, QDateTime(QDate(2026, 3, 4), QTime(10, cardId)), user, QStringLiteral("C1")});
    }
    // Looks up a cell by field name, so the checks hold however the columns are ordered or hidden.
    QString cell(const EventLogDialog &dialog, int row, const char *field) const
    {
        const int column = dialog.model()->fieldColumn(QString::fromLatin1(field));
        return dialog.model()->index(row, column).data().toString();
    }

    test::TestDatabase db{GetParam()};
    std::unique_ptr<database::DbConnection> connection;
};

} // namespace

TEST(EventLogNames, EventsOneToSixHaveNamesAndOtherCodesNone)
{
    // Indexed by code: codes 0 and 7 bound the named range 1 to 6 and must give an empty name and
    // a null icon.
    const QStringList expected{"", "Ny person", "Nytt kort", "Ändring", "Ta bort kort", "Ta bort person", "Skriv ut", ""};
    for (int code = 0; code <= 7; ++code) {
        EXPECT_EQ(CardEventName(code), expected[code]) << code;
        EXPECT_EQ(CardEventIcon(code).isNull(), code < 1 || code > 6) << code;
    }
    EventLogEventDelegate delegate;
    EXPECT_EQ(delegate.displayText(5, QLocale()), QStringLiteral("Ta bort person"));
    // A value that is not an event code shows as nothing, while the model's not-read marker passes
    // through unchanged.
    EXPECT_EQ(delegate.displayText(QStringLiteral("x"), QLocale()), QString());
    EXPECT_EQ(delegate.displayText(database::PagedTableModel::NotReadText(), QLocale()), QStringLiteral("(ej läst)"));
}

TEST_P(EventLogTest, ShowsTheNewestEventFirstWithoutIdAndClient)
{
    addEvent(11, 1, QStringLiteral("anna"));
    addEvent(12, 5, QStringLiteral("bert"));
    addEvent(13, 6, QStringLiteral("cilla"));
    EventLogDialog dialog;
    ASSERT_TRUE(dialog.load(*connection));
    ASSERT_EQ(dialog.model()->rowCount(), 3);
    // Rows come newest first: card 13, inserted last, is row 0 and card 11 is row 2.
    EXPECT_EQ(cell(dialog, 0, "CardID"), "13");
    EXPECT_EQ(cell(dialog, 2, "CardID"), "11");
    EXPECT_EQ(cell(dialog, 0, "LogUser"), "cilla");

    QTableView *grid = dialog.grid();
    const auto visual = [&](const char *field) {
        return grid->horizontalHeader()->visualIndex(dialog.model()->fieldColumn(QString::fromLatin1(field)));
    };
    // Visual indices, not model columns, set the order the user sees: Event, LogDate, LogUser,
    // CardID.
    EXPECT_LT(visual("Event"), visual("LogDate"));
    EXPECT_LT(visual("LogDate"), visual("LogUser"));
    EXPECT_LT(visual("LogUser"), visual("CardID"));
    EXPECT_TRUE(grid->isColumnHidden(dialog.model()->fieldColumn("LogID")));
    EXPECT_TRUE(grid->isColumnHidden(dialog.model()->fieldColumn("Client")));
    EXPECT_FALSE(grid->isColumnHidden(dialog.model()->fieldColumn("Event")));
    const int eventColumn = dialog.model()->fieldColumn("Event");
    EXPECT_EQ(dialog.model()->headerData(eventColumn, Qt::Horizontal, Qt::DisplayRole).toString(), "Händelse");
    EXPECT_EQ(grid->columnWidth(eventColumn), 100);

    // The event column names the event: code 6 "Skriv ut", code 5 "Ta bort person".
    auto *delegate = qobject_cast<EventLogEventDelegate *>(grid->itemDelegateForColumn(eventColumn));
    ASSERT_TRUE(delegate);
    EXPECT_EQ(delegate->displayText(dialog.model()->index(0, eventColumn).data(), {}), "Skriv ut");
    EXPECT_EQ(delegate->displayText(dialog.model()->index(1, eventColumn).data(), {}), "Ta bort person");
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
}

// A log longer than a few pages is read a page at a time as it is shown,
// newest first; the viewer keeps only its last pages, and a row logged
// after it opened is not among its rows.
TEST_P(EventLogTest, TheLogIsReadAPageAtATimeNewestFirstAsItWasWhenOpened)
{
    const int logged = 230;
    // One transaction, so the 230 inserts commit together.
    test::Exec(*connection, QStringLiteral("BEGIN"));
    for (int i = 1; i <= logged; ++i)
        addEvent(1000 + i, 1 + i % 6, QStringLiteral("u%1").arg(i));
    test::Exec(*connection, QStringLiteral("COMMIT"));
    EventLogDialog dialog;
    // Must come before load: pages of 20 rows, with held rows never above three pages, 60 rows.
    dialog.model()->setPaging(20, 3);
    ASSERT_TRUE(dialog.load(*connection));
    // Logged after load, so the row count stays 230 and this row is never among the rows.
    addEvent(5000, 2, QStringLiteral("later"));
    ASSERT_EQ(dialog.model()->rowCount(), logged);
    EXPECT_LE(dialog.model()->heldRows(), 3 * 20);
    // The rows jump back and forth so that pages are dropped and read again. Row r holds card 1000
    // + 230 - r and user u(230 - r): for example row 0 is card 1230 and row 229 is card 1001.
    for (const int row : {0, 19, 20, 117, 228, 229, 3, 150}) {
        EXPECT_EQ(cell(dialog, row, "CardID").toInt(), 1000 + logged - row) << row;
        EXPECT_EQ(cell(dialog, row, "LogUser"), QStringLiteral("u%1").arg(logged - row)) << row;
        EXPECT_LE(dialog.model()->heldRows(), 3 * 20) << row;
    }
    // Scrolled to the bottom, the grid still holds no more than its pages.
    dialog.resize(560, 420);
    dialog.show();
    QTableView *grid = dialog.grid();
    grid->scrollToBottom();
    // Lets the grid lay out and fetch the rows for the scrolled view before the held-row count is
    // checked.
    QApplication::processEvents();
    EXPECT_LE(dialog.model()->heldRows(), 3 * 20);
    // Row 0 still shows the newest row as of load, not the one added after it.
    EXPECT_FALSE(cell(dialog, 0, "LogUser") == QStringLiteral("later"));
}

// A page that cannot be read (another workstation holds the log) shows
// its rows as not read in the event column as in the others.
TEST_P(EventLogTest, ARowNotReadSaysSoInTheEventColumnToo)
{
    for (int i = 1; i <= 40; ++i)
        addEvent(i, 1 + i % 6, QStringLiteral("u%1").arg(i));
    ScriptedMessages messages;
    EventLogDialog dialog;
    // With 10-row pages and at most 2 held, row 35's page is not yet read, so it must be fetched
    // after the lock below.
    dialog.model()->setPaging(10, 2);
    ASSERT_TRUE(dialog.load(*connection));
    const int eventColumn = dialog.model()->fieldColumn(QStringLiteral("Event"));
    const int userColumn = dialog.model()->fieldColumn(QStringLiteral("LogUser"));
    EventLogEventDelegate delegate;
    const auto shown = [&](int row) { return delegate.displayText(dialog.model()->index(row, eventColumn).data(), {}); };
    // Row 0 is the last event inserted, with code 1 + 40 % 6 = 5.
    EXPECT_EQ(shown(0), CardEventName(1 + 40 % 6));
    // Shortens this connection's wait for a lock to 200, so the blocked read gives up rather than
    // waiting on the other connection.
    database::ShortLockWait shortWait(*connection, 200);
    auto other = db.open();
    ASSERT_TRUE(other);
    // Each engine needs its own statement to lock the whole Log table from a second connection.
    if (GetParam() == Engine::PostgreSql) {
        test::Exec(*other, QStringLiteral("BEGIN"));
        test::Exec(*other, QStringLiteral("LOCK TABLE \"Log\" IN ACCESS EXCLUSIVE MODE"));
    } else {
        test::Exec(*other, QStringLiteral("BEGIN EXCLUSIVE"));
    }
    EXPECT_EQ(dialog.model()->index(35, userColumn).data().toString(), database::PagedTableModel::NotReadText());
    EXPECT_EQ(shown(35), database::PagedTableModel::NotReadText());
    // Releases the lock so the other connection holds nothing when it closes.
    test::Exec(*other, QStringLiteral("ROLLBACK"));
}

TEST_P(EventLogTest, AnEmptyLogShowsAnEmptyGridUntilClosed)
{
    bool shown = false;
    // Runs on the modal dialog that ShowEventLog opens; clicking Close ends the dialog so the call
    // returns.
    test::OnNextModal([&](QDialog *dialog) {
        auto *grid = dialog->findChild<QTableView *>(QStringLiteral("dgLog"));
        // An empty log still has columns, so the grid shows its headers and no rows.
        shown = grid && grid->model()->rowCount() == 0 && grid->model()->columnCount() > 0;
        dialog->findChild<QPushButton *>(QStringLiteral("btClose"))->click();
    });
    ShowEventLog(*connection);
    EXPECT_TRUE(shown);
}

TEST_P(EventLogTest, ADatabaseWithoutTheLogTableShowsTheErrorInsteadOfTheWindow)
{
    test::Exec(*connection, QStringLiteral("DROP TABLE \"Log\""));
    // The catalogue is refreshed so the connection sees that the table is gone before load runs.
    connection->refreshCatalogue();
    ScriptedMessages messages;
    EventLogDialog dialog;
    EXPECT_FALSE(dialog.load(*connection));
    // Exactly one message reports the failure, and load returns false instead of showing the
    // window.
    ASSERT_EQ(messages.shown().size(), 1u);
}

// Every TEST_P runs once per engine, with each run named by EngineName; EventLogNames needs no
// database and runs once.
INSTANTIATE_TEST_SUITE_P(Engines, EventLogTest, testing::Values(Engine::Sqlite, Engine::PostgreSql), test::EngineName);
