#pragma once

#include "app/rights/advanced_rights.h"

#include <QDialog>
#include <QIcon>

class QComboBox;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QToolButton;
class QTreeWidget;

// The advanced settings dialog of a user type (rules and variables) and
// its rule editor.
namespace vantix::app {

class RuleEditDialog : public QDialog
{
    Q_OBJECT
public:
    enum ValuePage { StandardPage = 0, StatusPage = 1, DatePage = 2 };

    explicit RuleEditDialog(const RuleDisplayContext &context, QWidget *parent = nullptr);

    // An empty column means a new rule; an empty caption the default one.
    void fill(const database::FilterRule &rule, const QString &caption);
    // The rule as the controls hold it.
    database::FilterRule rule() const;
    // The OK check: only the six conditions are accepted.
    bool confirm();
    void pickDate();

    QComboBox *fieldCombo() const { return m_field; }
    QComboBox *conditionCombo() const { return m_condition; }
    QComboBox *statusCombo() const { return m_status; }
    QLineEdit *valueEdit() const { return m_value; }
    QLineEdit *dateEdit() const { return m_date; }
    int valuePage() const;
    QMenu *dateMenu() const { return m_dateMenu; }

private:
    void showValuePage();

    RuleDisplayContext m_context;
    QComboBox *m_field;
    QComboBox *m_condition;
    QStackedWidget *m_pages;
    QLineEdit *m_value;
    QComboBox *m_status;
    QLineEdit *m_date;
    QToolButton *m_dateButton;
    QMenu *m_dateMenu;
};

// The rule editor: true on OK with the rule replaced. rule.column empty
// for a new rule.
bool EditRuleEx(database::FilterRule &rule, const QString &caption, const RuleDisplayContext &context);

class AdvancedRightsDialog : public QDialog
{
    Q_OBJECT
public:
    AdvancedRightsDialog(const QString &typeName, const RuleDisplayContext &context, QWidget *parent = nullptr);

    void fill(const AdvancedSettings &settings);
    AdvancedSettings edited() const;

    void addRule(const database::FilterRule &rule);
    void newRule();
    void editRule();
    void deleteRule();
    void addVariable(const TypeVariable &variable);
    void newVariable();
    void editVariable();
    void deleteVariable();

    QTreeWidget *rulesView() const { return m_rules; }
    QTreeWidget *variablesView() const { return m_variables; }

private:
    void showRule(int row, const database::FilterRule &rule);
    void showVariable(int row, const TypeVariable &variable);
    bool askVariable(const QString &caption, TypeVariable &variable);
    void updateButtons();

    RuleDisplayContext m_context;
    QTreeWidget *m_rules;
    QTreeWidget *m_variables;
    QToolButton *m_editRule;
    QToolButton *m_deleteRule;
    QToolButton *m_editVariable;
    QToolButton *m_deleteVariable;
};

// The settings edited for the type, or "-1" when cancelled. The rules and
// variables are shown with the display lists of AdvancedDefaults.
QString EditAdvancedRights(const QString &settings, const QString &typeName);

// A round colour mark for status number n (0 and unknown numbers grey).
QIcon StatusColorIcon(int number);

} // namespace vantix::app
