/*
 * Checks the TBlowfish block cipher against fixed known-answer vectors in ECB, CBC, CFB and OFB
 * modes, and pins down its key and IV handling and its result codes. Tests drive the cipher
 * through run(), which enciphers or deciphers a buffer in place, one 8-byte block at a time. In
 * chained modes the state therefore carries across the blocks of one call and across calls on the
 * same object. The process-wide shared instance is compared with a private CBC object set up the
 * same way.
 */
#include "foundation/crypto/blowfish.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vantix;

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Works on a copy and passes each whole 8-byte block as both source and destination. Each block
// call must return 0.
QByteArray run(TBlowfish &bf, const QByteArray &input, bool encrypt)
{
    QByteArray out = input;
    auto *p = reinterpret_cast<std::uint8_t *>(out.data());
    // The pos + 8 <= size test stops before a short tail, which is left unchanged. A 10-byte input
    // has only bytes 0 to 7 processed.
    for (qsizetype pos = 0; pos + 8 <= out.size(); pos += 8) {
        const int rc = encrypt ? bf.EncryptBlock(p + pos, p + pos) : bf.DecryptBlock(p + pos, p + pos);
        EXPECT_EQ(rc, 0);
    }
    return out;
}

} // namespace

struct EcbVector
{
    const char *key;
    const char *plain;
    const char *cipher;
};

// Gives gtest a readable label for a failing parameter instead of raw struct bytes.
void PrintTo(const EcbVector &v, std::ostream *os)
{
    *os << v.key << '/' << v.plain;
}

class BlowfishEcb : public testing::TestWithParam<EcbVector>
{
};

TEST_P(BlowfishEcb, MatchesPublishedVector)
{
    const EcbVector &v = GetParam();
    TBlowfish bf;
    // The key is given as raw bytes after hex decoding, and 0 means it was accepted. Each vector
    // is checked both ways: plain to cipher, then cipher back to plain.
    ASSERT_EQ(bf.SetKey(hex(v.key)), 0);
    EXPECT_EQ(run(bf, hex(v.plain), true).toHex().toUpper(), QByteArray(v.cipher));
    EXPECT_EQ(run(bf, hex(v.cipher), false).toHex().toUpper(), QByteArray(v.plain));
}

