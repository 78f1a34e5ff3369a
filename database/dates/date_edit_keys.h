#pragma once

#include <QString>

class QLineEdit;
class QObject;

// Keyboard help for edits holding a date "yyyy-mm-dd", optionally a blank
// and a time "hh:nn": the blank fills in today and then the time, Left and
// Right move between the groups, Up and Down step the group at the caret
// with carry into the larger groups.
namespace vantix::database {

enum class DateKey { Space, Left, Right, Up, Down, Other };

// Text and selection of an edit; caret = selStart, as the edit reports it.
struct DateEditState
{
    QString text;
    int selStart = 0;
    int selLength = 0;
};

// The rule editors' OnKeyDown. companionPattern is the fourth item of the
// companion's Hint when the edit has one (a date-time pattern): then only the
// blank in an empty edit is handled. Returns whether the key was consumed.
bool DateEditKeyDown(DateEditState &state, DateKey key, const QString &companionPattern = {});
// The card editor's OnKeyDown: the blank in an empty edit gives today in the
// locale's short form. *changed is set when a blank or an arrow was handled.
bool DateTimeEditKeyDown(DateEditState &state, DateKey key, bool *changed = nullptr);
// OnEnter: a valid date part gets its day digits selected.
bool SelectDayInDateEdit(DateEditState &state);
// OnChange: one typed character starts a date of this month with that day;
// a caret after the day or the month selects the next group.
bool DateEditChange(DateEditState &state);
// OnKeyPress: the blank acts only through the key-down handler.
bool SuppressSpaceKey(DateKey key);

// The date part (before the first blank) read with "-" and "/" as the
// locale's separator.
bool IsValidDatePart(const QString &text);

// Widget adapters: read the edit, apply, write back.
DateKey ToDateKey(int qtKey);
bool DateEditKeyDown(QLineEdit *edit, int qtKey, const QString &companionPattern = {});
bool DateTimeEditKeyDown(QLineEdit *edit, int qtKey);
void SelectDayInDateEdit(QLineEdit *edit);
void DateEditChange(QLineEdit *edit);

// Binds the rule-editor family to an edit (key down, key press, enter,
// change); the filter is owned by the edit.
void AttachDateEditKeys(QLineEdit *edit, const QString &companionPattern = {});

} // namespace vantix::database
