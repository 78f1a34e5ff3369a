#pragma once

#include "tests/common/temp_dir.h"

#include <QProcess>
#include <QString>

#include <memory>

// A private OpenLDAP server for one test: its own configuration, database
// and socket (ldapi) in a temporary folder, started as the current user and
// stopped with the object. The schema holds the directory's "user" class
// with sAMAccountName and userPrincipalName.
namespace vantix::test {

class PrivateDirectory
{
public:
    // entries: LDIF of the entries below the base dc=vantix,dc=test.
    explicit PrivateDirectory(const QString &entries);
    ~PrivateDirectory();
    PrivateDirectory(const PrivateDirectory &) = delete;
    PrivateDirectory &operator=(const PrivateDirectory &) = delete;

    // Set when slapd is not installed; the test skips.
    const QString &skipReason() const { return m_skip; }
    // Set when the server could not be made to run; the test fails.
    const QString &error() const { return m_error; }
    // ldapi://<socket>, the address as an import setting names it.
    const QString &uri() const { return m_uri; }
    QString address() const { return m_uri + QStringLiteral("/dc=vantix,dc=test"); }
    static QString adminDn() { return QStringLiteral("cn=admin,dc=vantix,dc=test"); }
    static QString adminPassword() { return QStringLiteral("secret"); }

private:
    TempDir m_dir;
    QString m_skip;
    QString m_error;
    QString m_uri;
    std::unique_ptr<QProcess> m_slapd;
};

} // namespace vantix::test

#define SKIP_WITHOUT_DIRECTORY(dir)                                                                          \
    if (!(dir).skipReason().isEmpty())                                                                       \
        GTEST_SKIP() << (dir).skipReason().toStdString();                                                    \
    ASSERT_TRUE((dir).error().isEmpty()) << (dir).error().toStdString()
