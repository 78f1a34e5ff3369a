// The keyed page model over the register: the keys read once in the grid's
// order, the rows a page at a time by key, marks kept by key through a
// re-sort, and a page that cannot be read beside another workstation's
// lock or a lost server.
#include "database/connection/db_connection.h"
#include "database/grid_pages/keyed_page_model.h"
#include "tests/database/card_db_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <set>

using namespace vantix::database;
using vantix::test::CardDbTest;
using vantix::test::Engine;
using vantix::test::Exec;

namespace {

constexpr int kPageSize = 7;
constexpr int kMaxPages = 3;
constexpr int kCards = 50;

const QString kLockWords = QStringLiteral("En annan arbetsstation höll uppgifterna låsta");

class KeyedPageModelTest : public CardDbTest
{
protected:
    void SetUp() override
    {
        CardDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Ties and NULLs among the names, so that only the key makes the
        // order total.
        const char *names[] = {"Berg", "berg", "Åström", "Ek", "Bo"};
        ASSERT_TRUE(c->database().transaction());
        for (int i = 0; i < kCards; ++i)
            addCard({{"PersonID", 100 + i},
                     {"ClientName", i % 9 == 4 ? QVariant(QMetaType(QMetaType::QString)) : QVariant(names[i % 5])},
                     {"Group", QStringLiteral("G%1").arg(i % 4)}});
        ASSERT_TRUE(c->database().commit());
        model.setPaging(kPageSize, kMaxPages);
    }

    // The statement over "Data" in the order of the name (ascending or
    // descending), then the key.
    KeyedQuery query(bool descending) const
    {
        const QString dir = descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
        return {QStringLiteral("\"CardID\", \"ClientName\", \"Group\""),
                QStringLiteral("\"Data\""),
                {QStringLiteral("\"PersonID\" >= ?"), {100}, {}},
                c->dialect().orderTerm(c->dialect().textSortExpr(QStringLiteral("\"ClientName\"")), descending) +
                    QStringLiteral(", \"CardID\"") + dir,
                QStringLiteral("\"CardID\""),
                QStringLiteral("CardID")};
    }

    // Every row of the whole statement read at once, as text.
    QStringList plainRows(const KeyedQuery &q) const
    {
        const SqlFragment sql = q.statement();
        QSqlQuery read(c->database());
        read.prepare(sql.text);
        for (const QVariant &v : sql.values)
            read.addBindValue(v);
        EXPECT_TRUE(read.exec()) << read.lastError().text().toStdString();
        QStringList rows;
        while (read.next())
            rows << read.value(0).toString() + QLatin1Char('|') + read.value(1).toString() + QLatin1Char('|') +
                        read.value(2).toString();
        return rows;
    }
    QString shownRow(int row) const
    {
        return model.index(row, 0).data().toString() + QLatin1Char('|') + model.index(row, 1).data().toString() +
               QLatin1Char('|') + model.index(row, 2).data().toString();
    }

    // Another workstation holding "Data" so that no page of it can be read.
    std::unique_ptr<DbConnection> holdTable()
    {
        auto other = db.open();
        if (!other)
            return other;
        if (GetParam() == Engine::PostgreSql) {
            Exec(*other, "BEGIN");
            Exec(*other, "LOCK TABLE \"Data\" IN ACCESS EXCLUSIVE MODE");
        } else {
            Exec(*other, "BEGIN EXCLUSIVE");
        }
        return other;
    }

