// The reads of the card shown beside the card list, on their own: the
// card's row, its person's pictures and notes, each failure answered by the
// read itself; the short wait once the list knows another workstation's
// lock; and the count of all cards, read from the database once after the
// lock goes, a card deleted meanwhile counted out.
#include "database/card_list/shown_card_reads.h"
#include "database/cards/notes.h"
#include "database/connection/db_connection.h"
#include "database/grid_pages/keyed_page_model.h"
#include "database/images/person_images.h"
#include "database/sql/query_runner.h"
#include "database/tables/card_schema.h"
#include "tests/database/card_db_fixture.h"

#include <QColor>
#include <QImage>
#include <QSqlQuery>
#include <QSqlQueryModel>

#include <functional>

using namespace vantix::database;
using vantix::test::CardDbTest;
using vantix::test::CountRows;
using vantix::test::Engine;
using vantix::test::Exec;

namespace {

const QString kLockWords = QStringLiteral("En annan arbetsstation höll uppgifterna låsta");
constexpr int kTestLockWait = 300;

class ShownCardReadsTest : public CardDbTest
{
protected:
    void SetUp() override
    {
        CardDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (int i = 0; i < 4; ++i)
            cards[i] = addCard({{"PersonID", 10 + i}, {"ClientName", QStringLiteral("Kort %1").arg(i)}});
        QImage photo(60, 80, QImage::Format_RGB32);
        photo.fill(QColor(200, 40, 40));
        ASSERT_TRUE(SavePersonImages(*c, 10, &photo, nullptr));
        ASSERT_TRUE(SetPersonNote(*c, 10, QStringLiteral("Ring först")));
        ASSERT_TRUE(SetCardNote(*c, cards[0], QStringLiteral("Nytt foto")));
        ASSERT_TRUE(c->setLockWait(kTestLockWait));
        InvalidateRowCountCache();
    }
    ~ShownCardReadsTest() override
    {
        if (holder)
            Exec(*holder, QStringLiteral("ROLLBACK"));
    }

    // Another workstation holds the cards, their pictures and notes with a
    // write pending; it deletes the card given.
    void holdDeleting(qint64 card)
    {
        holder = db.open();
        ASSERT_TRUE(holder);
        if (GetParam() == Engine::PostgreSql) {
            Exec(*holder, QStringLiteral("BEGIN"));
            Exec(*holder,
                 QStringLiteral("LOCK TABLE \"Data\", \"Images\", \"Notes\" IN ACCESS EXCLUSIVE MODE"));
        } else {
            Exec(*holder, QStringLiteral("BEGIN EXCLUSIVE"));
        }
        Exec(*holder, QStringLiteral("DELETE FROM \"Data\" WHERE \"CardID\" = ?"), {card});
    }
    void deleteThird() { Exec(*c, QStringLiteral("DELETE FROM \"Data\" WHERE \"CardID\" = ?"), {cards[2]}); }
    void holdLast() { holdDeleting(cards[3]); }
    void commitHeld()
    {
        Exec(*holder, QStringLiteral("COMMIT"));
        holder.reset();
    }

