// A file the program could not write is told with its cause in the
// program's words, naming the file: the user list "Byt lösenord" writes and
// the database "Exportera databas..." makes, each on a full disk.
#include "app/users/login.h"
#include "app/users/user_file.h"
#include "database/connection/db_connection.h"
#include "database/tables/card_schema.h"
#include "database/tables/database_maintenance.h"
#include "tests/app/app_fixture.h"
#include "tests/common/full_folder.h"
#include "tests/common/program_folder_guard.h"
#include "tests/database/test_databases.h"

#include <QDir>
#include <QFileInfo>

#include <functional>

using namespace vantix;
using namespace vantix::app;

namespace {

class FileWords : public test::AppTest
{};

TEST_F(FileWords, AFileNotWrittenIsToldWithItsCauseInTheProgramsWords)
{
    test::TestDatabase cards{test::Engine::Sqlite};
    const auto source = cards.open();
    ASSERT_TRUE(source);
    QString error;
    ASSERT_TRUE(database::EnsureCardSchema(*source, &error)) << error.toStdString();

    const QString full = dir.filePath("full");
    test::FullFolder disk(full, "256k");
    if (!disk.problem().isEmpty())
        GTEST_SKIP() << disk.problem().toStdString();
    const QString folder = QDir::toNativeSeparators(full);
    const QString exported = QDir(full).filePath("kopia.sqlite");
    const QString exportFull = "Misslyckades att skapa databasen \"" + exported +
                               "\"\r\nFilen kopia.sqlite kunde inte skrivas: mappen \"" + folder +
                               "\" är full.";
    // The room left: none, or enough for the database's first pages but
    // not for the commit of its tables.
    const struct
    {
        const char *command;
        qint64 room;
        std::function<bool()> run;
        QString told;
        int icon; // 0: the command's own, not checked here
    } cases[] = {
        {"Byt lösenord", 0, [] { return SetUserPassword("eva", "nytt"); },
         "Filen " + QDir::toNativeSeparators(QDir(full).filePath("User.enc")) +
             " kunde inte sparas.\r\nFilen User.enc kunde inte skrivas: mappen \"" + folder + "\" är full.",
         0},
        {"Exportera databas...", 0, [&] { return database::CreateEmptyDatabase(exported, *source); },
         exportFull, MbIconInformation},
        {"Exportera databas..., room for a part", 32 * 1024,
         [&] { return database::CreateEmptyDatabase(exported, *source); }, exportFull, MbIconInformation},
    };
    test::ProgramFolderGuard program(full);
    ASSERT_TRUE(disk.leaveRoom(64 * 1024));
    writeUserText("eva\tgammalt\tEva Ek\t1\r\n");
    const QByteArray users = userFileBytes();
    ASSERT_FALSE(users.isEmpty());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(disk.leaveRoom(c.room));
        const std::size_t shown = messages.shown().size();
        EXPECT_FALSE(c.run());
        ASSERT_EQ(messages.shown().size(), shown + 1);
        EXPECT_EQ(messages.lastText(), c.told);
        if (c.icon != 0) {
            EXPECT_EQ(messages.shown().back().icon(), c.icon);
        }
    }
    EXPECT_EQ(userFileBytes(), users) << "the user list is kept as it was";
    EXPECT_FALSE(QFileInfo::exists(exported));
    EXPECT_EQ(QDir(full).entryList(QDir::Files | QDir::Hidden), (QStringList{".filler", "User.enc"}))
        << "a file was left beside them";
}

} // namespace
