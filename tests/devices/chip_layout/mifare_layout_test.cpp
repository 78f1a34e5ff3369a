/*
 * Checks opening, listing, saving and closing of the single open chip layout. This covers plain
 * XML files, enciphered .kvx archives that also carry the key lines, the folder in the temporary
 * folder where a .kvx save writes its members, and the root's password attribute. The layout, its
 * key lines in MifareLayoutKeys() and the last error in MifareLayoutError() are shared state.
 * Listings and saves succeed only while a layout is open. Several tests point TMPDIR at a folder
 * of their own to see what a save leaves there, and one forks processes to stop a save midway.
 */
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

#include <csignal>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantix::devices {
namespace {

using test::ChipLayoutTest;
using test::TransportSector;

class MifareLayoutFile : public ChipLayoutTest
{
protected:
    vantix::test::TempDir dir;

    // Lists the layout's nodes and fails the test when the listing fails, as it does with no
    // layout open.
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
    // Records whether TMPDIR was set at all, so the destructor unsets it again instead of setting
    // it to empty text.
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

// Sector 1 holds the Name object, and sector 2 takes its keys from the Key_A2 and Key_B2 key
// lines.
const QString kBody =
    TransportSector("1", "<Object Block=\"1\" Byte=\"2\">{Name}</Object>") +
    QStringLiteral("<Sector Num=\"2\" KeyA=\"{Key_A2}\" AC=\"FF078069\" KeyB=\"{Key_B2}\"/>");

TEST_F(MifareLayoutFile, ANewLayoutHasARootAndNothingElse)
{
    // An empty file name and empty text open a new layout.
    ASSERT_TRUE(OpenMifareLayout({}, {}));
    EXPECT_TRUE(MifareLayoutOpen());
    EXPECT_EQ(OpenMifareLayoutDocument()->root.name, "mifarelayout");
    QStringList sectors;
    EXPECT_TRUE(ListMifareSectors(sectors));
    EXPECT_TRUE(sectors.isEmpty());
    // The out strings start non-empty to show the listing clears them.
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
    // An .xml save keeps the key lines out of the file and writes no .key beside it, so reopening
    // gives empty keys.
    EXPECT_FALSE(QFile::exists(dir.filePath("card.key")));

    ASSERT_TRUE(OpenMifareLayout(file));
    EXPECT_EQ(nodes(), before);
    EXPECT_EQ(MifareLayoutKeys(), "");
    EXPECT_EQ(MifareLayoutFileName(), file);

    // A .key file next to the XML is read on open, and its CRLF-separated Windows-1252 lines come
    // back as tab-separated text.
    dir.write("card.key", "Key_A2=A0A1A2A3A4A5\r\nNote=S\xE5 h\xE4r\r\n");
    ASSERT_TRUE(OpenMifareLayout(file));
    EXPECT_EQ(MifareLayoutKeys(), QStringLiteral("Key_A2=A0A1A2A3A4A5\tNote=Så här"));
}

TEST_F(MifareLayoutFile, AttributesAndObjectsKeepTheirOrderThroughASave)
{
    // A comment and an unknown element sit among the objects, and the attributes are in no usual
    // order, so the save is shown to keep both.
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
    // A sector line is its attributes in file order, then the count of Object children, each
    // followed by a tab. Other is not counted.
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
    // The title is stored in clear, while the key hex and the XML are not.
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
    // OpenSafeArchive returns the entry count, and the single entry is named after the file with
    // .xml.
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
    // Afterwards the shared folder holds exactly the planted links and their target is still
    // empty. Neither the save nor the open wrote through them or left a folder behind.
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
    // The test works inside a folder of its own, so anything written relative to the working
    // folder can be seen.
    vantix::test::WorkingFolderGuard working(dir.filePath("work"));
    ASSERT_TRUE(working.entered());
    TempPathGuard missing(dir.filePath("saknas"));
    // Watches the working folder, the test folder and the file system root for anything created
    // during the save.
    vantix::test::FolderWatch watch({dir.filePath("work"), dir.path(), QStringLiteral("/")});
    ASSERT_EQ(watch.problem(), QString());

    EXPECT_FALSE(SaveMifareLayout(dir.filePath("secure.kvx")));
    EXPECT_FALSE(QFile::exists(dir.filePath("secure.kvx")));
    EXPECT_EQ(watch.made(), QStringList());
    // The error names the missing folder as TMPDIR gave it.
    EXPECT_EQ(MifareLayoutError(), QStringLiteral("Filen secure.kvx kunde inte skrivas: den tillfälliga mappen %1 "
                                                  "finns inte.")
                                       .arg(dir.filePath("saknas")));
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
    // Runs the save under a 64-byte file size limit and returns its result and its error text.
    const vantix::test::LimitedWrite saved = vantix::test::UnderFileSizeLimit(64, [&file](QString &error) {
        const bool ok = SaveMifareLayout(file);
        error = MifareLayoutError();
        return ok;
    });
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.error, QStringLiteral("Filen secure.kvx kunde inte skrivas: filen blir för stor för "
                                          "filsystemet i den tillfälliga mappen %1.")
                               .arg(shared.path()));
    // The earlier file keeps its content, and the shared folder is left with no entries at all
    // after the failure.
    EXPECT_EQ(dir.read("secure.kvx"), earlier);
    EXPECT_EQ(QDir(shared.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// Refused saying why, naming the key line but never showing its key.
TEST_F(MifareLayoutFile, KeyLinesWithoutAWindows1252ByteAreNotSavedAsQuestionMarks)
{
    openLayout(kBody);
    MifareLayoutKeys() = "Key_A2=A0A1A2A3A4A5\tName=Łódź";
    // The refusal comes before any file is made.
    EXPECT_FALSE(SaveMifareLayout(dir.filePath("secure.kvx")));
    EXPECT_FALSE(QFile::exists(dir.filePath("secure.kvx")));
    EXPECT_EQ(MifareLayoutError(), QStringLiteral("Filen secure.kvx kunde inte skrivas: nyckelraden Name innehåller "
                                                  "ett tecken som inte kan lagras i Windows-1252."));
}

// The folders .kvx saves keep their members in.
QStringList saveFolders(const QString &shared)
{
    // Hidden entries are included and the names sorted, so the lists compare directly.
    return QDir(shared).entryList({QStringLiteral("vantix-chip-*")},
                                  QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

int permissionsOf(const QString &path)
{
    struct stat seen = {};
    // Only the permission bits are kept, and -1 is returned when the path cannot be examined.
    return ::stat(QFile::encodeName(path).constData(), &seen) == 0 ? int(seen.st_mode & 07777) : -1;
}

// The folder's modification time two hours back.
bool ageTwoHours(const QString &path)
{
    // UTIME_OMIT leaves the access time as it is, while the modification time is set to now less
    // 7200 seconds.
    const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 2 * 3600, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// A save killed once its members were written leaves their folder, its
// owner's alone (no later save removed it, the keys in clear for good):
// the next save removes it once it is unchanged for an hour, not before,
// and never the folder of a save still running, however old.
TEST_F(MifareLayoutFile, AFolderAKilledSaveLeftIsRemovedByALaterSaveButNotARunningSavesFolder)
{
    vantix::test::TempDir shared;
    openLayout(kBody);
    MifareLayoutKeys() = "Key_A2=A0A1A2A3A4A5";
    TempPathGuard guard(shared.path());

    // The save runs in a child so that killing it leaves the members behind. The hook runs once
    // the members are written.
    const pid_t killed = ::fork();
    ASSERT_GE(killed, 0);
    if (killed == 0) {
        SetChipLayoutSaveHook([] { ::kill(::getpid(), SIGKILL); });
        // The hook kills the child before this returns. _exit is reached only if the save ends
        // without calling the hook, and the parent's signal check reports that.
        SaveMifareLayout(dir.filePath("killed.kvx"));
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save ended before its kill";
    const QStringList left = saveFolders(shared.path());
    ASSERT_EQ(left.size(), 1);
    const QString leftover = shared.filePath(left.first());
    // The folder is open only to its owner, 0700, and its two members only to their owner, 0600.
    EXPECT_EQ(permissionsOf(leftover), 0700);
    EXPECT_EQ(QDir(leftover).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"killed.key", "killed.xml"}));
    for (const QString &name : {QStringLiteral("killed.key"), QStringLiteral("killed.xml")})
        EXPECT_EQ(permissionsOf(leftover + '/' + name), 0600) << name.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("killed.kvx")));

    // Changed within the hour, it may be a running save's: kept.
    ASSERT_TRUE(SaveMifareLayout(dir.filePath("first.kvx")));
    EXPECT_EQ(saveFolders(shared.path()), left);

    // A save held once its members are written, in a process of its own.
    int written[2];
    int go[2];
    ASSERT_EQ(::pipe(written), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t running = ::fork();
    ASSERT_GE(running, 0);
    if (running == 0) {
        // The hook reports through the written pipe that the members are written, then blocks
        // until the parent sends on go.
        SetChipLayoutSaveHook([&] {
            char c = 'w';
            if (::write(written[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1)
                ::_exit(2);
        });
        ::_exit(SaveMifareLayout(dir.filePath("running.kvx")) ? 0 : 1);
    }
    ::close(written[1]);
    ::close(go[0]);
    // The parent closed its write end of written, so a child dying before its byte makes this read
    // return 0 instead of blocking.
    char c = 0;
    ASSERT_EQ(::read(written[0], &c, 1), 1) << "the running save ended before its members were written";
    const QStringList both = saveFolders(shared.path());
    ASSERT_EQ(both.size(), 2);
    for (const QString &name : both)
        ASSERT_TRUE(ageTwoHours(shared.filePath(name)));
    QStringList held = both;
    held.removeOne(left.first());

    // This save removes the killed save's folder and keeps the running save's, though both are
    // old.
    ASSERT_TRUE(SaveMifareLayout(dir.filePath("second.kvx")));
    EXPECT_EQ(saveFolders(shared.path()), held);

    // Sending on go lets the held save finish, after which no save folder is left.
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    ::close(go[1]);
    ::close(written[0]);
    ASSERT_EQ(::waitpid(running, &status, 0), running);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(saveFolders(shared.path()), QStringList());
    // The held save wrote a complete archive that opens with its key lines.
    ASSERT_TRUE(OpenMifareLayout(dir.filePath("running.kvx")));
    EXPECT_EQ(MifareLayoutKeys(), "Key_A2=A0A1A2A3A4A5");
}

TEST_F(MifareLayoutFile, AnArchiveUnderAnotherKeyIsReportedAndLeavesNoLayoutOpen)
{
    const QString xml = dir.write("plain.xml", "<mifarelayout/>");
    const QString file = dir.filePath("other.kvx");
    // The archive is made under a key text other than the one chip layouts are opened with.
    ASSERT_TRUE(CreateSafeArchive(xml, file, "another key text", kChipLayoutArchiveTitle, {}));
    // A layout is opened first to show that the failed open closes it.
    openLayout({});
    ScriptedMessages messages;
    EXPECT_FALSE(OpenMifareLayout(file));
    EXPECT_FALSE(MifareLayoutOpen());
    ASSERT_EQ(messages.shown().size(), 1u);
    // The one message shown is the archive's own error text, not a layout text.
    EXPECT_EQ(messages.lastText(), SafeArchiveErrorText(-11));
}

TEST_F(MifareLayoutFile, AnArchiveWhoseXmlDoesNotParseSaysSo)
{
    // The XML has no closing tag, while the archive itself is made under the right key.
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
    // The inner Sector is never closed, so the file does not parse. The error is set and no
    // document is left.
    EXPECT_FALSE(OpenMifareLayout(dir.write("bad.xml", "<mifarelayout><Sector></mifarelayout>")));
    EXPECT_FALSE(MifareLayoutOpen());
    EXPECT_FALSE(MifareLayoutError().isEmpty());
    EXPECT_EQ(OpenMifareLayoutDocument(), nullptr);
}

TEST_F(MifareLayoutFile, SettingThePasswordRewritesTheRootInItsOwnOrder)
{
    // The root holds an empty attribute to show what the rewrite drops.
    ASSERT_TRUE(OpenMifareLayout({}, "<mifarelayout Version=\"2\" Password=\"old\" Empty=\"\" Name=\"X\"/>"));
    ASSERT_TRUE(SetLayoutPassword("hemligt"));
    EXPECT_EQ(GetLayoutPassword(), MD5OfText("hemligt"));
    const QString file = dir.filePath("pw.xml");
    ASSERT_TRUE(SaveMifareLayout(file));
    ASSERT_TRUE(OpenMifareLayout(file));
    // After setting and a save round trip, Password holds the MD5 in its old place. The other
    // attributes keep their order, and the empty one is gone.
    const XmlAttributes expected{{"Version", "2"}, {"Password", MD5OfText("hemligt")}, {"Name", "X"}};
    EXPECT_EQ(OpenMifareLayoutDocument()->root.attributes, expected);

    // An empty password removes the attribute instead of storing a hash.
    ASSERT_TRUE(SetLayoutPassword(""));
    EXPECT_EQ(GetLayoutPassword(), "");
    EXPECT_EQ(OpenMifareLayoutDocument()->root.attributes, (XmlAttributes{{"Version", "2"}, {"Name", "X"}}));

    ASSERT_TRUE(SetLayoutPassword("Åsa"));
    // A password added again goes at the end, hashed from its Windows-1252 bytes.
    EXPECT_EQ(OpenMifareLayoutDocument()->root.attributes.last().second, MD5OfBytes("\xC5sa"));
}

TEST_F(MifareLayoutFile, PlaceholdersAreListedOnceWithKeysApart)
{
    // Brace names are listed once each, without their :width part. mfdatarest is left out in any
    // case and with a width, and {name} repeats {Name}.
    openLayout(QStringLiteral("<Sector Num=\"1\" AID=\"{App:3}\" KeyA=\"{Key_A1}\" AC=\"FF078069\" "
                              "KeyB=\"{Key B2}\"><Object>{Name}{mfdatarest}{Nr:5}</Object>"
                              "<Object>{key_a1}{name}{MFDATAREST:2}</Object></Sector>"
                              "<Sector Num=\"{mfdatarest}\" KeyA=\"{Key_A1}\"/>"));
    QString keys, fields;
    ASSERT_TRUE(ListLayoutPlaceholders(keys, fields));
    // Names from the KeyA and KeyB attributes are keys, while {key_a1} inside an object is listed
    // among the fields.
    EXPECT_EQ(keys, "Key_A1\tKey B2");
    EXPECT_EQ(fields, "App\tName\tNr\tkey_a1");
}

} // namespace
} // namespace vantix::devices
