/*
 * Tests the person-record layer of the card database on each engine. Covered are matching persons
 * by field equality, deciding or asking which person a new card belongs to, merging persons
 * together with their pictures, and synchronising persons that share a key. Also covered are
 * photos and signatures with their thumbnails, row-buffer editing that detects changes made
 * elsewhere, cached counts and deletes, nested transactions, and layout-name listings. Several
 * tests open a second connection through db.open() to hold locks. They then check the words, icons
 * and lock-wait counters the synchronisation and picture reads report through messages and
 * LastDbError.
 */
#include "database/cards/notes.h"
#include "database/connection/db_connection.h"
#include "database/images/person_images.h"
#include "database/cards/person_matching.h"
#include "database/print_engine_services.h"
#include "database/cards/record_operations.h"
#include "database/connection/transaction_scope.h"
#include "foundation/files/file_listing.h"
#include "foundation/progress/progress_dialog.h"
#include "tests/database/card_db_fixture.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <memory>
#include <utility>

using namespace vantix::database;
using vantix::test::CardDbTest;
using vantix::test::Exec;

namespace {

using PersonRecordsTest = CardDbTest;

// Solid single-colour image, so a stored picture or thumbnail can be checked by sampling one
// pixel's colour.
QImage picture(int w, int h, QColor color)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

TEST_P(PersonRecordsTest, MatchingIsEqualityNotPattern)
{
    addCard({{"PersonID", 1}, {"ClientNumber", "A_1"}, {"ClientName", "Åsa"}});
    addCard({{"PersonID", 2}, {"ClientNumber", "AB1"}, {"ClientName", "Bo"}});
    addCard({{"PersonID", 2}, {"ClientNumber", "AB1"}, {"ClientName", "Bo"}});
    // Criteria are "Column=value\t" pairs. Matching ignores case ("a_1" finds "A_1") and treats
    // "_" and "%" literally, so "%" matches nobody.
    EXPECT_EQ(FindMatchingPersons(*c, "ClientNumber=a_1\t", -1), "1");
    EXPECT_EQ(FindMatchingPersons(*c, "ClientNumber=%\t", -1), "");
    // Two criteria must both hold, and case folding reaches beyond ASCII: "ÅSA" matches "Åsa".
    EXPECT_EQ(FindMatchingPersons(*c, "ClientNumber=A_1\tClientName=ÅSA\t", -1), "1");
    // The third argument leaves out that person. Person 2 is the only match for AB1, and its two
    // cards count once, so nothing remains.
    EXPECT_EQ(FindMatchingPersons(*c, "ClientNumber=AB1\t", 2), "");
    // A column name with a quote gives an empty answer rather than an error.
    EXPECT_EQ(FindMatchingPersons(*c, "Bad\"Column=1\t", -1), "");
    EXPECT_EQ(FindMatchingPersons(*c, "", -1), "");
}

TEST_P(PersonRecordsTest, ResolvePersonForNewCard)
{
    addCard({{"PersonID", 7}, {"ClientNumber", "K1"}});
    addCard({{"PersonID", 8}, {"ClientNumber", "K2"}, {"ClientName", "Same"}});
    addCard({{"PersonID", 9}, {"ClientNumber", "K3"}, {"ClientName", "Same"}});
    int asked = 0;
    qint64 answer = -1;
    bool ok = true;
    // Stands in for the match dialog: it counts calls, hands back the preset answer as the choice,
    // and returns ok as the dialog's OK or Cancel.
    const PersonChooser choose = [&](const QString &, qint64 &choice) {
        ++asked;
        choice = answer;
        return ok;
    };
    const PersonCheck byNumber{"ClientNumber", 1};
    // A single case-insensitive match returns person 7 without calling the chooser.
    EXPECT_EQ(ResolvePersonForNewCard(*c, "ClientNumber=k1\t", byNumber, choose), 7);
    EXPECT_EQ(asked, 0) << "a single match is taken without asking";
    // An empty value matches nobody, so a new person id is given: 10, one past the highest
    // existing id 9.
    EXPECT_EQ(ResolvePersonForNewCard(*c, "ClientNumber=\t", byNumber, choose), 10)
        << "empty values match nobody";
    // An empty PersonCheck checks nothing, so again a new id: 11.
    EXPECT_EQ(ResolvePersonForNewCard(*c, "ClientName=x\t", PersonCheck{}, choose), 11);
    const PersonCheck byName{"ClientName", 1};
    answer = 9;
    // Persons 8 and 9 both match "same", so the chooser decides, and its answer 9 is returned.
    EXPECT_EQ(ResolvePersonForNewCard(*c, "ClientName=same\t", byName, choose), 9);
    EXPECT_EQ(asked, 1) << "two matches ask";
    answer = -1;
    // A choice of -1 means a new customer, so the next free id 12 is returned.
    EXPECT_EQ(ResolvePersonForNewCard(*c, "ClientName=same\t", byName, choose), 12) << "Ny kund";
    ok = false;
    // A chooser returning false gives -1, the signal to skip the card.
    EXPECT_EQ(ResolvePersonForNewCard(*c, "ClientName=same\t", byName, choose), -1)
        << "Cancel skips the card";
}

TEST_P(PersonRecordsTest, MergeKeepsTheOnlyPhoto)
{
    addCard({{"PersonID", 1}});
    addCard({{"PersonID", 2}});
    addCard({{"PersonID", 3}});
    const QImage photo = picture(120, 160, Qt::red);
    const QImage signature = picture(200, 50, Qt::blue);
    // Person 2 has only a photo, person 3 both pictures, and target person 1 only a signature.
    ASSERT_TRUE(SavePersonImages(*c, 2, &photo, nullptr));
    ASSERT_TRUE(SavePersonImages(*c, 3, &photo, &signature));
    ASSERT_TRUE(SavePersonImages(*c, 1, nullptr, &signature));
    QByteArray before;
    ASSERT_TRUE(ReadPersonImageStreams(*c, 2, &before, nullptr));
    // Merging 1, 2 and 3 into 1 reports 2: the target itself is not counted, and a list holding
    // only the target reports 0.
    EXPECT_EQ(MergePersons(*c, 1, "1\t2\t3"), 2);
    QByteArray photoAfter, signatureAfter;
    EXPECT_TRUE(ReadPersonImageStreams(*c, 1, &photoAfter, &signatureAfter));
    // The target had no photo, so it takes the photo of person 2, the first one merged; person 3's
    // photo is not used.
    EXPECT_EQ(photoAfter, before) << "the first merged person's photo";
    EXPECT_FALSE(signatureAfter.isEmpty()) << "the target's own signature";
    // After the merge the persons' picture rows have become a single row.
    EXPECT_EQ(vantix::test::CountRows(*c, "SELECT 1 FROM \"Images\""), 1);
    EXPECT_EQ(vantix::test::CountRows(*c, "SELECT 1 FROM \"Data\" WHERE \"PersonID\" = 1"), 3);
    EXPECT_EQ(MergePersons(*c, 1, "1"), 0);
}

TEST_P(PersonRecordsTest, MergeFailureChangesNothing)
{
    addCard({{"PersonID", 1}});
    addCard({{"PersonID", 2}});
    // Without the Images table the merge fails and returns -1, and person 2's card keeps its
    // PersonID, so nothing was half done.
    Exec(*c, "DROP TABLE \"Images\"");
    c->refreshCatalogue();
    EXPECT_EQ(MergePersons(*c, 1, "2"), -1);
    EXPECT_EQ(vantix::test::CountRows(*c, "SELECT 1 FROM \"Data\" WHERE \"PersonID\" = 2"), 1);
}

TEST_P(PersonRecordsTest, SyncUniquePersonsMergesIntoTheNewestCard)
{
    // A has cards 10 and 8, B card 9, same key: B merges into A.
    for (int id : {8, 9, 10})
        addCard({{"CardID", id}, {"PersonID", id == 9 ? 200 : 100}, {"ClientNumber", id == 9 ? "x1" : "X1"}});
    // An empty ClientNumber belongs to no group, so person 300 is left as it is.
    addCard({{"CardID", 11}, {"PersonID", 300}, {"ClientNumber", ""}});
    QStringList failures;
    // Cards 8 and 10 (person 100, "X1") and card 9 (person 200, "x1") form one group ignoring
    // case. The newest card, 10, belongs to person 100, so 200 merges into it and one client is
    // reported synchronised.
    EXPECT_EQ(SyncUniquePersons(*c, "ClientNumber", 1, {}, &failures), 1);
    EXPECT_TRUE(failures.isEmpty());
    EXPECT_EQ(messages.lastText(), "1 kunder har synkroniserats.");
    EXPECT_EQ(vantix::test::CountRows(*c, "SELECT 1 FROM \"Data\" WHERE \"PersonID\" = 100"), 3);
    EXPECT_EQ(vantix::test::CountRows(*c, "SELECT 1 FROM \"Data\" WHERE \"PersonID\" = 300"), 1);

    // Asked per group: "Nej" skips it, Cancel stops the run.
    addCard({{"CardID", 20}, {"PersonID", 400}, {"ClientNumber", "Y"}});
    // Persons 400 and 500 share "Y" ignoring case. With mode 0 the chooser is asked once per
    // group.
    addCard({{"CardID", 21}, {"PersonID", 500}, {"ClientNumber", "y"}});
    int asked = 0;
    EXPECT_EQ(SyncUniquePersons(*c, "ClientNumber", 0,
                                [&](const QString &ids, qint64 &choice) {
                                    ++asked;
                                    // Candidates arrive newest card first: card 21 is person
                                    // 500's, so "500" leads.
                                    EXPECT_EQ(ids, "500\t400");
                                    // A choice of -1 answers "Nej", so the group is skipped and 0
                                    // are merged.
                                    choice = -1;
                                    return true;
                                }),
              0);
    EXPECT_EQ(asked, 1);
    // A chooser returning false cancels the run, and nothing merges.
    EXPECT_EQ(SyncUniquePersons(*c, "ClientNumber", 0, [](const QString &, qint64 &) { return false; }), 0);
    EXPECT_EQ(SyncUniquePersons(*c, "ClientNumber", 0,
                                [](const QString &, qint64 &choice) {
                                    // Choosing 400 merges 500 into it, leaving both cards under
                                    // person 400.
                                    choice = 400;
                                    return true;
                                }),
              1);
    EXPECT_EQ(vantix::test::CountRows(*c, "SELECT 1 FROM \"Data\" WHERE \"PersonID\" = 400"), 2);
}

// "Avbryt" in the synchronisation's progress window, clicked while the run
// steps: the run stops there and says it was cancelled, with the number of
// clients synchronised before it, which the cards bear out.
TEST_P(PersonRecordsTest, ACancelledSynchronisationSaysSoWithTheClientsSynchronised)
{
    // 200 pairs of persons that share a client number.
    ASSERT_TRUE(c->database().transaction());
    // 400 cards, where cards i and i+1 share a zero-padded number: i = 5 gives K002. That makes
    // 200 groups of two persons each.
    for (int i = 0; i < 400; ++i)
        addCard({{"PersonID", i + 1}, {"ClientNumber", QStringLiteral("K%1").arg(i / 2, 3, 10, QLatin1Char('0'))}});
    ASSERT_TRUE(c->database().commit());
    // Every step lets the window answer the user.
    qint64 clock = 0;
    // Each clock read jumps a whole progress interval, so every step counts as time to update the
    // window and process events. That lets the timer below fire during the run.
    vantix::SetProgressClock([&clock] { return clock += vantix::kProgressInterval; });
    bool clicked = false;
    QTimer user;
    user.setInterval(1);
    QObject::connect(&user, &QTimer::timeout, [&clicked] {
        vantix::TdlgProgress *window = vantix::dlgProgress();
        // Clicks "Avbryt" only once, and only after the window's position has reached 93.
        if (clicked || !window || window->position() < 93)
            return;
        clicked = true;
        QTest::mouseClick(window->btAbort, Qt::LeftButton);
    });
    user.start();
    const int merged = SyncUniquePersons(*c, "ClientNumber", 1, {});
    user.stop();
    vantix::SetProgressClock({});
    // Clears the clock hook and the global abort flag so later tests start with an ordinary
    // progress window.
    vantix::ProgressAborted = false;

    ASSERT_TRUE(clicked);
    // Counts client numbers now owned by one person only, which counts the pairs that were
    // actually joined.
    const int pairsJoined = vantix::test::CountRows(
        *c, "SELECT 1 FROM \"Data\" GROUP BY \"ClientNumber\" HAVING COUNT(DISTINCT \"PersonID\") = 1");
    EXPECT_EQ(merged, pairsJoined);
    EXPECT_GT(merged, 0);
    // Position 93 of 400 cards covers about 46 pairs, so the count stays well under 100.
    EXPECT_LT(merged, 100) << "stopped near the 93rd of 400 cards";
    EXPECT_EQ(messages.lastText(),
              QStringLiteral("Avbrutet: %1 kunder har synkroniserats, de övriga lämnades som de var.").arg(merged));
    EXPECT_EQ(messages.shown().back().icon(), vantix::MbIconInformation);
}

// Beside another workstation that holds the cards so that they cannot be
// read, the synchronisation says what it could not read and why, once,
// never that no client was synchronised.
TEST_P(PersonRecordsTest, ASynchronisationThatCannotReadTheCardsSaysSo)
{
    addCard({{"PersonID", 1}, {"ClientNumber", "K1"}});
    addCard({{"PersonID", 2}, {"ClientNumber", "K1"}});
    auto other = db.open();
    ASSERT_TRUE(other);
    const bool postgres = GetParam() == vantix::test::Engine::PostgreSql;
    Exec(*other, postgres ? "BEGIN" : "BEGIN EXCLUSIVE");
    // The second connection holds a lock that blocks reads of "Data". On PostgreSQL this is an
    // ACCESS EXCLUSIVE table lock; on SQLite it is an exclusive transaction with a pending write.
    Exec(*other, postgres ? "LOCK TABLE \"Data\" IN ACCESS EXCLUSIVE MODE" : "UPDATE \"Data\" SET \"Field1\" = 'x'");
    const std::size_t before = messages.shown().size();
    {
        // For this block c waits only 200 ms for locks, so the refused read comes back quickly.
        // LockWaitText(200) then names that wait.
        ShortLockWait shortWait(*c, 200);
        EXPECT_EQ(SyncUniquePersons(*c, "ClientNumber", 1, {}), 0);
    }
    Exec(*other, "ROLLBACK");
    // Exactly one message is added: the failed read, with no second "0 kunder" message after it.
    ASSERT_EQ(messages.shown().size(), before + 1);
    EXPECT_EQ(messages.lastText(), QStringLiteral("Kunderna kunde inte läsas från databasen %1.\r\n\r\n")
                                           .arg(c->details().databaseName) +
                                       LockWaitText(200));
    EXPECT_EQ(messages.shown().back().icon(), vantix::MbIconWarning);
    // Both persons remain distinct.
    EXPECT_EQ(vantix::test::CountRows(*c, "SELECT DISTINCT \"PersonID\" FROM \"Data\""), 2);
}

// Beside another workstation that holds the cards for writing, the first
// merge waits the lock wait and each later one only briefly: three groups
// cost one wait, and each is told as not synchronised.
TEST_P(PersonRecordsTest, AfterAMergeRefusedForALockTheRestWaitBriefly)
{
    for (int i = 0; i < 6; ++i)
        addCard({{"PersonID", i + 1}, {"ClientNumber", QStringLiteral("K%1").arg(i / 2)}});
    auto other = db.open();
    ASSERT_TRUE(other);
    const bool postgres = GetParam() == vantix::test::Engine::PostgreSql;
    Exec(*other, postgres ? "BEGIN" : "BEGIN IMMEDIATE");
    // A write lock that still lets c read "Data", so the groups are found but each merge is
    // refused.
    Exec(*other, postgres ? "LOCK TABLE \"Data\" IN EXCLUSIVE MODE" : "UPDATE \"Data\" SET \"Field1\" = 'x'");
    constexpr int kWait = 1000;
    ASSERT_TRUE(c->setLockWait(kWait));
    const LockWaitsMade before = c->lockWaitsMade();
    EXPECT_EQ(SyncUniquePersons(*c, "ClientNumber", 1, {}), 0);
    const LockWaitsMade after = c->lockWaitsMade();
    Exec(*other, "ROLLBACK");
    // Counted as each merge is refused, which no load on the machine changes.
    EXPECT_EQ(after.whole - before.whole, 1) << "one lock wait (three whole waits without the short ones)";
    EXPECT_EQ(after.brief - before.brief, 2) << "then short ones";
    // The message reports none synchronised and then names the three clients that failed.
    EXPECT_TRUE(messages.lastText().startsWith(
        QStringLiteral("0 kunder har synkroniserats.\r\n\r\nDessa 3 kunder gick inte att synkronisera.")))
        << messages.lastText().toStdString();
    EXPECT_EQ(vantix::test::CountRows(*c, "SELECT DISTINCT \"PersonID\" FROM \"Data\""), 6);
}

// A merge that fails for another cause than a lock (here a rule of the
// database) leaves the next merges their whole lock wait, so that an
// ordinary save beside them does not refuse them.
TEST_P(PersonRecordsTest, AMergeRefusedForAnotherCauseLeavesTheRestTheirWholeWait)
{
    for (int i = 0; i < 6; ++i)
        addCard({{"PersonID", i + 1}, {"ClientNumber", QStringLiteral("K%1").arg(i / 2)}});
    // A trigger refuses any update of the cards of persons 1 and 2, so only the K0 group fails,
    // and for a reason other than a lock.
    if (GetParam() == vantix::test::Engine::PostgreSql) {
        Exec(*c, "CREATE FUNCTION refuse_two() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                 "IF OLD.\"PersonID\" IN (1, 2) THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$");
        Exec(*c, "CREATE TRIGGER refuse_two BEFORE UPDATE ON \"Data\" FOR EACH ROW EXECUTE FUNCTION refuse_two()");
    } else {
        Exec(*c, "CREATE TRIGGER refuse_two BEFORE UPDATE OF \"PersonID\" ON \"Data\" WHEN OLD.\"PersonID\" IN (1, 2) "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    const int whole = c->lockWait();
    // The whole wait must exceed the short wait, or the check below could not tell them apart.
    ASSERT_GT(whole, kShortLockWaitMilliseconds);
    QList<int> waits;
    // Records c's lock wait each time a group is asked about, and keeps the first candidate.
    const SamePersonConfirm keepFirst = [&](const QString &candidates, qint64 &choice) {
        waits << c->lockWait();
        choice = candidates.section(QLatin1Char('\t'), 0, 0).toLongLong();
        return true;
    };
    QStringList failures;
    // Three groups are asked about, two merge and one failure is listed, leaving 6 − 2 = 4
    // persons.
    EXPECT_EQ(SyncUniquePersons(*c, "ClientNumber", 2, keepFirst, &failures), 2);
    EXPECT_EQ(failures.size(), 1) << failures.join(QLatin1Char('|')).toStdString();
    // After the refused merge the later groups still see the whole wait, because the refusal was
    // not a lock.
    EXPECT_EQ(waits, (QList<int>{whole, whole, whole})) << "the whole wait for every merge";
    EXPECT_EQ(vantix::test::CountRows(*c, "SELECT DISTINCT \"PersonID\" FROM \"Data\""), 4);
}

TEST_P(PersonRecordsTest, ImagesThumbnailsAndDeletes)
{
    addCard({{"PersonID", 5}});
    const QImage photo = picture(300, 200, Qt::black);
    const QImage signature = picture(100, 100, Qt::black);
    ASSERT_TRUE(SavePersonImages(*c, 5, &photo, nullptr));
    QSqlQuery q(c->database());
    ASSERT_TRUE(q.exec("SELECT \"PhotoMini\", \"PhotoDate\", \"Signature\" FROM \"Images\""));
    ASSERT_TRUE(q.next());
    QImage mini;
    ASSERT_TRUE(mini.loadFromData(q.value(0).toByteArray(), "JPG"));
    // The thumbnail is 48×64. The 300×200 photo scales into its top part, about 48×32, leaving
    // white below, as the pixel checks at (2,2) and (24,60) show.
    EXPECT_EQ(mini.size(), QSize(48, 64));
    EXPECT_LT(qGray(mini.pixel(2, 2)), 60) << "picture at the top left";
    EXPECT_GT(qGray(mini.pixel(24, 60)), 200) << "white below";
    EXPECT_FALSE(q.value(1).isNull());
    // Only a photo was saved, so the Signature column stays NULL.
    EXPECT_TRUE(q.value(2).isNull());
    const QVariant photoDate = q.value(1);
    q.finish();
    ASSERT_TRUE(SavePersonImages(*c, 5, nullptr, &signature));
    ASSERT_TRUE(q.exec("SELECT \"PhotoDate\", \"SignatureMini\" FROM \"Images\""));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0), photoDate) << "a signature save leaves the photo alone";
    QImage signatureMini;
    ASSERT_TRUE(signatureMini.loadFromData(q.value(1).toByteArray(), "JPG"));
    EXPECT_EQ(signatureMini.size(), QSize(48, 12));
    q.finish();

    QImage loadedPhoto, loadedSignature;
    EXPECT_TRUE(LoadPersonImages(*c, 5, &loadedPhoto, &loadedSignature));
    EXPECT_EQ(loadedPhoto.size(), photo.size());
    EXPECT_EQ(loadedSignature.size(), signature.size());
    // The third argument picks what goes: 3 cleared the signature here and kept the row. 2 then
    // removed the photo, and with no signature left the row itself was deleted.
    EXPECT_TRUE(DeletePersonImages(*c, 5, 3));
    QByteArray p, s;
    EXPECT_TRUE(ReadPersonImageStreams(*c, 5, &p, &s));
    EXPECT_TRUE(s.isEmpty());
    EXPECT_TRUE(DeletePersonImages(*c, 5, 2));
    EXPECT_EQ(vantix::test::CountRows(*c, "SELECT 1 FROM \"Images\""), 0) << "no signature: the row goes";
    EXPECT_FALSE(LoadPersonImages(*c, 5, &loadedPhoto, &loadedSignature));
    EXPECT_TRUE(loadedPhoto.isNull() && loadedSignature.isNull());
    EXPECT_TRUE(DeletePersonImages(*c, 5, 1)) << "a person without pictures has nothing to delete";

    ASSERT_TRUE(SavePersonImages(*c, 6, nullptr, &signature));
    // Asked for a photo that person 6 lacks, the read fails and clears both outputs. Asked for the
    // signature alone, it succeeds.
    EXPECT_FALSE(ReadPersonImageStreams(*c, 6, &p, &s));
    EXPECT_TRUE(p.isEmpty() && s.isEmpty());
    EXPECT_TRUE(ReadPersonImageStreams(*c, 6, nullptr, &s));
    EXPECT_FALSE(s.isEmpty());
    const QString file = db.dir().path() + "/photo.png";
    ASSERT_TRUE(photo.save(file));
    // A readable photo file is enough to succeed even when the signature file is missing. An empty
    // photo path with a missing signature file fails.
    EXPECT_TRUE(SavePersonImageFiles(*c, 7, file, db.dir().path() + "/missing.png"));
    EXPECT_FALSE(SavePersonImageFiles(*c, 8, "", db.dir().path() + "/missing.png"));

    // The blob helpers on one row of "Images".
    RowBuffer row(*c, "Images", "PersonID");
    ASSERT_TRUE(row.open(7));
    QByteArray bytes;
    EXPECT_TRUE(ReadBlobToStream("Photo", row, bytes));
    QImage decoded;
    // The blob field name is matched ignoring case, since "photo" finds the "Photo" column.
    EXPECT_TRUE(LoadBlobImage("photo", row, decoded));
    EXPECT_EQ(decoded.size(), photo.size());
    EXPECT_FALSE(ReadBlobToStream("Signature", row, bytes));
    EXPECT_TRUE(bytes.isEmpty());
    // Writing a blob needs the buffer in edit state. State 2 starts an edit and 3 posts it, as in
    // the other tests here.
    EXPECT_FALSE(WriteBlobFromStream("Signature", row, "x")) << "not editing";
    ASSERT_TRUE(ChangeDatasetState(2, row));
    QByteArray photoBytes;
    ASSERT_TRUE(ReadBlobToStream("Photo", row, photoBytes));
    EXPECT_TRUE(WriteBlobFromStream("Signature", row, photoBytes));
    EXPECT_TRUE(ChangeDatasetState(3, row)) << LastDbError().toStdString();
    QImage signatureOut;
    EXPECT_TRUE(LoadPersonImages(*c, 7, &decoded, &signatureOut));
    EXPECT_EQ(signatureOut.size(), photo.size());
}

// A photo, none (a signature alone, no row at all) and a read that another
// workstation's hold refused are three answers: the last clears what it
// was given, as no photo does, and leaves the lock's words to tell.
TEST_P(PersonRecordsTest, ReadingAPersonsPicturesTellsNoPhotoFromAReadThatFailed)
{
    const QImage photo = picture(60, 80, QColor(200, 40, 40));
    const QImage signature = picture(50, 15, QColor(20, 20, 120));
    ASSERT_TRUE(SavePersonImages(*c, 1, &photo, &signature));
    ASSERT_TRUE(SavePersonImages(*c, 2, nullptr, &signature));
    const bool postgres = GetParam() == vantix::test::Engine::PostgreSql;
    const struct
    {
        const char *what;
        qint64 person;
        bool held;
        PersonPictures answer;
        // Each case gives the colour expected back for each picture, or an invalid colour when
        // that picture must come back null.
        QColor photo, signature; // invalid: none given back
    } cases[] = {
        {"a photo and a signature", 1, false, PersonPictures::Photo, QColor(200, 40, 40), QColor(20, 20, 120)},
        {"a signature alone", 2, false, PersonPictures::NoPhoto, QColor(), QColor(20, 20, 120)},
        {"no pictures", 3, false, PersonPictures::NoPhoto, QColor(), QColor()},
        {"the pictures held by another workstation", 1, true, PersonPictures::Failed, QColor(), QColor()},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        std::unique_ptr<DbConnection> other;
        if (k.held) {
            other = db.open();
            ASSERT_TRUE(other);
            Exec(*other, postgres ? "BEGIN" : "BEGIN EXCLUSIVE");
            // On SQLite the no-op UPDATE inside an exclusive transaction is what takes the lock
            // that blocks readers.
            Exec(*other, postgres ? "LOCK TABLE \"Images\" IN ACCESS EXCLUSIVE MODE"
                                  : "UPDATE \"Images\" SET \"PersonID\" = \"PersonID\"");
        }
        // What a panel showed before: never left as if it were read.
        QImage readPhoto = picture(4, 4, Qt::green);
        QImage readSignature = picture(4, 4, Qt::green);
        ClearLastDbError();
        PersonPictures answer;
        QString reason;
        {
            ShortLockWait shortWait(*c, 200);
            answer = ReadPersonImages(*c, k.person, &readPhoto, &readSignature);
            // In words while the wait it made is known.
            reason = LastDbErrorReason(*c);
        }
        if (other)
            Exec(*other, "ROLLBACK");
        EXPECT_EQ(int(answer), int(k.answer));
        for (const auto &[read, colour] : {std::pair{readPhoto, k.photo}, std::pair{readSignature, k.signature}}) {
            EXPECT_EQ(read.isNull(), !colour.isValid());
            if (colour.isValid()) {
                // The pictures come back through JPEG, so a summed red and blue difference under
                // 30 counts as the same colour.
                EXPECT_LT(std::abs(qRed(read.pixel(2, 2)) - colour.red()) +
                              std::abs(qBlue(read.pixel(2, 2)) - colour.blue()),
                          30);
            }
        }
        // Only the held case reports the lock-wait words. A missing photo is no error.
        EXPECT_EQ(reason == LockWaitText(200), k.held) << LastDbError().toStdString();
    }
}

TEST_P(PersonRecordsTest, PostDetectsARowChangedElsewhere)
{
    const qint64 id = addCard({{"PersonID", 1}, {"ClientName", "Anna"}, {"CardNumber", "1"}});
    RowBuffer mine;
    ASSERT_TRUE(OpenCardQuery(*c, id, mine));
    ASSERT_TRUE(ChangeDatasetState(2, mine));
    EXPECT_EQ(EditedCardID(), id);
    SetFieldText("ClientName", "Anna B", mine);
    const auto other = db.open();
    vantix::test::Exec(*other, "UPDATE \"Data\" SET \"ClientName\" = 'Anna C' WHERE \"CardID\" = ?", {id});
    // Another connection changed ClientName, the same column being edited, so the post is refused
    // with kRowChangedError. The error text starts with that number and a tab.
    EXPECT_FALSE(ChangeDatasetState(3, mine));
    EXPECT_EQ(LastDbErrorNumber(), kRowChangedError);
    EXPECT_TRUE(LastDbError().startsWith(QString::number(kRowChangedError) + "\t"));
    // State 0 drops the failed edit before reopening, and the reopened row shows the other
    // connection's "Anna C".
    ChangeDatasetState(0, mine);
    ASSERT_TRUE(OpenCardQuery(*c, id, mine));
    EXPECT_EQ(GetFieldText("ClientName", mine), "Anna C");
    // A change of another column by another workstation does not block.
    ASSERT_TRUE(ChangeDatasetState(2, mine));
    SetFieldInteger("Status", mine, 2);
    vantix::test::Exec(*other, "UPDATE \"Data\" SET \"CardNumber\" = '2' WHERE \"CardID\" = ?", {id});
    // A change to a different column elsewhere does not block the post. The buffer afterwards
    // holds both its own Status and the other connection's CardNumber.
    EXPECT_TRUE(ChangeDatasetState(3, mine)) << LastDbError().toStdString();
    EXPECT_EQ(GetFieldInteger("Status", mine), 2);
    EXPECT_EQ(GetFieldText("CardNumber", mine), "2");
    // An unknown field reads as -1 or an empty text, and cannot be set.
    EXPECT_EQ(GetFieldInteger("NoSuch", mine), -1);
    EXPECT_EQ(GetFieldText("NoSuch", mine), "");
    EXPECT_FALSE(SetFieldText("NoSuch", "x", mine));
    EXPECT_TRUE(ChangeDatasetState(3, mine)) << "posting while browsing posts nothing";
}

TEST_P(PersonRecordsTest, CountsMaximaAndDeletes)
{
    EXPECT_EQ(NextCardID(*c), 1);
    InvalidateRowCountCache();
    // CountRows caches per table. The table name is matched ignoring case, as "data" below shows.
    EXPECT_EQ(CountRows(*c, {}, "Data"), 0);
    RowBuffer row(*c);
    ASSERT_TRUE(row.openEmpty());
    // State 1 inserts into the empty buffer. The post then gives the row its key and clears the
    // cached count.
    ASSERT_TRUE(ChangeDatasetState(1, row));
    SetFieldText("Field1", "12", row);
    SetFieldInteger("PersonID", row, 1);
    ASSERT_TRUE(ChangeDatasetState(3, row)) << LastDbError().toStdString();
    EXPECT_GT(row.key(), 0);
    EXPECT_EQ(CountRows(*c, {}, "data"), 1) << "an insert clears the cached count";
    for (const char *v : {"abc", "9x", "", "100", "007"})
        addCard({{"PersonID", 2}, {"Field1", v}});
    addCard({{"PersonID", 2}});
    // addCard writes past the cache, so the cached count of 1 stands.
    EXPECT_EQ(CountRows(*c, {}, "Data"), 1)
        << "rows added outside the program are not seen until invalidated";
    // Only texts that are whole numbers count: "abc", "9x" and "" are skipped. The largest value,
    // 100, comes back as text.
    EXPECT_EQ(GetMaxNumericValue(*c, "Field1"), "100") << "texts that are no numbers are skipped";
    EXPECT_EQ(GetMaxNumericValue(*c, "Field2"), "");
    // An empty column gives "", and an invalid column name gives "-1".
    EXPECT_EQ(GetMaxNumericValue(*c, "No\"Such"), "-1");
    EXPECT_EQ(CountRows(*c, {"\"PersonID\" = ?", {2}, {}}, "Data"), 6);
    EXPECT_EQ(CountRows(*c, {}, "NoTable"), -1);
    EXPECT_TRUE(DeleteRows(*c, "Data", {"\"Field1\" = ?", {"abc"}, {}}));
    // The delete cleared the cache: 1 + 6 added − 1 deleted = 6.
    EXPECT_EQ(CountRows(*c, {}, "Data"), 6);
    // A table name carrying extra SQL is refused.
    EXPECT_FALSE(DeleteRows(*c, "Data; DROP TABLE x", {}));
    // Six more cards followed row, so the highest id is row.key() + 6 and the next is + 7.
    EXPECT_EQ(NextCardID(*c), row.key() + 7);
    // Marked cards are a tab-separated list of ids.
    MarkedCardIDs() = "3\t14\t";
    EXPECT_TRUE(IsCardMarked(14));
    EXPECT_FALSE(IsCardMarked(1));
}

TEST_P(PersonRecordsTest, TransactionsNestAndRollBack)
{
    {
        TransactionScope outer(*c);
        ASSERT_TRUE(outer.ok());
        addCard({{"PersonID", 1}});
        {
            TransactionScope inner(*c);
            // The inner scope joins the open outer transaction instead of starting its own.
            EXPECT_TRUE(inner.joined());
            addCard({{"PersonID", 2}});
        } // ends without commit: the whole is rolled back
        // The inner scope ended without commit and rolled everything back, so the outer commit
        // fails and both cards are gone.
        EXPECT_FALSE(outer.commit());
    }
    EXPECT_EQ(vantix::test::CountRows(*c, "SELECT 1 FROM \"Data\""), 0);
    {
        TransactionScope outer(*c);
        addCard({{"PersonID", 1}});
        EXPECT_TRUE(DeleteCard(*c, maxCardId()));
        addCard({{"PersonID", 3}});
        EXPECT_TRUE(outer.commit());
    }
    EXPECT_EQ(vantix::test::CountRows(*c, "SELECT 1 FROM \"Data\""), 1);
    // Both scopes are closed, so no transaction is left open on c.
    EXPECT_FALSE(InTransaction(*c));
}

TEST(LayoutNames, ClientPrefixAndFilter)
{
    vantix::test::TempDir dir;
    // Only ".kvb" files count, with the extension matched ignoring case, so notes.txt is left out.
    for (const char *name : {"1234-Front.kvb", "Front.kvb", "5678-Front.kvb", "Back.KVB", "notes.txt"}) {
        QFile f(dir.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // For client 1234 its own "1234-Front" lists as "Front", merged with the plain "Front".
    // Another client's prefix stays, so three names remain.
    const QStringList names = ListLayoutNames(dir.path(), "", "1234").split('\t');
    EXPECT_EQ(names.count("Front"), 1);
    EXPECT_TRUE(names.contains("5678-Front"));
    EXPECT_TRUE(names.contains("Back"));
    EXPECT_EQ(names.size(), 3);

    struct Engine : PrintEngineServices
    {
        // A stub engine that reports a photo for every layout whose file name contains "Front".
        bool LayoutHasPhoto(const QString &f) const override { return f.contains("Front"); }
        double GetLayoutPhotoWidth(const QString &) const override { return 30; }
        double GetLayoutSignatureWidth(const QString &) const override { return 30; }
        QString DisplayedLayout() const override { return {}; }
        QString DisplayedLayoutFile() const override { return {}; }
        QString LayoutDirectory() const override { return {}; }
    } engine;
    SetPrintEngineServices(&engine);
    CollectLayoutNames(dir.path());
    // Unregisters the stack-local engine before it goes out of scope.
    SetPrintEngineServices(nullptr);
    // Three layouts contain "Front", each name ended by a tab, and the client prefix is kept here.
    EXPECT_EQ(PhotoLayoutNames().count('\t'), 3);
    EXPECT_TRUE(PhotoLayoutNames().contains("1234-Front\t"));
}

INSTANTIATE_ON_ENGINES(PersonRecordsTest);

} // namespace
