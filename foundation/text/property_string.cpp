/*
 * Reads and writes TAB lists and "name=value" property strings directly in QString text, keeping
 * no parsed form between calls, so each call searches the text anew. Lookups put a delimiter in
 * front of the text, and after it where needed, so the first item follows one like every other
 * item. They then search for delimiter plus tag, which keeps "b=" from matching inside "ab=". The
 * property writers and HasProp fold case with LowerAZ, the tagged readers with LowerCaseNordic,
 * and item comparisons use SameTextCI. The private writers removeProp, setTaggedTab and
 * setTaggedDelimited carry every property and tagged setter.
 */
#include "foundation/text/property_string.h"

#include "foundation/numbers/conversion.h"
#include "foundation/text/text_case.h"
#include "foundation/text/text_utils.h"

#include <algorithm>
#include <vector>

namespace vantix {

namespace {

const QString kTabText(kTab);

// Callers may give a name with or without its "=": "Price" becomes "Price=", and "Price=" stays as
// it is.
QString withEquals(const QString &name)
{
    return name.endsWith('=') ? name : name + '=';
}

// The item-removing writer shared by SetPropValue, SetPropValueDef and
// SetDelimitedPropValue.
QString removeProp(const QString &name, const QString &text, const QString &d)
{
    // Both the tag and the text get the delimiter in front, so a name at the very start is found
    // like any other. The presence test folds A–Z only, and an absent name returns the text
    // untouched.
    const QString tag = d + withEquals(name);
    const QString padded = d + text;
    if (!LowerAZ(padded).contains(LowerAZ(tag)))
        return text;
    QString before = TextBefore(tag, padded);
    // The front part still carries the padding delimiter; it is dropped, and one separator is
    // added back only if items remain before the removed one.
    if (before.startsWith(d))
        before.remove(0, d.size());
    if (!before.isEmpty())
        before += d;
    // Takes what follows the tag, then skips past the next delimiter, which ends the removed
    // item's value.
    const QString after = TextAfter(d, TextAfter(tag, padded));
    return before + after;
}

// The TAB writer; keepEmpty stores tag= instead of dropping the item.
QString setTaggedTab(const QString &tag, const QString &value, const QString &text, bool keepEmpty)
{
    if (tag.isEmpty())
        return text;
    // Without keepEmpty an empty value means removing the item; with it, the tag is written with
    // nothing after it.
    const bool drop = value.isEmpty() && !keepEmpty;
    if (text.isEmpty())
        return drop ? QString() : tag + value + kTab;
    QString t = text;
    // With a TAB in front, every item, the first included, is preceded by one, so TAB plus tag
    // finds whole names only; addedFront lets this padding be taken off again.
    const bool addedFront = !t.startsWith(kTab);
    if (addedFront)
        t.prepend(kTab);
    const qsizetype pos = LowerAZ(t).indexOf(LowerAZ(kTabText + tag));
    // When the tag is not found, removing does nothing, and a new item goes at the end behind a
    // TAB and closed by one: "a=1" with b set to 2 gives "a=1\tb=2\t".
    if (pos < 0)
        return drop ? text : AddTrailingTab(text) + tag + value + kTab;
    // Padding the end as well gives the last item its own TAB, so itemEnd below is always found.
    const bool addedEnd = !t.endsWith(kTab);
    if (addedEnd)
        t.append(kTab);
    // pos is the TAB before the item, and pos + 1 is the item's first character.
    const qsizetype itemStart = pos + 1;
    const qsizetype itemEnd = t.indexOf(kTab, itemStart); // the item's own TAB
    // Removal cuts from the TAB before the item up to, but not including, its own TAB, which then
    // separates the neighbours. Replacement keeps both TABs and writes the caller's spelling of
    // the tag.
    if (drop)
        t = t.left(pos) + t.mid(itemEnd);
    else
        t = t.left(itemStart) + tag + value + t.mid(itemEnd);
    // Undoing the padding keeps the text's own form: with b set to 5, "a=1\tb=2" gives "a=1\tb=5"
    // with no final TAB added, and removing a from it gives "b=2".
    if (addedFront && t.startsWith(kTab))
        t.remove(0, 1);
    if (addedEnd && t.endsWith(kTab))
        t.chop(1);
    return t;
}

QString setTaggedDelimited(const QString &tag, const QString &value, const QString &text, const QString &d)
{
    if (tag.isEmpty())
        return text;
    if (text.isEmpty())
        return value.isEmpty() ? QString() : tag + value + d;
    const QString padded = d + text;
    const qsizetype pos = LowerAZ(padded).indexOf(LowerAZ(d + tag));
    // If the item is absent and the value is empty, there is nothing to remove. Otherwise the item
    // is appended, with a delimiter put in first if the text lacks a final one.
    if (pos < 0) {
        if (value.isEmpty())
            return text;
        return (text.endsWith(d) ? text : text + d) + tag + value + d;
    }
    // pos in padded is the item's start in text.
    const QString before = text.left(pos);
    // This is the item's own delimiter; if there is none, the item is last. The new item is always
    // closed by d, so with d ";" setting b to 5 in "a=1;b=2" gives "a=1;b=5;". An empty value
    // drops the item and its delimiter: "a=1;b=2;c=3" gives "a=1;c=3".
    const qsizetype own = text.indexOf(d, pos);
    const QString after = own < 0 ? QString() : text.mid(own + d.size());
    return before + (value.isEmpty() ? QString() : tag + value + d) + after;
}

QString taggedValue(const QString &tag, const QString &text, const QString &d, bool caseSensitive,
                    bool alwaysPad)
{
    if (text.isEmpty())
        return {};
    QString t = text;
    // Pads both ends with the delimiter, always when alwaysPad is set and otherwise only where it
    // is missing, so every item sits between two delimiters.
    if (alwaysPad || !t.endsWith(d))
        t.append(d);
    if (alwaysPad || !t.startsWith(d))
        t.prepend(d);
    const QString needle = d + tag;
    // The case-insensitive search folds A–Z plus Å Ä Ö, so "ÅR=" finds "år=5".
    const qsizetype pos =
        caseSensitive ? t.indexOf(needle) : LowerCaseNordic(t).indexOf(LowerCaseNordic(needle));
    if (pos < 0)
        return {};
    // The value runs from after the tag to the next delimiter, and the first match wins: with tag
    // "b=", "a=1\tb=2\tc=3" gives "2".
    const qsizetype start = pos + needle.size();
    const qsizetype end = t.indexOf(d, start);
    return t.mid(start, end < 0 ? -1 : end - start);
}

bool itemHasEquals(const QString &item)
{
    return item.contains('=');
}

QString itemValue(const QString &item)
{
    const qsizetype eq = item.indexOf('=');
    // Only the first "=" splits, so "a=b=c" has the value "b=c".
    return eq < 0 ? QString() : item.mid(eq + 1);
}

} // namespace

// ---- Tab lists ----

QString GetDelimitedItem(int index, const QString &text, const QString &delimiter)
{
    // An empty delimiter cannot split, so the whole text is item 0 and any later index reads
    // empty.
    if (text.isEmpty() || delimiter.isEmpty())
        return text.isEmpty() ? QString() : (index <= 0 ? text : QString());
    // A final delimiter closes the last item, so "a\tb" and "a\tb\t" read alike.
    QString t = text.endsWith(delimiter) ? text : text + delimiter;
    qsizetype start = 0;
    // Each pass skips one item, so a negative index skips none and reads the first; "a\tb\tc" at
    // index 1 gives "b".
    for (int i = 0; i < index; ++i) {
        const qsizetype next = t.indexOf(delimiter, start);
        if (next < 0)
            return {};
        start = next + delimiter.size();
    }
    const qsizetype end = t.indexOf(delimiter, start);
    return end < 0 ? QString() : t.mid(start, end - start);
}

QString GetItem(int index, const QString &list)
{
    return GetDelimitedItem(index, list, kTabText);
}

int CountItems(const QString &list)
{
    if (list.isEmpty())
        return 0;
    // Counts separators, plus one for a last item with no TAB after it: "a\tb" and "a\tb\t" both
    // have 2 items, and "\t" has 1.
    return int(list.count(kTab)) + (list.endsWith(kTab) ? 0 : 1);
}

QStringList SplitItems(const QString &list)
{
    if (list.isEmpty())
        return {};
    // Only one final TAB is dropped, so "\t" splits into one empty item and "a\t\t" into "a" and
    // an empty item, matching CountItems.
    return RemoveTrailingTab(list).split(kTab);
}

QString AddTrailingTab(const QString &list)
{
    // An empty list stays empty rather than becoming a lone TAB.
    return (list.isEmpty() || list.endsWith(kTab)) ? list : list + kTab;
}

QString RemoveTrailingTab(const QString &list)
{
    return list.endsWith(kTab) ? list.left(list.size() - 1) : list;
}

int IndexOfItem(const QString &item, const QString &list)
{
    const QStringList items = SplitItems(list);
    // The first match wins, and SameTextCI folds case for all Unicode letters.
    for (int i = 0; i < items.size(); ++i)
        if (SameTextCI(items[i], item))
            return i;
    return -1;
}

bool ContainsItem(const QString &item, const QString &list, const QString &delimiter)
{
    // Wrapping both in the delimiter matches whole items only: "b" is in "a\tb" but not in
    // "a\tbc".
    return LowerAZ(delimiter + list + delimiter).contains(LowerAZ(delimiter + item + delimiter));
}

bool ContainsIntItem(const QString &list, const QString &delimiter, std::int64_t number)
{
    return ContainsItem(QString::number(number), list, delimiter);
}

QString AppendItem(const QString &item, const QString &list, const QString &delimiter)
{
    QString out = list;
    // A separator is added unless the list is empty or already ends with the delimiter, so
    // appending to "a\t" gives no double TAB; an empty item adds only a separator.
    if (!out.isEmpty() && !SameTextCI(out.right(delimiter.size()), delimiter))
        out += delimiter;
    return out + item;
}

QString AppendIntItem(const QString &list, const QString &delimiter, std::int64_t number)
{
    return AppendItem(QString::number(number), list, delimiter);
}

bool AppendVariantItem(const QVariant &value, QString &list, const QString &delimiter)
{
    // The list is rewritten in place, and the return is true in every case.
    list = AppendItem(value.toString(), list, delimiter);
    return true;
}

QString RemoveItem(const QString &item, const QString &list, const QString & /*delimiter*/)
{
    // IndexOfItem finds the item and DeleteItemAt cuts it, so the result has no final TAB.
    const int index = IndexOfItem(item, list);
    return index < 0 ? list : DeleteItemAt(index, list);
}

QString RemoveIntItem(const QString &list, const QString &delimiter, std::int64_t number)
{
    return RemoveItem(QString::number(number), list, delimiter);
}

bool RemoveVariantItem(const QVariant &value, QString &list, const QString &delimiter)
{
    list = RemoveItem(value.toString(), list, delimiter);
    return false;
}

QString SetItemIncludedDelim(const QString &item, const QString &list, const QString &delimiter, bool include)
{
    // Adding a missing item appends it. Adding a present item, or removing a missing one, returns
    // the list as it is. Only removing a present item rewrites the text.
    const bool present = ContainsItem(item, list, delimiter);
    if (include && !present)
        return AppendItem(item, list, delimiter);
    if (include || !present)
        return list;
    const QString &d = delimiter;
    // Both ends are padded so the item is found whole. With d ";", removing "b" from "a;b;c" joins
    // the parts before and after the item with one d, and trimming the first and a final delimiter
    // leaves "a;c".
    const QString whole = d + list + d;
    const QString needle = d + item + d;
    QString out = TextBefore(needle, whole) + d + TextAfter(needle, whole);
    const qsizetype first = out.indexOf(d);
    if (first >= 0)
        out.remove(0, first + d.size());
    if (out.endsWith(d))
        out.chop(d.size());
    return out;
}

QString SetItemIncluded(const QString &item, const QString &list, bool include)
{
    return SetItemIncludedDelim(item, list, kTabText, include);
}

QString SetItemAt(int index, const QString &list, const QString &value)
{
    // A negative index leaves the list as it is. An index past the end pads with empty items:
    // setting index 2 of "a" to "x" gives "a\t\tx\t".
    if (index < 0)
        return list;
    QStringList items = list.isEmpty() ? QStringList{QString()} : SplitItems(list);
    while (items.size() < index + 1)
        items.append(QString());
    items[index] = value;
    QString out;
    for (const QString &item : items)
        out += item + kTab;
    return out;
}

QString InsertItemAt(int index, const QString &list, const QString &value)
{
    if (index < 0)
        return list;
    QStringList items = SplitItems(list);
    // Pads up to index before inserting, so inserting "x" at 3 into "a" gives "a\t\t\tx\t"; an
    // index equal to the count appends.
    while (items.size() < index)
        items.append(QString());
    items.insert(index, value);
    QString out;
    for (const QString &item : items)
        out += item + kTab;
    return out;
}

QString DeleteItemAt(int index, const QString &list)
{
    // An index outside the list removes nothing, but the list is still rebuilt without its final
    // TAB.
    const QStringList items = SplitItems(list);
    QString out;
    for (int i = 0; i < items.size(); ++i) {
        if (i == index)
            continue;
        if (!out.isEmpty())
            out += kTab;
        out += items[i];
    }
    return out;
}

QString StringsToTabList(const QStringList &lines)
{
    QString out;
    // Every line gets a TAB after it, the last one included; no lines give the empty text.
    for (const QString &line : lines)
        out += line + kTab;
    return out;
}

QString SortTabList(const QString &list, bool descending)
{
    // As a string list loaded from text: a final empty line is no line.
    QString body = RemoveTrailingTab(list);
    QStringList lines;
    if (!body.isEmpty()) {
        lines = body.split(kTab);
        if (lines.last().isEmpty())
            lines.removeLast();
    }
    // stable_sort keeps lines whose collation compares equal, such as "abc" and "ABC", in their
    // input order.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const QString &a, const QString &b) { return CompareTextCollated(a, b) < 0; });
    if (!descending)
        return lines.join(kTab);
    QString out;
    // Descending order is built by appending from the back with AppendItem, and the final TAB is
    // then trimmed, so both orders come back without one.
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        out = AppendItem(*it, out, kTabText);
    return RemoveTrailingTab(out);
}

void SortStringsByField(int fieldIndex, QStringList &lines)
{
    if (lines.size() < 2)
        return;
    // Sorted by key, equal keys by the whole line.
    std::vector<std::pair<QString, QString>> keyed;
    keyed.reserve(lines.size());
    // fieldIndex counts from 1 and picks that TAB item of each line as the key; 0 or less keys on
    // the whole line. With fieldIndex 2, "x\tb" sorts by "b".
    for (const QString &line : lines)
        keyed.emplace_back(fieldIndex <= 0 ? line : GetItem(fieldIndex - 1, line), line);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        const int byKey = CompareTextCollated(a.first, b.first);
        return byKey != 0 ? byKey < 0 : CompareTextCollated(a.second, b.second) < 0;
    });
    for (int i = 0; i < lines.size(); ++i)
        lines[i] = keyed[i].second;
}

