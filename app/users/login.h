#pragma once

#include "app/users/login_state.h"

#include <QImage>
#include <QString>

// The login and the user list: who may use the program. The login state
// itself is login_state.h, the user file user_file.h.
namespace vantix::app {

// The login at start (allowAuto, the command line's user) and after a
// log-out (no automatic login). True when somebody is logged in. With a
// missing user file it shows "Userfile "User.enc" missing." and fails. An
// automatic login takes, in order: system-user mode ("WinUser"), the preset
// user when its password is empty, the system user running the program
// when its password is empty or its record is marked as that system
// account. Otherwise the login dialog asks (three tries). The first-start
// user "SYS" must then create an administrator, who replaces it.
bool RunLogin(const QImage &logo, bool allowAuto, const QString &presetUser);
// The user list editor; true when OK was pressed and the list saved.
bool EditUserList();

// The logged-in user's type read again from the user file, and the rights
// table and the type's settings from the stored rights file, after the
// users or rights dialog saved: the rights and rules in force are then the
// stored ones, not the login's nor those read at the start. A user the file
// no longer lists, or a file that cannot be read, keeps the type.
void ReadLoggedInUserTypeAgain();
// Logs in a user of the user file: untrusted only a user without password.
bool LoginAs(const QString &name, bool trusted);
// The full name of a user (empty: the logged-in one), else the name itself.
QString GetUserFullName(const QString &name = {});
// Sets a user's password (empty name: the logged-in user) and saves the
// list. False when there is no such user (told: deleted meanwhile), the
// user is a system account (its password is the system's) or the file
// cannot be read or written (told).
bool SetUserPassword(const QString &name, const QString &newPassword);

} // namespace vantix::app