    KeyedPageModel model;
};

TEST_P(KeyedPageModelTest, KeysAreReadOnceInTheGridsOrderAndRowsAPageAtATimeByKey)
{
    for (const bool descending : {false, true}) {
        SCOPED_TRACE(descending ? "descending" : "ascending");
        const KeyedQuery q = query(descending);
        ASSERT_TRUE(model.setQuery(*c, q)) << model.queryError().text().toStdString();
        const QStringList expected = plainRows(q);
        ASSERT_EQ(model.rowCount(), kCards);
        ASSERT_EQ(expected.size(), kCards);
        // The key of a row and the row of a key come from the keys alone.
        const qint64 readBefore = model.rowsRead();
        for (int row = 0; row < kCards; ++row) {
            const qint64 key = expected[row].section(QLatin1Char('|'), 0, 0).toLongLong();
            EXPECT_EQ(model.keyAt(row), key) << row;
            EXPECT_EQ(model.rowOfKey(key), row) << row;
        }
        EXPECT_EQ(model.keyAt(kCards), -1);
        EXPECT_EQ(model.rowOfKey(-5), -1);
        EXPECT_EQ(model.rowsRead(), readBefore) << "no row read for a key";
        // Down, up and in jumps, the shown rows are those of the plain
        // statement, and no more pages are held than allowed.
        for (const int step : {1, -1, 17}) {
            model.setPaging(kPageSize, kMaxPages);
            for (int i = 0; i < kCards; ++i) {
                const int row = step == 1 ? i : step == -1 ? kCards - 1 - i : (i * step + 3) % kCards;
                ASSERT_EQ(shownRow(row), expected[row]) << "row " << row;
                ASSERT_LE(model.heldRows(), kPageSize * kMaxPages);
            }
        }
    }
}

TEST_P(KeyedPageModelTest, MarksStayOnTheirKeysThroughAResort)
{
    RowMarks marks;
    model.setMarks(&marks);
    ASSERT_TRUE(model.setQuery(*c, query(false)));
    ASSERT_EQ(marks.rows(), model.keys());
    // A Shift range over three pages, and one more row with Ctrl.
    marks.click(3, false, false);
    marks.click(20, true, false);
    marks.click(41, false, true);
    std::set<qint64> marked;
    for (int row = 3; row <= 20; ++row)
        marked.insert(model.keyAt(row));
    marked.insert(model.keyAt(41));
    ASSERT_EQ(marks.count(), int(marked.size()));

    ASSERT_TRUE(model.setQuery(*c, query(true)));
    EXPECT_NE(model.keyAt(3), *marked.begin());
    const QList<qint64> kept = marks.markedKeys();
    EXPECT_EQ(std::set<qint64>(kept.cbegin(), kept.cend()), marked);
    for (int row = 0; row < kCards; ++row) {
        const bool on = marked.count(model.keyAt(row)) > 0;
        EXPECT_EQ(marks.isMarked(row), on) << row;
        EXPECT_EQ(model.index(row, 1).data(Qt::BackgroundRole).isValid(), on) << row;
    }
    // The keys in the new order, as the marks list them.
    QList<qint64> inOrder;
    for (int row = 0; row < kCards; ++row)
        if (marked.count(model.keyAt(row)))
            inOrder << model.keyAt(row);
    EXPECT_EQ(kept, inOrder);
}

// A recording takes its cards out of the grid without the query run
// again: the other rows keep their order and marks, each showing its own
// card; a few runs of rows and rows scattered over the whole grid alike.
TEST_P(KeyedPageModelTest, RowsTakenOutByKeyLeaveTheOthersInOrderWithTheirMarks)
{
    ASSERT_TRUE(c->database().transaction());
    for (int i = kCards; i < 3 * kCards; ++i)
        addCard({{"PersonID", 100 + i}, {"ClientName", QStringLiteral("Nr %1").arg(i)}});
    ASSERT_TRUE(c->database().commit());
    for (const bool scattered : {false, true}) {
        SCOPED_TRACE(scattered ? "every other row" : "a run and two rows");
        RowMarks marks;
        model.setMarks(&marks);
        const KeyedQuery q = query(false);
        ASSERT_TRUE(model.setQuery(*c, q));
        const QStringList all = plainRows(q);
        ASSERT_EQ(model.rowCount(), 3 * kCards);
        std::set<int> out;
        if (scattered)
            for (int row = 1; row < 3 * kCards; row += 2)
                out.insert(row);
        else
            out = {0, 10, 11, 12, 13, 14, 15, 16, 17, 60, 3 * kCards - 1};
        QList<qint64> taken;
        for (const int row : out)
            taken << model.keyAt(row);
        taken << 999999; // not listed: nothing
        // Marks on rows 2, 10 and 40, one of them taken out.
        marks.click(2, false, false);
        marks.click(10, false, true);
        marks.click(40, false, true);
        const QList<qint64> markedKeys{model.keyAt(2), model.keyAt(10), model.keyAt(40)};
        (void)model.index(100, 1).data(); // a page held before

        QSignalSpy resets(&model, &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsAboutToBeRemoved);
        model.removeKeys(taken);
        EXPECT_EQ(resets.count(), 0) << "taken out as removed rows, not a new model";
        // A run at a time: the eleven rows of the first case are four runs.
        EXPECT_EQ(removed.count(), scattered ? int(out.size()) : 4);
        QStringList left;
        for (int row = 0; row < 3 * kCards; ++row)
            if (!out.count(row))
                left << all[row];
        ASSERT_EQ(model.rowCount(), left.size());
        ASSERT_EQ(model.keys().size(), left.size());
        for (int row = 0; row < left.size(); ++row)
            ASSERT_EQ(shownRow(row), left[row]) << row;
        QList<qint64> markedNow; // still listed, in row order
        for (const qint64 key : markedKeys)
            if (model.rowOfKey(key) >= 0)
                markedNow << key;
        EXPECT_EQ(markedNow.size(), scattered ? 3 : 2);
        EXPECT_EQ(marks.markedKeys(), markedNow);
        for (int row = 0; row < model.rowCount(); ++row)
            EXPECT_EQ(marks.isMarked(row), markedNow.contains(model.keyAt(row))) << row;
        EXPECT_EQ(model.rowOfKey(taken.front()), -1);
        // The anchor of the plain click (row 2's card) stays on its card:
        // a Shift click marks from there.
        const int anchorRow = model.rowOfKey(markedKeys[0]);
        ASSERT_GE(anchorRow, 0);
        marks.click(anchorRow + 3, true, false);
        EXPECT_EQ(marks.markedRows(), (QList<int>{anchorRow, anchorRow + 1, anchorRow + 2, anchorRow + 3}));
        model.setMarks(nullptr);
    }
}

// Marks set by key (a double click's equal values) after a recording took
// rows out in many runs land on their cards' rows, and the key index they
// are looked up in is sorted at most once for the recording, not once a
// run or a key.
TEST_P(KeyedPageModelTest, MarksByKeyAfterATakeOutFindTheirRowsWithOneSortOfTheKeys)
{
    RowMarks marks;
    model.setMarks(&marks);
    ASSERT_TRUE(model.setQuery(*c, query(false)));
    ASSERT_TRUE(marks.markKey(model.keyAt(5)));
    const int sortsBefore = marks.keyIndexSorts();
    ASSERT_EQ(sortsBefore, 1);
    marks.clear();
    for (int recording = 0; recording < 2; ++recording) {
        SCOPED_TRACE(recording);
        // Every third row out: many runs of one row.
        QList<qint64> taken;
        for (int row = recording; row < model.rowCount(); row += 3)
            taken << model.keyAt(row);
        model.removeKeys(taken);
        QList<qint64> wanted;
        for (int row = 1; row < model.rowCount(); row += 4)
            wanted << model.keyAt(row);
        for (const qint64 key : wanted)
            ASSERT_TRUE(marks.markKey(key)) << key;
        EXPECT_FALSE(marks.markKey(taken.front()));
        EXPECT_EQ(marks.markedKeys(), wanted);
        for (int row = 0; row < model.rowCount(); ++row)
            EXPECT_EQ(marks.isMarked(row), wanted.contains(model.keyAt(row))) << row;
        EXPECT_EQ(marks.keyIndexSorts(), sortsBefore + recording + 1);
        marks.clear();
    }
    model.setMarks(nullptr);
}

// A card deleted after the keys were read: the next read of its page finds
// it gone and says so, its row shows "(borttaget)" in every column until
// the owner takes it out; a key marked gone by the owner the same. A key
// not listed is no row gone.
TEST_P(KeyedPageModelTest, ARowWhoseCardIsGoneShowsSoUntilItIsTakenOut)
{
    ASSERT_TRUE(model.setQuery(*c, query(false)));
    const qint64 deleted = model.keyAt(kPageSize + 2);
    const qint64 cached = model.keyAt(1);
    Exec(*c, QStringLiteral("DELETE FROM \"Data\" WHERE \"CardID\" IN (?, ?)"), {deleted, cached});
    QSignalSpy gone(&model, &KeyedPageModel::rowsGone);
    // The first page was read with the keys: its row keeps its values.
    EXPECT_EQ(model.index(1, 0).data().toLongLong(), cached);
    EXPECT_FALSE(model.isRowGone(1));
    EXPECT_EQ(gone.count(), 0);

    for (int column = 0; column < model.columnCount(); ++column)
        EXPECT_EQ(model.index(kPageSize + 2, column).data().toString(), QStringLiteral("(borttaget)")) << column;
    EXPECT_EQ(gone.count(), 1);
    EXPECT_TRUE(model.isRowGone(kPageSize + 2));
    EXPECT_EQ(model.index(kPageSize + 3, 0).data().toLongLong(), model.keyAt(kPageSize + 3));

    model.markGone(cached);
    model.markGone(999999);
    EXPECT_EQ(gone.count(), 2);
    EXPECT_EQ(model.index(1, 1).data().toString(), QStringLiteral("(borttaget)"));
    QList<qint64> keys = model.goneKeys();
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (QList<qint64>{std::min(deleted, cached), std::max(deleted, cached)}));

