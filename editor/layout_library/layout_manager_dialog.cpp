/*
 * The "Layouter" window: one tab per layout kind, each listing the layout folder's files of that
 * kind, with buttons and, on the fronts list, a context menu for new, edit, copy and delete.
 * setup() must run before exec(): it stores the folder and name map and fills the lists. While the
 * fronts are filled, their back, mould and chip links are recorded in m_usage, which the backs,
 * moulds and chips lists show as "Används i". File work goes through the layout library functions.
 * Every save, delete or rename refills the lists through refillAll; saves also set m_changed,
 * which ManageLayouts returns.
 */
#include "editor/layout_library/layout_manager_dialog.h"

#include "editor/window/editor_window.h"
#include "editor/layout_library/layout_kinds.h"
#include "editor/layout_library/layout_library.h"
#include "editor/mifare_fields/mifare_fields_dialog.h"
#include "editor/layout_library/new_layout_dialogs.h"
#include "foundation/files/file_names.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/files/stored_path.h"
#include "foundation/language/translate_form.h"
#include "resources/icons/program_icons.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vantix::editor {

namespace {

// One row per tab: the object names of the page and the list, the caption, the file mask, the
// default extension of new files, the icon and the column headers.
struct TabInfo
{
    const char *page;
    const char *caption;
    const char *list;
    const char *mask;
    const char *extension;
    const char *icon;
    QStringList columns;
};

const TabInfo &tabInfo(int tab)
{
    // The rows follow the Tab order, and tabInfo indexes them without a range check, so tab must
    // be one of those rows. The static table is built on the first call.
    static const TabInfo kTabs[] = {
        {"tsLayout",
         "Framsidor",
         "lvLay",
         "*.kvb",
         "kvb",
         "layouts/front",
         {QStringLiteral("Namn"), QStringLiteral("Baksida"), QStringLiteral("Blankettmall"),
          QStringLiteral("Chip")}},
        {"tsBack",
         "Baksidor",
         "lvBack",
         "*.kvc",
         "kvc",
         "layouts/back",
         {QStringLiteral("Namn"), QStringLiteral("Används i")}},
        {"tsPage",
         "Blankettmallar",
         "lvPage",
         "*.kvm",
         "kvm",
         "layouts/mould",
         {QStringLiteral("Namn"), QStringLiteral("Används i")}},
        {"tsList", "Listor", "lvList", "*.kvl", "kvl", "layouts/list", {QStringLiteral("Namn")}},
        {"tsLabel", "Etiketter", "lvLabel", "*.kve", "kve", "layouts/label", {QStringLiteral("Namn")}},
        {"tsChip",
         "Chip",
         "lvChip",
         "*.kvx",
         "kvx",
         "layouts/chip",
         {QStringLiteral("Namn"), QStringLiteral("Används i")}},
    };
    return kTabs[tab];
}

// The fronts list's columns of the named layouts.
constexpr int kBackColumn = 1;
constexpr int kMouldColumn = 2;
constexpr int kChipColumn = 3;

QString rowName(const QTreeWidgetItem *row)
{
    // The name comes from the stored path, not the shown text, so it stays right while a front's
    // caption is being edited.
    return ExtractFileNameOnly(row->data(0, TdlgManageLayouts::PathRole).toString(), true);
}

} // namespace

TdlgManageLayouts::TdlgManageLayouts(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgManageLayouts"));
    setWindowTitle(QStringLiteral("Layouter"));
    resize(720, 460);
    auto *layout = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pc"));
    layout->addWidget(m_pages, 1);
    // buildButtons adds its row to the layout made just above, and buildMenu uses m_lists, so
    // these three calls must run in this order.
    buildLists();
    buildButtons();
    buildMenu();
    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("sb"));
    status->setSizeGripEnabled(false);
    m_sizePanel = new QLabel(status);
    m_datePanel = new QLabel(status);
    status->addWidget(m_sizePanel, 1);
    status->addWidget(m_datePanel, 1);
    layout->addWidget(status);
    TranslateForm(this, {}, true);
    // Hidden until the chip list is filled.
    m_pages->setTabVisible(ChipsTab, false);
    m_lists[FrontsTab]->setColumnHidden(kChipColumn, true);
    // Switching tabs changes which list's selection counts, so the buttons are updated.
    connect(m_pages, &QTabWidget::currentChanged, this, &TdlgManageLayouts::UpdateButtons);
}