// ---- Tagged items ----

QString GetTaggedValue(const QString &tag, const QString &text)
{
    return taggedValue(tag, text, kTabText, false, false);
}

QString GetTaggedValueCS(const QString &tag, const QString &text)
{
    return taggedValue(tag, text, kTabText, true, false);
}

QString SetTaggedValue(const QString &tag, const QString &value, const QString &text,
                       const QString &delimiter)
{
    // Only a delimiter exactly equal to the TAB text takes the TAB writer, which keeps the text's
    // own final-TAB form; any other delimiter takes setTaggedDelimited.
    if (delimiter == kTabText)
        return setTaggedTab(tag, value, text, false);
    return setTaggedDelimited(tag, value, text, delimiter);
}

QString SetTaggedInt(const QString &tag, const QString &text, const QString &delimiter, std::int64_t number)
{
    return SetTaggedValue(tag, QString::number(number), text, delimiter);
}

// ---- Property-string readers ----

QString GetPropValue(const QString &name, const QString &props)
{
    if (name.isEmpty())
        return {};
    return GetTaggedValue(withEquals(name), props);
}

QString GetPropValueDef(const QString &name, const QString &props, const QString &defaultValue)
{
    // A stored "Size=" counts as present, so it returns the empty value, not the default.
    return HasProp(name, props) ? GetPropValue(name, props) : defaultValue;
}

