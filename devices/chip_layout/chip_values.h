#pragma once

#include <QString>

// The card values a chip layout is filled from: a property string in which
// every value is hex (two digits per Windows-1252 byte of the text), except
// the key items ("Key_..." / "Key ..."), which hold the key's 12 digits.
namespace vantix::devices {

// The print engine's field table as a property string; "" without one.
QString GetPrintDataValues();

// The first step of every chip operation: values (the field table when
// empty) with the open layout's key-file assignments set, normalised to
// chip values. False, with a message naming the field, when a value the
// open layout uses has a char without a Windows-1252 byte, or is a
// "hex:"/"raw:" value that is not whole hex.
bool PrepareChipValues(const QString &values, QString &chipValues, QString &failure);

// Every item with a name and a value, converted as above. unusable gets
// the names (TAB list) whose value cannot be converted; their value is
// left out.
QString NormalizeChipValues(const QString &values, QString *unusable = nullptr);
// Every "raw(x)" of the text replaced by the chars of the bytes of x.
QString ExpandRawFunction(const QString &text);

// The value of name; with the fallback an empty value is looked up again
// as "RuduvuDarado." + name, "RuduvuDarado.Kundinfo " + name and
// "RuduvuDarado.Kundinfo Extra " + name.
QString GetChipValue(const QString &name, const QString &chipValues, bool withFallback);
// Whether the builders look up the fallback names for these values.
bool UsesFallbackNames(const QString &chipValues);

} // namespace vantix::devices
