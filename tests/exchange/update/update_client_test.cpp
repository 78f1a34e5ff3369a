/*
 * Drives UpdateClient against a local HTTP server and a temporary program folder, through search,
 * then download, then finish, in that order. Each test serves files (most with detached ".sig"
 * signatures) and then checks four things: the listed entries and their ticks, the log lines from
 * the download report, the texts shown through ScriptedMessages, and what ends up on disk or was
 * requested from the server. Packages and restart programs are small shell scripts, so the tests
 * also check how the client runs them, passes arguments and judges their outcome.
 */
#include "exchange/update/update_client.h"
#include "exchange/update/update_install.h"
#include "foundation/crypto/cipher_keys.h"
#include "foundation/files/file_listing.h"
#include "foundation/messages/message_sink.h"
#include "foundation/crypto/safe_archive.h"
#include "tests/common/folder_watch.h"
#include "tests/common/temp_dir.h"
#include "tests/common/tmpdir_guard.h"
#include "tests/common/working_folder_guard.h"
#include "tests/exchange/local_http_server.h"
#include "tests/exchange/update/test_signing.h"
#include "tests/exchange/update/update_test_context.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <csignal>

#include <gtest/gtest.h>

using namespace vantix::exchange;
using vantix::ScriptedMessages;
using vantix::test::LocalHttpServer;
using vantix::test::TempDir;

