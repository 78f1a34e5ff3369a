#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The card list's choices without widgets: the group list with the
// archive group, a filter field's drop-down contents and binding, and the
// period text of a period filter.
namespace vantix::app {

// The groups offered by the group selector (item 0 comes on top of these)
// and by "Flytta kort" (its hints: the group stored on a move).
struct GroupChoices
{
    QStringList items;
    QStringList moveHints;
    int archiveItem = -1; // the index of "(" + archive + ")", -1 when none
};

// values: the distinct groups in ascending order. An archive group that is
// among them goes last, in parentheses, and is moved to by its plain name.
GroupChoices BuildGroupChoices(const QStringList &values, const QString &archiveGroup);

// The group text a selector item stands for: the archive item gives the
// plain archive name.
QString GroupOfItem(const QString &itemText, const QString &archiveGroup);

// An empty line, "(Tomt)", then the values.
QStringList FilterDropDownItems(const QStringList &values);

enum class FilterBindingKind { AllFields, Column, Period };
FilterBindingKind FilterBindingOf(const QString &hint);
// The column of a binding ("" for all fields).
QString FilterBindingColumn(const QString &hint);

// The two dates of a period filter's text ("from - to"); both empty when
// the text has no " - ".
struct PeriodText
{
    QString from;
    QString to;
};
PeriodText SplitPeriodText(const QString &text);
QString JoinPeriodText(const QString &from, const QString &to);

} // namespace vantix::app