    model.removeKeys(model.goneKeys());
    EXPECT_EQ(model.rowCount(), kCards - 2);
    EXPECT_EQ(model.goneKeys(), QList<qint64>());
    for (int row = 0; row < model.rowCount(); ++row)
        EXPECT_EQ(model.index(row, 0).data().toLongLong(), model.keyAt(row)) << row;
}

// Another workstation deletes cards of the first page, read with the keys,
// while the view looks farther down; the page stays held in the cache, or
// (a card gone down there taken out by the owner) its rows are kept by key.
// When the first page comes into view again its cards gone are found gone
// and never show their old values; the rows still there are not read again.
TEST_P(KeyedPageModelTest, RowsHeldOfCardsDeletedElsewhereAreFoundGoneWhenShownAgain)
{
    const struct
    {
        const char *name;
        bool removalBetween;
    } cases[] = {
        {"held in its page", false},
        {"kept by key beside a removal", true},
    };
    for (const auto &c_ : cases) {
        SCOPED_TRACE(c_.name);
        ASSERT_TRUE(model.setQuery(*c, query(false)));
        const auto showRows = [&](int first) {
            model.setRowsInView(first, first + kPageSize - 1);
            for (int row = first; row < first + kPageSize; ++row)
                (void)shownRow(row);
        };
        showRows(0);
        QList<qint64> gone{model.keyAt(1), model.keyAt(2), model.keyAt(4)};
        const int farRow = 3 * kPageSize + 1;
        if (c_.removalBetween)
            gone << model.keyAt(farRow);
        auto other = db.open();
        ASSERT_TRUE(other);
        for (const qint64 key : gone)
            Exec(*other, QStringLiteral("DELETE FROM \"Data\" WHERE \"CardID\" = ?"), {key});

        showRows(3 * kPageSize);
        if (c_.removalBetween) {
            ASSERT_EQ(model.goneKeys(), QList<qint64>{gone.back()});
            model.removeKeys(model.goneKeys());
        }
        const qint64 readBefore = model.rowsRead();
        showRows(0);
        for (const int row : {1, 2, 4})
            EXPECT_EQ(model.index(row, 1).data().toString(), QStringLiteral("(borttaget)")) << row;
        QList<qint64> found = model.goneKeys();
        QList<qint64> held{gone[0], gone[1], gone[2]};
        std::sort(found.begin(), found.end());
        std::sort(held.begin(), held.end());
        EXPECT_EQ(found, held);
        EXPECT_EQ(model.rowsRead(), readBefore) << "the rows still there are not read again";

        // Taken out by the owner: the first page is the database's.
        model.removeKeys(model.goneKeys());
        const QStringList now = plainRows(query(false));
        ASSERT_EQ(model.rowCount(), now.size());
        for (int row = 0; row < kPageSize; ++row)
            EXPECT_EQ(shownRow(row), now[row]) << row;
        EXPECT_LT(model.rowsRead() - readBefore, kPageSize) << "only rows moved into the page are read";
    }
}

