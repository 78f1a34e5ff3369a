/*
 * TdlgObjectList lists the objects of a card panel that pass the chosen filter, one row per
 * element keyed by its identity. Row selection is copied to the editor's selection, and a ticked
 * box disables (locks) the object. The up and down buttons restack the selection, rebuild the list
 * and scroll back to the row that was last visible. The Filling flag is set while the list or the
 * combo is being filled or rewritten, so the resulting selection and item-changed signals do not
 * feed back into the editor. TMain::ObjectList1Click opens the dialog modally on the card panel.
 */
#include "editor/object_list/object_list_dialog.h"

#include "editor/window/editor_window.h"
#include "editor/object_list/object_list.h"
#include "foundation/language/language.h"
#include "foundation/language/translate_form.h"
#include "layout/elements/element_controls.h"
#include "resources/icons/program_icons.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vantix::editor {

using namespace vantix::layout;

namespace {

// Rows hold the element's identity instead of a pointer, and objectOf looks it up again in
// ListedPanel each time.
constexpr int kIdentityRole = Qt::UserRole;

QIcon pictureIcon(int picture)
{
    const char *names[] = {"tool-text",          "",          "tool-barcode", "tool-shape", "tool-fixed-image",
                           "tool-dynamic-image", "tool-card", "",             "tool-data-field"};
    // Slots 1 and 7 are empty, as are indexes outside the table, and all of them give an empty
    // icon.
    if (picture < 0 || picture >= int(std::size(names)) || !*names[picture])
        return {};
    return ProgramIcon(QStringLiteral("editor/") + QString::fromLatin1(names[picture]));
}

} // namespace

