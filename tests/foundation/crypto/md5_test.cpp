/*
 * Checks the MD5 helpers. MD5OfText is compared against fixed lower-case hex digests, and text is
 * hashed as its Windows-1252 bytes. A running digest is built from pieces with RunningMD5Start,
 * RunningMD5Add and RunningMD5Finish. It is shared state, so Start must come first, and calling it
 * again discards earlier input.
 */
#include "foundation/crypto/md5.h"

#include <gtest/gtest.h>

using namespace vantix;

TEST(MD5, Rfc1321Vectors)
{
    const std::pair<const char *, const char *> vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // Each vector text is read as Latin-1, so every character is one byte.
    for (const auto &[text, digest] : vectors)
        EXPECT_EQ(MD5OfText(QString::fromLatin1(text)), QString::fromLatin1(digest)) << text;
}

TEST(MD5, TextIsDigestedAsWindows1252)
{
    // The digest of the text equals the digest of its two Windows-1252 bytes, not of its UTF-8
    // form.
    EXPECT_EQ(MD5OfText(QStringLiteral("å€")), MD5OfBytes(QByteArray("\xE5\x80")));
}

TEST(MD5, RunningDigestMatchesOneShot)
{
    // Feeding two pieces gives the same digest as the whole text in one go.
    RunningMD5Start();
    RunningMD5Add("message ", 8);
    RunningMD5Add("digest", 6);
    EXPECT_EQ(RunningMD5Finish(), QStringLiteral("f96b697d7cb7938d525a2f31aaf161d0"));
    // A new start forgets what came before.
    RunningMD5Start();
    RunningMD5Add("a", 1);
    RunningMD5Start();
    RunningMD5Add("abc", 3);
    EXPECT_EQ(RunningMD5Finish(), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
}
