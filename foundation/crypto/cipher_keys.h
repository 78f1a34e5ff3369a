#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <span>

// Every key, IV, check and mixing text the program enciphers with, in one
// place. A key compiled into a program protects nothing by itself, so an
// installation can replace each one from the program INI file (section
// kCipherKeySection, one name=value line per setting); the file is read on
// first use.
namespace vantix {

inline constexpr char kCipherKeySection[] = "CipherKeys";

struct CipherKeySettings
{
    // "settings.ini" database password ("Encrypted.Hex:").
    QString SettingsPasswordKey;
    QString SettingsPasswordIV;
    // Proxy password of "UpdateOnline.cfg".
    QString ProxyPasswordKey;
    QString ProxyPasswordIV;
    // "User.enc" and "UserRights.enc".
    QString UserFileKey;
    QString UserFileIV;
    QString RightsFileKey;
    QString RightsFileIV;
    // The customer details file.
    QString CustomerFileKey;
    QString CustomerFileIV;
    // ".kvx" chip layouts (a protected archive).
    QString ChipLayoutArchiveKey;
    // Update packages: this prefix followed by the customer number.
    QString UpdatePackagePrefix;
    // Protected archive: default body key text (also the mixing table,
    // exactly 56 chars), body IV, digest key and IV, check text (exactly 8).
    QString ArchiveDefaultKey;
    QString ArchiveBodyIV;
    QString ArchiveDigestKey;
    QString ArchiveDigestIV;
    QString ArchiveCheckText;
};

struct CipherKeyEntry
{
    const char *name;
    QString CipherKeySettings::*member;
    const char *defaultValue;
    int exactLength; // 0: any non-empty text
};

// The settings in force (defaults until overridden).
const CipherKeySettings &CipherKeys();
// Every setting with its name and default.
std::span<const CipherKeyEntry> CipherKeyEntries();

// Looks up every setting by name; an empty answer keeps the current value.
// A value of the wrong length is refused and its name returned.
QStringList ApplyCipherKeyOverrides(const std::function<QString(const QString &name)> &lookup);
// The same from "name=value" lines (names ignore case; other lines ignored).
QStringList ApplyCipherKeyOverrides(const QStringList &nameValueLines);
// Back to the defaults.
void ResetCipherKeys();
// The defaults with the program INI file's overrides; returns the names of
// refused values.
QStringList LoadCipherKeysFromProgramIni();

} // namespace vantix
