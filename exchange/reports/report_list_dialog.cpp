/*
 * Shows the report definitions (".rep" files) of the effective report directory in a list dialog
 * and lets the user create, edit, copy, delete, rename and run them. Creating, editing and copying
 * go through EditReportDefinition, whose result (0 printer, 1 file, -1 cancelled) decides whether
 * the list changes and which icon an item shows. Each item keeps its file name under Qt::UserRole
 * and its output kind under Qt::UserRole + 1, so an in-place text edit can be compared with the
 * name still on disk. m_filling stops itemRenamed from acting on itemChanged signals that the code
 * itself causes. ShowReports runs the whole cycle: fill, exec, remember the selection, free the
 * query and return whether anything changed.
 */
#include "exchange/reports/report_list_dialog.h"

#include "exchange/reports/report_definition.h"
#include "exchange/reports/report_editor_dialog.h"
#include "exchange/reports/report_query.h"
#include "exchange/reports/report_runner.h"
#include "exchange/reports/report_small_dialogs.h"
#include "foundation/files/file_listing.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/messages/message_sink.h"
#include "foundation/language/translate_form.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vantix::exchange {

namespace {

void inform(const QString &text)
{
    ShowMessage({ApplicationTitle(), text, MbIconInformation});
}

} // namespace

// Returns 0 when renamed, 1 when another report already has newName, and 2 when the file rename
// fails. The clash check is skipped when the names differ only in case, so "Sales" to "sales"
// renames the same file instead of counting as a clash.
int RenameReportFile(const QString &folder, const QString &oldName, const QString &newName)
{
    if (oldName.compare(newName, Qt::CaseInsensitive) != 0 && ReportFileExists(folder, newName))
        return 1;
    const QString from = ReportFilePath(folder, oldName);
    const QString to = QDir(folder).filePath(newName + QStringLiteral(".rep"));
    return QFile::rename(from, to) ? 0 : 2;
}

ReportListDialog::ReportListDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgReport"));
    setWindowTitle(QStringLiteral("Rapporter"));
    resize(400, 420);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    auto *bar = new QHBoxLayout;
    // Each tool button gets an object name and text and joins the top bar in call order.
    auto tool = [&](const char *name, const char *text) {
        auto *button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(QString::fromUtf8(text));
        bar->addWidget(button);
        return button;
    };
    btNew = tool("btNew", "Ny");
    btEdit = tool("btEdit", "Ändra");
    btCopy = tool("btCopy", "Kopiera");
    btDelete = tool("btDelete", "Ta bort");
    bar->addSpacing(12);
    btPrintReport = tool("btPrintReport", "Rapport");
    btPrintReport->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addStretch();
    layout->addLayout(bar);
    lvReports = new QListWidget(this);
    lvReports->setObjectName(QStringLiteral("lvReports"));
    lvReports->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    lvReports->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(lvReports);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    btClose = new QPushButton(QStringLiteral("Stäng"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    bottom->addWidget(btClose);
    layout->addLayout(bottom);
    TranslateForm(this, {}, true);

    connect(btNew, &QToolButton::clicked, this, &ReportListDialog::newReport);
    connect(btEdit, &QToolButton::clicked, this, &ReportListDialog::editReport);
    connect(lvReports, &QListWidget::itemDoubleClicked, this, &ReportListDialog::editReport);
    connect(btCopy, &QToolButton::clicked, this, &ReportListDialog::copyReport);
    connect(btDelete, &QToolButton::clicked, this, &ReportListDialog::deleteReport);
    connect(btPrintReport, &QToolButton::clicked, this, &ReportListDialog::runReport);
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(lvReports, &QListWidget::currentItemChanged, this, &ReportListDialog::updateButtons);
    connect(lvReports, &QListWidget::itemChanged, this, &ReportListDialog::itemRenamed);
    // The menu appears only over an item; its Rename action starts the same in-place edit as the
    // edit triggers, which ends in itemRenamed.
    connect(lvReports, &QListWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QListWidgetItem *item = lvReports->itemAt(at);
        if (!item)
            return;
        QMenu menu(this);
        QAction *rename = menu.addAction(TranslateText(QStringLiteral("Rename"), QStringLiteral("Byt namn")));
        if (menu.exec(lvReports->viewport()->mapToGlobal(at)) == rename)
            lvReports->editItem(item);
    });
}

// m_filling is held for the whole refill, so clearing the list and adding items never reaches
// itemRenamed.
void ReportListDialog::fill()
{
    m_filling = true;
    lvReports->clear();
    ListFileBaseNames(EffectiveReportDirectory(), QStringLiteral("*.rep"));
    QStringList names = FoundFiles();
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString &name : names) {
        QListWidgetItem *item = addItem(name, GetReportOutputKind(name));
        // The report used last becomes current again; when none matches, no item is current and
        // the buttons stay disabled.
        if (name.compare(LastReportName(), Qt::CaseInsensitive) == 0)
            lvReports->setCurrentItem(item);
    }
    m_filling = false;
    // Called directly because currentItemChanged does not fire when no item was made current.
    updateButtons();
}

QListWidgetItem *ReportListDialog::addItem(const QString &name, int outputKind)
{
    // The flag is restored rather than cleared, so a call made during fill leaves fill's guard up
    // until fill ends.
    const bool filling = m_filling;
    m_filling = true;
    auto *item = new QListWidgetItem(name, lvReports);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setData(Qt::UserRole, name);
    setKind(item, outputKind);
    m_filling = filling;
    return item;
}

// Kind 1 gets a file icon, 0 a computer icon, and any other value no icon.
void ReportListDialog::setKind(QListWidgetItem *item, int outputKind)
{
    const bool filling = m_filling;
    m_filling = true;
    item->setData(Qt::UserRole + 1, outputKind);
    if (outputKind == 1)
        item->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    else if (outputKind == 0)
        item->setIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
    else
        item->setIcon(QIcon());
    m_filling = filling;
}

