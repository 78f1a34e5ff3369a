#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// A project's "settings.ini" ([Database] Name, UserID, Password) and where
// its card database lies.
namespace vantix::database {

// The one seam through which settings.ini is read and written, so that the
// program's INI layer can take it over.
class ProjectSettingsSource
{
public:
    virtual ~ProjectSettingsSource() = default;
    virtual QString readString(const QString &iniPath, const QString &section, const QString &key) = 0;
    virtual bool writeString(const QString &iniPath, const QString &section, const QString &key,
                             const QString &value) = 0;
    virtual bool removeKey(const QString &iniPath, const QString &section, const QString &key) = 0;
};

ProjectSettingsSource &CurrentProjectSettingsSource();
// Installs another source; nullptr restores the built-in one.
void SetProjectSettingsSource(std::unique_ptr<ProjectSettingsSource> source);

// The enciphered form "Encrypted.Hex:<hex>" of the password, under the
// settings-password key and IV of the cipher key settings. This only keeps
// the password from being read at a glance; a server login of its own
// (e.g. a PostgreSQL .pgpass or peer login) is what protects the database.
inline constexpr const char *kEncryptedPasswordPrefix = "Encrypted.Hex:";
// The password as stored (plain or enciphered) turned into clear text.
std::optional<QString> DecodeSettingsPassword(const QString &stored, QString *error = nullptr);
// The stored form of a password: "Encrypted.Hex:" and the enciphered hex.
std::optional<QString> EncodeSettingsPassword(const QString &plain);

inline constexpr const char *kProjectSettingsFile = "settings.ini";

struct ProjectDatabaseSettings
{
    QString name;     // [Database] Name, as stored
    QString userId;   // [Database] UserID
    QString password; // clear text
    QString error;    // set when the password could not be read
};
ProjectDatabaseSettings ReadProjectDatabaseSettings(const QString &projectFolder);

// Writes what the user chose: Name in stored form (removed when it names a
// default database file of the project), UserID, and Password enciphered
// (removed when empty). False when something could not be written.
bool WriteProjectDatabaseSettings(const QString &projectFolder, const QString &projectName,
                                  const QString &programFolder, const QString &databaseSetting,
                                  const QString &userId, const QString &password);

// Default database files of a project, in the order they are looked for.
QStringList DefaultDatabaseFileNames(const QString &projectName);
QStringList LegacyDatabaseFileNames(const QString &projectName);

// Where the card database of a project is.
struct ProjectDatabase
{
    QString setting;     // the DatabaseSetting to open (file paths native and absolute)
    bool create = false; // no database yet: a new SQLite file is to be created at `setting`
    QString error;       // e.g. a legacy Access file that must be converted first
};
// The message for a card database that is still an Access file.
QString AccessDatabaseMustBeConverted(const QString &path);
ProjectDatabase LocateProjectDatabase(const QString &projectFolder, const QString &projectName,
                                      const QString &nameSetting, const QString &programFolder);

// Paths as settings.ini stores them: relative to the program folder when
// below it, "\" as separator.
QString ToStoredDatabasePath(const QString &nativePath, const QString &programFolder);
QString FromStoredDatabasePath(const QString &stored, const QString &programFolder);

} // namespace vantix::database
