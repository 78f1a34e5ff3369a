#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// "User.enc": the enciphered user list, one user per line (CR LF), the
// fields separated by TAB: login name, password field (password_hash.h),
// full name, user type index. A fifth field of old files is read past and
// never written.
namespace vantix::app {

inline constexpr char kUserFileName[] = "User.enc";
inline constexpr char kWindowsUserName[] = "WinUser";
inline constexpr char kFirstStartUser[] = "SYS";
inline constexpr char kFirstStartPassword[] = "807395";

struct UserRecord
{
    QString name; // compared ignoring case
    QString password; // the stored field
    QString fullName;
    int type = 0; // 0 administrator; -1 when the stored type is not a number

    bool operator==(const UserRecord &) const = default;
};
using UserRecords = std::vector<UserRecord>;

enum LoginResultCode : int {
    LoginAccepted = 0,
    LoginWrongPassword = 1001,
    LoginUnknownUser = 1002,
    LoginNoUserFile = 1003,
    LoginDamagedEntry = 1004, // the user's stored password is damaged
    LoginListLoaded = -1,
};

QString UserFilePath();

UserRecord ParseUserLine(const QString &line);
// Four fields; a TAB or line break inside a field becomes a blank, so no
// field can spill into the next (a full name must not become a type).
QString FormatUserLine(const UserRecord &record);

// Lines as a string list reads a text (CR LF, LF or CR), and back with a
// CR LF after every line.
QStringList SplitTextLines(const QString &text);
QString JoinTextLines(const QStringList &lines);

// The first user whose login name equals name ignoring case; -1 for none.
int FindUser(const UserRecords &records, const QString &name);
// Exactly one user "WinUser" without a password: system-user mode.
bool IsWindowsLoginList(const UserRecords &records);
// Exactly one user "SYS" with the first-start password.
bool IsFirstStartList(const UserRecords &records);
bool HasAdministrator(const UserRecords &records);
// A list read from a file that holds no user list: no line at all (a saved
// list always has one), or a control character in a field, which no saved
// field holds (the file is damaged, or not enciphered with the user key).
bool IsUnreadableUserList(const UserRecords &records);

// The users as WriteUserFile stores them and ReadUserFile reads them back.
UserRecords StoredUserRecords(const UserRecords &records);
// nullopt when the file is missing or cannot be read.
std::optional<UserRecords> ReadUserFile(const QString &path);
// Plain passwords are stored as digests; an empty list is written as the
// single line "WinUser" (system-user mode). False when the file could not
// be written (the old file is then unchanged), why in *problem.
bool WriteUserFile(const QString &path, const UserRecords &records, QString *problem = nullptr);

// Tells the user that a file of the users or rights was not saved, and why
// where that is known (FileWriteProblem).
void ReportFileNotSaved(const QString &path, const QString &problem = {});

} // namespace vantix::app
