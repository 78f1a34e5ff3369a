/*
 * Tests the safe archive. CreateSafeArchive packs the files named in a list into one file.
 * OpenSafeArchive, GetSafeEntryField, ExtractSafeEntry, ExtractSafeEntryToStream and
 * CloseSafeArchive read it back. The file is a header line ending in a SafeTuv marker and CR LF,
 * then a 32-byte enciphered MD5 block, then a Blowfish CBC body. The body holds a check text,
 * index lines, a 0xFF byte, raw zlib members and zero padding. The open archive is process-wide
 * state, and negative codes report missing files, wrong keys, damage, refused paths, stream faults
 * and temporary-folder trouble.
 */
#include "foundation/text/ansi_codec.h"
#include "foundation/crypto/blowfish.h"
#include "foundation/crypto/cipher_keys.h"
#include "foundation/crypto/md5.h"
#include "foundation/crypto/safe_archive.h"
#include "foundation/crypto/safe_archive_format.h"
#include "tests/common/folder_watch.h"
#include "tests/common/full_folder.h"
#include "tests/common/temp_dir.h"
#include "tests/common/tmpdir_guard.h"
#include "tests/common/working_folder_guard.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

using namespace vantix;
using vantix::test::TempDir;

namespace {

// Key for the archives made here. Opening with any other key gives -11.
const QString kArchiveKey = QStringLiteral("raw9JNui71BmqT38");

// The fixed seed gives the same bytes on every run, so a failing offset repeats.
QByteArray randomBytes(int size)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator gen(42);
    for (char &c : bytes)
        c = char(gen.bounded(256));
    return bytes;
}

// The temporary folder points into a test folder while the object lives,
// so that leftovers can be seen.
class ScopedTempPath
{
public:
    explicit ScopedTempPath(const QString &path)
        : m_old(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", path.toUtf8());
    }
    ~ScopedTempPath() { qputenv("TMPDIR", m_old); }

private:
    QByteArray m_old;
};

class SafeArchive : public testing::Test
{
protected:
    // The open archive stays in shared state between calls, so it is closed after each test, even
    // one that failed midway.
    void TearDown() override { CloseSafeArchive(); }

    // Writes an archive body as given, through the real writer of the layout.
    QString craft(const QString &name, const QStringList &indexLines, const QByteArray &members,
                  const QString &key = kArchiveKey)
    {
        // Builds the plain body: the check text, one CR LF-ended ANSI line per index entry, 0xFF,
        // then the members and the zero padding. It passes this through WriteSafeArchiveData, so a
        // test can store any index lines and member bytes.
        QByteArray indexPart = ToAnsi(CipherKeys().ArchiveCheckText);
        for (const QString &line : indexLines)
            indexPart += ToAnsi(line) + "\r\n";
        indexPart += '\xFF';
        QBuffer body;
        body.setData(members + QByteArray(kSafeArchivePadding, '\0'));
        body.open(QIODevice::ReadOnly);
        const QString path = dir.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        EXPECT_TRUE(WriteSafeArchiveData(out, SafeArchiveHeader({}, {}), indexPart, body, key));
        return path;
    }

    // qCompress puts a 4-byte length in front of the zlib stream. Dropping it leaves the raw
    // stream the archive stores.
    static QByteArray zlib(const QByteArray &data) { return qCompress(data, 1).mid(4); }

    // One index line: field 0 name, 1 offset into the member area, 2 packed size, 3 sub-folder, 4
    // plain size, 5 to 7 times, then a trailing tab.
    static QString line(const QString &name, qint64 offset, qint64 packed, const QString &sub, qint64 size)
    {
        return QStringLiteral("%1\t%2\t%3\t%4\t%5\t2024-01-02 03:04:05\t2024-01-02 03:04:05\t"
                              "2024-01-02 03:04:05\t")
            .arg(name)
            .arg(offset)
            .arg(packed)
            .arg(sub)
            .arg(size);
    }

    TempDir dir;
};

} // namespace