void TdlgManageLayouts::buildLists()
{
    for (int tab = 0; tab < TabCount; ++tab) {
        const TabInfo &info = tabInfo(tab);
        auto *page = new QWidget(m_pages);
        page->setObjectName(QLatin1String(info.page));
        auto *pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        auto *list = new QTreeWidget(page);
        list->setObjectName(QLatin1String(info.list));
        list->setRootIsDecorated(false);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setHeaderLabels(info.columns);
        list->header()->setSectionResizeMode(QHeaderView::Interactive);
        list->setColumnWidth(0, 200);
        // Only front names are edited in place, by F2 or a click on a selected row; FillList also
        // marks each front row editable.
        list->setEditTriggers(tab == FrontsTab
                                  ? QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked
                                  : QAbstractItemView::NoEditTriggers);
        pageLayout->addWidget(list);
        m_pages->addTab(page, ProgramIcon(QLatin1String(info.icon)), QString::fromUtf8(info.caption));
        m_lists[tab] = list;
        connect(list, &QTreeWidget::itemSelectionChanged, this, &TdlgManageLayouts::UpdateButtons);
        // Double-click follows the Edit button's state, so it does nothing when Edit is disabled.
        connect(list, &QTreeWidget::itemDoubleClicked, this, [this] {
            if (m_edit->isEnabled())
                EditClick();
        });
    }
    // itemChanged also fires for changes the code makes itself; frontCaptionEdited uses m_filling
    // to ignore those.
    connect(m_lists[FrontsTab], &QTreeWidget::itemChanged, this, &TdlgManageLayouts::frontCaptionEdited);
}

void TdlgManageLayouts::buildButtons()
{
    auto *row = new QHBoxLayout;
    const auto addButton = [this, row](const char *name, const QString &caption, const QString &hint) {
        auto *button = new QPushButton(caption, this);
        button->setObjectName(QLatin1String(name));
        button->setToolTip(hint);
        row->addWidget(button);
        return button;
    };
    m_new = addButton("btNew", QStringLiteral("Ny"), QStringLiteral("Skapa ny layout"));
    m_edit = addButton("btEdit", QStringLiteral("Ändra"), QStringLiteral("Ändra vald layout"));
    m_copy = addButton("btCopy", QStringLiteral("Kopiera"),
                       QStringLiteral("Skapa ny layout med vald layout som mall"));
    m_delete = addButton("btDelete", QStringLiteral("Ta bort"), QStringLiteral("Ta bort vald layout"));
    row->addStretch(1);
    QPushButton *close = addButton("btClose", QStringLiteral("Stäng"), QString());
    connect(m_new, &QPushButton::clicked, this, &TdlgManageLayouts::NewClick);
    connect(m_edit, &QPushButton::clicked, this, &TdlgManageLayouts::EditClick);
    connect(m_copy, &QPushButton::clicked, this, &TdlgManageLayouts::CopyClick);
    connect(m_delete, &QPushButton::clicked, this, &TdlgManageLayouts::DeleteClick);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // This is the QVBoxLayout made in the constructor, so the buttons go below the tabs and above
    // the status bar added afterwards.
    static_cast<QVBoxLayout *>(layout())->addLayout(row);
}

