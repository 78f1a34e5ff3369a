#pragma once

#include "tests/common/temp_dir.h"
#include "tests/database/test_databases.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

// A run of the application import in a process of its own, as another
// workstation runs it: the test program's case PermitImportChild.
// ImportsUntilKilled, told what to do through its environment. It may kill
// itself at a step, or pause after some applications until the test lets
// it go on; it prints each message the run showed ("told: ", line breaks
// as "|") and "ended" when the run returned.
namespace vantix::test {

struct PermitChildRun
{
    QString importDir;
    QString fileName = QStringLiteral("apps.txt");
    int killStep = -1; // a PermitRunStep; -1 never
    int killAt = 0;    // killed the killAt-th time the step is reached
    int lockAfter = 0; // another connection takes the lock after so many applications
    int pauseAt = 0;   // pauses after so many applications committed, until goOn()
};

class PermitChild
{
public:
    PermitChild(const TestDatabase &db, const PermitChildRun &run) : m_go(m_signals.filePath(QStringLiteral("go")))
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VANTIX_PERMIT_CHILD_DATABASE"), db.setting);
        env.insert(QStringLiteral("VANTIX_PERMIT_CHILD_USER"), db.user);
        env.insert(QStringLiteral("VANTIX_PERMIT_CHILD_PASSWORD"), db.password);
        env.insert(QStringLiteral("VANTIX_PERMIT_CHILD_DIR"), run.importDir);
        env.insert(QStringLiteral("VANTIX_PERMIT_CHILD_STEP"), QString::number(run.killStep));
        env.insert(QStringLiteral("VANTIX_PERMIT_CHILD_AT"), QString::number(run.killAt));
        env.insert(QStringLiteral("VANTIX_PERMIT_CHILD_LOCK_AFTER"), QString::number(run.lockAfter));
        env.insert(QStringLiteral("VANTIX_PERMIT_CHILD_FILE"), run.fileName);
        env.insert(QStringLiteral("VANTIX_PERMIT_CHILD_PAUSE_AT"), QString::number(run.pauseAt));
        env.insert(QStringLiteral("VANTIX_PERMIT_CHILD_GO"), m_go);
        m_process.setProcessEnvironment(env);
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_filter=PermitImportChild.ImportsUntilKilled")});
        EXPECT_TRUE(m_process.waitForStarted());
    }
    ~PermitChild()
    {
        if (m_process.state() != QProcess::NotRunning) {
            goOn();
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    PermitChild(const PermitChild &) = delete;
    PermitChild &operator=(const PermitChild &) = delete;

    // Waits until it paused (true), or ended first (false).
    bool waitPaused()
    {
        for (int i = 0; i < 6000; ++i) {
            if (QFileInfo::exists(m_go + QStringLiteral(".paused")))
                return true;
            if (m_process.state() == QProcess::NotRunning || m_process.waitForFinished(10))
                return false;
        }
        return false;
    }
    void goOn()
    {
        QFile go(m_go);
        EXPECT_TRUE(go.open(QIODevice::WriteOnly));
    }
    // Waits for its end; what it printed.
    QByteArray finish()
    {
        EXPECT_TRUE(m_process.waitForFinished(120000));
        m_output += m_process.readAllStandardOutput();
        return m_output;
    }
    bool killed() const { return m_process.exitStatus() == QProcess::CrashExit; }
    QString errors() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

private:
    TempDir m_signals;
    QString m_go;
    QProcess m_process;
    QByteArray m_output;
};

} // namespace vantix::test
