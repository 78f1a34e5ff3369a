/*
 * Checks that CardListModel's paged reading agrees with the plain statement. With 61 cards, pages
 * of 7 and at most 3 pages held, every row read in any visiting order and sort must give the
 * CardID that CardQuerySql yields when read at once. Other tests cover rowOfCard and cardIdAt,
 * which answer from the held keys without reading pages, LocateCard, and title-click sorting done
 * by the database. They also cover that paging emits no reset, layout or insert signals, that a
 * card deleted after a refresh leaves an empty row, and that a failing statement leaves an empty
 * list with queryError set.
 */
#include "database/card_list/card_filters.h"
#include "database/card_list/card_list_model.h"
#include "database/card_list/grid_columns.h"
#include "database/card_list/search_index.h"
#include "tests/database/card_db_fixture.h"
#include "tests/database/card_list/scanned_search.h"

#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>

#include <algorithm>
#include <optional>

using namespace vantix::database;
using vantix::test::CardDbTest;
using vantix::test::Exec;

namespace {

// 61 cards over pages of 7 make 9 pages, more than the 21 rows that 3 held pages allow, so walking
// the list must drop pages.
constexpr int kPageSize = 7;
constexpr int kMaxPages = 3;
constexpr int kCards = 61;

class CardListModelTest : public CardDbTest
{
protected:
    void SetUp() override
    {
        CardDbTest::SetUp();
        // Stops when the base fixture skipped or failed, because c is not usable then.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Without showAllRecords an unfiltered list is empty.
        card.showAllRecords = true;
        card.cardList().setPaging(kPageSize, kMaxPages);
        // Names with ties (also in case), NULLs among names, statuses and
        // dates, so every order needs the key to be total.
        const char *names[] = {"Anna Berg", "anna berg", "Örjan Åström", "Carl Ek", "Bo", "ANNA BERG"};
        // All 61 inserts go in one transaction.
        ASSERT_TRUE(c->database().transaction());
        for (int i = 0; i < kCards; ++i) {
            // PersonID 1000 + i/2 gives each person two cards, and every third card (i = 0, 3,
            // ..., 60) is in group "Stab".
            QVariantMap values{{"PersonID", 1000 + i / 2}, {"Group", i % 3 == 0 ? "Stab" : "Drift"}};
            // ClientName is NULL when i % 7 == 3: i = 3 has no name, while i = 9 takes names[3],
            // "Carl Ek".
            values["ClientName"] =
                i % 7 == 3 ? QVariant(QMetaType(QMetaType::QString)) : QVariant(names[i % 6]);
            // Status is NULL when i % 5 == 2; otherwise it is (i*7) % 4, for example i = 3 gives
            // 21 % 4 = 1.
            values["Status"] = i % 5 == 2 ? QVariant(QMetaType(QMetaType::Int)) : QVariant((i * 7) % 4);
            if (i % 4 != 1)
                values["ValidTo"] = QDate(2025, 1, 1).addDays((i * 13) % 9);
            const qint64 id = addCard(values);
            ids.push_back(id);
            // status mirrors the NULL rule above, so the test can work out the Status order by
            // itself.
            if (i % 5 != 2)
                status[id] = (i * 7) % 4;
        }
        ASSERT_TRUE(c->database().commit());
    }

    // The CardIDs of the whole statement read at once: the reference the
    // pages must agree with.
    std::vector<qint64> plainOrder(const SqlFragment &where = {})
    {
        const SqlFragment sql = card.CardQuerySql(where);
        QSqlQuery q(c->database());
        q.prepare(sql.text);
        for (const QVariant &v : sql.values)
            q.addBindValue(v);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        std::vector<qint64> order;
        while (q.next())
            order.push_back(q.record().value("CardID").toLongLong());
        return order;
    }

    // Goes through record(row), which may read a page, unlike cardIdAt.
    qint64 idAt(int row) { return card.cardList().record(row).value("CardID").toLongLong(); }

