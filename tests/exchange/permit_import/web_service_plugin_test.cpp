/*
 * Tests how the web-service import plug-in is found and called: which folder and file name win,
 * that the project folder is not searched by default, that a file that is not a library is named
 * in a message, and that commands reach the built test plug-in. That plug-in's answers are steered
 * through environment variables. The fixture records shown messages through ScriptedMessages.
 * After every test it calls ResetWebServicePlugin and clears those variables, so one test's
 * plug-in or error setting never leaks into the next.
 */
#include "exchange/permit_import/web_service_plugin.h"
#include "foundation/messages/message_sink.h"
#include "tests/common/program_folder_guard.h"
#include "tests/common/temp_dir.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace vantix::exchange;

namespace {

class WebServicePluginTest : public testing::Test
{
protected:
    // Runs after each test, whether it passed or failed.
    void TearDown() override
    {
        ResetWebServicePlugin();
        qunsetenv("VANTIX_TEST_WS_ERROR");
        qunsetenv("VANTIX_TEST_WS_FORMATS");
    }
    vantix::ScriptedMessages messages;
};

TEST_F(WebServicePluginTest, EachFolderIsTriedWithTheCustomerNameFirstThenThePlainOne)
{
    vantix::test::TempDir dir;
    const QString first = dir.path() + QStringLiteral("/first/");
    const QString second = dir.path() + QStringLiteral("/second/");
    // Empty files are enough here, since the lookup only needs the name to exist. The lowercase
    // name still counts as the plain one.
    dir.write(QStringLiteral("first/importfromwebservice.so"), "");
    dir.write(QStringLiteral("second/ImportFromWebService_1234.so"), "");
    // The plain name in the first folder wins over the customer's in a later one.
    EXPECT_EQ(FindWebServicePluginIn({first, second}, QStringLiteral("1234")), first + QStringLiteral("importfromwebservice.so"));
    // Once the customer's name exists in the first folder, it beats the plain name in that same
    // folder.
    dir.write(QStringLiteral("first/ImportFromWebService_1234.so"), "");
    EXPECT_EQ(FindWebServicePluginIn({first, second}, QStringLiteral("1234")),
              first + QStringLiteral("ImportFromWebService_1234.so"));
    // No folder holds a file for customer "99", so an empty string comes back.
    EXPECT_EQ(FindWebServicePluginIn({second}, QStringLiteral("99")), QString());
    // With no customer name, only the plain file name is tried.
    EXPECT_EQ(WebServicePluginFileNames({}), QStringList{QStringLiteral("ImportFromWebService.so")});
}

TEST_F(WebServicePluginTest, APluginInTheProjectFolderIsNotTakenByDefault)
{
    vantix::test::TempDir program;
    vantix::test::TempDir project;
    project.write(QStringLiteral("Plugin/ImportFromWebService.so"), "not a library");
    // The program folder is an empty temporary folder for the guard's lifetime, so the only
    // candidate lies in the project folder.
    vantix::test::ProgramFolderGuard guard(program.path());
    EXPECT_FALSE(FindWebServicePlugin(project.path()));
    EXPECT_FALSE(FetchWebServiceFiles(project.path(), {}));
    // Finding no plug-in is silent.
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(WebServicePluginTest, ALibraryThatCannotBeLoadedIsNamedAndTheCommandFails)
{
    vantix::test::TempDir program;
    program.write(QStringLiteral("ImportFromWebService.so"), "not a library");
    vantix::test::ProgramFolderGuard guard(program.path());
    // Lookup succeeds on the name alone; the bad content only shows when a command needs the
    // library loaded.
    ASSERT_TRUE(FindWebServicePlugin({}));
    EXPECT_FALSE(AskPluginFormatsData(QStringLiteral("Demo")));
    EXPECT_EQ(messages.lastText(), QStringLiteral("Failed to load ") + WebServicePluginPath());
}

TEST_F(WebServicePluginTest, CommandsReachThePluginAndItsErrorTextIsShown)
{
    // The build's program folder holds the test plug-in under Plugin/.
    vantix::test::ProgramFolderGuard guard(QStringLiteral(VANTIX_EXCHANGE_PROGRAM_DIR));
    ASSERT_TRUE(FindWebServicePlugin({}));
    EXPECT_TRUE(WebServicePluginPath().endsWith(QStringLiteral("Plugin/ImportFromWebService.so")));
    // The answer follows VANTIX_TEST_WS_FORMATS: unset gives false, "1" gives true.
    EXPECT_FALSE(AskPluginFormatsData(QStringLiteral("Demo")));
    qputenv("VANTIX_TEST_WS_FORMATS", "1");
    EXPECT_TRUE(AskPluginFormatsData(QStringLiteral("Demo")));
    EXPECT_TRUE(CallPluginSettings(QStringLiteral("Demo")));

    vantix::test::TempDir import;
    qputenv("VANTIX_TEST_WS_ERROR", "tjänsten svarar inte");
    // The settings text carries ImportDir, which the plug-in reads to choose where to write.
    EXPECT_FALSE(FetchWebServiceFiles({}, QStringLiteral("ImportDir=") + import.path()));
    // The plug-in's error answer is shown word for word.
    EXPECT_EQ(messages.lastText(), QStringLiteral("error: tjänsten svarar inte"));
    // On error nothing is written into the import folder.
    EXPECT_FALSE(QFileInfo::exists(import.filePath(QStringLiteral("webservice.txt"))));
    qunsetenv("VANTIX_TEST_WS_ERROR");
    EXPECT_TRUE(FetchWebServiceFiles({}, QStringLiteral("ImportDir=") + import.path()));
    EXPECT_TRUE(QFileInfo::exists(import.filePath(QStringLiteral("webservice.txt"))));
}

} // namespace
