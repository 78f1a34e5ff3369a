#include "database/bulk_changes/row_import.h"
#include "database/connection/db_connection.h"
#include "database/tables/card_schema.h"
#include "foundation/messages/message_sink.h"
#include "tests/database/test_databases.h"

#include <gtest/gtest.h>

#include <QSqlQuery>

#include <chrono>
#include <future>
#include <thread>

// An update import on PostgreSQL whose card 5 another workstation holds:
// while the import waits on it, that one deletes the card, deletes it and
// stores a new card for its key (as a "Töm databas" import beside it does),
// or gives it to another person, then lets go. Every row counted imported
// is stored on its key's one card as that card stands then, and no note is
// written for a card or person that is not there, also when the update
// writes no column of the card.
using namespace vantix;
using namespace vantix::database;
using vantix::test::Engine;
using vantix::test::Exec;
using vantix::test::TestDatabase;

namespace card_gone_import {

constexpr int kCards = 10;

QString clientNumber(int n)
{
    return QStringLiteral("K%1").arg(n, 2, 10, QLatin1Char('0'));
}

// True once another backend waits for a lock that this connection holds;
// false when none did within ten seconds.
bool blocksAnother(DbConnection &holder)
{
    for (int tries = 0; tries < 5000; ++tries) {
        QSqlQuery q(holder.database());
        if (q.exec(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE "
                                  "pg_backend_pid() = ANY(pg_blocking_pids(pid))")) &&
            q.next() && q.value(0).toInt() > 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// What the other workstation does to card 5 once the import waits on it.
struct Meanwhile
{
    const char *doing;
    QStringList statements;
    // The person of K05's card afterwards: 0 for one the import added.
    int person;
    // K05's Field2 afterwards when the import updates only Field1 and the
    // person note (a card the import added has every target).
    const char *field2;
};

const QString kDeleteCardFive = QStringLiteral("DELETE FROM \"Data\" WHERE \"ClientNumber\" = 'K05'");
const QString kDeletePersonFive =
    QStringLiteral("DELETE FROM \"Notes\" WHERE \"NoteType\" = 1 AND \"ID\" = 5");

const Meanwhile kMeanwhile[] = {
    {"deletes the card", {kDeletePersonFive, kDeleteCardFive}, 0, "K05"},
    {"deletes it and stores a new card for its key",
     {kDeletePersonFive, kDeleteCardFive,
      QStringLiteral("INSERT INTO \"Data\" (\"PersonID\", \"ClientNumber\", \"Field1\", \"Field2\") VALUES "
                     "(77, 'K05', 'töm', 'töm')")},
     77,
     "töm"},
    {"gives the card to another person",
     {QStringLiteral("UPDATE \"Data\" SET \"PersonID\" = 88 WHERE \"ClientNumber\" = 'K05'")},
     88,
     "old"},
};

class CardGoneImport : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!db.skipReason().isEmpty())
            GTEST_SKIP() << db.skipReason().toStdString();
        c = db.open();
        ASSERT_TRUE(c);
        QString error;
        ASSERT_TRUE(EnsureCardSchema(*c, &error)) << error.toStdString();
        source = sourceDb.open();
        Exec(*source, "CREATE TABLE people (nr TEXT, first TEXT)");
        for (int n = 1; n <= kCards; ++n)
            Exec(*source, "INSERT INTO people VALUES (?, ?)",
                 {clientNumber(n), QStringLiteral("Person %1").arg(n)});
    }

    // Cards K01..K10 of persons 1..10, no notes.
    void freshCards()
    {
        Exec(*c, "DELETE FROM \"Notes\"");
        Exec(*c, "DELETE FROM \"Data\"");
        for (int n = 1; n <= kCards; ++n)
            Exec(
                *c,
                "INSERT INTO \"Data\" (\"PersonID\", \"ClientNumber\", \"Field1\", \"Field2\") VALUES (?, ?, "
                "'old', 'old')",
                {n, clientNumber(n)});
    }

    ImportResult importAll(const QString &updateColumns)
    {
        QSqlQuery rows(source->database());
        EXPECT_TRUE(rows.exec(QStringLiteral("SELECT nr, first FROM people ORDER BY nr")));
        return ImportRowsIntoData(
            QStringLiteral("ClientNumber={nr}\tField1={first}\tField2={nr}\tNotesPerson={first}"), rows,
            QStringLiteral("ClientNumber"), updateColumns, *c, DirectImportServices(*c));
    }

