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

// How deep substituted values are expanded, and how many substitutions one
// expansion makes at most.
inline constexpr int kPlaceholderMaxDepth = 8;
inline constexpr int kPlaceholderMaxSubstitutions = 10000;

} // namespace vantix
