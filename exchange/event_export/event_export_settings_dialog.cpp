/*
 * Shows the loaded layouts in a list (name, destination folder, active or inactive icon) with
 * actions to create, edit and delete them. An action that changes a file goes through
 * EditEventExportLayout or deletes the file, then reloads every layout and rebuilds the list,
 * selecting the affected path again. m_changed records that such a change happened, and
 * ShowEventExportSettings returns it once the modal dialog closes.
 */
#include "exchange/event_export/event_export_settings_dialog.h"

#include "exchange/event_export/event_export_editing.h"
#include "exchange/event_export/event_export_editor_dialog.h"
#include "exchange/event_export/event_export_layouts.h"
#include "foundation/files/file_names.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/numbers/number_format.h"
#include "foundation/text/property_string.h"
#include "foundation/language/translate_form.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vantix::exchange {

namespace {

// Item data role that holds the layout's full file path, read by Edit and Delete.
constexpr int kPathRole = Qt::UserRole;

// The layout file of a name: an existing file of that name in any case, else a new one.
QString layoutPathOf(const QString &name)
{
    // Scanning the folder rather than testing one path lets a name typed in another case reuse the
    // existing file, e.g. "daily" opens "Daily.eex".
    const QString folder = EventExportLayoutFolder();
    const QString fileName = name + QStringLiteral(".eex");
    for (const QString &entry : QDir(folder).entryList(QDir::Files))
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0)
            return folder + entry;
    return folder + fileName;
}

} // namespace

// Builds the toolbar, the list and the Close button, which accepts the dialog. Double-click edits,
// and selection changes update the buttons. TranslateForm runs before the list is filled, and
// rebuild with no path selects the first layout.
EventExportSettingsDialog::EventExportSettingsDialog(int applicationIndex, const QString &fieldList, QWidget *parent)
    : QDialog(parent), m_application(applicationIndex), m_fieldList(fieldList)
{
    setObjectName(QStringLiteral("dlgEventExport"));
    setWindowTitle(QStringLiteral("Exportfiler - inställningar"));
    resize(520, 320);
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->addAction(QStringLiteral("Ny"), this, &EventExportSettingsDialog::newLayout)
        ->setObjectName(QStringLiteral("tbNew"));
    m_edit = bar->addAction(QStringLiteral("Ändra"), this, &EventExportSettingsDialog::editLayout);
    m_edit->setObjectName(QStringLiteral("tbEdit"));
    m_delete = bar->addAction(QStringLiteral("Ta bort"), this, &EventExportSettingsDialog::deleteLayout);
    m_delete->setObjectName(QStringLiteral("tbDelete"));
    layout->addWidget(bar);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lvEEx"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("Namn"), QStringLiteral("Destinationsmapp")});
    layout->addWidget(m_list, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    auto *close = new QPushButton(QStringLiteral("Stäng"), this);
    close->setObjectName(QStringLiteral("btClose"));
    bottom->addWidget(close);
    layout->addLayout(bottom);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &EventExportSettingsDialog::editLayout);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &EventExportSettingsDialog::updateButtons);
    TranslateForm(this, {}, true);
    rebuild({});
}

// Refills the list from the loaded layouts in load order and selects the item of selectPath, else
// the first item, else none, then updates the buttons. The folder column shows FileDir expanded,
// and only an Active value of exactly "0" shows the inactive icon.
void EventExportSettingsDialog::rebuild(const QString &selectPath)
{
    m_list->clear();
    const QIcon active = style()->standardIcon(QStyle::SP_DialogApplyButton);
    const QIcon inactive = style()->standardIcon(QStyle::SP_DialogCancelButton);
    QTreeWidgetItem *chosen = nullptr;
    for (const EventExportLayout &layout : LoadedEventExportLayouts()) {
        auto *item = new QTreeWidgetItem(m_list);
        item->setText(0, QFileInfo(layout.path).completeBaseName());
        item->setText(1, ExpandStoredPath(GetPropValue(QStringLiteral("FileDir"), layout.header)));
        item->setIcon(0, GetPropValue(QStringLiteral("Active"), layout.header) == QLatin1String("0") ? inactive : active);
        item->setData(0, kPathRole, layout.path);
        // Testing chosen first keeps the first match when a path appears twice.
        if (!chosen && layout.path == selectPath)
            chosen = item;
    }
    if (!chosen)
        chosen = m_list->topLevelItem(0);
    if (chosen) {
        // The item is both made current and selected, since updateButtons looks at the selection,
        // not at the current item.
        m_list->setCurrentItem(chosen);
        chosen->setSelected(true);
    }
    updateButtons();
}

