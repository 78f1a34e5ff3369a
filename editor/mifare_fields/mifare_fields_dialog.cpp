/*
 * EditMifareFields opens the chip layout and asks for the password when a digest is stored. It
 * then fills TdlgEditMifareDatafields with rows built from the layout's placeholders and key list.
 * Each row keeps its raw value and key flag in data roles on column 0 and its displayed text in
 * column 1, so rows() can rebuild the raw rows after editing. The edit button, the menu and a
 * double-click all act on the single selected row through setValue. On OK the rows become the
 * layout's new key list through ChipKeyList, and the layout is then saved. SeparatorDelegate draws
 * the "-" row as a line instead of text.
 */
#include "editor/mifare_fields/mifare_fields_dialog.h"

#include "database/field_tokens/formula_dialog.h"
#include "devices/chip_layout/mifare_layout.h"
#include "editor/mifare_fields/password_hook.h"
#include "foundation/controls/form_controls.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/language/translate_form.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vantix::editor {

namespace {

// The separator row: a line across at half height, 4 pixels in from each
// side, with any text after the "-" centred over it.
class SeparatorDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The row is judged by column 0's text, so both cells of a separator row take the
        // separator path.
        const QString caption = index.siblingAtColumn(0).data().toString();
        if (!caption.startsWith('-')) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The first column is spanned on a separator row, so painting column 0 covers the whole
        // width.
        if (index.column() != 0)
            return;
        const QRect r = option.rect;
        painter->save();
        // The background is filled first because the default item painting is skipped here.
        painter->fillRect(r, option.palette.base());
        painter->setPen(option.palette.color(QPalette::Text));
        const int y = r.top() + r.height() / 2;
        painter->drawLine(r.left() + 4, y, r.right() - 4, y);
        if (const QString text = caption.mid(1); !text.isEmpty()) {
            const QString shown = ' ' + text + ' ';
            // For example, caption "-Data" gives " Data " centred on the row. The box is filled
            // with the base colour so the line does not run through the text.
            QRect box = option.fontMetrics.boundingRect(shown);
            box.moveCenter(r.center());
            painter->fillRect(box, option.palette.base());
            painter->drawText(box, Qt::AlignCenter, shown);
        }
        painter->restore();
    }
};

} // namespace

TdlgEditMifareDatafields::TdlgEditMifareDatafields(const QString &fieldList, QWidget *parent)
    : QDialog(parent)
    , m_fieldList(fieldList)
{
    setObjectName(QStringLiteral("dlgEditMifareDatafields"));
    setWindowTitle(QStringLiteral("Redigera chiplayout"));
    resize(480, 420);
    // Widgets are parented to the dialog or its layouts, so Qt deletes them along with the dialog.
    auto *layout = new QVBoxLayout(this);
    auto *caption = new QLabel(QStringLiteral("Variabler"), this);
    caption->setObjectName(QStringLiteral("laFields"));
    layout->addWidget(caption);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lvFields"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHeaderLabels({QStringLiteral("Namn"), QStringLiteral("Värde")});
    m_list->setColumnWidth(0, 180);
    m_list->setItemDelegate(new SeparatorDelegate(m_list));
    layout->addWidget(m_list, 1);

    auto *row = new QHBoxLayout;
    m_edit = new QPushButton(QStringLiteral("Ändra"), this);
    m_edit->setObjectName(QStringLiteral("btEdit"));
    auto *password = new QPushButton(QStringLiteral("Ändra lösenord"), this);
    password->setObjectName(QStringLiteral("btPassword"));
    row->addWidget(m_edit);
    row->addWidget(password);
    row->addStretch(1);
    row->addWidget(OkCancelButtons(this));
    layout->addLayout(row);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("pmFields"));
    QAction *edit = m_menu->addAction(QStringLiteral("Ändra"));
    edit->setObjectName(QStringLiteral("miEdit"));
    m_dataFields = m_menu->addMenu(QStringLiteral("Datafält"));
    m_dataFields->menuAction()->setObjectName(QStringLiteral("miDataFields"));
    QAction *clear = m_dataFields->addAction(QStringLiteral("(Ingenting)"));
    clear->setObjectName(QStringLiteral("miFieldDefinitionClear"));

    // The button, the menu's "Ändra" and a double-click all run the same edit.
    connect(m_edit, &QPushButton::clicked, this, &TdlgEditMifareDatafields::btEditClick);
    connect(edit, &QAction::triggered, this, &TdlgEditMifareDatafields::btEditClick);
    connect(clear, &QAction::triggered, this, &TdlgEditMifareDatafields::miFieldDefinitionClearClick);
    connect(password, &QPushButton::clicked, this, &TdlgEditMifareDatafields::btPasswordClick);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &TdlgEditMifareDatafields::btEditClick);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &TdlgEditMifareDatafields::updateButtons);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The pos from customContextMenuRequested is in viewport coordinates for an item view, so it
    // is mapped from the viewport.
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_menu->popup(m_list->viewport()->mapToGlobal(pos)); });
    TranslateForm(this, {}, true);

    // The data fields after translating: their captions are the fields' own.
    for (const ChipFieldChoice &choice : ChipFieldChoices(m_fieldList)) {
        QAction *item = m_dataFields->addAction(choice.caption);
        item->setStatusTip(choice.field);
        connect(item, &QAction::triggered, this,
                [this, choice] { assignField(choice.field, choice.caption); });
    }
    // Nothing is selected yet, so "Ändra" starts disabled.
    updateButtons();
}

