/*
 * Tests helpers that keep text as Blowfish CBC cipher text, in two forms. The file form is written
 * by SaveEncryptedText or EncryptTextToFile and read by DecryptFileToText. The hex form is made by
 * EncryptTextToHex and read by DecryptHexToText. Text becomes ANSI bytes, is zero-filled to whole
 * 8-byte blocks and enciphered. Reading deciphers, strips the fill, drops control bytes 1 to 8 and
 * skips an optional version header. The ok out-parameter separates a read failure from an empty
 * text.
 */
#include "foundation/text/ansi_codec.h"
#include "foundation/crypto/blowfish.h"
#include "foundation/crypto/enciphered_file.h"
#include "tests/common/temp_dir.h"

#include <gtest/gtest.h>

#include <QFileInfo>

using namespace vantix;
using vantix::test::TempDir;

namespace {

// Key and IV texts shared by every case. Saving and reading must use the same pair.
const QString kKey = QStringLiteral("GrefoLamuTisaKep");
const QString kIv = QStringLiteral("TubecNorivHalmex");

} // namespace

TEST(EncipheredFile, LengthFollowsWholeBlocks)
{
    TempDir dir;
    // Empty text gives an empty file, 8 bytes fill one block exactly, and a ninth byte needs a
    // second block, making 16 bytes.
    const std::pair<QString, qint64> cases[] = {
        {QString(), 0}, {QStringLiteral("12345678"), 8}, {QStringLiteral("123456789"), 16}};
    for (const auto &[text, size] : cases) {
        const QString path = dir.filePath("f.enc");
        ASSERT_TRUE(SaveEncryptedText(kKey, kIv, path, text));
        EXPECT_EQ(QFileInfo(path).size(), size) << text.toStdString();
        bool ok = false;
        // The trailing zero fill is removed on reading, so each text comes back at its own length.
        EXPECT_EQ(DecryptFileToText(kKey, kIv, path, &ok), text);
        EXPECT_TRUE(ok);
    }
}

TEST(EncipheredFile, RoundTripKeepsTabsLineBreaksAndAnsiLetters)
{
    TempDir dir;
    const QString text = QStringLiteral("admin\tÅsa Öberg\t€\r\nuser\t2\r\n");
    const QString path = dir.filePath("User.enc");
    ASSERT_TRUE(SaveEncryptedText(kKey, kIv, path, text));
    // The stored bytes differ from the plain ANSI form. Reading still gives back tabs, CR LF and
    // ANSI letters such as Å, Ö and €.
    EXPECT_NE(dir.read("User.enc"), ToAnsi(text));
    EXPECT_EQ(DecryptFileToText(kKey, kIv, path), text);
}

TEST(EncipheredFile, IsPlainCbcWithZeroFill)
{
    TempDir dir;
    const QString path = dir.filePath("f.enc");
    ASSERT_TRUE(SaveEncryptedText(kKey, kIv, path, QStringLiteral("abcdefghij")));
    // A separate TBlowfish in CBC mode with the same key and IV deciphers the file directly. That
    // shows the file has no header, length field or fill beyond zero bytes.
    TBlowfish bf;
    bf.SetCipherMode(TCipherMode::CBC);
    bf.SetKey(kKey);
    bf.SetIV(kIv);
    QByteArray data = dir.read("f.enc");
    ASSERT_EQ(data.size(), 16);
    auto *p = reinterpret_cast<std::uint8_t *>(data.data());
    bf.DecryptBlock(p, p);
    bf.DecryptBlock(p + 8, p + 8);
    // Ten text bytes, then six zero bytes up to the block boundary.
    EXPECT_EQ(data, QByteArray("abcdefghij\0\0\0\0\0\0", 16));
}

TEST(EncipheredFile, ControlBytesOneToEightAreDropped)
{
    TempDir dir;
    const QString path = dir.filePath("f.enc");
    // Bytes 1 and 8 are dropped on reading, while the tab, code 9, is kept.
    ASSERT_TRUE(SaveEncryptedText(kKey, kIv, path, QStringLiteral("a\x01\x08z\tq")));
    EXPECT_EQ(DecryptFileToText(kKey, kIv, path), QStringLiteral("az\tq"));
}

TEST(EncipheredFile, VersionHeaderIsSkipped)
{
    TempDir dir;
    const QString path = dir.filePath("f.enc");
    // The header is a length byte followed by exactly that many letters. It is written ahead of
    // the cipher text as is, and reading recognizes it and skips it.
    const QByteArray header = QByteArray("\x07") + "Version";
    ASSERT_TRUE(EncryptTextToFile(kKey, kIv, path, QStringLiteral("secret text"), header));
    EXPECT_TRUE(dir.read("f.enc").startsWith(header));
    EXPECT_EQ(DecryptFileToText(kKey, kIv, path), QStringLiteral("secret text"));

    // The same length byte before other letters is not a header.
    const QString other = dir.filePath("g.enc");
    ASSERT_TRUE(
        EncryptTextToFile(kKey, kIv, other, QStringLiteral("secret text"), QByteArray("\x07") + "Vxrsion"));
    // With other letters after the same length byte the prefix is not skipped, so the text read
    // back differs.
    EXPECT_NE(DecryptFileToText(kKey, kIv, other), QStringLiteral("secret text"));
}

