#pragma once

#include <QString>

#include <functional>

// The main window's replace-value dialog, asked by the event-export editor
// for one value replacement. app/ installs the dialog at start; while
// nothing is installed the question is answered with Cancel.
namespace vantix::exchange {

struct ReplaceValueQuestion
{
    QString field;     // column name; in and out
    QString fromValue; // in and out
    QString toValue;   // in and out
    bool showOnlyMatching = false;
    QString fieldList; // name=label items the dialog offers
    bool onlyMatching = false; // in and out
    bool wholeValue = true;    // in and out
    bool matchCase = false;    // in and out
};

using ReplaceValueAsker = std::function<bool(ReplaceValueQuestion &)>;

void SetReplaceValueAsker(ReplaceValueAsker asker);
// True on OK, with the answers in question; false (question unchanged) on Cancel.
bool AskReplaceValue(ReplaceValueQuestion &question);

} // namespace vantix::exchange
