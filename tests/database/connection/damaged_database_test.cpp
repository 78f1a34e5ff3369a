/*
 * Checks that an unreadable card database is reported as damaged instead of showing part of its
 * cards. The first test writes 120 cards to a SQLite file and overwrites the page holding one of
 * them. It then expects the open to fail with a message naming the file and an empty list. On the
 * next open it expects a check of the file whose result is not a bare "ok". Further tests refuse
 * an empty database file or a folder named as the database, and make a PostgreSQL refresh fail
 * with its reason after the server ends the session.
 */
#include "database/card_database.h"
#include "database/connection/db_connection.h"
#include "foundation/messages/message_sink.h"
#include "tests/database/test_databases.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

// A damaged database is said to be damaged: the list never shows part of
// the cards as if they were all.
using namespace vantix;
using namespace vantix::database;
using vantix::test::Engine;
using vantix::test::TestDatabase;

namespace {

// True when any message shown so far contains both texts; false when none does, including when no
// message was shown.
bool AnyMessageHas(const ScriptedMessages &messages, const QString &a, const QString &b)
{
    for (const MessageRequest &m : messages.shown())
        if (m.text.contains(a) && m.text.contains(b))
            return true;
    return false;
}

TEST(DamagedDatabase, AListThatCannotBeReadSaysSoAndTheNextOpenChecksTheFile)
{
    TestDatabase db(Engine::Sqlite);
    ScriptedMessages messages;
    CardDatabase card;
    card.databaseName = db.setting;
    ASSERT_TRUE(card.OpenCardDatabase(false)) << messages.lastText().toStdString();
    {
        QSqlQuery q(card.connection()->database());
        ASSERT_TRUE(q.exec("BEGIN"));
        ASSERT_TRUE(q.prepare("INSERT INTO \"Data\" (\"PersonID\", \"Field1\") VALUES (?, ?)"));
        // Each text starts with a three-digit mark, for example i = 60 gives "MARK060", followed
        // by 1500 filler characters. About 180000 bytes of rows spread the table over many pages,
        // so damaging one page leaves the others readable.
        for (int i = 0; i < 120; ++i) {
            q.addBindValue(i + 1);
            q.addBindValue(QStringLiteral("MARK%1").arg(i, 3, 10, QLatin1Char('0')) + QString(1500, QLatin1Char('x')));
            ASSERT_TRUE(q.exec());
        }
        ASSERT_TRUE(q.exec("COMMIT"));
    }
    // The file is closed before its bytes are rewritten, so the connection holds no cached pages.
    card.CloseCardDatabase();

    // Damage the page of the card table that holds card 60.
    QFile file(db.setting);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The page size is the big-endian 16-bit value at offset 16 of the SQLite file header.
    const int pageSize = (quint8(bytes[16]) << 8) | quint8(bytes[17]);
    const qsizetype at = bytes.indexOf("MARK060");
    ASSERT_GT(at, 0);
    // Rounds the mark's offset down to its page start. With 4096-byte pages and the mark at 10000,
    // the page starts at 8192.
    const qsizetype page = at / pageSize * pageSize;
    // The whole page is filled with one byte value, so card 60's page no longer parses while the
    // other pages still do.
    bytes.replace(page, pageSize, QByteArray(pageSize, char(0x5A)));
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();

    EXPECT_FALSE(card.OpenCardDatabase(true)) << "a list that cannot be read is no opened project";
    EXPECT_TRUE(AnyMessageHas(messages, "Kortlistan kunde inte läsas", db.setting))
        << messages.lastText().toStdString();
    EXPECT_EQ(card.cardList().rowCount(), 0) << "no part of the list is shown as the whole";

    // Opened again, the file is checked and the result shown.
    const std::size_t before = messages.shown().size();
    card.OpenCardDatabase(false);
    bool checked = false;
    for (std::size_t i = before; i < messages.shown().size(); ++i) {
        const QString &text = messages.shown()[i].text;
        if (text.contains("efter ett läsfel") && text.contains(db.setting)) {
            checked = true;
            // The check's text must not end with a bare "ok" line, since the page was damaged.
            EXPECT_FALSE(text.trimmed().endsWith("\nok")) << text.toStdString();
        }
    }
    EXPECT_TRUE(checked) << messages.lastText().toStdString();
}

TEST(DamagedDatabase, AnEmptyFileOrAFolderNamedAsTheProjectDatabaseIsRefused)
{
    vantix::test::TempDir dir;
    ScriptedMessages messages;
    QDir(dir.path()).mkpath("Projekt");
    // An existing empty file where the project database belongs must be refused, not filled with a
    // new schema.
    dir.write("Projekt/db.sqlite", {});
    CardDatabase card;
    ASSERT_TRUE(card.setProject(dir.filePath("Projekt"), "Projekt", dir.path()));
    EXPECT_FALSE(card.OpenCardDatabase(false));
    EXPECT_TRUE(messages.lastText().contains("tom fil")) << messages.lastText().toStdString();
    EXPECT_EQ(QFileInfo(dir.filePath("Projekt/db.sqlite")).size(), 0) << "no schema written into it";

    QDir(dir.path()).mkpath("Mapp");
    CardDatabase named;
    // The database setting names a folder, which must be refused with its own message.
    named.databaseName = dir.filePath("Mapp");
    EXPECT_FALSE(named.OpenCardDatabase(false));
    EXPECT_TRUE(messages.lastText().contains("är en mapp")) << messages.lastText().toStdString();
}

} // namespace

namespace {

TEST(LostConnection, TheListsRefreshSaysWhatFailed)
{
    TestDatabase db(Engine::PostgreSql);
    SKIP_WITHOUT_DATABASE(db);
    ScriptedMessages messages;
    CardDatabase card;
    card.databaseName = db.setting;
    card.databaseUserId = db.user;
    card.databasePassword = db.password;
    ASSERT_TRUE(card.OpenCardDatabase(true)) << messages.lastText().toStdString();
    QSqlQuery pid(card.connection()->database());
    ASSERT_TRUE(pid.exec("SELECT pg_backend_pid()") && pid.next());
    const auto other = db.open();
    // A second session ends the card connection's server process, so the next statement on it
    // fails.
    test::Exec(*other, "SELECT pg_terminate_backend(?)", {pid.value(0)});
    const std::size_t before = messages.shown().size();
    EXPECT_FALSE(card.RefreshCardList());
    ASSERT_GT(messages.shown().size(), before);
    const QString text = messages.shown().back().text;
    EXPECT_TRUE(text.contains("Kortlistan kunde inte läsas")) << text.toStdString();
    // The message must be longer than the fixed sentence with the setting by more than 4
    // characters, which shows a reason was appended.
    EXPECT_GT(text.size(), QString("Kortlistan kunde inte läsas från databasen %1.").arg(db.setting).size() + 4)
        << "the reason is said too: " << text.toStdString();
}

} // namespace