namespace {

// Date the served files carry as their modification time. Tick decisions compare local file dates
// with it by UTC day.
const QDateTime kServerDate(QDate(2024, 6, 10), QTime(12, 0), Qt::UTC);

// The file is opened ReadWrite because setFileTime needs an open file. A failing ASSERT only
// returns from this helper, not from the calling test.
void setModified(const QString &path, const QDateTime &when)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

// Polls for up to 10 s, pumping the event loop in 20 ms slices so that started processes and Qt
// events can progress. A false result means the file never appeared.
bool waitForFile(const QString &path)
{
    const QDeadlineTimer deadline(10000);
    while (!QFileInfo::exists(path) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return QFileInfo::exists(path);
}

// Keeps only the texts, in the order shown, so they can be compared with a QStringList.
QStringList shownTexts(const ScriptedMessages &messages)
{
    QStringList texts;
    for (const auto &m : messages.shown())
        texts << m.text;
    return texts;
}

// Every test gets a fresh server, temporary folder, message sink and log. `report` appends each
// download line it is given to `log`.
class UpdateClientTest : public ::testing::Test
{
protected:
    // Builds prog/ with client/ and layout/ subfolders and an old program dated 2024-01-01. That
    // date is an earlier UTC day than kServerDate, so the package is ticked by default.
    void SetUp() override
    {
        // The trailing slash lets program + name form file paths directly.
        program = dir.filePath("prog") + '/';
        QDir().mkpath(program + "client");
        QDir().mkpath(program + "layout");
        dir.write("prog/vantix", "old program");
        setModified(program + "vantix", QDateTime(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC));
    }

    // Built anew on each call, pointing at this server and program folder. Tests copy it and
    // change single fields.
    UpdateContext context() const { return vantix::test::TestUpdateContext(server.base(), program); }

    // Serves the body and its detached signature at path + ".sig". Only the body gets the given
    // modification date.
    void putSigned(const QByteArray &path, const QByteArray &body,
                   const QDateTime &lastModified = kServerDate)
    {
        server.putFile(path, body, lastModified);
        server.putFile(path + ".sig", vantix::test::SignWithTestKey(body));
    }

    // The package writes the new program file it is given.
    void putPackage()
    {
        // The script writes "new program" into the path passed as its first argument.
        putSigned("/download/auto/auto_vantix.run", "#!/bin/sh\nprintf 'new program' > \"$1\"\n");
        // CRLF lines give the version and date that the entry shows as "Ver 2.1" and "2024-06-10".
        server.putFile("/download/auto/auto_vantix.txt", "Version=2.1\r\nDate=2024-06-10\r\n");
    }

    QString programFile(const QString &name) const { return program + name; }
    // Read relative to the temporary folder's root, hence the "prog/" prefix.
    QByteArray programBytes(const QString &name) const { return dir.read("prog/" + name); }

    LocalHttpServer server;
    TempDir dir;
    QString program;
    ScriptedMessages messages;
    QStringList log;
    // The first member is left empty; tests set `progress` themselves when they need it.
    UpdateClient::DownloadReport report{{}, [this](const QString &line) { log << line; }};
};

} // namespace

TEST_F(UpdateClientTest, ASignedPackageRunsAndTheRestartProgramTakesOver)
{
    putPackage();
    const QString argsFile = dir.filePath("restart-args.txt");
    // The restart script writes each argument on its own line into argsFile, so the test can see
    // exactly what the client passed.
    putSigned("/download/auto/restart", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + argsFile.toUtf8() + "'\n");

    UpdateClient client(context());
    ASSERT_TRUE(client.search({}));
    ASSERT_FALSE(client.entries().empty());
    const UpdateEntry &package = client.entries().front();
    EXPECT_EQ(package.kind, UpdateEntryKind::Package);
    EXPECT_EQ(package.caption, QStringLiteral("Programuppdatering"));
    EXPECT_EQ(package.type, QStringLiteral("Ver 2.1"));
    EXPECT_EQ(package.date, QStringLiteral("2024-06-10"));
    EXPECT_TRUE(package.ticked);

    std::vector<int> percents;
    // Collects every percentage reported, so the first and last values can be checked as 0 and
    // 100.
    report.progress = [&percents](const UpdateEntry &, int percent) { percents.push_back(percent); };
    ASSERT_TRUE(client.download(report));
    EXPECT_TRUE(client.packageArrived());
    EXPECT_EQ(log, QStringList{QStringLiteral("Programuppdatering nedladdad OK")});
    EXPECT_EQ(percents.front(), 0);
    EXPECT_EQ(percents.back(), 100);
    // The package already ran during download. It left vantix_new, and the downloaded script and
    // its signature are gone.
    EXPECT_EQ(programBytes("vantix_new"), "new program");
    EXPECT_FALSE(QFileInfo::exists(programFile("auto_vantix.run")));
    EXPECT_FALSE(QFileInfo::exists(programFile("auto_vantix.run.sig")));

    // true means the restart program was started. It must have been made executable first.
    EXPECT_TRUE(client.finish());
    EXPECT_TRUE(QFileInfo(programFile("restart")).isExecutable());
    ASSERT_TRUE(waitForFile(argsFile));
    QFile args(argsFile);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    const QDeadlineTimer deadline(5000);
    QByteArray written;
    // The file may appear before the script has finished writing it, so it is reread from the
    // start until four newlines arrive or 5 s pass.
    while ((written = args.readAll()).count('\n') < 4 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        args.seek(0);
    }
    // Four arguments in order. The final empty element comes from splitting after the last
    // newline.
    EXPECT_EQ(QString::fromUtf8(written).split('\n'),
              (QStringList{"4242", programFile("vantix_new"), programFile("vantix"), "Vantix Kort", ""}));
    EXPECT_EQ(programBytes("vantix"), "old program"); // the restart program swaps them
}

TEST_F(UpdateClientTest, WithoutARestartProgramTheNewProgramIsSwappedIn)
{
    putPackage();
    UpdateClient client(context());
    ASSERT_TRUE(client.search({}));
    ASSERT_TRUE(client.download(report));
    // With no restart program, finish returns false and swaps the files itself: vantix_new becomes
    // vantix, the old file stays as vantix.old, the new one is executable, and a restart is asked
    // for.
    EXPECT_FALSE(client.finish());
    EXPECT_EQ(programBytes("vantix"), "new program");
    EXPECT_EQ(programBytes("vantix.old"), "old program");
    EXPECT_FALSE(QFileInfo::exists(programFile("vantix_new")));
    EXPECT_TRUE(QFileInfo(programFile("vantix")).isExecutable());
    EXPECT_EQ(messages.lastText(), QStringLiteral("Uppdateringen slutförd. Starta om programmet."));
}

// A package that fails, is killed or leaves no usable file must not replace
// the working program, by the client's own swap or by the restart program.
TEST_F(UpdateClientTest, OnlyAPackageThatEndsWithStatusZeroAndLeavesAProgramFileIsInstalled)
{
    struct Case
    {
        const char *what;
        QByteArray script;
        QString reason; // "" when the new program is put in place
    };
    // Each failing script first writes part of a program, so any leftover file would show a wrong
    // install. Only the last case ends with status 0 and a non-empty file.
    const Case cases[] = {
        {"exit 1", "printf 'half a progr' > \"$1\"\nexit 1\n",
         QStringLiteral("installationspaketet avslutades med felkod 1")},
        {"killed", "printf 'half a progr' > \"$1\"\nkill -KILL $$\n",
         QStringLiteral("installationspaketet avbröts innan det var klart (signal 9)")},
        {"exit 0, no file", "exit 0\n",
         QStringLiteral("installationspaketet lämnade ingen ny programfil vantix_new")},
        {"exit 0, empty file", ": > \"$1\"\n",
         QStringLiteral("den nya programfilen vantix_new som installationspaketet lämnade är tom")},
        {"exit 0, a program", "printf 'new program' > \"$1\"\n", QString()},
    };
    // A version line with no date.
    server.putFile("/download/auto/auto_vantix.txt", "Version=2.1\r\n");
    // The own-swap round must come first, because the restart program, once served, stays on the
    // server for every later iteration.
    for (const bool restartProgram : {false, true}) {
        if (restartProgram)
            putSigned("/download/auto/restart", "#!/bin/sh\nexit 0\n");
        for (const Case &c : cases) {
            const std::string what = std::string(c.what) + (restartProgram ? ", restart program" : ", own swap");
            // The program file and vantix.old are reset each round, so a successful earlier case
            // cannot affect this one.
            dir.write("prog/vantix", "old program");
            setModified(programFile("vantix"), QDateTime(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC));
            QFile::remove(programFile("vantix.old"));
            putSigned("/download/auto/auto_vantix.run", "#!/bin/sh\n" + c.script);
            // `messages` accumulates across iterations, so only texts shown after this point are
            // compared.
            const qsizetype shownBefore = shownTexts(messages).size();
            UpdateClient client(context());
            ASSERT_TRUE(client.search({})) << what;
            ASSERT_TRUE(client.download(report)) << what;
            EXPECT_EQ(client.packageArrived(), c.reason.isEmpty()) << what;
            EXPECT_FALSE(QFileInfo::exists(programFile("auto_vantix.run"))) << what;
            const bool restarted = client.finish();
            // On success with a restart program, the client leaves vantix_new for that program to
            // swap in. This restart script does nothing, so vantix_new remains.
            if (c.reason.isEmpty()) {
                EXPECT_EQ(restarted, restartProgram) << what;
                EXPECT_EQ(programBytes(restartProgram ? "vantix_new" : "vantix"), "new program") << what;
                continue;
            }
            // On failure nothing is replaced or left over, and exactly one message names the
            // reason.
            EXPECT_FALSE(restarted) << what;
            EXPECT_EQ(programBytes("vantix"), "old program") << what;
            EXPECT_FALSE(QFileInfo::exists(programFile("vantix_new"))) << what;
            EXPECT_FALSE(QFileInfo::exists(programFile("vantix.old"))) << what;
            EXPECT_EQ(shownTexts(messages).mid(shownBefore),
                      QStringList{QStringLiteral("Programuppdateringen installerades inte: %1. "
                                                 "Programmet är oförändrat.")
                                      .arg(c.reason)})
                << what;
        }
    }
}

// A package that asks a question reads the end of its input and goes on;
// with its input an open pipe it waited for an answer for good. Should it
// wait all the same, it is killed after a minute and the test fails.
TEST_F(UpdateClientTest, APackageThatReadsItsInputReadsItsEnd)
{
    const QString pidFile = dir.filePath("package.pid");
    const QString input = dir.filePath("input.bytes");
    // The script records its PID, then `cat` copies standard input into the input file. `cat` only
    // returns once that input ends, so the package finishes only if the client closes it.
    putSigned("/download/auto/auto_vantix.run", "#!/bin/sh\necho $$ > '" + pidFile.toUtf8() + "'\ncat > '" +
                                                    input.toUtf8() + "'\nprintf 'new program' > \"$1\"\n");
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // Reads the PID the package recorded and kills it, so a package still waiting on its input
    // ends and the test fails instead of hanging.
    QObject::connect(&watchdog, &QTimer::timeout, [&pidFile] {
        QFile pid(pidFile);
        if (pid.open(QIODevice::ReadOnly))
            ::kill(pid_t(pid.readAll().trimmed().toInt()), SIGKILL);
    });
    watchdog.start(60000);
    UpdateClient client(context());
    ASSERT_TRUE(client.search({}));
    ASSERT_TRUE(client.download(report));
    EXPECT_TRUE(client.packageArrived());
    EXPECT_TRUE(QFileInfo::exists(input));
    // An empty file means the package saw an input that ended at once.
    EXPECT_EQ(QFileInfo(input).size(), 0);
    EXPECT_EQ(programBytes("vantix_new"), "new program");
}

// A new program file left by an earlier run does not pass for the work of a
// package that wrote none.
TEST_F(UpdateClientTest, ANewProgramFileLeftByAnEarlierRunIsRemovedBeforeThePackageRuns)
{
    putSigned("/download/auto/auto_vantix.run", "#!/bin/sh\nexit 0\n");
    // A leftover from an earlier run, which the client must delete before running the package.
    dir.write("prog/vantix_new", "stale program");
    UpdateClient client(context());
    ASSERT_TRUE(client.search({}));
    ASSERT_TRUE(client.download(report));
    // The package exits 0 without writing a file. Since the stale file was removed, nothing counts
    // as arrived.
    EXPECT_FALSE(client.packageArrived());
    EXPECT_FALSE(client.finish());
    EXPECT_EQ(programBytes("vantix"), "old program");
    EXPECT_FALSE(QFileInfo::exists(programFile("vantix_new")));
    EXPECT_EQ(messages.lastText(), QStringLiteral("Programuppdateringen installerades inte: installationspaketet "
                                                  "lämnade ingen ny programfil vantix_new. Programmet är oförändrat."));
}

TEST_F(UpdateClientTest, APackageOrRestartProgramWithoutAValidSignatureIsNeitherKeptNorRun)
{
    const QByteArray body = "#!/bin/sh\nprintf 'new program' > \"$1\"\n";
    const QByteArray signature = vantix::test::SignWithTestKey(body);
    struct Case
    {
        const char *what;
        QByteArray served;
        QByteArray signature; // empty: none on the server
    };
    // Three refusals: no signature file, a valid signature over shorter bytes, and a signature by
    // the untrusted key.
    const Case cases[] = {
        {"unsigned", body, {}},
        {"tampered", body + "rm -rf \"$HOME\"\n", signature},
        {"signed by another key", body, vantix::test::SignWithOtherKey(body)},
    };
    for (const Case &c : cases) {
        // The same server path is reused across cases, so the unsigned case must delete the
        // signature left by an earlier round.
        server.putFile("/download/auto/auto_vantix.run", c.served, kServerDate);
        if (c.signature.isEmpty())
            server.remove("/download/auto/auto_vantix.run.sig");
        else
            server.putFile("/download/auto/auto_vantix.run.sig", c.signature);
        // Cleared so that each case sees only its own log line.
        log.clear();
        UpdateClient client(context());
        ASSERT_TRUE(client.search({})) << c.what;
        // Both the refused script and any new program file must be gone, and the old program must
        // stay untouched.
        EXPECT_FALSE(client.download(report)) << c.what;
        EXPECT_FALSE(client.packageArrived());
        EXPECT_EQ(log, QStringList{QStringLiteral("Programuppdatering misslyckades att ladda ner")})
            << c.what;
        EXPECT_TRUE(messages.lastText().startsWith(QStringLiteral("Signaturen för auto_vantix.run saknas")))
            << messages.lastText().toStdString();
        EXPECT_FALSE(QFileInfo::exists(programFile("auto_vantix.run"))) << c.what;
        EXPECT_FALSE(QFileInfo::exists(programFile("vantix_new"))) << c.what;
        EXPECT_FALSE(client.finish());
        EXPECT_EQ(programBytes("vantix"), "old program");
    }

    // A restart program whose signature does not match is not started; the
    // new program file is still swapped in.
    putPackage();
    // Its signature covers restart + "x", so it never matches the served bytes.
    const QString marker = dir.filePath("restart-ran");
    const QByteArray restart = "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n";
    server.putFile("/download/auto/restart", restart);
    server.putFile("/download/auto/restart.sig", vantix::test::SignWithTestKey(restart + "x"));
    // An executable copy already in the program folder checks that a refused download does not
    // fall back to running an older copy.
    dir.write("prog/restart", restart); // an earlier copy without a signature file
    QFile::setPermissions(programFile("restart"),
                          QFile::permissions(programFile("restart")) | QFile::ExeOwner);
    UpdateClient client(context());
    ASSERT_TRUE(client.search({}));
    ASSERT_TRUE(client.download(report));
    // finish returns false because no restart program was started. The client then did its own
    // swap.
    EXPECT_FALSE(client.finish());
    const QStringList texts = shownTexts(messages);
    EXPECT_TRUE(texts.contains(
        QStringLiteral("Signaturen för restart saknas eller stämmer inte; uppdateringen av filen avbröts.")))
        << texts.join('|').toStdString();
    EXPECT_EQ(programBytes("vantix"), "new program");
    // Gives any wrongly started process 200 ms to create the marker before its absence is checked.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_FALSE(QFileInfo::exists(marker));
}

TEST_F(UpdateClientTest, FilesDatedTheSameUtcDayAsTheServerCopyAreLeftUnticked)
{
    putPackage();
    UpdateContext c = context();
    c.languageName = QStringLiteral("English");
    // 01:00 UTC on the server's day, so the language entry is not ticked.
    c.languageFile = dir.write("prog/Language/English.txt", "old language");
    setModified(c.languageFile, kServerDate.addSecs(-11 * 3600)); // 01:00 the same day
    dir.write("prog/vantix-English.chm", "old help");
    // A day older than the server copy, so the help entry is ticked.
    setModified(programFile("vantix-English.chm"), kServerDate.addDays(-1));
    putSigned("/updates/vantix-English.chm", "new help");
    putSigned("/updates/vantix-English.pdf", "new manual");
    putSigned("/updates/vantix-English.txt", "new language");

    struct Case
    {
        QDateTime programDate;
        bool packageTicked;
    };
    // −11 h is 01:00 and +11 h is 23:00 on 2024-06-10, while −13 h is 23:00 on 2024-06-09. Only
    // the earlier UTC day ticks the package.
    const Case cases[] = {
        {kServerDate.addSecs(-11 * 3600), false}, // the same day: as new as the package
        {kServerDate.addSecs(11 * 3600), false},  // later the same UTC day
        {kServerDate.addSecs(-13 * 3600), true},  // 23:00 the day before
    };
    for (const Case &k : cases) {
        setModified(programFile("vantix"), k.programDate);
        UpdateClient client(c);
        ASSERT_TRUE(client.search({}));
        // Entry order: package, help, manual, language.
        ASSERT_EQ(client.entries().size(), 4u);
        EXPECT_EQ(client.entries()[0].ticked, k.packageTicked)
            << k.programDate.toString(Qt::ISODate).toStdString();
    }

    UpdateClient client(c);
    ASSERT_TRUE(client.search({}));
    const auto &e = client.entries();
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[1].kind, UpdateEntryKind::Help);
    EXPECT_EQ(e[1].caption, QStringLiteral("vantix-English.chm"));
    EXPECT_EQ(e[1].type, QStringLiteral("Hjälpfil"));
    // "new help" is 8 bytes, shown through FormatSizeKB(8).
    EXPECT_EQ(e[1].size, vantix::FormatSizeKB(8));
    EXPECT_TRUE(e[1].ticked); // older local copy
    EXPECT_EQ(e[2].kind, UpdateEntryKind::Manual);
    EXPECT_TRUE(e[2].ticked); // no local copy
    EXPECT_EQ(e[3].kind, UpdateEntryKind::Language);
    EXPECT_EQ(e[3].caption, QStringLiteral("English.txt"));
    EXPECT_EQ(e[3].type, QStringLiteral("Språk"));
    EXPECT_FALSE(e[3].ticked); // the same day

