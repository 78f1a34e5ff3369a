#pragma once

#include <QList>
#include <QString>

// The values the on-screen card view shows: record fields and the view's
// built-in names, in the order they were put, each value kept as typed
// (TABs and line breaks included, so that no character of a value is ever
// taken for a marker).
namespace vantix::printing {

struct LayoutViewValue
{
    QString name;
    QString value;
};
using LayoutViewValueList = QList<LayoutViewValue>;

LayoutViewValueList &LayoutViewValues();
void ClearLayoutViewValues();
// Replaces the value of the name (ignoring case) in place, else appends it;
// an empty value is kept.
void PutLayoutViewValue(const QString &name, const QString &value);
// The value of name, placeholders expanded against the same values.
QString LookupLayoutViewValue(const QString &name);
// The same in a given list, with every line break as CR LF; the name
// itself when the list is empty.
QString LookupViewValue(const LayoutViewValueList &values, const QString &name);
// A "!!special:" text evaluated against the view's values; any other text,
// or any text while the values are empty, comes back unchanged.
QString ExpandScreenSpecialText(const QString &text);

// Every line break (CR LF, CR or LF) as CR LF.
QString WithCrLfLineBreaks(const QString &text);
// A value as a label shows it: a TAB as a blank, every line break as CR LF.
QString ShownViewText(const QString &value);

} // namespace vantix::printing
