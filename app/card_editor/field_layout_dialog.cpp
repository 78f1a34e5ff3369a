/*
 * Runs a modal dialog where the user picks a column mode (automatic or 1 to 4) and drags field
 * panels into an order. Each panel is a direct child QFrame of m_content whose tooltip is the
 * field name. The event filter moves a panel while it is dragged, and the release calls
 * ReorderFieldPanels. That function sorts all panels by where they now sit into m_order and snaps
 * each one to its cell. A change of mode rebuilds the panels in the current order.
 * ChooseFieldLayout shows the dialog and writes the mode and the order back.
 */
#include "app/card_editor/field_layout_dialog.h"

#include "app/card_editor/input_grid.h"
#include "foundation/language/translate_form.h"
#include "foundation/text/property_string.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vantix::app {

namespace {

constexpr int kBoxMargin = 24;

} // namespace

TdlgFieldLayout::TdlgFieldLayout(int columns, const QStringList &fieldList, QWidget *parent)
    : QDialog(parent)
    , m_items(fieldList)
{
    // m_items keeps the full items for the labels, while m_order holds only the names and is the
    // order that dragging changes.
    for (const QString &item : fieldList)
        m_order << FieldItemName(item);
    setObjectName(QStringLiteral("dlgFieldLayout"));
    setWindowTitle(QStringLiteral("Inmatningsfält"));
    resize(520, 420);
    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("Antal kollumner"), this);
    label->setObjectName(QStringLiteral("laFieldLayout"));
    m_layout = new QComboBox(this);
    m_layout->setObjectName(QStringLiteral("cbFieldLayout"));
    m_layout->addItems({QStringLiteral("Automatiskt"), QStringLiteral("1 Kollumn"), QStringLiteral("2 Kollumner"),
                        QStringLiteral("3 Kollumner"), QStringLiteral("4 Kollumner")});
    top->addWidget(label);
    top->addWidget(m_layout);
    top->addStretch(1);
    outer->addLayout(top);
    auto *info = new QLabel(QStringLiteral("Ändra ordning på inmatningsfälten genom att dra dem med musen."), this);
    info->setObjectName(QStringLiteral("laSetOrderInfo"));
    outer->addWidget(info);
    m_box = new QScrollArea(this);
    m_box->setObjectName(QStringLiteral("ScrollBox1"));
    // The content is not resized by the scroll area. ReorderFieldPanels sets its size from the
    // rows and columns.
    m_box->setWidgetResizable(false);
    m_content = new QWidget;
    m_box->setWidget(m_content);
    outer->addWidget(m_box, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
    TranslateForm(this, QStringLiteral("ppDummy;laDummy"), true);

    // A mode outside 0 to 4 falls back to 0, the automatic mode.
    m_layout->setCurrentIndex(columns >= 0 && columns <= 4 ? columns : 0);
    connect(m_layout, &QComboBox::currentIndexChanged, this, [this] {
        RebuildFieldPanels();
        ReorderFieldPanels();
    });
    RebuildFieldPanels();
    ReorderFieldPanels();
}

int TdlgFieldLayout::columnMode() const
{
    return m_layout->currentIndex();
}

int TdlgFieldLayout::columnCount() const
{
    return InputColumnCount(columnMode(), int(m_items.size()), m_box->height());
}

int TdlgFieldLayout::cellWidth() const
{
    // With a box 424 wide and 2 columns this is 200. It is never below 1.
    return std::max(1, (m_box->width() - kBoxMargin) / columnCount());
}

QFrame *TdlgFieldLayout::panelOf(const QString &column) const
{
    for (QFrame *panel : m_content->findChildren<QFrame *>(Qt::FindDirectChildrenOnly))
        if (panel->toolTip() == column)
            return panel;
    return nullptr;
}

