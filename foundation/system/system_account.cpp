/*
 * Checks an account password through PAM, retrying once with the configured domain in front of the
 * user name, and reports the user, computer and domain names. CheckWindowsLogon takes the PAM
 * service from the program INI file, then CheckLogonWith calls PamLogon, which answers PAM prompts
 * through Conversation.
 */
#include "foundation/system/system_account.h"

#include "foundation/system/app_folders.h"
#include "foundation/system/ini_file.h"

#include <QByteArray>

#include <security/pam_appl.h>

#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

namespace vantix {

namespace {

// Answers every password prompt with the password; other prompts get "".
int Conversation(int count, const pam_message **messages, pam_response **responses, void *data)
{
    if (count <= 0)
        return PAM_CONV_ERR;
    // calloc leaves every resp null, so non-prompt messages get no answer text. On success the
    // array and its strings are handed to PAM through responses.
    auto *replies = static_cast<pam_response *>(std::calloc(count, sizeof(pam_response)));
    if (!replies)
        return PAM_BUF_ERR;
    const auto *password = static_cast<const QByteArray *>(data);
    for (int i = 0; i < count; ++i) {
        const int style = messages[i]->msg_style;
        if (style == PAM_PROMPT_ECHO_OFF || style == PAM_PROMPT_ECHO_ON) {
            replies[i].resp = strdup(password->constData());
            // When a copy fails, the answers made so far and the array are freed before
            // PAM_BUF_ERR is returned.
            if (!replies[i].resp) {
                for (int j = 0; j < i; ++j)
                    std::free(replies[j].resp);
                std::free(replies);
                return PAM_BUF_ERR;
            }
        }
    }
    *responses = replies;
    return PAM_SUCCESS;
}

void Wipe(QByteArray &secret)
{
    // Writing through volatile keeps the compiler from dropping these stores as dead.
    volatile char *p = secret.data();
    for (qsizetype i = 0; i < secret.size(); ++i)
        p[i] = 0;
}

} // namespace

bool CheckLogonWith(const QString &user, const QString &password, const QString &configuredDomain,
                    const LogonAttempt &attempt)
{
    if (attempt(user, password))
        return true;
    // Example: "eva" with domain OFFICE tries "eva" and then "OFFICE\eva", while a typed
    // "OFFICE\eva" is tried only once.
    const bool domainTyped = user.contains('\\');
    if (domainTyped || configuredDomain.isEmpty())
        return false;
    return attempt(configuredDomain + '\\' + user, password);
}

bool PamLogon(const QString &service, const QString &user, const QString &password)
{
    QByteArray secret = password.toUtf8();
    const QByteArray serviceName = service.toUtf8();
    const QByteArray userName = user.toUtf8();
    const pam_conv conversation{Conversation, &secret};
    pam_handle_t *handle = nullptr;
    int status = pam_start(serviceName.constData(), userName.constData(), &conversation, &handle);
    if (status == PAM_SUCCESS)
        status = pam_authenticate(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    // The account check runs only after authentication succeeds. pam_end receives the final status
    // and is skipped when pam_start left no handle.
    if (status == PAM_SUCCESS)
        status = pam_acct_mgmt(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    if (handle)
        pam_end(handle, status);
    // The UTF-8 copy is cleared only after pam_end, because Conversation reads it through appdata
    // until then.
    Wipe(secret);
    return status == PAM_SUCCESS;
}

QString LogonServiceName()
{
    // Reads the file directly, so no default is remembered and the current INI file stays as it
    // is. A blank setting gives kDefaultLogonService.
    const IniFile ini(GetDefaultIniFileName());
    const QString service =
        ini.readString(QStringLiteral("Logon"), QStringLiteral("PamService"), QString()).trimmed();
    return service.isEmpty() ? QLatin1String(kDefaultLogonService) : service;
}

bool CheckWindowsLogon(const QString &user, const QString &password)
{
    const QString service = LogonServiceName();
    return CheckLogonWith(user, password, ConfiguredDomain(),
                          [&service](const QString &u, const QString &p) { return PamLogon(service, u, p); });
}

QString GetUserDomain()
{
    if (!qEnvironmentVariableIsSet("USERDOMAIN"))
        return QStringLiteral("%USERDOMAIN%");
    return qEnvironmentVariable("USERDOMAIN").left(30);
}

QString ConfiguredDomain()
{
    // A USERDOMAIN that is set but empty yields "", so CheckLogonWith does not retry.
    return qEnvironmentVariableIsSet("USERDOMAIN") ? GetUserDomain() : QString();
}

QString GetComputerNameText()
{
    char name[256] = {};
    // One byte is held back so the zeroed buffer stays terminated even when the name is truncated.
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return QString::fromLocal8Bit(name);
}

QString GetUserNameText()
{
    if (const passwd *entry = getpwuid(geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

} // namespace vantix
