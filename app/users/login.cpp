#include "app/users/login.h"

#include "app/users/password_hash.h"
#include "app/users/user_list.h"
#include "app/users/user_file.h"
#include "app/rights/rights.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/text/property_string.h"

#include <QDir>

namespace vantix::app {

bool LoginAs(const QString &name, bool trusted)
{
    UserList list;
    list.LoadUserList(false);
    return list.LoginAs(name, trusted);
}

void ReadLoggedInUserTypeAgain()
{
    LoginState &login = CurrentLogin();
    // Nobody logged in has no type to follow.
    if (login.user.isEmpty())
        return;
    UserList list;
    if (list.LoadUserList(false) != LoginNoUserFile) {
        if (WindowsLoginMode())
            login.userType = 0; // every system user is an administrator then
        else if (const int index = FindUser(list.records(), login.user); index >= 0)
            login.userType = list.records()[std::size_t(index)].type;
    }
    // Rights and rules from one reading of the file, as another workstation
    // may have stored it since the program read it. A file that cannot be
    // read now leaves those in force as they were.
    if (const std::optional<StoredRights> stored = ReadStoredRights()) {
        HoldStoredRights(*stored);
        login.userTypeSettings = TypeSettingsIn(*stored, login.userType);
    }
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
    const QString user = name.isEmpty() ? LoggedInUser() : name;
    const auto unreadable = [&list] {
        ShowMessageBoxFlags(TranslateFmt(QStringLiteral("The file %s could not be read. The password was not "
                                                        "changed."),
                                         QStringLiteral("Filen %s kunde inte läsas. Lösenordet har inte ändrats."),
                                         {QDir::toNativeSeparators(list.path())}),
                            MbIconWarning);
        return false;
    };
    if (list.LoadUserList(false) == LoginNoUserFile)
        return unreadable();
    const int index = FindUser(list.records(), user);
    // A file that holds no user list lists no one: it is not read as a
    // user deleted meanwhile.
    if (index < 0 && !WindowsLoginMode() && IsUnreadableUserList(list.records()))
        return unreadable();
    // Deleted meanwhile (by another copy of the program): said, not
    // written back. In system-user mode the password is the system's.
    if (index < 0 && !WindowsLoginMode()) {
        ShowMessageBoxFlags(TranslateFmt(QStringLiteral("The user %s no longer exists. The password was not "
                                                        "changed."),
                                         QStringLiteral("Användaren %s finns inte längre. Lösenordet har inte "
                                                        "ändrats."),
                                         {user}),
                            MbIconWarning);
        return false;
    }
    if (index < 0)
        return false;
    UserRecord &record = list.records()[std::size_t(index)];
    if (IsSystemAccountField(record.password))
        return false;
    record.password = HashPassword(newPassword);
    if (QString problem; !list.SaveUserList(&problem)) {
        ReportFileNotSaved(list.path(), problem);
        return false;
    }
    CurrentLogin().password = newPassword;
    return true;
}

} // namespace vantix::app
