/*
 * Lets the user pick waiting import files and import them. The constructor fills a four-column
 * table from tab-separated detail lines, counting each file's records by parsing it, and selects
 * every row; selection changes then drive the buttons and the count label. OK runs the import over
 * the chosen names against the card database's connection and closes when nothing failed.
 * Otherwise the table is refilled from the folder as it now is, with earlier choices selected
 * again. ImportPermitFiles fetches from the web service first, lists the folder and runs the
 * dialog.
 */
#include "exchange/permit_import/permit_import_dialog.h"

#include "exchange/permit_import/permit_import_files.h"
#include "exchange/permit_import/permit_import_run.h"
#include "exchange/permit_import/web_service_plugin.h"

#include "database/card_database.h"
#include "foundation/files/file_listing.h"
#include "foundation/messages/message_boxes.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vantix::exchange {

namespace {

const QChar kDialogTab = QLatin1Char('\t');

NewCardRules currentRules()
{
    // newCardRules is an optional callback; when none is set, default-constructed rules are used.
    return PermitImport().newCardRules ? PermitImport().newCardRules() : NewCardRules{};
}

} // namespace

PermitImportDialog::PermitImportDialog(database::CardDatabase &cards, const QStringList &files, QWidget *parent)
    : QDialog(parent)
    , m_cards(cards)
{
    setObjectName(QStringLiteral("dlgImportPermit"));
    setWindowTitle(QStringLiteral("Importera ansökningar"));
    resize(600, 360);
    auto *layout = new QVBoxLayout(this);
    lvFiles = new QTableWidget(0, 4, this);
    lvFiles->setObjectName(QStringLiteral("lvFiles"));
    lvFiles->setHorizontalHeaderLabels(
        {QStringLiteral("Namn"), QStringLiteral("Storlek"), QStringLiteral("Datum"), QStringLiteral("Antal")});
    lvFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvFiles->setSelectionMode(QAbstractItemView::MultiSelection);
    lvFiles->horizontalHeader()->setStretchLastSection(true);
    // Filling and selectAll happen before the itemSelectionChanged connection and before the label
    // and buttons exist, so they raise no updateButtons call; it is called once by hand after the
    // buttons are made.
    fillFiles(files);
    lvFiles->selectAll();
    layout->addWidget(lvFiles, 1);
    laCount = new QLabel(this);
    laCount->setObjectName(QStringLiteral("laCount"));
    layout->addWidget(laCount);
    auto *buttons = new QHBoxLayout;
    btMarkAll = new QPushButton(QStringLiteral("Markera alla"), this);
    btMarkAll->setObjectName(QStringLiteral("btMarkAll"));
    btMarkNone = new QPushButton(QStringLiteral("Markera ingen"), this);
    btMarkNone->setObjectName(QStringLiteral("btMarkNone"));
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Avbryt"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addWidget(btMarkAll);
    buttons->addWidget(btMarkNone);
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);
    updateButtons();

    connect(lvFiles, &QTableWidget::itemSelectionChanged, this, &PermitImportDialog::updateButtons);
    // A double-click shows the file's decoded text, whichever cell was clicked.
    connect(lvFiles, &QTableWidget::cellDoubleClicked, this, [this](int row) { showFile(row); });
    connect(btMarkAll, &QPushButton::clicked, lvFiles, &QTableWidget::selectAll);
    connect(btMarkNone, &QPushButton::clicked, lvFiles, &QTableWidget::clearSelection);
    connect(btOK, &QPushButton::clicked, this, &PermitImportDialog::importSelected);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void PermitImportDialog::fillFiles(const QStringList &files)
{
    const PermitImportSettings &s = CurrentPermitImportSettings();
    const QString parse = GetImportParseSettings(s, PermitImport().projectName);
    // Only name, size and date are taken from each line; a line with fewer parts gives empty
    // cells, since value() returns an empty string past the end.
    lvFiles->setRowCount(int(files.size()));
    for (int row = 0; row < files.size(); ++row) {
        const QStringList parts = files[row].split(kDialogTab);
        const QString name = parts.value(0);
        lvFiles->setItem(row, 0, new QTableWidgetItem(name));
        lvFiles->setItem(row, 1, new QTableWidgetItem(parts.value(1)));
        lvFiles->setItem(row, 2, new QTableWidgetItem(parts.value(2)));
        // Each file is parsed in full here just to count its non-empty records.
        const int count = CountImportRecords(QDir(s.directory).filePath(name), parse);
        lvFiles->setItem(row, 3, new QTableWidgetItem(QString::number(count)));
    }
}