    // Help, manual and a language file ticked by hand install under their names.
    client.entries()[0].ticked = false;
    client.entries()[3].ticked = true;
    ASSERT_TRUE(client.download(report));
    EXPECT_FALSE(client.packageArrived());
    EXPECT_FALSE(client.finish());
    EXPECT_EQ(programBytes("vantix-English.chm"), "new help");
    EXPECT_EQ(programBytes("vantix-English.pdf"), "new manual");
    // The language file goes under Language/, never into the program folder's root.
    EXPECT_EQ(programBytes("Language/English.txt"), "new language");
    EXPECT_FALSE(QFileInfo::exists(programFile("English.txt")));
    EXPECT_EQ(programBytes("vantix"), "old program");
}

TEST_F(UpdateClientTest, CustomerFilesAreTickedByTypeAndDateInstalledAndRemovedFromTheServer)
{
    // Each CRLF line holds a tab-separated name, size and date. The blank line yields no entry,
    // "1234-mess.txt" is a customer message rather than an entry, and "many" is a size that cannot
    // be read.
    server.putFile("/cgi-bin/kundfiler.asp?kundnr=1234", "1234 Layout.kvb\t2048\t2024-06-10 08:00:00\r\n"
                                                         "1234-same.kvc\t10\t2024-06-10 23:00:00\r\n"
                                                         "logo.jpg\t5\t2020-01-01 00:00:00\r\n"
                                                         "\r\n"
                                                         "1234-mess.txt\t8\t2024-06-10\r\n"
                                                         "1234.clt\tmany\t2024-06-10\r\n");
    server.putFile("/kundfiler/1234-mess.txt", "Hej kund");
    dir.write("prog/layout/1234 Layout.kvb", "old layout");
    setModified(programFile("layout/1234 Layout.kvb"), kServerDate.addDays(-9));
    dir.write("prog/layout/1234-same.kvc", "same day");
    setModified(programFile("layout/1234-same.kvc"), kServerDate.addSecs(-11 * 3600));
    dir.write("prog/logo.jpg", "newer logo");
    putSigned("/kundfiler/1234%20Layout.kvb", "new layout");
    putSigned("/kundfiler/logo.jpg", "new logo");
    putSigned("/kundfiler/1234.clt", "new client");

    UpdateClient client(context());
    EXPECT_FALSE(client.search({})); // no program package
    const auto &e = client.entries();
    ASSERT_EQ(e.size(), 4u);
    const QStringList captions{e[0].caption, e[1].caption, e[2].caption, e[3].caption};
    // The "1234 " and "1234-" prefixes are dropped from captions, and other names are kept whole.
    EXPECT_EQ(captions, (QStringList{"Layout.kvb", "same.kvc", "logo.jpg", "1234.clt"}));
    // Layout is 9 days older, so it is ticked. same.kvc is on the same UTC day, so it is not. The
    // logo is ticked although its local copy is newer than the listed date, so ticking depends on
    // type as well as date.
    EXPECT_EQ((std::vector<bool>{e[0].ticked, e[1].ticked, e[2].ticked, e[3].ticked}),
              (std::vector<bool>{true, false, true, true}));
    EXPECT_EQ(e[0].size, vantix::FormatSizeKB(2048));
    // A size that cannot be read leaves the size text empty.
    EXPECT_EQ(e[3].size, QString());
    EXPECT_EQ(e[0].type, QStringLiteral("Layout"));
    EXPECT_EQ(e[1].type, QStringLiteral("Baksida"));
    EXPECT_EQ(e[0].date, QStringLiteral("2024-06-10 08:00:00"));

    // The customer message is shown once and removed from the server.
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].title, QStringLiteral("Kundmeddelande"));
    EXPECT_EQ(messages.shown()[0].text, QStringLiteral("Hej kund"));
    // The message is fetched and then deleted by the very next GET.
    const QList<QByteArray> afterSearch = server.paths("GET");
    const qsizetype shown = afterSearch.indexOf("/kundfiler/1234-mess.txt");
    ASSERT_GE(shown, 0);
    EXPECT_EQ(afterSearch.value(shown + 1), "/cgi-bin/kundfiler.asp?proc=delete&fil=1234-mess.txt");

    // Cleared so the delete checks below see only the download's requests.
    server.clearRequests();
    ASSERT_TRUE(client.download(report));
    // same.kvc stays unticked, so it is not fetched and gets no log line.
    EXPECT_EQ(log,
              (QStringList{"Layout.kvb nedladdad OK", "logo.jpg nedladdad OK", "1234.clt nedladdad OK"}));
    EXPECT_FALSE(client.finish());
    // .kvb and .kvc files go to layout/, .clt files to client/, and the logo to the root.
    EXPECT_EQ(programBytes("layout/1234 Layout.kvb"), "new layout");
    EXPECT_EQ(programBytes("layout/1234-same.kvc"), "same day");
    EXPECT_EQ(programBytes("logo.jpg"), "new logo");
    EXPECT_EQ(programBytes("client/1234.clt"), "new client");
    const QList<QByteArray> gets = server.paths("GET");
    // Delete requests go out for the layout and client files, but not for logo.jpg.
    EXPECT_TRUE(gets.contains("/cgi-bin/kundfiler.asp?proc=delete&fil=1234%20Layout.kvb"));
    EXPECT_TRUE(gets.contains("/cgi-bin/kundfiler.asp?proc=delete&fil=1234.clt"));
    EXPECT_FALSE(gets.contains("/cgi-bin/kundfiler.asp?proc=delete&fil=logo.jpg"));
    EXPECT_EQ(messages.shown().size(), 1u);
}

