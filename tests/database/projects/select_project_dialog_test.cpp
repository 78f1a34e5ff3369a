/*
 * Tests project selection. SelectProject picks the only project folder without asking the user.
 * SelectProjectDialog lists the folders under a "Projekt" directory inside a temporary folder and
 * enables its buttons by what is listed. It also carries out new, rename, copy and delete on both
 * the list and the disk. Questions go to a scripted ask-text callback and messages are captured by
 * ScriptedMessages, so nothing waits for a user.
 */
#include "database/projects/projects.h"
#include "database/projects/select_project_dialog.h"
#include "foundation/system/ini_file.h"
#include "foundation/messages/message_sink.h"
#include "tests/common/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

using namespace vantix;
using namespace vantix::database;

namespace {

class SelectProjectTest : public testing::Test
{
protected:
    // Creates one project folder under projects(); mkpath also creates the "Projekt" directory on
    // first use.
    void make(const QString &name) { QDir().mkpath(QDir(projects()).filePath(name)); }
    QString projects() const { return QDir(dir.path()).filePath("Projekt"); }
    QStringList items(const SelectProjectDialog &d) const
    {
        QStringList names;
        for (int i = 0; i < d.list()->count(); ++i)
            names << d.list()->item(i)->text();
        return names;
    }
    test::TempDir dir;
    // Captures shown messages so a test can read the last one with lastText().
    ScriptedMessages messages;
};

TEST_F(SelectProjectTest, OneProjectIsChosenWithoutADialog)
{
    make("Kort");
    QString project = "Annat";
    bool openLast = false;
    // With "Kort" as the only folder, the call succeeds and replaces the incoming "Annat".
    // openLast stays false and the stored project names become just "Kort".
    ASSERT_TRUE(SelectProject(projects(), dir.path(), project, openLast, "Caption=Arbeta med"));
    EXPECT_EQ(project, "Kort");
    EXPECT_FALSE(openLast);
    EXPECT_EQ(ProjectNames(), "Kort");
}

TEST_F(SelectProjectTest, WithoutProjectsOnlyNewIsEnabled)
{
    QDir().mkpath(projects());
    // The dialog lists the names registered by SetProjectNames, so the folders are registered
    // first; here there are none.
    SetProjectNames(ListProjectFolders(projects()));
    SelectProjectDialog d(projects(), dir.path(), {}, true, "Caption=Arbeta med");
    EXPECT_EQ(d.windowTitle(), "Arbeta med");
    EXPECT_EQ(d.list()->count(), 0);
    EXPECT_TRUE(d.newButton()->isEnabled());
    EXPECT_FALSE(d.renameButton()->isEnabled());
    EXPECT_FALSE(d.copyButton()->isEnabled());
    EXPECT_FALSE(d.deleteButton()->isEnabled());
    EXPECT_FALSE(d.openButton()->isEnabled());
    EXPECT_TRUE(d.openLast());
}

TEST_F(SelectProjectTest, CommandsActOnTheListAndTheDisk)
{
    make("Bravo");
    make("Alfa");
    SetProjectNames(ListProjectFolders(projects()));
    // The current project is matched ignoring case, so "alfa" selects "Alfa". This settings text
    // has no Caption entry, yet the title is still expected to be "Arbeta med".
    SelectProjectDialog d(projects(), dir.path(), "alfa", false, "OpenProject=Alfa");
    EXPECT_EQ(d.windowTitle(), "Arbeta med");
    EXPECT_EQ(d.selectedProject(), "Alfa");
    EXPECT_TRUE(d.openButton()->isEnabled());

    QStringList asked;
    // One answer is consumed per question, in order. "Charlie\\" creates "Charlie" without the
    // backslash, std::nullopt cancels the first rename, "Delta" completes the second rename and
    // "Alfa_Kopia" names the copy.
    std::vector<std::optional<QString>> answers = {"Charlie\\", std::nullopt, "Delta", "Alfa_Kopia"};
    d.setAskText([&](const QString &caption, const QString &prompt, const QString &proposed) {
        asked << caption + "|" + prompt + "|" + proposed;
        auto a = answers.front();
        answers.erase(answers.begin());
        return a;
    });
    d.newProject();
    EXPECT_EQ(d.selectedProject(), "Charlie");
    EXPECT_TRUE(QFileInfo::exists(QDir(projects()).filePath("Charlie/settings.ini")));
    d.renameProject(); // cancelled
    EXPECT_TRUE(QFileInfo::exists(QDir(projects()).filePath("Charlie")));
    d.renameProject();
    EXPECT_EQ(d.selectedProject(), "Delta");
    EXPECT_TRUE(QFileInfo::exists(QDir(projects()).filePath("Delta")));
    d.list()->setCurrentRow(int(items(d).indexOf("Alfa")));
    d.copyProject();
    EXPECT_EQ(d.selectedProject(), "Alfa_Kopia");
    EXPECT_EQ(items(d), (QStringList{"Alfa", "Alfa_Kopia", "Bravo", "Delta"}));
    // Both rename questions propose the current name "Charlie", whether cancelled or not. The copy
    // proposes "Alfa_Kopia", built from the source name.
    EXPECT_EQ(asked, (QStringList{"Skapa nytt tomt projekt|Namn|Nytt tomt projekt",
                                  "Ändra namn på projekt|Namn|Charlie", "Ändra namn på projekt|Namn|Charlie",
                                  "Kopiera projekt|Namn|Alfa_Kopia"}));

    // Row 0 is "Alfa", the project the dialog was opened with. Deleting it is refused with a
    // message and all four rows stay.
    d.list()->setCurrentRow(0);
    d.deleteProject();
    EXPECT_EQ(messages.lastText(), "Du kan inte ta bort det öppna projektet.");
    EXPECT_EQ(d.list()->count(), 4);
}

} // namespace
