#pragma once

#include "database/card_list/distinct_values.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The answers of the replace-value dialog and what it keeps between
// openings: the OK rule, the answer the card list's replace command
// reads, the last confirmed answers and the field tokens of a replacement
// turned back from labels to column names.
namespace vantix::app {

// column -> the column's stored values, or why they could not be read.
// Installed by the main window at start; without it the value boxes have
// no list.
std::function<database::DistinctValues(const QString &)> &ReplaceValueSource();
// The column of the last confirmed ReplaceValueDialog (kept by the main
// window in the workstation settings, "Replace" / "Field").
QString &ReplaceLastField();
// The last confirmed answers as a property string (this run only).
QString &ReplaceHistory();
// The special-function words (TAB or ";" list) and their help text, set by
// the replace command before it opens the dialog.
QString &SpecialFunctionWords();
QString &SpecialFunctionHelp();

struct ReplaceAnswers
{
    QString field; // column name
    QString fromValue;
    QString toValue;
    bool matchCase = false;
    bool wholeValue = true;
    bool onlyMatching = false;
};

// OK: a field chosen, the two values differ (exactly) and are not both empty.
bool ReplaceOkEnabled(bool fieldChosen, const QString &fromValue, const QString &toValue);
// Six items, each followed by TAB: column, from, to, case, whole, partial.
QString ReplaceSpec(const ReplaceAnswers &answers);
QString EncodeReplaceHistory(const ReplaceAnswers &answers);
// Nothing when the history has no "Field".
std::optional<ReplaceAnswers> DecodeReplaceHistory(const QString &history);

// Labels in braces back to column names, when the list carries labels.
QString FieldTokensToNames(const QString &text, const QString &fieldList);
// The lists of the two value boxes.
QStringList FromValueItems(const QString &values);
QStringList ToValueItems(const QString &values, const QStringList &fieldItems);

} // namespace vantix::app
