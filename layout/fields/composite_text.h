#pragma once

#include <QString>

// Composite texts: fixed words and data fields stored as "!!special:"
// followed by segments ft"text"! and kd<format>"stored name"!.
namespace vantix::layout {

class FieldNameMap;

inline constexpr auto kCompositePrefix = "!!special:";

// The stored form of a braced text ("Kort nr {Kortnummer[DB]}"). Fixed text
// holding '"' or '!' cannot be stored: ok turns false and "" comes back. A
// "{" without "}" makes the rest fixed text.
QString ToCompositeText(const QString &braced, const FieldNameMap &map, bool *ok = nullptr);
// The braced form with shown names; any other text unchanged. A segment of
// another kind or without its closing quote or "!" ends the reading.
QString FromCompositeText(const QString &text, const FieldNameMap &map);
// Whether a fixed text can be stored in the composite form.
bool IsCompositeFixedTextValid(const QString &text);

} // namespace vantix::layout