TEST(EncipheredFile, WrongKeyGivesOtherText)
{
    TempDir dir;
    const QString path = dir.filePath("f.enc");
    ASSERT_TRUE(SaveEncryptedText(kKey, kIv, path, QStringLiteral("the right text")));
    // Deciphering with another key does not give back the text.
    EXPECT_NE(DecryptFileToText(QStringLiteral("other"), kIv, path), QStringLiteral("the right text"));
}

TEST(EncipheredFile, MissingFileAndUnwritableTarget)
{
    TempDir dir;
    bool ok = true;
    // A missing file gives empty text with ok false. An empty file gives empty text with ok true,
    // which is how a caller tells the two apart.
    EXPECT_EQ(DecryptFileToText(kKey, kIv, dir.filePath("absent.enc"), &ok), QString());
    EXPECT_FALSE(ok);
    // Saving does not create missing folders and reports false.
    EXPECT_FALSE(SaveEncryptedText(kKey, kIv, dir.filePath("no/such/folder/f.enc"), QStringLiteral("x")));

    dir.write("empty.enc", {});
    EXPECT_EQ(DecryptFileToText(kKey, kIv, dir.filePath("empty.enc"), &ok), QString());
    EXPECT_TRUE(ok);
}

TEST(EncipheredHex, RoundTripIsUpperCaseHex)
{
    const QString password = QStringLiteral("Lösen;ord 123");
    const QString hex = EncryptTextToHex(kKey, kIv, password);
    // The 13-character password fills two blocks, 16 bytes, written as 32 hex digits.
    ASSERT_EQ(hex.size(), 32);
    EXPECT_EQ(hex, hex.toUpper());
    for (const QChar c : hex)
        EXPECT_TRUE(c.isDigit() || (c >= 'A' && c <= 'F'));
    bool ok = false;
    EXPECT_EQ(DecryptHexToText(kKey, kIv, hex, &ok), password);
    EXPECT_TRUE(ok);
    // Lower-case hex is accepted on reading.
    EXPECT_EQ(DecryptHexToText(kKey, kIv, hex.toLower()), password);
}

TEST(EncipheredHex, TextsThatDoNotComeBackGiveEmpty)
{
    // Texts that would not read back unchanged are refused with an empty result. A byte from 1 to
    // 8 would be dropped, {cr} would turn into a line break, and a character with no ANSI form
    // would be lost. Empty text also gives empty.
    EXPECT_EQ(EncryptTextToHex(kKey, kIv,
                               QStringLiteral("a\x03"
                                              "b")),
              QString());
    EXPECT_EQ(EncryptTextToHex(kKey, kIv, QStringLiteral("line{cr}")), QString());
    EXPECT_EQ(EncryptTextToHex(kKey, kIv, QString::fromUtf8("\u4e2d")), QString());
    EXPECT_EQ(EncryptTextToHex(kKey, kIv, QString()), QString());
}

TEST(EncipheredHex, MarkersBecomeLineBreaks)
{
    // The enciphering side never writes the markers; a text holding them
    // is enciphered directly here.
    const QByteArray cipher = EncipherTextBytes(kKey, kIv, QByteArray("x{cr}{lf}y"));
    // Reading turns {cr} and {lf} into CR and LF. EncipherTextBytes returns raw cipher bytes,
    // which are hex-encoded here by hand.
    EXPECT_EQ(DecryptHexToText(kKey, kIv, QString::fromLatin1(cipher.toHex())), QStringLiteral("x\r\ny"));
}

TEST(EncipheredHex, OddDigitAndBlanks)
{
    // Eight digits fill one block, giving 16 hex digits.
    const QString hex = EncryptTextToHex(kKey, kIv, QStringLiteral("12345678"));
    ASSERT_EQ(hex.size(), 16);
    // A last odd digit is ignored.
    EXPECT_EQ(DecryptHexToText(kKey, kIv, hex + 'F'), QStringLiteral("12345678"));
    // A pair " A" is read as "A": find a text whose first cipher byte is
    // below 16, so that its first pair starts with "0".
    for (int i = 0; i < 256; ++i) {
        // Each eight-digit number makes one block. Among 256 of them, at least one is expected to
        // start with a cipher byte below 16.
        const QByteArray plain = QByteArray::number(10000000 + i);
        const QByteArray cipher = EncipherTextBytes(kKey, kIv, plain);
        if (quint8(cipher[0]) >= 16)
            continue;
        QString spaced = QString::fromLatin1(cipher.toHex().toUpper());
        // The leading 0 of the first pair is replaced by a blank, and the pair must still decode
        // to the same byte.
        spaced[0] = ' ';
        EXPECT_EQ(DecryptHexToText(kKey, kIv, spaced), QString::fromLatin1(plain));
        return;
    }
    FAIL() << "no cipher text starting below 16";
}

TEST(EncipheredHex, NonHexPairFails)
{
    bool ok = true;
    // A pair with a non-hex letter, a pair of two blanks, or "0x" each fail with empty text and ok
    // false.
    EXPECT_EQ(DecryptHexToText(kKey, kIv, QStringLiteral("ABZZ"), &ok), QString());
    EXPECT_FALSE(ok);
    EXPECT_EQ(DecryptHexToText(kKey, kIv, QStringLiteral("AB  "), &ok), QString());
    EXPECT_FALSE(ok);
    EXPECT_EQ(DecryptHexToText(kKey, kIv, QStringLiteral("0x"), &ok), QString());
    EXPECT_FALSE(ok);
}
