#pragma once

#include "app/users/user_file.h"

#include <QString>

// The user list behind the login dialog and the user list editor: loading
// "User.enc", checking a name and password, logging a user in and saving
// the list. The login state it sets is login_state.h.
namespace vantix::app {

class UserList
{
public:
    explicit UserList(const QString &path = UserFilePath());

    const QString &path() const { return m_path; }
    UserRecords &records() { return m_records; }
    const UserRecords &records() const { return m_records; }

    // LoginNoUserFile when the file is missing or unreadable (the list is
    // then empty), else LoginListLoaded. A list of only "WinUser" without a
    // password turns on system-user mode and is emptied. For the login
    // page (forLogin) it also tells whether this is the first start.
    int LoadUserList(bool forLogin);
    bool firstStart() const { return m_firstStart; }
    // The users the file held when it was last loaded or saved here; null
    // when it could not be read.
    UserRecords *asRead() { return m_asRead ? &*m_asRead : nullptr; }
    // Whether the file, as now read, holds another user list than asRead:
    // another workstation stored one since. A file that cannot be read
    // holds none.
    bool storedSinceRead(const std::optional<UserRecords> &now) const;

    // LoginAccepted, LoginWrongPassword, LoginUnknownUser or, for a stored
    // digest that is damaged (IsDamagedPasswordHash), LoginDamagedEntry,
    // without deriving anything from it. The first user
    // whose name equals name ignoring case decides; its full name, type and
    // type settings are kept for LoginAs. A system account's password is
    // checked by the system (an empty one is refused without asking).
    int CheckUser(const QString &name, const QString &password);
    // Logs name in: untrusted only when the stored password is empty.
    bool LoginAs(const QString &name, bool trusted);
    // The system user running the program, by an empty password or a
    // record marked as that system account (same name, same case).
    bool LoginAsWindowsUser();

    // Writes the list; an empty list turns on system-user mode. The
    // first-start user "SYS" is dropped once another administrator is in
    // the list. False (and the file unchanged) when it cannot be written,
    // why in *problem.
    bool SaveUserList(QString *problem = nullptr);
    // login name=full name of every user with a full name; "" in
    // system-user mode.
    QString BuildUserFullNames() const;

    int failedTries = 0;

private:
    QString m_path;
    UserRecords m_records;
    std::optional<UserRecords> m_asRead;
    bool m_firstStart = false;
    QString m_matchedFullName;
    int m_matchedType = -1;
    QString m_matchedTypeSettings;
};

} // namespace vantix::app
