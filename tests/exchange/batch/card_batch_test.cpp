#include "database/cards/record_operations.h"
#include "database/connection/db_connection.h"
#include "exchange/batch/card_batch.h"
#include "exchange/batch/card_batch_grid.h"
#include "exchange/event_log/card_event_hook.h"
#include "exchange/batch/card_print_hook.h"
#include "exchange/batch/delivery_dialog.h"
#include "exchange/batch/print_all_dialog.h"
#include "tests/database/card_db_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>

#include <optional>

using namespace vantix::exchange;
using vantix::IdNo;
using vantix::IdYes;
using vantix::test::Exec;

namespace {

// Hooks installed for one test and removed after it.
struct FakePrintJob
{
    FakePrintJob(QList<qint64> failing = {})
    {
        SetCardRecordPrinter([this, failing](int mode, int button, vantix::database::RowBuffer &record, int copyMode,
                                             const QImage &, const QImage &) {
            const qint64 id = record.key();
            calls << id;
            modes << QStringLiteral("%1/%2/%3").arg(mode).arg(button).arg(copyMode);
            return vantix::printing::CardPrintResult{.printed = !failing.contains(id)};
        });
        SetCardEventRaiser([this](int event, const vantix::database::RowBuffer &record, bool manual, const QImage *,
                                  const QImage *) {
            events << QStringLiteral("%1:%2:%3").arg(event).arg(record.key()).arg(manual ? 1 : 0);
            return false; // an export error is ignored
        });
    }
    ~FakePrintJob()
    {
        SetCardRecordPrinter({});
        SetCardEventRaiser({});
    }
    QList<qint64> calls;
    QStringList modes;
    QStringList events;
};

class CardBatchTest : public vantix::test::CardDbTest
{
protected:
    void SetUp() override
    {
        CardDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Active cards waiting for delivery: Cilla, Adam, Bert; one
        // delivered, one invoiced; applications ready for production.
        cilla = addCard({{"PersonID", 1}, {"ClientName", "Cilla"}, {"Status", 1}});
        adam = addCard({{"PersonID", 2}, {"ClientName", "Adam"}, {"Status", 1}});
        bert = addCard({{"PersonID", 3}, {"ClientName", "Bert"}, {"Status", 1}});
        addCard({{"PersonID", 4}, {"ClientName", "Delivered"}, {"Status", 1}, {"Delivered", QDate(2025, 1, 2)}});
        addCard({{"PersonID", 5}, {"ClientName", "Invoiced"}, {"Status", 1}, {"Invoiced", QDate(2025, 1, 2)}});
        ready1 = addCard({{"PersonID", 6}, {"ClientName", "Ruth"}, {"Status", 2}});
        ready2 = addCard({{"PersonID", 7}, {"ClientName", "Per"}, {"Status", 2}});
        ready3 = addCard({{"PersonID", 8}, {"ClientName", "Olle"}, {"Status", 2}});
        CardBatch().cards = &card;
    }
    void TearDown() override { CardBatch() = {}; }

    QString column(qint64 id, const char *name)
    {
        QSqlQuery q(c->database());
        q.prepare(QStringLiteral("SELECT \"%1\" FROM \"Data\" WHERE \"CardID\" = ?").arg(QLatin1String(name)));
        q.addBindValue(id);
        return q.exec() && q.next() ? q.value(0).toString().left(10) : QStringLiteral("(none)");
    }

    // Thirty more cards of the status after the ones above: names "Namn 99"
    // down to "Namn 70" as their CardIDs rise, every third in the group
    // "Lag A" (alternately written "lag a"), the others in "Lag B".
    QList<qint64> addMany(int status)
    {
        QList<qint64> ids;
        for (int i = 0; i < 30; ++i)
            ids << addCard({{"PersonID", 100 + i},
                            {"ClientName", QStringLiteral("Namn %1").arg(99 - i)},
                            {"Group", i % 3 ? QStringLiteral("Lag B") : i % 2 ? QStringLiteral("Lag A")
                                                                               : QStringLiteral("lag a")},
                            {"Status", status}});
        return ids;
    }