std::int32_t GetPropInt(const QString &name, const QString &props, std::int32_t defaultValue)
{
    const QString value = GetPropValue(name, props);
    if (!IsInteger(value))
        return defaultValue;
    return ToInt32(value).valueOr(defaultValue);
}

std::int64_t GetPropInt64(const QString &name, const QString &props, std::int64_t defaultValue)
{
    const QString value = GetPropValue(name, props);
    if (!IsInteger(value))
        return defaultValue;
    return ToInt64(value).valueOr(defaultValue);
}

bool GetPropBool(const QString &name, const QString &props)
{
    return GetPropValue(name, props) == QLatin1String("1");
}

bool IsPropTrue(const QString &name, const QString &props)
{
    return GetPropBool(name, props);
}
bool IsPropChecked(const QString &name, const QString &props)
{
    return GetPropBool(name, props);
}

bool HasProp(const QString &name, const QString &props)
{
    if (name.isEmpty())
        return false;
    // A TAB in front of both keeps "Size" from matching "PageSize=".
    return LowerAZ(kTabText + props).contains(LowerAZ(kTabText + withEquals(name)));
}

bool PropValueIs(const QString &name, const QString &value, const QString &props)
{
    return SameTextCI(GetPropValue(name, props), value);
}

QString ResolvePropValue(const QString &nameOrText, const QString &props)
{
    if (nameOrText.isEmpty())
        return {};
    // With "Color=red", the text "Color" gives "red" and the text "blue" gives "blue".
    return HasProp(nameOrText, props) ? GetPropValue(nameOrText, props) : nameOrText;
}