// The customer files and the restart program wait in the temporary folder:
// with TMPDIR naming a missing folder they are not fetched, and nothing
// lands in the working folder or at "/" instead. The package, which goes
// beside the program, still swaps the new program in.
TEST_F(UpdateClientTest, AMissingTemporaryFolderKeepsDownloadsOutOfTheWorkingFolderAndTheRoot)
{
    putPackage();
    putSigned("/download/auto/restart", "#!/bin/sh\nexit 0\n");
    server.putFile("/cgi-bin/kundfiler.asp?kundnr=1234", "logo.jpg\t5\t2024-06-10 00:00:00\r\n");
    putSigned("/kundfiler/logo.jpg", "new logo");

    // The working folder is moved into the temporary folder, and TMPDIR names a folder that does
    // not exist. FolderWatch records anything created in the working folder, the temporary root or
    // "/".
    vantix::test::WorkingFolderGuard working(dir.filePath("work"));
    ASSERT_TRUE(working.entered());
    vantix::test::TmpdirGuard temporary(dir.filePath("saknas"));
    vantix::test::FolderWatch watch({dir.filePath("work"), dir.path(), QStringLiteral("/")});
    ASSERT_EQ(watch.problem(), QString());

    UpdateClient client(context());
    ASSERT_TRUE(client.search({}));
    // The package and the logo; the restart program is not an entry.
    ASSERT_EQ(client.entries().size(), 2u);
    // download still returns true although the logo failed.
    EXPECT_TRUE(client.download(report));
    EXPECT_EQ(log, (QStringList{"Programuppdatering nedladdad OK", "logo.jpg misslyckades att ladda ner"}));
    EXPECT_FALSE(client.finish());
    EXPECT_EQ(programBytes("vantix"), "new program");
    // The restart program was never fetched, so finish falls back to the own swap.
    EXPECT_FALSE(QFileInfo::exists(programFile("restart")));
    EXPECT_FALSE(QFileInfo::exists(programFile("logo.jpg")));

    EXPECT_EQ(watch.made(), QStringList());
    // The client does not create the missing temporary folder.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("saknas")));
}

