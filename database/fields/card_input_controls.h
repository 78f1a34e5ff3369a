#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

// The companion input controls of the card editor's field edits, made from
// each field's input rule: indicator panels, drop-down lists, radio groups,
// check boxes and memo buttons. The field edit always holds the value that
// is saved; the companion is a way of entering it.
namespace vantix::database {

// The value the last type-ahead completed to.
extern QString LastTypeAheadValue;
// The input box of a default-text field (caption, prompt, proposal);
// nullopt on Cancel. Replaceable for tests.
extern std::function<std::optional<QString>(const QString &, const QString &, const QString &)>
    FieldInputAskText;

// Links between the controls, kept in dynamic properties: the field edit's
// "companion", the companion's (and indicator image's) "fieldEdit", the
// companion's "rule" (the rule, with "Data" and "Alias" where they apply).
void BuildFieldInputControl(const QString &fieldName, QLineEdit *edit);
void PlaceFieldInputControl(QLineEdit *edit);
QWidget *GetCompanionControl(const QWidget *edit);
QLineEdit *GetInputEdit(const QWidget *control);
QWidget *GetRuleControl(const QWidget *control);
int GetFieldInputType(const QWidget *control);
QLabel *FindFieldLabel(const QLineEdit *edit);
QLabel *FindIndicatorImage(const QWidget *control);
void SetIndicatorIcon(int icon, QWidget *control);

// Lines holding the separator give values (the part after it) and aliases
// (name = before, value = after); false, outputs unchanged, when no line has it.
bool SplitAliasList(QString &aliases, QStringList &values, const QString &text, const QString &separator);

void SyncFieldInput(QLineEdit *edit, bool newCard);
void SyncFieldInputs(QWidget *container, bool newCard);
void ResetFieldModified(QWidget *container);
// After a card was saved: counters move on (atomically, only forwards),
// "Last" dates and saved lists are stored as the fields' data texts.
bool SaveFieldInputData(QWidget *container);
void TypeAheadCombo(QComboBox *combo);

// The handlers of the companions and field edits.
class FieldInputHandlers : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    static FieldInputHandlers *Instance();

    void comboChange(QComboBox *combo);
    void comboDropDown(QComboBox *combo);
    void imageMouseDown(QWidget *control, Qt::MouseButton button);
    void editEnter(QWidget *control);
    void editExit(QWidget *control);
    bool fieldKeyDown(QWidget *control, int key);
    void fieldDblClick(QWidget *control);
    void choiceClick(QWidget *control);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace vantix::database