// Beside another workstation's lock a page is told once in the lock's
// words, its rows show as not read, a double click there is refused in the
// same words, marking goes on by key, and a read after the lock shows them.
TEST_P(KeyedPageModelTest, APageThatCannotBeReadIsToldOnceAndShownWhenReadLater)
{
    RowMarks marks;
    model.setMarks(&marks);
    model.setRetryWait(0);
    const KeyedQuery q = query(false);
    ASSERT_TRUE(model.setQuery(*c, q));
    const QStringList expected = plainRows(q);
    ASSERT_EQ(shownRow(0), expected[0]);
    const std::size_t before = messages.shown().size();
    {
        ShortLockWait shortWait(*c, 200);
        auto other = holdTable();
        ASSERT_TRUE(other);
        for (const int row : {15, 16, 20, 15}) {
            EXPECT_EQ(model.index(row, 1).data().toString(), PagedTableModel::NotReadText()) << row;
            EXPECT_EQ(model.index(row, 0).data().toString(), PagedTableModel::NotReadText()) << row;
            EXPECT_FALSE(model.isRowRead(row)) << row;
        }
        EXPECT_TRUE(model.isRowRead(0)) << "a page held stays shown";
        EXPECT_EQ(shownRow(0), expected[0]);
        EXPECT_EQ(messages.shown().size(), before) << "told after, never while the grid asks";
        QCoreApplication::processEvents();
        ASSERT_EQ(messages.shown().size(), before + 1) << "told once";
        const QString told = messages.lastText();
        EXPECT_TRUE(told.startsWith(kLockWords)) << told.toStdString();
        EXPECT_TRUE(model.record(16).value(QStringLiteral("ClientName")).isNull()) << "no value made up";

        // A double click over a row not read is refused in the same words.
        EXPECT_TRUE(model.refuseUnreadRow(16));
        ASSERT_EQ(messages.shown().size(), before + 2);
        EXPECT_TRUE(messages.lastText().startsWith(kLockWords)) << messages.lastText().toStdString();
        EXPECT_FALSE(model.refuseUnreadRow(0));
        EXPECT_EQ(messages.shown().size(), before + 2);

        // Marks are kept by key: the row's key needs no read.
        marks.click(16, false, false);
        EXPECT_EQ(marks.markedKeys(), QList<qint64>{expected[16].section(QLatin1Char('|'), 0, 0).toLongLong()});
        Exec(*other, "ROLLBACK");
    }
    // Read again, the rows show; nothing more was told.
    for (const int row : {15, 16, 20})
        EXPECT_EQ(shownRow(row), expected[row]) << row;
    EXPECT_TRUE(model.isRowRead(16));
    EXPECT_FALSE(model.refuseUnreadRow(16));
    EXPECT_EQ(messages.shown().size(), before + 2);
    EXPECT_EQ(marks.count(), 1);
}