void TdlgEditMifareDatafields::setRows(const QList<ChipFieldRow> &rows)
{
    // Rebuilding clears any earlier rows, so setRows replaces the list rather than adding to it.
    m_list->clear();
    const QBrush info = palette().brush(QPalette::ToolTipBase);
    for (const ChipFieldRow &field : rows) {
        auto *row = new QTreeWidgetItem(m_list, {field.name, ChipFieldShownValue(field, m_fieldList)});
        // The raw value is kept apart from column 1's text because key rows show a mask and token
        // rows show display names.
        row->setData(0, ValueRole, field.value);
        row->setData(0, KeyRole, field.key);
        if (field.separator()) {
            // Drawn as a line; there is nothing to assign to it.
            row->setFlags(Qt::ItemIsEnabled);
            row->setFirstColumnSpanned(true);
        } else if (field.key) {
            // Key rows are tinted with the tooltip background so they stand apart from the data
            // rows.
            row->setBackground(0, info);
            row->setBackground(1, info);
        }
    }
    updateButtons();
}

QList<ChipFieldRow> TdlgEditMifareDatafields::rows() const
{
    QList<ChipFieldRow> result;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = m_list->topLevelItem(i);
        // The name comes from the visible text. A separator returns with an empty value, so
        // ChipKeyList leaves it out.
        result.append({row->text(0), row->data(0, ValueRole).toString(), row->data(0, KeyRole).toBool()});
    }
    return result;
}

QTreeWidgetItem *TdlgEditMifareDatafields::selectedRow() const
{
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    // Selection is single, so the first selected item is the only one.
    return selected.isEmpty() ? nullptr : selected.first();
}

void TdlgEditMifareDatafields::setValue(QTreeWidgetItem *row, const QString &value, const QString &shown)
{
    row->setData(0, ValueRole, value);
    row->setText(1, shown);
    // The raw value and the displayed text are updated together so rows() and the view stay
    // consistent.
    updateButtons();
}