    std::vector<qint64> ids;
    std::map<qint64, int> status; // cards with a Status
};

// The visiting orders of a grid: down, up, jumps, and the end first.
std::vector<std::vector<int>> visits(int rows)
{
    // Four orders over all rows. For 61 rows, jumps (i*37 + 11) % 61 visits each row once because
    // 61 is prime: i = 0 gives 11, i = 1 gives 48. endFirst gives 60, then 59 down to 30, then 0
    // up to 29.
    std::vector<int> down(rows), up, jumps, endFirst;
    for (int i = 0; i < rows; ++i)
        down[i] = i;
    up.assign(down.rbegin(), down.rend());
    for (int i = 0; i < rows; ++i)
        jumps.push_back((i * 37 + 11) % rows);
    endFirst.push_back(rows - 1);
    for (int i = rows - 2; i >= rows / 2; --i)
        endFirst.push_back(i);
    for (int i = 0; i < rows / 2; ++i)
        endFirst.push_back(i);
    return {down, up, jumps, endFirst};
}

TEST_P(CardListModelTest, PagesReturnTheRowsOfThePlainOrderedQueryInEverySortOrder)
{
    CardListModel &list = card.cardList();
    for (const char *sort : {"", "ClientName", "ClientName DESC", "Status", "Status DESC", "ValidTo",
                             "ValidTo DESC", "CardID DESC"}) {
        SCOPED_TRACE(sort);
        card.fields().sortText = sort;
        ASSERT_TRUE(card.RefreshCardList()) << messages.lastText().toStdString();
        const std::vector<qint64> expected = plainOrder();
        ASSERT_EQ(list.rowCount(), kCards);
        ASSERT_EQ(int(expected.size()), kCards);
        for (const std::vector<int> &visit : visits(kCards)) {
            // Each visiting order starts with no page held, so its first read cannot use earlier
            // pages.
            card.cardList().setPaging(kPageSize, kMaxPages); // nothing held
            for (const int row : visit) {
                ASSERT_EQ(idAt(row), expected[size_t(row)]) << "row " << row;
                // However the rows are visited, no more than 21 rows may be held.
                ASSERT_LE(list.heldRows(), kPageSize * kMaxPages);
            }
        }
    }
}

TEST_P(CardListModelTest, AfterASortAndASearchTheRowsFromEitherEndAreThoseOfThePlainScan)
{
    // The search index must exist before a search filter is refreshed.
    ASSERT_TRUE(EnsureSearchIndex(*c));
    CardListModel &list = card.cardList();
    const SqlNames names = card.dataNames();
    // Group index 0 with no text is the condition the list adds, hiding the archive group, so the
    // reference scan must add it too.
    const SqlFragment group = BuildGroupCondition(names, 0, {}, card.archiveGroup);
    for (const char *sort : {"", "ClientName", "ClientName DESC", "Status", "ValidTo DESC", "CardID DESC"}) {
        for (const char *search : {"", "anna", "anna berg", "BERG ann", "a", "örjan", "st", "nobody"}) {
            SCOPED_TRACE(std::string(sort) + " / " + search);
            const QString text = QString::fromUtf8(search);
            card.fields().sortText = sort;
            card.listControls.filters.clear();
            if (!text.isEmpty())
                card.listControls.filters = {{QString(), text}};
            ASSERT_TRUE(card.RefreshCardList()) << messages.lastText().toStdString();
            // The reference joins a plain-scan search condition with the group condition, so the
            // list's indexed search is compared against a scan.
            const std::vector<qint64> expected = plainOrder(JoinConditions(
                {vantix::test::ScannedSearch(names, card.VisibleCardColumns(), text), group}, QStringLiteral("and")));
            ASSERT_EQ(list.rowCount(), int(expected.size()));
            if (text == "anna") {
                // "anna" must match enough cards that the last row lies more than two pages from
                // the first.
                ASSERT_GT(list.rowCount(), 2 * kPageSize) << "the last row is pages away";
            }
            if (expected.empty()) {
                // With no rows, record(0) still gives a record whose CardID is null, and the
                // column count matches the record.
                EXPECT_TRUE(list.record(0).value("CardID").isNull());
                EXPECT_EQ(list.columnCount(), list.record().count());
                continue;
            }
            // The last row first, then the first, with nothing held; then
            // every row upwards.
            list.setPaging(kPageSize, kMaxPages);
            // The last row is read first and then the first, with nothing held, so both ends are
            // read without walking the list.
            EXPECT_EQ(idAt(list.rowCount() - 1), expected.back());
            EXPECT_EQ(idAt(0), expected.front());
            for (int row = list.rowCount() - 1; row >= 0; --row)
                ASSERT_EQ(idAt(row), expected[size_t(row)]) << "row " << row;
            EXPECT_EQ(list.rowOfCard(expected.back()), list.rowCount() - 1);
        }
    }
}

TEST_P(CardListModelTest, TheOrderIsTheSortColumnWithNullFirstThenCardId)
{
    // Worked out here, not by the database: Status ascending, NULL lowest,
    // ties by CardID; descending is the exact reverse.
    std::vector<std::pair<std::optional<int>, qint64>> keyed;
    for (const qint64 id : ids)
        keyed.push_back({status.count(id) ? std::optional<int>(status[id]) : std::nullopt, id});
    std::sort(keyed.begin(), keyed.end());
    std::vector<qint64> ascending;
    for (const auto &k : keyed)
        ascending.push_back(k.second);

    for (const bool descending : {false, true}) {
        card.fields().sortText = descending ? "Status DESC" : "Status";
        ASSERT_TRUE(card.RefreshCardList());
        std::vector<qint64> shown;
        for (int row = 0; row < card.cardList().rowCount(); ++row)
            shown.push_back(idAt(row));
        std::vector<qint64> expected = ascending;
        if (descending)
            std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(shown, expected) << (descending ? "descending" : "ascending");
    }
}

TEST_P(CardListModelTest, RowCountMatchesTheFilter)
{
    const struct
    {
        const char *where;
        QVariantList values;
        int rows;
    } cases[] = {
        {"", {}, kCards},
        {"\"Data\".\"Group\" = ?", {"Stab"}, (kCards + 2) / 3}, // more than one page: counted
        {"\"Data\".\"CardID\" <= ?", {ids[2]}, 3},              // under one page
        {"\"Data\".\"Group\" = ?", {"None"}, 0},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.where);
        ASSERT_TRUE(card.RunCardQuery({row.where, row.values, {}}));
        EXPECT_EQ(card.cardList().rowCount(), row.rows);
        EXPECT_EQ(int(plainOrder({row.where, row.values, {}}).size()), row.rows);
    }
    // Without a filter and without "show all records" the list is empty.
    card.showAllRecords = false;
    // With no archive group there is no group condition to act as a filter, so the list stays
    // empty.
    card.archiveGroup.clear();
    ASSERT_TRUE(card.RefreshCardList());
    EXPECT_EQ(card.cardList().rowCount(), 0);
    EXPECT_TRUE(card.cardList().record(0).value("CardID").isNull());
    // Even an empty list keeps its columns.
    EXPECT_EQ(card.cardList().columnCount(), card.cardList().record().count());
}