TEST_F(UpdateClientTest, UnsignedCustomerFilesAreRefused)
{
    server.putFile("/cgi-bin/kundfiler.asp?kundnr=1234",
                   "1234 a.kvb\t1\t2024-06-10\r\nb.jpg\t1\t2024-06-10\r\n");
    // The layout has no signature file, and the picture's signature was made over other bytes.
    server.putFile("/kundfiler/1234%20a.kvb", "layout");
    server.putFile("/kundfiler/b.jpg", "picture");
    server.putFile("/kundfiler/b.jpg.sig", vantix::test::SignWithTestKey("another picture"));
    UpdateClient client(context());
    // No package is served, so the result of search is ignored here.
    client.search({});
    ASSERT_EQ(client.entries().size(), 2u);
    EXPECT_FALSE(client.download(report));
    EXPECT_EQ(log, (QStringList{"a.kvb misslyckades att ladda ner", "b.jpg misslyckades att ladda ner"}));
    // The shown texts use the full listed name with its "1234 " prefix, while the log uses the
    // caption.
    EXPECT_EQ(
        shownTexts(messages),
        (QStringList{"Signaturen för 1234 a.kvb saknas eller stämmer inte; uppdateringen av filen avbröts.",
                     "Signaturen för b.jpg saknas eller stämmer inte; uppdateringen av filen avbröts."}));
    EXPECT_FALSE(client.finish());
    EXPECT_FALSE(QFileInfo::exists(programFile("layout/1234 a.kvb")));
    EXPECT_FALSE(QFileInfo::exists(programFile("b.jpg")));
}