QString GetItemName(const QString &item)
{
    const qsizetype eq = item.indexOf('=');
    return eq < 0 ? item : item.left(eq);
}

QString GetPropNameAt(int index, const QString &props)
{
    return GetItemName(GetItem(index, props));
}

QString GetItemValueAt(int index, const QString &props)
{
    const QString item = GetItem(index, props);
    if (!itemHasEquals(item))
        return {};
    // The value is looked up again by the item's name, so when two items share a name, the first
    // one's value is returned whatever index points at.
    return GetPropValue(item.left(item.indexOf('=')), props);
}

QString GetPropValueAt(int index, const QString &props)
{
    return GetItemValueAt(index, props);
}

QString GetPropValueOrItemAt(int index, const QString &props)
{
    const QString item = GetItem(index, props);
    return itemHasEquals(item) ? GetPropValueAt(index, props) : item;
}

QString GetPropNames(const QString &props)
{
    // When names are rebuilt they have no final TAB, and an item lacking "=" gives its whole text
    // as its name.
    if (!props.contains('='))
        return props;
    QString out;
    for (const QString &item : SplitItems(props)) {
        const QString name = GetItemName(item);
        if (!name.isEmpty())
            out = AppendItem(name, out, kTabText);
    }
    return out;
}

QString GetPropValues(const QString &props)
{
    QString out;
    for (const QString &item : SplitItems(props)) {
        // Items without "=" count as their own value, and empty values are skipped: "a=\tb=2"
        // gives "2".
        const QString value = itemHasEquals(item) ? itemValue(item) : item;
        if (!value.isEmpty())
            out = AppendItem(value, out, kTabText);
    }
    return out;
}

