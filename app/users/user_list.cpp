/*
 * Holds the user list of one file and answers login checks against it, writing accepted results
 * into the shared LoginState from CurrentLogin. LoadUserList must run first: it reads the file,
 * keeps the read copy in m_asRead, and switches to Windows-login mode with an empty working list
 * when the file holds only the WinUser entry. CheckUser and LoginAs note the matched user's full
 * name, type and type settings and copy them into the login state only on success. SaveUserList
 * writes the list and refreshes m_asRead, against which storedSinceRead compares a later read.
 */
#include "app/users/user_list.h"

#include "app/users/login_state.h"
#include "app/users/password_hash.h"
#include "app/rights/rights.h"
#include "foundation/text/property_string.h"
#include "foundation/system/system_account.h"
#include "foundation/text/text_case.h"

#include <algorithm>

namespace vantix::app {

UserList::UserList(const QString &path)
    : m_path(path)
{}

int UserList::LoadUserList(bool forLogin)
{
    // Cleared first, so a missing or unreadable file leaves an empty list.
    m_records.clear();
    m_firstStart = false;
    m_asRead = ReadUserFile(m_path);
    if (!m_asRead)
        return LoginNoUserFile;
    m_records = *m_asRead;
    if (IsWindowsLoginList(m_records)) {
        CurrentLogin().windowsLoginMode = true;
        m_records.clear();
    } else if (forLogin) {
        // The first-start case is looked for only when loading for a login.
        m_firstStart = IsFirstStartList(m_records);
    }
    CurrentLogin().userFullNames = BuildUserFullNames();
    return LoginListLoaded;
}

int UserList::CheckUser(const QString &name, const QString &password)
{
    const int index = FindUser(m_records, name);
    if (index < 0)
        return LoginUnknownUser;
    const UserRecord &record = m_records[std::size_t(index)];
    LoginState &login = CurrentLogin();
    // The type is reset before the check, so a failed check leaves no type in the login state.
    login.userType = -1;
    m_matchedFullName = record.fullName;
    m_matchedType = record.type;
    m_matchedTypeSettings = GetUserTypeSettings(record.type);
    // A damaged digest is reported before any password is compared.
    if (IsDamagedPasswordHash(record.password))
        return LoginDamagedEntry;
    // A system account with an empty password is refused without asking the system logon.
    const bool accepted = IsSystemAccountField(record.password)
                              ? !password.isEmpty() && CheckWindowsLogon(record.name, password)
                              : PasswordMatches(record.password, password);
    if (!accepted)
        return LoginWrongPassword;
    login.userName = m_matchedFullName;
    login.userType = m_matchedType;
    login.userTypeSettings = m_matchedTypeSettings;
    return LoginAccepted;
}

bool UserList::LoginAs(const QString &name, bool trusted)
{
    LoginState &login = CurrentLogin();
    login.user = name;
    if (name.isEmpty())
        return false;
    // An untrusted login uses an empty password, so it succeeds only for an entry that accepts
    // one; CheckUser also fills the matched values used below.
    if (!trusted && CheckUser(name, QString()) != LoginAccepted)
        return false;
    if (trusted) {
        // The kept values are those of this name, not of an earlier check.
        const int index = FindUser(m_records, name);
        if (index < 0)
            return false;
        const UserRecord &record = m_records[std::size_t(index)];
        m_matchedFullName = record.fullName;
        m_matchedType = record.type;
        m_matchedTypeSettings = GetUserTypeSettings(record.type);
    }
    login.userType = m_matchedType;
    login.userTypeSettings = m_matchedTypeSettings;
    // Without a full name the login name is shown.
    login.userName = m_matchedFullName.isEmpty() ? name : m_matchedFullName;
    login.password.clear();
    return true;
}

bool UserList::LoginAsWindowsUser()
{
    const QString systemUser = GetUserNameText();
    const int index = FindUser(m_records, systemUser);
    // FindUser ignores case, but the trusted path also needs an exact match. Any other case goes
    // through CheckUser with an empty password, which a system account refuses.
    if (index >= 0 && IsSystemAccountField(m_records[std::size_t(index)].password) &&
        m_records[std::size_t(index)].name == systemUser)
        return LoginAs(systemUser, true);
    return LoginAs(systemUser, false);
}

bool UserList::SaveUserList(QString *problem)
{
    // The first-start SYS entry is removed only when another administrator exists and SYS still
    // has the first-start password: SYS and anna, both type 0, leave only anna.
    const bool otherAdministrator = std::any_of(m_records.begin(), m_records.end(), [](const UserRecord &r) {
        return r.type == 0 && !SameTextCI(r.name, QLatin1String(kFirstStartUser));
    });
    if (otherAdministrator)
        std::erase_if(m_records, [](const UserRecord &r) {
            return SameTextCI(r.name, QLatin1String(kFirstStartUser)) &&
                   PasswordMatches(r.password, QLatin1String(kFirstStartPassword));
        });
    UserRecords stored = m_records;
    for (UserRecord &record : stored)
        record.password = StoredPasswordField(record.password);
    const bool written = WriteUserFile(m_path, stored, problem);
    if (written) {
        // m_asRead becomes what ReadUserFile would now return, type and field normalisation
        // included.
        m_asRead = StoredUserRecords(stored);
        m_records = std::move(stored);
    }
    // An empty list was saved as the WinUser line, so Windows-login mode applies from now on.
    if (m_records.empty())
        CurrentLogin().windowsLoginMode = true;
    CurrentLogin().userFullNames = BuildUserFullNames();
    return written;
}

bool UserList::storedSinceRead(const std::optional<UserRecords> &now) const
{
    // A failed read (nullopt) never counts as a change.
    return now && now != m_asRead;
}

QString UserList::BuildUserFullNames() const
{
    // In Windows-login mode the working list is empty and no names are built.
    if (WindowsLoginMode())
        return {};
    QString names;
    for (const UserRecord &record : m_records)
        if (!record.fullName.isEmpty())
            names = SetPropValue(record.name, record.fullName, names);
    return names;
}

} // namespace vantix::app
