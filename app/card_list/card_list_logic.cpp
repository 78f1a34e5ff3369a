/*
 * Widget-free helpers for the card list. They build the group selector's items with the archive
 * group moved last, build a filter field's drop-down contents, decode a filter field's binding
 * hint and split or join a period filter's text. The panel calls them with plain strings and uses
 * their results as they come.
 */
#include "app/card_list/card_list_logic.h"

namespace vantix::app {

GroupChoices BuildGroupChoices(const QStringList &values, const QString &archiveGroup)
{
    GroupChoices choices;
    bool archiveUsed = false;
    for (const QString &value : values) {
        // The archive group is matched ignoring case and taken out of its place. Example: values
        // A, Arkiv, B with archive "arkiv" give items A, B, "(arkiv)", archiveItem 2 and move hint
        // "arkiv". An empty archive name never matches.
        if (!archiveGroup.isEmpty() && value.compare(archiveGroup, Qt::CaseInsensitive) == 0) {
            archiveUsed = true;
            continue;
        }
        choices.items << value;
        choices.moveHints << value;
    }
    if (archiveUsed) {
        choices.archiveItem = int(choices.items.size());
        choices.items << QLatin1Char('(') + archiveGroup + QLatin1Char(')');
        choices.moveHints << archiveGroup;
    }
    return choices;
}

QString GroupOfItem(const QString &itemText, const QString &archiveGroup)
{
    // Only the exact "(" + archive + ")" text, ignoring case, maps back; any other item is a group
    // name as it stands.
    if (!archiveGroup.isEmpty() &&
        itemText.compare(QLatin1Char('(') + archiveGroup + QLatin1Char(')'), Qt::CaseInsensitive) == 0)
        return archiveGroup;
    return itemText;
}

QStringList FilterDropDownItems(const QStringList &values)
{
    // Item 0 is empty and item 1 is "(Tomt)", so the values start at index 2.
    QStringList items{QString(), QStringLiteral("(Tomt)")};
    items += values;
    return items;
}

FilterBindingKind FilterBindingOf(const QString &hint)
{
    if (hint.isEmpty())
        return FilterBindingKind::AllFields;
    if (hint.startsWith(QLatin1String("Period:"), Qt::CaseInsensitive))
        return FilterBindingKind::Period;
    return FilterBindingKind::Column;
}

QString FilterBindingColumn(const QString &hint)
{
    switch (FilterBindingOf(hint)) {
    case FilterBindingKind::AllFields:
        return {};
    case FilterBindingKind::Period:
        // 7 is the length of "Period:", so "Period:Created" gives "Created".
        return hint.mid(7);
    case FilterBindingKind::Column:
        break;
    }
    return hint;
}

PeriodText SplitPeriodText(const QString &text)
{
    const qsizetype at = text.indexOf(QLatin1String(" - "));
    if (at < 0)
        return {};
    // Only the first " - " splits and both halves are trimmed: "a - b - c" gives "a" and "b - c".
    return {text.left(at).trimmed(), text.mid(at + 3).trimmed()};
}

QString JoinPeriodText(const QString &from, const QString &to)
{
    return QStringLiteral("%1 - %2").arg(from, to);
}

} // namespace vantix::app