int IndexOfPropName(const QString &name, const QString &props)
{
    const QStringList items = SplitItems(props);
    for (int i = 0; i < items.size(); ++i)
        if (itemHasEquals(items[i]) && SameTextCI(GetItemName(items[i]), name))
            return i;
    return -1;
}

int IndexOfPropValue(const QString &value, const QString &props)
{
    const QStringList items = SplitItems(props);
    for (int i = 0; i < items.size(); ++i)
        if (itemHasEquals(items[i]) && SameTextCI(itemValue(items[i]), value))
            return i;
    return -1;
}

bool HasPropValue(const QString &value, const QString &props)
{
    return IndexOfPropValue(value, props) >= 0;
}

QString FindNameByValue(const QString &value, const QString &props)
{
    const int index = IndexOfPropValue(value, props);
    return index < 0 ? QString() : GetItemName(GetItem(index, props));
}

QString ValueToName(const QString &value, const QString &list)
{
    // The first match decides: with "Red=1\tGreen=2", value "2" gives "Green". A bare item equal
    // to the value, or no match at all, gives the value itself.
    for (const QString &item : SplitItems(list)) {
        if (itemHasEquals(item)) {
            if (SameTextCI(itemValue(item), value))
                return GetItemName(item);
        } else if (SameTextCI(item, value)) {
            return value;
        }
    }
    return value;
}

