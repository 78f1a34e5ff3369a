/*
 * Lists the layout files of one folder, filtered by extension, and lets the user create, copy,
 * edit and delete them from a single list. setup turns the extension list into the TAB list used
 * both for listing and for the new-layout dialog, then fills the list. New and Copy go through
 * createFrom, which asks for a name and kind, opens the layout editor and then refills the list
 * with the new file selected. The file name of the last created or copied layout is kept in a
 * function-local static, so NewLayoutName can still read it after the dialog has closed.
 */
#include "editor/layout_library/layout_manager_simple.h"

#include "editor/window/editor_window.h"
#include "editor/layout_library/layout_kinds.h"
#include "editor/layout_library/layout_library.h"
#include "editor/layout_library/new_layout_dialogs.h"
#include "foundation/files/file_listing.h"
#include "foundation/files/file_names.h"
#include "foundation/language/translate_form.h"
#include "resources/icons/program_icons.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vantix::editor {

namespace {

// Used when setup gets an empty extension list; the order here is the order the kinds appear in
// the list.
const QString kAllKinds = QStringLiteral("kvb;kvc;kvm;kvl;kve");

// One name shared by every dialog instance; ManageLayoutsSimple clears it at the start of each
// run.
QString &LastNewLayoutName()
{
    static QString name;
    return name;
}

} // namespace

TdlgManageLayoutsSimple::TdlgManageLayoutsSimple(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgManageLayoutsSimple"));
    setWindowTitle(QStringLiteral("Layouter"));
    resize(480, 400);
    auto *layout = new QHBoxLayout(this);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lvLayouts"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHeaderLabels({QStringLiteral("Namn"), QStringLiteral("Typ")});
    m_list->setColumnWidth(0, 220);
    layout->addWidget(m_list, 1);
    auto *buttons = new QVBoxLayout;
    // Each button runs a member command of this dialog; new buttons only need a name, a caption
    // and the command.
    const auto addButton = [this, buttons](const char *name, const QString &caption,
                                           void (TdlgManageLayoutsSimple::*command)()) {
        auto *button = new QPushButton(caption, this);
        button->setObjectName(QLatin1String(name));
        buttons->addWidget(button);
        connect(button, &QPushButton::clicked, this, command);
    };
    addButton("btNew", QStringLiteral("Ny"), &TdlgManageLayoutsSimple::NewClick);
    addButton("btEdit", QStringLiteral("Ändra"), &TdlgManageLayoutsSimple::EditClick);
    addButton("btCopy", QStringLiteral("Kopiera"), &TdlgManageLayoutsSimple::CopyClick);
    addButton("btDelete", QStringLiteral("Ta bort"), &TdlgManageLayoutsSimple::DeleteClick);
    buttons->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("&Stäng"), this);
    close->setObjectName(QStringLiteral("btClose"));
    buttons->addWidget(close);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addLayout(buttons);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &TdlgManageLayoutsSimple::EditClick);
    // Runs after every widget and button has been built.
    TranslateForm(this, {}, true);
}

void TdlgManageLayoutsSimple::setup(const QString &folder, const QString &selectedName,
                                    const QString &fieldList, const QString &extensions)
{
    m_folder = AddTrailingBackslash(folder);
    m_nameMap = FieldListToNameMap(fieldList);
    // Empty parts are dropped, so "kvl;;kve" becomes "kvl\tkve".
    QString list = extensions.isEmpty() ? kAllKinds : extensions;
    m_extensions = list.split(';', Qt::SkipEmptyParts).join('\t');
    FillList(selectedName);
    // Cleared after filling, so a dialog that is set up again starts out unchanged.
    m_changed = false;
}

