#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The values texts, barcodes and data images print: the "!!special:" value
// language with function_if and function_mod10, memo lines and the data
// references with their "[DB]" formats.
namespace vantix::printing {

inline const QString kSpecialPrefix = QStringLiteral("!!special:");
bool IsSpecialValue(const QString &text);

// The joined elements of a "!!special:" text (ft"literal"!, kd"Field"!,
// kd<format>"Field"!), function_if evaluated.
QString ExpandSpecialValue(const QString &text);
// The same against another source of field values.
using FieldLookup = std::function<QString(const QString &name)>;
QString ExpandSpecialValueWith(const QString &text, const FieldLookup &lookup);
QString EvaluateFunctionIf(const QString &text);
// function_mod10(n) becomes the Luhn digit of n, function_mod10(+=n) n and its digit.
QString ApplyFunctionMod10(const QString &text);

// Every "[DB]" (any case) removed.
QString RemoveDbMarkers(const QString &text);
// "memokd" or "memopd" when the reference starts with it (ignoring case), else "".
QString MemoPrefixOf(const QString &reference);
// The memo values prefix1, prefix2 ... up to the first "***" (at most 256),
// empty ones kept as empty lines.
QStringList MemoLines(const QString &prefix);
// The non-empty memo lines joined with CR LF; an empty prefix is taken from
// the name, and a name that is no memo reference comes back itself.
QString JoinMemoLines(const QString &name, const QString &prefix);

// The values a text object draws, one per line index ("" lines are not
// drawn). Thumbnails show the design values.
QStringList TextObjectLines(const QString &record, bool thumbnail);
// The plain value used to measure grouped texts.
QString GetTextObjectValue(const QString &record, bool thumbnail = false);
// The dbl condition: false when its field's value is empty.
bool IsObjectShown(const QString &record);

} // namespace vantix::printing
