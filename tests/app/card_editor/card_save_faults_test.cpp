/*
 * Checks that a card save through SaveCardForm stores the card with its photo and both notes, or
 * stores none of it, under three faults. The first fixture routes SQLite through a VFS that
 * refuses writes past a byte budget, and repeats one save under budgets measured from a save
 * without a limit. A child test, started from this same program with a gtest filter and an
 * environment variable, saves cards until the parent kills it with SIGKILL, and the parent then
 * looks for incomplete cards. Two editors load one card through separate connections; the later
 * save must come back as a Conflict that leaves the first save's state, until OverwriteCardForm
 * writes it over.
 */
#include "app/card_editor/card_form.h"
#include "app/card_editor/card_form_store.h"
#include "database/card_database.h"
#include "database/cards/notes.h"
#include "database/images/person_images.h"
#include "database/cards/record_operations.h"
#include "foundation/format_settings.h"
#include "foundation/messages/message_sink.h"
#include "tests/database/card_db_fixture.h"
#include "tests/database/full_disk_vfs.h"
#include "tests/database/test_databases.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>

// A card save is whole or absent: on a full disk, when the saving process
// is killed, and when two workstations change the same card.
using namespace vantix;
using namespace vantix::app;

namespace {

// Fills the image with one colour, then dots every eighth pixel in both directions with a colour
// that depends on its position, so the photo is not uniform. For example, pixel (16, 8) becomes
// rgb(16, 8, 90).
QImage TestPhoto(int width, int height, QColor colour)
{
    QImage photo(width, height, QImage::Format_RGB32);
    photo.fill(colour);
    for (int y = 0; y < height; y += 8)
        for (int x = 0; x < width; x += 8)
            photo.setPixel(x, y, qRgb(x % 256, y % 256, 90));
    return photo;
}

// Both notes and Field1 carry the name, so the fault test can find one save's rows by Field1 and
// by note text.
CardForm NewCard(const QString &name)
{
    CardForm f;
    f.statusIndex = 1; // ready for production
    f.layout = QStringLiteral("Kort");
    f.validFrom = QStringLiteral("2025-03-07");
    f.validTo = QStringLiteral("2028-03-07");
    f.user = QStringLiteral("Eva");
    f.created = QStringLiteral("2025-03-07");
    f.permitInputs = {{QStringLiteral("Field1"), name}, {QStringLiteral("Field2"), QStringLiteral("Berg")}};
    f.personNote = QStringLiteral("Person ") + name;
    f.cardNote = QStringLiteral("Kort ") + name;
    return f;
}

// Cards without their photo or either note: what a print run must never meet.
int IncompleteCards(database::DbConnection &c)
{
    // The person note is NoteType 1 keyed by PersonID and the card note is NoteType 0 keyed by
    // CardID. Any count above 0 means a save left part of a card behind.
    return test::CountRows(
        c, "SELECT 1 FROM \"Data\" d WHERE NOT EXISTS (SELECT 1 FROM \"Images\" i WHERE i.\"PersonID\" = "
           "d.\"PersonID\" AND i.\"Photo\" IS NOT NULL) OR NOT EXISTS (SELECT 1 FROM \"Notes\" n WHERE "
           "n.\"NoteType\" = 1 AND n.\"ID\" = d.\"PersonID\") OR NOT EXISTS (SELECT 1 FROM \"Notes\" n WHERE "
           "n.\"NoteType\" = 0 AND n.\"ID\" = d.\"CardID\")");
}

// ---- A full disk (SQLite through a VFS that refuses writes) ----

class CardSaveOnAFullDisk : public testing::Test
{
protected:
    // The assertion prints the last scripted message, so a failed open says why. c points into
    // card and stays valid for as long as the fixture does.
    void SetUp() override
    {
        card.databaseName = db.setting;
        ASSERT_TRUE(card.OpenCardDatabase(false)) << messages.lastText().toStdString();
        c = card.connection();
    }
    test::FullDiskVfs vfs; // before the database: its connections use it
    test::TestDatabase db{test::Engine::Sqlite};
    ScriptedMessages messages;
    ScopedFormat format{FormatSettings::Swedish(), QDateTime(QDate(2025, 3, 7), QTime(10, 0))};
    database::CardDatabase card;
    database::DbConnection *c = nullptr;
};

TEST_F(CardSaveOnAFullDisk, EachSaveIsReportedFailedAndAbsentOrSavedAndWhole)
{
    const QImage photo = TestPhoto(120, 160, Qt::darkCyan);
    CardSaveOptions options;
    options.photo = &photo;
    // One RowBuffer over the fixture's connection serves every save below, starting on an empty
    // row.
    database::RowBuffer row(*c);
    ASSERT_TRUE(row.openEmpty());

    // One save with room to spare tells where its writes begin.
    vfs.limit(-1);
    CardForm measured = NewCard(QStringLiteral("Mätning"));
    ASSERT_EQ(SaveCardForm(measured, row, options).outcome, CardSaveResult::Saved);
    // Each value from writeStarts becomes a write budget, so that a later save is cut off at
    // another of its writes. The total written adds one budget with room for the whole save.
    std::vector<qint64> budgets = vfs.writeStarts();
    budgets.push_back(vfs.written()); // room for all of it
    // Checked before duplicates are dropped. std::unique removes only adjacent repeats, so a
    // budget is not tried twice in a row.
    ASSERT_GT(budgets.size(), 3u);
    budgets.erase(std::unique(budgets.begin(), budgets.end()), budgets.end());

    // A refusal names the database file and the full folder, in the
    // program's words: no statement, no driver text.
    const QFileInfo file(db.setting);
    // The expected text names the file and the absolute path of its folder, taken from the
    // fixture's database setting, with \r\n between the two lines.
    const QString full = QStringLiteral("Misslyckades att spara.\r\nDatabasen %1 kunde inte skrivas: mappen \"%2\" är "
                                        "full.")
                             .arg(file.fileName(), file.absolutePath());
    // Counts the cards expected in Data, starting at 1 for the measured save.
    int saved = 1;
    for (std::size_t i = 0; i < budgets.size(); ++i) {
        const QString name = QStringLiteral("Kort %1").arg(i);
        CardForm f = NewCard(name);
        // The limit covers only the save. refused() is read before the limit is lifted, and the
        // reads that follow run with no limit.
        vfs.limit(budgets[i]);
        const CardSaveResult r = SaveCardForm(f, row, options);
        const bool refused = vfs.refused();
        vfs.limit(-1);
        // A connection of its own reads back what reached the database file.
        const auto check = db.open();
        const int cards = test::CountRows(*check, "SELECT 1 FROM \"Data\" WHERE \"Field1\" = ?", {name});
        // Matches either note text, so a whole save counts 2 and an absent one counts 0.
        const int notes =
            test::CountRows(*check, "SELECT 1 FROM \"Notes\" WHERE \"Data\" IN (?, ?)", {f.personNote, f.cardNote});
        if (r.outcome == CardSaveResult::Saved) {
            ++saved;
            EXPECT_EQ(cards, 1) << "budget " << budgets[i];
            EXPECT_EQ(notes, 2) << "budget " << budgets[i];
            EXPECT_GE(r.cardId, 1);
            EXPECT_EQ(test::CountRows(*check, "SELECT 1 FROM \"Images\" WHERE \"PersonID\" = ? AND \"Photo\" IS "
                                              "NOT NULL",
                                      {r.personId}),
                      1);
        } else {
            // A failure is accepted only if the VFS actually refused a write. Any other failure is
            // itself an error.
            EXPECT_TRUE(refused) << "a save failed with room on the disk: " << r.message.toStdString();
            EXPECT_EQ(cards, 0) << "budget " << budgets[i];
            EXPECT_EQ(notes, 0) << "budget " << budgets[i];
            EXPECT_EQ(r.message, full) << "budget " << budgets[i];
            // After a refusal the form still holds what was typed, so the user can save it again.
            EXPECT_EQ(f.fieldInputText(QStringLiteral("Field1")), name) << "the input is kept";
        }
        EXPECT_EQ(test::CountRows(*check, "SELECT 1 FROM \"Data\""), saved);
        // Images must match Data after every round, so a refused save left no photo row without
        // its card.
        EXPECT_EQ(test::CountRows(*check, "SELECT 1 FROM \"Images\""), saved);
        EXPECT_EQ(IncompleteCards(*check), 0);
    }
    // saved starts at 1, and each round can add at most one. If all 5 budgets saved, saved would
    // be 6 and would fail this check.
    EXPECT_LT(saved, int(budgets.size()) + 1) << "some budget made a save fail";
    EXPECT_GT(saved, 1) << "the last budget had room for a save";
}

// ---- Killed while saving (kill -9 of a child process) ----

// The child: saves cards with a photo and two notes until it is killed.
// Runs only when started by the test below.
TEST(CardSaveChild, SavesCardsUntilKilled)
{
    const QString setting = qEnvironmentVariable("VANTIX_SAVE_CHILD_DATABASE");
    // An empty variable means a normal run of the program, so the child test skips itself.
    if (setting.isEmpty())
        GTEST_SKIP() << "started only by KilledSavesLeaveNoCardWithoutItsPhotoOrNotes";
    ScriptedMessages messages;
    ScopedFormat format{FormatSettings::Swedish(), QDateTime(QDate(2025, 3, 7), QTime(10, 0))};
    database::CardDatabase card;
    card.databaseName = setting;
    // User and password come through the environment as well, for engines that need a login.
    card.databaseUserId = qEnvironmentVariable("VANTIX_SAVE_CHILD_USER");
    card.databasePassword = qEnvironmentVariable("VANTIX_SAVE_CHILD_PASSWORD");
    ASSERT_TRUE(card.OpenCardDatabase(false)) << messages.lastText().toStdString();
    // Larger than the other tests' photos, so each save writes more bytes for the kill to land
    // among.
    const QImage photo = TestPhoto(300, 400, Qt::darkGreen);
    CardSaveOptions options;
    options.photo = &photo;
    database::RowBuffer row(*card.connection());
    ASSERT_TRUE(row.openEmpty());
    // Bounded, should the test that kills it have gone.
    for (int i = 0; i < 5000; ++i) {
        CardForm f = NewCard(QStringLiteral("Barn %1").arg(i));
        const CardSaveResult r = SaveCardForm(f, row, options);
        // Flushed after every save so the parent reads each outcome as it happens; output still
        // buffered at SIGKILL would be lost.
        std::printf("%s\n", r.outcome == CardSaveResult::Saved ? "saved" : "failed");
        std::fflush(stdout);
    }
}

// Gets db and c from CardDbTest, and runs once for each engine it is instantiated on.
class KilledSaves : public test::CardDbTest
{};

TEST_P(KilledSaves, LeaveNoCardWithoutItsPhotoOrNotes)
{
    // A few rounds here; scripts/kill_card_saves.sh runs many by hand.
    const int rounds = qEnvironmentVariableIntValue("VANTIX_KILL_ROUNDS") > 0
                           ? qEnvironmentVariableIntValue("VANTIX_KILL_ROUNDS")
                           : 4;
    int savedBeforeKill = 0;
    for (int round = 0; round < rounds; ++round) {
        // Restarts this same test program with a filter that runs only the child test, passing it
        // the database through the environment.
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VANTIX_SAVE_CHILD_DATABASE"), db.setting);
        env.insert(QStringLiteral("VANTIX_SAVE_CHILD_USER"), db.user);
        env.insert(QStringLiteral("VANTIX_SAVE_CHILD_PASSWORD"), db.password);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=CardSaveChild.SavesCardsUntilKilled")});
        ASSERT_TRUE(child.waitForStarted());
        // Killed once it is saving, at a moment of its saves chosen at random.
        QByteArray out;
        // Reads until the first "saved" line, the child's exit, or 10 s without output.
        while (!out.contains("saved\n") && child.state() == QProcess::Running && child.waitForReadyRead(10000))
            out += child.readAllStandardOutput();
        ASSERT_TRUE(out.contains("saved\n")) << out.toStdString() << child.readAllStandardError().toStdString();
        // Sleeps for a random 2 to 60 ms after the first save, so the kill lands at different
        // points of a save in each round.
        QThread::usleep(QRandomGenerator::global()->bounded(2000u, 60000u));
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished();
        out += child.readAllStandardOutput();
        // Any "failed" means a save failed with no fault injected.
        EXPECT_FALSE(out.contains("failed")) << out.toStdString();
        // Summed over the rounds, because the database keeps every earlier round's cards.
        savedBeforeKill += int(out.count("saved\n"));
        const auto check = db.open();
        EXPECT_EQ(IncompleteCards(*check), 0) << "round " << round;
        // Data may hold more rows than the printed saves, because a save can commit before its
        // "saved" line is printed.
        EXPECT_GE(test::CountRows(*check, "SELECT 1 FROM \"Data\""), savedBeforeKill) << "round " << round;
    }
}

INSTANTIATE_ON_ENGINES(KilledSaves);

// ---- Two workstations on one card ----

class TwoEditors : public test::CardDbTest
{
protected:
    // Each editor passes its own RowBuffer and connection, so two loads see the card as it stood
    // before either one saves.
    CardForm load(qint64 cardId, database::RowBuffer &row, database::DbConnection &connection)
    {
        EXPECT_TRUE(row.open(cardId));
        CardForm f;
        f.mode = CardEditMode::Edit;
        f.permitInputs = {{QStringLiteral("Field1"), QString()}, {QStringLiteral("Field2"), QString()}};
        LoadCardForm(row, connection, f);
        return f;
    }
    QString stored(qint64 cardId, const char *column)
    {
        QSqlQuery q(c->database());
        q.prepare(QStringLiteral("SELECT \"%1\" FROM \"Data\" WHERE \"CardID\" = ?").arg(QLatin1String(column)));
        q.addBindValue(cardId);
        return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }
    // Compared as raw bytes, so any rewrite of the stored photo shows, not only a different
    // picture.
    QByteArray storedPhoto(qint64 personId)
    {
        QByteArray photo;
        database::ReadPersonPictureBytes(*c, personId, &photo, nullptr);
        return photo;
    }
};

TEST_P(TwoEditors, TheSecondSaveOfAChangedNotePictureOrLetterCaseIsAConflict)
{
    const QImage first = TestPhoto(60, 80, Qt::red);
    const QImage second = TestPhoto(60, 80, Qt::blue);
    const QImage third = TestPhoto(60, 80, Qt::yellow);
    // a and b are A's and B's edits to a form or its options. holdsA checks that A's result is
    // still stored.
    struct Case
    {
        const char *name;
        // What each editor changes.
        std::function<void(CardForm &, CardSaveOptions &)> a, b;
        // The stored state after A's save, checked again after B's refusal.
        std::function<bool(qint64 card, qint64 person)> holdsA;
    };
    // In the last case, A only changes the letter case of Field1 from "anna" to "Anna", and B only
    // edits Field2. B is still refused, although no column was changed by both.
    const Case cases[] = {
        {"person note",
         [](CardForm &f, CardSaveOptions &) { f.personNote = QStringLiteral("A skrev"); },
         [](CardForm &f, CardSaveOptions &) { f.personNote = QStringLiteral("B skrev"); },
         [this](qint64, qint64 person) { return database::GetPersonNote(*c, person) == "A skrev"; }},
        {"card note cleared by B",
         [](CardForm &f, CardSaveOptions &) { f.cardNote = QStringLiteral("A:s kortanteckning"); },
         [](CardForm &f, CardSaveOptions &) { f.cardNote.clear(); },
         [this](qint64 card, qint64) { return database::GetCardNote(*c, card) == "A:s kortanteckning"; }},
        {"photo",
         [&](CardForm &, CardSaveOptions &o) { o.photo = &second; },
         [&](CardForm &, CardSaveOptions &o) { o.photo = &third; },
         [&](qint64, qint64 person) {
             QImage photo;
             database::LoadPersonImages(*c, person, &photo, nullptr);
             // (30, 41) is off the dot grid because neither is a multiple of 8, so it shows the
             // fill colour. Blue above 150 tells the blue second photo apart from the red first
             // and the yellow third, whose blue is 0.
             return !photo.isNull() && qBlue(photo.pixel(30, 41)) > 150;
         }},
        {"letter case only",
         [](CardForm &f, CardSaveOptions &) { f.setInputText(QStringLiteral("Field1"), QStringLiteral("Anna")); },
         [](CardForm &f, CardSaveOptions &) { f.setInputText(QStringLiteral("Field2"), QStringLiteral("Lind")); },
         [this](qint64 card, qint64) { return stored(card, "Field1") == "Anna"; }},
    };
    // Each case gets a fresh person, 101 to 104, and a card of its own.
    qint64 person = 100;
    for (const Case &k : cases) {
        ++person;
        // Field1 starts in lower case so the letter-case case has a change to make.
        const qint64 id = addCard({{"PersonID", person}, {"Status", 2}, {"Field1", "anna"}, {"Field2", "Berg"}});
        ASSERT_TRUE(database::SetPersonNote(*c, person, QStringLiteral("Från början")));
        ASSERT_TRUE(database::SetCardNote(*c, id, QStringLiteral("Kort från början")));
        ASSERT_TRUE(database::SavePersonImages(*c, person, &first, nullptr));
        // Both read the card before either saves.
        const auto other = db.open();
        database::RowBuffer rowA(*other);
        database::RowBuffer rowB(*c);
        CardForm a = load(id, rowA, *other);
        CardForm b = load(id, rowB, *c);
        CardSaveOptions optionsA, optionsB;
        k.a(a, optionsA);
        k.b(b, optionsB);
        const CardSaveResult savedA = SaveCardForm(a, rowA, optionsA);
        ASSERT_EQ(savedA.outcome, CardSaveResult::Saved) << k.name << ": " << savedA.message.toStdString();
        ASSERT_TRUE(k.holdsA(id, person)) << k.name;
        // Kept so that B's refused save can be shown to leave the photo byte for byte.
        const QByteArray photoAfterA = storedPhoto(person);

        const CardSaveResult savedB = SaveCardForm(b, rowB, optionsB);
        EXPECT_EQ(savedB.outcome, CardSaveResult::Conflict) << k.name << ": " << savedB.message.toStdString();
        EXPECT_TRUE(k.holdsA(id, person)) << k.name << ": B's save went over A's";
        EXPECT_EQ(storedPhoto(person), photoAfterA) << k.name;
        // B's Field2 "Lind" must not appear.
        EXPECT_EQ(stored(id, "Field2"), "Berg") << k.name << ": nothing of B's save is stored";

        // B chooses to write over: B's change is stored, A's other columns stay.
        const CardSaveResult overwritten = OverwriteCardForm(b, rowB, optionsB);
        ASSERT_EQ(overwritten.outcome, CardSaveResult::Saved) << k.name << ": " << overwritten.message.toStdString();
        // Exactly one person note after the overwrite, so the overwrite replaced the note rather
        // than adding a second one.
        EXPECT_EQ(test::CountRows(*c, "SELECT 1 FROM \"Notes\" WHERE \"NoteType\" = 1 AND \"ID\" = ?", {person}), 1)
            << k.name;
    }
}

// With nobody else saving between load and save, the changed person note, a first card note and a
// first photo are all stored.
TEST_P(TwoEditors, NotesAndPicturesNobodyChangedMeanwhileSaveAsBefore)
{
    const qint64 id = addCard({{"PersonID", 7}, {"Status", 2}, {"Field1", "Anna"}});
    ASSERT_TRUE(database::SetPersonNote(*c, 7, QStringLiteral("Allergisk")));
    const QImage photo = TestPhoto(60, 80, Qt::green);
    database::RowBuffer row(*c);
    CardForm f = load(id, row, *c);
    // The load filled the form from the stored person note.
    EXPECT_EQ(f.personNote, "Allergisk");
    f.personNote = QStringLiteral("Inte allergisk");
    f.cardNote = QStringLiteral("Ny");
    CardSaveOptions options;
    options.photo = &photo;
    const CardSaveResult r = SaveCardForm(f, row, options);
    ASSERT_EQ(r.outcome, CardSaveResult::Saved) << r.message.toStdString();
    EXPECT_EQ(database::GetPersonNote(*c, 7), "Inte allergisk");
    EXPECT_EQ(database::GetCardNote(*c, id), "Ny");
    EXPECT_FALSE(storedPhoto(7).isEmpty());
}

INSTANTIATE_ON_ENGINES(TwoEditors);

} // namespace
