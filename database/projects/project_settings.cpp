/*
 * Reads and writes the [Database] keys of a project's settings.ini through a replaceable
 * ProjectSettingsSource, which by default is IniFileSource over IniFile, and decides which
 * database a project opens. Passwords pass through DecodeSettingsPassword and
 * EncodeSettingsPassword, so a written password is always enciphered, while a read one may be
 * plain as found. WriteProjectDatabaseSettings stores the chosen database relative to the program
 * folder where possible, and leaves Name out when it names a default file. LocateProjectDatabase
 * follows Name when it is set, otherwise looks for default and then Access files in the project
 * folder, and otherwise proposes a new SQLite file.
 */
#include "database/projects/project_settings.h"
#include "foundation/language/language.h"

#include "database/connection/data_source.h"
#include "foundation/crypto/cipher_keys.h"
#include "foundation/crypto/enciphered_file.h"
#include "foundation/system/ini_file.h"
#include "foundation/files/stored_path.h"

#include <QDir>
#include <QFileInfo>

namespace vantix::database {

namespace {

const QString kSection = QStringLiteral("Database");

class IniFileSource final : public ProjectSettingsSource
{
public:
    QString readString(const QString &iniPath, const QString &section, const QString &key) override
    {
        // A missing key reads as an empty string.
        return IniFile(iniPath).value(section, key).value_or(QString());
    }
    bool writeString(const QString &iniPath, const QString &section, const QString &key,
                     const QString &value) override
    {
        return IniFile(iniPath).writeString(section, key, value);
    }
    bool removeKey(const QString &iniPath, const QString &section, const QString &key) override
    {
        IniFile ini(iniPath);
        // Removing a key that is absent counts as success, so writing empty values again does not
        // fail.
        return !ini.hasKey(section, key) || ini.deleteKey(section, key);
    }
};

std::unique_ptr<ProjectSettingsSource> &source()
{
    // Created on first use; SetProjectSettingsSource replaces what it holds.
    static std::unique_ptr<ProjectSettingsSource> s = std::make_unique<IniFileSource>();
    return s;
}

QString iniPathOf(const QString &projectFolder)
{
    return QDir(projectFolder).filePath(QString::fromLatin1(kProjectSettingsFile));
}

// The existing file of that name in the folder, ignoring case.
QString existingFile(const QString &folder, const QString &name)
{
    return FindPathIgnoringCase(QDir(folder).filePath(name));
}

} // namespace

ProjectSettingsSource &CurrentProjectSettingsSource()
{
    return *source();
}

void SetProjectSettingsSource(std::unique_ptr<ProjectSettingsSource> s)
{
    source() = s ? std::move(s) : std::make_unique<IniFileSource>();
}

std::optional<QString> DecodeSettingsPassword(const QString &stored, QString *error)
{
    const QString prefix = QString::fromLatin1(kEncryptedPasswordPrefix);
    // A value without the prefix, compared ignoring case, is taken as clear text and returned
    // unchanged.
    if (!stored.startsWith(prefix, Qt::CaseInsensitive))
        return stored;
    bool ok = false;
    const CipherKeySettings &keys = CipherKeys();
    const QString plain =
        DecryptHexToText(keys.SettingsPasswordKey, keys.SettingsPasswordIV, stored.mid(prefix.size()), &ok);
    if (!ok) {
        if (error)
            *error = TranslateText(QStringLiteral("The password in settings.ini could not be deciphered."),
                                   QStringLiteral("Lösenordet i settings.ini kunde inte dechiffreras."));
        // The caller gets no password; ReadProjectDatabaseSettings turns this into an empty
        // password with the reason kept in error.
        return std::nullopt;
    }
    return plain;
}

std::optional<QString> EncodeSettingsPassword(const QString &plain)
{
    const CipherKeySettings &keys = CipherKeys();
    const QString hex = EncryptTextToHex(keys.SettingsPasswordKey, keys.SettingsPasswordIV, plain);
    if (hex.isEmpty())
        return std::nullopt; // not representable; never stored in clear
    return QString::fromLatin1(kEncryptedPasswordPrefix) + hex;
}

ProjectDatabaseSettings ReadProjectDatabaseSettings(const QString &projectFolder)
{
    ProjectSettingsSource &s = CurrentProjectSettingsSource();
    const QString ini = iniPathOf(projectFolder);
    ProjectDatabaseSettings settings;
    settings.name = s.readString(ini, kSection, QStringLiteral("Name"));
    settings.userId = s.readString(ini, kSection, QStringLiteral("UserID"));
    const QString stored = s.readString(ini, kSection, QStringLiteral("Password"));
    settings.password = DecodeSettingsPassword(stored, &settings.error).value_or(QString());
    return settings;
}

QStringList DefaultDatabaseFileNames(const QString &projectName)
{
    // The order matters: LocateProjectDatabase takes the first name that exists, and for project
    // "Club" it looks for "Club.sqlite" before "db.sqlite", which is also the file it proposes to
    // create.
    return {projectName + QStringLiteral(".sqlite"), QStringLiteral("db.sqlite")};
}

QStringList LegacyDatabaseFileNames(const QString &projectName)
{
    return {projectName + QStringLiteral(".mdb"), QStringLiteral("db.mdb")};
}

QString ToStoredDatabasePath(const QString &nativePath, const QString &programFolder)
{
    if (!programFolder.isEmpty()) {
        const QString base = QDir::cleanPath(QDir(programFolder).absolutePath());
        const QString path = QDir::cleanPath(QFileInfo(nativePath).absoluteFilePath());
        // The added '/' keeps a sibling folder that shares the prefix from counting as inside:
        // with base C:/Prog, C:/Prog/data/a.sqlite is passed on as data/a.sqlite, while
        // C:/Program/a.sqlite stays absolute. The comparison is case-sensitive.
        if (path.startsWith(base + QLatin1Char('/')))
            return NativeToStored(path.mid(base.size() + 1));
    }
    return NativeToStored(nativePath);
}

QString FromStoredDatabasePath(const QString &stored, const QString &programFolder)
{
    return JoinStoredPath(programFolder, stored);
}

bool WriteProjectDatabaseSettings(const QString &projectFolder, const QString &projectName,
                                  const QString &programFolder, const QString &databaseSetting,
                                  const QString &userId, const QString &password)
{
    ProjectSettingsSource &s = CurrentProjectSettingsSource();
    const QString ini = iniPathOf(projectFolder);
    // Never in clear: without a cipher nothing is written.
    const auto encoded =
        password.isEmpty() ? std::optional<QString>(QString()) : EncodeSettingsPassword(password);
    // When the password cannot be enciphered, no key at all is written.
    if (!encoded)
        return false;
    bool ok = true;
    bool isDefault = false;
    // Only a file database can be a default one; isDefault needs both the project folder, compared
    // ignoring case, and one of the default names.
    if (GetDatabaseKind(databaseSetting) == KindFile) {
        const QFileInfo file(FromStoredDatabasePath(databaseSetting, programFolder));
        const bool inProject =
            QDir::cleanPath(file.absolutePath())
                .compare(QDir::cleanPath(QDir(projectFolder).absolutePath()), Qt::CaseInsensitive) == 0;
        isDefault =
            inProject && DefaultDatabaseFileNames(projectName).contains(file.fileName(), Qt::CaseInsensitive);
    }
    // Name is removed when it is empty or names a default file, so the default lookup finds that
    // file. A file path is resolved to a native path and turned back into stored form, and any
    // other kind of setting is written as given.
    if (databaseSetting.isEmpty() || isDefault)
        ok = s.removeKey(ini, kSection, QStringLiteral("Name")) && ok;
    else if (GetDatabaseKind(databaseSetting) == KindFile)
        ok = s.writeString(ini, kSection, QStringLiteral("Name"),
                           ToStoredDatabasePath(FromStoredDatabasePath(databaseSetting, programFolder),
                                                programFolder)) &&
             ok;
    else
        ok = s.writeString(ini, kSection, QStringLiteral("Name"), databaseSetting) && ok;
    // Every write is tried even after an earlier one failed; ok only gathers the results.
    ok = (userId.isEmpty() ? s.removeKey(ini, kSection, QStringLiteral("UserID"))
                           : s.writeString(ini, kSection, QStringLiteral("UserID"), userId)) &&
         ok;
    if (password.isEmpty())
        return s.removeKey(ini, kSection, QStringLiteral("Password")) && ok;
    return s.writeString(ini, kSection, QStringLiteral("Password"), *encoded) && ok;
}

QString AccessDatabaseMustBeConverted(const QString &path)
{
    return TranslateText(
               QStringLiteral("The database %1 is an Access database and must be converted before the "
                              "project can be opened."),
               QStringLiteral(
                   "Databasen %1 är en Access-databas och måste konverteras innan projektet kan öppnas."))
        .arg(path);
}

ProjectDatabase LocateProjectDatabase(const QString &projectFolder, const QString &projectName,
                                      const QString &nameSetting, const QString &programFolder)
{
    ProjectDatabase result;
    const auto legacy = [&result](const QString &path) {
        result.error = AccessDatabaseMustBeConverted(path);
    };
    if (!nameSetting.isEmpty()) {
        if (GetDatabaseKind(nameSetting) != KindFile) {
            result.setting = nameSetting;
            return result;
        }
        const QString path = FromStoredDatabasePath(nameSetting, programFolder);
        const QString found = FindPathIgnoringCase(path);
        // When no file matches ignoring case, the path as built is kept.
        result.setting = found.isEmpty() ? path : found;
        const QString ext = DatabaseFileExtension(result.setting).toLower();
        // An Access file sets error but is still returned in setting.
        if (ext == QLatin1String("mdb") || ext == QLatin1String("accdb"))
            legacy(result.setting);
        return result;
    }
    // The SQLite default names are checked before the Access names, each in the order its list
    // gives.
    for (const QString &name : DefaultDatabaseFileNames(projectName)) {
        const QString found = existingFile(projectFolder, name);
        if (!found.isEmpty()) {
            result.setting = found;
            return result;
        }
    }
    for (const QString &name : LegacyDatabaseFileNames(projectName)) {
        const QString found = existingFile(projectFolder, name);
        if (!found.isEmpty()) {
            result.setting = found;
            legacy(found);
            return result;
        }
    }
    // Nothing was found, so the last default name (db.sqlite) in the project folder is proposed,
    // with create set.
    result.setting = QDir(projectFolder).filePath(DefaultDatabaseFileNames(projectName).last());
    result.create = true;
    return result;
}

} // namespace vantix::database