    // Each card as "key|person|Field1|Field2|person note", by key; a person
    // the import added is shown as "new".
    QStringList cards()
    {
        QSqlQuery q(c->database());
        EXPECT_TRUE(
            q.exec(QStringLiteral("SELECT d.\"ClientNumber\", d.\"PersonID\", d.\"Field1\", d.\"Field2\", "
                                  "n.\"Data\" FROM \"Data\" d "
                                  "LEFT JOIN \"Notes\" n ON n.\"NoteType\" = 1 AND n.\"ID\" = d.\"PersonID\" "
                                  "ORDER BY d.\"ClientNumber\", d.\"CardID\"")));
        QStringList rows;
        while (q.next()) {
            const int person = q.value(1).toInt();
            const bool known = person <= kCards || person == 77 || person == 88;
            rows << QStringList{q.value(0).toString(),
                                known ? QString::number(person) : QStringLiteral("new"),
                                q.value(2).toString(), q.value(3).toString(),
                                q.value(4).isNull() ? QStringLiteral("NULL") : q.value(4).toString()}
                        .join(QLatin1Char('|'));
        }
        return rows;
    }
    // Notes of a card or a person that no card has.
    int orphanNotes()
    {
        return test::CountRows(*c,
                               "SELECT 1 FROM \"Notes\" n WHERE (n.\"NoteType\" = 1 AND NOT EXISTS (SELECT 1 "
                               "FROM \"Data\" d WHERE d.\"PersonID\" = n.\"ID\")) OR (n.\"NoteType\" = 0 AND "
                               "NOT EXISTS (SELECT 1 FROM \"Data\" d WHERE d.\"CardID\" = n.\"ID\"))");
    }

    TestDatabase db{Engine::PostgreSql};
    TestDatabase sourceDb{Engine::Sqlite};
    std::unique_ptr<DbConnection> c;
    std::unique_ptr<DbConnection> source;
};

TEST_F(CardGoneImport, ARowIsStoredOnItsKeysCardAsItStandsWhenWritten)
{
    ScriptedMessages messages;
    const struct
    {
        const char *update;
        QString columns;
        bool field1Written;
    } updates[] = {
        {"Field1 and the person note", QStringLiteral("Field1\tNotesPerson"), true},
        {"the person note alone", QStringLiteral("NotesPerson"), false},
    };
    for (const auto &update : updates) {
        for (const Meanwhile &meanwhile : kMeanwhile) {
            SCOPED_TRACE(std::string(update.update) + ", the other " + meanwhile.doing);
            freshCards();
            std::promise<void> held;
            bool waited = false;
            std::thread other([&] {
                const auto o = db.open();
                Exec(*o, "BEGIN");
                Exec(*o, "SELECT 1 FROM \"Data\" WHERE \"ClientNumber\" = 'K05' FOR UPDATE");
                held.set_value();
                waited = blocksAnother(*o);
                for (const QString &sql : meanwhile.statements)
                    Exec(*o, sql);
                Exec(*o, "COMMIT");
            });
            held.get_future().wait();
            const ImportResult r = importAll(update.columns);
            other.join();

            EXPECT_TRUE(waited) << "the import never waited on card 5";
            EXPECT_EQ(r.processed, kCards);
            EXPECT_EQ(r.imported, kCards);
            EXPECT_EQ(r.failed, 0) << r.errors.join(QLatin1Char('\n')).toStdString();
            QStringList expected;
            for (int n = 1; n <= kCards; ++n) {
                const QString name = QStringLiteral("Person %1").arg(n);
                QString person = QString::number(n);
                QString field1 = update.field1Written ? name : QStringLiteral("old");
                QString field2 = QStringLiteral("old");
                if (n == 5) {
                    person =
                        meanwhile.person == 0 ? QStringLiteral("new") : QString::number(meanwhile.person);
                    field2 = QString::fromUtf8(meanwhile.field2);
                    if (meanwhile.person == 0)
                        field1 = name; // added with every target
                    else if (!update.field1Written)
                        field1 = meanwhile.person == 77 ? QStringLiteral("töm") : QStringLiteral("old");
                }
                expected << QStringList{clientNumber(n), person, field1, field2, name}.join(QLatin1Char('|'));
            }
            EXPECT_EQ(cards(), expected);
            EXPECT_EQ(orphanNotes(), 0);
        }
    }
    EXPECT_EQ(messages.shown().size(), 0u) << messages.lastText().toStdString();
}

} // namespace card_gone_import