TEST_F(UpdateClientTest, ListedNamesThatCouldLeaveTheProgramFolderAreRefused)
{
    // Names with parent references, slashes or backslashes, a colon, ".", or an empty name must
    // all be dropped. Only the last line survives.
    server.putFile("/cgi-bin/kundfiler.asp?kundnr=1234", "..\t1\t2024-06-10\r\n"
                                                         "../evil.kvb\t1\t2024-06-10\r\n"
                                                         "..\\evil.jpg\t1\t2024-06-10\r\n"
                                                         "sub/evil.jpg\t1\t2024-06-10\r\n"
                                                         ":evil.jpg\t1\t2024-06-10\r\n"
                                                         ".\t1\t2024-06-10\r\n"
                                                         "\t1\t2024-06-10\r\n"
                                                         "ok #1?.jpg\t1\t2024-06-10\r\n");
    UpdateClient client(context());
    client.search({});
    ASSERT_EQ(client.entries().size(), 1u);
    EXPECT_EQ(client.entries()[0].file, QStringLiteral("ok #1?.jpg"));
    client.download(report);
    // No request of any kind is made for a refused name.
    for (const QByteArray &path : server.paths())
        EXPECT_FALSE(path.contains("evil")) << path.constData();
    // "#" and "?" stay part of the name.
    EXPECT_TRUE(server.paths("GET").contains("/kundfiler/ok%20%231%3F.jpg"));
}

