#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QLineEdit;

// Input rules of the card table's columns (FieldProperties): how a column
// is entered, cased and checked, and its data text (list values, the next
// counter number, the last date, the default text). Stored one row per
// column in the table "Fields" (or, before a project is open, "properties").
namespace vantix::database {

class DbConnection;

enum FieldInputType : int {
    InputNormal = 0,
    InputPersonalNumber = 1,
    InputDropDown = 2,
    InputDate = 3,
    InputCounter = 4,
    InputMultipleChoice = 5,
    InputDefaultText = 6,
    InputRandomNumber = 7,
    InputCheckBox = 8,
    InputMemo = 9,
};
// The captions of the type list ("Normal" ... "Memo").
QStringList FieldInputTypeCaptions();
// "Type" of a rule; a missing or non-numeric value reads as 0.
int RuleInputType(const QString &rule);

// Module state.
extern QString LastPropertiesError; // number TAB description TAB SQL
extern QString PropertiesFieldName;
extern QString HiddenContentFields; // TAB list
extern QString AutoCaseFields;      // TAB list
// The rules reach the card table only through the hooks the main window
// installs (GetFieldRuleHooks, main_window_services.h).

// Mode 0: table "properties" (key "propFieldName"); mode 1: "fields" (key
// "name"); rule "propSettings", data "propData". Loads the two lists.
bool OpenPropertiesTable(DbConnection *connection, int mode);
// Back to no connection and layout 0 (when a database is closed).
void ClosePropertiesTable();
// The same, only when the table was opened on this connection.
void ClosePropertiesTable(const DbConnection &connection);

// name=rule lines (rule items TAB apart); rows with an empty rule give none.
bool LoadAllFieldProperties(QStringList &list);
bool GetFieldProperties(const QString &name, QString &rule, QString &data);
bool SaveFieldProperties(const QString &name, const QString &rule, const QString &data);
QString GetFieldPropData(const QString &name);
// True when the row exists (changed or not); never adds a row.
bool SetFieldPropData(const QString &name, const QString &data);
QString ListFieldsWithProperty(const QString &key, const QString &value);
bool IsHiddenContentField(const QString &name);
bool IsAutoCaseField(const QString &name);

// The next counter number after value: one more, zero-padded to the
// value's width, widened when it no longer fits ("0099" -> "0100",
// "99" -> "100"); a value that is not a whole number counts as "0".
QString NextCounterValue(const QString &value);
// After a card with counter value savedValue was saved: moves the column's
// counter (its data text) past it through the card database's atomic field
// counter, never backwards.
bool AdvanceFieldCounter(const QString &name, const QString &savedValue);
// The next number of a counter column from its largest stored value.
QString NextCounterFromMaximum(const QString &name);

// The default of a date field by DateType (Today, Last, Plus, other).
QString GetDefaultDateValue(const QString &rule);
QString MakeRandomDigits(int count);

// Every word capitalised ("af " and "von " stay lower case).
QString AutoCaseText(const QString &text);
bool ApplyAutoCase(QLineEdit *edit);

// What each rule kind gives a field of a new card: the default date, the
// next number of an automatic counter, the default text, the chosen
// multiple-choice value, the check box's value; empty otherwise. data is
// the field's data text.
QString NewCardFieldValue(const QString &rule, const QString &data);
// The text as the field keeps it by "Case" (Upper, Lower, Auto).
QString ApplyCaseRule(const QString &rule, const QString &text);
// The value of a check box field, ticked or not.
QString CheckBoxValue(const QString &rule, bool ticked);
// The fixed items of a drop-down list: "stored|shown" or one text per line.
struct ListItem
{
    QString stored;
    QString shown;
};
std::vector<ListItem> DropDownItems(const QString &data);
// The columns with Required=1 (rules: name=rule lines) whose value in
// values (a property string) is empty.
QStringList MissingRequiredFields(const QStringList &rules, const QString &values);

// The personal identity number check: the result and what goes with it.
struct PersonalNumberCheck
{
    bool valid = false;
    QString text;  // formatted number (valid only)
    QString error; // message for the user (invalid only)
    int icon = 0;  // 0 none, 9 male, 10 female
};
PersonalNumberCheck CheckPersonalNumberText(const QString &typed, const QString &rule);
// On the edit: formats it or shows the error and keeps the focus there.
bool CheckPersonalNumber(QLineEdit *edit, const QString &rule, int *icon = nullptr);

struct DateTimeCheck
{
    bool valid = false;
    QString text;    // the text to put back (valid only)
    QString message; // "Felaktigt datum." / "Felaktig tid."
};
DateTimeCheck ValidateDateTimeText(const QString &typed);
bool ValidateDateTimeInput(QLineEdit *edit);

} // namespace vantix::database
