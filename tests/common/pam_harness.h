#pragma once

#include "tests/common/temp_dir.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

// Logons through real PAM: pam_wrapper redirects PAM to a service folder of
// the test, where pam_matrix checks passwords from a file. pam_wrapper must
// be preloaded, so a test starts its own executable again with it and does
// the logons there (the test target defines VANTIX_PAM_WRAPPER_LIBRARY and
// VANTIX_PAM_MATRIX_MODULE; see vantix_use_pam_wrapper).
namespace vantix::test {

inline constexpr char kPamChildVariable[] = "VANTIX_PAM_CHILD";
inline constexpr char kPamTestService[] = "vantix-test";

// True inside the child that runs under pam_wrapper.
inline bool InPamChild()
{
    return qEnvironmentVariableIsSet(kPamChildVariable);
}

// Runs the test named testName ("Suite.Name") again under pam_wrapper, with
// the accounts of passdb (lines "user:password:service") and the program
// folder dir/"program", whose INI file selects the test service. Files the
// child needs go into that folder first. Fails the test unless the child
// passes.
inline void RunTestUnderPamWrapper(const TempDir &dir, const char *testName, const QByteArray &passdb,
                                   const QString &domain = QStringLiteral("OFFICE"))
{
    const QString wrapper = QStringLiteral(VANTIX_PAM_WRAPPER_LIBRARY);
    const QString matrix = QStringLiteral(VANTIX_PAM_MATRIX_MODULE);
    ASSERT_TRUE(QFileInfo::exists(wrapper)) << "pam_wrapper missing: " << qPrintable(wrapper);
    ASSERT_TRUE(QFileInfo::exists(matrix)) << "pam_matrix missing: " << qPrintable(matrix);

    const QString passdbPath = dir.write(QStringLiteral("passdb"), passdb);
    QByteArray service;
    for (const char *type : {"auth", "account"})
        service += QByteArray(type) + " required " + matrix.toLocal8Bit() + " passdb=" + passdbPath.toLocal8Bit() +
                   "\n";
    dir.write(QStringLiteral("services/") + QLatin1String(kPamTestService), service);
    const QString exe = QCoreApplication::applicationFilePath();
    dir.write(QStringLiteral("program/") + QFileInfo(exe).completeBaseName().toLower() + QStringLiteral(".ini"),
              QByteArray("[Logon]\r\nPamService=") + kPamTestService + "\r\n");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), wrapper);
    env.insert(QStringLiteral("PAM_WRAPPER"), QStringLiteral("1"));
    env.insert(QStringLiteral("PAM_WRAPPER_SERVICE_DIR"), dir.filePath(QStringLiteral("services")));
    env.insert(QLatin1String(kPamChildVariable), QStringLiteral("1"));
    env.insert(QStringLiteral("USERDOMAIN"), domain);
    env.remove(QStringLiteral("VANTIX_PROGRAM_FOLDER"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(exe, {QStringLiteral("--gtest_filter=") + QLatin1String(testName), QStringLiteral("--program-folder"),
                      dir.filePath(QStringLiteral("program"))});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
}

} // namespace vantix::test
