/*
 * Checks the process-wide CipherKeySettings returned by CipherKeys(): its built-in defaults, the
 * fixed lengths some entries need, and three ways to override entries. Overrides can come from
 * name=value lines, from a lookup function, or from the program's INI file. Each override test
 * puts the defaults back with ResetCipherKeys, because the settings are shared by every later
 * test.
 */
#include "foundation/crypto/cipher_keys.h"

#include "foundation/system/app_folders.h"
#include "tests/common/program_folder_guard.h"
#include "tests/common/temp_dir.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace vantix;

namespace {

// Resets the keys on destruction, so an ASSERT that returns early still leaves no overridden keys
// for later tests.
struct KeyReset
{
    ~KeyReset() { ResetCipherKeys(); }
};

} // namespace

TEST(CipherKeys, DefaultsOfTheNamedFiles)
{
    const CipherKeySettings &k = CipherKeys();
    EXPECT_EQ(k.SettingsPasswordKey, QStringLiteral("Tq2Nvg2KeIo5Xa9S"));
    EXPECT_EQ(k.SettingsPasswordIV, QStringLiteral("Ns6Un8Th5Kl3Pq7U"));
    // The proxy password uses the same key and IV as the settings password by default.
    EXPECT_EQ(k.ProxyPasswordKey, k.SettingsPasswordKey);
    EXPECT_EQ(k.ProxyPasswordIV, k.SettingsPasswordIV);
    EXPECT_EQ(k.UserFileKey, QStringLiteral("GrefoLamuTisaKep"));
    EXPECT_EQ(k.UserFileIV, QStringLiteral("TubecNorivHalmex"));
    EXPECT_EQ(k.RightsFileKey, QStringLiteral("KolbaFentrDuvo"));
    EXPECT_EQ(k.RightsFileIV, QStringLiteral("MirkoZandeWelt"));
    EXPECT_EQ(k.ChipLayoutArchiveKey, QStringLiteral("raw9JNui71BmqT38"));
}

TEST(CipherKeys, ChosenTextsHaveTheirForms)
{
    const CipherKeySettings &k = CipherKeys();
    // For these entries only the length, and for the update prefix its lower-case form, are
    // pinned.
    EXPECT_EQ(k.CustomerFileKey.size(), 17);
    EXPECT_EQ(k.CustomerFileIV.size(), 17);
    EXPECT_EQ(k.ArchiveDefaultKey.size(), 56);
    EXPECT_EQ(k.ArchiveDigestKey.size(), 56);
    EXPECT_EQ(k.ArchiveBodyIV.size(), 16);
    EXPECT_EQ(k.ArchiveDigestIV.size(), 16);
    EXPECT_EQ(k.ArchiveCheckText.size(), 8);
    EXPECT_EQ(k.UpdatePackagePrefix.size(), 8);
    EXPECT_EQ(k.UpdatePackagePrefix, k.UpdatePackagePrefix.toLower());
    // Every setting is listed once, under its own name.
    QStringList names;
    // The loop fails on any repeated name, and the final count fixes how many settings are listed.
    for (const CipherKeyEntry &e : CipherKeyEntries()) {
        EXPECT_FALSE(names.contains(QString::fromLatin1(e.name)));
        names.append(QString::fromLatin1(e.name));
    }
    EXPECT_EQ(names.size(), 17);
}

TEST(CipherKeys, OverridesFromNameValueLines)
{
    KeyReset reset;
    // Names match regardless of case. A comment line and an empty value are skipped, and an empty
    // value keeps the default. A value of the wrong form is refused and its name returned, and the
    // refused value leaves the default in place: the 9-character check text still reads as 8
    // characters. Refused names come back in an order that differs from the input order.
    const QStringList refused = ApplyCipherKeyOverrides(QStringList{
        QStringLiteral("userfilekey=MyOwnUserKey"),
        QStringLiteral("ArchiveCheckText=tooShort!"), // 9 chars
        QStringLiteral("ArchiveDefaultKey=short"),
        QStringLiteral("RightsFileIV="), // empty keeps the default
        QStringLiteral("; a comment"),
        QStringLiteral("CustomerFileKey=Nyckel\u4e2d"),
    });
    EXPECT_EQ(CipherKeys().UserFileKey, QStringLiteral("MyOwnUserKey"));
    EXPECT_EQ(CipherKeys().RightsFileIV, QStringLiteral("MirkoZandeWelt"));
    EXPECT_EQ(CipherKeys().ArchiveCheckText.size(), 8);
    EXPECT_EQ(refused, (QStringList{QStringLiteral("CustomerFileKey"), QStringLiteral("ArchiveDefaultKey"),
                                    QStringLiteral("ArchiveCheckText")}));
    ResetCipherKeys();
    EXPECT_EQ(CipherKeys().UserFileKey, QStringLiteral("GrefoLamuTisaKep"));
}

TEST(CipherKeys, OverridesFromALookup)
{
    KeyReset reset;
    // An empty answer from the lookup leaves that entry at its default.
    ApplyCipherKeyOverrides([](const QString &name) {
        return name == QLatin1String("ArchiveCheckText") ? QStringLiteral("12345678") : QString();
    });
    EXPECT_EQ(CipherKeys().ArchiveCheckText, QStringLiteral("12345678"));
    EXPECT_EQ(CipherKeys().SettingsPasswordKey, QStringLiteral("Tq2Nvg2KeIo5Xa9S"));
}

TEST(CipherKeys, ProgramIniOverridesTheDefaults)
{
    test::TempDir dir;
    // The guard points the program folder at the temp dir. LoadCipherKeysFromProgramIni then reads
    // the [CipherKeys] section of the INI written here under the default file name.
    test::ProgramFolderGuard folder(dir.path());
    dir.write(QFileInfo(GetDefaultIniFileName()).fileName(),
              "[CipherKeys]\r\nUserFileKey=InstallationKey1\r\nArchiveCheckText=short\r\n");
    const QStringList refused = LoadCipherKeysFromProgramIni();
    EXPECT_EQ(CipherKeys().UserFileKey, "InstallationKey1");
    EXPECT_EQ(refused, QStringList{"ArchiveCheckText"}); // must be exactly 8 chars
    // Entries that the file does not name keep their defaults.
    EXPECT_EQ(CipherKeys().UserFileIV, "TubecNorivHalmex");
    ResetCipherKeys();
    EXPECT_EQ(CipherKeys().UserFileKey, "GrefoLamuTisaKep");
}
