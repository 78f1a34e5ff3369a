// "Importera data" with "Töm databas" through the main window: the card
// tables are emptied and the rows imported as one unit. When another
// workstation holds the database so that the unit cannot start or cannot
// be stored, nothing is removed and the user is told so; a sound run on
// PostgreSQL leaves only the imported cards, with their card numbers.
#include "app/commands/import_command_group.h"
#include "benchmarks/card_generator.h"
#include "database/card_database.h"
#include "database/connection/data_source.h"
#include "database/connection/db_connection.h"
#include "tests/app/commands/import_wizard_answer.h"
#include "tests/app/demo_window_fixture.h"
#include "tests/app/other_workstation.h"
#include "tests/database/test_databases.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

#include <functional>
#include <utility>

namespace vantix::app {
namespace {

constexpr int kPeople = 12;

class EmptyDatabaseImport : public test::DemoWindowTest
{
protected:
    ~EmptyDatabaseImport() override
    {
        window.reset();
        exchange.source.reset();
        SetExchangeServices(nullptr);
        server.reset();
    }

    database::DbConnection &project() { return *window->cards().connection(); }

    // The wizard's answer: "Töm databas" with the rows of a new source file.
    void answerWithPeople()
    {
        SetExchangeServices(&exchange);
        people = dir.filePath(QStringLiteral("people.sqlite"));
        ASSERT_TRUE(test::WriteImportSource(people, kPeople));
        QString error;
        source = database::DbConnection::Open(database::BuildConnectionSpec(people, {}, {}), &error);
        ASSERT_TRUE(source) << error.toStdString();
        exchange.source = std::make_unique<QSqlQuery>(source->database());
        ASSERT_TRUE(exchange.source->exec(QStringLiteral("SELECT first FROM people ORDER BY nr")));
        exchange.emptyDatabase = true;
    }

    QStringList shownSince(std::size_t before) const
    {
        QStringList shown;
        for (std::size_t i = before; i < messages.shown().size(); ++i)
            shown << messages.shown()[i].text;
        return shown;
    }

    // The sound run: only the imported cards are left, each a person of
    // its own with a card number of the counter, and nothing is told.
    void expectOnlyTheImportedCards()
    {
        const std::size_t before = messages.shown().size();
        window->importCommands().miImportDataClick();
        EXPECT_EQ(shownSince(before), QStringList());

        QSqlQuery q(project().database());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT \"ClientName\", \"PersonID\", \"CardNumber\" FROM \"Data\" "
                                          "ORDER BY \"CardID\"")));
        QStringList names;
        QSet<qint64> persons;
        QSet<QString> numbers;
        while (q.next()) {
            names << q.value(0).toString();
            persons << q.value(1).toLongLong();
            if (!q.value(2).toString().isEmpty())
                numbers << q.value(2).toString();
        }
        QStringList imported;
        for (int i = 0; i < kPeople; ++i)
            imported << QStringLiteral("Import %1").arg(i);
        EXPECT_EQ(names, imported);
        EXPECT_EQ(persons.size(), kPeople);
        EXPECT_EQ(numbers.size(), kPeople) << "each card takes a number of the counter";
        EXPECT_EQ(test::CountRows(project(), QStringLiteral("SELECT 1 FROM \"Images\"")), 0);
        EXPECT_EQ(test::CountRows(project(), QStringLiteral("SELECT 1 FROM \"Notes\" WHERE \"NoteType\" IN (0, 1)")),
                  0);
        EXPECT_EQ(listed(), kPeople);
    }

    QString people;
    // The PostgreSQL database of the project, when it has one.
    std::unique_ptr<test::TestDatabase> server;
    // Declared before the wizard's answer, whose query reads it.
    std::unique_ptr<database::DbConnection> source;
    test::ImportWizardAnswer exchange;
};

// What another workstation does to the demo's file once the wizard has
// finished, and undoes after the command.
struct OtherWorkstation
{
    const char *doing;
    std::function<void()> hold;
    std::function<void()> release;
    // The cards it adds.
    int adds;
    // Met only by the final commit, after the import started: the settings
    // are tried alone, and the reader refuses them too.
    bool settingsTried = false;
};

