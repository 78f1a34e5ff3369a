/*
 * Tests the plug-in loader. LoadGenericDll maps a shared object and fills a GenericDll with its
 * entry points, CallGenericDll passes a command and a text through the plug-in's generic entry and
 * back, and FreeGenericDll unloads it. The fixture owns one GenericDllPtr and frees it in
 * TearDown, so a test may end with a library still loaded. The helpers build plug-in paths, count
 * how often a file is mapped into the process, and wrap a call so that it returns the text and, if
 * asked, the result code. The test plug-in's numbered commands (echo, hex units, null answer,
 * failure, exception, call count, free count) drive the checks.
 */
#include "platform/plugin_library.h"

#include "foundation/messages/message_sink.h"
#include "foundation/system/trace_log.h"
#include "tests/common/program_folder_guard.h"
#include "tests/common/temp_dir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <link.h>

namespace vantix::platform {
namespace {

QString pluginFile(const char *name)
{
    // VANTIX_TEST_PLUGIN_DIR is pasted in front of the name as it is, so it must end with a
    // separator: "test_plugin" becomes "<dir>test_plugin.so".
    return QStringLiteral(VANTIX_TEST_PLUGIN_DIR) + QLatin1String(name) + QStringLiteral(".so");
}

// How many times the file is mapped into the process.
int timesMapped(const QString &fileName)
{
    // The callback given to dl_iterate_phdr cannot capture, so the wanted name and the count
    // travel to it together through the void* data argument.
    struct Search
    {
        QByteArray name;
        int found = 0;
    } search{QFile::encodeName(fileName)};
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            auto *s = static_cast<Search *>(data);
            // dlpi_name may be null. The match is on the whole path as encoded, so the same file
            // reached by another spelling of its path is not counted.
            if (info->dlpi_name && s->name == info->dlpi_name)
                ++s->found;
            // Returning 0 keeps dl_iterate_phdr going over every loaded object; a nonzero value
            // would stop it at the first match.
            return 0;
        },
        &search);
    return search.found;
}

// The text is copied because CallGenericDll rewrites it in place with the plug-in's answer; the
// result code is optional.
QString call(int command, const QString &text, const GenericDllPtr &dll, int *result = nullptr)
{
    QString data = text;
    const int r = CallGenericDll(command, data, dll);
    if (result)
        *result = r;
    return data;
}

class PluginLibraryTest : public ::testing::Test
{
protected:
    // This runs even when the test left dll null, which FreeGenericDll accepts, as the test
    // without an instance shows.
    void TearDown() override { FreeGenericDll(dll); }

    GenericDllPtr dll;
};

TEST_F(PluginLibraryTest, APluginAnswersThroughItsGenericEntry)
{
    ASSERT_TRUE(LoadGenericDll(pluginFile("test_plugin"), dll));
    EXPECT_EQ(dll->FileName, pluginFile("test_plugin"));
    EXPECT_NE(dll->Dll_ParamsW, nullptr);
    EXPECT_NE(dll->Dll_GetData, nullptr);
    EXPECT_NE(dll->Dll_FreeW, nullptr);
    int result = -1;
    // Command 2 puts "Echo=" in front of the received text; the tab between the fields passes
    // through unchanged, and the call reports success as 0.
    EXPECT_EQ(call(2, "Name=Anna\tCity=Lund", dll, &result), "Echo=Name=Anna\tCity=Lund");
    EXPECT_EQ(result, 0);
}

TEST_F(PluginLibraryTest, TextsCrossBothWaysWithoutLoss)
{
    ASSERT_TRUE(LoadGenericDll(pluginFile("test_plugin"), dll));
    // Beyond Windows-1252 and Latin-1, a pair of surrogates, a C1 control
    // and a NUL inside the text.
    QString text = QStringLiteral("Å\tΩ€😀") + QChar(0x81) + QChar(0) + QStringLiteral("x");
    // Command 3 lists each UTF-16 unit the plug-in received as four hex digits. The emoji arrives
    // as the two surrogates D83D DE00 and the NUL as 0000 followed by 0078, so the text was cut
    // neither at the NUL nor by a narrow code page.
    EXPECT_EQ(call(3, text, dll), "Units=00C5 0009 03A9 20AC D83D DE00 0081 0000 0078 ");
    EXPECT_EQ(call(2, text, dll), "Echo=" + text);
}