// Until the retry wait has passed, the grid asking for the rows of a page
// that could not be read does not read it again.
TEST_P(KeyedPageModelTest, APageNotReadIsNotReadAgainBeforeTheRetryWait)
{
    const KeyedQuery q = query(false);
    ASSERT_TRUE(model.setQuery(*c, q));
    model.setRetryWait(60000);
    {
        ShortLockWait shortWait(*c, 200);
        auto other = holdTable();
        ASSERT_TRUE(other);
        EXPECT_EQ(model.index(30, 1).data().toString(), PagedTableModel::NotReadText());
        Exec(*other, "ROLLBACK");
    }
    const qint64 read = model.rowsRead();
    EXPECT_EQ(model.index(30, 1).data().toString(), PagedTableModel::NotReadText());
    EXPECT_EQ(model.rowsRead(), read);
    model.setRetryWait(0);
    EXPECT_EQ(shownRow(30), plainRows(q)[30]);
}

// A view that counts what was told while it painted.
class WatchedView : public QTableView
{
public:
    explicit WatchedView(const vantix::ScriptedMessages &messages)
        : m_messages(messages)
    {}
    std::size_t toldWhilePainting = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        const std::size_t before = m_messages.shown().size();
        QTableView::paintEvent(event);
        toldWhilePainting += m_messages.shown().size() - before;
    }

