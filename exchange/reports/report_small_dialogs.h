#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The small dialogs of reports and the invoicing basis: a one-line text,
// the field choice, the sort order and one sort item.
namespace vantix::exchange {

// OK replaces value with the edit's text.
bool EditString(const QString &caption, const QString &prompt, QString &value);
// The text entered on OK; nullopt when cancelled (any text, however
// typed, is an answer).
std::optional<QString> AskString(const QString &caption, const QString &prompt, const QString &defaultText);

// One entry of the field choice.
struct FieldChoice
{
    QString name;
    QString label;
    bool checked = false;
    bool enabled = true;
    bool hiddenField = false; // drawn in blue
};
// Selected (ticked), then the other fields (ticked when nothing is
// selected), then the hidden fields (disabled); Excluded left out.
QList<FieldChoice> FieldChoices(const QStringList &selected, const QStringList &allFields,
                                const QStringList &hiddenFields, const QStringList &excluded);
// allFields: name=label items. True on OK with selected replaced by the
// ticked names in list order.
bool SelectFields(QStringList &selected, const QStringList &allFields, const QStringList &hiddenFields,
                  const QStringList &excluded);

// "Lägsta till högsta" and "Högsta till lägsta".
QStringList SortOrderNames();
// A sort item's name and whether it ends in " desc" (any case).
std::pair<QString, bool> ReadSortItem(const QString &item);
QString WriteSortItem(const QString &name, bool descending);

// order 0 ascending, 1 descending; fields: name=label items.
bool EditSortItem(QString &field, int &order, const QStringList &fields, const QStringList &orderNames);
bool EditSortOrder(QStringList &sort, const QStringList &fields);

} // namespace vantix::exchange