TEST_F(UpdateClientTest, AnArchiveIsUnpackedIntoItsPlacesAndRemovedFromTheServer)
{
    const QString src = dir.filePath("src") + '/';
    dir.write("src/readme.txt", "read me");
    dir.write("src/1234.clt", "client from archive");
    const QString archive = dir.filePath("1234 paket.tuv");
    // The archive password is the update-package prefix followed by the customer number.
    const QString key = vantix::CipherKeys().UpdatePackagePrefix + QStringLiteral("1234");
    // Tab-separated member lines. The second field is the folder, written with backslashes, that
    // the member unpacks to; .clt members go to client/ whatever that field says.
    ASSERT_TRUE(vantix::CreateSafeArchive("readme.txt\tSys\\Docs\\\t\t\t\t" + src +
                                              "\r\n1234.clt\tignored\\\t\t\t\t" + src,
                                          archive, key, {}, {}));
    QFile in(archive);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray archiveBytes = in.readAll();
    putSigned("/kundfiler/1234%20paket.tuv", archiveBytes);
    server.putFile("/cgi-bin/kundfiler.asp?kundnr=1234", "1234 paket.tuv\t1\t2024-06-10\r\n");

    UpdateContext c = context();
    // The current customer file is renamed to .old when the archive brings a .clt.
    c.customerFile = dir.write("prog/client/kund.clt", "current client");
    UpdateClient client(c);
    client.search({});
    ASSERT_EQ(client.entries().size(), 1u);
    EXPECT_EQ(client.entries()[0].type, QStringLiteral("SafeTuv-paket"));
    ASSERT_TRUE(client.download(report));
    EXPECT_FALSE(client.finish());
    EXPECT_EQ(shownTexts(messages), QStringList());
    EXPECT_EQ(programBytes("Sys/Docs/readme.txt"), "read me");
    EXPECT_EQ(programBytes("client/1234.clt"), "client from archive");
    EXPECT_EQ(programBytes("client/kund.clt.old"), "current client");
    EXPECT_FALSE(QFileInfo::exists(programFile("client/kund.clt")));
    EXPECT_FALSE(QFileInfo::exists(programFile("1234 paket.tuv")));
    EXPECT_TRUE(server.paths("GET").contains("/cgi-bin/kundfiler.asp?proc=delete&fil=1234%20paket.tuv"));

    // Under another password it cannot be opened: said, and kept on the server.
    const QString other = dir.filePath("1234 annat.tuv");
    // Built with a different password, so opening it with the customer key fails.
    ASSERT_TRUE(
        vantix::CreateSafeArchive(dir.filePath("src/readme.txt"), other, QStringLiteral("fel"), {}, {}));
    QFile otherIn(other);
    ASSERT_TRUE(otherIn.open(QIODevice::ReadOnly));
    putSigned("/kundfiler/1234%20annat.tuv", otherIn.readAll());
    server.putFile("/cgi-bin/kundfiler.asp?kundnr=1234", "1234 annat.tuv\t1\t2024-06-10\r\n");
    server.clearRequests();
    UpdateClient second(context());
    second.search({});
    ASSERT_TRUE(second.download(report));
    EXPECT_FALSE(second.finish());
    // The first part showed nothing, so this is the only text shown.
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_TRUE(
        messages.lastText().startsWith(QStringLiteral("Misslyckades att öppna SafeTuv-paket.\r\nFel ")))
        << messages.lastText().toStdString();
    // An archive that could not be opened is kept on the server.
    EXPECT_FALSE(server.paths("GET").contains("/cgi-bin/kundfiler.asp?proc=delete&fil=1234%20annat.tuv"));
}

// The deciphered archive is kept in the temporary folder while it is
// unpacked: when that folder is missing, the refusal says so.
TEST_F(UpdateClientTest, AnArchiveThatCannotBeKeptInTheTemporaryFolderIsRefusedSayingWhy)
{
    const QString src = dir.filePath("src") + '/';
    dir.write("src/readme.txt", "read me");
    const QString archive = dir.filePath("1234 paket.tuv");
    const QString key = vantix::CipherKeys().UpdatePackagePrefix + QStringLiteral("1234");
    ASSERT_TRUE(vantix::CreateSafeArchive("readme.txt\tSys\\Docs\\\t\t\t\t" + src, archive, key, {}, {}));

    const QString missing = dir.filePath("saknas");
    vantix::test::TmpdirGuard temporary(missing);
    // Called directly with the key, a destination and the program folder plus customer number, so
    // only the unpacking step is tested.
    EXPECT_FALSE(InstallUpdateArchive(archive, key, dir.filePath("unpacked"), {program, "1234", {}}));
    EXPECT_EQ(shownTexts(messages),
              QStringList{QStringLiteral("Misslyckades att öppna SafeTuv-paket.\r\nFel 17 - Tempfilfel.\r\n"
                                         "Den tillfälliga mappen %1 finns inte.")
                              .arg(missing)});
    EXPECT_FALSE(QFileInfo::exists(programFile("Sys/Docs/readme.txt")));
}

