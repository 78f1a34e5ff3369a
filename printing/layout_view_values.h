#pragma once

#include <QString>

// The values the on-screen card view shows: one property string of
// name=value items (CR LF kept as 0xFF, TAB as 0xFE inside values).
namespace vantix::printing {

QString &LayoutViewValues();
void ClearLayoutViewValues();
void PutLayoutViewValue(const QString &name, const QString &value);
// The value of name, placeholders expanded against the same values.
QString LookupLayoutViewValue(const QString &name);
// A "!!special:" text evaluated against the view's values; any other text,
// or any text while the values are empty, comes back unchanged.
QString ExpandScreenSpecialText(const QString &text);

} // namespace vantix::printing