QStringList PermitImportDialog::selectedFiles() const
{
    QStringList names;
    // Names come out in row order; the null check covers rows without a name item.
    for (int row = 0; row < lvFiles->rowCount(); ++row)
        if (lvFiles->item(row, 0) && lvFiles->item(row, 0)->isSelected())
            names << lvFiles->item(row, 0)->text();
    return names;
}

void PermitImportDialog::updateButtons()
{
    const int selected = int(selectedFiles().size());
    const int all = lvFiles->rowCount();
    btOK->setEnabled(selected > 0);
    // With 2 of 3 rows selected, all three buttons are enabled; with 3 of 3, Markera alla is
    // disabled; with 0, OK and Markera ingen are disabled.
    btMarkAll->setEnabled(selected < all);
    btMarkNone->setEnabled(selected > 0);
    laCount->setText(QStringLiteral("%1 / %2 valda").arg(selected).arg(all));
}

void PermitImportDialog::showFile(int row)
{
    // These parse settings are built without the project name and serve only to decode the bytes
    // for showing.
    QFile file(QDir(CurrentPermitImportSettings().directory).filePath(lvFiles->item(row, 0)->text()));
    if (file.open(QIODevice::ReadOnly))
        ShowInfo(DecodeImportText(file.readAll(), GetImportParseSettings(CurrentPermitImportSettings(), {})));
}

void PermitImportDialog::importSelected()
{
    // Without a database connection, OK does nothing and the dialog stays open.
    if (!m_cards.connection())
        return;
    const PermitImportSettings &s = CurrentPermitImportSettings();
    const ImportRunResult run =
        ImportPermitFileList(selectedFiles(), s.directory, GetImportParseSettings(s, PermitImport().projectName),
                             *m_cards.connection(), currentRules());
    if (!run.anyFailed) {
        accept();
        return;
    }
    // The run moved files out and took applications out of others: the
    // list shows what the folder holds now, the choice kept where it can.
    const QStringList chosen = selectedFiles();
    QStringList files;
    ListFileDetailsTo(s.directory, ImportFileMasks(s.fileType), files);
    files.removeDuplicates();
    // Signals are blocked while the table is refilled and selected again, so updateButtons runs
    // once at the end rather than once per row.
    const QSignalBlocker quiet(lvFiles);
    lvFiles->clearSelection();
    fillFiles(files);
    for (int row = 0; row < lvFiles->rowCount(); ++row)
        if (chosen.contains(lvFiles->item(row, 0)->text()))
            lvFiles->selectionModel()->select(lvFiles->model()->index(row, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    updateButtons();
}

bool ImportPermitFiles(database::CardDatabase &cards)
{
    const PermitImportSettings &s = CurrentPermitImportSettings();
    // Fetching comes before listing so that fetched files appear in the table.
    FetchWebServiceFiles(PermitImport().projectFolder, GetImportParseSettings(s, PermitImport().projectName));
    QStringList files;
    ListFileDetailsTo(s.directory, ImportFileMasks(s.fileType), files);
    files.removeDuplicates();
    if (files.isEmpty()) {
        ShowInfo(QStringLiteral("Det finns ingenting att importera"));
        return false;
    }
    PermitImportDialog dialog(cards, files);
    // True only when OK ended with no failed file; Cancel or closing the window gives false.
    return dialog.exec() == QDialog::Accepted;
}

} // namespace vantix::exchange