TEST_P(CardListModelTest, EveryCardIsFoundAtItsRowInEverySortOrder)
{
    CardListModel &list = card.cardList();
    for (const char *sort : {"", "ClientName", "ClientName DESC", "Status", "Status DESC", "ValidTo DESC"}) {
        SCOPED_TRACE(sort);
        card.fields().sortText = sort;
        ASSERT_TRUE(card.RefreshCardList());
        const std::vector<qint64> expected = plainOrder();
        for (int row = 0; row < int(expected.size()); ++row)
            ASSERT_EQ(list.rowOfCard(expected[size_t(row)]), row) << "card " << expected[size_t(row)];
        // The position was counted: at most the first page was read.
        EXPECT_LE(list.heldRows(), kPageSize);

        // The column name matches in any letter case, and the located row becomes the current card
        // row.
        ASSERT_TRUE(card.LocateCard("cardid", QString::number(expected.back())));
        EXPECT_EQ(card.currentCardRow(), kCards - 1);
        EXPECT_EQ(idAt(card.currentCardRow()), expected.back());

        // Another column: the first of its ties in the list's order.
        const auto first = std::find_if(expected.begin(), expected.end(), [&](qint64 id) {
            // index is the card's insertion number i: names[i % 6] is "Carl Ek" when i % 6 == 3
            // and the name is not NULL when i % 7 != 3, so i = 3 is excluded and i = 9 is the
            // first.
            const int index = int(std::find(ids.begin(), ids.end(), id) - ids.begin());
            return index % 7 != 3 && index % 6 == 3; // "Carl Ek"
        });
        // The value matches without regard to letter case, and the first of the ties in list order
        // is chosen.
        ASSERT_TRUE(card.LocateCard("ClientName", "CARL ek"));
        EXPECT_EQ(card.currentCardRow(), int(first - expected.begin()));
    }
    // An unmatched value, an unknown column and a non-numeric id are each refused.
    EXPECT_FALSE(card.LocateCard("ClientName", "Nobody"));
    EXPECT_FALSE(card.LocateCard("NoSuchColumn", "x"));
    EXPECT_FALSE(card.LocateCard("CardID", "x"));

    // A card outside the filter has no row.
    card.fields().sortText.clear();
    ASSERT_TRUE(card.RunCardQuery({"\"Data\".\"Group\" = ?", {"Stab"}, {}}));
    // ids[1] (i = 1) is a Drift card and has no row; ids[3] (i = 3) is the second Stab card after
    // ids[0].
    EXPECT_EQ(list.rowOfCard(ids[1]), -1);
    EXPECT_EQ(list.rowOfCard(ids[3]), 1);
}

