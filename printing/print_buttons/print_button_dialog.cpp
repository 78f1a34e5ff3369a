/*
 * Lists the print buttons held in PrintButtonLists in a tree widget, one row per button index. The
 * user adds, changes or deletes buttons through AddPrinterButton, EditPrinterButton and
 * DeletePrintButton, and only the affected row is redrawn afterwards. Row texts come from
 * PrintButtonRowOf, which reads the parallel per-field lists at one index, so the tree's row order
 * must stay equal to the list indices. The dialog records any change in m_changed, and
 * EditPrinterButtons combines that with the list-view check box through ClosePrintButtonsResult to
 * tell the caller whether to save.
 */
#include "printing/print_buttons/print_button_dialog.h"

#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/text/property_string.h"
#include "foundation/language/translate_form.h"
#include "printing/print_buttons/print_button_editor.h"
#include "printing/printers/printer_selection.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vantix::printing {

namespace {

// Column order of the tree; showRow writes cell i of PrintButtonRowOf into column ColPrinter + i,
// so the cells must follow this same order.
enum Column { ColName, ColPrinter, ColLeft, ColTop, ColOrientation, ColLayout, ColStatus, ColCopy, ColMulti, ColMifare };

} // namespace

// Builds one row from the same index in each of the parallel lists. An HTTP printer shows the
// send-to-service text instead of its name and leaves the orientation cell empty. The status cell
// says yes only for the exact text "1", and the copy and chip cells each pick one property out of
// that button's tab-packed settings.
PrintButtonRow PrintButtonRowOf(int index, bool showMultiPage)
{
    const PrintButtonListSet &lists = PrintButtonLists();
    const QString printer = GetItem(index, lists.PrintButtonPrinters);
    const bool http = IsHttpPrinter(printer);
    PrintButtonRow row;
    row.caption = PrintButtonCaption(GetItem(index, lists.PrintButtonNames));
    row.cells << (http ? SendToServiceText() : printer) << GetItem(index, lists.PrintButtonLeftOffsets)
              << GetItem(index, lists.PrintButtonTopOffsets)
              << (http ? QString() : OrientationCaption(GetItem(index, lists.PrintButtonOrientations)))
              << GetItem(index, lists.PrintButtonFixedLayouts)
              << YesNoText(GetItem(index, lists.PrintButtonChangeStatus) == QLatin1String("1"))
              << GetPropValue(QStringLiteral("Printer"),
                              UnpackSettings(GetItem(index, lists.PrintButtonCopyPrinters), kItemTabMarker))
              << GetItem(index, lists.PrintButtonMultiPage)
              << GetPropValue(QStringLiteral("Type"), UnpackSettings(GetItem(index, lists.PrintButtonMifare), kItemTabMarker));
    // PrintButtonImageIndex receives showMultiPage as well as the index, so the same button's icon
    // can differ with that flag.
    row.image = PrintButtonImageIndex(index, showMultiPage);
    return row;
}

bool ClosePrintButtonsResult(bool buttonsChanged, bool choiceOffered, bool boxChecked, bool &showAsList)
{
    if (!choiceOffered)
        return buttonsChanged;
    // The old flag is compared before it is overwritten. For example, buttonsChanged false,
    // showAsList true and boxChecked false give true, and then showAsList becomes false.
    const bool result = buttonsChanged || boxChecked != showAsList;
    showAsList = boxChecked;
    return result;
}

