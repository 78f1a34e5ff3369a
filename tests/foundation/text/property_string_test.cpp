/*
 * Tests the TAB-separated list helpers, the name=value property string helpers and the text search
 * primitives. T lets the examples write "|" for TAB. Readers treat a single final TAB as ending
 * the last item, not as starting a new one, while writers differ in whether they leave a final
 * TAB. Name matching follows different case rules in different functions: only A-Z, Nordic
 * letters, or the locale. The case-ignoring searches return positions in the original text even
 * where lower-casing changes its length.
 */
#include "foundation/text/property_string.h"
#include "foundation/text/text_utils.h"

#include <gtest/gtest.h>

using namespace vantix;

namespace {

// Examples are written with "|" for TAB.
QString T(const char *text)
{
    // Every "|" is replaced, so an example can never hold a real "|".
    return QString::fromUtf8(text).replace('|', '\t');
}

const QString Tab = QStringLiteral("\t");

} // namespace

TEST(TabList, CountsAndReadsItems)
{
    struct Case
    {
        const char *list;
        int count;
    };
    // A single final TAB does not count as an item ("a|" is 1), but a second one does ("a||" is
    // 2), and a leading TAB starts an empty first item ("|a" is 2).
    const Case cases[] = {{"", 0}, {"a", 1}, {"a|", 1}, {"|", 1}, {"a||", 2}, {"a|b", 2}, {"|a", 2}};
    for (const auto &c : cases)
        EXPECT_EQ(CountItems(T(c.list)), c.count) << c.list;
    EXPECT_EQ(GetItem(5, T("a|b")), QString());
    // An index of -1 reads the first item, and one past the end reads an empty string.
    EXPECT_EQ(GetItem(-1, T("a|b")), "a");
    EXPECT_EQ(GetItem(1, T("a|b")), "b");
    EXPECT_EQ(GetItem(0, T("|a")), QString());
    // The empty middle item is counted, so index 2 is z.
    EXPECT_EQ(GetDelimitedItem(2, "x;;z", ";"), "z");
}

TEST(TabList, WritersLeaveTheirOwnFinalTab)
{
    // SetItemAt fills missing items with empty ones and ends the list with a TAB.
    EXPECT_EQ(SetItemAt(2, "", "x"), T("||x|"));
    EXPECT_EQ(SetItemAt(0, T("a|b"), "x"), T("x|b|"));
    EXPECT_EQ(InsertItemAt(0, "", "x"), T("x|"));
    EXPECT_EQ(InsertItemAt(2, T("a|b"), "x"), T("a|b|x|"));
    EXPECT_EQ(InsertItemAt(1, T("a|b"), "x"), T("a|x|b|"));
    EXPECT_EQ(DeleteItemAt(0, T("a|b|")), "b");
    // An index past the end removes no item, only the final TAB.
    EXPECT_EQ(DeleteItemAt(7, T("a|b|")), T("a|b"));
    EXPECT_EQ(DeleteItemAt(3, T("||a|b")), "a"); // leading empty items are lost
    EXPECT_EQ(DeleteItemAt(0, T("a||b")), "b");
    EXPECT_EQ(DeleteItemAt(2, T("a||b|c")), T("a||c")); // inner ones stay
    // An empty list gets the item without a delimiter, and a list that already ends with one does
    // not get a second.
    EXPECT_EQ(AppendItem("x", "", Tab), "x");
    EXPECT_EQ(AppendItem("x", T("a|"), Tab), T("a|x"));
    // Appending an empty item still adds the delimiter.
    EXPECT_EQ(AppendItem("", "a", Tab), T("a|"));
    EXPECT_EQ(StringsToTabList({"a", "b"}), T("a|b|"));
    // An empty list stays empty rather than becoming a lone TAB.
    EXPECT_EQ(AddTrailingTab(""), "");
    // Only one final TAB is removed.
    EXPECT_EQ(RemoveTrailingTab(T("a||")), T("a|"));
}

