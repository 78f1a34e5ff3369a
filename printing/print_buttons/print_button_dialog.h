#pragma once

#include "printing/print_buttons/print_buttons.h"

#include <QDialog>
#include <QStringList>

class QAction;
class QCheckBox;
class QTreeWidget;
class QTreeWidgetItem;

// The print button dialog: the list of print buttons with adding, changing
// and deleting, and the choice to show the buttons as one list.
namespace vantix::printing {

// The texts of one row: the caption and the cells of the columns after it
// (printer, offsets, orientation, fixed layout, status, copy, mould, chip type).
struct PrintButtonRow
{
    QString caption;
    QStringList cells;
    int image = 0;
};
PrintButtonRow PrintButtonRowOf(int index, bool showMultiPage);

// The dialog's result when it closes: true when a button changed or the
// offered check box changed ShowPrintButtonsAsList, which then takes the
// box's state. A box that was not offered leaves the flag as it is.
bool ClosePrintButtonsResult(bool buttonsChanged, bool choiceOffered, bool boxChecked, bool &showAsList);

class TdlgPrinterButtons : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgPrinterButtons(const PrintButtonEditFlags &flags, QWidget *parent = nullptr);

    void addButton();
    void editButton();
    void deleteButton();
    bool buttonsChanged() const { return m_changed; }

    QTreeWidget *buttonList() const { return m_list; }
    QCheckBox *listBox() const { return m_asList; }
    QAction *addAction() const { return m_add; }
    QAction *editAction() const { return m_edit; }
    QAction *deleteAction() const { return m_delete; }

private:
    void showRow(QTreeWidgetItem *item, int index);
    void updateButtons();

    PrintButtonEditFlags m_flags;
    QTreeWidget *m_list;
    QCheckBox *m_asList;
    QAction *m_add;
    QAction *m_edit;
    QAction *m_delete;
    bool m_changed = false;
};

// Shows the dialog over PrintButtonLists; the flags go unchanged to the
// editor and hide the columns of what is not offered. True when the caller
// should save the buttons and build them again.
bool EditPrinterButtons(const PrintButtonEditFlags &flags);

} // namespace vantix::printing