TdlgObjectList::TdlgObjectList(TMain &editor, QWidget *parent)
    : QDialog(parent)
    , m_editor(editor)
{
    setObjectName(QStringLiteral("dlgObjectList"));
    setWindowTitle(QStringLiteral("Objekt Lista"));
    resize(420, 460);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *filterBox = new QGroupBox(QStringLiteral("Filter"), this);
    filterBox->setObjectName(QStringLiteral("gbFilter"));
    auto *filterLayout = new QVBoxLayout(filterBox);
    m_filter = new QComboBox(filterBox);
    m_filter->setObjectName(QStringLiteral("cbToolFilter"));
    filterLayout->addWidget(m_filter);
    top->addWidget(filterBox, 1);
    auto *orderBox = new QGroupBox(QStringLiteral("Ordning"), this);
    orderBox->setObjectName(QStringLiteral("gbOrder"));
    auto *orderLayout = new QHBoxLayout(orderBox);
    m_btUp = new QPushButton(orderBox);
    m_btUp->setObjectName(QStringLiteral("btUp"));
    m_btUp->setIcon(ProgramIcon(QStringLiteral("editor/step-back")));
    m_btDown = new QPushButton(orderBox);
    m_btDown->setObjectName(QStringLiteral("btDown"));
    m_btDown->setIcon(ProgramIcon(QStringLiteral("editor/step-forward")));
    for (QPushButton *b : {m_btUp, m_btDown}) {
        b->setEnabled(false);
        b->setAutoDefault(false);
        orderLayout->addWidget(b);
    }
    top->addWidget(orderBox);
    layout->addLayout(top);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lvObjectList"));
    m_list->setColumnCount(1);
    m_list->setHeaderLabels({QStringLiteral("Objekt")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->header()->setStretchLastSection(false);
    m_list->installEventFilter(this);
    layout->addWidget(m_list, 1);
    auto *hint = new QLabel(QStringLiteral("Kryssa i checkboxen för att låsa objektet"), this);
    hint->setObjectName(QStringLiteral("laHint"));
    layout->addWidget(hint);

    TranslateForm(this, QString(), true);
    // Filled after translating: the tools' hints as the editor shows them.
    Filling = true;
    m_filter->addItem(QStringLiteral("{") + TranslateText(QStringLiteral("Show all"), QStringLiteral("Visa allt")) +
                      u'}');
    const QStringList tools = ObjectListFilterTools();
    for (const QString &name : tools) {
        // A tool button that is not found still gives an item, with no icon and its object name as
        // the text.
        const auto *tool = m_editor.findChild<QToolButton *>(name);
        m_filter->addItem(tool ? tool->icon() : QIcon(), tool ? tool->toolTip() : name);
    }
    // The whole filter list drops down without a scroll bar.
    m_filter->setMaxVisibleItems(m_filter->count());
    m_filter->setCurrentIndex(0);
    Filling = false;

    // When the filter changes, the list is rebuilt for the same panel.
    connect(m_filter, &QComboBox::currentIndexChanged, this, [this] {
        if (!Filling)
            ShowObjects(ListedPanel);
    });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &TdlgObjectList::lvObjectListSelectItem);
    // itemChanged also fires when a caption is rewritten, which is why Filling is set around such
    // rewrites.
    connect(m_list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *row) { lvObjectListCheck(row); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { lvObjectListDblClick(); });
    connect(m_btUp, &QPushButton::clicked, this, &TdlgObjectList::btUpClick);
    connect(m_btDown, &QPushButton::clicked, this, &TdlgObjectList::btDownClick);
}

QWidget *TdlgObjectList::objectOf(const QTreeWidgetItem *row) const
{
    return row ? FindElementByIdentity(ListedPanel, row->data(0, kIdentityRole).toInt()) : nullptr;
}

void TdlgObjectList::ShowObjects(QWidget *panel)
{
    Filling = true;
    if (!panel)
        return;
    ListedPanel = panel;
    const int filter = m_filter->currentIndex();
    const double zoom = m_editor.document().ZoomFactor;
    // Repainting is paused while the list is rebuilt, so it is not redrawn after every row.
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    // Each control from the panel is converted with AsElement, and its kind decides whether it
    // passes the current filter.
    for (QWidget *control : ElementControls(panel)) {
        const LayoutElement *element = AsElement(control);
        if (!ObjectListFilterPasses(filter, element->kind()))
            continue;
        auto *row = new QTreeWidgetItem(m_list);
        row->setText(0, ObjectListCaption(control, zoom));
        row->setData(0, kIdentityRole, element->identity());
        row->setIcon(0, pictureIcon(ObjectListPicture(element->kind())));
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // A disabled control is shown as ticked, meaning locked.
        row->setCheckState(0, control->isEnabled() ? Qt::Unchecked : Qt::Checked);
        // Each row's selection is copied from the editor. Filling keeps these changes from being
        // sent back to the editor.
        row->setSelected(m_editor.selection().isSelected(element->identity()));
    }
    m_list->setUpdatesEnabled(true);
    fitColumn();
    Filling = false;
}

void TdlgObjectList::fitColumn()
{
    // A scroll bar shows when not every row fits.
    const bool allFit = m_list->verticalScrollBar()->maximum() == 0;
    // Four pixels are kept free when every row fits, and 20 when the scroll bar shows. For
    // example, a width of 420 gives 416 or 400; std::max stops the width going below zero.
    m_list->header()->resizeSection(0, std::max(0, m_list->width() - (allFit ? 4 : 20)));
}

void TdlgObjectList::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    fitColumn();
}

void TdlgObjectList::SyncSelectionFromList()
{
    // Every row selects or deselects its object, so the editor ends up with exactly the rows'
    // selection.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = m_list->topLevelItem(i);
        if (row->isSelected())
            m_editor.SelectObject(objectOf(row));
        else
            m_editor.DeselectObject(objectOf(row));
    }
    // The position fields show the object chosen here, as after a click on the card.
    m_editor.SyncCurrentObject();
    m_editor.ShowObjectPosition();
    m_editor.ShowPropertyPage();
}

void TdlgObjectList::lvObjectListSelectItem()
{
    if (Filling)
        return;
    const bool any = !m_list->selectedItems().isEmpty();
    // With no row selected the card keeps its selection.
    if (any)
        SyncSelectionFromList();
    // The restack buttons are enabled only while rows are selected.
    m_btUp->setEnabled(any);
    m_btDown->setEnabled(any);
}

void TdlgObjectList::lvObjectListCheck(QTreeWidgetItem *row)
{
    if (Filling)
        return;
    // A ticked box locks the object.
    if (QWidget *object = objectOf(row))
        object->setEnabled(row->checkState(0) != Qt::Checked);
}

