/*
 * Tests the logon checks and the system-name and input queries. CheckLogonWith takes a
 * LogonAttempt callback, and Recording supplies one that logs every user/password pair tried and
 * accepts a single user name, so the domain retry rule can be checked without a real account
 * store. The domain test changes USERDOMAIN and restores it at the end. The PAM test passes its
 * own test name and an account table of user:password:service lines to RunTestUnderPamWrapper;
 * when InPamChild reports that this is the child run, the test performs the real logons instead.
 */
#include "foundation/system/app_folders.h"
#include "foundation/system/system_account.h"
#include "foundation/system/system_queries.h"

#include "tests/common/pam_harness.h"
#include "tests/common/temp_dir.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace vantix {
namespace {

using Attempts = std::vector<std::pair<QString, QString>>;

// The lambda holds attempts by reference, so the vector must outlive the callback, while
// acceptedUser is copied; an empty acceptedUser rejects every attempt made with a non-empty user
// name.
LogonAttempt Recording(Attempts &attempts, const QString &acceptedUser)
{
    return [&attempts, acceptedUser](const QString &user, const QString &password) {
        attempts.emplace_back(user, password);
        return user == acceptedUser;
    };
}

TEST(LogonRetry, TypedDomainGoesAsTypedAndIsNotRetried)
{
    Attempts attempts;
    // A user that already has a domain part is tried once, exactly as typed, even though the
    // configured domain differs.
    EXPECT_FALSE(CheckLogonWith("OFFICE\\eva", "pw", "HOME", Recording(attempts, "")));
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_EQ(attempts[0].first, QString("OFFICE\\eva"));
}

TEST(LogonRetry, FailedPlainUserIsRetriedOnceWithTheConfiguredDomain)
{
    Attempts attempts;
    // The plain user fails first and is then retried as domain, backslash, user: HOME\eva.
    EXPECT_TRUE(CheckLogonWith("eva", "pw", "HOME", Recording(attempts, "HOME\\eva")));
    ASSERT_EQ(attempts.size(), 2u);
    EXPECT_EQ(attempts[0].first, QString("eva"));
    EXPECT_EQ(attempts[1].first, QString("HOME\\eva"));
}

TEST(LogonRetry, NoRetryWithoutDomainOrAfterSuccess)
{
    Attempts attempts;
    // With an empty configured domain there is no second attempt.
    EXPECT_FALSE(CheckLogonWith("eva", "pw", "", Recording(attempts, "")));
    EXPECT_EQ(attempts.size(), 1u);
    attempts.clear();
    // A first attempt that succeeds is not followed by a retry.
    EXPECT_TRUE(CheckLogonWith("eva", "pw", "HOME", Recording(attempts, "eva")));
    EXPECT_EQ(attempts.size(), 1u);
}

TEST(LogonRetry, EmptyPasswordIsPassedOnUnchanged)
{
    Attempts attempts;
    // Both attempts receive the same empty password.
    CheckLogonWith("eva", "", "HOME", Recording(attempts, ""));
    ASSERT_EQ(attempts.size(), 2u);
    EXPECT_EQ(attempts[0].second, QString(""));
    EXPECT_EQ(attempts[1].second, QString(""));
}

TEST(SystemNames, UserComputerAndDomain)
{
    EXPECT_FALSE(GetUserNameText().isEmpty());
    EXPECT_FALSE(GetComputerNameText().isEmpty());
    const QByteArray previous = qgetenv("USERDOMAIN");
    // Whether the variable was set is saved as well as its value, so a variable that was set but
    // empty can be restored exactly.
    const bool wasSet = qEnvironmentVariableIsSet("USERDOMAIN");
    qunsetenv("USERDOMAIN");
    EXPECT_EQ(GetUserDomain(), QString("%USERDOMAIN%"));
    EXPECT_EQ(ConfiguredDomain(), QString());
    qputenv("USERDOMAIN", "OFFICE");
    EXPECT_EQ(GetUserDomain(), QString("OFFICE"));
    EXPECT_EQ(ConfiguredDomain(), QString("OFFICE"));
    qputenv("USERDOMAIN", QByteArray(40, 'D'));
    // A 40-character domain comes back cut to 30 characters.
    EXPECT_EQ(GetUserDomain().size(), 30);
    if (wasSet)
        qputenv("USERDOMAIN", previous);
    else
        qunsetenv("USERDOMAIN");
}

TEST(SystemQueries, Wow64KeysAndStopwatch)
{
    // These expectations hold only for a process that is not WOW64 and while no modifier key is
    // held down.
    EXPECT_FALSE(IsWow64());
    EXPECT_FALSE(IsShiftDown());
    EXPECT_FALSE(IsCtrlDown());
    StartStopwatch();
    const qint64 first = StopwatchElapsed();
    EXPECT_GE(first, 0);
    EXPECT_LT(first, 1000);
    // A second reading is never smaller than the first.
    EXPECT_GE(StopwatchElapsed(), first);
    // A Stopwatch object times on its own, apart from StartStopwatch.
    const Stopwatch own;
    EXPECT_GE(own.elapsed(), 0);
}

// Runs through real PAM with pam_wrapper and pam_matrix (see pam_harness.h).
void RunPamLogonsInChild()
{
    EXPECT_TRUE(PamLogon("vantix-test", "eva", "s3cret"));
    EXPECT_FALSE(PamLogon("vantix-test", "eva", "wrong"));
    EXPECT_FALSE(PamLogon("vantix-test", "eva", ""));
    EXPECT_FALSE(PamLogon("vantix-test", "nobody", "s3cret"));
    // Right password, but the account is not for this service.
    EXPECT_FALSE(PamLogon("vantix-test", "bob", "pw"));
    // The service comes from the program INI file of the program folder
    // given on the command line; the option is not among the arguments.
    EXPECT_TRUE(GetAppFolder().endsWith("/program/")) << qPrintable(GetAppFolder());
    EXPECT_EQ(GetCommandLineList(false), QString());
    EXPECT_EQ(LogonServiceName(), QString("vantix-test"));
    EXPECT_TRUE(CheckWindowsLogon("eva", "s3cret"));
    EXPECT_FALSE(CheckWindowsLogon("eva", "wrong"));
    // The account exists only as OFFICE\ola: found by the domain retry.
    EXPECT_TRUE(CheckWindowsLogon("ola", "pw2"));
    EXPECT_TRUE(CheckWindowsLogon("OFFICE\\ola", "pw2"));
    // A domain part that does not match the table fails, and a typed domain is not retried.
    EXPECT_FALSE(CheckWindowsLogon("OTHER\\ola", "pw2"));
}

TEST(PamLogon, AcceptsAndRefusesThroughPam)
{
    if (test::InPamChild()) {
        RunPamLogonsInChild();
        return;
    }
    test::TempDir dir;
    test::RunTestUnderPamWrapper(dir, "PamLogon.AcceptsAndRefusesThroughPam",
                                 "eva:s3cret:vantix-test\n"
                                 "bob:pw:another-service\n"
                                 "OFFICE\\ola:pw2:vantix-test\n");
}

} // namespace
} // namespace vantix