void TdlgEditMifareDatafields::btEditClick()
{
    QTreeWidgetItem *row = selectedRow();
    if (!row)
        return;
    QString result;
    // A cancelled formula editor leaves the row unchanged.
    if (!database::EditFormula(QStringLiteral("Värde"), row->text(0), row->data(0, ValueRole).toString(),
                               result, m_fieldList))
        return;
    // The displayed text is recomputed from the new value, so a key edited to plain text is masked
    // again.
    const ChipFieldRow field{row->text(0), result, row->data(0, KeyRole).toBool()};
    setValue(row, result, ChipFieldShownValue(field, m_fieldList));
}

void TdlgEditMifareDatafields::assignField(const QString &field, const QString &caption)
{
    // The token shows its field's name, also on a key row.
    if (QTreeWidgetItem *row = selectedRow())
        setValue(row, '{' + field + '}', caption);
}

void TdlgEditMifareDatafields::miFieldDefinitionClearClick()
{
    // Clearing gives an empty value, which ChipKeyList then drops from the key list.
    if (QTreeWidgetItem *row = selectedRow())
        setValue(row, QString(), QString());
}

void TdlgEditMifareDatafields::btPasswordClick()
{
    QString password;
    // When no prompt is installed this returns false, and the method ends as on Cancel.
    if (!AskNewPassword(password))
        return;
    // Kept in the open layout; written only with the rest on OK.
    if (!devices::SetLayoutPassword(password))
        ShowMessageBox(QStringLiteral("Misslyckades att ändra lösenord."), MbIconError, MbOk);
}

void TdlgEditMifareDatafields::updateButtons()
{
    // Only the button is enabled or disabled here. The menu actions stay enabled and do nothing
    // without a selection.
    m_edit->setEnabled(selectedRow() != nullptr);
}

bool AskLayoutPassword(QString &password)
{
    // Not translated.
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("dlgCheckPassword"));
    dialog.setWindowTitle(QStringLiteral("Lösenord"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *label = new QLabel(QStringLiteral("Ange lösenord"), &dialog);
    label->setObjectName(QStringLiteral("laPassword"));
    auto *edit = new QLineEdit(&dialog);
    edit->setObjectName(QStringLiteral("edPassword"));
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(OkCancelButtons(&dialog));
    // Any result other than OK leaves password untouched.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    password = edit->text();
    return true;
}

bool EditMifareFields(const QString &chipLayoutFile, const QString &fieldList)
{
    // The layout is closed even when opening fails.
    if (!devices::OpenMifareLayout(chipLayoutFile)) {
        devices::CloseMifareLayout();
        return false;
    }
    // An empty stored digest means the layout has no password, so the editor opens without asking.
    if (const QString stored = devices::GetLayoutPassword(); !stored.isEmpty()) {
        QString answer;
        // Cancelling the prompt returns false without any message.
        if (!AskLayoutPassword(answer))
            return false;
        if (!ChipPasswordMatches(answer, stored)) {
            ShowMessageBox(QStringLiteral("Felaktigt lösenord."), MbIconError, MbOk);
            return false;
        }
    }
    QString keyNames, fieldNames;
    // Both lists are filled from the open layout before the dialog is built.
    devices::ListLayoutPlaceholders(keyNames, fieldNames);
    bool saved = false;
    {
        // The dialog lives in an inner scope so it is destroyed before the layout is closed.
        TdlgEditMifareDatafields dialog(fieldList);
        dialog.setRows(BuildChipFieldRows(keyNames, fieldNames, devices::MifareLayoutKeys()));
        // On Cancel the key list is not rewritten and saved stays false.
        if (dialog.exec() == QDialog::Accepted) {
            // Lines of names the layout no longer uses go with the rebuild.
            devices::MifareLayoutKeys() = ChipKeyList(dialog.rows());
            saved = devices::SaveMifareLayout(chipLayoutFile);
            // A failed save shows a warning only when the layout reports error text.
            if (!saved && !devices::MifareLayoutError().isEmpty())
                ShowMessageBox(devices::MifareLayoutError(), MbIconWarning, MbOk);
        }
    }
    devices::CloseMifareLayout();
    return saved;
}

} // namespace vantix::editor