TEST_F(SafeArchive, RoundTripWithSubFoldersAndAnEmptyMember)
{
    const QByteArray text = "<layout>Åsa</layout>\r\n";
    const QByteArray big = randomBytes(200000); // several read pieces
    dir.write("src/layout.xml", text);
    dir.write("src/data/big.bin", big);
    dir.write("src/empty.dat", {});
    const QString src = dir.filePath("src") + '/';
    // A list line is either a whole source path or tab fields: the member name, the stored
    // sub-folder, three empty fields and the source folder. A source that does not exist is left
    // out, so four lines give three entries.
    const QString list = dir.filePath("src/layout.xml") + "\r\n" +            // whole path
                         "big.bin\tSys\\Data\\\t\t\t\t" + src + "data/\r\n" + // fields
                         "missing.txt\t\t\t\t\t" + src + "\r\n" +             // left out
                         "empty.dat\tSub/\t\t\t\t" + src + "\r\n";
    const QString archive = dir.filePath("pack.tuv");
    ASSERT_TRUE(CreateSafeArchive(list, archive, QStringLiteral("secret"), QString(), QString()));

    for (const bool useTemp : {false, true}) {
        // Both read modes must give the same results.
        ASSERT_EQ(OpenSafeArchive(archive, QStringLiteral("secret"), useTemp), 3);
        // The field number comes first and the entry second. For a whole-path line, field 0 keeps
        // the full path. For the empty member, the packed size in field 2 is 0.
        EXPECT_EQ(GetSafeEntryField(0, 0), dir.filePath("src/layout.xml"));
        EXPECT_EQ(GetSafeEntryField(0, 1), QStringLiteral("big.bin"));
        EXPECT_EQ(GetSafeEntryField(3, 1), QStringLiteral("Sys\\Data\\"));
        EXPECT_EQ(GetSafeEntryField(4, 1), QStringLiteral("200000"));
        EXPECT_EQ(GetSafeEntryField(2, 2), QStringLiteral("0"));
        EXPECT_EQ(GetSafeEntryField(4, 2), QStringLiteral("0"));
        const QRegularExpression time(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
        for (int f = 5; f <= 7; ++f)
            EXPECT_TRUE(time.match(GetSafeEntryField(f, 0)).hasMatch())
                << GetSafeEntryField(f, 0).toStdString();
        EXPECT_EQ(GetSafeEntryField(8, 0), QString()); // the line ends in TAB
        // An entry number past the last one gives an empty string.
        EXPECT_EQ(GetSafeEntryField(0, 3), QString());

        QString target = dir.filePath(useTemp ? "out2" : "out1");
        // The return value is the plain size. With the flag true the stored sub-folder is made
        // under the target, with its backslashes becoming folders. With false the file goes
        // straight into the target. Only the last part of a full-path name is used.
        EXPECT_EQ(ExtractSafeEntry(0, target, true), text.size());
        EXPECT_EQ(dir.read(QFileInfo(target).fileName() + "/layout.xml"), text);
        EXPECT_EQ(ExtractSafeEntry(1, target, true), 200000);
        EXPECT_EQ(dir.read(QFileInfo(target).fileName() + "/Sys/Data/big.bin"), big);
        EXPECT_EQ(ExtractSafeEntry(2, target, true), 0);
        EXPECT_TRUE(QFileInfo(target + "/Sub/empty.dat").isFile());
        EXPECT_EQ(QFileInfo(target + "/Sub/empty.dat").size(), 0);
        EXPECT_EQ(ExtractSafeEntry(1, target, false), 200000);
        EXPECT_TRUE(QFileInfo(target + "/big.bin").isFile());

        // Stream extraction appends at the device's position, here after "head". An entry past the
        // end gives -13, and after closing every field reads empty.
        QBuffer stream;
        stream.open(QIODevice::ReadWrite);
        stream.write("head");
        EXPECT_EQ(ExtractSafeEntryToStream(0, stream), text.size());
        EXPECT_EQ(stream.data(), "head" + text);
        EXPECT_EQ(ExtractSafeEntryToStream(2, stream), 0);
        EXPECT_EQ(ExtractSafeEntryToStream(5, stream), -13);
        EXPECT_TRUE(CloseSafeArchive());
        EXPECT_EQ(GetSafeEntryField(0, 0), QString());
    }
}

TEST_F(SafeArchive, ExtractedFileTakesTheSourceTimes)
{
    const QString source = dir.write("src/a.txt", "abc");
    const QDateTime when =
        QDateTime::fromString(QStringLiteral("2021-05-06 07:08:09"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The source's modification time is stored in field 6 to the second and set again on the
        // extracted file.
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    const QString archive = dir.filePath("a.tuv");
    ASSERT_TRUE(CreateSafeArchive(source, archive, kArchiveKey, {}, {}));
    ASSERT_EQ(OpenSafeArchive(archive, kArchiveKey, false), 1);
    EXPECT_EQ(GetSafeEntryField(6, 0), QStringLiteral("2021-05-06 07:08:09"));
    QString target = dir.filePath("out");
    ASSERT_EQ(ExtractSafeEntry(0, target, false), 3);
    EXPECT_EQ(QFileInfo(target + "/a.txt").lastModified(), when);
}

TEST_F(SafeArchive, EmptyTargetFolderBecomesTheTemporaryFolder)
{
    const QString source = dir.write("a.txt", "abc");
    const QString archive = dir.filePath("a.tuv");
    ASSERT_TRUE(CreateSafeArchive(source, archive, kArchiveKey, {}, {}));
    TempDir temp;
    ScopedTempPath scoped(temp.path());
    ASSERT_EQ(OpenSafeArchive(archive, kArchiveKey, false), 1);
    QString target;
    // The target is passed by reference. When it is empty, it is set to the temporary folder, and
    // the file is written there.
    ASSERT_EQ(ExtractSafeEntry(0, target, true), 3);
    EXPECT_EQ(QDir(target).absolutePath(), QDir(temp.path()).absolutePath());
    EXPECT_EQ(temp.read("a.txt"), "abc");
}

TEST_F(SafeArchive, ByteLayout)
{
    const QByteArray content = "hello hello hello";
    const QString source = dir.write("a.txt", content);
    const QString archive = dir.filePath("m.kvx");
    // The fourth argument becomes the first header field, and the fifth becomes the EncryptKeyID
    // value.
    ASSERT_TRUE(CreateSafeArchive(source, archive, kArchiveKey, QStringLiteral("Encrypted MifareLayout"),
                                  QStringLiteral("K7")));
    const QByteArray data = dir.read("m.kvx");
    // The header is tab-separated in the clear and ends in the marker and CR LF. The digest block
    // follows directly after it.
    const QByteArray head =
        "Encrypted MifareLayout\tSafeTuv Version=2.00\tICheck=MD5\tEncryptKeyID=K7\tSafeTuv\r\n";
    ASSERT_TRUE(data.startsWith(head));
    const QByteArray digestBlock = data.mid(head.size(), 32);
    const QByteArray body = data.mid(head.size() + 32);
    // The 32 bytes after the header decipher to the MD5 text of the enciphered body that follows.
    EXPECT_EQ(DecipherSafeDigest(digestBlock), MD5OfBytes(body).toLatin1());

    // Decipher the body on our own: check text, index, 0xFF, zlib member, 8 zeros.
    TBlowfish bf;
    bf.SetCipherMode(TCipherMode::CBC);
    // The body key is derived from the user key, while the IV comes from the key settings.
    bf.SetKey(SafeArchiveBodyKey(kArchiveKey));
    bf.SetIV(CipherKeys().ArchiveBodyIV);
    QByteArray plain = body;
    // The body is rounded up to whole blocks for deciphering. The last eight bytes are then cut
    // off as the zero padding.
    plain.resize((body.size() + 7) / 8 * 8, '\0');
    auto *p = reinterpret_cast<std::uint8_t *>(plain.data());
    for (qsizetype pos = 0; pos < plain.size(); pos += 8)
        bf.DecryptBlock(p + pos, p + pos);
    plain.truncate(body.size() - 8);
    ASSERT_TRUE(plain.startsWith(ToAnsi(CipherKeys().ArchiveCheckText)));
    const qsizetype ff = plain.indexOf('\xFF');
    // The index starts after the 8-byte check text and runs up to the 0xFF byte.
    const QByteArray index = plain.mid(8, ff - 8);
    EXPECT_TRUE(index.endsWith("\t\r\n"));
    const QList<QByteArray> fields = index.split('\t');
    // The only entry has offset 0, and its packed size equals all the member bytes left after
    // 0xFF.
    EXPECT_EQ(fields[1], "0");
    const QByteArray member = plain.mid(ff + 1);
    EXPECT_EQ(QByteArray::number(member.size()), fields[2]);
    EXPECT_EQ(quint8(member[0]), 0x78); // zlib header
    EXPECT_EQ(quint8(member[1]), 0x01); // fastest level
    QByteArray sized = member;
    // qUncompress needs the plain length as a 4-byte big-endian prefix, and 0x11 is the 17 bytes
    // of the content.
    sized.prepend(QByteArray("\0\0\0\x11", 4));
    EXPECT_EQ(qUncompress(sized), content);
}

TEST_F(SafeArchive, BodyKeyDerivation)
{
    const QByteArray derived = SafeArchiveBodyKey(QStringLiteral("ab"));
    // For "ab" the derived key is 56 bytes, and the last byte comes out as a space.
    ASSERT_EQ(derived.size(), 56);
    EXPECT_EQ(derived[55], ' ');
    // A text repeated whole derives the same key as the text itself, but the order of its
    // characters matters. An empty text uses the default archive key as its text.
    EXPECT_EQ(SafeArchiveBodyKey(QStringLiteral("abab")), derived);
    EXPECT_NE(SafeArchiveBodyKey(QStringLiteral("ba")), derived);
    EXPECT_EQ(SafeArchiveBodyKey(QString()), SafeArchiveBodyKey(CipherKeys().ArchiveDefaultKey));
    // Char k is text char k+1 plus mixing char k+1 (both counted from 1).
    const QByteArray mix = ToAnsi(CipherKeys().ArchiveDefaultKey);
    // Example for "ab": text character 2 is b, and character 3 wraps back to a, so derived[1]
    // takes a.
    EXPECT_EQ(quint8(derived[0]), (quint8('b') + quint8(mix[1])) & 0xFF);
    EXPECT_EQ(quint8(derived[1]), (quint8('a') + quint8(mix[2])) & 0xFF);
}

TEST_F(SafeArchive, WrongKeyGivesElevenAndLeavesNothingOpen)
{
    const QString archive = dir.filePath("a.tuv");
    ASSERT_TRUE(CreateSafeArchive(dir.write("a.txt", "abc"), archive, kArchiveKey, {}, {}));
    // The wrong key leaves nothing open, so fields read empty and extraction gives -13, as for an
    // entry out of range.
    EXPECT_EQ(OpenSafeArchive(archive, QStringLiteral("another key"), false), -11);
    EXPECT_EQ(GetSafeEntryField(0, 0), QString());
    QBuffer stream;
    stream.open(QIODevice::WriteOnly);
    EXPECT_EQ(ExtractSafeEntryToStream(0, stream), -13);
}

TEST_F(SafeArchive, ChangedBytesGiveSixteen)
{
    const QString archive = dir.filePath("a.tuv");
    ASSERT_TRUE(CreateSafeArchive(dir.write("a.txt", randomBytes(5000)), archive, kArchiveKey, {}, {}));
    const QByteArray good = dir.read("a.tuv");
    // The body starts after the marker with its CR LF, 9 bytes, and the 32-byte digest block.
    const qsizetype body = good.indexOf("SafeTuv\r\n") + 9 + 32;
    // The first body byte (the check block, so not a wrong key), one in the
    // middle, the last one, and one of the digest block.
    for (const qsizetype at : {body, body + 2000, good.size() - 1, body - 5}) {
        QByteArray bad = good;
        bad[at] = char(bad[at] ^ 0x01);
        dir.write("bad.tuv", bad);
        EXPECT_EQ(OpenSafeArchive(dir.filePath("bad.tuv"), kArchiveKey, false), -16) << at;
    }
    dir.write("short.tuv", good.left(good.size() - 3));
    EXPECT_EQ(OpenSafeArchive(dir.filePath("short.tuv"), kArchiveKey, false), -16);
    // The untouched file still opens, so every failure above came from the change.
    ASSERT_EQ(OpenSafeArchive(archive, kArchiveKey, false), 1);
}

TEST_F(SafeArchive, MissingAndForeignFiles)
{
    // A missing path or a folder gives -1. A file without the marker, including an empty one,
    // gives -2. A marker with nothing after it gives -12.
    EXPECT_EQ(OpenSafeArchive(dir.filePath("absent.tuv"), kArchiveKey, false), -1);
    EXPECT_EQ(OpenSafeArchive(dir.path(), kArchiveKey, false), -1);
    EXPECT_EQ(OpenSafeArchive(dir.write("plain.txt", "just text\r\n"), kArchiveKey, false), -2);
    EXPECT_EQ(OpenSafeArchive(dir.write("empty.tuv", {}), kArchiveKey, false), -2);
    // Marker and nothing after it.
    EXPECT_EQ(OpenSafeArchive(dir.write("bare.tuv", "SafeTuv\r\n"), kArchiveKey, false), -12);
}

TEST_F(SafeArchive, AllSourcesMissingGivesTwelve)
{
    const QString archive = dir.filePath("a.tuv");
    ASSERT_TRUE(CreateSafeArchive(dir.filePath("nothing.txt") + "\r\n" + dir.filePath("none.txt"), archive,
                                  kArchiveKey, {}, {}));
    // Sources that do not exist are skipped. With none left, creating still succeeds, but opening
    // gives -12.
    EXPECT_EQ(OpenSafeArchive(archive, kArchiveKey, true), -12);
}

TEST_F(SafeArchive, SelfExtractingOffset)
{
    const QString archive = dir.filePath("a.tuv");
    ASSERT_TRUE(CreateSafeArchive(dir.write("a.txt", "abc"), archive, kArchiveKey, {}, {}));
    const QByteArray data = dir.read("a.tuv");
    // With an .exe name, in either case, the archive is looked for past the first 59000 bytes. A
    // file of exactly that length holds no archive.
    EXPECT_EQ(OpenSafeArchive(dir.write("short.exe", QByteArray(59000, 'x')), kArchiveKey, false), -2);
    EXPECT_EQ(OpenSafeArchive(dir.write("setup.EXE", QByteArray(59000, 'x') + data), kArchiveKey, false), 1);
    QBuffer stream;
    stream.open(QIODevice::WriteOnly);
    EXPECT_EQ(ExtractSafeEntryToStream(0, stream), 3);
    EXPECT_EQ(stream.data(), "abc");
    // Archive data inside the first 59000 bytes is not looked at.
    EXPECT_EQ(OpenSafeArchive(dir.write("front.exe", data + QByteArray(59000, 'x')), kArchiveKey, false), -2);
}

TEST_F(SafeArchive, MembersThatWouldLeaveTheTargetAreRefused)
{
    const QByteArray data = "payload";
    const QByteArray packed = zlib(data);
    const qint64 n = packed.size();
    // Eight copies of one packed member lie end to end, and each index line points at its own
    // copy.
    const QString archive =
        craft("evil.tuv",
              {line("a.txt", 0, n, "..\\..\\escaped\\", 7), line("b.txt", n, n, "ok/../../escaped/", 7),
               line("c.txt", 2 * n, n, "/tmp/escaped/", 7), line("d.txt", 3 * n, n, "C:\\escaped\\", 7),
               line("..", 4 * n, n, "", 7), line("x\\..", 5 * n, n, "", 7), line("dir/", 6 * n, n, "", 7),
               line("..\\..\\name.txt", 7 * n, n, "fine\\", 7)},
              packed.repeated(8));
    ASSERT_EQ(OpenSafeArchive(archive, kArchiveKey, false), 8);
    const QString base = dir.filePath("a/b/target");
    // Entries 0 to 6 climb out with .., start at the root or a drive, or name no file. Each gives
    // -16, and nothing is made, not even the target.
    for (int entry = 0; entry < 7; ++entry) {
        QString target = base;
        EXPECT_EQ(ExtractSafeEntry(entry, target, true), -16) << entry;
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("a/escaped")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("escaped")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("a/b/target")));
    // Without the sub-folder the first one is harmless; a name keeps only its last part.
    QString target = base;
    // With the flag false the sub-folder is ignored, so entry 0 lands in the target. Entry 7 keeps
    // only name.txt and its harmless sub-folder.
    EXPECT_EQ(ExtractSafeEntry(0, target, false), 7);
    EXPECT_EQ(dir.read("a/b/target/a.txt"), data);
    EXPECT_EQ(ExtractSafeEntry(7, target, true), 7);
    EXPECT_EQ(dir.read("a/b/target/fine/name.txt"), data);
}

TEST_F(SafeArchive, ColonNamesAreRefusedAndNothingLandsOutsideTheTarget)
{
    const QByteArray packed = zlib("payload");
    const qint64 n = packed.size();
    const QString archive = craft("colon.tuv",
                                  {line(":escaped.txt", 0, n, "", 7), line("x", n, n, ":1\\", 7),
                                   line(":1\\x", 2 * n, n, "", 7), line("y", 3 * n, n, "sub\\..\\..\\", 7),
                                   line("z", 4 * n, n, "sub\\:2\\", 7)},
                                  packed.repeated(5));
    ASSERT_EQ(OpenSafeArchive(archive, kArchiveKey, false), 5);
    // A separate working folder shows how a relative target is resolved and that nothing spills
    // into the working folder.
    QDir(dir.path()).mkpath("cwd");
    QDir(dir.path()).mkpath("parent/target");
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.filePath("cwd")));
    const auto listing = [&](const QString &folder) {
        return QDir(dir.filePath(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    for (const bool relative : {false, true}) {
        for (const int entry : {0, 1, 3, 4}) {
            // Each refused entry is tried with an absolute target and a relative one. A name or
            // sub-folder part that starts with a colon, and a sub-folder that climbs out, all give
            // -16.
            QString target = relative ? QStringLiteral("../parent/target") : dir.filePath("parent/target");
            EXPECT_EQ(ExtractSafeEntry(entry, target, true), -16) << entry << " relative " << relative;
        }
    }
    // A stored name keeps only its last part: ":1\x" is written as "x".
    QString target = dir.filePath("parent/target");
    EXPECT_EQ(ExtractSafeEntry(2, target, true), 7);
    QDir::setCurrent(previous);
    // Only x was written: the working folder stays empty, and the parent holds only the target.
    EXPECT_EQ(listing("cwd"), QStringList{});
    EXPECT_EQ(listing("parent"), QStringList{"target"});
    EXPECT_EQ(listing("parent/target"), QStringList{"x"});
}

TEST_F(SafeArchive, DamagedMembersGiveEighteen)
{
    // Random bytes followed by a run of 'a' make a member that is large and partly compressible.
    const QByteArray data = randomBytes(3000) + QByteArray(3000, 'a');
    const QByteArray packed = zlib(data);
    const qint64 n = packed.size();
    QByteArray garbage = packed;
    // Overwriting bytes 2 and 3, just past the two-byte zlib header, makes the stream invalid
    // deflate data.
    garbage[2] = char(0xFF);
    garbage[3] = char(0xFF);
    const QString archive = craft("damaged.tuv",
                                  {line("cut.bin", 0, n / 2, "", data.size()),          // stream cut short
                                   line("long.bin", n, n, "", data.size() + 10),        // claims more
                                   line("bad.bin", 2 * n, n, "", data.size()),          // not deflate data
                                   line("beyond.bin", 3 * n, 5000, "", 10),             // past the body
                                   line("nonsense.bin", 0, n, "", -1),                  // bad number
                                   line("good.bin", 0, n, "", data.size()), QString()}, // empty line
                                  packed + packed + garbage);
    // Seven index lines, the empty one included, give seven entries.
    ASSERT_EQ(OpenSafeArchive(archive, kArchiveKey, true), 7);
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    // Entries 0 to 3 all fail as stream faults and write nothing, so a failed entry leaves no
    // partial output.
    for (int entry = 0; entry < 4; ++entry)
        EXPECT_EQ(ExtractSafeEntryToStream(entry, stream), -18) << entry;
    EXPECT_EQ(stream.size(), 0);
    // A size that is not a valid number counts as damage, giving -16. The entry from the empty
    // line cannot be read and gives -13.
    EXPECT_EQ(ExtractSafeEntryToStream(4, stream), -16);
    EXPECT_EQ(ExtractSafeEntryToStream(6, stream), -13);
    QString target = dir.filePath("out");
    EXPECT_EQ(ExtractSafeEntry(0, target, false), -18);
    // A failed file extraction leaves no partial file behind.
    EXPECT_FALSE(QFileInfo::exists(target + "/cut.bin"));
    EXPECT_EQ(ExtractSafeEntry(5, target, false), data.size());
    EXPECT_EQ(dir.read("out/good.bin"), data);
}

TEST_F(SafeArchive, TargetThatCannotBeWrittenGivesSeventeen)
{
    const QString archive = dir.filePath("a.tuv");
    ASSERT_TRUE(CreateSafeArchive(dir.write("a.txt", "abc"), archive, kArchiveKey, {}, {}));
    ASSERT_EQ(OpenSafeArchive(archive, kArchiveKey, false), 1);
    QDir().mkpath(dir.filePath("out/a.txt")); // a folder in the way
    QString target = dir.filePath("out");
    // A folder already standing at the output name makes the write fail with -17.
    EXPECT_EQ(ExtractSafeEntry(0, target, false), -17);
}

TEST_F(SafeArchive, NoPlainContentIsLeftInTheTemporaryFolder)
{
    TempDir temp;
    const QString source = dir.write("keys.key", "A0A1A2A3A4A5\r\n");
    const QString archive = dir.filePath("m.kvx");
    {
        ScopedTempPath scoped(temp.path());
        ASSERT_TRUE(CreateSafeArchive(source, archive, kArchiveKey, {}, {}));
        // The plain content must not be left in the temporary folder after creating, after opening
        // and closing in temporary mode, after a wrong key, or after a failed create.
        EXPECT_TRUE(QDir(temp.path()).isEmpty());
        ASSERT_EQ(OpenSafeArchive(archive, kArchiveKey, true), 1);
        CloseSafeArchive();
        EXPECT_TRUE(QDir(temp.path()).isEmpty());
        EXPECT_EQ(OpenSafeArchive(archive, QStringLiteral("wrong"), true), -11);
        EXPECT_TRUE(QDir(temp.path()).isEmpty());
        EXPECT_FALSE(CreateSafeArchive(source, dir.filePath("no/folder/x.kvx"), kArchiveKey, {}, {}));
        EXPECT_TRUE(QDir(temp.path()).isEmpty());
    }
}

// With TMPDIR naming a missing folder every file the archive needs there is
// refused by the folder's state, and nothing is made in the working folder,
// at "/" or in the missing folder's place.
TEST_F(SafeArchive, AMissingTemporaryFolderIsNamedAndNothingLandsElsewhere)
{
    const QString source = dir.write("vantix-extract-probe.txt", "abc");
    const QString archive = dir.filePath("a.tuv");
    ASSERT_TRUE(CreateSafeArchive(source, archive, kArchiveKey, {}, {}));
    const QString missing = dir.filePath("saknas");
    const QString problem = QStringLiteral("den tillfälliga mappen %1 finns inte").arg(missing);

    // The guards move into a fresh work folder and point TMPDIR at a folder that does not exist.
    // FolderWatch records anything made in the watched folders.
    test::WorkingFolderGuard working(dir.filePath("work"));
    ASSERT_TRUE(working.entered());
    test::TmpdirGuard temporary(missing);
    test::FolderWatch watch({dir.filePath("work"), dir.path(), QStringLiteral("/")});
    ASSERT_EQ(watch.problem(), QString());

    // Creating needs the temporary folder, so it fails, and the problem text then names that
    // folder as missing.
    EXPECT_FALSE(CreateSafeArchive(source, dir.filePath("b.tuv"), kArchiveKey, {}, {}));
    EXPECT_EQ(SafeArchiveTemporaryProblem(), problem);
    EXPECT_EQ(OpenSafeArchive(archive, kArchiveKey, true), -17);
    EXPECT_EQ(SafeArchiveTemporaryProblem(), problem);

    // Opening without the temporary mode works and clears the problem text. Extracting to an empty
    // target then picks the missing folder, fails with -17, and leaves that folder in target.
    ASSERT_EQ(OpenSafeArchive(archive, kArchiveKey, false), 1);
    EXPECT_EQ(SafeArchiveTemporaryProblem(), QString());
    QString target;
    EXPECT_EQ(ExtractSafeEntry(0, target, false), -17);
    EXPECT_EQ(target, missing + '/');
    EXPECT_EQ(SafeArchiveTemporaryProblem(), problem);

    // Nothing was made in any watched folder, and the missing folder was not created either.
    EXPECT_EQ(watch.made(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// A full temporary folder: the archive is not written without a member and
// the deciphered content is not half kept; both say the folder is full.
TEST_F(SafeArchive, AFullTemporaryFolderFailsTheArchiveByName)
{
    const QString source = dir.write("a.txt", randomBytes(20000));
    const QString archive = dir.filePath("a.tuv");
    ASSERT_TRUE(CreateSafeArchive(source, archive, kArchiveKey, {}, {}));
    const QString full = QDir(dir.filePath("full")).absolutePath();
    // FullFolder makes a folder with no free space. Where the system cannot do that, the test is
    // skipped.
    test::FullFolder disk(full);
    if (!disk.problem().isEmpty())
        GTEST_SKIP() << "no full folder: " << disk.problem().toStdString();
    test::TmpdirGuard temporary(full);
    const QString problem = QStringLiteral("den tillfälliga mappen %1 är full").arg(full);

    // Creating fails without leaving a partial archive, and opening in temporary mode gives -17.
    // Both set the full-folder problem text.
    EXPECT_FALSE(CreateSafeArchive(source, dir.filePath("b.tuv"), kArchiveKey, {}, {}));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("b.tuv")));
    EXPECT_EQ(SafeArchiveTemporaryProblem(), problem);
    EXPECT_EQ(OpenSafeArchive(archive, kArchiveKey, true), -17);
    EXPECT_EQ(SafeArchiveTemporaryProblem(), problem);
}

TEST(SafeArchiveErrors, Texts)
{
    // Only codes -1 to -18 have a text, each starting with a prefix that carries the positive code
    // number. The codes 0 and -19 and any positive code give empty text.
    EXPECT_EQ(SafeArchiveErrorText(-1), QStringLiteral("Fel 1 - Fil saknas."));
    EXPECT_EQ(SafeArchiveErrorText(-2), QStringLiteral("Fel 2 - Detta är inte en Safetuvfil"));
    EXPECT_EQ(SafeArchiveErrorText(-11), QStringLiteral("Fel 11 - Felaktigt krypteringslösenord."));
    EXPECT_EQ(SafeArchiveErrorText(-16), QStringLiteral("Fel 16 - Filen har ändrats eller är skadad."));
    EXPECT_EQ(SafeArchiveErrorText(-18), QStringLiteral("Fel 18 - Streamfel."));
    for (int code = -18; code <= -1; ++code)
        EXPECT_TRUE(SafeArchiveErrorText(code).startsWith(QStringLiteral("Fel %1 - ").arg(-code)));
    EXPECT_EQ(SafeArchiveErrorText(0), QString());
    EXPECT_EQ(SafeArchiveErrorText(-19), QString());
    EXPECT_EQ(SafeArchiveErrorText(3), QString());
}
