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
    const struct
    {
        const char *command;
        std::function<bool()> run;
        QString told;
    } cases[] = {
        {"Byt lösenord", [] { return SetUserPassword("eva", "nytt"); },
         "Filen " + QDir::toNativeSeparators(QDir(full).filePath("User.enc")) +
             " kunde inte sparas.\r\nFilen User.enc kunde inte skrivas: mappen \"" + folder + "\" är full."},
        {"Exportera databas...", [&] { return database::CreateEmptyDatabase(exported, *source); },
         "Misslyckades att skapa databasen \"" + exported + "\"\r\nFilen kopia.sqlite kunde inte skrivas: mappen \"" +
             folder + "\" är full."},
    };
    test::ProgramFolderGuard program(full);
    ASSERT_TRUE(disk.leaveRoom(64 * 1024));
    writeUserText("eva\tgammalt\tEva Ek\t1\r\n");
    const QByteArray users = userFileBytes();
    ASSERT_FALSE(users.isEmpty());
    ASSERT_TRUE(disk.leaveRoom(0));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        const std::size_t shown = messages.shown().size();
        EXPECT_FALSE(c.run());
        ASSERT_EQ(messages.shown().size(), shown + 1);
        EXPECT_EQ(messages.lastText(), c.told);
    }
    EXPECT_EQ(userFileBytes(), users) << "the user list is kept as it was";
    EXPECT_FALSE(QFileInfo::exists(exported));
    EXPECT_EQ(QDir(full).entryList(QDir::Files | QDir::Hidden), (QStringList{".filler", "User.enc"}))
        << "a file was left beside them";
}

} // namespace