TEST_F(UpdateClientTest, AnArchiveMemberNamedWithAColonIsRefused)
{
    const QString src = dir.filePath("src") + '/';
    dir.write("src/:x", "escaped");
    dir.write("src/fine.txt", "fine");
    const QString archive = dir.filePath("1234 kolon.tuv");
    const QString key = vantix::CipherKeys().UpdatePackagePrefix + QStringLiteral("1234");
    // Three members: ":x" at the root, fine.txt into the folder ":1", and fine.txt at the root.
    // The first two must be refused with numbered errors, and the third installs.
    ASSERT_TRUE(vantix::CreateSafeArchive(":x\t\t\t\t\t" + src + "\r\nfine.txt\t:1\\\t\t\t\t" + src +
                                              "\r\nfine.txt\t\t\t\t\t" + src,
                                          archive, key, {}, {}));
    QFile in(archive);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    putSigned("/kundfiler/1234%20kolon.tuv", in.readAll());
    server.putFile("/cgi-bin/kundfiler.asp?kundnr=1234", "1234 kolon.tuv\t1\t2024-06-10\r\n");
    const QStringList currentBefore = QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    UpdateClient client(context());
    client.search({});
    ASSERT_TRUE(client.download(report));
    EXPECT_FALSE(client.finish());
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_TRUE(messages.lastText().startsWith(QStringLiteral("0=Error: Fel 16")))
        << messages.lastText().toStdString();
    EXPECT_TRUE(messages.lastText().contains(QStringLiteral("\r\n1=Error: Fel 16")))
        << messages.lastText().toStdString();
    EXPECT_EQ(programBytes("fine.txt"), "fine");
    EXPECT_FALSE(QFileInfo::exists(programFile(":x")));
    EXPECT_FALSE(QFileInfo::exists(programFile(":1")));
    // Nothing new appears beside the test's own entries, and the working folder is unchanged.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{"1234 kolon.tuv", "prog", "src"}));
    EXPECT_EQ(QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), currentBefore);
    // An archive with refused members is not deleted from the server.
    EXPECT_FALSE(server.paths("GET").contains("/cgi-bin/kundfiler.asp?proc=delete&fil=1234%20kolon.tuv"));
}

TEST_F(UpdateClientTest, AMasterInstallationAlsoListsItsResellersFiles)
{
    server.putFile("/cgi-bin/kundfiler.asp?kundnr=12345678", "12345678 egen.kvb\t1\t2024-06-10\r\n");
    // Listing for 1234, which a master installation reads besides its own.
    server.putFile("/cgi-bin/kundfiler.asp?kundnr=1234",
                   "1234-mess.txt\t1\t2024-06-10\r\n1234-gemensam.kvb\t1\t2024-06-10\r\n");
    server.putFile("/kundfiler/1234-mess.txt", "Till alla kunder");
    UpdateContext c = context();
    c.customerNumber = QStringLiteral("12345678");
    c.masterInstallation = true;
    UpdateClient client(c);
    client.search({});
    ASSERT_EQ(client.entries().size(), 2u);
    // The own file loses its "12345678 " prefix; the reseller file keeps its full name.
    EXPECT_EQ(client.entries()[0].caption, QStringLiteral("egen.kvb"));
    EXPECT_EQ(client.entries()[1].caption, QStringLiteral("1234-gemensam.kvb"));
    EXPECT_EQ(messages.lastText(), QStringLiteral("Till alla kunder"));
    // A master installation shows the reseller message but requests no deletions at all.
    for (const QByteArray &path : server.paths())
        EXPECT_FALSE(path.contains("proc=delete")) << path.constData();

    // Without the master flag only the own listing is read.
    c.masterInstallation = false;
    server.clearRequests();
    UpdateClient own(c);
    own.search({});
    EXPECT_EQ(own.entries().size(), 1u);
    // Without the master flag, the 1234 listing is never requested.
    EXPECT_FALSE(server.paths().contains("/cgi-bin/kundfiler.asp?kundnr=1234"));
}

TEST_F(UpdateClientTest, AnUnreachableServerFindsNothing)
{
    UpdateContext c = context();
    // Nothing listens on port 1, so every step fails and nothing is listed or ticked.
    c.server = QStringLiteral("http://127.0.0.1:1/");
    UpdateClient client(c);
    EXPECT_FALSE(client.search({}));
    EXPECT_TRUE(client.entries().empty());
    EXPECT_FALSE(client.anyTicked());
    EXPECT_FALSE(client.download(report));
    EXPECT_FALSE(client.finish());
}

// A search that does not find the package says why when the server was not
// reached or answered with an error, naming the address; a server that
// answered that it has no package is "no update", told with no cause.
TEST_F(UpdateClientTest, ASearchTellsAServerNotReachedOrFailingApartFromNoPackage)
{
    LocalHttpServer failing;
    // The package path answers with status 500.
    failing.put("/download/auto/auto_vantix.run", vantix::test::HttpResponse{500, {}, {}, true});
    const struct
    {
        const char *name;
        QString server;
        QString expected;
    } cases[] = {
        {"nothing listens", QStringLiteral("http://127.0.0.1:1/"),
         QStringLiteral("Uppdateringsservern kan inte nås på http://127.0.0.1:1/download/auto/auto_vantix.run: "
                        "anslutningen nekades.")},
        {"an error status", failing.base(),
         QStringLiteral("Uppdateringsservern svarade på %1download/auto/auto_vantix.run med ett fel: HTTP 500 Error.")
             .arg(failing.base())},
        {"no package", server.base(), QString()},
        {"no server address set", QString(),
         QStringLiteral("Ingen adress till uppdateringsservern är angiven: ange den som Server under [OnlineUpdate] i "
                        "programmets INI-fil.")},
    };
    for (const auto &c : cases) {
        UpdateContext context = this->context();
        context.server = c.server;
        UpdateClient client(context);
        EXPECT_FALSE(client.search({})) << c.name;
        // searchFailureText stays empty when the server answered that there is no package.
        EXPECT_EQ(client.searchFailureText(), c.expected) << c.name;
    }
}
