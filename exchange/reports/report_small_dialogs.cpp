/*
 * Builds the small modal dialogs used while editing reports: a one-line text prompt, a checkable
 * and reorderable field list, a sort-order list and the editor for one of its items. Each dialog
 * is built in code, passed through TranslateForm once its widgets are named, then filled with the
 * caller's data and run with exec. The caller's arguments are written back only on OK. Fields
 * arrive as name=label items; each dialog shows the label but keeps the name in item data, so
 * results carry names. Sort items are field names, optionally ending in " desc".
 */
#include "exchange/reports/report_small_dialogs.h"

#include "foundation/language/language.h"
#include "foundation/language/translate_form.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vantix::exchange {

namespace {

// Each dialog's OK/Avbryt row, parented to the dialog so it is freed with it. The accepted and
// rejected signals close the dialog through accept and reject, which decides what exec returns.
QDialogButtonBox *smallOkCancel(QDialog *dialog)
{
    auto *buttons = new QDialogButtonBox(dialog);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("btOK"));
    buttons->addButton(QStringLiteral("Avbryt"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btCancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// The part before the first "=", or the whole item when it has none; "Kundnr=Customer no." gives
// "Kundnr".
QString nameOf(const QString &item)
{
    return item.section(QLatin1Char('='), 0, 0);
}

// Everything after the first "=", so a label may itself contain "=": "a=b=c" gives "b=c". An item
// with no "=" is its own label.
QString labelOf(const QString &item)
{
    return item.contains(QLatin1Char('=')) ? item.section(QLatin1Char('='), 1) : item;
}

// Finds the label for name among name=label items, comparing names without case. A name that is
// not found is shown as itself.
QString labelIn(const QStringList &fields, const QString &name)
{
    for (const QString &item : fields)
        if (nameOf(item).compare(name, Qt::CaseInsensitive) == 0)
            return labelOf(item);
    return name;
}

// Shared by EditString and AskString. value is both the starting text and, only on OK, the result,
// so a cancel leaves it untouched.
bool runStringDialog(const QString &caption, const QString &prompt, QString &value)
{
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("dlgGenEditString"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *label = new QLabel(&dialog);
    label->setObjectName(QStringLiteral("Label1"));
    auto *edit = new QLineEdit(&dialog);
    edit->setObjectName(QStringLiteral("Edit1"));
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(smallOkCancel(&dialog));
    TranslateForm(&dialog, QStringLiteral("dlgGenEditString;Label1"), true);
    // The caller's caption and prompt are shown as given.
    dialog.setWindowTitle(caption);
    label->setText(prompt);
    edit->setText(value);
    // Selecting the starting text lets the first keystroke replace it.
    edit->selectAll();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = edit->text();
    return true;
}

} // namespace

bool EditString(const QString &caption, const QString &prompt, QString &value)
{
    return runStringDialog(caption, prompt, value);
}

// Returns nullopt only on cancel; an empty entry confirmed with OK comes back as an empty string.
std::optional<QString> AskString(const QString &caption, const QString &prompt, const QString &defaultText)
{
    QString value = defaultText;
    if (!runStringDialog(caption, prompt, value))
        return std::nullopt;
    return value;
}

// Builds the list in three passes. Example: selected {B}, allFields {A=Alpha, B=Beta, C=Gamma},
// hidden {C}. The first pass adds B "Beta", ticked. The second adds A "Alpha", unticked because
// something was selected, and skips C because it is hidden. The third adds C "Gamma", unticked and
// disabled. A hidden field that was selected stays ticked and enabled, with hiddenField set.
QList<FieldChoice> FieldChoices(const QStringList &selected, const QStringList &allFields,
                                const QStringList &hiddenFields, const QStringList &excluded)
{
    QList<FieldChoice> choices;
    // Names already emitted, so the second and third passes add no field twice.
    QStringList listed;
    for (const QString &name : selected)
        if (!excluded.contains(name, Qt::CaseInsensitive)) {
            choices << FieldChoice{name, labelIn(allFields, name), true, true,
                                   hiddenFields.contains(name, Qt::CaseInsensitive)};
            listed << name;
        }
    // The remaining fields keep allFields order. They start ticked only when nothing was selected,
    // so an empty selection offers every field as chosen.
    for (const QString &item : allFields) {
        const QString name = nameOf(item);
        if (excluded.contains(name, Qt::CaseInsensitive) || listed.contains(name, Qt::CaseInsensitive) ||
            hiddenFields.contains(name, Qt::CaseInsensitive))
            continue;
        choices << FieldChoice{name, labelOf(item), selected.isEmpty(), true, false};
        listed << name;
    }
    // Hidden fields the caller had not selected go last, unticked and disabled, so they can be
    // seen but not chosen.
    for (const QString &name : hiddenFields)
        if (!excluded.contains(name, Qt::CaseInsensitive) && !listed.contains(name, Qt::CaseInsensitive))
            choices << FieldChoice{name, labelIn(allFields, name), false, false, true};
    return choices;
}

// Shows FieldChoices as a checkable list that can be reordered by dragging. On OK, selected
// becomes the ticked names in the list's final order, so dragging also sets the order of the
// result.
bool SelectFields(QStringList &selected, const QStringList &allFields, const QStringList &hiddenFields,
                  const QStringList &excluded)
{
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("dlgSelectFields"));
    dialog.setWindowTitle(QStringLiteral("Valda fält"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("ckList"));
    list->setDragDropMode(QAbstractItemView::InternalMove);
    layout->addWidget(list);
    auto *row = new QHBoxLayout;
    auto *all = new QPushButton(QStringLiteral("Markera alla"), &dialog);
    all->setObjectName(QStringLiteral("btAll"));
    auto *none = new QPushButton(QStringLiteral("Markera ingen"), &dialog);
    none->setObjectName(QStringLiteral("btNone"));
    row->addWidget(all);
    row->addWidget(none);
    row->addStretch();
    layout->addLayout(row);
    layout->addWidget(smallOkCancel(&dialog));
    TranslateForm(&dialog, {}, true);
    for (const FieldChoice &choice : FieldChoices(selected, allFields, hiddenFields, excluded)) {
        auto *item = new QListWidgetItem(choice.label, list);
        // The name travels in UserRole because the visible text is the label.
        item->setData(Qt::UserRole, choice.name);
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsUserCheckable;
        // Without ItemIsEnabled the entry is greyed out and the user cannot tick it.
        if (choice.enabled)
            flags |= Qt::ItemIsEnabled;
        item->setFlags(flags);
        item->setCheckState(choice.checked ? Qt::Checked : Qt::Unchecked);
        // Blue marks a hidden field that was selected; disabled hidden fields stay grey.
        if (choice.hiddenField && choice.enabled)
            item->setForeground(Qt::blue);
    }
    // Only enabled entries change, so "Markera alla" never ticks a disabled hidden field.
    auto tickAll = [list](bool on) {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->flags() & Qt::ItemIsEnabled)
                list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    };
    QObject::connect(all, &QPushButton::clicked, &dialog, [tickAll] { tickAll(true); });
    QObject::connect(none, &QPushButton::clicked, &dialog, [tickAll] { tickAll(false); });
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Disabled entries are never ticked, so hidden fields that were not selected cannot enter the
    // result.
    selected.clear();
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            selected << list->item(i)->data(Qt::UserRole).toString();
    return true;
}

// Index 0 is ascending and 1 descending; EditSortItem and EditSortOrder use that order.
QStringList SortOrderNames()
{
    return {TranslateText(QStringLiteral("Low to hi"), QStringLiteral("Lägsta till högsta")),
            TranslateText(QStringLiteral("Hi to low"), QStringLiteral("Högsta till lägsta"))};
}

// Strips a trailing " desc" in any case, where 5 is the length of " desc": "Namn DESC" gives
// {"Namn", true}.
std::pair<QString, bool> ReadSortItem(const QString &item)
{
    if (item.endsWith(QLatin1String(" desc"), Qt::CaseInsensitive))
        return {item.left(item.size() - 5), true};
    return {item, false};
}

// Writes the inverse of ReadSortItem, always with a lower-case " desc".
QString WriteSortItem(const QString &name, bool descending)
{
    return descending ? name + QStringLiteral(" desc") : name;
}

// field and order are both the starting choice and, only on OK, the result. A field not found in
// fields starts at the first entry. An empty fields list leaves nothing chosen, so OK then returns
// an empty field.
bool EditSortItem(QString &field, int &order, const QStringList &fields, const QStringList &orderNames)
{
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("dlgSortEdit"));
    dialog.setWindowTitle(QStringLiteral("Sorteringsfält"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *fieldLabel = new QLabel(QStringLiteral("Fält"), &dialog);
    fieldLabel->setObjectName(QStringLiteral("Label1"));
    auto *cbFields = new QComboBox(&dialog);
    cbFields->setObjectName(QStringLiteral("cbFields"));
    auto *orderLabel = new QLabel(QStringLiteral("Ordning"), &dialog);
    orderLabel->setObjectName(QStringLiteral("Label2"));
    auto *cbOrder = new QComboBox(&dialog);
    cbOrder->setObjectName(QStringLiteral("cbOrder"));
    layout->addWidget(fieldLabel);
    layout->addWidget(cbFields);
    layout->addWidget(orderLabel);
    layout->addWidget(cbOrder);
    layout->addWidget(smallOkCancel(&dialog));
    TranslateForm(&dialog, {}, true);
    int current = 0;
    for (int i = 0; i < fields.size(); ++i) {
        cbFields->addItem(labelOf(fields[i]), nameOf(fields[i]));
        // Names match without case; when several match, the last one wins.
        if (nameOf(fields[i]).compare(field, Qt::CaseInsensitive) == 0)
            current = i;
    }
    cbFields->setCurrentIndex(fields.isEmpty() ? -1 : current);
    // Only the first two order names are shown, and any order other than 1 starts as ascending.
    cbOrder->addItems(orderNames.mid(0, 2));
    cbOrder->setCurrentIndex(order == 1 ? 1 : 0);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    field = cbFields->currentData().toString();
    order = cbOrder->currentIndex() == 1 ? 1 : 0;
    return true;
}

bool EditSortOrder(QStringList &sort, const QStringList &fields)
{
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("dlgSort"));
    dialog.setWindowTitle(QStringLiteral("Sortering"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *bar = new QToolBar(&dialog);
    QAction *add = bar->addAction(QStringLiteral("Nytt"));
    add->setObjectName(QStringLiteral("btNew"));
    QAction *change = bar->addAction(QStringLiteral("Ändra"));
    change->setObjectName(QStringLiteral("btEdit"));
    QAction *remove = bar->addAction(QStringLiteral("Ta bort"));
    remove->setObjectName(QStringLiteral("btDelete"));
    layout->addWidget(bar);
    auto *list = new QTreeWidget(&dialog);
    list->setObjectName(QStringLiteral("ListView1"));
    list->setRootIsDecorated(false);
    list->setHeaderLabels({QStringLiteral("Fält"), QStringLiteral("Ordning")});
    list->header()->resizeSection(0, 190);
    list->header()->resizeSection(1, 120);
    layout->addWidget(list);
    layout->addWidget(smallOkCancel(&dialog));
    TranslateForm(&dialog, {}, true);
    const QStringList orderNames = SortOrderNames();
    // Each row shows the label and the order text but keeps the name and the descending flag in
    // UserRole. Those stored values are what is written back on OK.
    auto setRow = [&](QTreeWidgetItem *row, const QString &name, bool descending) {
        row->setText(0, labelIn(fields, name));
        row->setText(1, orderNames[descending ? 1 : 0]);
        row->setData(0, Qt::UserRole, name);
        row->setData(1, Qt::UserRole, descending);
    };
    for (const QString &item : sort) {
        const auto [name, descending] = ReadSortItem(item);
        setRow(new QTreeWidgetItem(list), name, descending);
    }
    // A null row means a new row: the editor starts with an empty field, and the row is created
    // only after OK, so a cancelled add leaves the list as it was.
    auto editRow = [&](QTreeWidgetItem *row) {
        QString field = row ? row->data(0, Qt::UserRole).toString() : QString();
        int order = row && row->data(1, Qt::UserRole).toBool() ? 1 : 0;
        if (!EditSortItem(field, order, fields, orderNames))
            return;
        if (!row)
            row = new QTreeWidgetItem(list);
        setRow(row, field, order == 1);
        list->setCurrentItem(row);
    };
    QObject::connect(add, &QAction::triggered, &dialog, [&] { editRow(nullptr); });
    QObject::connect(change, &QAction::triggered, &dialog, [&] {
        if (list->currentItem())
            editRow(list->currentItem());
    });
    QObject::connect(list, &QTreeWidget::itemDoubleClicked, &dialog, [&](QTreeWidgetItem *row) { editRow(row); });
    // Deleting the item removes it from the tree; with no current item this deletes nullptr, which
    // does nothing.
    QObject::connect(remove, &QAction::triggered, &dialog, [&] { delete list->currentItem(); });
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The result is rebuilt from the rows in tree order. A cancel returns before this point, so
    // sort stays unchanged even after edits in the dialog.
    sort.clear();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = list->topLevelItem(i);
        sort << WriteSortItem(row->data(0, Qt::UserRole).toString(), row->data(1, Qt::UserRole).toBool());
    }
    return true;
}

} // namespace vantix::exchange