// A run over the list takes each card's id from the keys the list holds,
// reading no row: its memory does not grow with the cards it takes.
TEST_P(CardListModelTest, TheCardOfEveryRowIsTakenFromTheKeysWithoutReadingARow)
{
    CardListModel &list = card.cardList();
    for (const char *sort : {"", "ClientName DESC"}) {
        SCOPED_TRACE(sort);
        card.fields().sortText = sort;
        ASSERT_TRUE(card.RefreshCardList());
        // Held rows are taken before cardIdAt is called, to show that cardIdAt reads no page.
        const int held = list.heldRows();
        const std::vector<qint64> expected = plainOrder();
        ASSERT_EQ(int(expected.size()), list.rowCount());
        for (int row = 0; row < list.rowCount(); ++row)
            ASSERT_EQ(list.cardIdAt(row), expected[size_t(row)]) << row;
        EXPECT_EQ(list.heldRows(), held) << "no page read";
        // Rows outside 0 to rowCount - 1 give -1.
        EXPECT_EQ(list.cardIdAt(-1), -1);
        EXPECT_EQ(list.cardIdAt(list.rowCount()), -1);
    }
}

TEST_P(CardListModelTest, ARefreshKeepsTheCurrentCardWhenRowsArriveBeforeIt)
{
    card.fields().sortText = "ClientName";
    ASSERT_TRUE(card.RefreshCardList());
    // deep is row 56, far past the first page.
    const int deep = kCards - 5;
    const qint64 current = idAt(deep);
    ASSERT_TRUE(card.LocateCard("CardID", QString::number(current)));
    ASSERT_EQ(card.currentCardRow(), deep);

    // Two cards that sort first (NULL names), one last.
    addCard({{"PersonID", 1}, {"Group", "Stab"}});
    // Two cards with NULL names sort ahead of the current card, and "Östen" sorts after it.
    addCard({{"PersonID", 2}, {"Group", "Stab"}});
    addCard({{"PersonID", 3}, {"ClientName", "Östen"}, {"Group", "Stab"}});
    ASSERT_TRUE(card.RefreshCardList());
    ASSERT_TRUE(card.LocateCard("CardID", QString::number(current)));
    // Only the two NULL-named cards come before it, so its row moves from 56 to 58.
    EXPECT_EQ(card.currentCardRow(), deep + 2);
    EXPECT_EQ(idAt(card.currentCardRow()), current);
    EXPECT_EQ(card.cardList().rowCount(), kCards + 3);
}

TEST_P(CardListModelTest, TitleClickSortsInTheDatabaseAndKeepsTheCurrentCard)
{
    CardListModel &list = card.cardList();
    ASSERT_TRUE(card.RefreshCardList());
    ASSERT_TRUE(card.LocateCard("CardID", QString::number(ids[40])));

    QTableView grid;
    grid.setModel(&list);
    // The first click on a title sorts ascending and the second descending; the sort text is
    // stored in both the list and card.fields().
    ToggleGridSort("ClientName", &grid);
    EXPECT_EQ(list.sortText(), "ClientName");
    EXPECT_EQ(card.fields().sortText, "ClientName");
    EXPECT_EQ(idAt(card.currentCardRow()), ids[40]);
    const int nameColumn = list.record().indexOf("ClientName");
    // Only the sorted column's header has a blue foreground; other headers give no value for that
    // role.
    EXPECT_EQ(list.headerData(nameColumn, Qt::Horizontal, Qt::ForegroundRole), QVariant(QColor(Qt::blue)));
    EXPECT_FALSE(list.headerData(0, Qt::Horizontal, Qt::ForegroundRole).isValid());

    ToggleGridSort("ClientName", &grid);
    EXPECT_EQ(list.sortText(), "ClientName DESC");
    std::vector<qint64> shown;
    for (int row = 0; row < list.rowCount(); ++row)
        shown.push_back(idAt(row));
    EXPECT_EQ(shown, plainOrder());
    EXPECT_EQ(idAt(card.currentCardRow()), ids[40]);

    // Through a grid model the sort is still the database's: no row is
    // read to sort.
    GridDataModel proxy;
    // The proxy passes sorting to the list, so the database sorts and at most two pages are read.
    proxy.setSourceModel(&list);
    grid.setModel(&proxy);
    list.setPaging(kPageSize, kMaxPages);
    ToggleGridSort("Status", &grid);
    EXPECT_EQ(list.sortText(), "Status");
    EXPECT_EQ(proxy.sortText(), "Status");
    EXPECT_LE(list.heldRows(), 2 * kPageSize);
    EXPECT_EQ(proxy.index(0, 0).data(), list.index(0, 0).data());
}

