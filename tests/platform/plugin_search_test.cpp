/*
 * Tests how a plug-in's library file is located. By default only the program folder's Plugin
 * subfolder is searched. A switch in the program's ini file makes a project's Plugin folder
 * searched first, and Windows library names are looked for under their .so names. The fixture
 * points the program folder at a temporary folder, so the ini file written there is the one read.
 */
#include "platform/plugin_search.h"

#include "foundation/system/app_folders.h"
#include "foundation/system/ini_file.h"
#include "tests/common/program_folder_guard.h"
#include "tests/common/temp_dir.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace vantix::platform {
namespace {

class PluginSearchTest : public testing::Test
{
protected:
    // Writes the [Plugins] section with SearchProjectFolder set to 1 or 0 into a file named like
    // the default ini file, in the temporary program folder.
    void allowProjectPlugins(bool on) const
    {
        dir.write(QFileInfo(GetDefaultIniFileName()).fileName(),
                  QStringLiteral("[Plugins]\r\nSearchProjectFolder=%1\r\n").arg(on ? 1 : 0).toLatin1());
    }
    test::TempDir dir;
    test::TempDir project;
    test::ProgramFolderGuard folder{dir.path()};
};

TEST_F(PluginSearchTest, OnlyTheProgramsOwnFolderIsSearchedByDefault)
{
    project.write("Plugin/kvPlugin_ePad.so", "project's");
    EXPECT_FALSE(ProjectPluginsAllowed());
    EXPECT_TRUE(FindPluginFolder("kvPlugin_ePad.so", project.path()).isEmpty());
    // The file in the program folder is written in capitals and is still found under the
    // mixed-case name; an explicit 0 behaves like no setting at all.
    dir.write("Plugin/KVPLUGIN_EPAD.SO", "program's");
    EXPECT_EQ(FindPluginFolder("kvPlugin_ePad.so", project.path()), GetAppFolder() + "Plugin/");
    allowProjectPlugins(false);
    EXPECT_EQ(FindPluginFolder("kvPlugin_ePad.so", project.path()), GetAppFolder() + "Plugin/");
}

TEST_F(PluginSearchTest, TheSwitchPutsTheProjectFolderFirst)
{
    allowProjectPlugins(true);
    EXPECT_TRUE(ProjectPluginsAllowed());
    dir.write("Plugin/kvPlugin_ePad.so", "program's");
    project.write("Plugin/kvPlugin_ePad.so", "project's");
    // With the switch on, the project's copy wins when both folders hold the file. A name found in
    // neither gives an empty folder, and once the file is in the program folder it is found there.
    EXPECT_EQ(FindPluginFolder("kvPlugin_ePad.so", project.path()), project.path() + "/Plugin/");
    EXPECT_EQ(FindPluginFolder("kvPlugin_Canon.so", project.path()), QString());
    dir.write("Plugin/kvPlugin_Canon.so", "program's");
    EXPECT_EQ(FindPluginFolder("kvPlugin_Canon.so", project.path()), GetAppFolder() + "Plugin/");
    // Without a project only the program's folder is left.
    EXPECT_EQ(PluginSearchFolders(QString(), "/opt/v/", true), QStringList{"/opt/v/Plugin/"});
}

TEST_F(PluginSearchTest, ALibraryNamedForWindowsIsLookedForUnderItsSharedObjectName)
{
    // A .dll suffix in either case becomes .so; a name that already ends in .so is kept.
    EXPECT_EQ(PluginLibraryFileName("voDevurAdoduz.dll"), "voDevurAdoduz.so");
    EXPECT_EQ(PluginLibraryFileName("kvPlugin_CanonEOS.DLL"), "kvPlugin_CanonEOS.so");
    EXPECT_EQ(PluginLibraryFileName("reader.so"), "reader.so");
    // A folder named like the plug-in is no plug-in.
    dir.write("Plugin/kvPlugin_Canon.so/readme.txt", "x");
    // Only a file counts as the plug-in: a directory of the same name gives an empty result.
    EXPECT_TRUE(FindPluginFolder("kvPlugin_Canon.so", QString()).isEmpty());
}

} // namespace
} // namespace vantix::platform
