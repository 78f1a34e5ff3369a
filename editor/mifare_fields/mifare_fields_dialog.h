#pragma once

#include "editor/mifare_fields/mifare_fields.h"

#include <QDialog>
#include <QList>
#include <QString>

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The chip field editor: what each placeholder of a chip layout is
// assigned (sector keys and data), and the layout's password. The password
// locks this editor only: the file keeps an unsalted digest of it.
namespace vantix::editor {

class TdlgEditMifareDatafields : public QDialog
{
    Q_OBJECT
public:
    enum Role : int { ValueRole = Qt::UserRole + 1, KeyRole };

    explicit TdlgEditMifareDatafields(const QString &fieldList, QWidget *parent = nullptr);

    void setRows(const QList<ChipFieldRow> &rows);
    // The rows with their values as edited.
    QList<ChipFieldRow> rows() const;

    // "Ändra": the formula editor on the selected row's value.
    void btEditClick();
    // A data-field menu item: the selected row takes the field's token.
    void assignField(const QString &field, const QString &caption);
    // "(Ingenting)": the selected row's value is cleared.
    void miFieldDefinitionClearClick();
    // "Ändra lösenord": a new password for the open chip layout.
    void btPasswordClick();

    QTreeWidget *fieldList() const { return m_list; }
    QMenu *popupMenu() const { return m_menu; }
    QMenu *dataFieldMenu() const { return m_dataFields; }
    QPushButton *editButton() const { return m_edit; }
    QTreeWidgetItem *selectedRow() const;

private:
    void setValue(QTreeWidgetItem *row, const QString &value, const QString &shown);
    void updateButtons();

    QString m_fieldList;
    QTreeWidget *m_list;
    QPushButton *m_edit;
    QMenu *m_menu;
    QMenu *m_dataFields;
};

// "Lösenord": true with the typed text on OK.
bool AskLayoutPassword(QString &password);

// Opens the chip layout, checks its password, lets the user assign its
// placeholders and saves it on OK. fieldList: items "field=shown". True
// only when confirmed and saved.
bool EditMifareFields(const QString &chipLayoutFile, const QString &fieldList);

} // namespace vantix::editor