TEST_P(CardListModelTest, PagingNeitherResetsTheListNorMovesTheCurrentRow)
{
    CardListModel &list = card.cardList();
    ASSERT_TRUE(card.RefreshCardList());
    QTableView grid;
    grid.setModel(&list);
    // A title set by the grid before the refresh must survive it.
    list.setHeaderData(1, Qt::Horizontal, "Person");
    grid.setCurrentIndex(list.index(5, 0));
    QSignalSpy resets(&list, &QAbstractItemModel::modelReset);
    QSignalSpy layouts(&list, &QAbstractItemModel::layoutChanged);
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    QSignalSpy current(grid.selectionModel(), &QItemSelectionModel::currentRowChanged);
    // Reading every third row from the bottom and scrolling page through the list, yet no reset,
    // layout, insert or current-row signal may appear.
    for (int row = kCards - 1; row >= 0; row -= 3)
        list.data(list.index(row, 0));
    grid.scrollToBottom();
    EXPECT_EQ(resets.count() + layouts.count() + inserted.count() + current.count(), 0);
    EXPECT_EQ(grid.currentIndex().row(), 5);

    // A refresh resets once and keeps the titles the grid set up.
    ASSERT_TRUE(card.RefreshCardList());
    // A refresh resets exactly once, and headers that were never set give the record's field name.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(list.headerData(1, Qt::Horizontal).toString(), "Person");
    EXPECT_EQ(list.headerData(2, Qt::Horizontal).toString(), list.record().fieldName(2));
}

TEST_P(CardListModelTest, ACardDeletedAfterTheRefreshLeavesItsRowEmptyAndMovesNoOther)
{
    CardListModel &list = card.cardList();
    card.fields().sortText = "ClientName DESC";
    ASSERT_TRUE(card.RefreshCardList());
    const std::vector<qint64> before = plainOrder();
    // Row 57 is deleted behind the list's back.
    const int gone = kCards - 4;
    Exec(*c, "DELETE FROM \"Data\" WHERE \"CardID\" = ?", {before[size_t(gone)]});
    list.setPaging(kPageSize, kMaxPages);
    EXPECT_EQ(list.rowCount(), kCards);
    // The held keys still list the card, so its row stays, with a null CardID and no query error,
    // while every other row keeps its card.
    EXPECT_TRUE(list.record(gone).value("CardID").isNull());
    EXPECT_FALSE(list.queryError().isValid());
    for (int row = 0; row < kCards; ++row) {
        if (row != gone) {
            ASSERT_EQ(idAt(row), before[size_t(row)]) << "row " << row;
        }
    }
    EXPECT_EQ(list.rowOfCard(before[size_t(gone + 1)]), gone + 1);
    // The next refresh lists it no more.
    ASSERT_TRUE(card.RefreshCardList());
    // After the refresh the deleted card is gone and 60 rows remain.
    EXPECT_EQ(list.rowCount(), kCards - 1);
    EXPECT_EQ(list.rowOfCard(before[size_t(gone)]), -1);
}

TEST_P(CardListModelTest, AFailingStatementLeavesAnEmptyListAndSaysWhy)
{
    card.cardList().setPaging(kPageSize, kMaxPages);
    // An unknown column makes the statement fail, so the list is empty, queryError is set, a
    // message is shown, and no card can be located.
    EXPECT_FALSE(card.RunCardQuery({"\"Data\".\"NoSuchColumn\" = ?", {1}, {}}));
    EXPECT_EQ(card.cardList().rowCount(), 0);
    EXPECT_TRUE(card.cardList().queryError().isValid());
    EXPECT_FALSE(messages.lastText().isEmpty());
    EXPECT_FALSE(card.LocateCard("CardID", QString::number(ids[0])));
    // The next good statement fills it again.
    EXPECT_TRUE(card.RefreshCardList());
    EXPECT_EQ(card.cardList().rowCount(), kCards);
}

// Runs the model tests on both engines.
INSTANTIATE_ON_ENGINES(CardListModelTest);

} // namespace
