#pragma once

#include <QString>

// Field tokens "{Name}", "{Name:Format}" and "{Name[DB]Format}" in texts the
// user writes (chip fields, event exports, value formats), and the value
// formats they carry. The formats follow the foundation's value formats;
// they differ only in how a value is padded.
namespace vantix::database {

// What the field dialog writes between a field name and its format.
extern QString FieldTokenSourceMarker; // "[DB]" at start

// The value formatted: "Date|pattern", a width n or -n, "start,count[&old,new]".
QString ApplyFieldFormat(const QString &format, const QString &value);

// Every token between openMark and closeMark replaced by the formatted value
// of its field in values (a property string, names ignoring case). Marks
// inside a value become "[" and "]", so a value never forms a token.
QString ExpandFieldTokens(const QString &templateText, const QString &values,
                          const QString &openMark = QStringLiteral("{"),
                          const QString &closeMark = QStringLiteral("}"));

// renames: old=new items; the tokens of every old name get the new name.
QString RenameFieldTokens(const QString &text, const QString &renames);

QString GetFieldTokenName(const QString &token);
QString GetFieldTokenFormat(const QString &token);

} // namespace vantix::database
