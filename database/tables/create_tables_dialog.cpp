/*
 * A modal dialog that asks how to create missing tables: by script file or directly, with or
 * without data, and whether to keep counters. It also asks which tables. ChooseTablesWithDialog
 * fills the widgets from a CreateTablesChoice, runs the dialog, and writes the answer back only on
 * OK. rbDirectClick keeps each checkbox enabled only while the choice it depends on is made.
 */
#include "database/tables/create_tables_dialog.h"

#include "database/tables/table_copy.h"
#include "foundation/text/property_string.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vantix::database {

// The widgets belong to their Qt parents. They are public members so that ChooseTablesWithDialog
// can set and read them.
TdlgCreateTables::TdlgCreateTables(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Skapa tabeller som saknas"));
    resize(405, 215);
    auto *method = new QGroupBox(QStringLiteral("Metod"), this);
    rbScript = new QRadioButton(QStringLiteral("Scriptfil"), method);
    rbDirect = new QRadioButton(QStringLiteral("Direkt"), method);
    ckData = new QCheckBox(QStringLiteral("Inkludera data"), method);
    ckKeepCounters = new QCheckBox(QStringLiteral("Behåll räknare"), method);
    auto *methodLayout = new QVBoxLayout(method);
    for (QWidget *w : {static_cast<QWidget *>(rbScript), static_cast<QWidget *>(rbDirect),
                       static_cast<QWidget *>(ckData), static_cast<QWidget *>(ckKeepCounters)})
        methodLayout->addWidget(w);
    auto *tables = new QGroupBox(QStringLiteral("Tabeller"), this);
    cklbTabs = new QListWidget(tables);
    (new QVBoxLayout(tables))->addWidget(cklbTabs);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Avbryt"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *row = new QHBoxLayout;
    row->addWidget(method);
    row->addWidget(tables);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    // Clicking any of the three buttons updates the enabled states. ckKeepCounters is left out
    // because nothing depends on it.
    for (QAbstractButton *b :
         {static_cast<QAbstractButton *>(rbScript), static_cast<QAbstractButton *>(rbDirect),
          static_cast<QAbstractButton *>(ckData)})
        connect(b, &QAbstractButton::clicked, this, &TdlgCreateTables::rbDirectClick);
}

// Turning a box off leaves its check mark as it is, and the checked state is read back even while
// the box is disabled.
void TdlgCreateTables::rbDirectClick()
{
    ckData->setEnabled(rbDirect->isChecked());
    ckKeepCounters->setEnabled(ckData->isEnabled() && ckData->isChecked());
}

bool ChooseTablesWithDialog(CreateTablesChoice &choice, const QString &allTables)
{
    TdlgCreateTables dialog;
    dialog.rbDirect->setChecked(choice.direct);
    dialog.rbScript->setChecked(!choice.direct);
    // Data starts ticked only in direct mode. Keep counters starts ticked only when data is
    // ticked.
    dialog.ckData->setChecked(choice.direct && choice.includeData);
    dialog.ckKeepCounters->setChecked(dialog.ckData->isChecked() && choice.keepCounters);
    // This runs after the check states are set, so the enabled states match the starting choice.
    dialog.rbDirectClick();
    for (const QString &table : SplitItems(allTables)) {
        if (table.isEmpty())
            continue;
        auto *item = new QListWidgetItem(table, dialog.cklbTabs);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // An empty tickedTables ticks every table. Names are matched without regard to case.
        const bool ticked = choice.tickedTables.isEmpty() ||
                            SplitItems(choice.tickedTables).contains(table, Qt::CaseInsensitive);
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
    // Cancel leaves choice untouched.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    QStringList ticked;
    for (int i = 0; i < dialog.cklbTabs->count(); ++i)
        if (dialog.cklbTabs->item(i)->checkState() == Qt::Checked)
            ticked << dialog.cklbTabs->item(i)->text();
    // The ticked tables are written back in list order, separated by tabs.
    choice.tickedTables = ticked.join(QLatin1Char('\t'));
    choice.direct = dialog.rbDirect->isChecked();
    choice.includeData = dialog.ckData->isChecked();
    choice.keepCounters = dialog.ckKeepCounters->isChecked();
    return true;
}

} // namespace vantix::database
