/*
 * Keeps two process-wide tables of lines made of a name, a TAB and a value: the field table, which
 * can be read and written, and the memo table, which can only be emptied and read. FindFieldValue
 * and SetFieldValue act on the first line whose name matches, ignoring case. AddFieldValue always
 * appends, so one name can appear on several lines. LookupFieldValue instead takes the last
 * matching line, and when the value holds braces it expands it against the whole list turned into
 * a property string.
 */
#include "layout/fields/field_table.h"

#include "foundation/text/placeholders.h"
#include "foundation/text/property_string.h"
#include "foundation/text/text_case.h"

#include <optional>

namespace vantix::layout {

namespace {

// Empty until ClearFieldTable or a write creates it; every reader treats a missing table as an
// empty list.
std::optional<QStringList> g_fieldTable;
std::optional<QStringList> g_memoTable;

QString firstField(const QString &line)
{
    const qsizetype tab = line.indexOf('\t');
    return tab < 0 ? line : line.left(tab);
}

QString afterFirstTab(const QString &line)
{
    const qsizetype tab = line.indexOf('\t');
    // A line with no TAB gives an empty value here, while firstField gives the whole line as the
    // name.
    return tab < 0 ? QString() : line.mid(tab + 1);
}

} // namespace

QString ExpandFieldPlaceholders(const QString &text, const QString &props)
{
    return ExpandPlaceholders(text, props);
}

void ClearFieldTable()
{
    g_fieldTable = QStringList();
}

QString FindFieldValue(const QString &name)
{
    if (!g_fieldTable)
        return {};
    // The first match wins, so any later duplicate lines appended by AddFieldValue are never seen
    // here.
    for (const QString &line : *g_fieldTable)
        if (SameTextCI(firstField(line), name))
            return GetItem(1, line);
    return {};
}

void SetFieldValue(const QString &name, const QString &value)
{
    if (!g_fieldTable)
        g_fieldTable = QStringList();
    for (QString &line : *g_fieldTable) {
        if (SameTextCI(firstField(line), name)) {
            // The line is rebuilt with the caller's spelling of the name, so its case can change.
            line = name + '\t' + value;
            return;
        }
    }
    g_fieldTable->append(name + '\t' + value);
}

void AddFieldValue(const QString &name, const QString &value)
{
    if (!g_fieldTable)
        g_fieldTable = QStringList();
    g_fieldTable->append(name + '\t' + value);
}

QString LookupFieldValue(const QString &name, const QStringList &list, const QString &defaultValue)
{
    QString result = defaultValue;
    // There is no break, so the last match wins: with the lines "A\t1" and "a\t2", a lookup of "A"
    // gives "2".
    for (const QString &line : list)
        if (SameTextCI(firstField(line), name))
            result = afterFirstTab(line);
    if (result.contains('{') && result.contains('}')) {
        // Each "name\tvalue" line becomes "name=value", and the lines are joined by TAB. For
        // example, {"A\t1","B\t{A}"} becomes "A=1\tB={A}".
        QString props = list.join('\n');
        props.replace('\t', '=');
        props.replace('\n', '\t');
        result = ExpandFieldPlaceholders(result, props);
    }
    return result;
}

QString LookupFieldValueOrName(const QString &name, const QStringList &list)
{
    return LookupFieldValue(name, list, name);
}

QString GetExpandedFieldValue(const QString &name)
{
    return LookupFieldValue(name, g_fieldTable.value_or(QStringList()), QString());
}

QStringList FieldTableLines()
{
    return g_fieldTable.value_or(QStringList());
}

void ClearMemoTable()
{
    g_memoTable = QStringList();
}

QStringList MemoTableLines()
{
    return g_memoTable.value_or(QStringList());
}

} // namespace vantix::layout