private:
    const vantix::ScriptedMessages &m_messages;
};

// The grid shown beside another workstation's lock, scrolled over pages not
// read: the connection's wait here is 1 second, the short wait 250 ms.
class UnreadPagesTest : public KeyedPageModelTest
{
protected:
    void showGrid(WatchedView &view)
    {
        ASSERT_TRUE(model.setQuery(*c, query(false)));
        view.setModel(&model);
        view.verticalHeader()->setDefaultSectionSize(20);
        view.resize(400, 20 * kPageSize);
        view.show();
        QCoreApplication::processEvents();
    }
    // Scrolls the first row of the page to the top and paints at once;
    // the milliseconds the paint took.
    qint64 showPage(WatchedView &view, int page)
    {
        view.verticalScrollBar()->setValue(page * kPageSize);
        QElapsedTimer t;
        t.start();
        view.viewport()->repaint();
        return t.elapsed();
    }
    std::vector<int> shownRows(WatchedView &view) const
    {
        std::vector<int> rows;
        for (int row = view.rowAt(0); row >= 0 && row <= view.rowAt(view.viewport()->height() - 1); ++row)
            rows.push_back(row);
        return rows;
    }
};

TEST_P(UnreadPagesTest, TheGridsMessageIsToldAfterThePaintNeverInsideIt)
{
    WatchedView view(messages);
    showGrid(view);
    const std::size_t before = messages.shown().size();
    ShortLockWait whole(*c, 1000);
    auto other = holdTable();
    ASSERT_TRUE(other);
    showPage(view, 3);
    QCoreApplication::processEvents();
    Exec(*other, "ROLLBACK");
    EXPECT_EQ(view.toldWhilePainting, 0u);
    ASSERT_EQ(messages.shown().size(), before + 1);
    EXPECT_TRUE(messages.lastText().startsWith(kLockWords)) << messages.lastText().toStdString();
}

