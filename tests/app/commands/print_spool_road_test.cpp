// The demo's print button on a CUPS queue and the program's temporary
// folder, where each card is spooled before its queue takes it: a folder
// that is missing or full is named, not the printer, and a run stops
// there; a run killed while it spools a card leaves nothing of it there.
#include "app/card_list/card_list_panel.h"
#include "app/commands/print_command_group.h"
#include "printing/print_buttons/print_buttons.h"
#include "printing/printers/printer_selection.h"
#include "tests/app/commands/print_run_commands.h"
#include "tests/app/demo_window_fixture.h"
#include "tests/common/full_folder.h"
#include "tests/common/tmpdir_guard.h"
#include "tests/printing/card_fixture.h"
#include "tests/printing/private_cups.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTableView>
#include <QThread>
#include <QToolButton>

#include <cstdio>
#include <functional>

#include <csignal>
#include <unistd.h>

namespace vantix::app {
namespace {

const QString kSpoolRoadQueue = QStringLiteral("SpoolRoadQueue");

// Every entry of a folder, hidden ones included.
QStringList SpoolRoadEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// The demo's button on the queue, its drop-down opened as a clerk does.
void PrintOnTheSpoolRoadQueue(MainWindow &window, const QString &queue)
{
    window.settings().project.common.CheckIfReady = false;
    printing::PrintButtonLists().PrintButtonPrinters = queue;
    window.printCommands().RebuildPrintButtons();
    window.printCommands().setPrintButtonUnderMouse(0);
    window.printCommands().pmPrintCopyPopup();
}

class PrintSpoolRoad : public test::DemoWindowTest, protected printing::testing::CupsForSuite
{
protected:
    using printing::testing::CupsForSuite::SetUpTestSuite;
    using printing::testing::CupsForSuite::TearDownTestSuite;

    void SetUp() override
    {
        ASSERT_TRUE(created);
        if (!cupsProblem().isEmpty())
            GTEST_SKIP() << cupsProblem().toStdString();
        if (const QString why =
                cups()->addQueue(kSpoolRoadQueue, cups()->outputPath(kSpoolRoadQueue + ".pdf"));
            !why.isEmpty())
            GTEST_SKIP() << "lpadmin could not create the queue: " << why.toStdString();
        dir.write("sys/Events.eex", "FileDir=\\out\\\tFileName=ev.txt\tSeparator={semi}\tFieldNames=0\r\n"
                                    "E={Event}\r\nC={CardID}\r\n");
        ASSERT_TRUE(startWindow()) << messages.lastText().toStdString();
        PrintOnTheSpoolRoadQueue(*window, kSpoolRoadQueue);
    }
    void TearDown() override { printing::SelectPrinterByName({}); }

