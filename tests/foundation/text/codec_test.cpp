/*
 * Tests FromAnsi and ToAnsi, the conversion between bytes and text in the Windows-1252 code page,
 * together with IsAnsiRepresentable.
 */
#include "foundation/text/ansi_codec.h"

#include <gtest/gtest.h>

using namespace vantix;

TEST(AnsiCodec, EveryByteRoundTrips)
{
    QByteArray all;
    // All 256 byte values, including those with no Windows-1252 character, must map to one
    // character each and back again.
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = FromAnsi(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(ToAnsi(text), all);
}

TEST(AnsiCodec, HighRangeIsWindows1252NotLatin1)
{
    EXPECT_EQ(FromAnsi(QByteArray("\x80")), QString(QChar(0x20AC)));
    EXPECT_EQ(FromAnsi(QByteArray("\x9F")), QString(QChar(0x0178)));
    // A byte with no Windows-1252 character maps to the code point of the same value, which is
    // what lets every byte round-trip.
    EXPECT_EQ(FromAnsi(QByteArray("\x81")), QString(QChar(0x0081)));
    EXPECT_EQ(ToAnsi(QString(QChar(0x20AC))), QByteArray("\x80"));
    EXPECT_EQ(ToAnsi(QStringLiteral("ÅÄÖåäö")), QByteArray("\xC5\xC4\xD6\xE5\xE4\xF6"));
}

TEST(AnsiCodec, MarkerBytesAreTheirLatinChars)
{
    EXPECT_EQ(FromAnsi(QByteArray("\xFD\xFE\xFF")), QString() + kMarkFD + kMarkFE + kMarkFF);
}

TEST(AnsiCodec, CharsOutsideTheCodePageBecomeQuestionMarks)
{
    // A character outside the code page becomes "?", and the characters around it are kept.
    EXPECT_EQ(ToAnsi(QString::fromUtf8("a\u4e2db")), QByteArray("a?b"));
    EXPECT_FALSE(IsAnsiRepresentable(QString::fromUtf8("\u4e2d")));
    EXPECT_TRUE(IsAnsiRepresentable(QString::fromUtf8("€åÿ")));
}
