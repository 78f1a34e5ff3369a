#pragma once

#include <QString>

// Who is logged in: set by the login, read by the rest of the program
// until the next login replaces it.
namespace vantix::app {

// Login name as typed or passed to an automatic login (the system user's
// name in system-user mode); published to layouts as "User".
const QString &LoggedInUser();
// Full name; published as "Username".
const QString &LoggedInUserName();
// The password typed in the login dialog; empty after an automatic login.
const QString &LoggedInPassword();
// Type index: 0 the administrator type, i >= 1 user type i; -1 before
// anyone has logged in, so that nothing is granted then.
int LoggedInUserType();
// The user type's settings (rules and variables); empty for type 0.
const QString &LoggedInUserTypeSettings();
// The user file holds only "WinUser": every system user logs in as administrator.
bool WindowsLoginMode();
// login name=full name for every user with a full name; empty in
// system-user mode.
const QString &UserFullNames();

struct LoginState
{
    QString user;
    QString userName;
    QString password;
    int userType = -1;
    QString userTypeSettings;
    bool windowsLoginMode = false;
    QString userFullNames;
};
// The state itself, for the login code.
LoginState &CurrentLogin();
// Back to nobody logged in.
void ResetLoginState();

} // namespace vantix::app
