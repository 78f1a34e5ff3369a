#include "app/start/single_instance.h"

#include "tests/common/temp_dir.h"

#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace vantix::app {
namespace {

// Runs the probe program (a stand-in for a second start of the program)
// on the socket name.
class Probe
{
public:
    Probe(const QString &name, const char *mode)
    {
        m_process.setProgram(QStringLiteral(VANTIX_SINGLE_INSTANCE_PROBE));
        m_process.setArguments({name, QString::fromLatin1(mode)});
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
    EXPECT_TRUE(InstanceServerName().startsWith("VantixApp.VantixMutex."));
    if (hadRuntime)
        qputenv("XDG_RUNTIME_DIR", runtime);
    else
        qunsetenv("XDG_RUNTIME_DIR");
}

} // namespace
} // namespace vantix::app
