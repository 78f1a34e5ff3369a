#pragma once

#include <QString>
#include <QStringList>

// The values of the record being printed or shown: lines "name", TAB,
// value. Data-bound names carry "[DB]"; the built-in names sit beside them.
namespace vantix::layout {

void ClearFieldTable();
QString FindFieldValue(const QString &name);
void SetFieldValue(const QString &name, const QString &value);
void AddFieldValue(const QString &name, const QString &value);
// The last line of list named name (ignoring case), else defaultValue; a
// value holding braces is expanded against the whole list.
QString LookupFieldValue(const QString &name, const QStringList &list, const QString &defaultValue);
QString LookupFieldValueOrName(const QString &name, const QStringList &list);
QString GetExpandedFieldValue(const QString &name);
// The table's lines (empty when it does not exist yet).
QStringList FieldTableLines();

// The memo table is only emptied and read.
void ClearMemoTable();
QStringList MemoTableLines();

// Expands placeholders of a field value against a property string, with a
// bounded depth so that values referring to each other cannot hang a print.
QString ExpandFieldPlaceholders(const QString &text, const QString &props);

} // namespace vantix::layout