// Each instance is named after its hex key, which contains only letters and digits and so is a
// valid gtest name.
INSTANTIATE_TEST_SUITE_P(
    Vectors, BlowfishEcb,
    testing::Values(EcbVector{"0000000000000000", "0000000000000000", "4EF997456198DD78"},
                    EcbVector{"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
                    EcbVector{"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
                    EcbVector{"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
                    EcbVector{"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
                    EcbVector{"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"}),
    [](const testing::TestParamInfo<EcbVector> &info) { return std::string("Key") + info.param.key; });

// The published chained-mode vector: key, IV and "7654321 Now is the time for "
// with its terminating zero, zero-filled to 32 bytes.
struct ChainedVector
{
    // Chooses the mode for both objects and, through ChainedName, the test's name.
    TCipherMode mode;
    const char *cipher; // first 24 bytes for the stream modes
};

void PrintTo(const ChainedVector &v, std::ostream *os)
{
    *os << int(v.mode);
}

class BlowfishChained : public testing::TestWithParam<ChainedVector>
{
};

std::string ChainedName(const testing::TestParamInfo<ChainedVector> &info)
{
    // Indexed by the enum's integer value, so this list must follow TCipherMode's order. ECB keeps
    // slot 0 even though no chained vector uses it.
    static const char *const names[] = {"ECB", "CBC", "CFB", "OFB"};
    return names[int(info.param.mode)];
}

TEST_P(BlowfishChained, MatchesPublishedVectorAndRoundTrips)
{
    const ChainedVector &v = GetParam();
    const QByteArray key = hex("0123456789ABCDEFF0E1D2C3B4A59687");
    const QByteArray iv = hex("FEDCBA9876543210");
    // The terminating zero is appended before the zero fill to 32 bytes. That makes exactly four
    // blocks, so run() leaves no tail.
    QByteArray plain("7654321 Now is the time for ");
    plain.append('\0');
    plain.resize(32, '\0');
    const QByteArray expected = hex(v.cipher);

    TBlowfish enc;
    enc.SetCipherMode(v.mode);
    enc.SetKey(key);
    enc.SetIV(iv);
    const QByteArray cipher = run(enc, plain, true);
    // Only the first expected.size() bytes are compared. The CBC vector holds all 32 bytes, while
    // the stream-mode vectors hold 24.
    EXPECT_EQ(cipher.left(expected.size()).toHex().toUpper(), expected.toHex().toUpper());

    // A fresh object with the same key and IV does the deciphering, because enc's chaining state
    // has already moved past the message.
    TBlowfish dec;
    dec.SetCipherMode(v.mode);
    dec.SetKey(key);
    dec.SetIV(iv);
    EXPECT_EQ(run(dec, cipher, false), plain);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, BlowfishChained,
    testing::Values(ChainedVector{TCipherMode::CBC,
                                  "6B77B4D63006DEE605B156E27403979358DEB9E7154616D959F1652BD5FF92CC"},
                    ChainedVector{TCipherMode::CFB, "E73214A2822139CAF26ECF6D2EB9E76E3DA3DE04D1517200"},
                    ChainedVector{TCipherMode::OFB, "E73214A2822139CA62B343CC5B65587310DD908D0C241B22"}),
    ChainedName);

TEST(Blowfish, KeyBytesAfterTheSeventySecondAreIgnored)
{
    // An 80-byte key of repeating A to Z. Comparing its prefixes shows where key bytes stop having
    // any effect.
    QByteArray key80;
    for (int i = 0; i < 80; ++i)
        key80.append(char('A' + i % 26));
    const QByteArray block("8 bytes!");
    auto encrypt = [&](const QByteArray &key) {
        TBlowfish bf;
        bf.SetKey(key);
        return run(bf, block, true);
    };
    // Bytes past the 72nd change nothing, while the 72nd byte itself does.
    EXPECT_EQ(encrypt(key80), encrypt(key80.left(72)));
    EXPECT_NE(encrypt(key80.left(72)), encrypt(key80.left(71)));
    // No limit at 56 bytes.
    EXPECT_NE(encrypt(key80.left(60)), encrypt(key80.left(56)));
}

TEST(Blowfish, ShortKeysWork)
{
    TBlowfish bf;
    // A one-character key is accepted, and the block still changes and round-trips.
    EXPECT_EQ(bf.SetKey(QStringLiteral("k")), 0);
    const QByteArray cipher = run(bf, QByteArray("abcdefgh"), true);
    EXPECT_NE(cipher, QByteArray("abcdefgh"));
    EXPECT_EQ(run(bf, cipher, false), QByteArray("abcdefgh"));
}

TEST(Blowfish, ResultCodes)
{
    std::uint8_t block[8] = {};
    TBlowfish bf;
    // A new object starts in ECB mode with no key, and block calls return -1 until a key is set.
    EXPECT_EQ(bf.CipherMode(), TCipherMode::ECB);
    EXPECT_EQ(bf.EncryptBlock(block, block), -1);
    EXPECT_EQ(bf.DecryptBlock(block, block), -1);

    // An empty key is refused with -2 and does not count as having a key.
    EXPECT_EQ(bf.SetKey(QString()), -2);
    EXPECT_EQ(bf.EncryptBlock(block, block), -1); // still no key

    EXPECT_EQ(bf.SetKey(QStringLiteral("first key")), 0);
    bf.SetCipherMode(TCipherMode::CBC);
    // CBC with a key but no IV gives -4, so chained modes need SetIV before the first block.
    EXPECT_EQ(bf.EncryptBlock(block, block), -4);
    bf.SetIV(QString()); // an empty IV still counts as set
    EXPECT_EQ(bf.EncryptBlock(block, block), 0);
}

TEST(Blowfish, EmptyKeyKeepsThePreviousKey)
{
    const QByteArray plain("12345678");
    TBlowfish a;
    a.SetKey(QStringLiteral("first key"));
    const QByteArray before = run(a, plain, true);
    // The refused empty key leaves the earlier key schedule in place, so the same block still
    // enciphers to the same bytes.
    EXPECT_EQ(a.SetKey(QString()), -2);
    EXPECT_EQ(run(a, plain, true), before);
}

TEST(Blowfish, IvTextFoldsByXor)
{
    // "ABCDEFGHIJ" folds to "ABCDEFGH" with I and J xored into bytes 0 and 1.
    QByteArray folded("ABCDEFGH");
    folded[0] = char('A' ^ 'I');
    folded[1] = char('B' ^ 'J');
    const QByteArray plain("sixteen bytes...");
    auto cbc = [&](const QByteArray &iv) {
        TBlowfish bf;
        bf.SetCipherMode(TCipherMode::CBC);
        bf.SetKey(QStringLiteral("key"));
        bf.SetIV(iv);
        return run(bf, plain, true);
    };
    EXPECT_EQ(cbc("ABCDEFGHIJ"), cbc(folded));
    // Dropping the extra IV bytes instead of folding them gives other cipher text, so the tail
    // does count. An empty IV acts like eight zero bytes.
    EXPECT_NE(cbc("ABCDEFGHIJ"), cbc("ABCDEFGH"));
    EXPECT_EQ(cbc(QByteArray()), cbc(QByteArray(8, '\0')));
}

TEST(Blowfish, SetIvStartsANewMessage)
{
    // In CBC each block chains into the next call, so the same block enciphers differently the
    // second time. SetIV restarts the chain and reproduces the first result.
    TBlowfish bf;
    bf.SetCipherMode(TCipherMode::CBC);
    bf.SetKey(QStringLiteral("key"));
    bf.SetIV(QStringLiteral("iv"));
    const QByteArray first = run(bf, QByteArray("abcdefgh"), true);
    const QByteArray chained = run(bf, QByteArray("abcdefgh"), true);
    EXPECT_NE(first, chained);
    bf.SetIV(QStringLiteral("iv"));
    EXPECT_EQ(run(bf, QByteArray("abcdefgh"), true), first);
}

TEST(Blowfish, SharedInstanceIsCbc)
{
    const QByteArray key("shared key");
    // The shared instance is process-wide state reached through free functions. The IV is set
    // again before deciphering because encryption left the chain advanced.
    SharedBlowfishSetKey(key);
    SharedBlowfishSetIV("iv");
    QByteArray block("abcdefghABCDEFGH");
    auto *p = reinterpret_cast<std::uint8_t *>(block.data());
    ASSERT_EQ(SharedBlowfishEncryptBlock(p, p), 0);
    ASSERT_EQ(SharedBlowfishEncryptBlock(p + 8, p + 8), 0);

    TBlowfish own;
    own.SetCipherMode(TCipherMode::CBC);
    own.SetKey(key);
    own.SetIV(QByteArray("iv"));
    // A private CBC object with the same key and IV gives the same 16 bytes, which shows that the
    // shared instance runs in CBC mode.
    EXPECT_EQ(run(own, QByteArray("abcdefghABCDEFGH"), true), block);

    SharedBlowfishSetIV("iv");
    ASSERT_EQ(SharedBlowfishDecryptBlock(p, p), 0);
    ASSERT_EQ(SharedBlowfishDecryptBlock(p + 8, p + 8), 0);
    EXPECT_EQ(block, QByteArray("abcdefghABCDEFGH"));
}