void TdlgObjectList::lvObjectListDblClick()
{
    m_editor.SyncCurrentObject();
    const double zoom = m_editor.document().ZoomFactor;
    // Filling stops the setText calls below from reapplying the lock state through itemChanged.
    Filling = true;
    for (QTreeWidgetItem *row : m_list->selectedItems())
        row->setText(0, ObjectListCaption(objectOf(row), zoom));
    Filling = false;
}

int TdlgObjectList::LastVisibleRow() const
{
    // The row under (1, 1) in viewport coordinates is the top visible row.
    QTreeWidgetItem *topRow = m_list->itemAt(QPoint(1, 1));
    const int rowHeight = m_list->topLevelItemCount() > 0 ? m_list->sizeHintForRow(0) : 0;
    if (!topRow || rowHeight <= 0)
        return -1;
    // The visible count is the viewport height divided by the first row's height. For example, 300
    // / 20 gives 15.
    return LastVisibleRowIndex(m_list->topLevelItemCount(), m_list->indexOfTopLevelItem(topRow),
                               m_list->viewport()->height() / rowHeight);
}

void TdlgObjectList::ScrollRowIntoView(int index)
{
    if (QTreeWidgetItem *row = m_list->topLevelItem(index))
        m_list->scrollToItem(row);
}

void TdlgObjectList::restack(bool forward)
{
    // The last visible row is taken before the list is rebuilt, because the rebuild resets the
    // scroll position.
    const int last = LastVisibleRow();
    if (forward)
        m_editor.BringSelectionForwardOneStep();
    else
        m_editor.SendSelectionBackOneStep();
    ShowObjects(ListedPanel);
    if (last != -1)
        ScrollRowIntoView(last);
}

void TdlgObjectList::btUpClick()
{
    // The "up" button calls SendSelectionBackOneStep, and the "down" button calls
    // BringSelectionForwardOneStep.
    restack(false);
}

void TdlgObjectList::btDownClick()
{
    restack(true);
}

bool TdlgObjectList::FormKeyDown(int key)
{
    switch (key) {
    case Qt::Key_Delete:
        if (m_editor.AskDeleteSelection()) {
            Filling = true;
            // Rows are removed from the bottom up so the indexes of the rows still to check do not
            // shift. Filling keeps these removals from changing the editor's selection.
            for (int i = m_list->topLevelItemCount() - 1; i >= 0; --i)
                if (m_list->topLevelItem(i)->isSelected())
                    delete m_list->takeTopLevelItem(i);
            Filling = false;
        }
        // Delete counts as handled even when the user declines, so the list never acts on it.
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // Escape also closes through accept, not reject.
        accept();
        return true;
    default:
        return false;
    }
}

bool TdlgObjectList::eventFilter(QObject *watched, QEvent *event)
{
    // Keys reach the form before the list.
    if (watched == m_list && event->type() == QEvent::KeyPress &&
        FormKeyDown(static_cast<QKeyEvent *>(event)->key()))
        return true;
    // Keys FormKeyDown does not handle go on to the list as usual.
    return QDialog::eventFilter(watched, event);
}

void TdlgObjectList::keyPressEvent(QKeyEvent *event)
{
    if (!FormKeyDown(event->key()))
        QDialog::keyPressEvent(event);
}

void TdlgObjectList::done(int result)
{
    // Events while the dialog closes change nothing.
    Filling = true;
    QDialog::done(result);
}

// ---- the editor's side

void TMain::ObjectList1Click()
{
    // The current object is cleared before the dialog opens, and the list's selection sets it
    // again through SyncCurrentObject.
    document().CurrentObject = nullptr;
    TdlgObjectList dialog(*this, this);
    dialog.ShowObjects(cardPanel());
    dialog.exec();
}

void TMain::SyncCurrentObject()
{
    // The first selected object becomes current. With nothing selected, the current object is left
    // as it was.
    QWidget *first = GetSelectedObject(0);
    if (first && first != document().CurrentObject)
        document().CurrentObject = first;
}

} // namespace vantix::editor