void TdlgManageLayoutsSimple::FillList(const QString &nameToSelect)
{
    m_list->clear();
    QTreeWidgetItem *selected = nullptr;
    // Rows come grouped by extension in list order, and within each extension in the order the
    // listing returns them.
    for (const QString &extension : m_extensions.split('\t', Qt::SkipEmptyParts)) {
        ListFiles(m_folder, QStringLiteral("*.") + extension);
        // FoundFiles is read right after its ListFiles call, before the next extension is listed.
        for (const QString &file : FoundFiles()) {
            const LayoutFileKind kind = GetLayoutKindIndex(file);
            auto *row = new QTreeWidgetItem(m_list, {RemoveExtension(file), GetLayoutKindName(file)});
            row->setIcon(0, ProgramIcon(LayoutKindIconName(kind)));
            row->setData(0, FileNameRole, file);
            // The first row wins if its caption (the name without its extension) or its full file
            // name matches, ignoring case; both "Kort" and "kort.kvl" select "Kort.kvl".
            if (!selected && !nameToSelect.isEmpty() &&
                (row->text(0).compare(nameToSelect, Qt::CaseInsensitive) == 0 ||
                 file.compare(nameToSelect, Qt::CaseInsensitive) == 0))
                selected = row;
        }
    }
    if (selected) {
        m_list->setCurrentItem(selected);
        m_list->scrollToItem(selected);
    }
}

QTreeWidgetItem *TdlgManageLayoutsSimple::selectedRow() const
{
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    // The list allows single selection only, so this is the one selected row, or null if none is
    // selected.
    return selected.isEmpty() ? nullptr : selected.first();
}

bool TdlgManageLayoutsSimple::createFrom(const QString &source, const QString &proposal)
{
    QString answer;
    // Cancel, or a name that CheckLayoutName rejects, ends the command with no change.
    if (!AskNewLayoutFile(proposal, m_extensions, answer) || !CheckLayoutName(answer))
        return false;
    QString target = m_folder + answer;
    // The result counts as changed only once the editor reports a save; an empty source starts a
    // new layout.
    if (!ConfirmLayoutTarget(target) || !EditLayout(source, target, m_nameMap, this))
        return false;
    m_changed = true;
    // Recorded before refilling, so the new file is both reported by NewLayoutName and selected in
    // the list.
    LastNewLayoutName() = ExtractFileNameOnly(target, true);
    FillList(LastNewLayoutName());
    return true;
}

void TdlgManageLayoutsSimple::NewClick()
{
    createFrom(QString(), QStringLiteral("Ny layout"));
}

void TdlgManageLayoutsSimple::EditClick()
{
    // Saving a layout changes no file name: neither the result nor the list changes.
    if (const QTreeWidgetItem *row = selectedRow()) {
        const QString path = m_folder + row->data(0, FileNameRole).toString();
        EditLayout(path, path, m_nameMap, this);
    }
}

void TdlgManageLayoutsSimple::CopyClick()
{
    if (const QTreeWidgetItem *row = selectedRow()) {
        const QString file = row->data(0, FileNameRole).toString();
        // Row "Kort" from "Kort.kvl" proposes "Kort_Kopia.kvl", and that extension preselects the
        // same kind in the new-layout dialog.
        createFrom(m_folder + file, row->text(0) + QStringLiteral("_Kopia.") + ExtractExtNoDot(file));
    }
}

void TdlgManageLayoutsSimple::DeleteClick()
{
    QTreeWidgetItem *row = selectedRow();
    if (!row)
        return;
    // Taken before deleting, because FillList rebuilds every row.
    const int index = m_list->indexOfTopLevelItem(row);
    if (!ConfirmAndDeleteLayout(m_folder + row->data(0, FileNameRole).toString()))
        return;
    m_changed = true;
    FillList(QString());
    // The row that takes the deleted one's place is selected.
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(std::min(index, m_list->topLevelItemCount() - 1)));
}

bool ManageLayoutsSimple(const QString &folder, const QString &selectedName, const QString &fieldList,
                         const QString &extensions, QWidget *parent)
{
    // Cleared first, so NewLayoutName reports only a layout made during this run.
    LastNewLayoutName().clear();
    TdlgManageLayoutsSimple dialog(parent);
    dialog.setup(folder, selectedName, fieldList, extensions);
    dialog.exec();
    return dialog.changed();
}

QString NewLayoutName()
{
    return LastNewLayoutName();
}

} // namespace vantix::editor
