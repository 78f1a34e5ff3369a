#pragma once

#include <QString>

#include <functional>

// Placeholders "{name}", "{name[marker]format}" and "{name[format}" in
// layout texts, print fields and export lines, and the value formats they
// carry: "Date|pattern", a width n or -n, and "start,length[&old,new]".
namespace vantix {

// Replaces every placeholder by its value from props, formatted. Values are
// expanded again, so a value may refer to other fields; a value that leads
// back to itself stops at a fixed depth, where the placeholder is dropped.
QString ExpandPlaceholders(const QString &text, const QString &props);
// The same with the values from a lookup by name.
using PlaceholderLookup = std::function<QString(const QString &name)>;
QString ExpandPlaceholdersWith(const QString &text, const PlaceholderLookup &lookup);

// The value formatted by format; a format it cannot read leaves the value
// unchanged, an unreadable date gives the empty text.
QString ApplyValueFormat(const QString &format, const QString &value);

// How deep substituted values are expanded, how many substitutions one
// expansion makes at most, and how many characters they may bring in
// together. A placeholder met beyond any of them is dropped.
inline constexpr int kPlaceholderMaxDepth = 8;
inline constexpr int kPlaceholderMaxSubstitutions = 10000;
inline constexpr qsizetype kPlaceholderMaxSubstitutedLength = 1024 * 1024;

// The widest fill of a width or "0,count" format; a wider one leaves the
// value unchanged, so that no format text builds a value of any size.
inline constexpr qint64 kMaxValueFormatWidth = 100000;

// The value filled on the left with pad to width characters (a value that
// is already as wide comes back as it is); unchanged when width lies beyond
// kMaxValueFormatWidth. Shared by every reader of value formats.
QString FillToFormatWidth(const QString &value, qint64 width, QChar pad);

} // namespace vantix
