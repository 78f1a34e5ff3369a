#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTextEdit;

// The formula dialog: a text with field tokens that fills one destination,
// shown with the fields' display names while the result keeps the names.
namespace vantix::database {

// Items "name=label" of the field list, in list order: every token of name
// ("{" + name followed by "}", ":" or "[") becomes the token of label, or
// back with toLabels false. Whole names only: {Field10} is no token of Field1.
QString SubstituteTokenNames(const QString &text, const QString &fieldList, bool toLabels);

class FormulaDialog : public QDialog
{
    Q_OBJECT
public:
    explicit FormulaDialog(QWidget *parent = nullptr);

    // fieldList is the dialog's working list (names typed in the field
    // dialog are appended to it).
    void fill(const QString &caption, const QString &destination, const QString &formula,
              const QString &fieldList);
    void setEditableDestination(bool editable);
    void setLabels(const QString &formulaLabel, const QString &destinationLabel);
    // The formula with names in place of labels.
    QString formula() const;
    QString destination() const;
    const QString &fieldList() const { return m_fieldList; }

    void editToken();   // "Infoga datafält"
    void removeToken(); // "Ta bort datafält"

    QLineEdit *destinationEdit() const { return m_dest; }
    QTextEdit *formulaEdit() const { return m_exp; }
    QPushButton *editButton() const { return m_edit; }
    QMenu *popupMenu() const { return m_menu; }

private:
    QString m_fieldList;
    QLabel *m_destLabel;
    QLabel *m_expLabel;
    QLineEdit *m_dest;
    QTextEdit *m_exp;
    QPushButton *m_edit;
    QMenu *m_menu;
};

// The formula with field names in result; false on Cancel (result untouched).
bool EditFormula(const QString &caption, const QString &destination, const QString &formulaText,
                 QString &result, const QString &fieldList);
// With allowFreeNames the field dialog accepts typed names while this one
// is shown; names it adds are appended to fieldList.
bool EditFormulaEx(const QString &caption, const QString &destination, const QString &formulaText,
                   QString &result, bool allowFreeNames, QString &fieldList);
// With editableDestination the result is the text, TAB and the destination.
bool EditFormulaWithDestination(const QString &caption, const QString &destination,
                                const QString &formulaText, QString &result, bool editableDestination,
                                const QString &formulaLabel, const QString &destinationLabel,
                                const QString &fieldList);

} // namespace vantix::database
