/*
 * Declares free functions over plain QString text in three forms: items separated by TAB or by a
 * delimiter the caller gives, tagged items whose value follows a fixed prefix, and property items
 * "name=value". Each function takes text and returns a new text or a found result; only
 * AppendVariantItem, RemoveVariantItem and SortStringsByField change an argument in place. Lookups
 * by name ignore case, except in GetTaggedValueCS, and readers take the first item that matches.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>

// Tab lists, tagged items and property strings: the list texts that carry
// settings, dialog results and layout records. Writers differ in whether
// they leave a final TAB; callers store the results byte for byte.
namespace vantix {

// Tab lists
QString GetItem(int index, const QString &list);
// An index past the last item gives the empty text.
QString GetDelimitedItem(int index, const QString &text, const QString &delimiter);
int CountItems(const QString &list);
QStringList SplitItems(const QString &list); // the items as CountItems sees them
QString AddTrailingTab(const QString &list);
QString RemoveTrailingTab(const QString &list);
int IndexOfItem(const QString &item, const QString &list);
// Matches whole items, folding case for A–Z only; an empty item counts as present in an empty
// list.
bool ContainsItem(const QString &item, const QString &list, const QString &delimiter);
bool ContainsIntItem(const QString &list, const QString &delimiter, std::int64_t number);
QString AppendItem(const QString &item, const QString &list, const QString &delimiter);
QString AppendIntItem(const QString &list, const QString &delimiter, std::int64_t number);
bool AppendVariantItem(const QVariant &value, QString &list, const QString &delimiter);
// Matches case-insensitively on TAB items; the delimiter argument is accepted but not used.
QString RemoveItem(const QString &item, const QString &list, const QString &delimiter);
QString RemoveIntItem(const QString &list, const QString &delimiter, std::int64_t number);
bool RemoveVariantItem(const QVariant &value, QString &list, const QString &delimiter);
QString SetItemIncludedDelim(const QString &item, const QString &list, const QString &delimiter,
                             bool include);
QString SetItemIncluded(const QString &item, const QString &list, bool include);
// SetItemAt and InsertItemAt return a list ending with TAB, while DeleteItemAt returns one
// without.
QString SetItemAt(int index, const QString &list, const QString &value);
QString InsertItemAt(int index, const QString &list, const QString &value);
QString DeleteItemAt(int index, const QString &list);
QString StringsToTabList(const QStringList &lines);
QString SortTabList(const QString &list, bool descending);
void SortStringsByField(int fieldIndex, QStringList &lines);

// Tagged items
QString GetTaggedValue(const QString &tag, const QString &text);
QString GetTaggedValueCS(const QString &tag, const QString &text);
// An empty value removes the item.
QString SetTaggedValue(const QString &tag, const QString &value, const QString &text,
                       const QString &delimiter);
QString SetTaggedInt(const QString &tag, const QString &text, const QString &delimiter, std::int64_t number);

// Property-string readers; a name may be given with or without its "=".
QString GetPropValue(const QString &name, const QString &props);
// The default is returned only when the name is absent from props.
QString GetPropValueDef(const QString &name, const QString &props, const QString &defaultValue);
// Default on any conversion failure (empty, lone sign, out of range).
std::int32_t GetPropInt(const QString &name, const QString &props, std::int32_t defaultValue);
std::int64_t GetPropInt64(const QString &name, const QString &props, std::int64_t defaultValue);
// True only for the exact value "1": "true", "01" and " 1" are false.
bool GetPropBool(const QString &name, const QString &props);
bool IsPropTrue(const QString &name, const QString &props);
bool IsPropChecked(const QString &name, const QString &props);
bool HasProp(const QString &name, const QString &props);
bool PropValueIs(const QString &name, const QString &value, const QString &props);
// A name found in props gives its value; any other text is returned as given.
QString ResolvePropValue(const QString &nameOrText, const QString &props);
QString GetItemName(const QString &item);
QString GetPropNameAt(int index, const QString &props);
QString GetItemValueAt(int index, const QString &props);
QString GetPropValueAt(int index, const QString &props);
QString GetPropValueOrItemAt(int index, const QString &props);
// When props contains no "=" at all, it comes back unchanged, final TAB included.
QString GetPropNames(const QString &props);
QString GetPropValues(const QString &props);
int IndexOfPropName(const QString &name, const QString &props);
int IndexOfPropValue(const QString &value, const QString &props);
bool HasPropValue(const QString &value, const QString &props);
QString FindNameByValue(const QString &value, const QString &props);
QString ValueToName(const QString &value, const QString &list);

// Property-string writers
QString SetPropValue(const QString &name, const QString &value, const QString &props);
QString SetPropInt(const QString &name, const QString &props, std::int64_t number);
QString SetPropValueDef(const QString &name, const QString &value, const QString &props,
                        const QString &defaultValue);
QString SetPropByteDef(const QString &name, int byteValue, const QString &props, int byteDefault);
QString SetPropInt64Def(const QString &name, const QString &props, std::int64_t value,
                        std::int64_t defaultValue);
// Like SetPropValue, except that an empty value is stored as the name with nothing after its "="
// instead of removing the item.
QString PutPropValue(const QString &name, const QString &value, const QString &props);

// Delimited variants
QString GetDelimitedValue(const QString &tag, const QString &text, const QString &delimiter);
QString GetDelimitedPropValue(const QString &name, const QString &text, const QString &delimiter);
bool HasDelimitedProp(const QString &name, const QString &text, const QString &delimiter);
bool HasDelimitedName(const QString &name, const QString &text, const QString &delimiter);
QString SetDelimitedPropValue(const QString &name, const QString &value, const QString &text,
                              const QString &delimiter);

// A text of several lines held in one item.
QString EncodeMultiline(const QString &text);
QString DecodeMultiline(const QString &text);

} // namespace vantix
