/*
 * Reads and edits string lists laid out as "[section]" headers followed by name=value lines. Names
 * and headers compare case-insensitively. The name lookups scan the whole list regardless of
 * section, while SetSectionValue keeps a name within its section. A section runs from its header
 * to the next line that starts with "[".
 */
#include "foundation/language/section_list.h"

#include "foundation/text/text_case.h"

namespace vantix {

namespace {

QString header(const QString &section)
{
    return '[' + section + ']';
}

// The name part of a name=value line, or "" for a line without "=".
QString lineName(const QString &line)
{
    const qsizetype eq = line.indexOf('=');
    return eq < 0 ? QString() : line.left(eq);
}

// With trimmed set, spaces around header lines are ignored; only GetSectionText asks for that.
int findHeader(const QString &section, const QStringList &list, bool trimmed)
{
    const QString h = header(section);
    for (int i = 0; i < list.size(); ++i)
        if (SameTextCI(trimmed ? list[i].trimmed() : list[i], h))
            return i;
    return -1;
}

} // namespace

bool HasSection(const QString &section, const QStringList &list)
{
    return findHeader(section, list, false) >= 0;
}

bool HasListName(const QString &name, const QStringList &list)
{
    for (const QString &line : list)
        if (line.contains('=') && SameTextCI(lineName(line), name))
            return true;
    return false;
}

// The first match in the list wins. The value is everything after the first "=", so "a=b=c" gives
// "b=c".
QString GetListValue(const QString &name, const QStringList &list)
{
    for (const QString &line : list)
        if (line.contains('=') && SameTextCI(lineName(line), name))
            return line.mid(line.indexOf('=') + 1);
    return {};
}

QString GetSectionText(const QString &section, const QStringList &list, bool withHeader, bool withEmptyLines)
{
    const int start = findHeader(section, list, true);
    if (start < 0)
        return {};
    QStringList lines;
    // The header line is copied as the list spells it, not rebuilt from section.
    if (withHeader)
        lines.append(list[start]);
    for (int i = start + 1; i < list.size(); ++i) {
        const QString &line = list[i];
        if (line.startsWith('['))
            break;
        if (line.isEmpty() && !withEmptyLines)
            continue;
        lines.append(line);
    }
    return lines.join(QLatin1String("\r\n"));
}

int SetSectionValue(const QString &section, const QString &name, const QString &value, QStringList &list)
{
    const int start = findHeader(section, list, false);
    if (start < 0) {
        // A missing section is appended at the end, after a blank separator unless the list
        // already ends in an empty line. The returned index is that of the new name line.
        if (!list.isEmpty() && !list.last().isEmpty())
            list.append(QString());
        list.append(header(section));
        list.append(name + '=' + value);
        return int(list.size()) - 1;
    }
    int end = start + 1; // first line after the section
    while (end < list.size() && !list[end].startsWith('['))
        ++end;
    for (int i = start + 1; i < end; ++i) {
        // An existing name keeps its spelling and gets the new value.
        if (list[i].contains('=') && SameTextCI(lineName(list[i]), name)) {
            list[i] = lineName(list[i]) + '=' + value;
            return i;
        }
    }
    // A new name goes at the end of its section, after any trailing blank lines. In
    // "[A]","x=1","","[B]", setting y in A inserts "y=2" at index 3, before "[B]".
    list.insert(end, name + '=' + value);
    return end;
}

} // namespace vantix
