#pragma once

#include <QList>
#include <QString>

// The assignments of a chip layout's placeholders, as the chip field editor
// lists and saves them: sector keys first, a separator, then the data
// placeholders, each with its raw value (the text of the assignment).
namespace vantix::editor {

struct ChipFieldRow
{
    QString name;  // "-" for the separator
    QString value; // raw
    bool key = false;
    bool separator() const { return name.startsWith('-'); }
};

// keyNames and fieldNames: TAB lists of the layout's placeholders;
// keyList: the "name=value" lines (TAB-joined) the values come from,
// names matched ignoring case.
QList<ChipFieldRow> BuildChipFieldRows(const QString &keyNames, const QString &fieldNames,
                                       const QString &keyList);
// What the "Värde" column shows: field tokens with their shown names
// (fieldList items "field=shown"), a set key as twelve asterisks.
QString ChipFieldShownValue(const ChipFieldRow &row, const QString &fieldList);
// The new key list: every row with a value, in order, TAB-joined.
QString ChipKeyList(const QList<ChipFieldRow> &rows);

// The stored digest is the lower-case MD5 of the password's Windows-1252
// bytes, compared ignoring case; an empty answer never matches.
bool ChipPasswordMatches(const QString &answer, const QString &storedDigest);

// The data-field menu: one entry per field-list item.
struct ChipFieldChoice
{
    QString caption; // "{shown}"
    QString field;
};
QList<ChipFieldChoice> ChipFieldChoices(const QString &fieldList);

} // namespace vantix::editor
