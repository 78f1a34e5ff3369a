#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// INI files with the semantics of the Windows profile functions: section
// and key names ignore case, values are trimmed (and lose one pair of
// enclosing quotes), every read and write goes to the file at once,
// comments and other lines stay as they are. Text is Windows-1252.
namespace vantix {

class IniFile
{
public:
    explicit IniFile(const QString &fileName);

    const QString &fileName() const { return m_fileName; }

    // The value, or nothing when the file, section or key is missing.
    std::optional<QString> value(const QString &section, const QString &key) const;
    QString readString(const QString &section, const QString &key, const QString &defaultValue) const;
    // "1"/"0"; any other integer than 0 is true, a non-integer the default.
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;
    bool sectionExists(const QString &section) const;
    bool hasKey(const QString &section, const QString &key) const;

    // False when the file cannot be written.
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool deleteKey(const QString &section, const QString &key);

    // The defaults reads were given, per section and key of this file.
    void rememberDefault(const QString &section, const QString &key, const QString &defaultValue);
    bool isRememberedDefault(const QString &section, const QString &key, const QString &value) const;

private:
    struct Located
    {
        qsizetype section = -1;    // line of the section header
        qsizetype sectionEnd = -1; // line after the section's last line
        qsizetype key = -1;
    };

    QStringList readLines() const;
    bool writeLines(const QStringList &lines) const;
    static Located locate(const QStringList &lines, const QString &section, const QString &key);

    QString m_fileName;
    QHash<QString, QStringList> m_defaults;
};

// The procedural access the program uses: one current file at a time.
// A read or write without a current file works on the program INI file
// for that one call.
void EnsureIniOpen();
// Makes that file the current one (also when another is current).
void OpenIniFile(const QString &fileName);
void CloseIniFile();
bool IsIniOpen();
// Why the latest write of an INI file failed, in the program's words
// naming the file (FileWriteProblem); "" after one that succeeded.
QString LastIniWriteProblem();
// The current file's name, or "".
QString CurrentIniFileName();

QString ReadIniString(const QString &section, const QString &key, const QString &defaultValue,
                      const QString &oldText = QString(), const QString &newText = QString());
bool ReadIniBool(const QString &section, const QString &key, bool defaultValue);
QString ReadIniPath(const QString &section, const QString &key, const QString &defaultValue,
                    const QString &baseFolder = QString());
// Writes the value, or removes the key when the value equals a default an
// earlier read of this file, section and key was given. False on failure.
bool WriteIniString(const QString &section, const QString &key, const QString &value,
                    const QString &defaultValue, const QString &oldText = QString(),
                    const QString &newText = QString());
bool WriteIniBool(const QString &section, const QString &key, bool value, bool defaultValue);
// Needs a current file; does not open one.
bool DeleteIniKey(const QString &section, const QString &key);

// Forgets every file and its remembered defaults (tests).
void ResetIniState();

} // namespace vantix