// ---- Property-string writers ----

QString SetPropValue(const QString &name, const QString &value, const QString &props)
{
    // An empty value removes the item instead of storing the name with nothing after it.
    if (value.isEmpty())
        return removeProp(name, props, kTabText);
    return setTaggedTab(withEquals(name), value, props, false);
}

QString SetPropInt(const QString &name, const QString &props, std::int64_t number)
{
    // A number's text is never empty, so this always writes and never removes.
    return setTaggedTab(withEquals(name), QString::number(number), props, false);
}

QString SetPropValueDef(const QString &name, const QString &value, const QString &props,
                        const QString &defaultValue)
{
    // The comparison is exact and case-sensitive; a value equal to its default is not stored, so
    // readers fall back to their own default.
    if (value == defaultValue)
        return removeProp(name, props, kTabText);
    return SetPropValue(name, value, props);
}

QString SetPropByteDef(const QString &name, int byteValue, const QString &props, int byteDefault)
{
    // Only the low 8 bits are stored: 300 becomes 44 and -1 becomes 255, for the default as well.
    return SetPropValueDef(name, QString::number(byteValue & 0xFF), props,
                           QString::number(byteDefault & 0xFF));
}

QString SetPropInt64Def(const QString &name, const QString &props, std::int64_t value,
                        std::int64_t defaultValue)
{
    return SetPropValueDef(name, QString::number(value), props, QString::number(defaultValue));
}

QString PutPropValue(const QString &name, const QString &value, const QString &props)
{
    return setTaggedTab(withEquals(name), value, props, true);
}

// ---- Delimited variants ----

QString GetDelimitedValue(const QString &tag, const QString &text, const QString &delimiter)
{
    // Pads both ends even when the text already has delimiters there, unlike the TAB readers.
    return taggedValue(tag, text, delimiter, false, true);
}

QString GetDelimitedPropValue(const QString &name, const QString &text, const QString &delimiter)
{
    if (name.isEmpty())
        return {};
    return GetDelimitedValue(withEquals(name), text, delimiter);
}

bool HasDelimitedProp(const QString &name, const QString &text, const QString &delimiter)
{
    if (name.isEmpty())
        return false;
    return LowerAZ(delimiter + text).contains(LowerAZ(delimiter + withEquals(name)));
}

bool HasDelimitedName(const QString &name, const QString &text, const QString &delimiter)
{
    // Unlike HasDelimitedProp, this always adds "=" and lets an empty name through, so "a="
    // searches for "a==".
    return LowerAZ(delimiter + text).contains(LowerAZ(delimiter + name + '='));
}

QString SetDelimitedPropValue(const QString &name, const QString &value, const QString &text,
                              const QString &delimiter)
{
    // An empty value removes the item; otherwise SetTaggedValue picks the TAB writer or the
    // general writer by delimiter.
    if (value.isEmpty())
        return removeProp(name, text, delimiter);
    return SetTaggedValue(withEquals(name), value, text, delimiter);
}

// ---- Multi-line values ----

QString EncodeMultiline(const QString &text)
{
    // Line breaks become U+00FF after TabToSemicolon has run, using one style only. If any CRLF
    // exists, only CRLF pairs are replaced, else lone CRs, else LFs, so a text mixing CRLF and LF
    // keeps its bare LFs.
    QString out = TabToSemicolon(text);
    const QString mark(QChar(0x00FF));
    if (out.contains(QLatin1String("\r\n")))
        out.replace(QLatin1String("\r\n"), mark);
    else if (out.contains('\r'))
        out.replace('\r', mark);
    else
        out.replace('\n', mark);
    return out;
}

QString DecodeMultiline(const QString &text)
{
    QString out = text;
    // Every U+00FF becomes CRLF, so a text written with LF comes back with CRLF, and a U+00FF
    // already in the text also turns into a line break.
    out.replace(QChar(0x00FF), QLatin1String("\r\n"));
    return SemicolonToTab(out);
}

} // namespace vantix