TEST_P(UnreadPagesTest, PagesNotReadWaitTheShortWaitAndAreReadAgainWithoutAScroll)
{
    constexpr int kRetryMs = 1500;
    model.setRetryWait(kRetryMs);
    WatchedView view(messages);
    showGrid(view);
    const QStringList expected = plainRows(query(false));
    const std::size_t before = messages.shown().size();
    const PagedTableModel::PageReads readsBefore = model.pageReads();
    {
        ShortLockWait whole(*c, 1000);
        auto other = holdTable();
        ASSERT_TRUE(other);
        // The first page not read waits the whole wait; the next ones the
        // short wait each: the whole waits are counted page by page (how
        // long a page took is the machine's).
        EXPECT_GE(showPage(view, 1), 900);
        EXPECT_EQ(model.pageReads().failedWholeWait - readsBefore.failedWholeWait, 1);
        for (int page = 2; page <= 5; ++page) {
            showPage(view, page);
            EXPECT_EQ(model.pageReads().failedWholeWait - readsBefore.failedWholeWait, 1) << "page " << page;
        }
        EXPECT_EQ(model.pageReads().failedWholeWait - readsBefore.failedWholeWait, 1);
        EXPECT_GE(model.pageReads().shortWait - readsBefore.shortWait, 4);
        // Every column of a row shown says so, and nothing is read again
        // before the retry.
        const qint64 rowsRead = model.rowsRead();
        for (const int row : shownRows(view)) {
            for (int column = 0; column < model.columnCount(); ++column)
                EXPECT_EQ(model.index(row, column).data().toString(), PagedTableModel::NotReadText()) << row;
        }
        EXPECT_EQ(model.rowsRead(), rowsRead);
        QCoreApplication::processEvents();
        EXPECT_EQ(messages.shown().size(), before + 1) << "told once";
        // Told after the later pages' short waits, in the words of the
        // first page's, which waited the whole wait.
        EXPECT_EQ(messages.lastText(), LockWaitText(1000));

        // A retry while the lock is still held costs one short wait.
        const qint64 retries = model.pageReads().retries;
        QElapsedTimer t;
        t.start();
        while (model.pageReads().retries == retries && t.elapsed() < kRetryMs + 30000)
            QTest::qWait(50);
        EXPECT_EQ(model.pageReads().retries, retries + 1);
        EXPECT_EQ(model.pageReads().failedWholeWait - readsBefore.failedWholeWait, 1);
        Exec(*other, "ROLLBACK");
    }
    // Once the lock is gone, the rows shown are read again without a
    // scroll, at the next retry.
    const std::vector<int> shown = shownRows(view);
    ASSERT_FALSE(shown.empty());
    QElapsedTimer t;
    t.start();
    while (!model.isRowRead(shown.front()) && t.elapsed() < kRetryMs + 30000)
        QTest::qWait(50);
    for (const int row : shown) {
        EXPECT_TRUE(model.isRowRead(row)) << row;
        EXPECT_EQ(shownRow(row), expected[row]) << row;
    }
    EXPECT_EQ(messages.shown().size(), before + 1);
    EXPECT_EQ(view.toldWhilePainting, 0u);
}

INSTANTIATE_TEST_SUITE_P(Engines, UnreadPagesTest, testing::Values(Engine::Sqlite, Engine::PostgreSql),
                         vantix::test::EngineName);

TEST_P(KeyedPageModelTest, APageBeyondALostServerIsToldInTheLostConnectionsWords)
{
    if (GetParam() != Engine::PostgreSql)
        GTEST_SKIP() << "a database file has no server to lose";
    ASSERT_TRUE(model.setQuery(*c, query(false)));
    QSqlQuery pid(c->database());
    ASSERT_TRUE(pid.exec("SELECT pg_backend_pid()") && pid.next());
    auto other = db.open();
    Exec(*other, "SELECT pg_terminate_backend(?)", {pid.value(0)});
    const std::size_t before = messages.shown().size();
    EXPECT_EQ(model.index(40, 1).data().toString(), PagedTableModel::NotReadText());
    EXPECT_EQ(model.index(41, 1).data().toString(), PagedTableModel::NotReadText());
    QCoreApplication::processEvents();
    ASSERT_EQ(messages.shown().size(), before + 1);
    EXPECT_EQ(messages.lastText(), ConnectionLostText());
    EXPECT_TRUE(model.refuseUnreadRow(40));
    EXPECT_EQ(messages.lastText(), ConnectionLostText());
}

TEST_P(KeyedPageModelTest, AStatementThatFailsLeavesAnEmptyGridAndSaysWhy)
{
    KeyedQuery q = query(false);
    q.columns = QStringLiteral("no_such_column");
    EXPECT_FALSE(model.setQuery(*c, q));
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.keys().isEmpty());
    EXPECT_TRUE(model.queryError().isValid());
}

INSTANTIATE_TEST_SUITE_P(Engines, KeyedPageModelTest, testing::Values(Engine::Sqlite, Engine::PostgreSql),
                         vantix::test::EngineName);

} // namespace
