#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;

namespace vantix {
class RadioGroup;
}

// The field rule dialog: the input type of one card field with the type's
// options, case, required and hidden content, the label and the size.
namespace vantix::database {

// Restriction codes: 0 free, 1 counter only, 2 date without "Dagens +",
// 3 date without "Dagens", 4 no type choice, 5 date without options.
int FixedFieldInputType(int restriction);

// Everything the dialog shows, read from and written back to a rule.
struct FieldRuleState
{
    int type = 0;
    bool pnrNoSep = false;
    bool pnr12Dig = false;
    bool onlyExisting = false;
    QString listValues;
    QString dateType = QStringLiteral("None"); // None, Today, Last, Plus
    QString datePlus = QStringLiteral("36");   // months, or "d" and days
    QString lastDate;
    bool counterCheck = false;
    bool counterDisabled = false;
    QString nextNumber = QStringLiteral("0");
    QString radioValues = QStringLiteral("Ja\nNej");
    int radioDefault = -1;
    QString defaultText;
    int randomCount = 4;
    QString checkChecked = QStringLiteral("1");
    QString checkUnChecked;
    int checkState = -1; // -1 greyed, 0, 1
    int caseIndex = 0;   // Normal, Upper, Lower, Auto
    bool required = false;
    bool hideContent = false;
};

// The type's page is filled from the rule and data; the other pages keep
// their defaults. restriction > 0 fixes the type.
FieldRuleState ReadFieldRule(const QString &rule, const QString &data, int restriction);
// A complete new rule for the chosen type (options of other types are
// dropped) and its data text.
QString BuildFieldRule(const FieldRuleState &state, QString &data);

class FieldRuleDialog : public QDialog
{
    Q_OBJECT
public:
    FieldRuleDialog(int restriction, QWidget *parent = nullptr);

    void fill(const QString &rule, const QString &data, const QString &caption, int size);
    FieldRuleState state() const;
    int startType() const { return m_startType; }
    QString caption() const;
    int size() const;
    // The OK checks (memo to text asks first); false keeps the dialog open.
    bool confirm();

    void fetchValues();  // "Hämta"
    void findMaximum();  // "Leta upp högsta +1"
    void pickLastDate(); // the last-date button

    QListWidget *typeList() const { return m_types; }
    QStackedWidget *pages() const { return m_pages; }
    QComboBox *caseBox() const { return m_case; }
    QSpinBox *sizeBox() const { return m_size; }
    QLineEdit *captionEdit() const { return m_caption; }
    QLineEdit *datePlusEdit() const { return m_datePlus; }
    QRadioButton *fixedValuesChoice() const { return m_fixed; }
    QPushButton *fetchButton() const { return m_fetch; }
    QPlainTextEdit *listValuesEdit() const { return m_listValues; }
    QLineEdit *nextNumberEdit() const { return m_next; }
    QPlainTextEdit *radioValuesEdit() const { return m_radioValues; }
    RadioGroup *radioDefaultGroup() const { return m_radioDefault; }
    QCheckBox *checkStateBox() const { return m_checkState; }

private:
    void setState(const FieldRuleState &s);
    void typeChosen(int type);
    void updateFetchButton();
    void listValuesChanged();
    void radioValuesChanged();

    int m_restriction;
    int m_startType = 0;
    QListWidget *m_types;
    QStackedWidget *m_pages;
    QLineEdit *m_caption;
    QLabel *m_sizeLabel;
    QSpinBox *m_size;
    QComboBox *m_case;
    QCheckBox *m_required;
    QCheckBox *m_hidden;
    QCheckBox *m_pnrNoSep;
    QCheckBox *m_pnr12;
    QRadioButton *m_auto;
    QRadioButton *m_fixed;
    QPushButton *m_fetch;
    QPlainTextEdit *m_listValues;
    QRadioButton *m_dateNone;
    QRadioButton *m_dateToday;
    QRadioButton *m_dateLast;
    QRadioButton *m_datePlusChoice;
    QPushButton *m_lastDate;
    QLineEdit *m_datePlus;
    QLabel *m_months;
    QLineEdit *m_next;
    QCheckBox *m_counterCheck;
    QCheckBox *m_counterDisabled;
    QPlainTextEdit *m_radioValues;
    RadioGroup *m_radioDefault;
    QLineEdit *m_defaultText;
    QSpinBox *m_random;
    QLineEdit *m_checked;
    QLineEdit *m_unchecked;
    QCheckBox *m_checkState;
};

// True on OK with all four texts rewritten; a negative size cannot be edited.
bool EditFieldProperties(QString &rule, QString &data, QString &caption, int restriction, int &size);
bool EditFieldPropertiesBasic(QString &rule, QString &data, QString &caption, int &size);

} // namespace vantix::database