TEST(TabList, MembershipAndRemoval)
{
    EXPECT_TRUE(ContainsItem("b", T("a|B|c"), Tab));
    EXPECT_TRUE(ContainsItem("", "", Tab));
    EXPECT_FALSE(ContainsItem("b", T("a|bc"), Tab));
    EXPECT_TRUE(ContainsIntItem("1;22;3", ";", 22));
    EXPECT_EQ(IndexOfItem("B", T("a|b")), 1);
    EXPECT_EQ(IndexOfItem("x", ""), -1);
    EXPECT_EQ(RemoveItem("b", T("a|b|c|"), Tab), T("a|c"));
    EXPECT_EQ(RemoveItem("z", T("a|b|"), Tab), T("a|b|"));
    EXPECT_EQ(SetItemIncludedDelim("b", "a;b;c", ";", false), "a;c");
    EXPECT_EQ(SetItemIncludedDelim("b", "a;b;c;", ";", false), "a;c;");
    EXPECT_EQ(SetItemIncludedDelim("a", "a;b", ";", false), "b");
    EXPECT_EQ(SetItemIncludedDelim("d", "a;b", ";", true), "a;b;d");
    EXPECT_EQ(SetItemIncluded("b", T("a|b"), true), T("a|b"));
    QString list = "a";
    // The variant is added as its text.
    EXPECT_TRUE(AppendVariantItem(QVariant(5), list, Tab));
    EXPECT_EQ(list, T("a|5"));
    EXPECT_FALSE(RemoveVariantItem(QVariant(5), list, Tab));
    EXPECT_EQ(list, "a");
}

TEST(TabList, SortsByLocaleIgnoringCase)
{
    // Sorting ignores case and drops the final TAB.
    EXPECT_EQ(SortTabList(T("b|A|c|"), false), T("A|b|c"));
    EXPECT_EQ(SortTabList(T("b|A|c"), true), T("c|b|A"));
    EXPECT_EQ(SortTabList(T("b||a"), true), T("b|a")); // descending drops empty items
    QStringList lines{T("x|2"), T("y|1"), T("a|3")};
    // The field number counts from 1, so field 2 sorts by the second field.
    SortStringsByField(2, lines);
    EXPECT_EQ(lines, (QStringList{T("y|1"), T("x|2"), T("a|3")}));
    SortStringsByField(0, lines);
    EXPECT_EQ(lines.first(), T("a|3"));
}

TEST(PropertyString, ReadersFollowTheirFoldingRule)
{
    EXPECT_EQ(GetPropValue("Name", T("name=x|other=y")), "x");
    EXPECT_EQ(GetPropValue("nam", "name=x"), "");
    // GetTaggedValue matches the tag as a prefix of the item and returns the rest of it.
    EXPECT_EQ(GetTaggedValue("nam", "name=x"), "e=x");
    // A trailing "=" on the name is accepted, and the value keeps its own "=".
    EXPECT_EQ(GetPropValue("name=", T("a=1|name=x=y")), "x=y");
    // An empty tag returns the first item.
    EXPECT_EQ(GetTaggedValue("", T("first|second")), "first");
    // Nordic folding finds Ö in either case; the A-Z presence test does not.
    EXPECT_EQ(GetPropValue(QStringLiteral("Öst"), QStringLiteral("öst=1")), "1");
    EXPECT_FALSE(HasProp(QStringLiteral("Öst"), QStringLiteral("öst=1")));
    EXPECT_TRUE(HasProp(QStringLiteral("öst"), QStringLiteral("öst=1")));
    // É is folded by neither A-Z nor Nordic rules, but by the locale rule.
    EXPECT_EQ(GetPropValue(QStringLiteral("É"), QStringLiteral("é=1")), "");
    EXPECT_EQ(IndexOfPropName(QStringLiteral("É"), QStringLiteral("é=1")), 0);
    // The case-sensitive reader skips lft1 and reads the rest of Lft2.
    EXPECT_EQ(GetTaggedValueCS("Lft", T("lft1|Lft2")), "2");
}

TEST(PropertyString, EmptyValuesAndDefaults)
{
    EXPECT_EQ(GetPropValue("name", "name="), "");
    EXPECT_TRUE(HasProp("name", "name="));
    EXPECT_EQ(GetPropValueDef("name", "name=", "d"), "");
    EXPECT_EQ(GetPropValueDef("other", "name=", "d"), "d");
    EXPECT_EQ(ResolvePropValue("name", "name=v"), "v");
    // Text that is not a name in the property string comes back as it is.
    EXPECT_EQ(ResolvePropValue("plain", "name=v"), "plain");
    EXPECT_EQ(ResolvePropValue("", "name=v"), "");
}