// About a second: one of the other workstations is a process of its own.
TEST_F(EmptyDatabaseImport, AnotherWorkstationHoldingTheDatabaseLeavesEveryCardAndTellsWhy)
{
    ASSERT_TRUE(created);
    ASSERT_TRUE(startWindow()) << messages.lastText().toStdString();
    answerWithPeople();
    const QString file = project().database().databaseName();
    // This workstation's lock wait, shortened: the test needs only that it runs out.
    test::Exec(project(), QStringLiteral("PRAGMA busy_timeout = 200"));
    // Every person with a note, so that the emptying has notes to remove.
    test::Exec(project(), QStringLiteral("INSERT OR IGNORE INTO \"Notes\" (\"NoteType\", \"ID\", \"Data\") "
                                         "SELECT DISTINCT 0, \"PersonID\", 'Anteckning' FROM \"Data\""));
    ASSERT_GT(test::CountRows(project(), QStringLiteral("SELECT 1 FROM \"Images\"")), 0);
    ASSERT_GT(test::CountRows(project(), QStringLiteral("SELECT 1 FROM \"Notes\" WHERE \"NoteType\" = 0")), 0);

    const QString release = dir.filePath(QStringLiteral("release"));
    std::unique_ptr<QProcess> child;
    QByteArray out;
    std::unique_ptr<database::DbConnection> reader;
    std::unique_ptr<QSqlQuery> reading;
    const OtherWorkstation others[] = {
        {"imports, holding the write lock from before the emptying",
         [&] {
             child = test::StartChild(QStringLiteral("ImportChild.*"), QStringLiteral("VANTIX_IMPORT"), file, {},
                                      {},
                                      {{QStringLiteral("VANTIX_IMPORT_SOURCE"), people},
                                       {QStringLiteral("VANTIX_IMPORT_HOLD"), release},
                                       {QStringLiteral("VANTIX_IMPORT_HOLD_MS"), QStringLiteral("2500")}});
             test::ReadUntil(*child, out, "holding\n");
             ASSERT_TRUE(out.contains("holding\n")) << out.toStdString();
         },
         [&] {
             QFile(release).open(QIODevice::WriteOnly);
             child->waitForFinished(60000);
             ASSERT_EQ(child->state(), QProcess::NotRunning);
             out += child->readAllStandardOutput();
             // Its import went through as it was.
             EXPECT_TRUE(out.contains(QStringLiteral("imported %1 failed 0\n").arg(kPeople).toUtf8()))
                 << out.toStdString();
         },
         kPeople},
        // The file cannot take the emptied tables while it is read.
        {"reads the file until after the import",
         [&] {
             QString error;
             reader = database::DbConnection::Open(database::BuildConnectionSpec(file, {}, {}), &error);
             ASSERT_TRUE(reader) << error.toStdString();
             test::Exec(*reader, QStringLiteral("BEGIN"));
             reading = std::make_unique<QSqlQuery>(reader->database());
             ASSERT_TRUE(reading->exec(QStringLiteral("SELECT * FROM \"Data\"")));
             ASSERT_TRUE(reading->next());
         },
         [&] {
             reading.reset();
             test::Exec(*reader, QStringLiteral("ROLLBACK"));
             reader.reset();
         },
         0, true},
    };
    for (const OtherWorkstation &other : others) {
        SCOPED_TRACE(other.doing);
        exchange.source->exec(QStringLiteral("SELECT first FROM people ORDER BY nr"));
        const QString cards = test::TableRows(project(), QStringLiteral("Data"));
        const QString pictures = test::TableRows(project(), QStringLiteral("Images"));
        const QString notes = test::TableRows(project(), QStringLiteral("Notes"));
        const int before = test::CountRows(project(), QStringLiteral("SELECT 1 FROM \"Data\""));
        bool held = false;
        exchange.sourceAsked = [&] {
            if (!std::exchange(held, true))
                other.hold();
        };
        const std::size_t shown = messages.shown().size();
        window->importCommands().miImportDataClick();
        ASSERT_TRUE(held);
        const QString cardsAfter = test::TableRows(project(), QStringLiteral("Data"));
        const QString picturesAfter = test::TableRows(project(), QStringLiteral("Images"));
        const QString notesAfter = test::TableRows(project(), QStringLiteral("Notes"));
        const int listedAfter = listed();
        other.release();

        EXPECT_EQ(cardsAfter, cards) << "cards removed with nothing imported";
        EXPECT_EQ(picturesAfter, pictures);
        EXPECT_EQ(notesAfter, notes);
        EXPECT_EQ(listedAfter, before);
        EXPECT_EQ(shownSince(shown),
                  QStringList{
                      QStringLiteral("Databasen kunde inte tömmas; inget togs bort eller importerades.\r\n") +
                      database::LockWaitText() +
                      (other.settingsTried ? QStringLiteral("\r\nImportinställningarna sparades inte heller.")
                                           : QString())});
        EXPECT_EQ(test::CountRows(project(), QStringLiteral("SELECT 1 FROM \"Data\"")), before + other.adds);
    }
}

