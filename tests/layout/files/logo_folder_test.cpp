// The editor's logo folder lies in the program's temporary folder: with
// TMPDIR naming a missing folder it is refused by that folder's state and
// made nowhere else.
#include "layout/files/logo_folder.h"

#include "foundation/messages/message_sink.h"
#include "tests/common/folder_watch.h"
#include "tests/common/temp_dir.h"
#include "tests/common/tmpdir_guard.h"
#include "tests/common/working_folder_guard.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace vantix::layout {
namespace {

TEST(LogoFolder, AMissingTemporaryFolderIsToldAndNothingIsMadeInTheWorkingFolderOrAtTheRoot)
{
    test::TempDir dir;
    const QString missing = dir.filePath("saknas");
    test::WorkingFolderGuard working(dir.filePath("work"));
    ASSERT_TRUE(working.entered());
    test::TmpdirGuard chosen(missing);
    test::FolderWatch watch({dir.filePath("work"), dir.path(), QStringLiteral("/")});
    ASSERT_EQ(watch.problem(), QString());

    ScriptedMessages messages;
    TempLogoFolder folder;
    EXPECT_FALSE(folder.Prepare(true));
    EXPECT_FALSE(folder.exists());
    // The image is held in memory instead.
    EXPECT_TRUE(folder.StoreLogoFile(QStringLiteral("\\logo\\a.jpg"), "bild"));
    ASSERT_TRUE(folder.LoadLogoFile(QStringLiteral("\\LOGO\\A.jpg")));
    EXPECT_EQ(folder.currentImage(), "bild");
    EXPECT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.lastText(),
              QStringLiteral("Kan inte skapa mappen: den tillfälliga mappen %1 finns inte.").arg(missing));

    EXPECT_EQ(watch.made(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(missing));
}

} // namespace
} // namespace vantix::layout