TEST_F(PluginLibraryTest, UntouchedDataComesBackAsSentAndNullAsEmpty)
{
    ASSERT_TRUE(LoadGenericDll(pluginFile("test_plugin"), dll));
    // Command 1 leaves the data as it was, so the caller's own text comes back, and an empty text
    // stays empty.
    EXPECT_EQ(call(1, "Display=1", dll), "Display=1");
    EXPECT_EQ(call(1, "", dll), "");
    int result = -1;
    // Command 4 sets the units to null with a length of 0, which the caller sees as an empty text
    // while the result is still 0.
    EXPECT_EQ(call(4, "Display=1", dll, &result), "");
    EXPECT_EQ(result, 0);
}

TEST_F(PluginLibraryTest, EveryAnswerGoesBackToThePluginToBeFreed)
{
    ASSERT_TRUE(LoadGenericDll(pluginFile("test_plugin"), dll));
    // Command 8 answers with the plug-in's running count of freed buffers; section('=', 1) takes
    // the number after "Freed=".
    const int before = call(8, {}, dll).section('=', 1).toInt();
    call(2, "a", dll);
    call(1, "kept", dll); // the caller's own text is not the plug-in's to free
    call(2, "b", dll);
    // before + 3 counts the answer of the first command 8, then the two echoes. Command 1
    // allocates nothing, so nothing of it is freed, and the last command 8 reads the count before
    // its own answer goes back.
    EXPECT_EQ(call(8, {}, dll), QStringLiteral("Freed=%1").arg(before + 3));
}

TEST_F(PluginLibraryTest, ResultsOtherThanSuccessReachTheCaller)
{
    ASSERT_TRUE(LoadGenericDll(pluginFile("test_plugin"), dll));
    int result = 0;
    // Command 5 answers with a text and returns -1: the text replaces the caller's, and the code
    // is passed on unchanged.
    EXPECT_EQ(call(5, "Print=1", dll, &result), "Paper jam");
    EXPECT_EQ(result, -1);
    // An unknown command hits the plug-in's default, which returns 7 without touching the text.
    EXPECT_EQ(call(42, "Print=1", dll, &result), "Print=1");
    EXPECT_EQ(result, 7);
}

TEST_F(PluginLibraryTest, AnExceptionInsideThePluginStopsAtTheCall)
{
    ASSERT_TRUE(LoadGenericDll(pluginFile("test_plugin"), dll));
    const int before = call(8, {}, dll).section('=', 1).toInt();
    int result = 0;
    // Command 6 writes an answer and then throws, yet the caller keeps its own text: the half
    // answer is not handed on.
    EXPECT_EQ(call(6, "Shoot=1", dll, &result), "Shoot=1");
    EXPECT_EQ(result, kPluginCallRaised);
    // The half answer it left went back to it, and it still works.
    EXPECT_EQ(call(8, {}, dll), QStringLiteral("Freed=%1").arg(before + 2));
    EXPECT_EQ(call(2, "x", dll), "Echo=x");
}

TEST_F(PluginLibraryTest, ALibraryMissingAnExportLoadsWithThatEntryEmpty)
{
    // This build has no Dll_ParamsW. The load still succeeds with that entry null, and a call then
    // reports kPluginNotLoaded and leaves the text alone.
    ASSERT_TRUE(LoadGenericDll(pluginFile("test_plugin_without_params"), dll));
    EXPECT_EQ(dll->Dll_ParamsW, nullptr);
    EXPECT_NE(dll->Dll_GetData, nullptr);
    int result = 0;
    EXPECT_EQ(call(2, "Name=Anna", dll, &result), "Name=Anna");
    EXPECT_EQ(result, kPluginNotLoaded);

    QString error;
    const auto library =
        PluginLibrary::Load(pluginFile("test_plugin"), {"Dll_ParamsW", "MifareReadID"}, error);
    ASSERT_NE(library, nullptr) << error.toStdString();
    EXPECT_NE(library->entry("Dll_ParamsW"), nullptr);
    EXPECT_EQ(library->entry("MifareReadID"), nullptr);
    EXPECT_EQ(library->entry("Dll_FreeW"), nullptr); // not asked for
}

