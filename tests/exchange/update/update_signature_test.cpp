/*
 * Tests the update signature check on byte arrays and on files. In the first test both checks get
 * the same table of cases. Each case's data and signature are written to the same two file names
 * in one temporary folder, so the file check must give the same answer as the in-memory check. The
 * second test runs the release shell script through bash to make a key, sign two files and refuse
 * a second keygen, then checks the script's output with the verifier. It is skipped when openssl
 * is not on the path.
 */
#include "exchange/update/update_signature.h"
#include "tests/common/temp_dir.h"
#include "tests/exchange/update/test_signing.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace vantix::exchange;
using vantix::test::TempDir;
using vantix::test::TestPublicKey;

TEST(UpdateSignature, OnlyTheSignatureOfTheSameBytesUnderTheTrustedKeyVerifies)
{
    const QByteArray data = "#!/bin/sh\necho update\n";
    const QByteArray good = vantix::test::SignWithTestKey(data);
    QByteArray flipped = good;
    // Flipping the lowest bit of one byte keeps the signature's length, but it no longer matches
    // the data.
    flipped[10] = char(flipped[10] ^ 1);
    struct Case
    {
        const char *what;
        QByteArray data;
        QByteArray signature;
        QByteArray key;
        bool valid;
    };
    // The table includes a good signature checked against the key built into the program, which
    // must fail. It also includes a signature cut to 63 bytes and a key cut to 31 bytes. An empty
    // file signed with the test key must pass.
    const Case cases[] = {
        {"signed", data, good, TestPublicKey(), true},
        {"tampered file", data + ' ', good, TestPublicKey(), false},
        {"tampered signature", data, flipped, TestPublicKey(), false},
        {"other signer", data, vantix::test::SignWithOtherKey(data), TestPublicKey(), false},
        {"the program's key", data, good, ProgramUpdatePublicKey(), false},
        {"short signature", data, good.left(63), TestPublicKey(), false},
        {"no signature", data, {}, TestPublicKey(), false},
        {"short key", data, good, TestPublicKey().left(31), false},
        {"empty file", {}, vantix::test::SignWithTestKey({}), TestPublicKey(), true},
    };
    TempDir dir;
    for (const Case &c : cases) {
        EXPECT_EQ(VerifyUpdateSignature(c.data, c.signature, c.key), c.valid) << c.what;
        // Each round overwrites f and f.sig, so the file check sees exactly the bytes the
        // in-memory check got.
        dir.write("f", c.data);
        dir.write("f.sig", c.signature);
        EXPECT_EQ(VerifyUpdateFile(dir.filePath("f"), dir.filePath("f.sig"), c.key), c.valid) << c.what;
    }
    dir.write("f", data);
    // A valid signature followed by extra bytes is refused, so the signature file must hold the
    // signature and nothing else.
    dir.write("f.sig", good + "trailing");
    EXPECT_FALSE(VerifyUpdateFile(dir.filePath("f"), dir.filePath("f.sig"), TestPublicKey()));
    // A missing signature file or a missing data file gives false.
    EXPECT_FALSE(VerifyUpdateFile(dir.filePath("f"), dir.filePath("none.sig"), TestPublicKey()));
    EXPECT_FALSE(VerifyUpdateFile(dir.filePath("none"), dir.filePath("f.sig"), TestPublicKey()));
    // The key built into the program must have the size the verifier takes.
    EXPECT_EQ(ProgramUpdatePublicKey().size(), kUpdatePublicKeySize);
}

// The release script signs with openssl; the program verifies with nettle.
TEST(UpdateSignature, FilesSignedByTheReleaseScriptVerify)
{
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        GTEST_SKIP() << "openssl is not installed";
    TempDir dir;
    const QString script = QStringLiteral(VANTIX_SOURCE_DIR "/scripts/update_signing.sh");
    // Runs the script with the given arguments and returns its standard output. It fails the test
    // if the script takes longer than 20 seconds or exits with a non-zero code.
    const auto run = [&](const QStringList &arguments) {
        QProcess p;
        p.start(QStringLiteral("bash"), QStringList{script} + arguments);
        EXPECT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return p.readAllStandardOutput();
    };
    const QString key = dir.filePath("release.pem");
    // keygen prints the public key as hex on the first line of its output.
    const QByteArray publicHex = run({QStringLiteral("keygen"), key}).split('\n').value(0);
    // The private key file must have neither the group-read nor the other-read permission.
    EXPECT_EQ(QFileInfo(key).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    const QByteArray publicKey = QByteArray::fromHex(publicHex);
    ASSERT_EQ(publicKey.size(), kUpdatePublicKeySize);
    EXPECT_EQ(run({QStringLiteral("public"), key}).split('\n').value(0), publicHex);

    // Builds 200000 bytes of a varying pattern, so the signed file is large and its bytes are not
    // all the same.
    QByteArray big(200000, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i * 13 + (i >> 9));
    const QString file = dir.write("auto_vantix.run", big);
    const QString other = dir.write("1234 Layout.kvb", "layout");
    // One sign call with two files writes a .sig file next to each of them.
    run({QStringLiteral("sign"), key, file, other});
    EXPECT_EQ(dir.read("auto_vantix.run.sig").size(), kUpdateSignatureSize);
    EXPECT_TRUE(VerifyUpdateFile(file, file + ".sig", publicKey));
    EXPECT_TRUE(VerifyUpdateFile(other, other + ".sig", publicKey));
    // The signature of the other file must not verify this one.
    EXPECT_FALSE(VerifyUpdateFile(file, other + ".sig", publicKey));
    EXPECT_FALSE(VerifyUpdateFile(file, file + ".sig", ProgramUpdatePublicKey()));

    // keygen never overwrites a key.
    const QByteArray keyBytes = dir.read("release.pem");
    QProcess again;
    again.start(QStringLiteral("bash"), {script, QStringLiteral("keygen"), key});
    ASSERT_TRUE(again.waitForFinished(20000));
    // Here a non-zero exit is expected, which run would report as a failure, so QProcess is used
    // directly.
    EXPECT_NE(again.exitCode(), 0);
    EXPECT_EQ(dir.read("release.pem"), keyBytes);
}
