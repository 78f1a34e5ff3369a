#include "app/start/single_instance.h"

#include "demo/demo_project.h"
#include "foundation/files/private_temporary_file.h"
#include "tests/common/folder_watch.h"
#include "tests/common/full_folder.h"
#include "tests/common/temp_dir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>

#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

namespace vantix::app {
namespace {

// Runs the probe program (a stand-in for a second start of the program)
// on the socket name.
class Probe
{
public:
    Probe(const QString &name, const char *mode,
          const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
          const QString &workingFolder = {})
    {
        m_process.setProgram(QStringLiteral(VANTIX_SINGLE_INSTANCE_PROBE));
        m_process.setArguments({name, QString::fromLatin1(mode)});
        m_process.setProcessEnvironment(environment);
        m_process.setWorkingDirectory(workingFolder);
        m_process.start();
    }
    ~Probe()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // The next line it prints; "" when it ends or times out first.
    QString line()
    {
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(10000))
                return {};
        return QString::fromLocal8Bit(m_process.readLine()).trimmed();
    }
    bool finished() { return m_process.waitForFinished(10000); }
    int exitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }

private:
    QProcess m_process;
};

TEST(SingleInstance, ASecondStartBringsTheFirstToTheFrontAndEnds)
{
    test::TempDir dir;
    const QString name = dir.filePath("VantixApp.VantixMutex");
    Probe first(name, "wait");
    ASSERT_EQ(first.line(), "primary");
    Probe second(name, "wait");
    EXPECT_EQ(second.line(), "secondary");
    ASSERT_TRUE(second.finished());
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.line(), "activated");
    ASSERT_TRUE(first.finished());
    EXPECT_EQ(first.exitCode(), 0);
}

TEST(SingleInstance, TheNameACrashedCopyLeftIsTakenOver)
{
    test::TempDir dir;
    const QString name = dir.filePath("VantixApp.VantixMutex");
    Probe crashed(name, "crash");
    ASSERT_EQ(crashed.line(), "primary");
    ASSERT_TRUE(crashed.finished());
    EXPECT_EQ(crashed.exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(QFileInfo::exists(name)) << "the crashed copy should have left its socket behind";

    Probe next(name, "once");
    EXPECT_EQ(next.line(), "primary");
    ASSERT_TRUE(next.finished());
}

TEST(SingleInstance, EachUserHasANameOfItsOwn)
{
    const bool hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    test::TempDir dir;
    qputenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit());
    EXPECT_EQ(InstanceServerName(), dir.filePath("VantixApp.VantixMutex"));
    qputenv("XDG_RUNTIME_DIR", dir.filePath("missing").toLocal8Bit());
    EXPECT_EQ(InstanceServerName(),
              QDir(TemporaryFolder()).filePath(QStringLiteral("VantixApp.VantixMutex.%1").arg(getuid())));
    if (hadRuntime)
        qputenv("XDG_RUNTIME_DIR", runtime);
    else
        qunsetenv("XDG_RUNTIME_DIR");
}

// TMPDIR naming a missing folder and no runtime folder (one that cannot be
// made): the places a start must not touch.
struct MissingTemporaryFolder
{
    test::TempDir dir;
    QString work = dir.filePath("work");
    QString missing = dir.filePath("saknas");

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), missing);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), missing + QStringLiteral("/runtime"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return environment;
    }
    QStringList watched() const { return {work, dir.path(), QStringLiteral("/")}; }
};

TEST(SingleInstance, WithoutItsFolderTheCheckIsSkippedAndNothingIsMadeElsewhere)
{
    MissingTemporaryFolder place;
    ASSERT_TRUE(QDir().mkpath(place.work));
    test::FolderWatch watch(place.watched());
    ASSERT_EQ(watch.problem(), QString());
    for (const char *name : {"VantixApp.VantixMutex.probe", "/nowhere-vantix/VantixApp.VantixMutex"}) {
        Probe probe(QString::fromLatin1(name), "once", place.environment(), place.work);
        EXPECT_EQ(probe.line(), "unchecked") << name;
        EXPECT_EQ(probe.line(), "") << "a missing folder is told where a command needs it";
        ASSERT_TRUE(probe.finished());
        EXPECT_EQ(probe.exitCode(), 0);
    }
    EXPECT_EQ(watch.made(), QStringList());
}