TEST(PropertyString, TypedReaders)
{
    // Only the exact text 1 reads as true; a leading space, other numbers and words all read
    // false.
    for (const char *v : {"true", "yes", " 1", "2", ""})
        EXPECT_FALSE(GetPropBool("b", QStringLiteral("b=") + v)) << v;
    EXPECT_TRUE(GetPropBool("b", "b=1"));
    EXPECT_TRUE(IsPropTrue("b", "b=1"));
    EXPECT_TRUE(IsPropChecked("b", "b=1"));
    EXPECT_EQ(GetPropInt("n", "n=-12", 5), -12);
    EXPECT_EQ(GetPropInt("n", "n=+7", 5), 7);
    // A lone sign, overflow and non-numbers give the default.
    EXPECT_EQ(GetPropInt("n", "n=+", 5), 5);
    EXPECT_EQ(GetPropInt("n", "n=3000000000", 5), 5);
    EXPECT_EQ(GetPropInt("n", "n=1.5", 5), 5);
    EXPECT_EQ(GetPropInt64("n", "n=3000000000", 5), 3000000000LL);
    EXPECT_EQ(GetPropInt64("n", "n=99999999999999999999", -1), -1);
    EXPECT_EQ(GetPropInt64("n", "n=-", 9), 9);
}

