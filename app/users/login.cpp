#include "app/users/login.h"

#include "app/users/password_hash.h"
#include "app/users/user_list.h"
#include "foundation/text/property_string.h"

namespace vantix::app {

bool LoginAs(const QString &name, bool trusted)
{
    UserList list;
    list.LoadUserList(false);
    return list.LoginAs(name, trusted);
}

QString GetUserFullName(const QString &name)
{
    const QString user = name.isEmpty() ? LoggedInUser() : name;
    const QString fullName = GetPropValue(user, UserFullNames());
    return fullName.isEmpty() ? user : fullName;
}

bool SetUserPassword(const QString &name, const QString &newPassword)
{
    UserList list;
    list.LoadUserList(false);
    const int index = FindUser(list.records(), name.isEmpty() ? LoggedInUser() : name);
    if (index < 0)
        return false;
    UserRecord &record = list.records()[std::size_t(index)];
    if (IsSystemAccountField(record.password))
        return false;
    record.password = HashPassword(newPassword);
    if (!list.SaveUserList()) {
        ReportFileNotSaved(list.path());
        return false;
    }
    CurrentLogin().password = newPassword;
    return true;
}

} // namespace vantix::app
