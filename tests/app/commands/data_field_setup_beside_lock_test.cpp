// "Data > Tillståndsuppgifter..." while another workstation holds the
// database so that it cannot be read (SQLite: its BEGIN EXCLUSIVE with a
// write pending; PostgreSQL: LOCK TABLE in ACCESS EXCLUSIVE MODE on the
// tables the command reads): after one wait the command tells what it could
// not read and why, in the lock's words, and opens no dialog on what it
// could not read. The lock wait is the connection's own, shortened, so that
// each wait that runs out is counted as a whole one.
#include "database/connection/db_connection.h"
#include "tests/app/engine_demo_window.h"
#include "tests/app/modal_closer.h"

#include <QAction>
#include <QCoreApplication>

#include <string>
#include <vector>

namespace vantix::app {
namespace {

constexpr int kLockWait = 700;

class DataFieldSetupBesideLock : public test::EngineDemoWindowTest
{
protected:
    // The lock waits of the step, counted as each statement is refused,
    // which no load on the machine changes.
    database::LockWaitsMade waitsOf(const std::function<void()> &step)
    {
        const database::LockWaitsMade before = project().lockWaitsMade();
        runFromEventLoop(step);
        const database::LockWaitsMade after = project().lockWaitsMade();
        return {after.whole - before.whole, after.brief - before.brief};
    }
};

TEST_P(DataFieldSetupBesideLock, TellsTheLockAfterOneWaitAndOpensNothing)
{
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    showAtNormalSize();
    const struct
    {
        const char *name;
        bool columnsHeld; // the columns read before the lock, as after the project opened
    } cases[] = {
        {"the columns known", true},
        {"the columns read again", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(project().setLockWait(kLockWait));
        if (c.columnsHeld)
            project().catalogue();
        else
            project().refreshCatalogue();
        ASSERT_NO_FATAL_FAILURE(holdTheDatabase(QStringLiteral("\"Data\", \"Images\", \"System\"")));
        const std::size_t before = messages.shown().size();
        std::vector<std::string> opened;
        database::LockWaitsMade waits;
        {
            test::ModalCloser closer;
            waits = waitsOf([this] { window->ui.miDataFieldsPermit->trigger(); });
            opened = closer.take();
        }
        releaseTheDatabase();
        EXPECT_EQ(waits.whole, 1) << "whole lock waits";
        EXPECT_EQ(waits.brief, 0) << "short waits";
        EXPECT_EQ(opened, std::vector<std::string>()) << "no dialog on what could not be read";
        const QStringList told = shownSince(before);
        ASSERT_EQ(told.size(), 1) << told.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(told[0], QStringLiteral("Tillståndsuppgifterna kunde inte läsas.\r\n\r\n") +
                               database::LockWaitText(kLockWait));
        EXPECT_EQ(messages.shown().back().icon(), MbIconWarning);

        // With the lock gone the dialog opens.
        ASSERT_TRUE(project().setLockWait(kLockWait));
        test::ModalCloser again;
        const std::size_t after = messages.shown().size();
        runFromEventLoop([this] { window->ui.miDataFieldsPermit->trigger(); });
        EXPECT_EQ(again.take(), std::vector<std::string>{"vantix::database::FieldDefinitionsDialog"});
        EXPECT_EQ(shownSince(after), QStringList());
        // The card list reads its rows again once the dialog's close has run
        // its course (posted when the window was unblocked): that read runs
        // here, not beside the next case's lock, where it is no wait of the
        // command's.
        QCoreApplication::processEvents();
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, DataFieldSetupBesideLock,
                         testing::Values(test::Engine::Sqlite, test::Engine::PostgreSql), test::EngineName);

} // namespace
} // namespace vantix::app
