/*
 * Checks the stored password field: HashPassword builds a prefix, an iteration count, a salt and a
 * digest separated by dollar signs, and PasswordMatches verifies a typed password at the count the
 * field stores. A field that looks like a digest but does not parse, or whose count lies outside
 * the allowed range, is damaged and never matches, and refusing it costs none of its count's work.
 * Empty fields and plain passwords of older files are compared exactly, and StoredPasswordField
 * hashes only plain ones.
 */
#include "app/users/password_hash.h"
#include "tests/common/resource_use.h"

#include <gtest/gtest.h>

using namespace vantix::app;

namespace {

// Keeps these tests quick; only TheDefaultDigestIsSlow hashes at the default count.
constexpr int kFast = 1000; // the stored count is what verifying uses

TEST(PasswordHash, ADigestAcceptsItsPasswordOnly)
{
    const QString field = HashPassword("Hemligt ord åäö", kFast);
    EXPECT_TRUE(field.startsWith(kPasswordHashPrefix));
    EXPECT_TRUE(field.startsWith(QString(kPasswordHashPrefix) + "1000$"));
    EXPECT_TRUE(IsPasswordHash(field));
    EXPECT_FALSE(field.contains("Hemligt"));
    EXPECT_TRUE(PasswordMatches(field, "Hemligt ord åäö"));
    // Case, a missing word, the empty string and a trailing space must each fail.
    for (const QString wrong : {"hemligt ord åäö", "Hemligt ord", "", "Hemligt ord åäö "})
        EXPECT_FALSE(PasswordMatches(field, wrong)) << qPrintable(wrong);
}

TEST(PasswordHash, EachDigestHasItsOwnSalt)
{
    const QString a = HashPassword("same", kFast);
    const QString b = HashPassword("same", kFast);
    // Two fields of the same password differ, yet each verifies it.
    EXPECT_NE(a, b);
    EXPECT_TRUE(PasswordMatches(a, "same"));
    EXPECT_TRUE(PasswordMatches(b, "same"));
}

TEST(PasswordHash, TheDefaultDigestIsSlow)
{
    const QString field = HashPassword("x");
    EXPECT_TRUE(field.startsWith(QString(kPasswordHashPrefix) + QString::number(kPasswordHashIterations) + "$"));
    EXPECT_GE(kPasswordHashIterations, 600000);
    EXPECT_TRUE(PasswordMatches(field, "x"));
}

TEST(PasswordHash, EmptyPasswordsStayEmptyAndPlainOnesAreComparedExactly)
{
    // An empty password stays an empty field, which only the empty password matches.
    EXPECT_EQ(HashPassword(""), "");
    EXPECT_TRUE(PasswordMatches("", ""));
    EXPECT_FALSE(PasswordMatches("", "x"));
    // An older file's plain password.
    EXPECT_TRUE(PasswordMatches("Abc1", "Abc1"));
    EXPECT_FALSE(PasswordMatches("Abc1", "abc1"));
    EXPECT_FALSE(PasswordMatches("Abc1", ""));
}

TEST(PasswordHash, DamagedDigestsAndSystemAccountsNeverMatch)
{
    const QString field = HashPassword("pw", kFast);
    // In order: the bare prefix, a count that is no number, a zero count, a count far too large, a
    // salt of bad characters, a cut digest and an extra part.
    const QString damaged[] = {
        QString(kPasswordHashPrefix),
        QString(kPasswordHashPrefix) + "x$AAAA$AAAA",
        QString(kPasswordHashPrefix) + "0$AAAA$AAAA",
        QString(kPasswordHashPrefix) + "999999999999$AAAA$AAAA",
        QString(kPasswordHashPrefix) + "1000$!!$AAAA",
        field.left(field.size() - 4),
        field + "$extra",
    };
    for (const QString &d : damaged) {
        EXPECT_FALSE(IsPasswordHash(d)) << qPrintable(d);
        EXPECT_FALSE(PasswordMatches(d, "pw")) << qPrintable(d);
        // Matching a field against itself shows a damaged field is never taken as a plain
        // password.
        EXPECT_FALSE(PasswordMatches(d, d)) << qPrintable(d);
    }
    EXPECT_TRUE(IsSystemAccountField(kSystemAccountMarker));
    // The marker matches nothing, neither itself nor the empty password.
    EXPECT_FALSE(PasswordMatches(kSystemAccountMarker, kSystemAccountMarker));
    EXPECT_FALSE(PasswordMatches(kSystemAccountMarker, ""));
}

// A stored count is honoured only within a bounded factor of the
// program's own: a crafted 100,000,000 took 75 s per login check.
TEST(PasswordHash, StoredCountsOutsideTheRangeAreDamagedEntriesCheckedAtOnce)
{
    const QString field = HashPassword("pw", kFast);
    // sizeof counts the prefix's terminating null, so the search starts right after the prefix and
    // finds the dollar after the count: for prefix + 1000$S$D, rest is $S$D.
    const QString rest = field.mid(field.indexOf("$", qsizetype(sizeof kPasswordHashPrefix) - 1));
    struct Case
    {
        qint64 count;
        bool readable;
    };
    const Case cases[] = {
        {100000000, false},
        {qint64(kMaxPasswordHashIterations) + 1, false},
        {2147483647, false},
        {kMinPasswordHashIterations - 1, false},
        {1, false},
        {0, false},
        {-600000, false},
        {kMaxPasswordHashIterations, true},
        {kPasswordHashIterations, true},
        {kMinPasswordHashIterations, true},
    };
    for (const Case &c : cases) {
        // The same salt and digest under another count, so only the count decides the case.
        const QString stored = QString(kPasswordHashPrefix) + QString::number(c.count) + rest;
        EXPECT_EQ(IsPasswordHash(stored), c.readable) << c.count;
        // Each case is exactly one of readable or damaged.
        EXPECT_EQ(IsDamagedPasswordHash(stored), !c.readable) << c.count;
        if (!c.readable) {
            // Processor time, which a loaded machine leaves as it is for a
            // refusal (none) but not the wall time; one past the greatest
            // count, worked through, takes almost two seconds.
            const vantix::test::ResourceUse use;
            EXPECT_FALSE(PasswordMatches(stored, "pw")) << c.count;
            EXPECT_LT(use.cpuMs(), 1000) << c.count;
        }
    }
    EXPECT_TRUE(PasswordMatches(field, "pw")); // the same digest at its own count
    // None of these is damaged: empty, plain and marker fields are no digest at all, and field is
    // a good one.
    for (const QString &notDigest : {QString(), QString("plain"), QString(kSystemAccountMarker), field})
        EXPECT_FALSE(IsDamagedPasswordHash(notDigest)) << qPrintable(notDigest);
}

TEST(PasswordHash, OnlyPlainPasswordsAreHashedForStorage)
{
    const QString digest = HashPassword("pw", kFast);
    // A digest is kept as it is, not hashed again, and so are the empty field and the marker.
    EXPECT_EQ(StoredPasswordField(digest, kFast), digest);
    EXPECT_EQ(StoredPasswordField("", kFast), "");
    EXPECT_EQ(StoredPasswordField(kSystemAccountMarker, kFast), kSystemAccountMarker);
    const QString stored = StoredPasswordField("plain", kFast);
    EXPECT_TRUE(IsPasswordHash(stored));
    EXPECT_TRUE(PasswordMatches(stored, "plain"));
}

} // namespace