    qint64 cilla = 0, adam = 0, bert = 0, ready1 = 0, ready2 = 0, ready3 = 0;
};

// Four rows a page and two pages kept: the grids below hold 33 cards.
constexpr int kPageRows = 4;
constexpr int kPagesKept = 2;

TEST_P(CardBatchTest, DeliveryListsActiveCardsNeitherDeliveredNorInvoiced)
{
    DeliveryDialog delivery(card);
    ASSERT_TRUE(delivery.openCards());
    EXPECT_EQ(delivery.grid().keys(), (QList<qint64>{cilla, adam, bert}));
    PrintAllDialog ready(card, 0);
    ASSERT_TRUE(ready.openCards());
    EXPECT_EQ(ready.grid().keys(), (QList<qint64>{ready1, ready2, ready3}));
}

TEST_P(CardBatchTest, DeliveryMarksStayOnTheirCardsAfterAResort)
{
    DeliveryDialog dialog(card);
    ASSERT_TRUE(dialog.openCards());
    dialog.preselect(-1);
    // Rows in CardID order: Cilla, Adam, Bert. Mark Cilla and Adam.
    dialog.grid().clickRow(0, false, false);
    dialog.grid().clickRow(1, false, true);
    // Sorted by name: Adam, Bert, Cilla; row positions 0 and 1 now hold
    // Adam and Bert, but the marks stay on Cilla and Adam.
    dialog.grid().toggleSort(dialog.grid().columnIndex(QStringLiteral("ClientName")));
    EXPECT_EQ(dialog.grid().keys(), (QList<qint64>{adam, bert, cilla}));
    EXPECT_EQ(dialog.grid().markedCardIds(), (QList<qint64>{adam, cilla}));
    EXPECT_EQ(dialog.lvDS1->text(), QStringLiteral("2 markerade av 3"));

    ASSERT_TRUE(dialog.markDelivered());
    EXPECT_TRUE(dialog.changed());
    EXPECT_EQ(column(cilla, "Delivered"), QStringLiteral("2025-03-07"));
    EXPECT_EQ(column(adam, "Delivered"), QStringLiteral("2025-03-07"));
    EXPECT_EQ(column(bert, "Delivered"), QString());
    // The delivered cards leave the list.
    EXPECT_EQ(dialog.grid().keys(), QList<qint64>{bert});
}

TEST_P(CardBatchTest, TheMainWindowsCurrentCardIsPreselectedAloneWhenListed)
{
    DeliveryDialog dialog(card);
    ASSERT_TRUE(dialog.openCards());
    dialog.preselect(bert);
    EXPECT_EQ(dialog.grid().markedCardIds(), QList<qint64>{bert});
    dialog.preselect(ready1); // not waiting for delivery: all
    EXPECT_EQ(dialog.grid().marks().count(), 3);
}

TEST_P(CardBatchTest, AWriteThatFailsIsCountedNotSkippedSilently)
{
    const CardWriteResult result = MarkCardsDelivered(*c, {adam, 999999}, QDate(2025, 3, 1));
    EXPECT_EQ(result.written, 1);
    EXPECT_EQ(result.failed, 1);
    EXPECT_EQ(column(adam, "Delivered"), QStringLiteral("2025-03-01"));
    EXPECT_TRUE(CardWriteFailureText(result).startsWith(QStringLiteral("1 av 2 kort")));
}

// Cards another workstation deleted are named in the number they are.
TEST_P(CardBatchTest, GoneCardsAreToldInTheirNumber)
{
    const struct
    {
        QList<qint64> ids;
        QString told;
    } cases[] = {
        {{999998}, QStringLiteral("1 av 1 kort kunde inte sparas.\r\n\r\nKortet finns inte längre.")},
        {{adam, 999999}, QStringLiteral("1 av 2 kort kunde inte sparas.\r\n\r\nKortet finns inte längre.")},
        {{999998, 999999}, QStringLiteral("2 av 2 kort kunde inte sparas.\r\n\r\nKorten finns inte längre.")},
    };
    for (const auto &k : cases) {
        const CardWriteResult result = MarkCardsDelivered(*c, k.ids, QDate(2025, 3, 1));
        EXPECT_EQ(CardWriteFailureText(result), k.told);
    }
}

// Another workstation holding the cards past the lock wait: each refused
// card is counted, and the reason is the lock wait's text, not the driver's.
TEST_P(CardBatchTest, ACardHeldByAnotherWorkstationIsCountedWithTheLockWaitsText)
{
    const bool postgres = GetParam() == vantix::test::Engine::PostgreSql;
    vantix::test::Exec(*c, postgres ? "SET lock_timeout = 200" : "PRAGMA busy_timeout = 200");
    const auto other = db.open();
    ASSERT_TRUE(other);
    vantix::test::Exec(*other, postgres ? "BEGIN" : "BEGIN IMMEDIATE");
    if (postgres)
        vantix::test::Exec(*other, "SELECT 1 FROM \"Data\" FOR UPDATE");
    const CardWriteResult delivered = MarkCardsDelivered(*c, {adam}, QDate(2025, 3, 1));
    const CardWriteResult produced = MarkCardsProduced(*c, {ready1}, QDate(2025, 3, 1));
    vantix::test::Exec(*other, "ROLLBACK");
    for (const CardWriteResult &result : {delivered, produced}) {
        EXPECT_EQ(result.written, 0);
        EXPECT_EQ(result.failed, 1);
        EXPECT_EQ(result.lastError, vantix::database::LockWaitText());
    }
    EXPECT_EQ(column(adam, "Delivered"), QString());
    EXPECT_EQ(column(ready1, "Status"), QStringLiteral("2"));
}

// Several cards refused for one lock: the first waited the whole lock wait,
// the ones after it only the short wait. The lock is told with the wait the
// first made, not with the short wait of the last.
TEST_P(CardBatchTest, CardsHeldByAnotherWorkstationAreToldWithTheFirstRefusedCardsWait)
{
    const bool postgres = GetParam() == vantix::test::Engine::PostgreSql;
    vantix::test::Exec(*c, postgres ? "SET lock_timeout = 300" : "PRAGMA busy_timeout = 300");
    const auto other = db.open();
    ASSERT_TRUE(other);
    vantix::test::Exec(*other, postgres ? "BEGIN" : "BEGIN IMMEDIATE");
    if (postgres)
        vantix::test::Exec(*other, "SELECT 1 FROM \"Data\" FOR UPDATE");
    const CardWriteResult delivered = MarkCardsDelivered(*c, {cilla, adam, bert}, QDate(2025, 3, 1));
    const CardWriteResult produced = MarkCardsProduced(*c, {ready1, ready2, ready3}, QDate(2025, 3, 1));
    vantix::test::Exec(*other, "ROLLBACK");
    for (const CardWriteResult &result : {delivered, produced}) {
        EXPECT_EQ(result.written, 0);
        EXPECT_EQ(result.failed, 3);
        EXPECT_EQ(result.lastError, vantix::database::LockWaitText());
        EXPECT_EQ(CardWriteFailureText(result),
                  QStringLiteral("3 av 3 kort kunde inte sparas.\r\n\r\nEn annan arbetsstation höll uppgifterna "
                                 "låsta i mer än 5 sekunder (till exempel under en import). Försök igen om en stund."));
    }
    for (const qint64 id : {cilla, adam, bert})
        EXPECT_EQ(column(id, "Delivered"), QString());
    for (const qint64 id : {ready1, ready2, ready3})
        EXPECT_EQ(column(id, "Status"), QStringLiteral("2"));
}

// A delivery that failed beside another workstation's lock keeps the
// user's marks, so that it can be tried again once the lock is gone.
TEST_P(CardBatchTest, DeliveryMarksStayAfterARecordingThatFailedBesideALock)
{
    DeliveryDialog dialog(card);
    ASSERT_TRUE(dialog.openCards());
    dialog.preselect(-1);
    dialog.grid().clickRow(0, false, false); // Cilla
    dialog.grid().clickRow(2, false, true);  // Bert
    const bool postgres = GetParam() == vantix::test::Engine::PostgreSql;
    vantix::test::Exec(*c, postgres ? "SET lock_timeout = 200" : "PRAGMA busy_timeout = 200");
    {
        const auto other = db.open();
        ASSERT_TRUE(other);
        vantix::test::Exec(*other, postgres ? "BEGIN" : "BEGIN IMMEDIATE");
        if (postgres)
            vantix::test::Exec(*other, "SELECT 1 FROM \"Data\" FOR UPDATE");
        EXPECT_FALSE(dialog.markDelivered());
        vantix::test::Exec(*other, "ROLLBACK");
    }
    EXPECT_TRUE(messages.lastText().startsWith(QStringLiteral("2 av 2 kort kunde inte sparas.")))
        << messages.lastText().toStdString();
    EXPECT_EQ(column(cilla, "Delivered"), QString());
    EXPECT_EQ(dialog.grid().markedCardIds(), (QList<qint64>{cilla, bert}));
    EXPECT_EQ(dialog.lvDS1->text(), QStringLiteral("2 markerade av 3"));

    ASSERT_TRUE(dialog.markDelivered());
    EXPECT_EQ(dialog.grid().keys(), QList<qint64>{adam});
    EXPECT_EQ(column(bert, "Delivered"), QStringLiteral("2025-03-07"));
}

TEST_P(CardBatchTest, PrintAllPrintsTheMarkedCardsAfterAResortAndMarksThePrintedOnesProduced)
{
    FakePrintJob job({ready2});
    PrintAllDialog dialog(card, 3);
    ASSERT_TRUE(dialog.openCards());
    EXPECT_EQ(dialog.grid().marks().count(), 3);
    // Rows Ruth, Per, Olle; mark Ruth and Per, then sort by name (Olle,
    // Per, Ruth): the marks follow the cards.
    dialog.grid().clickRow(0, false, false);
    dialog.grid().clickRow(1, false, true);
    dialog.grid().toggleSort(dialog.grid().columnIndex(QStringLiteral("ClientName")));
    EXPECT_EQ(dialog.grid().markedCardIds(), (QList<qint64>{ready2, ready1}));

    messages.answer(IdYes);
    dialog.printMarked();
    // Printed in the grid's order; Per's print fails.
    EXPECT_EQ(job.calls, (QList<qint64>{ready2, ready1}));
    EXPECT_EQ(job.modes, (QStringList{"2/3/0", "2/3/0"}));
    EXPECT_EQ(job.events, QStringList{QStringLiteral("6:%1:0").arg(ready1)});
    ASSERT_FALSE(messages.shown().empty());
    EXPECT_EQ(messages.shown().back().text,
              QStringLiteral("Vill du ändra status på de 1 utskrivna tillstånden till tillverkade?"));
    EXPECT_EQ(column(ready1, "Status"), QStringLiteral("1"));
    EXPECT_EQ(column(ready1, "Printed"), QStringLiteral("2025-03-07"));
    EXPECT_EQ(column(ready2, "Status"), QStringLiteral("2"));
    EXPECT_EQ(column(ready3, "Status"), QStringLiteral("2"));
}

TEST_P(CardBatchTest, AnsweredNoThePrintedCardsKeepTheirStatusButWereRaised)
{
    FakePrintJob job;
    PrintAllDialog dialog(card, 1);
    ASSERT_TRUE(dialog.openCards());
    messages.answer(IdNo);
    dialog.printMarked();
    EXPECT_EQ(job.calls, (QList<qint64>{ready1, ready2, ready3}));
    EXPECT_EQ(job.events.size(), 3);
    for (qint64 id : {ready1, ready2, ready3})
        EXPECT_EQ(column(id, "Status"), QStringLiteral("2"));
}

TEST_P(CardBatchTest, WithoutAPrintJobPrintAllSaysSoAndPrintsNothing)
{
    SetCardEventRaiser({});
    const PrintAllResult result = PrintCards(*c, {ready1}, 0);
    EXPECT_FALSE(result.available);
    EXPECT_TRUE(result.printed.isEmpty());
    EXPECT_FALSE(PrintAllReadyForProduction(0));
    EXPECT_EQ(messages.lastText(), PrintingNotAvailableText());
    EXPECT_EQ(column(ready1, "Status"), QStringLiteral("2"));
}

TEST_P(CardBatchTest, NoCardReadyGivesAnEmptyGridAndOkPrintsNothingAndAsksNothing)
{
    Exec(*c, QStringLiteral("UPDATE \"Data\" SET \"Status\" = 1 WHERE \"Status\" = 2"));
    FakePrintJob job;
    PrintAllDialog dialog(card, 0);
    ASSERT_TRUE(dialog.openCards());
    EXPECT_EQ(dialog.grid().rowCount(), 0);
    dialog.printMarked();
    EXPECT_TRUE(job.calls.isEmpty());
    EXPECT_TRUE(messages.shown().empty());
}

TEST_P(CardBatchTest, ArchiveFiguresTakeTheGroupAsAValueIgnoringCaseNeverAsAPattern)
{
    addCard({{"PersonID", 20}, {"Group", "O'Brien Arkiv"}, {"Status", 4}, {"ValidTo", QDate(2020, 5, 1)}});
    addCard({{"PersonID", 20}, {"Group", "o'brien arkiv"}, {"Status", 4}, {"ValidTo", QDate(2022, 6, 30)}});
    addCard({{"PersonID", 21}, {"Group", "O'Brien Arkiv"}, {"Status", 4}, {"ValidTo", QDate(2021, 1, 1)}});
    addCard({{"PersonID", 22}, {"Group", "O'Brien Arkivet"}, {"Status", 4}, {"ValidTo", QDate(2019, 1, 1)}});
    const ArchiveStatistics s = ReadArchiveStatistics(card, QStringLiteral("O'BRIEN ARKIV"));
    EXPECT_EQ(s.cards, 3);
    EXPECT_EQ(s.persons, 2);
    EXPECT_EQ(s.validToMin, QStringLiteral("2020-05-01"));
    EXPECT_EQ(s.validToMax, QStringLiteral("2022-06-30"));
    // A pattern character is only a character.
    EXPECT_EQ(ReadArchiveStatistics(card, QStringLiteral("O'Brien%")).cards, 0);
}


// Row n is the n-th key: marks, Shift ranges and the count mean rows of
// the grid's order over every page, read or not; a sort reads the keys
// again in the new order and the marks stay on their cards.
TEST_P(CardBatchTest, TheGridOverMoreCardsThanAPageMarksAndSortsByKey)
{
    const QList<qint64> many = addMany(1);
    DeliveryDialog dialog(card);
    CardBatchGrid &grid = dialog.grid();
    grid.setPaging(kPageRows, kPagesKept);
    ASSERT_TRUE(dialog.openCards());
    dialog.preselect(-1);
    EXPECT_EQ(dialog.lvDS1->text(), QStringLiteral("33 markerade av 33"));
    EXPECT_EQ(grid.keys(), (QList<qint64>{cilla, adam, bert} + many));

    grid.clickRow(3, false, false);
    grid.clickRow(29, true, false);
    EXPECT_EQ(grid.markedCardIds(), many.mid(0, 27));
    EXPECT_EQ(dialog.lvDS1->text(), QStringLiteral("27 markerade av 33"));
    // A page shown is read by key: the last row is the last card.
    const int name = grid.columnIndex(QStringLiteral("ClientName"));
    EXPECT_EQ(grid.text(32, name), QStringLiteral("Namn 70"));
    EXPECT_LE(grid.model().heldRows(), kPageRows * kPagesKept);

    // By name: Adam, Bert, Cilla, Namn 70 ... Namn 99 (the last card first).
    QList<qint64> byName{adam, bert, cilla};
    for (qsizetype i = many.size() - 1; i >= 0; --i)
        byName << many[i];
    grid.toggleSort(name);
    EXPECT_EQ(grid.keys(), byName);
    EXPECT_EQ(grid.text(3, name), QStringLiteral("Namn 70"));
    QList<qint64> marked = many.mid(0, 27);
    std::reverse(marked.begin(), marked.end());
    EXPECT_EQ(grid.markedCardIds(), marked);
    EXPECT_EQ(dialog.lvDS1->text(), QStringLiteral("27 markerade av 33"));
    grid.toggleSort(name);
    std::reverse(byName.begin(), byName.end());
    EXPECT_EQ(grid.keys(), byName);
    EXPECT_EQ(grid.text(0, name), QStringLiteral("Namn 99"));
    grid.clickRow(30, false, false);
    grid.clickRow(32, true, false);
    EXPECT_EQ(grid.markedCardIds(), (QList<qint64>{cilla, bert, adam}));

    // A double click marks every card of the value, ignoring case, on
    // pages never read as well.
    QList<qint64> teamA; // in the grid's order, by name descending
    for (qsizetype i = 0; i < many.size(); i += 3)
        teamA << many[i];
    grid.doubleClickCell(int(byName.indexOf(many[0])), grid.columnIndex(QStringLiteral("Group")));
    EXPECT_EQ(grid.markedCardIds(), teamA);
    EXPECT_EQ(dialog.lvDS1->text(), QStringLiteral("10 markerade av 33"));
}

// A re-sort whose keys cannot be read (another workstation holds the table,
// or the server is gone) leaves the rows, their order, marks and current
// row as they were, and tells what could not be read and why; the next
// click sorts as the first would have.
TEST_P(CardBatchTest, AResortThatCannotBeReadKeepsTheRowsAndTheirMarks)
{
    const bool postgres = GetParam() == vantix::test::Engine::PostgreSql;
    const QList<qint64> many = addMany(1);
    DeliveryDialog dialog(card);
    CardBatchGrid &grid = dialog.grid();
    grid.setPaging(kPageRows, kPagesKept);
    ASSERT_TRUE(dialog.openCards());
    dialog.preselect(-1);
    grid.clickRow(4, false, false);
    grid.clickRow(9, true, false);
    grid.clickRow(20, false, true);
    grid.setCurrentRow(7);
    const QList<qint64> keys = grid.keys();
    const QList<qint64> marked = grid.markedCardIds();
    const int name = grid.columnIndex(QStringLiteral("ClientName"));
    struct Case
    {
        const char *what;
        QString told;
    };
    std::vector<Case> cases{{"held", QStringLiteral("En annan arbetsstation höll uppgifterna låsta")}};
    if (postgres)
        cases.push_back({"server lost", vantix::database::ConnectionLostText()});
    for (const Case &failure : cases) {
        SCOPED_TRACE(failure.what);
        const std::size_t before = messages.shown().size();
        const bool held = QLatin1String(failure.what) == QLatin1String("held");
        std::unique_ptr<vantix::database::DbConnection> other;
        std::optional<vantix::database::ShortLockWait> wait;
        if (held) {
            wait.emplace(*c, 200);
            other = db.open();
            ASSERT_TRUE(other);
            Exec(*other, postgres ? "BEGIN" : "BEGIN EXCLUSIVE");
            if (postgres)
                Exec(*other, "LOCK TABLE \"Data\" IN ACCESS EXCLUSIVE MODE");
        } else {
            QSqlQuery pid(c->database());
            ASSERT_TRUE(pid.exec("SELECT pg_backend_pid()") && pid.next());
            other = db.open();
            Exec(*other, "SELECT pg_terminate_backend(?)", {pid.value(0)});
        }
        grid.toggleSort(name);
        if (held)
            Exec(*other, "ROLLBACK");
        EXPECT_EQ(grid.keys(), keys);
        EXPECT_EQ(grid.markedCardIds(), marked);
        EXPECT_EQ(dialog.lvDS1->text(), QStringLiteral("7 markerade av 33"));
        EXPECT_EQ(grid.currentRow(), 7);
        ASSERT_EQ(messages.shown().size(), before + 1);
        const QString told = messages.lastText();
        EXPECT_TRUE(told.startsWith(QStringLiteral("Korten kunde inte läsas i den nya ordningen; listan är som den "
                                                   "var.\r\n\r\n")))
            << told.toStdString();
        EXPECT_TRUE(told.contains(failure.told)) << told.toStdString();
        if (held) {
            EXPECT_EQ(grid.text(32, name), QStringLiteral("Namn 70"));
        }
    }
    if (postgres)
        return; // the connection is gone
    // The lock gone, the first click sorts ascending.
    grid.toggleSort(name);
    QList<qint64> byName{adam, bert, cilla};
    for (qsizetype i = many.size() - 1; i >= 0; --i)
        byName << many[i];
    EXPECT_EQ(grid.keys(), byName);
    EXPECT_EQ(grid.markedCardIds().size(), marked.size());
}

// Names that differ only in case tie, on both engines, and the CardID
// decides between them; Å Ä Ö come after Z.
// The names sorted as both engines sort them: case ignored, å ä ö after z,
// blanks and digits before letters, the empty text and none first; names
// differing only in case tie and the CardID decides.
TEST_P(CardBatchTest, NamesDifferingOnlyInCaseTieAndTheCardIdDecides)
{
    const auto add = [this](int person, const QVariant &name) {
        return addCard({{"PersonID", person}, {"ClientName", name}, {"Status", 1}});
    };
    const QVariant none(QMetaType(QMetaType::QString));
    const qint64 anna1 = add(11, "Anna"), anna2 = add(12, "anna"), anna3 = add(13, "ANNA");
    const qint64 asa1 = add(14, "åsa"), asa2 = add(15, "Åsa"), zorro = add(16, "zorro");
    const qint64 orjan1 = add(17, "ÖRJAN"), arla1 = add(18, "Ärla"), orjan2 = add(19, "örjan");
    const qint64 arla2 = add(20, "ärla"), zorro2 = add(21, "Zorro"), empty = add(22, "");
    const qint64 null1 = add(23, none), blankEva = add(24, " Eva"), ten = add(25, "10");
    const qint64 nine = add(26, "9"), twoBo = add(27, "2 Bo"), eva1 = add(28, "eva");
    const qint64 evBlank = add(29, "Ev a"), eva2 = add(30, "EVA"), evaBlank = add(31, "Eva ");
    const qint64 null2 = add(32, none);
    DeliveryDialog dialog(card);
    CardBatchGrid &grid = dialog.grid();
    ASSERT_TRUE(dialog.openCards());
    const int name = grid.columnIndex(QStringLiteral("ClientName"));
    QList<qint64> ascending{null1, null2, empty, blankEva, ten, twoBo, nine, adam, anna1, anna2, anna3,
                            bert, cilla, evBlank, eva1, eva2, evaBlank, zorro, zorro2, asa1, asa2,
                            arla1, arla2, orjan1, orjan2};
    grid.toggleSort(name);
    EXPECT_EQ(grid.keys(), ascending);
    grid.toggleSort(name);
    std::reverse(ascending.begin(), ascending.end());
    EXPECT_EQ(grid.keys(), ascending);
    EXPECT_EQ(messages.shown().size(), 0u);
}

// "Markera alla", "Markera ingen" and a Shift range over the sorted grid:
// the range's cards are printed, as many as it holds, in the grid's order.
TEST_P(CardBatchTest, PrintAllOverMoreCardsThanAPagePrintsTheRangesCardsInTheGridsOrder)
{
    addMany(2);
    FakePrintJob job;
    PrintAllDialog dialog(card, 0);
    CardBatchGrid &grid = dialog.grid();
    grid.setPaging(kPageRows, kPagesKept);
    ASSERT_TRUE(dialog.openCards());
    EXPECT_EQ(dialog.lvDS1->text(), QStringLiteral("33 markerade av 33"));
    dialog.btMarkNone->click();
    EXPECT_EQ(dialog.lvDS1->text(), QStringLiteral("0 markerade av 33"));
    dialog.btMarkAll->click();
    EXPECT_EQ(grid.markedCardIds(), grid.keys());
    grid.toggleSort(grid.columnIndex(QStringLiteral("ClientName")));
    grid.clickRow(10, false, false);
    grid.clickRow(20, true, false);
    EXPECT_EQ(dialog.lvDS1->text(), QStringLiteral("11 markerade av 33"));
    messages.answer(IdNo);
    dialog.printMarked();
    EXPECT_EQ(job.calls, grid.keys().mid(10, 11));
}

// The delivered cards leave the list without the query being run again: a
// card that came since does not show, and the rows left are read by key.
TEST_P(CardBatchTest, ARecordingTakesItsCardsOutOfTheGridWithoutReadingTheQueryAgain)
{
    const QList<qint64> many = addMany(1);
    DeliveryDialog dialog(card);
    CardBatchGrid &grid = dialog.grid();
    grid.setPaging(kPageRows, kPagesKept);
    ASSERT_TRUE(dialog.openCards());
    grid.clickRow(5, false, false);
    grid.clickRow(7, true, false);
    grid.setCurrentRow(6);
    const qint64 later = addCard({{"PersonID", 200}, {"ClientName", "Senare"}, {"Status", 1}});
    const qint64 reads = grid.queryReads();

    ASSERT_TRUE(dialog.markDelivered());
    for (const qint64 id : many.mid(2, 3))
        EXPECT_EQ(column(id, "Delivered"), QStringLiteral("2025-03-07"));
    EXPECT_EQ(grid.keys(), (QList<qint64>{cilla, adam, bert} + many.mid(0, 2) + many.mid(5)));
    EXPECT_FALSE(grid.keys().contains(later));
    EXPECT_EQ(grid.queryReads(), reads);
    // The row current afterwards, the seventh, is marked as by a plain click.
    EXPECT_EQ(grid.markedCardIds(), QList<qint64>{many[6]});
    EXPECT_EQ(dialog.lvDS1->text(), QStringLiteral("1 markerade av 30"));
    EXPECT_EQ(grid.text(29, grid.columnIndex(QStringLiteral("ClientName"))), QStringLiteral("Namn 70"));
}

// Beside another workstation's lock the failure is told at once, without
// the query read again; the cards written leave the grid and the others
// keep their marks. PostgreSQL locks two of the cards, SQLite the file.
TEST_P(CardBatchTest, ARecordingBesideAHeldLockIsToldAndKeepsTheMarksOfTheCardsNotWritten)
{
    const bool postgres = GetParam() == vantix::test::Engine::PostgreSql;
    const QList<qint64> many = addMany(1);
    DeliveryDialog dialog(card);
    CardBatchGrid &grid = dialog.grid();
    grid.setPaging(kPageRows, kPagesKept);
    ASSERT_TRUE(dialog.openCards());
    grid.clickRow(2, false, false);
    grid.clickRow(9, true, false); // Bert and the first seven of the thirty
    const qint64 later = addCard({{"PersonID", 200}, {"ClientName", "Senare"}, {"Status", 1}});
    const qint64 reads = grid.queryReads();
    vantix::test::Exec(*c, postgres ? "SET lock_timeout = 200" : "PRAGMA busy_timeout = 200");
    {
        const auto other = db.open();
        ASSERT_TRUE(other);
        vantix::test::Exec(*other, postgres ? "BEGIN" : "BEGIN IMMEDIATE");
        if (postgres)
            vantix::test::Exec(*other, QStringLiteral("SELECT 1 FROM \"Data\" WHERE \"CardID\" IN (%1, %2) FOR UPDATE")
                                           .arg(many[1])
                                           .arg(many[5]));
        EXPECT_EQ(dialog.markDelivered(), postgres);
        EXPECT_TRUE(messages.lastText().startsWith(postgres ? QStringLiteral("2 av 8 kort kunde inte sparas.")
                                                            : QStringLiteral("8 av 8 kort kunde inte sparas.")))
            << messages.lastText().toStdString();
        vantix::test::Exec(*other, "ROLLBACK");
    }
    EXPECT_EQ(grid.queryReads(), reads);
    EXPECT_FALSE(grid.keys().contains(later));
    const QList<qint64> notWritten = postgres ? QList<qint64>{many[1], many[5]} : QList<qint64>{bert} + many.mid(0, 7);
    EXPECT_EQ(grid.markedCardIds(), notWritten);
    EXPECT_EQ(grid.rowCount(), postgres ? 27 : 33);
    for (const qint64 id : QList<qint64>{bert} + many.mid(0, 7))
        EXPECT_EQ(column(id, "Delivered"), notWritten.contains(id) ? QString() : QStringLiteral("2025-03-07"));
}

INSTANTIATE_ON_ENGINES(CardBatchTest);

TEST(CardStatusPicture, FramesAndMarkFollowStatusDatesAndProjectSettings)
{
    const QDate today(2025, 3, 7);
    struct Case
    {
        StatusFacts card;
        bool delivery, invoice;
        int icon;
        QList<int> frames;
        bool mark;
    } cases[] = {
        {{0, {}, false, false}, false, false, 2, {1}, false},
        {{2, {}, false, false}, true, true, 2, {}, false},
        {{1, QDate(2025, 3, 6), true, true}, false, false, 1, {3}, false},
        {{1, QDate(2025, 3, 7), false, false}, true, false, 1, {1}, false},
        {{1, QDate(2026, 1, 1), true, false}, true, true, 1, {1}, true},
        {{1, QDate(2026, 1, 1), true, true}, true, true, 1, {}, false},
        {{1, QDate(2026, 1, 1), false, false}, false, true, 1, {1}, false},
        {{1, QDate(2024, 1, 1), false, true}, true, true, 1, {3, 1}, false},
    };
    for (const Case &c : cases) {
        const StatusPicture p = StatusPictureFor(c.card, c.delivery, c.invoice, today);
        EXPECT_EQ(p.icon, c.icon) << c.card.status;
        EXPECT_EQ(p.frames, c.frames) << c.card.status << " " << c.card.validTo.toString().toStdString();
        EXPECT_EQ(p.deliveredNotInvoiced, c.mark) << c.card.status;
    }
}

} // namespace
