/*
 * Drives the online-update wizard dialog end to end against a local HTTP server and a temporary
 * program folder. Each test registers a callback that runs once the wizard's modal dialog opens.
 * The callback clicks through the pages and records what it saw, and the test then checks the
 * run's result, the requests each server received and the files left on disk. Small helpers
 * restore an environment variable, read a process id that a shell script writes, and poll Linux's
 * /proc to confirm a process has ended. Two tests run signed shell packages, so those tests need a
 * POSIX shell and /proc.
 */
#include "exchange/update/update_dialog.h"
#include "foundation/system/app_folders.h"
#include "foundation/system/ini_file.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/messages/message_sink.h"
#include "foundation/text/text_case.h"
#include "tests/common/program_folder_guard.h"
#include "tests/common/temp_dir.h"
#include "tests/common/window_click.h"
#include "tests/database/modal_runner.h"
#include "tests/exchange/local_http_server.h"
#include "tests/exchange/update/test_signing.h"
#include "tests/exchange/update/update_test_context.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <csignal>

using namespace vantix::exchange;
using vantix::ScriptedMessages;
using vantix::test::LocalHttpServer;
using vantix::test::TempDir;

namespace {

// Gives every test its own local server, temporary folder and scripted message boxes, so no state
// carries over from one test to the next.
class UpdateWizardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The trailing slash lets file names be appended directly, as in program +
        // "UpdateOnline.cfg".
        program = dir.filePath("prog") + '/';
        // The old program file is what later tests compare against to show that a failed or
        // cancelled update left the program unchanged.
        dir.write("prog/vantix", "old program");
    }

    // A fresh context is built on each call, so a test can change its own copy (server, timeout)
    // without affecting anything else.
    UpdateContext context() const { return vantix::test::TestUpdateContext(server.base(), program); }

    LocalHttpServer server;
    TempDir dir;
    QString program;
    // Records the message boxes the code under test shows and supplies the answers queued with
    // answer(); tests inspect shown() and lastText().
    ScriptedMessages messages;
};

