#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;
class QTextEdit;

// The two small dialogs of the event-export editor: one export field and
// one filter rule. Both refuse texts the layout file would split.
namespace vantix::exchange {

class EexFieldDialog : public QDialog
{
    Q_OBJECT
public:
    EexFieldDialog(const QString &fieldList, QWidget *parent = nullptr);
    void fill(const QString &caption, const QString &name, const QString &templateText, const QString &comment);
    QString result() const; // name, template and comment, TAB-separated

    QLineEdit *nameBox() const { return m_name; }
    QTextEdit *dataBox() const { return m_data; }
    QLineEdit *commentBox() const { return m_comment; }

private:
    void showMenu(const QPoint &position);
    bool confirm();

    QString m_fieldList;
    QLineEdit *m_name;
    QTextEdit *m_data;
    QLineEdit *m_comment;
};

// On OK the name, the template and the comment TAB-separated; "-1" on Cancel.
QString EditEexField(const QString &caption, const QString &name, const QString &templateText,
                     const QString &comment, const QString &fieldList);

class SimpleRuleDialog : public QDialog
{
    Q_OBJECT
public:
    SimpleRuleDialog(const QString &fieldList, QWidget *parent = nullptr);
    void fill(const QString &field, const QString &op, const QString &values);
    QString field() const;
    QString op() const;
    QString values() const;

    QComboBox *fieldBox() const { return m_field; }
    QComboBox *conditionBox() const { return m_condition; }
    QLineEdit *valueBox() const { return m_values; }

private:
    QStringList m_names;
    QComboBox *m_field;
    QComboBox *m_condition;
    QLineEdit *m_values;
};

// The index of the condition entry an operator selects: "<>", ">=", "<="
// by their two characters, then "=", ">", "<"; the first entry otherwise.
int ConditionEntryOf(const QString &op);

bool EditSimpleRule(QString &field, QString &op, QString &values, const QString &fieldList);

} // namespace vantix::exchange
