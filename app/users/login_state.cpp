/*
 * Every accessor reads one LoginState, a function-local static created on first call; getters
 * return references into it.
 */
#include "app/users/login_state.h"

namespace vantix::app {

LoginState &CurrentLogin()
{
    static LoginState state;
    return state;
}

const QString &LoggedInUser()
{
    return CurrentLogin().user;
}

const QString &LoggedInUserName()
{
    return CurrentLogin().userName;
}

const QString &LoggedInPassword()
{
    return CurrentLogin().password;
}

int LoggedInUserType()
{
    return CurrentLogin().userType;
}

const QString &LoggedInUserTypeSettings()
{
    return CurrentLogin().userTypeSettings;
}

bool WindowsLoginMode()
{
    return CurrentLogin().windowsLoginMode;
}

const QString &UserFullNames()
{
    return CurrentLogin().userFullNames;
}

void ResetLoginState()
{
    // Assigning a default state sets userType back to -1 and clears every string, so nothing is
    // granted until the next login.
    CurrentLogin() = LoginState{};
}

} // namespace vantix::app