// Builds the toolbar, list and bottom row, then adds one tree item per stored button in index
// order. A row's top-level index therefore equals its button index, which the edit and delete
// actions rely on.
TdlgPrinterButtons::TdlgPrinterButtons(const PrintButtonEditFlags &flags, QWidget *parent)
    : QDialog(parent)
    , m_flags(flags)
{
    setObjectName(QStringLiteral("dlgPrinterButtons"));
    setWindowTitle(QStringLiteral("Skrivarknappar"));
    auto *layout = new QVBoxLayout(this);
    auto *toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("tbButtons"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_add = toolbar->addAction(style()->standardIcon(QStyle::SP_FileDialogNewFolder), QStringLiteral("Lägg till"));
    m_add->setObjectName(QStringLiteral("btAdd"));
    m_edit = toolbar->addAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView), QStringLiteral("Ändra"));
    m_edit->setObjectName(QStringLiteral("btEdit"));
    m_delete = toolbar->addAction(style()->standardIcon(QStyle::SP_TrashIcon), QStringLiteral("Ta bort"));
    m_delete->setObjectName(QStringLiteral("btDelete"));
    layout->addWidget(toolbar);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lvButtons"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    const QStringList titles{QStringLiteral("Namn"),        QStringLiteral("Skrivare"),    QStringLiteral("Vänsterk."),
                             QStringLiteral("Överkant"),    QStringLiteral("Orientering"), QStringLiteral("Fast layout"),
                             QStringLiteral("Status"),      QStringLiteral("Kopia"),       QStringLiteral("Multi"),
                             QStringLiteral("Mifare")};
    m_list->setHeaderLabels(titles);
    // Widths follow the Column order; the loop runs to the array's size, so a column without an
    // entry here keeps the default width.
    const int widths[] = {80, 120, 60, 60, 65, 70, 45, 105, 40, 45};
    for (int column = 0; column < int(std::size(widths)); ++column)
        m_list->setColumnWidth(column, widths[column]);
    // Optional columns are hidden rather than left out, so the column indices used by showRow stay
    // fixed.
    m_list->setColumnHidden(ColStatus, !flags.showStatus);
    m_list->setColumnHidden(ColCopy, !flags.showCopy);
    m_list->setColumnHidden(ColMulti, !flags.showMultiPage);
    m_list->setColumnHidden(ColMifare, !flags.showMifare);
    layout->addWidget(m_list, 1);

    auto *bottom = new QHBoxLayout;
    m_asList = new QCheckBox(QStringLiteral("Visa knappar som lista"), this);
    m_asList->setObjectName(QStringLiteral("ckPrintButtontList"));
    auto *close = new QPushButton(QStringLiteral("Stäng"), this);
    close->setObjectName(QStringLiteral("btClose"));
    bottom->addWidget(m_asList, 1);
    bottom->addWidget(close);
    layout->addLayout(bottom);
    resize(720, 320);

    connect(m_add, &QAction::triggered, this, &TdlgPrinterButtons::addButton);
    connect(m_edit, &QAction::triggered, this, &TdlgPrinterButtons::editButton);
    connect(m_delete, &QAction::triggered, this, &TdlgPrinterButtons::deleteButton);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &TdlgPrinterButtons::updateButtons);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (m_list->currentItem())
            editButton();
    });
    TranslateForm(this, {}, true);

    ListNetworkPrinters();
    for (int i = 0; i < CountPrintButtons(PrintButtonLists()); ++i)
        showRow(new QTreeWidgetItem(m_list), i);
    // Selecting the first row lets the edit and delete actions start enabled whenever any button
    // exists.
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    // The box is visible only when the choice is offered and checked only in that case, and
    // ClosePrintButtonsResult ignores its state otherwise.
    m_asList->setVisible(PrintButtonsListChoiceOffered);
    m_asList->setChecked(PrintButtonsListChoiceOffered && ShowPrintButtonsAsList);
    updateButtons();
}

// Rewrites every column of an item, so it serves both for newly added items and for rows redrawn
// after an edit.
void TdlgPrinterButtons::showRow(QTreeWidgetItem *item, int index)
{
    const PrintButtonRow row = PrintButtonRowOf(index, m_flags.showMultiPage);
    item->setText(ColName, row.caption);
    for (int i = 0; i < row.cells.size(); ++i)
        item->setText(ColPrinter + i, row.cells[i]);
    item->setIcon(ColName, PrintButtonImage(row.image));
}

void TdlgPrinterButtons::updateButtons()
{
    // Both a current item and its selection are required, because a tree can have a current item
    // that is not selected.
    const bool selected = m_list->currentItem() && m_list->currentItem()->isSelected();
    m_edit->setEnabled(selected);
    m_delete->setEnabled(selected);
}

void TdlgPrinterButtons::addButton()
{
    // A negative index means the editor was cancelled. Otherwise the new button takes the next
    // index, which matches the item appended at the end of the tree.
    const int index = AddPrinterButton(m_flags);
    if (index < 0)
        return;
    auto *item = new QTreeWidgetItem(m_list);
    showRow(item, index);
    m_list->setCurrentItem(item);
    m_changed = true;
    updateButtons();
}

void TdlgPrinterButtons::editButton()
{
    QTreeWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    // The item's top-level position is the button index. A cancelled editor returns a negative
    // index and leaves the row and m_changed untouched.
    const int index = EditPrinterButton(m_list->indexOfTopLevelItem(item), m_flags);
    if (index < 0)
        return;
    showRow(item, index);
    m_changed = true;
    updateButtons();
}

void TdlgPrinterButtons::deleteButton()
{
    QTreeWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    // The last remaining button cannot be deleted, so this dialog never empties the lists.
    if (m_list->topLevelItemCount() <= 1) {
        ShowInfo(TranslateText(QStringLiteral("At least one printer has to remain"),
                               QStringLiteral("Minst en skrivare måste finnas kvar")));
        return;
    }
    if (ShowMessageBox(TranslateText(QStringLiteral("Delete this print button?"),
                                     QStringLiteral("Är du säker på att du vill ta bort den här skrivarknappen?")),
                       MbIconQuestion, MbYesNo) != IdYes)
        return;
    // The lists are updated first, while the item still exists to supply its index. Deleting the
    // item then shifts later rows up by one, matching the shifted list indices.
    DeletePrintButton(PrintButtonLists(), m_list->indexOfTopLevelItem(item));
    delete item;
    // Selecting whatever item is now current lets updateButtons see a selection, so the actions
    // stay enabled.
    if (QTreeWidgetItem *current = m_list->currentItem())
        current->setSelected(true);
    m_changed = true;
    updateButtons();
}

// Runs the dialog modally. The close button only accepts, so the result comes from what changed
// while the dialog was open rather than from exec's return value.
bool EditPrinterButtons(const PrintButtonEditFlags &flags)
{
    TdlgPrinterButtons dialog(flags);
    dialog.exec();
    return ClosePrintButtonsResult(dialog.buttonsChanged(), PrintButtonsListChoiceOffered,
                                   dialog.listBox()->isChecked(), ShowPrintButtonsAsList);
}

} // namespace vantix::printing