void TdlgFieldLayout::RebuildFieldPanels()
{
    // m_busy makes ReorderFieldPanels return at once while the panels are being deleted and
    // recreated.
    m_busy = true;
    m_box->hide();
    qDeleteAll(m_content->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    // The dragged pointer is cleared because the panel it pointed to has just been deleted.
    m_dragged = nullptr;
    const int width = cellWidth();
    // The order the user has made so far; the labels stay those given.
    for (int i = 0; i < m_order.size(); ++i)
        CreateFieldPanel(i + 1, m_order[i], width);
    m_box->show();
    m_busy = false;
}

QFrame *TdlgFieldLayout::CreateFieldPanel(int position, const QString &name, int width)
{
    auto *panel = new QFrame(m_content);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setToolTip(name);
    panel->setProperty("Tag", position);
    auto *label = new QLabel(FieldDisplayLabel(m_items, name), panel);
    label->setToolTip(name);
    label->move(4, 4);
    auto *edit = new QLineEdit(panel);
    edit->setToolTip(name);
    // The edit is disabled because it only shows the cell's shape. The filter on the panel, label
    // and edit lets a press anywhere on the panel start a drag.
    edit->setEnabled(false);
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    edit->setGeometry(4, 20, width - 8, edit->sizeHint().height());
    const QPoint cell = CellPosition(position - 1, columnCount(), width);
    panel->setGeometry(cell.x(), cell.y(), width, kInputRowHeight);
    for (QWidget *w : {static_cast<QWidget *>(panel), static_cast<QWidget *>(label), static_cast<QWidget *>(edit)})
        w->installEventFilter(this);
    panel->show();
    return panel;
}

void TdlgFieldLayout::ReorderFieldPanels()
{
    if (m_busy)
        return;
    const int columns = columnCount();
    const int width = cellWidth();
    std::vector<PlacedPanel> placed;
    for (QFrame *panel : m_content->findChildren<QFrame *>(Qt::FindDirectChildrenOnly)) {
        panel->resize(width, kInputRowHeight);
        if (auto *edit = panel->findChild<QLineEdit *>())
            edit->resize(width - 8, edit->height());
        placed.push_back({panel->y(), panel->x(), panel->toolTip()});
    }
    // The new order comes from where the panels sit, so a dropped panel takes the cell nearest its
    // drop point in OrderByPosition's row and column order.
    m_order = OrderByPosition(std::move(placed));
    for (int i = 0; i < m_order.size(); ++i)
        if (QFrame *panel = panelOf(m_order[i]))
            panel->move(CellPosition(i, columns, width));
    // The row count rounds up: 5 fields in 2 columns take 3 rows.
    const int rows = (int(m_order.size()) + columns - 1) / columns;
    m_content->resize(std::max(1, columns * width), std::max(1, rows * kInputRowHeight));
}

bool TdlgFieldLayout::eventFilter(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return QDialog::eventFilter(watched, event);
    auto *widget = qobject_cast<QWidget *>(watched);
    auto *panel = qobject_cast<QFrame *>(widget);
    // A label is itself a QFrame but its parent is a panel, not m_content. Checking the parent
    // sends label and edit events to their panel.
    if (!panel || panel->parentWidget() != m_content)
        panel = widget ? qobject_cast<QFrame *>(widget->parentWidget()) : nullptr;
    if (!panel)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    // Where the mouse is within the panel, also over its label or edit.
    const QPoint inPanel = widget->mapTo(panel, mouse->position().toPoint());
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
        m_dragged = panel;
        m_grab = inPanel;
        panel->raise();
    } else if (type == QEvent::MouseMove && m_dragged == panel) {
        // The grab offset keeps the point under the mouse fixed. Grabbed at (10, 5) and now at
        // (30, 5), the panel moves 20 to the right.
        panel->move(panel->pos() + inPanel - m_grab);
    } else if (type == QEvent::MouseButtonRelease && m_dragged == panel) {
        m_dragged = nullptr;
        ReorderFieldPanels();
    }
    // Every mouse event on a panel is consumed, including a right-button press that starts no
    // drag.
    return true;
}

void TdlgFieldLayout::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Panels are resized and put back in their cells whenever the box width may have changed.
    ReorderFieldPanels();
}

void TdlgFieldLayout::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ReorderFieldPanels();
}

bool ChooseFieldLayout(int &columns, QString &fieldList)
{
    TdlgFieldLayout dialog(columns, SplitItems(fieldList));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The chosen mode is written back, not the column count resolved from it, so automatic stays
    // automatic.
    columns = dialog.columnMode();
    fieldList = StringsToTabList(dialog.fieldOrder());
    return true;
}

} // namespace vantix::app