TEST(PropertyString, WritersKeepOrLeaveTheFinalTab)
{
    struct Case
    {
        const char *name, *value, *props, *expected;
    };
    // SetPropValue changes only the first item with the name, and an empty value removes it. A new
    // name is appended with a final TAB, while a change in place keeps the list's ending. Removing
    // the last item leaves the TAB before it, and removing the first drops any leading empty item.
    const Case cases[] = {
        {"a", "3", "a=1|a=2", "a=3|a=2"},
        {"a", "", "a=1|a=2", "a=2"},
        {"c", "5", "a=1|b=2", "a=1|b=2|c=5|"},
        {"b", "5", "a=1|b=2", "a=1|b=5"},
        {"b", "5", "a=1|b=2|", "a=1|b=5|"},
        {"b", "", "a=1|b=2", "a=1|"},
        {"a", "", "a=1|b=2", "b=2"},
        {"a", "", "a=1", ""},
        {"a", "", "|a=1|b=2", "b=2"},
        {"x", "", "a=1", "a=1"},
        {"n", "v", "", "n=v|"},
        {"b", "5", "|a=1|b=2", "|a=1|b=5"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SetPropValue(c.name, c.value, T(c.props)), T(c.expected))
            << c.name << "=" << c.value << " in " << c.props;
    EXPECT_EQ(SetTaggedValue("a=", "", "a=1", Tab), "");
    EXPECT_EQ(SetTaggedValue("b=", "", T("a=1|b=2"), Tab), "a=1");
    // With another delimiter, SetTaggedValue ends the list with that delimiter, unlike
    // SetPropValue.
    EXPECT_EQ(SetTaggedValue("b=", "5", "a=1;b=2", ";"), "a=1;b=5;");
    EXPECT_EQ(SetTaggedValue("b=", "", "a=1;b=2", ";"), "a=1;");
    EXPECT_EQ(SetTaggedValue("c=", "3", "a=1", ";"), "a=1;c=3;");
    EXPECT_EQ(SetTaggedValue("", "3", "a=1", ";"), "a=1");
    EXPECT_EQ(SetTaggedInt("n=", "", ";", 4), "n=4;");
    EXPECT_EQ(SetPropValueDef("n", "0", "n=3", "0"), "");
    EXPECT_EQ(SetPropValueDef("n", "0", "", "0"), "");
    EXPECT_EQ(SetPropValueDef("n", "1", "", "0"), T("n=1|"));
    EXPECT_EQ(SetPropByteDef("n", 7, "", 7), "");
    EXPECT_EQ(SetPropInt64Def("n", "", 5000000000LL, 0), T("n=5000000000|"));
    EXPECT_EQ(SetPropInt("n", "n=1", 0), "n=0");
    // PutPropValue stores an empty value instead of removing the name.
    EXPECT_EQ(PutPropValue("n", "", "a=1"), T("a=1|n=|"));
    EXPECT_EQ(PutPropValue("n", "", ""), T("n=|"));
    EXPECT_EQ(PutPropValue("a", "", T("a=1|b=2")), T("a=|b=2"));
}

TEST(PropertyString, IndexedAndListReaders)
{
    // Holds a plain item without "=", a duplicate name and an item with an empty name.
    const QString props = T("a=1|plain|b=2|a=9|=x");
    // Indexes count from 0, and a plain item's name is the whole item.
    EXPECT_EQ(GetPropNameAt(2, props), "b");
    EXPECT_EQ(GetPropNameAt(1, props), "plain");
    // Item 3 is a=9, but reading by its name finds the first a.
    EXPECT_EQ(GetPropValueAt(3, props), "1"); // duplicate name reads the first
    EXPECT_EQ(GetItemValueAt(1, props), "");
    EXPECT_EQ(GetPropValueOrItemAt(1, props), "plain");
    // The item with an empty name is left out of the names.
    EXPECT_EQ(GetPropNames(props), T("a|plain|b|a"));
    EXPECT_EQ(GetPropNames(T("x|y")), T("x|y"));
    // An empty value is left out, while a plain item is kept as it is.
    EXPECT_EQ(GetPropValues(T("a=1|plain|b=|c=3")), T("1|plain|3"));
    EXPECT_EQ(IndexOfPropName("B", props), 2);
    EXPECT_EQ(IndexOfPropValue("2", props), 2);
    EXPECT_EQ(IndexOfPropValue("plain", props), -1);
    EXPECT_TRUE(HasPropValue("9", props));
    EXPECT_EQ(FindNameByValue("9", props), "a");
    EXPECT_EQ(ValueToName("2", T("Two=2|three")), "Two");
    // With no name=value item for it, the value comes back as it was given.
    EXPECT_EQ(ValueToName("THREE", T("Two=2|three")), "THREE");
    EXPECT_EQ(ValueToName("4", T("Two=2")), "4");
    EXPECT_TRUE(PropValueIs("a", "1", props));
}

TEST(PropertyString, DelimitedVariants)
{
    EXPECT_EQ(GetDelimitedValue("b=", "a=1;b=2", ";"), "2");
    EXPECT_EQ(GetDelimitedPropValue("B", "a=1;b=2;", ";"), "2");
    EXPECT_EQ(GetDelimitedPropValue("", "a=1", ";"), "");
    EXPECT_TRUE(HasDelimitedProp("A", "a=1;b=2", ";"));
    EXPECT_TRUE(HasDelimitedName("b", "a=1;b=2", ";"));
    EXPECT_FALSE(HasDelimitedName("c", "a=1;b=2", ";"));
    EXPECT_EQ(SetDelimitedPropValue("b", "", "a=1;b=2;c=3", ";"), "a=1;c=3");
    EXPECT_EQ(SetDelimitedPropValue("c", "", "a=1;b=2;c=3", ";"), "a=1;b=2;");
    // Delimiters longer than one character work the same way.
    EXPECT_EQ(SetDelimitedPropValue("b", "7", "a=1::b=2::c=3", "::"), "a=1::b=7::c=3");
}

TEST(PropertyString, MultilineValues)
{
    const QString ff(QChar(0xFF));
    const QString encoded = EncodeMultiline("a\tb\r\nc");
    // A TAB becomes ";" and the CRLF pair becomes the single character U+00FF.
    EXPECT_EQ(encoded, "a;b" + ff + "c");
    EXPECT_EQ(DecodeMultiline(encoded), "a\tb\r\nc");
    // Only one kind of line break is converted.
    EXPECT_EQ(EncodeMultiline("a\r\nb\nc"), "a" + ff + "b\nc");
    EXPECT_EQ(EncodeMultiline("a\rb"), "a" + ff + "b");
    EXPECT_EQ(EncodeMultiline("a\nb"), "a" + ff + "b");
    // A ";" in the text comes back as TAB.
    EXPECT_EQ(DecodeMultiline(EncodeMultiline("x;y")), "x\ty");
}

// "İ" (U+0130) lower-cases to two characters: a search in a lower-cased
// copy would give positions that do not fit the original text.
TEST(TextPrimitives, CaseIgnoringSearchesKeepThePositionsOfTheTextItself)
{
    struct Case
    {
        const char *what;
        QString result;
        const char *expected;
    };
    auto u = [](const char *text) { return QString::fromUtf8(text); };
    const Case cases[] = {
        {"before after İ", TextBefore(u("x"), u("İİaXb")), "İİa"},
        {"after after İ", TextAfter(u("x"), u("İİaXb")), "b"},
        {"before İ itself", TextBefore(u("İ"), u("aİb")), "a"},
        {"after İ itself", TextAfter(u("İ"), u("aİb")), "b"},
        {"Turkish text around", TextBetween(u("["), u("]"), u("İı[İstanbul]İ")), "İstanbul"},
        {"separator in another case", TextAfter(u("USER ID="), u("Server=İzmir;user id=sa")), "sa"},
        {"item after İ removed", SetItemIncludedDelim(u("b"), u("İ;b;c"), u(";"), false), "İ;c"},
        {"item İ removed", SetItemIncludedDelim(u("İzmir"), u("a;İzmir;c"), u(";"), false), "a;c"},
        {"login removed from a connection string",
         SetDelimitedPropValue(u("User ID"), {}, u("Server=İzmir;User ID=sa;Password=x"), u(";")),
         "Server=İzmir;Password=x"},
        {"login replaced in a connection string",
         SetDelimitedPropValue(u("User ID"), u("ola"), u("Server=İİzmir;User ID=sa;Password=x"), u(";")),
         "Server=İİzmir;User ID=ola;Password=x"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.result, QString::fromUtf8(c.expected)) << c.what;
}

TEST(TextPrimitives, SearchAndReplace)
{
    EXPECT_EQ(TextBefore("X", "aXb"), "a");
    EXPECT_EQ(TextBefore("x", "aXb"), "a");
    EXPECT_EQ(TextAfter("z", "aXb"), "");
    EXPECT_EQ(TextAfter("x", "aXb"), "b");
    EXPECT_EQ(TextBetween("[", "]", "a[b]c"), "b");
    EXPECT_EQ(TextBefore("", "abc"), "");
    EXPECT_EQ(CountOccurrences("a", "AbA"), 2);
    // Counted matches do not overlap, so "aa" occurs twice in "aaaa".
    EXPECT_EQ(CountOccurrences("aa", "aaaa"), 2);
    EXPECT_EQ(CountOccurrences("", "a"), 0);
    EXPECT_TRUE(ContainsText("B", "abc"));
    // An empty search text is never found.
    EXPECT_FALSE(ContainsText("", "abc"));
    // The replacement is a single pass, so new text holding the old one does not loop.
    EXPECT_EQ(ReplaceAll("a", "aa", "aba"), "aabaa");
    EXPECT_EQ(ReplaceAll("", "x", "ab"), "ab");
    EXPECT_EQ(ReplaceAllCI("A", "x", "aA"), "xx");
    EXPECT_EQ(ReplaceFirst("a", "x", "aa"), "xa");
    EXPECT_EQ(ReplaceFirst("a", "x", ""), "");
    EXPECT_EQ(ReplaceChar(';', '\t', "a;b"), T("a|b"));
    EXPECT_EQ(AppendIfNotEmpty(",", ""), "");
    // The suffix is added only when the text is not empty.
    EXPECT_EQ(AppendIfNotEmpty(",", "a"), "a,");
}

TEST(TextPrimitives, IntegerTexts)
{
    // IsInteger accepts a lone sign, although GetPropInt gives the default for one.
    for (const char *yes : {"12", "-12", "+7", "+", "-"})
        EXPECT_TRUE(IsInteger(yes)) << yes;
    for (const char *no : {"1-2", "1.0", "", " 1", "a"})
        EXPECT_FALSE(IsInteger(no)) << no;
}