    qint64 cards[4] = {};
    KeyedPageModel list;
    ShownCardReads shown{list};
    std::unique_ptr<DbConnection> holder;
};

TEST_P(ShownCardReadsTest, ACardIsReadWholeAGoneCardIsGoneAndNeitherIsUnread)
{
    const ShownCardReads::Card card = shown.ReadCard(*c, cards[0]);
    EXPECT_TRUE(card.read()) << card.failure.toStdString();
    EXPECT_EQ(card.row.value(QStringLiteral("ClientName")).toString(), QStringLiteral("Kort 0"));
    EXPECT_EQ(card.photo.size(), QSize(60, 80));
    EXPECT_TRUE(card.signature.isNull());
    EXPECT_EQ(card.personNote, QStringLiteral("Ring först"));
    EXPECT_EQ(card.cardNote, QStringLiteral("Nytt foto"));

    // A person without pictures or notes is no failure.
    const ShownCardReads::Card plain = shown.ReadCard(*c, cards[1]);
    EXPECT_TRUE(plain.read()) << plain.failure.toStdString();
    EXPECT_TRUE(plain.photo.isNull());
    EXPECT_TRUE(plain.personNote.isEmpty());

    Exec(*c, QStringLiteral("DELETE FROM \"Data\" WHERE \"CardID\" = ?"), {cards[2]});
    const ShownCardReads::Card gone = shown.ReadCard(*c, cards[2]);
    EXPECT_TRUE(gone.gone);
    EXPECT_TRUE(gone.failure.isEmpty());
    EXPECT_FALSE(shown.cardUnread());
    EXPECT_FALSE(list.readsRefused());
}

// An earlier statement's failure left behind is not the card's: a database
// that keeps no notes shows the card with empty notes.
TEST_P(ShownCardReadsTest, AFailureLeftByAnEarlierStatementDoesNotEndTheShowing)
{
    Exec(*c, QStringLiteral("DROP TABLE \"Notes\""));
    c->refreshCatalogue();
    std::unique_ptr<QSqlQuery> failed;
    ASSERT_FALSE(
        OpenQuery(*c, {QStringLiteral("SELECT no_such_column FROM \"Data\""), {}, {}}, failed, true));
    ASSERT_TRUE(LastQuerySqlError().isValid());

    QString text = QStringLiteral("before");
    QSqlError error;
    EXPECT_TRUE(ReadNoteChecked(*c, PersonNote, 10, &text, &error));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(error.isValid());

    const ShownCardReads::Card card = shown.ReadCard(*c, cards[0]);
    EXPECT_TRUE(card.read()) << card.failure.toStdString();
    EXPECT_EQ(card.photo.size(), QSize(60, 80));
    EXPECT_TRUE(card.personNote.isEmpty());
    EXPECT_FALSE(shown.cardUnread());
}

// Beside the lock: the first refusal waits the whole wait, the next card the
// short one; the count keeps its figure and is not read. Once the lock goes
// the card reads, and the count is read from the database once: the card
// the other workstation deleted is counted out.
TEST_P(ShownCardReadsTest, BesideTheLockTheShortWaitThenOneCountReadOnceItGoes)
{
    ASSERT_EQ(shown.CountAllCards(*c), 4);
    ASSERT_EQ(shown.countReads(), 1);
    EXPECT_EQ(shown.CountAllCards(*c), 4);
    EXPECT_EQ(shown.countReads(), 1) << "the figure is kept between showings";
    ASSERT_NO_FATAL_FAILURE(holdDeleting(cards[3]));

    const struct
    {
        const char *name;
        qint64 card;
        qint64 whole, brief;
    } refused[] = {{"nothing known", cards[0], 1, 0}, {"the lock known", cards[1], 0, 1}};
    for (const auto &r : refused) {
        SCOPED_TRACE(r.name);
        const LockWaitsMade before = c->lockWaitsMade();
        const ShownCardReads::Card card = shown.ReadCard(*c, r.card);
        const LockWaitsMade after = c->lockWaitsMade();
        EXPECT_FALSE(card.read());
        EXPECT_TRUE(card.failure.contains(kLockWords)) << card.failure.toStdString();
        EXPECT_EQ(shown.unreadReason(), card.failure);
        EXPECT_TRUE(list.readsRefused()) << "the list knows the lock";
        EXPECT_EQ(after.whole - before.whole, r.whole);
        EXPECT_EQ(after.brief - before.brief, r.brief);
        EXPECT_EQ(shown.CountAllCards(*c), 4) << "the kept figure beside a card not read";
        EXPECT_EQ(shown.countReads(), 1);
        EXPECT_FALSE(shown.ShowingEnded());
    }

    commitHeld();
    const ShownCardReads::Card card = shown.ReadCard(*c, cards[0]);
    EXPECT_TRUE(card.read()) << card.failure.toStdString();
    EXPECT_EQ(card.personNote, QStringLiteral("Ring först"));
    EXPECT_EQ(shown.CountAllCards(*c), 3);
    EXPECT_EQ(shown.CountAllCards(*c), 3);
    EXPECT_EQ(shown.countReads(), 2) << "one count read after the lock, not one a showing";
    EXPECT_TRUE(shown.ShowingEnded()) << "read again: another lock is told again";
    EXPECT_FALSE(list.readsRefused());
}

// One showing answers the person's cards' row: the card whole with the
// count; a card the person's cards still list that the database lost, gone
// and marked so in the list; beside another workstation's lock the reason
// alone: no row, pictures or notes, the count kept and not read.
TEST_P(ShownCardReadsTest, AShowingAnswersTheCardWholeGoneOrWhyNotRead)
{
    ASSERT_TRUE(list.setQuery(*c, {QStringLiteral("\"CardID\", \"PersonID\""), QStringLiteral("\"Data\""), {},
                                   QStringLiteral("\"CardID\""), QStringLiteral("\"CardID\""),
                                   QStringLiteral("CardID")}));
    ASSERT_EQ(shown.CountAllCards(*c), 4);
    const struct
    {
        const char *name;
        qint64 person;
        std::function<void()> before;
        bool read, gone, lock;
    } cases[] = {
        {"read whole", 10, nullptr, true, false, false},
        {"deleted meanwhile", 12, [this] { deleteThird(); }, false, true, false},
        {"beside the lock", 11, [this] { holdLast(); }, false, false, true},
    };
    for (const auto &r : cases) {
        SCOPED_TRACE(r.name);
        QSqlQueryModel personCards;
        QSqlError error;
        ASSERT_TRUE(ShownCardReads::ReadPersonCards(*c, personCards, r.person, {}, &error))
            << error.text().toStdString();
        ASSERT_EQ(personCards.rowCount(), 1);
        if (r.before) {
            ASSERT_NO_FATAL_FAILURE(r.before());
        }
        const qint64 countsBefore = shown.countReads();
        const LockWaitsMade waitsBefore = c->lockWaitsMade();
        const ShownCardReads::Showing showing = shown.Show(*c, personCards, 0);
        const LockWaitsMade waits = c->lockWaitsMade();
        EXPECT_TRUE(showing.chosen);
        EXPECT_EQ(showing.card.read(), r.read);
        EXPECT_EQ(showing.card.gone, r.gone);
        EXPECT_EQ(list.goneKeys().contains(personCards.record(0).value(QStringLiteral("CardID")).toLongLong()),
                  r.gone);
        EXPECT_EQ(showing.card.photo.isNull(), r.person != 10);
        EXPECT_EQ(showing.card.personNote, r.read ? QStringLiteral("Ring först") : QString());
        EXPECT_EQ(showing.card.cardNote, r.read ? QStringLiteral("Nytt foto") : QString());
        EXPECT_EQ(showing.allCards, 4) << "the kept figure";
        EXPECT_EQ(shown.countReads(), countsBefore) << "the count is not read again";
        if (r.lock) {
            EXPECT_TRUE(showing.unreadReason.contains(kLockWords)) << showing.unreadReason.toStdString();
            EXPECT_EQ(showing.card.failure, showing.unreadReason);
            EXPECT_TRUE(showing.card.row.isEmpty()) << "nothing of the card read";
            EXPECT_EQ(waits.whole - waitsBefore.whole, 1) << "one wait, the first read refused ends it";
            EXPECT_TRUE(list.readsRefused());
        } else {
            EXPECT_TRUE(showing.unreadReason.isEmpty()) << showing.unreadReason.toStdString();
            EXPECT_EQ(waits.whole, waitsBefore.whole);
        }
        EXPECT_FALSE(showing.lockToldAgain);
    }
}

INSTANTIATE_ON_ENGINES(ShownCardReadsTest);

} // namespace