// A temporary folder where no lock file can be made: the start is told
// why, naming the folder and its state, and goes on without the check;
// nothing of the attempt is left there.
TEST(SingleInstance, AFullFolderIsToldAndTheStartGoesOnWithoutTheCheck)
{
    test::TempDir dir;
    const QString folder = dir.filePath("full");
    test::FullFolder full(folder);
    if (!full.problem().isEmpty())
        GTEST_SKIP() << full.problem().toStdString();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), folder);
    // A bare name in the temporary folder, and a name given in full.
    for (const QString &name : {QStringLiteral("VantixApp.VantixMutex.probe"),
                                QDir(folder).filePath(QStringLiteral("VantixApp.VantixMutex"))}) {
        Probe probe(name, "once", environment);
        EXPECT_EQ(probe.line(), "unchecked") << name.toStdString();
        EXPECT_EQ(probe.line(),
                  QStringLiteral("Kontrollen att bara en kopia av programmet körs kan inte göras: "
                                 "mappen %1 är full. Programmet startar utan den.")
                      .arg(folder));
        ASSERT_TRUE(probe.finished());
        EXPECT_EQ(probe.exitCode(), 0);
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({".filler"}));
}

// The program itself, started as a user would with TMPDIR missing: it
// reaches its main window with the demo's cards, and neither the working
// folder nor "/" gains a name meanwhile (not even one removed at the end),
// Qt's own runtime folder ("runtime-<user>") included.
TEST(SingleInstance, TheProgramStartsWithAMissingTemporaryFolderAndMakesNothingElsewhere)
{
    MissingTemporaryFolder place;
    const QString programFolder = place.dir.filePath("demo");
    QString error;
    ASSERT_TRUE(demo::CreateDemoProgramFolder(programFolder, &error)) << error.toStdString();
    ASSERT_TRUE(QDir().mkpath(place.work));
    const passwd *user = ::getpwuid(::geteuid());
    const QString qtRuntime = QStringLiteral("/runtime-") + QString::fromLocal8Bit(user ? user->pw_name : "");
    const bool qtRuntimeWasThere = QFileInfo::exists(qtRuntime);
    test::FolderWatch watch({place.work, place.dir.path(), QStringLiteral("/")});
    ASSERT_EQ(watch.problem(), QString());

    QProcess program;
    program.setProgram(QStringLiteral(VANTIX_PROGRAM));
    program.setArguments(
        {QStringLiteral("--program-folder=") + programFolder, QStringLiteral("--exit-when-shown")});
    program.setProcessEnvironment(place.environment());
    program.setWorkingDirectory(place.work);
    program.start();
    ASSERT_TRUE(program.waitForFinished(60000));
    const QString shown = QString::fromLocal8Bit(program.readAllStandardOutput());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Cards listed: 15"))) << shown.toStdString();

    const QStringList made = watch.made();
    if (made.contains(qtRuntime) && !qtRuntimeWasThere)
        QDir().rmdir(qtRuntime);
    EXPECT_EQ(made, QStringList());
    EXPECT_FALSE(QFileInfo::exists(place.missing));
}

// The program started under a file size limit of nothing (ulimit -f 0):
// the signal a write past the limit sends is ignored from the start, so
// that each such write fails and is told rather than ending the program.
TEST(SingleInstance, AFileSizeLimitNeverEndsTheProgram)
{
    test::TempDir dir;
    const QString programFolder = dir.filePath("demo");
    QString error;
    ASSERT_TRUE(demo::CreateDemoProgramFolder(programFolder, &error)) << error.toStdString();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), dir.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath("runtime"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess program;
    program.setProgram(QStringLiteral(VANTIX_PROGRAM));
    program.setArguments(
        {QStringLiteral("--program-folder=") + programFolder, QStringLiteral("--exit-when-shown")});
    program.setProcessEnvironment(environment);
    program.setChildProcessModifier([] {
        const rlimit nothing{0, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &nothing);
    });
    program.start();
    ASSERT_TRUE(program.waitForStarted(10000));
    // Its signal dispositions as the kernel keeps them, until they show the
    // signal ignored or the program ends.
    const QString status = QStringLiteral("/proc/%1/status").arg(program.processId());
    bool ignored = false;
    QElapsedTimer clock;
    clock.start();
    while (!ignored && program.state() == QProcess::Running && clock.elapsed() < 60000) {
        QFile file(status);
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray &line : file.readAll().split('\n'))
                if (line.startsWith("SigIgn:"))
                    ignored = (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGXFSZ - 1)) & 1;
        if (!ignored)
            program.waitForFinished(5);
    }
    EXPECT_TRUE(ignored);
    if (program.state() == QProcess::NotRunning) {
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << program.readAllStandardError().toStdString();
    }
    program.kill();
    program.waitForFinished(5000);
}

} // namespace
} // namespace vantix::app
