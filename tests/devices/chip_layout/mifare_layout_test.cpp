#include "devices/chip_layout/mifare_layout.h"

#include "foundation/crypto/cipher_keys.h"
#include "foundation/crypto/md5.h"
#include "foundation/messages/message_sink.h"
#include "foundation/crypto/safe_archive.h"
#include "tests/common/file_size_limit.h"
#include "tests/common/folder_watch.h"
#include "tests/common/temp_dir.h"
#include "tests/common/working_folder_guard.h"
#include "tests/devices/chip_layout_fixture.h"

#include <QDir>
#include <QFile>

namespace vantix::devices {
namespace {

using test::ChipLayoutTest;
using test::TransportSector;

class MifareLayoutFile : public ChipLayoutTest
{
protected:
    vantix::test::TempDir dir;

    QStringList nodes() const
    {
        QStringList list;
        EXPECT_TRUE(ListMifareLayoutNodes(list));
        return list;
    }
};

// Points the shared temporary folder at a folder of the test's own.
class TempPathGuard
{
public:
    explicit TempPathGuard(const QString &folder)
        : m_had(qEnvironmentVariableIsSet("TMPDIR"))
        , m_previous(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", folder.toLocal8Bit());
    }
    ~TempPathGuard()
    {
        if (m_had)
            qputenv("TMPDIR", m_previous);
        else
            qunsetenv("TMPDIR");
    }

private:
    bool m_had;
    QByteArray m_previous;
};

const QString kBody =
    TransportSector("1", "<Object Block=\"1\" Byte=\"2\">{Name}</Object>") +
    QStringLiteral("<Sector Num=\"2\" KeyA=\"{Key_A2}\" AC=\"FF078069\" KeyB=\"{Key_B2}\"/>");

TEST_F(MifareLayoutFile, ANewLayoutHasARootAndNothingElse)
{
    ASSERT_TRUE(OpenMifareLayout({}, {}));
    EXPECT_TRUE(MifareLayoutOpen());
    EXPECT_EQ(OpenMifareLayoutDocument()->root.name, "mifarelayout");
    QStringList sectors;
    EXPECT_TRUE(ListMifareSectors(sectors));
    EXPECT_TRUE(sectors.isEmpty());
    QString keys = "x", fields = "y";
    EXPECT_TRUE(ListLayoutPlaceholders(keys, fields));
    EXPECT_TRUE(keys.isEmpty());
    EXPECT_TRUE(fields.isEmpty());
    EXPECT_TRUE(nodes().isEmpty());
}

TEST_F(MifareLayoutFile, ListingsFailWithoutAnOpenLayout)
{
    QStringList list;
    QString keys, fields;
    EXPECT_FALSE(ListMifareSectors(list));
    EXPECT_FALSE(ListMifareLayoutNodes(list));
    EXPECT_FALSE(ListLayoutPlaceholders(keys, fields));
    EXPECT_FALSE(SaveMifareLayout(dir.filePath("x.xml")));
    EXPECT_EQ(GetLayoutPassword(), "");
    EXPECT_FALSE(SetLayoutPassword("x"));
}

TEST_F(MifareLayoutFile, XmlRoundTripWritesNoKeyFileAndReopensAnExistingOne)
{
    openLayout(kBody);
    MifareLayoutKeys() = "Key_A2=A0A1A2A3A4A5\tName=hex:0A0B";
    const QStringList before = nodes();
    const QString file = dir.filePath("card.xml");
    ASSERT_TRUE(SaveMifareLayout(file));
    EXPECT_FALSE(QFile::exists(dir.filePath("card.key")));

    ASSERT_TRUE(OpenMifareLayout(file));
    EXPECT_EQ(nodes(), before);
    EXPECT_EQ(MifareLayoutKeys(), "");
    EXPECT_EQ(MifareLayoutFileName(), file);

    dir.write("card.key", "Key_A2=A0A1A2A3A4A5\r\nNote=S\xE5 h\xE4r\r\n");
    ASSERT_TRUE(OpenMifareLayout(file));
    EXPECT_EQ(MifareLayoutKeys(), QStringLiteral("Key_A2=A0A1A2A3A4A5\tNote=Så här"));
}

TEST_F(MifareLayoutFile, AttributesAndObjectsKeepTheirOrderThroughASave)
{
    openLayout(QStringLiteral("<Sector Num=\"3\" AID=\"x\" KeyB=\"B\" KeyA=\"A\"><Object Byte=\"4\" "
                              "Block=\"1\">0A</Object><!-- note --><Other/></Sector>"));
    const QString file = dir.filePath("order.xml");
    ASSERT_TRUE(SaveMifareLayout(file));
    ASSERT_TRUE(OpenMifareLayout(file));
    const XmlNode &sector = OpenMifareLayoutDocument()->root.children.at(0);
    ASSERT_EQ(sector.attributes.size(), 4);
    EXPECT_EQ(sector.attributes[2].first, "KeyB");
    const XmlNode &object = sector.children.at(0);
    EXPECT_EQ(object.attributes[0].first, "Byte");
    EXPECT_EQ(object.textContent(), "0A");
    EXPECT_EQ(sector.children.at(1).kind, XmlNode::Kind::Comment);
    QStringList sectors;
    ASSERT_TRUE(ListMifareSectors(sectors));
    EXPECT_EQ(sectors, QStringList{"Num=3\tAID=x\tKeyB=B\tKeyA=A\tObjects=1\t"});
}

TEST_F(MifareLayoutFile, EncipheredRoundTripKeepsTheXmlAndTheKeyLines)
{
    openLayout(kBody);
    MifareLayoutKeys() = "Key_A2=A0A1A2A3A4A5\tKey_B2=B0B1B2B3B4B5\tNote=Åsa";
    const QStringList before = nodes();
    const QString file = dir.filePath("secure.kvx");
    ASSERT_TRUE(SaveMifareLayout(file));

    QFile archive(file);
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    const QByteArray bytes = archive.readAll();
    EXPECT_TRUE(bytes.contains(kChipLayoutArchiveTitle));
    EXPECT_FALSE(bytes.contains("A0A1A2A3A4A5"));
    EXPECT_FALSE(bytes.contains("mifarelayout"));

    CloseMifareLayout();
    MifareLayoutKeys().clear();
    ASSERT_TRUE(OpenMifareLayout(file));
    EXPECT_EQ(nodes(), before);
    EXPECT_EQ(MifareLayoutKeys(), "Key_A2=A0A1A2A3A4A5\tKey_B2=B0B1B2B3B4B5\tNote=Åsa");

    // Without key lines the archive holds the XML alone.
    MifareLayoutKeys().clear();
    ASSERT_TRUE(SaveMifareLayout(file));
    ASSERT_EQ(OpenSafeArchive(file, CipherKeys().ChipLayoutArchiveKey, false), 1);
    EXPECT_EQ(GetSafeEntryField(0, 0), "secure.xml");
    CloseSafeArchive();
}

TEST_F(MifareLayoutFile, EncipheredSaveLeavesNothingInTheSharedTemporaryFolder)
{
    vantix::test::TempDir shared;
    vantix::test::TempDir elsewhere;
    // Names another local user could predict, planted as links to files of theirs.
    const QString stolen = elsewhere.write("stolen", {});
    const QStringList planted{"secure.key", "secure.xml"}; // as the folder lists them
    for (const QString &name : planted)
        ASSERT_TRUE(QFile::link(stolen, shared.filePath(name)));
    openLayout(kBody);
    MifareLayoutKeys() = "Key_A2=A0A1A2A3A4A5";
    {
        TempPathGuard guard(shared.path());
        ASSERT_TRUE(SaveMifareLayout(dir.filePath("secure.kvx")));
        ASSERT_TRUE(OpenMifareLayout(dir.filePath("secure.kvx")));
    }
    EXPECT_EQ(
        QDir(shared.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
        planted);
    EXPECT_TRUE(elsewhere.read("stolen").isEmpty());
    EXPECT_EQ(MifareLayoutKeys(), "Key_A2=A0A1A2A3A4A5");
}

// The members wait in a folder of the temporary folder: with TMPDIR naming
// a missing folder the save is refused and the keys in clear land neither
// in the working folder nor at "/".
TEST_F(MifareLayoutFile, AnEncipheredSaveWithoutTheTemporaryFolderIsRefusedAndMakesNothingElsewhere)
{
    openLayout(kBody);
    MifareLayoutKeys() = "Key_A2=A0A1A2A3A4A5";
    vantix::test::WorkingFolderGuard working(dir.filePath("work"));
    ASSERT_TRUE(working.entered());
    TempPathGuard missing(dir.filePath("saknas"));
    vantix::test::FolderWatch watch({dir.filePath("work"), dir.path(), QStringLiteral("/")});
    ASSERT_EQ(watch.problem(), QString());

    EXPECT_FALSE(SaveMifareLayout(dir.filePath("secure.kvx")));
    EXPECT_FALSE(QFile::exists(dir.filePath("secure.kvx")));
    EXPECT_EQ(watch.made(), QStringList());
}

// Under a file size limit the member written in the temporary folder stops
// short: the save names the user's file, never the member's, and the
// earlier file stays as it was.
TEST_F(MifareLayoutFile, AnEncipheredSaveUnderAFileSizeLimitNamesTheUsersFile)
{
    vantix::test::TempDir shared;
    const QByteArray earlier = "an earlier chip layout";
    const QString file = dir.write("secure.kvx", earlier);
    openLayout(kBody);
    MifareLayoutKeys() = "Key_A2=A0A1A2A3A4A5";
    TempPathGuard guard(shared.path());
    const vantix::test::LimitedWrite saved = vantix::test::UnderFileSizeLimit(64, [&file](QString &error) {
        const bool ok = SaveMifareLayout(file);
        error = MifareLayoutError();
        return ok;
    });
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.error, QStringLiteral("Filen secure.kvx kunde inte skrivas: filen blir för stor för "
                                          "filsystemet i den tillfälliga mappen %1.")
                               .arg(shared.path()));
    EXPECT_EQ(dir.read("secure.kvx"), earlier);
    EXPECT_EQ(QDir(shared.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

TEST_F(MifareLayoutFile, KeyLinesWithoutAWindows1252ByteAreNotSavedAsQuestionMarks)
{
    openLayout(kBody);
    MifareLayoutKeys() = "Name=Łódź";
    EXPECT_FALSE(SaveMifareLayout(dir.filePath("secure.kvx")));
    EXPECT_FALSE(QFile::exists(dir.filePath("secure.kvx")));
}

TEST_F(MifareLayoutFile, AnArchiveUnderAnotherKeyIsReportedAndLeavesNoLayoutOpen)
{
    const QString xml = dir.write("plain.xml", "<mifarelayout/>");
    const QString file = dir.filePath("other.kvx");
    ASSERT_TRUE(CreateSafeArchive(xml, file, "another key text", kChipLayoutArchiveTitle, {}));
    openLayout({});
    ScriptedMessages messages;
    EXPECT_FALSE(OpenMifareLayout(file));
    EXPECT_FALSE(MifareLayoutOpen());
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.lastText(), SafeArchiveErrorText(-11));
}

TEST_F(MifareLayoutFile, AnArchiveWhoseXmlDoesNotParseSaysSo)
{
    const QString xml = dir.write("broken.xml", "<mifarelayout>");
    const QString file = dir.filePath("broken.kvx");
    ASSERT_TRUE(CreateSafeArchive(xml, file, CipherKeys().ChipLayoutArchiveKey, kChipLayoutArchiveTitle, {}));
    ScriptedMessages messages;
    EXPECT_FALSE(OpenMifareLayout(file));
    EXPECT_EQ(messages.lastText(), "Misslyckades att ladda layout.");
}

TEST_F(MifareLayoutFile, AMissingOrBrokenFileLeavesNoLayoutOpen)
{
    openLayout(kBody);
    EXPECT_FALSE(OpenMifareLayout(dir.filePath("missing.xml")));
    EXPECT_FALSE(MifareLayoutOpen());

    openLayout(kBody);
    EXPECT_FALSE(OpenMifareLayout(dir.write("bad.xml", "<mifarelayout><Sector></mifarelayout>")));
    EXPECT_FALSE(MifareLayoutOpen());
    EXPECT_FALSE(MifareLayoutError().isEmpty());
    EXPECT_EQ(OpenMifareLayoutDocument(), nullptr);
}

TEST_F(MifareLayoutFile, SettingThePasswordRewritesTheRootInItsOwnOrder)
{
    ASSERT_TRUE(OpenMifareLayout({}, "<mifarelayout Version=\"2\" Password=\"old\" Empty=\"\" Name=\"X\"/>"));
    ASSERT_TRUE(SetLayoutPassword("hemligt"));
    EXPECT_EQ(GetLayoutPassword(), MD5OfText("hemligt"));
    const QString file = dir.filePath("pw.xml");
    ASSERT_TRUE(SaveMifareLayout(file));
    ASSERT_TRUE(OpenMifareLayout(file));
    const XmlAttributes expected{{"Version", "2"}, {"Password", MD5OfText("hemligt")}, {"Name", "X"}};
    EXPECT_EQ(OpenMifareLayoutDocument()->root.attributes, expected);

    ASSERT_TRUE(SetLayoutPassword(""));
    EXPECT_EQ(GetLayoutPassword(), "");
    EXPECT_EQ(OpenMifareLayoutDocument()->root.attributes, (XmlAttributes{{"Version", "2"}, {"Name", "X"}}));

    ASSERT_TRUE(SetLayoutPassword("Åsa"));
    EXPECT_EQ(OpenMifareLayoutDocument()->root.attributes.last().second, MD5OfBytes("\xC5sa"));
}

TEST_F(MifareLayoutFile, PlaceholdersAreListedOnceWithKeysApart)
{
    openLayout(QStringLiteral("<Sector Num=\"1\" AID=\"{App:3}\" KeyA=\"{Key_A1}\" AC=\"FF078069\" "
                              "KeyB=\"{Key B2}\"><Object>{Name}{mfdatarest}{Nr:5}</Object>"
                              "<Object>{key_a1}{name}{MFDATAREST:2}</Object></Sector>"
                              "<Sector Num=\"{mfdatarest}\" KeyA=\"{Key_A1}\"/>"));
    QString keys, fields;
    ASSERT_TRUE(ListLayoutPlaceholders(keys, fields));
    EXPECT_EQ(keys, "Key_A1\tKey B2");
    EXPECT_EQ(fields, "App\tName\tNr\tkey_a1");
}

} // namespace
} // namespace vantix::devices