    static int jobs()
    {
        return int(printing::testing::RunTool("lpstat", {"-W", "all", "-o", kSpoolRoadQueue})
                       .count(kSpoolRoadQueue + "-"));
    }
};

struct SpoolRoadCommand
{
    const char *name;
    std::function<void(MainWindow &)> start;
};

const SpoolRoadCommand kSpoolRoadCommands[] = {
    {"Skriv ut kort", test::PrintFirstCard},
    {test::kRunCommands[0].name, [](MainWindow &window) { test::kRunCommands[0].start(window, 3); }},
    {test::kRunCommands[1].name, [](MainWindow &window) { test::kRunCommands[1].start(window, 3); }},
};

// A missing folder is found as the card's spool is made, a full one as
// the card is written into it: either is told once by the folder's name,
// and nothing is queued, marked or raised.
TEST_F(PrintSpoolRoad, AMissingOrFullTemporaryFolderIsNamedAndTheRunStops)
{
    const QString missing = dir.filePath(QStringLiteral("saknas"));
    const QString full = dir.filePath(QStringLiteral("full"));
    test::FullFolder disk(full);
    struct
    {
        QString folder;
        QString told;
    } folders[] = {
        {missing, QStringLiteral("Utskriften kunde inte förberedas: den tillfälliga mappen %1 finns inte.")},
        {full, QStringLiteral("Utskriften kunde inte förberedas: den tillfälliga mappen %1 är full.")},
    };
    for (const auto &f : folders) {
        if (f.folder == full && !disk.problem().isEmpty()) {
            std::printf("[  SKIPPED ] the full folder: %s\n", qPrintable(disk.problem()));
            continue;
        }
        for (const SpoolRoadCommand &command : kSpoolRoadCommands) {
            SCOPED_TRACE(std::string(command.name) + " with TMPDIR " + f.folder.toStdString());
            const QStringList ready = test::ReadyFirstCards(*window, 3);
            ASSERT_EQ(ready.size(), 3);
            QFile::remove(dir.filePath("out/ev.txt"));
            const int jobsBefore = jobs();
            const QStringList working = SpoolRoadEntries(QDir::currentPath());
            const std::size_t before = messages.shown().size();
            {
                const test::TmpdirGuard chosen(f.folder);
                command.start(*window);
            }
            QStringList said;
            for (std::size_t i = before; i < messages.shown().size(); ++i)
                said << messages.shown()[i].text;
            EXPECT_EQ(said, QStringList{f.told.arg(f.folder)});
            EXPECT_EQ(test::CardsMarkedPrinted(*window, ready), 0);
            EXPECT_EQ(dir.read("out/ev.txt"), QByteArray());
            EXPECT_EQ(jobs(), jobsBefore);
            EXPECT_EQ(SpoolRoadEntries(QDir::currentPath()), working) << "nothing made elsewhere";
        }
    }
    EXPECT_EQ(SpoolRoadEntries(full), disk.problem().isEmpty() ? QStringList{".filler"} : QStringList());
}

// libcups's copy of a queue's PPD, which Qt fetches (and unlinks) for each
// printer it opens, is named by cupsTempFd: eight and five hex digits. It
// holds nothing of a card and is not the program's.
bool IsPpdCopy(const QString &path)
{
    static const QRegularExpression name(QStringLiteral("^[0-9a-f]{13}$"));
    return name.match(QFileInfo(path).fileName()).hasMatch();
}

// Where the process's descriptors lead into the folder, but for PPD copies.
QStringList OpenFilesIn(qint64 pid, const QString &folder)
{
    QStringList open;
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString &fd : QDir(fds).entryList(QDir::NoDotAndDotDot | QDir::System | QDir::AllEntries)) {
        char target[4096];
        const ssize_t n =
            ::readlink(QFile::encodeName(fds + '/' + fd).constData(), target, sizeof target - 1);
        const QString path = n > 0 ? QFile::decodeName(QByteArray(target, int(n))) : QString();
        if (path.startsWith(folder + '/') && !IsPpdCopy(path.section(QLatin1Char(' '), 0, 0)))
            open << path;
    }
    return open;
}

// The program printing the list again and again on the queue, killed with
// SIGKILL while it has a card's spool open: the temporary folder is empty.
TEST_F(PrintSpoolRoad, ARunKilledWhileItSpoolsACardLeavesNothingInTheTemporaryFolder)
{
    const QString folder = QDir(dir.filePath(QStringLiteral("tmp"))).absolutePath();
    ASSERT_TRUE(QDir().mkpath(folder));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VANTIX_PRINT_RUN_QUEUE"), kSpoolRoadQueue);
    env.insert(QStringLiteral("VANTIX_PRINT_RUN_TMPDIR"), folder);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=PrintRunChild.PrintsTheListOnTheQueueUntilItIsKilled")});
    ASSERT_TRUE(child.waitForStarted());
    const int jobsBefore = jobs();

    // Midway: some cards queued, the next one in its spool.
    QDeadlineTimer deadline(60000);
    while (jobs() < jobsBefore + 2 && !deadline.hasExpired() && child.state() == QProcess::Running)
        QThread::msleep(20);
    QStringList spooling;
    while (spooling.isEmpty() && !deadline.hasExpired() && child.state() == QProcess::Running) {
        spooling = OpenFilesIn(child.processId(), folder);
        if (spooling.isEmpty())
            QThread::usleep(200);
    }
    ASSERT_FALSE(spooling.isEmpty()) << "the run never spooled a card: "
                                     << child.readAllStandardOutput().toStdString();
    ASSERT_EQ(::kill(pid_t(child.processId()), SIGKILL), 0);
    child.waitForFinished(10000);
    const QByteArray out = child.readAllStandardOutput();
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    QStringList left = SpoolRoadEntries(folder);
    left.removeIf(IsPpdCopy);
    EXPECT_EQ(left, QStringList()) << "killed while " << spooling.join(", ").toStdString() << " was open";
    // The child's own program folder goes with this test's.
    const qsizetype at = out.indexOf("folder ");
    if (at >= 0)
        QDir(QString::fromUtf8(out.mid(at + 7).split('\n').value(0))).removeRecursively();
}

// The child of the test above: the demo started on a folder of its own,
// its button on the queue, "Alla i listan..." printed over and over with
// the temporary folder it was given, until it is killed.
class PrintRunChild : public test::DemoWindowTest
{
};

TEST_F(PrintRunChild, PrintsTheListOnTheQueueUntilItIsKilled)
{
    const QString queue = qEnvironmentVariable("VANTIX_PRINT_RUN_QUEUE");
    if (queue.isEmpty())
        GTEST_SKIP() << "started only by the test of a run killed midway";
    std::printf("folder %s\n", qPrintable(dir.path()));
    std::fflush(stdout);
    ASSERT_TRUE(created);
    ASSERT_TRUE(startWindow()) << messages.lastText().toStdString();
    PrintOnTheSpoolRoadQueue(*window, queue);
    const test::TmpdirGuard chosen(qEnvironmentVariable("VANTIX_PRINT_RUN_TMPDIR"));
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired() && messages.shown().empty())
        test::kRunCommands[0].start(*window, listed());
    EXPECT_TRUE(messages.shown().empty()) << messages.lastText().toStdString();
}

} // namespace
} // namespace vantix::app