void TdlgManageLayouts::buildMenu()
{
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("pmLayouts"));
    const auto addItem = [this](const char *name, const QString &caption,
                                void (TdlgManageLayouts::*command)()) {
        QAction *action = m_menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        // The menu items call the same slots as the buttons, and UpdateButtons copies the buttons'
        // enabled states onto them.
        connect(action, &QAction::triggered, this, command);
        return action;
    };
    m_miNew = addItem("miNew", QStringLiteral("Ny"), &TdlgManageLayouts::NewClick);
    m_miEdit = addItem("miEdit", QStringLiteral("Ändra"), &TdlgManageLayouts::EditClick);
    m_miCopy = addItem("miCopy", QStringLiteral("Kopiera"), &TdlgManageLayouts::CopyClick);
    m_miDelete = addItem("miDelete", QStringLiteral("Ta bort"), &TdlgManageLayouts::DeleteClick);
    m_menu->addSeparator();
    m_miEditBack = addItem("miEditBack", QStringLiteral("Ändra baksida"), &TdlgManageLayouts::EditBackClick);
    m_miEditMould = addItem("miEditMould", QStringLiteral("Ändra mall"), &TdlgManageLayouts::EditMouldClick);
    QTreeWidget *fronts = m_lists[FrontsTab];
    fronts->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(fronts, &QWidget::customContextMenuRequested, this, [this, fronts](const QPoint &pos) {
        // Updates first, so the items' enabled states match the current tab and selection when the
        // menu opens.
        UpdateButtons();
        m_menu->popup(fronts->viewport()->mapToGlobal(pos));
    });
}

void TdlgManageLayouts::setup(const QString &selectedFront, const QString &fieldList,
                              const QString &layoutFolder)
{
    m_changed = false;
    // The folder gets a trailing separator because new paths are formed as m_folder + file name.
    m_folder = AddTrailingBackslash(layoutFolder);
    m_fieldList = fieldList;
    m_nameMap = FieldListToNameMap(fieldList);
    // The chips first: the fronts read their chip layouts once the tab shows.
    FillList(ChipsTab, {}, false);
    // A full path is cut to its file name, which FillList compares ignoring case.
    FillList(FrontsTab, ExtractFileNameOnly(selectedFront, true)); // a path names its file
    for (const Tab tab : {BacksTab, MouldsTab, ListsTab, LabelsTab})
        FillList(tab, {}, false);
    UpdateButtons();
}

TdlgManageLayouts::Tab TdlgManageLayouts::activeTab() const
{
    const int index = m_pages->currentIndex();
    // currentIndex is −1 when there are no tabs; any index outside the tabs falls back to the
    // fronts.
    return index >= 0 && index < TabCount ? Tab(index) : FrontsTab;
}

