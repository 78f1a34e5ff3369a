#pragma once

#include "app/commands/replace_value_logic.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QPushButton;
class QTimer;

// "Ersätt värde": which column's values are replaced, which value ("%"
// for all) by what, and how they match. It replaces nothing itself.
namespace vantix::app {

class TdlgChangeValue : public QDialog
{
    Q_OBJECT
public:
    TdlgChangeValue(const QString &fieldList, QWidget *parent = nullptr);

    QComboBox *cbFields() const { return m_fields; }
    QComboBox *fromBox() const { return m_from; }
    QComboBox *toBox() const { return m_to; }
    QCheckBox *ckWhole() const { return m_whole; }
    QCheckBox *ckOnlyMatching() const { return m_onlyMatching; }
    QCheckBox *ckCase() const { return m_case; }
    QPushButton *btOK() const { return m_ok; }

    // The column of the chosen item; "" without one.
    QString chosenColumn() const;
    // Selects the item of the column (ignoring case; the last when several).
    void selectColumn(const QString &column);
    void UpdateReplaceOk();
    void RestoreReplaceHistory();
    void SaveReplaceHistory();
    // The answers as the boxes stand (tokens not yet turned into names).
    ReplaceAnswers answers() const;
    // The value list of a box, filled on first drop-down.
    void fillValueList(QComboBox *box);
    // A pick from the replacement's list while Shift is held appends.
    void pickReplacement(const QString &text, bool shiftHeld);
    // The special-function list of the value to replace ("!!Special").
    void offerSpecialFunctions();
    // The token under the caret edited through the field dialog.
    void editFieldToken();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QStringList m_items;
    QString m_fieldList;
    QComboBox *m_fields = nullptr;
    QComboBox *m_from = nullptr;
    QComboBox *m_to = nullptr;
    QCheckBox *m_whole = nullptr;
    QCheckBox *m_onlyMatching = nullptr;
    QCheckBox *m_case = nullptr;
    QPushButton *m_ok = nullptr;
    QTimer *m_appendTimer = nullptr;
    QString m_pending;
    bool m_shift = false;
};

// The main window's replace command: answer gets the six-item ReplaceSpec on
// OK, empty on Cancel. presets may hold "FromVal" and "ToVal".
void ReplaceValueDialog(const QString &fieldList, bool showOnlyMatching, const QString &presets, QString &answer);
// The event-export editor's question; true on OK with the answers.
bool AskReplaceValue(QString &field, QString &fromValue, QString &toValue, bool showOnlyMatching,
                     const QString &fieldList, bool &onlyMatching, bool &wholeValue, bool &matchCase);

} // namespace vantix::app