// A source whose rows fail partway (SQLite cannot compute the fifth row's
// value) is not imported as its first four: the emptying is undone with the
// rows read, and the user is told that nothing was removed or imported.
TEST_F(EmptyDatabaseImport, ASourceFailingPartwayLeavesEveryCardAndTellsWhy)
{
    ASSERT_TRUE(created);
    ASSERT_TRUE(startWindow()) << messages.lastText().toStdString();
    answerWithPeople();
    exchange.sourceName = people;
    ASSERT_TRUE(exchange.source->exec(QStringLiteral(
        "SELECT CASE WHEN nr = 5 THEN abs(-9223372036854775807 - 1) ELSE first END AS first FROM people")));
    const QString cards = test::TableRows(project(), QStringLiteral("Data"));
    const QString pictures = test::TableRows(project(), QStringLiteral("Images"));
    const QString notes = test::TableRows(project(), QStringLiteral("Notes"));
    const std::size_t shown = messages.shown().size();
    window->importCommands().miImportDataClick();
    EXPECT_EQ(test::TableRows(project(), QStringLiteral("Data")), cards);
    EXPECT_EQ(test::TableRows(project(), QStringLiteral("Images")), pictures);
    EXPECT_EQ(test::TableRows(project(), QStringLiteral("Notes")), notes);
    EXPECT_EQ(shownSince(shown), QStringList{"Inget togs bort eller importerades.\r\nDatakällan " + people +
                                             " kunde inte läsas till slut: integer overflow (1)."});
}

// The demo project with its cards on a PostgreSQL database, where the
// import reserves its numbers on a connection of its own while its own
// transaction holds the emptied tables. (The demo's own file is emptied
// and imported in WindowCommandsTest.)
TEST_F(EmptyDatabaseImport, APostgreSqlDatabaseEmptiedForAnImportHoldsOnlyTheImportedCards)
{
    ASSERT_TRUE(created);
    server = std::make_unique<test::TestDatabase>(test::Engine::PostgreSql);
    const test::TestDatabase &db = *server;
    if (!db.skipReason().isEmpty())
        GTEST_SKIP() << db.skipReason().toStdString();
    {
        database::CardDatabase seed;
        seed.databaseName = db.setting;
        seed.databaseUserId = db.user;
        seed.databasePassword = db.password;
        ASSERT_TRUE(seed.OpenCardDatabase(false)) << messages.lastText().toStdString();
        bench::CardSetOptions options;
        options.persons = 5;
        options.cards = 7;
        options.layout = QLatin1String(demo::kDemoLayout);
        QString error;
        ASSERT_TRUE(bench::GenerateCards(*seed.connection(), options, &error)) << error.toStdString();
    }
    dir.write("Project/Demo/settings.ini",
              ("[Database]\r\nName=" + db.setting + "\r\nUserID=" + db.user + "\r\n").toUtf8());
    ASSERT_TRUE(startWindow("Project=Demo")) << messages.lastText().toStdString();
    ASSERT_GT(test::CountRows(project(), QStringLiteral("SELECT 1 FROM \"Images\"")), 0);
    answerWithPeople();
    expectOnlyTheImportedCards();
}

} // namespace
} // namespace vantix::app
