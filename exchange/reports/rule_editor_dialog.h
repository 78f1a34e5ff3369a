#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;
class QStackedWidget;

// The rule editor of reports: a field, a condition and a value on one of
// three pages (text, card status, date with its tokens).
namespace vantix::exchange {

class RuleEditorDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RuleEditorDialog(QWidget *parent = nullptr);
    // Empty arguments for a new rule.
    void fill(const QString &fieldLabel, const QString &op, const QString &value);
    // field label TAB operator TAB value.
    QString result() const;

    QComboBox *cbField;
    QComboBox *cbCondition;
    QStackedWidget *pages;
    QLineEdit *edValue;
    QComboBox *cbStatus;
    QLineEdit *edDate;

private:
    void fieldChanged();
    void pickDate();
    QString m_value;
};

// Result as above; empty when cancelled. A Status rule's value is its code.
QString EditFilterRule(const QString &fieldLabel, const QString &op, const QString &value);

} // namespace vantix::exchange