void EventExportSettingsDialog::updateButtons()
{
    // Edit and Delete need a selected layout, so with an empty list both stay disabled.
    const bool selected = !m_list->selectedItems().isEmpty();
    m_edit->setEnabled(selected);
    m_delete->setEnabled(selected);
}

// Cancel or an empty name does nothing, and a name that LayoutNameRefusal refuses is shown and
// dropped. The layouts are reloaded and the list rebuilt only when EditEventExportLayout returns
// true, and the new path is selected.
void EventExportSettingsDialog::newLayout()
{
    bool ok = false;
    const QString name = QInputDialog::getText(
        this, TranslateText(QStringLiteral("New event export layout"), QStringLiteral("Ny eventexport-layout")),
        TranslateText(QStringLiteral("Name"), QStringLiteral("Namn")), QLineEdit::Normal, QString(), &ok);
    if (!ok || name.isEmpty())
        return;
    const QString refusal = LayoutNameRefusal(name);
    if (!refusal.isEmpty()) {
        ShowInfo(refusal);
        return;
    }
    const QString path = layoutPathOf(name);
    if (!EditEventExportLayout(path, m_application, m_fieldList))
        return;
    m_changed = true;
    LoadEventExportLayouts();
    rebuild(path);
}

// Only the first selected item is edited; a double-click on an item also arrives here.
void EventExportSettingsDialog::editLayout()
{
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    const QString path = selected.first()->data(0, kPathRole).toString();
    if (!EditEventExportLayout(path, m_application, m_fieldList))
        return;
    m_changed = true;
    LoadEventExportLayouts();
    rebuild(path);
}

// Asks with the item's shown name but deletes by its stored path. A failed delete is reported and
// leaves the list and m_changed as they were; after a delete the first remaining layout is
// selected.
void EventExportSettingsDialog::deleteLayout()
{
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    const QString question =
        FormatChecked(TranslateText(QStringLiteral("Are you sure that you want to delete the event export layout %s?"),
                                    QStringLiteral("Är du säker på att du vill ta bort eventexport-layouten %s?")),
                      {selected.first()->text(0)});
    if (ShowMessageBox(question, MbIconQuestion, MbYesNo) != IdYes)
        return;
    const QString path = selected.first()->data(0, kPathRole).toString();
    if (!QFile::remove(path)) {
        ShowInfo(TranslateText(QStringLiteral("The file %1 cannot be deleted."),
                               QStringLiteral("Filen %1 kan inte tas bort."))
                     .arg(QLatin1Char('"') + path + QLatin1Char('"')));
        return;
    }
    m_changed = true;
    LoadEventExportLayouts();
    rebuild({});
}

// Loads the layouts when they are not yet loaded, so the list is filled even before any export has
// run; the parent is the active window, which may be null. Returns whether any layout was created,
// edited or deleted.
bool ShowEventExportSettings(int applicationIndex, const QString &fieldList)
{
    if (!EventExportLayoutsLoaded())
        LoadEventExportLayouts();
    EventExportSettingsDialog dialog(applicationIndex, fieldList, QApplication::activeWindow());
    dialog.exec();
    return dialog.changed();
}

} // namespace vantix::exchange
