/*
 * Holds one process-wide set of cipher settings, filled from a table of names, member pointers and
 * defaults. The program INI file's overrides are applied on the first read or override. Each
 * override must be Windows-1252 text and, where required, of exact length before it replaces a
 * value; refused names are returned. Resetting marks the set loaded, so the lazy first load never
 * undoes an explicit reset or load.
 */
#include "foundation/crypto/cipher_keys.h"

#include "foundation/system/app_folders.h"
#include "foundation/system/ini_file.h"

#include "foundation/text/ansi_codec.h"
#include "foundation/text/text_case.h"

#include <array>

namespace vantix {

namespace {

using S = CipherKeySettings;

// A nonzero last field demands exactly that many characters.
const std::array<CipherKeyEntry, 17> kEntries{{
    {"SettingsPasswordKey", &S::SettingsPasswordKey, "Tq2Nvg2KeIo5Xa9S", 0},
    {"SettingsPasswordIV", &S::SettingsPasswordIV, "Ns6Un8Th5Kl3Pq7U", 0},
    {"ProxyPasswordKey", &S::ProxyPasswordKey, "Tq2Nvg2KeIo5Xa9S", 0},
    {"ProxyPasswordIV", &S::ProxyPasswordIV, "Ns6Un8Th5Kl3Pq7U", 0},
    {"UserFileKey", &S::UserFileKey, "GrefoLamuTisaKep", 0},
    {"UserFileIV", &S::UserFileIV, "TubecNorivHalmex", 0},
    {"RightsFileKey", &S::RightsFileKey, "KolbaFentrDuvo", 0},
    {"RightsFileIV", &S::RightsFileIV, "MirkoZandeWelt", 0},
    {"CustomerFileKey", &S::CustomerFileKey, "VindrokLemasPurax", 0},
    {"CustomerFileIV", &S::CustomerFileIV, "HaskelMirotBundev", 0},
    {"ChipLayoutArchiveKey", &S::ChipLayoutArchiveKey, "raw9JNui71BmqT38", 0},
    {"UpdatePackagePrefix", &S::UpdatePackagePrefix, "46yi6h2h", 0},
    {"ArchiveDefaultKey", &S::ArchiveDefaultKey, "XMoppA5RpEp93jl7EntwdBs2BZO6WTC8x8RxXCF35Y5173OFbQybVjua",
     56},
    {"ArchiveBodyIV", &S::ArchiveBodyIV, "ZCux83nYc4aLq2wl", 0},
    {"ArchiveDigestKey", &S::ArchiveDigestKey, "2KT1tX78h0bfw1SpaR4RehSlYtUEeamfbac37cFLSjvsCY4tnVAOjWYI", 0},
    {"ArchiveDigestIV", &S::ArchiveDigestIV, "NWr1LSyMUiCUqhkB", 0},
    {"ArchiveCheckText", &S::ArchiveCheckText, "ECidhIPq", 8},
}};

CipherKeySettings defaults()
{
    CipherKeySettings s;
    for (const CipherKeyEntry &e : kEntries)
        s.*e.member = QString::fromLatin1(e.defaultValue);
    return s;
}

CipherKeySettings &current()
{
    static CipherKeySettings s = defaults();
    return s;
}

bool &loaded()
{
    static bool done = false;
    return done;
}

} // namespace

const CipherKeySettings &CipherKeys()
{
    // The first call reads the INI file; later calls return what is held.
    if (!loaded())
        LoadCipherKeysFromProgramIni();
    return current();
}

std::span<const CipherKeyEntry> CipherKeyEntries()
{
    return kEntries;
}

QStringList ApplyCipherKeyOverrides(const std::function<QString(const QString &name)> &lookup)
{
    // Loading first keeps a later lazy load from replacing these overrides with the INI values.
    if (!loaded())
        LoadCipherKeysFromProgramIni();
    QStringList refused;
    for (const CipherKeyEntry &e : kEntries) {
        const QString name = QString::fromLatin1(e.name);
        const QString value = lookup(name);
        if (value.isEmpty())
            continue;
        // Keys are used as Windows-1252 bytes; a char without a byte would
        // silently become '?'.
        if ((e.exactLength > 0 && value.size() != e.exactLength) || !IsAnsiRepresentable(value)) {
            refused.append(name);
            continue;
        }
        current().*e.member = value;
    }
    return refused;
}

QStringList ApplyCipherKeyOverrides(const QStringList &nameValueLines)
{
    return ApplyCipherKeyOverrides([&](const QString &name) {
        QString found;
        for (const QString &line : nameValueLines) {
            const qsizetype eq = line.indexOf('=');
            // Later matching lines overwrite earlier ones, so the last one wins. A line starting
            // with '=' has no name and is skipped, and the value is taken untrimmed.
            if (eq > 0 && SameTextCI(line.left(eq).trimmed(), name))
                found = line.mid(eq + 1);
        }
        return found;
    });
}

void ResetCipherKeys()
{
    // Marked loaded so that CipherKeys keeps these defaults instead of reading the INI file.
    loaded() = true;
    current() = defaults();
}

QStringList LoadCipherKeysFromProgramIni()
{
    // The reset marks the set loaded, so the ApplyCipherKeyOverrides call below does not call this
    // function again.
    ResetCipherKeys();
    const IniFile ini(GetDefaultIniFileName());
    return ApplyCipherKeyOverrides([&ini](const QString &name) {
        // A name missing from the section gives empty text, which keeps the default.
        return ini.value(QString::fromLatin1(kCipherKeySection), name).value_or(QString());
    });
}

} // namespace vantix