TEST_F(PluginLibraryTest, WithoutAnInstanceNothingIsCalled)
{
    int result = 0;
    // The fixture's dll starts out null, so nothing is loaded here.
    EXPECT_EQ(call(2, "Name=Anna", dll, &result), "Name=Anna");
    EXPECT_EQ(result, kPluginNotLoaded);
    EXPECT_TRUE(FreeGenericDll(dll));
}

TEST_F(PluginLibraryTest, OnlyAnExistingLibraryFileNamedInFullIsLoaded)
{
    const test::TempDir dir;
    // The cases are a missing path, a file that is not a library, and two bare names with no
    // folder. Each starts from a fresh GenericDll, and a failed load must leave the pointer null.
    const QString notALibrary = dir.write("plugin.so", "MZ, but not a library");
    for (const QString &file : {dir.filePath("missing.so"), notALibrary, QStringLiteral("test_plugin.so"),
                                QStringLiteral("test_plugin")}) {
        SCOPED_TRACE(file.toStdString());
        dll = std::make_unique<GenericDll>();
        EXPECT_FALSE(LoadGenericDll(file, dll));
        EXPECT_EQ(dll, nullptr);
    }
}

TEST_F(PluginLibraryTest, LoadingAgainFreesTheFirstInstanceAndMapsTheFileOnce)
{
    const QString file = pluginFile("test_plugin");
    ASSERT_TRUE(LoadGenericDll(file, dll));
    // Command 1 raises the plug-in's call counter to 1; command 7 counts itself as well and
    // answers 2.
    call(1, {}, dll);
    EXPECT_EQ(call(7, {}, dll), "Count=2");
    // Loading into a pointer that already holds an instance frees that instance first. The count
    // of 1 after the reload shows the plug-in's static state started afresh, and a single mapping
    // shows no old copy stayed behind.
    ASSERT_TRUE(LoadGenericDll(file, dll));
    // A fresh copy of the library: its counter started again.
    EXPECT_EQ(call(7, {}, dll), "Count=1");
    EXPECT_EQ(timesMapped(file), 1);
    EXPECT_TRUE(FreeGenericDll(dll));
    EXPECT_EQ(dll, nullptr);
    // Once freed, no mapping of the file is left and the pointer is null.
    EXPECT_EQ(timesMapped(file), 0);
}

TEST_F(PluginLibraryTest, AnUnloadTheSystemRefusesIsLoggedAndTheNextLoadWorks)
{
    const test::TempDir folder;
    // The program folder is pointed at a temporary folder, so the trace file the loader writes
    // there can be read back below.
    const test::ProgramFolderGuard programFolder(folder.path());
    folder.write(kTraceFileName, {});
    ResetLogLines();
    ScriptedMessages messages;

    const QString file = pluginFile("test_plugin_pinned");
    ASSERT_TRUE(LoadGenericDll(file, dll));
    // Its first call makes the pinned plug-in load a library that depends on it and drop one
    // handle too many, so the unload fails from here on.
    EXPECT_EQ(call(2, "a", dll), "Echo=a"); // from now on it holds itself
    // FreeGenericDll reports the failed unload as false, still clears the pointer, shows the user
    // nothing and writes a trace line naming the file.
    EXPECT_FALSE(FreeGenericDll(dll));
    EXPECT_EQ(dll, nullptr);
    EXPECT_TRUE(messages.shown().empty());
    const QString log = QString::fromLatin1(folder.read(kTraceFileName));
    EXPECT_TRUE(log.contains("FreeGenericDll: " + file + " was not unloaded")) << log.toStdString();

    // Loading the same file again still works after the refused unload.
    ASSERT_TRUE(LoadGenericDll(file, dll));
    EXPECT_EQ(call(2, "b", dll), "Echo=b");
    ResetLogLines();
}

} // namespace
} // namespace vantix::platform
