#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What the card database calls in the main window: the display routines
// its list events call, the input-field layout chooser, and the three
// hooks of the field input rules. The main window implements and installs
// them at start; tests install fakes.
namespace vantix::database {

class MainWindowServices
{
public:
    virtual ~MainWindowServices() = default;
    // Fills the card panel from the current row of the person's cards.
    virtual void ShowCurrentCard() = 0;
    // Shows the current client's data.
    virtual void ShowCurrentClient() = 0;
    // The input-field layout dialog: OK gives true with the chosen mode
    // index and the items of fieldOrder (TAB list of column[=label]) in the
    // user's order; Cancel leaves both unchanged.
    virtual bool ChooseFieldLayout(int &layoutMode, QString &fieldOrder) = 0;
};

MainWindowServices *GetMainWindowServices();
void SetMainWindowServices(MainWindowServices *services);

// Hooks through which the field input rules reach the card table.
struct FieldRuleHooks
{
    // (column, prefix) -> the first value beginning with the prefix.
    std::function<QString(const QString &, const QString &)> findValue;
    // (column) -> the distinct values, sorted; when they could not be read,
    // why, in the program's words (the field named), to be told instead of
    // an empty list.
    struct Values
    {
        QStringList values;
        QString notRead;
    };
    std::function<Values(const QString &)> distinctValues;
    // (column) -> the largest numeric value as text.
    std::function<QString(const QString &)> maxValue;
};
FieldRuleHooks &GetFieldRuleHooks();

// Key flags of the card editor's key preview (Delete, Backspace) that
// suppress type-ahead in the drop-downs of the field input controls.
struct FieldInputKeyFlags
{
    bool deleteKeyPressed = false;
    bool backspaceKeyPressed = false;
};
FieldInputKeyFlags &FieldInputKeys();
// Called for every key down: key codes 46 (Delete) and 8 (Backspace).
void NoteFieldInputKey(int keyCode);

} // namespace vantix::database
