/*
 * Reads, writes and classifies the enciphered user list. ReadUserFile decrypts the file, splits it
 * with SplitTextLines and parses each line with ParseUserLine. WriteUserFile passes the records
 * through StoredUserLines, which digests plain passwords and formats each record, then joins the
 * lines with CR LF and saves them enciphered. StoredUserRecords parses those same lines back,
 * giving what a later read of the saved file would return. The remaining predicates classify a
 * read list for the login code.
 */
#include "app/users/user_file.h"

#include "app/users/password_hash.h"
#include "foundation/system/app_folders.h"
#include "foundation/crypto/cipher_keys.h"
#include "foundation/crypto/enciphered_file.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/text/text_case.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace vantix::app {

namespace {

QString OneLine(QString field)
{
    for (const QChar separator : {QChar('\t'), QChar('\r'), QChar('\n')})
        field.replace(separator, QLatin1Char(' '));
    return field;
}

} // namespace

QString UserFilePath()
{
    return GetAppFolder() + QLatin1String(kUserFileName);
}

UserRecord ParseUserLine(const QString &line)
{
    // fields.value gives "" for a missing field: a line "bob" parses as name bob, empty password
    // and full name, and type -1, since "" is no number.
    const QStringList fields = line.split(QLatin1Char('\t'));
    UserRecord record;
    record.name = fields.value(0);
    record.password = fields.value(1);
    record.fullName = fields.value(2);
    bool ok = false;
    const int type = fields.value(3).trimmed().toInt(&ok);
    // A negative number is also stored as -1.
    record.type = ok && type >= 0 ? type : -1;
    return record;
}

QString FormatUserLine(const UserRecord &record)
{
    return QStringList{OneLine(record.name), OneLine(record.password), OneLine(record.fullName),
                       QString::number(record.type)}
        .join(QLatin1Char('\t'));
}

QStringList SplitTextLines(const QString &text)
{
    QString normal = text;
    // CR LF must be replaced first; otherwise it would become two line breaks and leave an empty
    // line.
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = normal.split(QLatin1Char('\n'));
    // A final line break leaves one empty last element, which is dropped: "a\r\nb\r\n" gives ["a",
    // "b"].
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

QString JoinTextLines(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QLatin1String("\r\n");
    return text;
}

int FindUser(const UserRecords &records, const QString &name)
{
    for (std::size_t i = 0; i < records.size(); ++i)
        if (SameTextCI(records[i].name, name))
            return int(i);
    return -1;
}

bool IsWindowsLoginList(const UserRecords &records)
{
    return records.size() == 1 && SameTextCI(records[0].name, QLatin1String(kWindowsUserName)) &&
           records[0].password.isEmpty();
}

bool IsFirstStartList(const UserRecords &records)
{
    // PasswordMatches accepts the first-start password in plain or digest form.
    return records.size() == 1 && SameTextCI(records[0].name, QLatin1String(kFirstStartUser)) &&
           PasswordMatches(records[0].password, QLatin1String(kFirstStartPassword));
}

bool HasAdministrator(const UserRecords &records)
{
    for (const UserRecord &record : records)
        if (record.type == 0)
            return true;
    return false;
}

bool IsUnreadableUserList(const UserRecords &records)
{
    const auto control = [](const QString &field) {
        // Any character code below 0x20 in name, password or full name marks the list unreadable.
        return std::any_of(field.begin(), field.end(), [](QChar c) { return c.unicode() < 0x20; });
    };
    return records.empty() || std::any_of(records.begin(), records.end(), [&control](const UserRecord &r) {
               return control(r.name) || control(r.password) || control(r.fullName);
           });
}

std::optional<UserRecords> ReadUserFile(const QString &path)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    bool ok = false;
    // A failed decryption gives nullopt, the same as a missing file.
    const QString text = DecryptFileToText(CipherKeys().UserFileKey, CipherKeys().UserFileIV, path, &ok);
    if (!ok)
        return std::nullopt;
    UserRecords records;
    for (const QString &line : SplitTextLines(text))
        records.push_back(ParseUserLine(line));
    return records;
}

namespace {

QStringList StoredUserLines(const UserRecords &records)
{
    QStringList lines;
    // Each record is copied, so the caller's records keep their plain passwords.
    for (UserRecord record : records) {
        record.password = StoredPasswordField(record.password);
        lines << FormatUserLine(record);
    }
    if (lines.isEmpty())
        lines << QLatin1String(kWindowsUserName);
    return lines;
}

} // namespace

UserRecords StoredUserRecords(const UserRecords &records)
{
    UserRecords stored;
    // Parsing the formatted lines applies the same normalisation a read would, such as blanks
    // replacing tabs.
    for (const QString &line : StoredUserLines(records))
        stored.push_back(ParseUserLine(line));
    return stored;
}

bool WriteUserFile(const QString &path, const UserRecords &records, QString *problem)
{
    return SaveEncryptedText(CipherKeys().UserFileKey, CipherKeys().UserFileIV, path,
                             JoinTextLines(StoredUserLines(records)), problem);
}

void ReportFileNotSaved(const QString &path, const QString &problem)
{
    const QString notSaved = TranslateFmt(QStringLiteral("The file %s could not be saved."),
                                          QStringLiteral("Filen %s kunde inte sparas."),
                                          {QDir::toNativeSeparators(path)});
    ShowMessageBox(problem.isEmpty() ? notSaved : notSaved + QStringLiteral("\r\n") + problem, MbIconWarning, MbOk);
}

} // namespace vantix::app
