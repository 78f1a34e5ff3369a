/*
 * Builds a small dialog that asks for the largest number of cards a print-all run may print.
 * AskPrintAllMax shows it modally, seeds the spin box from maxCount, and writes the box's value
 * back only when OK closes the dialog.
 */
#include "exchange/batch/print_all_max_dialog.h"

#include "foundation/language/translate_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vantix::exchange {

PrintAllMaxDialog::PrintAllMaxDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgPrintAll"));
    setWindowTitle(QStringLiteral("Skriv ut alla"));
    auto *layout = new QVBoxLayout(this);
    laInfo = new QLabel(QStringLiteral("Alla kort i listan kommer att skrivas ut"), this);
    laInfo->setObjectName(QStringLiteral("laInfo"));
    layout->addWidget(laInfo);
    auto *row = new QHBoxLayout;
    auto *maxLabel = new QLabel(QStringLiteral("Max antal"), this);
    maxLabel->setObjectName(QStringLiteral("laMax"));
    seMax = new QSpinBox(this);
    seMax->setObjectName(QStringLiteral("seMax"));
    // QSpinBox clamps values to this range, so a seed of 0 shows as 1 and comes back as 1 on OK.
    seMax->setRange(1, 10000);
    row->addWidget(maxLabel);
    row->addWidget(seMax);
    row->addStretch();
    layout->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Avbryt"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);
    // Runs once every widget and text exists; the caption and info that AskPrintAllMax sets are
    // applied after this call.
    TranslateForm(this, {}, true);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool AskPrintAllMax(int &maxCount, const QString &caption, const QString &info)
{
    PrintAllMaxDialog dialog;
    if (!caption.isEmpty())
        dialog.setWindowTitle(caption);
    if (!info.isEmpty())
        dialog.laInfo->setText(info);
    dialog.seMax->setValue(maxCount);
    // On Cancel or close, maxCount is left as it was.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    maxCount = dialog.seMax->value();
    return true;
}

} // namespace vantix::exchange
