/*
 * Tests ExpandPlaceholders, which replaces {name} with the value of that name taken from a
 * property string of TAB-ended name=value items, and ApplyValueFormat, which applies the format
 * written inside a placeholder. A value put in is expanded again, with limits set by
 * kPlaceholderMaxDepth on nesting and kPlaceholderMaxSubstitutions on the size of the result.
 * ExpandPlaceholdersWith takes a lookup function in place of the property string. The date cases
 * pin the locale and the current time through ScopedFormat.
 */
#include "foundation/format_settings.h"
#include "foundation/text/placeholders.h"


#include <QMap>
#include <gtest/gtest.h>

using namespace vantix;

namespace {

// The fixed current time that ScopedFormat pins for the date cases.
const QDateTime kPlaceholderToday(QDate(2024, 6, 10), QTime(14, 7, 3));

// Ends every item with a TAB, including the last, as the property string readers expect.
QString props(std::initializer_list<const char *> items)
{
    QString out;
    for (const char *item : items)
        out += QString::fromUtf8(item) + '\t';
    return out;
}

struct FormatCase
{
    const char *format;
    const char *value;
    const char *expected;
};

void expectFormats(std::initializer_list<FormatCase> cases)
{
    for (const auto &c : cases) {
        EXPECT_EQ(ApplyValueFormat(QString::fromUtf8(c.format), QString::fromUtf8(c.value)),
                  QString::fromUtf8(c.expected))
            << "format '" << c.format << "' value '" << c.value << "'";
    }
}

} // namespace

TEST(Placeholders, ExpandsNamesAndFormats)
{
    ScopedFormat pin(FormatSettings::Swedish(), kPlaceholderToday);
    const QString p = props({"name=Eva", "Born=2024-05-17", "Num=42", "ålder=30"});
    EXPECT_EQ(ExpandPlaceholders("Name is {name}.", p), "Name is Eva.");
    EXPECT_EQ(ExpandPlaceholders("Name is {missing}.", p), "Name is .");
    // The format is the text after "]"; the text between the brackets ("DB") is not used as a
    // format.
    EXPECT_EQ(ExpandPlaceholders("{Born[DB]Date|yyyy}", p), "2024");
    // A format written inside the brackets is not applied, so the raw value comes back.
    EXPECT_EQ(ExpandPlaceholders("{Born[Date|yyyy]}", p), "2024-05-17");
    EXPECT_EQ(ExpandPlaceholders("{Num[]5}", p), "00042");
    // With no "]", the text after "[" is the format.
    EXPECT_EQ(ExpandPlaceholders("{Num[5}", p), "00042");
    // Names match ignoring case, including Å.
    EXPECT_EQ(ExpandPlaceholders("{ÅLDER} år", p), "30 år");
    // An empty name or a blank name expands to nothing.
    EXPECT_EQ(ExpandPlaceholders("{}x{ }", p), "x");
    // A brace with no closing brace drops the rest of the text.
    EXPECT_EQ(ExpandPlaceholders("Abc {x", p), "Abc ");
    EXPECT_EQ(ExpandPlaceholders("no braces } here", p), "no braces } here");
    EXPECT_EQ(ExpandPlaceholders("{name}{name}", p), "EvaEva");
    // Missing values are formatted too.
    EXPECT_EQ(ExpandPlaceholders("#{missing[]3}", p), "#000");
    EXPECT_EQ(ExpandPlaceholders("{Born[]Date|yyyy}", p), "2024");
}

TEST(Placeholders, ValuesAreExpandedAgain)
{
    const QString chained = props({"A={B}", "B={C} x", "C=c"});
    EXPECT_EQ(ExpandPlaceholders("[{A}]", chained), "[c x]");
    // A value may open a placeholder that the text after it closes.
    EXPECT_EQ(ExpandPlaceholders("{A}}", props({"A={B", "B=b"})), "b");
}

TEST(Placeholders, SelfReferenceEnds)
{
    // Each level adds one "y" until the depth limit; the innermost {A} is dropped, leaving exactly
    // kPlaceholderMaxDepth y's.
    EXPECT_EQ(ExpandPlaceholders("{A}", props({"A={A}y"})), QString(kPlaceholderMaxDepth, 'y'));
    // Two names that refer to each other expand to nothing.
    EXPECT_EQ(ExpandPlaceholders("<{A}>", props({"A={B}", "B={A}"})), "<>");
    // Branching self-reference stops at the substitution bound.
    const QString wide = ExpandPlaceholders("{A}", props({"A=.{A}{A}{A}{A}{A}{A}{A}{A}"}));
    EXPECT_FALSE(wide.contains('{'));
    EXPECT_LE(wide.size(), kPlaceholderMaxSubstitutions);
    // A deep chain within the bound resolves fully.
    EXPECT_EQ(ExpandPlaceholders("{L1}", props({"L1={L2}", "L2={L3}", "L3={L4}", "L4=end"})), "end");
}

// Values from a lookup may hold what a property string cannot: a TAB, a
// line break, "=".
TEST(Placeholders, ValuesMayComeFromALookup)
{
    // The value of Ref holds two placeholders, and both are expanded from the same lookup.
    const QMap<QString, QString> values{{"Name", "a\tb=c\r\nd"}, {"Ref", "{Name} {Nr}"}, {"Nr", "7"}};
    const auto lookup = [&](const QString &name) { return values.value(name); };
    EXPECT_EQ(ExpandPlaceholdersWith("<{Ref}>", lookup), "<a\tb=c\r\nd 7>");
    // A name the lookup does not know expands to nothing.
    EXPECT_EQ(ExpandPlaceholdersWith("{Nr[]3}{Missing}", lookup), "007");
}

