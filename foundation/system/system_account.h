#pragma once

#include <QString>

#include <functional>

// Checks of a system account (through PAM) and the user, computer and
// domain names.
namespace vantix {

inline constexpr char kDefaultLogonService[] = "vantix";

// One authentication attempt: user text as given to PAM, password.
using LogonAttempt = std::function<bool(const QString &user, const QString &password)>;

// True when the account is accepted. The user text goes to the attempt as
// typed ("OFFICE\eva" or "eva"). When it fails, has no domain and a domain
// is configured, it is tried once more as "<domain>\<user>"; an identical
// attempt is never repeated, as each failure counts towards lockout.
bool CheckLogonWith(const QString &user, const QString &password, const QString &configuredDomain,
                    const LogonAttempt &attempt);

// PAM authentication plus account check against one PAM service.
bool PamLogon(const QString &service, const QString &user, const QString &password);

// The PAM service the logon uses: [Logon] PamService in the program INI
// file, default "vantix" (without /etc/pam.d/vantix PAM uses "other").
QString LogonServiceName();

// CheckLogonWith through PAM with LogonServiceName and the configured domain.
bool CheckWindowsLogon(const QString &user, const QString &password);

// "%USERDOMAIN%" with the variable filled in (at most 30 characters); the
// text itself when the variable is not set.
QString GetUserDomain();
// The domain to retry with: USERDOMAIN when it is set, else "".
QString ConfiguredDomain();
QString GetComputerNameText();
QString GetUserNameText();

} // namespace vantix