// Restores an environment variable on exit.
class EnvGuard
{
public:
    // Both presence and value are captured, because an unset variable and a variable set to empty
    // have to be restored differently.
    explicit EnvGuard(const char *name)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_value(qgetenv(name))
    {}
    ~EnvGuard()
    {
        // A variable that did not exist before is removed rather than left set to an empty value.
        if (m_had)
            qputenv(m_name, m_value);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_value;
};

// The number in the file once a line of it is written whole; 0 before.
qint64 writtenPid(const QString &path)
{
    QFile file(path);
    // A file that has not been written yet gives 0, which callers read as "no pid yet".
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = file.readAll();
    // Requiring the trailing newline from echo avoids reading a number that is only partly
    // written. If a read catches "12" before "34\n" arrives, the result is 0 rather than 12.
    return line.endsWith('\n') ? line.trimmed().toLongLong() : 0;
}

// Whether the process has ended (gone, or a zombie its parent has not yet
// reaped), waiting up to a bound no busy machine reaches for a killed one.
bool processEnded(qint64 pid)
{
    // This path exists only on Linux; the file vanishes once the process is reaped.
    const QString stat = QStringLiteral("/proc/%1/stat").arg(pid);
    // The bound is 20 seconds; the loop gives up and reports false once it passes.
    const QDeadlineTimer deadline(20000);
    for (;;) {
        QFile file(stat);
        // If the stat file cannot be opened, the process is already gone.
        if (!file.open(QIODevice::ReadOnly))
            return true;
        const QByteArray text = file.readAll();
        // The state follows the name in parentheses.
        const qsizetype close = text.lastIndexOf(')');
        // lastIndexOf is used because the command name in parentheses may itself contain ")". In
        // "123 (sh) Z 1 …", close+2 points at the state letter Z. An empty read also counts as
        // ended.
        if (text.isEmpty() || (close >= 0 && text.mid(close + 2, 1) == "Z"))
            return true;
        if (deadline.hasExpired())
            return false;
        // Each round handles pending events for up to 20 ms, so the loop neither spins nor starves
        // the event loop.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

} // namespace

TEST_F(UpdateWizardTest, NothingFoundThroughTheProxyShowsTheErrorPageAndKeepsTheProxySettings)
{
    // A second server separate from the fixture's, so the request lists show which of the two was
    // contacted.
    LocalHttpServer proxy; // answers 404 to everything
    // The existing file has the proxy switched off; the run must rewrite it with the typed address
    // and port and with Proxy=1.
    dir.write("prog/UpdateOnline.cfg", "ProxyPort=80\r\nProxy=0\r\n");
    int pageAfterSearch = -1;
    bool nextEnabled = true;
    bool backEnabled = false;
    QString title;
    // The callback runs inside RunOnlineUpdate while the wizard is modal; everything it records is
    // asserted after the run returns.
    vantix::test::OnNextModal([&](QDialog *d) {
        auto *w = static_cast<TdlgGetUpdate *>(d);
        title = w->windowTitle();
        EXPECT_EQ(w->page(), TdlgGetUpdate::Start);
        EXPECT_FALSE(w->btBack->isEnabled());
        // On the start page the address edit follows the proxy box: it is disabled while the box
        // is clear and enabled once ticked.
        EXPECT_FALSE(w->edAddress->isEnabled());
        w->cbUseProxy->setChecked(true);
        EXPECT_TRUE(w->edAddress->isEnabled());
        w->edAddress->setText(QStringLiteral("127.0.0.1"));
        w->edPort->setText(QString::number(proxy.port()));
        w->btNext->click();
        // The page is read right after the click, so the search has completed by the time click()
        // returns.
        pageAfterSearch = w->page();
        nextEnabled = w->btNext->isEnabled();
        backEnabled = w->btBack->isEnabled();
        w->btCancel->click();
    });
    EXPECT_FALSE(RunOnlineUpdate(context()));
    EXPECT_EQ(title, QStringLiteral("Uppdatera Vantix Kort"));
    EXPECT_EQ(pageAfterSearch, TdlgGetUpdate::NotFound);
    EXPECT_FALSE(nextEnabled);
    EXPECT_TRUE(backEnabled);
    // Every request went through the proxy and none reached the fixture's server.
    EXPECT_TRUE(server.requests().empty());
    ASSERT_FALSE(proxy.requests().empty());
    EXPECT_EQ(proxy.requests().front().method, "HEAD");
    // The proxy receives the absolute URL as its target, which is how requests to an HTTP proxy
    // are framed, and the request is a HEAD for the package file.
    EXPECT_EQ(proxy.requests().front().target, (server.base() + "download/auto/auto_vantix.run").toUtf8());
    // The settings are saved even though the wizard was cancelled, in the order address, port,
    // then the Proxy flag.
    EXPECT_EQ(dir.read("prog/UpdateOnline.cfg"),
              "ProxyAddress=127.0.0.1\r\nProxyPort=" + QByteArray::number(proxy.port()) + "\r\nProxy=1\r\n");

    // Back at the defaults the file goes away after the run.
    vantix::test::OnNextModal([](QDialog *d) {
        auto *w = static_cast<TdlgGetUpdate *>(d);
        // The second wizard loads the file saved by the first run, so the box starts ticked.
        EXPECT_TRUE(w->cbUseProxy->isChecked());
        w->cbUseProxy->setChecked(false);
        w->edAddress->clear();
        // An empty address, port 80 and an unticked box together are the defaults.
        w->edPort->setText(QStringLiteral("80"));
        w->btCancel->click();
    });
    EXPECT_FALSE(RunOnlineUpdate(context()));
    EXPECT_FALSE(QFileInfo::exists(program + "UpdateOnline.cfg"));
}

TEST_F(UpdateWizardTest, TickedFilesAreDownloadedAndInstalledAndTheWizardClosesWithoutARestart)
{
    // The listing is tab-separated (name, size, date) with each line ending in CR LF; here it
    // holds a single file.
    server.putFile("/cgi-bin/kundfiler.asp?kundnr=1234", "logo.jpg\t5\t2024-06-10\r\n");
    server.putFile("/kundfiler/logo.jpg", "new logo");
    // The signature is served next to the file so the download can be checked against the test
    // key.
    server.putFile("/kundfiler/logo.jpg.sig", vantix::test::SignWithTestKey("new logo"));
    struct Seen
    {
        int page = -1;
        int items = 0;
        bool ticked = false;
        bool nextWhenUnticked = true;
        QString nextCaption;
        bool restartShown = true;
        QString log;
    } seen;
    vantix::test::OnNextModal([&](QDialog *d) {
        auto *w = static_cast<TdlgGetUpdate *>(d);
        w->btNext->click();
        seen.page = w->page();
        seen.items = w->lvFileList->topLevelItemCount();
        QTreeWidgetItem *item = w->lvFileList->topLevelItem(0);
        // Rejecting when nothing is listed ends the modal, so the run returns and the assertions
        // below fail instead of the test hanging.
        if (!item)
            return w->reject();
        seen.ticked = item->checkState(0) == Qt::Checked;
        EXPECT_EQ(item->text(0), QStringLiteral("logo.jpg"));
        EXPECT_EQ(item->text(2), QStringLiteral("Bildfil"));
        // Clearing the only tick disables Next; ticking it again re-enables it before the
        // download.
        item->setCheckState(0, Qt::Unchecked);
        seen.nextWhenUnticked = w->btNext->isEnabled();
        item->setCheckState(0, Qt::Checked);
        w->btNext->click();
        EXPECT_EQ(w->page(), TdlgGetUpdate::Install);
        seen.nextCaption = w->btNext->text();
        seen.restartShown = !w->lRestart->isHidden();
        seen.log = w->mLog->toPlainText();
        // On the install page, Next finishes the wizard.
        w->btNext->click();
    });
    EXPECT_FALSE(RunOnlineUpdate(context()));
    EXPECT_EQ(seen.page, TdlgGetUpdate::Found);
    EXPECT_EQ(seen.items, 1);
    EXPECT_TRUE(seen.ticked);
    EXPECT_FALSE(seen.nextWhenUnticked);
    EXPECT_EQ(seen.nextCaption, QStringLiteral("Slutför"));
    EXPECT_FALSE(seen.restartShown);
    EXPECT_EQ(seen.log, QStringLiteral("logo.jpg nedladdad OK"));
    // Image files have no subfolder, so the file lands directly in the program folder.
    EXPECT_EQ(dir.read("prog/logo.jpg"), "new logo");
    EXPECT_FALSE(QFileInfo::exists(program + "UpdateOnline.cfg"));
}

TEST_F(UpdateWizardTest, SwitchingTheProxyOnOffersTheSystemProxyOnce)
{
    // Restores http_proxy afterwards, so the fake system proxy does not leak into other tests.
    EnvGuard guard("http_proxy");
    qputenv("http_proxy", "http://sys.proxy:3128/");
    TdlgGetUpdate wizard(context());
    // The fields are address, port, user, password and the use flag; the settings start with the
    // box ticked.
    wizard.loadProxySettings({QString(), QStringLiteral("80"), QString(), QString(), true});
    EXPECT_TRUE(messages.shown().empty()); // loading asks nothing
    // The box is cleared first, so the next tick is a change and can trigger the offer.
    wizard.cbUseProxy->setChecked(false);

    // The answer is queued before the question is shown.
    messages.answer(vantix::IdYes);
    wizard.cbUseProxy->setChecked(true);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text, QStringLiteral("Hittade proxyinställningar i registret.\r\n"
                                                       "Adress: sys.proxy  Port: 3128\r\n"
                                                       "Vill du använda dessa inställningar?"));
    EXPECT_EQ(messages.shown()[0].flags, vantix::MbIconQuestion + vantix::MbYesNo);
    EXPECT_EQ(wizard.edAddress->text(), QStringLiteral("sys.proxy"));
    EXPECT_EQ(wizard.edPort->text(), QStringLiteral("3128"));

    wizard.cbUseProxy->setChecked(false);
    wizard.cbUseProxy->setChecked(true);
    // No new question appears: the edits now hold an address, and an offer is made only while the
    // address is empty.
    EXPECT_EQ(messages.shown().size(), 1u);

    // "No" leaves the edits alone.
    wizard.edAddress->clear();
    wizard.edPort->setText(QStringLiteral("80"));
    wizard.cbUseProxy->setChecked(false);
    messages.answer(vantix::IdNo);
    wizard.cbUseProxy->setChecked(true);
    // Clearing the address makes the system proxy differ from the edits again, so a second
    // question is shown; "No" leaves the edits as they were.
    EXPECT_EQ(messages.shown().size(), 2u);
    EXPECT_EQ(wizard.edAddress->text(), QString());
    // proxySettings() reads the settings back from the box and the edits.
    const UpdateProxySettings s = wizard.proxySettings();
    EXPECT_TRUE(s.useProxy);
    EXPECT_EQ(s.port, QStringLiteral("80"));
}

TEST_F(UpdateWizardTest, CancelAbandonsASearchThatIsWaitingForTheServer)
{
    // The silent server keeps the request open without answering.
    server.setSilent(true);
    UpdateContext c = context();
    // A one-minute timeout means only the cancel can end the search within the 5-second bound
    // below.
    c.timeoutMs = 60000;
    QElapsedTimer clock;
    vantix::test::OnNextModal([&](QDialog *d) {
        auto *w = static_cast<TdlgGetUpdate *>(d);
        // Cancel once the server holds the request.
        QTimer poll;
        // Using w as the context object ties the connection to the dialog's lifetime; the 20 ms
        // poll clicks Cancel once the request arrives.
        QObject::connect(&poll, &QTimer::timeout, w, [&] {
            if (!server.requests().empty())
                w->btCancel->click();
        });
        poll.start(20);
        clock.start();
        w->btNext->click(); // returns once the request is abandoned
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_EQ(server.requests().size(), 1u); // nothing more was asked
    });
    EXPECT_FALSE(RunOnlineUpdate(c));
    // No HTTP request is left running after the cancelled run.
    EXPECT_FALSE(HttpRequestRunning());
}

TEST_F(UpdateWizardTest, TheMenuCommandAsksTheServerOfTheProgramIniForThisProgramsPackage)
{
    // Makes the temporary folder the program folder, so the ini written below is the one that gets
    // read.
    vantix::test::ProgramFolderGuard folder(program);
    // The ini is named after the lowercased executable base name, and the server is set under
    // [OnlineUpdate].
    dir.write("prog/" + vantix::LowerAZ(vantix::GetExeBaseName()) + ".ini",
              "[OnlineUpdate]\r\nServer=" + server.base().toUtf8() + "\r\n");
    // The ini state is reset before and after, so this file is read now and is not seen by later
    // tests.
    vantix::ResetIniState();
    QString title;
    vantix::test::OnNextModal([&](QDialog *d) {
        auto *w = static_cast<TdlgGetUpdate *>(d);
        title = w->windowTitle();
        w->btNext->click();
        w->btCancel->click();
    });
    // OnlineUpdate takes no context; the request it sends shows it used the server from the ini.
    EXPECT_FALSE(OnlineUpdate());
    vantix::ResetIniState();
    EXPECT_EQ(title, QStringLiteral("Uppdatera ") + vantix::ApplicationTitle());
    ASSERT_FALSE(server.requests().empty());
    EXPECT_EQ(server.requests().front().method, "HEAD");
    EXPECT_EQ(server.requests().front().path(),
              "/download/auto/auto_" + vantix::GetExeBaseNameOnly().toLower().toUtf8() + ".run");
}

// Page 2 tells a server that cannot be reached as such, and says "no
// update" again once a server answers that it has none.
TEST_F(UpdateWizardTest, AServerNotReachedIsToldOnTheErrorPageNotAsNoUpdate)
{
    UpdateContext unreachable = context();
    // Port 1 on localhost refuses connections, which gives the "cannot be reached" text rather
    // than "no update".
    unreachable.server = QStringLiteral("http://127.0.0.1:1/");
    TdlgGetUpdate wizard(unreachable);
    wizard.btNext->click();
    EXPECT_EQ(wizard.page(), TdlgGetUpdate::NotFound);
    EXPECT_EQ(wizard.lNotFound->text(),
              QStringLiteral("Uppdateringsservern kan inte nås på http://127.0.0.1:1/download/auto/auto_vantix.run: "
                             "anslutningen nekades."));

    // The fixture server has no package file, so it answers without an update.
    TdlgGetUpdate answered(context());
    answered.btNext->click();
    EXPECT_EQ(answered.page(), TdlgGetUpdate::NotFound);
    EXPECT_EQ(answered.lNotFound->text(), QStringLiteral("Kunde inte hitta någon uppdatering"));
}

TEST_F(UpdateWizardTest, APackageThatFailsIsToldOnFinishAndTheProgramStaysAsItWas)
{
    // The package writes part of a file to the path passed as its first argument and then exits
    // with code 1.
    const QByteArray package = "#!/bin/sh\nprintf 'half a progr' > \"$1\"\nexit 1\n";
    server.putFile("/download/auto/auto_vantix.run", package);
    server.putFile("/download/auto/auto_vantix.run.sig", vantix::test::SignWithTestKey(package));
    struct Seen
    {
        int page = -1;
        bool restartShown = true;
        QString log;
    } seen;
    vantix::test::OnNextModal([&](QDialog *d) {
        auto *w = static_cast<TdlgGetUpdate *>(d);
        w->btNext->click();
        // The first Next searches; the second downloads and runs the package.
        w->btNext->click();
        seen.page = w->page();
        seen.restartShown = !w->lRestart->isHidden();
        seen.log = w->mLog->toPlainText();
        w->btNext->click();
    });
    EXPECT_FALSE(RunOnlineUpdate(context()));
    EXPECT_EQ(seen.page, TdlgGetUpdate::Install);
    EXPECT_FALSE(seen.restartShown);
    EXPECT_EQ(seen.log, QStringLiteral("Programuppdatering nedladdad OK"));
    // The failure is reported in a message box once the wizard finishes, and it includes the
    // package's exit code.
    EXPECT_EQ(messages.lastText(), QStringLiteral("Programuppdateringen installerades inte: installationspaketet "
                                                  "avslutades med felkod 1. Programmet är oförändrat."));
    EXPECT_EQ(dir.read("prog/vantix"), "old program");
    // NewProgramPath appends "_new"; no such file may remain after the failure.
    EXPECT_FALSE(QFileInfo::exists(program + "vantix_new"));
}

// "Avbryt" while the package runs ends it and the process it started,
// whose late write of the new program file never comes; nothing it left is
// put in place and the cancel is told as an update not installed. The
// wizard waited for the package without end (a watchdog ends both after a
// minute, and the test fails on what it tells).
TEST_F(UpdateWizardTest, CancelWhileThePackageRunsEndsItAndWhatItStarted)
{
    const QString childFile = dir.filePath("child.pid");
    const QString packageFile = dir.filePath("package.pid");
    // The script records its own pid and its background child's pid. The child sleeps 600 seconds
    // and then writes to the package's first argument, passed to it as $0 of sh -c. wait keeps the
    // package running until the child ends.
    const QByteArray package = "#!/bin/sh\necho $$ > '" + packageFile.toUtf8() +
                               "'\nsh -c 'sleep 600; printf late > \"$0\"' \"$1\" &\necho $! > '" +
                               childFile.toUtf8() + "'\nwait\n";
    server.putFile("/download/auto/auto_vantix.run", package);
    server.putFile("/download/auto/auto_vantix.run.sig", vantix::test::SignWithTestKey(package));
    qint64 child = 0;
    // If the wizard has not ended both processes within a minute, the watchdog kills them, so
    // nothing is left running and the test fails on what it then checks.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        // Unwritten pids come back as 0 and are skipped, because kill with pid 0 would signal the
        // test's whole process group.
        for (const qint64 pid : {writtenPid(childFile), writtenPid(packageFile)})
            if (pid > 0)
                ::kill(pid_t(pid), SIGKILL);
    });
    vantix::test::OnNextModal([&](QDialog *d) {
        auto *w = static_cast<TdlgGetUpdate *>(d);
        // "Avbryt" once the package's child runs.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, w, [&] {
            // Polls until the child's pid appears; once it is known, child stays nonzero and later
            // ticks return at once.
            if (child != 0 || (child = writtenPid(childFile)) == 0)
                return;
            poll.stop();
            vantix::test::ClickThroughWindow(w->btCancel);
        });
        poll.start(20);
        // The watchdog starts only once the modal is open, just before the package is run.
        watchdog.start(60000);
        w->btNext->click(); // the search
        w->btNext->click(); // the download, which runs the package
    });
    EXPECT_FALSE(RunOnlineUpdate(context()));
    ASSERT_GT(child, 0);
    // Passes only if cancelling also ended the process the package started, not just the package
    // itself.
    EXPECT_TRUE(processEnded(child));
    EXPECT_EQ(messages.lastText(), QStringLiteral("Programuppdateringen installerades inte: uppdateringen avbröts "
                                                  "medan installationspaketet kördes. Programmet är oförändrat."));
    EXPECT_EQ(dir.read("prog/vantix"), "old program");
    EXPECT_FALSE(QFileInfo::exists(program + "vantix_new"));
    // The downloaded package file is not left behind in the program folder.
    EXPECT_FALSE(QFileInfo::exists(program + "auto_vantix.run"));
}