TEST(ValueFormat, Widths)
{
    // A plain width pads digits on the left with zeros and other text with spaces, and cuts longer
    // text keeping its left part; "-" keeps the right part, "+" the left part, and 0 gives empty.
    // For example "-42" padded to width 5 gives "00-42".
    expectFormats({
        {"", "abc", "abc"},
        {"5", "42", "00042"},
        {"5", "", "00000"},
        {"5", "AB", "   AB"},
        {"5", "ABCDEFG", "ABCDE"},
        {"-5", "ABCDEFG", "CDEFG"},
        {"+3", "ABCDEFG", "ABC"},
        {"0", "ABC", ""},
        {"5", "-42", "00-42"},
        {"3", "ABC", "ABC"},
        // Lone signs and widths beyond 32 bits leave the value alone.
        {"+", "abc", "abc"},
        {"-", "abc", "abc"},
        {"99999999999", "abc", "abc"},
        {"x5", "abc", "abc"},
        {"5 ", "abc", "abc"},
    });
}

TEST(ValueFormat, Substrings)
{
    // Formats of the form start,length use a 1-based start. A negative start counts back from the
    // end and reads backwards from there, and 0 as length means up to the end in that direction:
    // -2,0 on ABCDEF gives ABCDE. A start of "*" takes the rightmost characters and pads them as a
    // width does, and "*,*" leaves the value alone.
    expectFormats({
        {"2,3", "ABCDEF", "BCD"},
        {"-1,3", "ABCDEF", "DEF"},
        {"1,-3", "ABCDEF", "DEF"},
        {"*,2", "ABCDEF", "EF"},
        {"3,0", "ABCDEF", "CDEF"},
        {"-2,0", "ABCDEF", "ABCDE"},
        {"-2,2", "ABCDEF", "DE"},
        {"10,2", "ABC", ""},
        {"*,8", "ABC", "     ABC"},
        {"*,5", "42", "00042"},
        {"*,*", "ABC", "ABC"},
        {"x,3", "ABC", "ABC"},
        {"1,y", "ABC", "ABC"},
        {"99999999999,1", "ABC", "ABC"},
    });
}

TEST(ValueFormat, Replacements)
{
    // After the substring, "&old,new" replaces text, with the first comma splitting old from new.
    // The replacement repeats until the old text no longer occurs: a----b becomes a--b and then
    // a-b. It is not applied with "*,*", and a missing new part leaves the value unchanged.
    expectFormats({
        {"1,0&-,/", "2024-05-17", "2024/05/17"},
        {"*,*&-,/", "2024-05-17", "2024-05-17"},
        {"1,0&.,,", "1.234.5", "1,234,5"},
        {"1,0&--,-", "a----b", "a-b"},
        {"1,0&--,-", "a-----b", "a-b"},
        {"2,3&B,", "ABCDEF", "CD"},
        {"1,0&x", "axb", "axb"},
        {"1,0&x,X", "axbxc", "aXbXc"},
        // New text holding the old one: one pass, so that it ends.
        {"1,0&.,..", "a.b.c", "a..b..c"},
        {"1,0&a,ba", "aa", "baba"},
    });
}

TEST(ValueFormat, DatesSwedish)
{
    ScopedFormat pin(FormatSettings::Swedish(), kPlaceholderToday);
    // Name case follows the pattern letters: Mmmm gives a capital first letter, MMMM all capitals,
    // mmmm lower case. DD is the padded day number while DDDD is the weekday, "nn" is minutes, and
    // "/" takes the locale's date separator. A value that is not a date gives an empty string.
    expectFormats({
        {"Date|yyyy", "2024-05-17", "2024"},
        {"DATE|yyyy", "2024-05-17", "2024"},
        {"Date|long", "2024-05-17", "den 17 maj 2024"},
        {"Date|LONG", "2024-05-17", "den 17 maj 2024"},
        {"Date|d Mmmm yyyy", "2024-05-17", "17 Maj 2024"},
        {"Date|d MMMM yyyy", "2024-05-17", "17 MAJ 2024"},
        {"Date|d mmmm yyyy", "2024-05-17", "17 maj 2024"},
        {"Date|d Mmm", "2024-08-17", "17 Aug"},
        {"Date|d MMM", "2024-08-17", "17 AUG"},
        {"Date|MMMM", "2024-08-17", "AUGUSTI"},
        {"Date|Dddd d mmmm", "2024-05-17", "Fredag 17 maj"},
        {"Date|DDDD", "2024-05-17", "FREDAG"},
        {"Date|Ddd", "2024-05-19", "Sö"},
        {"Date|DD", "2024-05-07", "07"},
        {"Date|dd/mm/yyyy hh:nn", "2024-05-17 08:05", "17-05-2024 08:05"},
        {"Date|MMM", "not a date", ""},
        {"Date|yyyy", "", ""},
    });
}

TEST(ValueFormat, DatesEnglish)
{
    ScopedFormat pin(FormatSettings::EnglishUS(), kPlaceholderToday);
    expectFormats({
        {"Date|long", "2024-05-17", "Friday, May 17, 2024"},
        {"Date|dd/mm/yyyy hh:nn", "2024-05-17 08:05", "17/05/2024 08:05"},
        {"Date|MMMM d", "2024-05-17", "MAY 17"},
        {"Date|mmmm d", "2024-05-17", "May 17"},
        {"Date|yyyy", "05/17/2024", "2024"}, // the locale's own form
        {"Date|yyyy", "5/17/2024", ""},      // only ten characters go that way
    });
}