QTreeWidgetItem *TdlgManageLayouts::selectedRow() const
{
    const QList<QTreeWidgetItem *> selected = m_lists[activeTab()]->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

QString TdlgManageLayouts::selectedName(Tab tab) const
{
    const QList<QTreeWidgetItem *> selected = m_lists[tab]->selectedItems();
    // refillAll uses this so that lists other than the active one keep their selected name.
    return selected.isEmpty() ? QString() : rowName(selected.first());
}

QPushButton *TdlgManageLayouts::button(const char *name) const
{
    return findChild<QPushButton *>(QLatin1String(name));
}

QString TdlgManageLayouts::statusText(int panel) const
{
    return (panel == 0 ? m_sizePanel : m_datePanel)->text();
}

void TdlgManageLayouts::FillList(Tab tab, const QString &nameToSelect, bool bringToFront)
{
    const TabInfo &info = tabInfo(tab);
    QTreeWidget *list = m_lists[tab];
    // m_filling stays true while the rows are created, so setText and setFlags on front rows do
    // not reach frontCaptionEdited as renames.
    m_filling = true;
    list->clear();
    // Filling the chips once shows their tab and the fronts' chip column from then on, and
    // m_chipsShown makes later fills of the fronts read the chip links.
    if (tab == ChipsTab) {
        m_chipsShown = true;
        m_pages->setTabVisible(ChipsTab, true);
        m_lists[FrontsTab]->setColumnHidden(kChipColumn, false);
        m_lists[FrontsTab]->setColumnWidth(kChipColumn, 80);
    }
    // m_usage is cleared and rebuilt only while the fronts are filled; the other lists read it as
    // it stands when they are filled.
    if (tab == FrontsTab)
        m_usage.clear();
    const QIcon icon = ProgramIcon(QLatin1String(info.icon));
    QTreeWidgetItem *selected = nullptr;
    for (const LibraryFile &file : ListLibraryFiles(m_folder, QLatin1String(info.mask))) {
        auto *row = new QTreeWidgetItem(list);
        row->setText(0, file.name);
        row->setIcon(0, icon);
        row->setData(0, PathRole, file.path);
        row->setData(0, SizeRole, file.sizeText);
        row->setData(0, DateRole, file.dateText);
        if (tab == FrontsTab) {
            row->setFlags(row->flags() | Qt::ItemIsEditable);
            const FrontLinks links = ReadFrontLinks(file.path, m_chipsShown);
            row->setText(kBackColumn, links.back);
            row->setText(kMouldColumn, links.mould);
            row->setText(kChipColumn, links.chip);
            // Each named file is recorded with this front; empty links add nothing.
            for (const QString &used : {links.back, links.mould, links.chip})
                AddLayoutUsage(m_usage, used, file.name);
        } else if (tab == BacksTab || tab == MouldsTab || tab == ChipsTab) {
            // Column 1 of these three tabs is "Används i".
            row->setText(1, LayoutUsers(m_usage, file.name));
        }
        // The first name that matches ignoring case is selected. With no match nothing is selected
        // and the tab is not switched.
        if (!selected && !nameToSelect.isEmpty() && file.name.compare(nameToSelect, Qt::CaseInsensitive) == 0)
            selected = row;
    }
    m_filling = false;
    if (selected) {
        list->setCurrentItem(selected);
        if (bringToFront)
            m_pages->setCurrentIndex(tab);
        list->scrollToItem(selected);
    }
    UpdateButtons();
}

void TdlgManageLayouts::UpdateButtons()
{
    const Tab tab = activeTab();
    const QTreeWidgetItem *row = selectedRow();
    const bool chips = tab == ChipsTab;
    m_new->setEnabled(!chips);
    // Edit works on every tab, chips included; New, Copy and Delete are off on the chips tab.
    m_edit->setEnabled(row);
    m_copy->setEnabled(row && !chips);
    m_delete->setEnabled(row && !chips);
    m_miNew->setEnabled(m_new->isEnabled());
    m_miEdit->setEnabled(m_edit->isEnabled());
    m_miCopy->setEnabled(m_copy->isEnabled());
    m_miDelete->setEnabled(m_delete->isEnabled());
    const bool front = row && tab == FrontsTab;
    // Edit back and Edit mould need a selected front that names one, taken from the row's columns
    // filled from its header.
    m_miEditBack->setEnabled(front && !row->text(kBackColumn).isEmpty());
    m_miEditMould->setEnabled(front && !row->text(kMouldColumn).isEmpty());
    if (row) {
        m_sizePanel->setText(TranslateText(QStringLiteral("Size"), QStringLiteral("Storlek")) +
                             QStringLiteral(": ") + row->data(0, SizeRole).toString());
        m_datePanel->setText(TranslateText(QStringLiteral("Date"), QStringLiteral("Datum")) +
                             QStringLiteral(": ") + row->data(0, DateRole).toString());
    } else {
        m_sizePanel->clear();
        m_datePanel->clear();
    }
}

// Every list again, so that the links and their usage stay in step; the
// active list selects activeName (or the row at activeRow), the others
// keep their selection.
void TdlgManageLayouts::refillAll(const QString &activeName, int activeRow)
{
    // The active tab is taken before the refill, because FillList can switch tabs when it brings a
    // list to the front.
    const Tab active = activeTab();
    for (const Tab tab : {ChipsTab, FrontsTab, BacksTab, MouldsTab, ListsTab, LabelsTab}) {
        // The chips are refilled only if they were filled before.
        if (tab == ChipsTab && !m_chipsShown)
            continue;
        // Each other list re-selects its current name. Only the active list is brought to the
        // front, and it is already current.
        FillList(tab, tab == active ? activeName : selectedName(tab), tab == active);
    }
    QTreeWidget *list = m_lists[active];
    // With no name given, activeRow selects by position, clamped to the last row. Example:
    // deleting row 4 of 5 leaves 4 rows, so row 3 is selected.
    if (activeName.isEmpty() && activeRow >= 0 && list->topLevelItemCount() > 0)
        list->setCurrentItem(list->topLevelItem(std::min(activeRow, list->topLevelItemCount() - 1)));
    UpdateButtons();
}

bool TdlgManageLayouts::editInLayoutEditor(const QString &source, const QString &target)
{
    // Callers take true as a saved layout and then refill the lists.
    return EditLayout(source, target, m_nameMap, this);
}

void TdlgManageLayouts::afterSave(const QString &activeName)
{
    m_changed = true;
    refillAll(activeName);
}

void TdlgManageLayouts::NewClick()
{
    const Tab tab = activeTab();
    if (tab == ChipsTab)
        return;
    const TabInfo &info = tabInfo(tab);
    QString answer;
    // The answer is "name", a tab, and the template path; without a tab the template path is
    // empty.
    if (!SelectLayoutTemplate(QLatin1String(info.mask), QString(), answer))
        return;
    const QString name = answer.section('\t', 0, 0);
    const QString templatePath = answer.section('\t', 1);
    if (!CheckLayoutName(name))
        return;
    QString target = m_folder + NewLayoutFileName(name, templatePath, QLatin1String(info.extension));
    // ConfirmLayoutTarget may switch target to an existing file's spelling. The editor opens
    // templatePath and saves to target.
    if (!ConfirmLayoutTarget(target) || !editInLayoutEditor(templatePath, target))
        return;
    // Only for fronts, and only after the save, because the companions are found from the saved
    // file's header.
    if (GetLayoutKindIndex(target) == FrontLayoutKind)
        CopyTemplateCompanions(target, LayoutTemplateFolder());
    afterSave(ExtractFileNameOnly(target, true));
}

void TdlgManageLayouts::EditClick()
{
    const QTreeWidgetItem *row = selectedRow();
    if (!row)
        return;
    const QString path = row->data(0, PathRole).toString();
    if (activeTab() == ChipsTab) {
        // Its own editor, with the callers' list; the result does not count.
        EditMifareFields(path, m_fieldList);
        return;
    }
    if (editInLayoutEditor(path, path))
        afterSave(rowName(row));
}

void TdlgManageLayouts::CopyClick()
{
    const QTreeWidgetItem *row = selectedRow();
    if (!row || activeTab() == ChipsTab)
        return;
    const QString source = row->data(0, PathRole).toString();
    const QString name = rowName(row);
    QInputDialog input(this);
    input.setObjectName(QStringLiteral("dlgCopyLayout"));
    input.setWindowTitle(TranslateText(QStringLiteral("Copy layout"), QStringLiteral("Kopiera layout")) +
                         QStringLiteral(" (") + name + ')');
    input.setLabelText(TranslateText(QStringLiteral("Name"), QStringLiteral("Namn")));
    // Suggests the name without its extension plus "_Kopia" or "_Copy"; for "a.kvb" that is
    // "a_Kopia".
    input.setTextValue(RemoveExtension(name) + '_' +
                       TranslateText(QStringLiteral("Copy"), QStringLiteral("Kopia")));
    // An empty answer counts as Cancel.
    if (input.exec() != QDialog::Accepted || input.textValue().isEmpty())
        return;
    const QString answer = input.textValue();
    if (!CheckLayoutName(answer))
        return;
    // The copy goes into the source's folder, which is the path minus the file name. Example:
    // "C:/L/a.kvb" with the answer "b" gives "C:/L/b.kvb".
    QString target = source.left(source.size() - name.size()) + CopyLayoutFileName(answer, name);
    if (!ConfirmLayoutTarget(target) || !editInLayoutEditor(source, target))
        return;
    afterSave(ExtractFileNameOnly(target, true));
}

void TdlgManageLayouts::DeleteClick()
{
    QTreeWidgetItem *row = selectedRow();
    if (!row || activeTab() == ChipsTab)
        return;
    // The position is taken before the file is gone, so refillAll can select the row that moves
    // into it.
    const int index = row->treeWidget()->indexOfTopLevelItem(row);
    if (!ConfirmAndDeleteLayout(row->data(0, PathRole).toString()))
        return;
    // The row that takes the deleted one's place is selected.
    refillAll(QString(), index);
}

void TdlgManageLayouts::editNamedLayout(int column, const QString &missingKey, const QString &missingText)
{
    const QTreeWidgetItem *row = selectedRow();
    if (!row || activeTab() != FrontsTab || row->text(column).isEmpty())
        return;
    const QString front = row->data(0, PathRole).toString();
    // The named file is looked up beside its front, in any case.
    const QString folder = front.left(front.size() - rowName(row).size());
    const QString name = row->text(column);
    const QString found = FindPathIgnoringCase(folder + name);
    if (found.isEmpty()) {
        ShowMessageBox(TranslateFmt(missingKey, missingText, {name, folder}), MbIconWarning, MbOk);
        return;
    }
    // Saved back in place; the front is selected again after the refill.
    if (editInLayoutEditor(found, found))
        afterSave(rowName(row));
}

void TdlgManageLayouts::EditBackClick()
{
    editNamedLayout(kBackColumn, QStringLiteral("Can not find backside %s in folder %s"),
                    QStringLiteral("Hittar inte baksidan %s i katalogen %s"));
}

void TdlgManageLayouts::EditMouldClick()
{
    editNamedLayout(kMouldColumn, QStringLiteral("Can not find page layout %s in filder %s"),
                    QStringLiteral("Hittar inte mallen %s i katalogen %s"));
}

bool TdlgManageLayouts::RenameFront(QTreeWidgetItem *row, const QString &typed)
{
    QString newPath;
    const RenameResult result = RenameLayoutFile(row->data(0, PathRole).toString(), typed, newPath);
    // The row shows the resulting path. After a failed or refused rename newPath is still the old
    // path, so the typed caption reverts to the file's name.
    m_filling = true;
    row->setText(0, ExtractFileNameOnly(newPath, true));
    row->setData(0, PathRole, newPath);
    m_filling = false;
    switch (result) {
    case RenameResult::Renamed:
        refillAll(ExtractFileNameOnly(newPath, true));
        return true;
    case RenameResult::NameTaken:
    case RenameResult::Refused:
        // The user types again.
        m_lists[FrontsTab]->editItem(row, 0);
        return false;
    default:
        return false;
    }
}

void TdlgManageLayouts::frontCaptionEdited(QTreeWidgetItem *row, int column)
{
    // Rows changed while the lists fill, and columns other than the name, are not renames.
    if (m_filling || column != 0)
        return;
    // Renamed once the caption's editor has closed: the lists are filled
    // again, which frees the row being edited.
    const QString path = row->data(0, PathRole).toString();
    const QString typed = row->text(0);
    // path and typed are captured by value, because the row may be deleted before the timer fires.
    // The row is looked up again by its old path, and if none has it, nothing is renamed.
    QTimer::singleShot(0, this, [this, path, typed] {
        QTreeWidget *list = m_lists[FrontsTab];
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->data(0, PathRole).toString() == path) {
                RenameFront(list->topLevelItem(i), typed);
                return;
            }
    });
}

bool ManageLayouts(const QString &selectedFront, const QString &fieldList, const QString &layoutFolder,
                   QWidget *parent)
{
    TdlgManageLayouts dialog(parent);
    // setup fills the lists before exec() shows the dialog.
    dialog.setup(selectedFront, fieldList, layoutFolder);
    dialog.exec();
    // True only if a layout was saved through the editor while the dialog was open.
    return dialog.changed();
}

} // namespace vantix::editor