QString ReportListDialog::selectedName() const
{
    const QListWidgetItem *item = lvReports->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

void ReportListDialog::updateButtons()
{
    const QListWidgetItem *item = lvReports->currentItem();
    for (QToolButton *button : {btEdit, btCopy, btDelete, btPrintReport})
        button->setEnabled(item != nullptr);
    // The Report button copies the current item's icon, so it shows where the run will go.
    btPrintReport->setIcon(item ? item->icon() : QIcon());
}

// Loops until the typed name is free; a cancel or an empty name returns an empty string. With
// keepTyped the text is kept in m_lastTyped and offered again on the next call and after a clash;
// without it each prompt starts empty. Example: typing "Sales" when Sales.rep exists shows the
// message, then asks again with "Sales" filled in.
QString ReportListDialog::askNewName(const QString &caption, bool keepTyped)
{
    QString proposal = keepTyped ? m_lastTyped : QString();
    for (;;) {
        const auto name = AskString(caption, TranslateText(QStringLiteral("Name"), QStringLiteral("Namn")), proposal);
        if (!name || name->isEmpty())
            return {};
        if (keepTyped)
            m_lastTyped = *name;
        if (!ReportFileExists(EffectiveReportDirectory(), *name))
            return *name;
        inform(TranslateText(QStringLiteral("There is allready a report with this name. Please use an other name."),
                             QStringLiteral("Det finns redan en rapport med detta namn. Ange ett annat namn.")));
        proposal = keepTyped ? *name : QString();
    }
}

void ReportListDialog::newReport()
{
    const QString name = askNewName(TranslateText(QStringLiteral("New report"), QStringLiteral("Ny rapport")), true);
    if (name.isEmpty())
        return;
    // A negative kind means the editor was cancelled, so nothing is added and the list stays as it
    // was.
    const int kind = EditReportDefinition(name);
    if (kind < 0)
        return;
    m_changed = true;
    lvReports->setCurrentItem(addItem(name, kind));
}

void ReportListDialog::editReport()
{
    QListWidgetItem *item = lvReports->currentItem();
    if (!item)
        return;
    // The name stays the same, so only the kind and icon of the existing item change;
    // updateButtons then refreshes the Report button's icon.
    const int kind = EditReportDefinition(selectedName());
    if (kind < 0)
        return;
    m_changed = true;
    setKind(item, kind);
    updateButtons();
}

void ReportListDialog::copyReport()
{
    if (!lvReports->currentItem())
        return;
    const QString name = askNewName(TranslateText(QStringLiteral("Copy report"), QStringLiteral("Kopiera rapport")),
                                    false);
    if (name.isEmpty())
        return;
    // The selected report is opened and its result is saved under the new name.
    const int kind = EditReportDefinition(selectedName(), name);
    if (kind < 0)
        return;
    m_changed = true;
    lvReports->setCurrentItem(addItem(name, kind));
}

void ReportListDialog::deleteReport()
{
    QListWidgetItem *item = lvReports->currentItem();
    if (!item)
        return;
    if (ShowMessage({ApplicationTitle(),
                     TranslateText(QStringLiteral("Are you sure you want to delete this report?"),
                                   QStringLiteral("Är du säker på att du vill ta bort denna rapport?")),
                     MbIconQuestion | MbYesNo}) != IdYes)
        return;
    m_changed = true;
    // The file is removed and the item is deleted once the user has answered Yes.
    QFile::remove(ReportFilePath(EffectiveReportDirectory(), selectedName()));
    delete item;
    updateButtons();
}

void ReportListDialog::runReport()
{
    if (lvReports->currentItem())
        RunReport(selectedName(), 1, false);
}

void ReportListDialog::itemRenamed(QListWidgetItem *item)
{
    // Skips changes made while filling or while an item's text is being restored.
    if (m_filling)
        return;
    const QString oldName = item->data(Qt::UserRole).toString();
    const QString newName = item->text();
    // An unchanged or empty name puts the stored name back, with the guard raised so the restore
    // does not come back here.
    if (newName == oldName || newName.isEmpty()) {
        m_filling = true;
        item->setText(oldName);
        m_filling = false;
        return;
    }
    const int result = RenameReportFile(EffectiveReportDirectory(), oldName, newName);
    // Raised before the item is touched, because both setData and setText emit itemChanged again.
    m_filling = true;
    if (result == 0) {
        item->setData(Qt::UserRole, newName);
    } else {
        item->setText(oldName);
        // %s in the translated text is replaced by the rejected name; result 1 reports a clash,
        // and any other failure reports that the rename failed.
        inform(result == 1
                   ? TranslateText(QStringLiteral("There is allready a report with the name %s."),
                                   QStringLiteral("Det finns redan en rapport med namnet %s."))
                         .replace(QStringLiteral("%s"), newName)
                   : TranslateText(QStringLiteral("Could not change this reports name to %s."),
                                   QStringLiteral("Det gick inte att byta rapportens namn till %s."))
                         .replace(QStringLiteral("%s"), newName));
    }
    m_filling = false;
}

bool ShowReports()
{
    // The running-report name is cleared before the dialog opens. Afterwards the selection becomes
    // LastReportName, so the next fill selects it again.
    RunningReportName().clear();
    ReportListDialog dialog;
    dialog.fill();
    dialog.exec();
    if (!dialog.selectedName().isEmpty())
        LastReportName() = dialog.selectedName();
    FreeReportQuery();
    // True after any new, edit, copy or delete that went through; a rename alone leaves it
    // unchanged.
    return dialog.changed();
}

} // namespace vantix::exchange
