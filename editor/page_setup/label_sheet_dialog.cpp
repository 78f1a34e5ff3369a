/*
 * Builds and runs the label-sheet properties dialog: a sheet-size group, column and row counts,
 * four margins and a table choice, all filled from a LabelSheetSettings. The dialog only holds
 * texts, and ApplyLabelSheetInput turns them into settings. accept() runs that conversion on a
 * scratch object, so a refusal keeps the dialog open with its message. EditLabelSheetProperties
 * then converts the same texts again into the caller's settings once the dialog was accepted, so
 * those settings change only on OK with valid input.
 */
#include "editor/page_setup/page_setup_controls.h"
#include "editor/page_setup/label_sheet_dialog.h"

#include "editor/page_setup/card_size.h"
#include "editor/page_setup/page_setup_controls.h"
#include "foundation/controls/form_controls.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/language/translate_form.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vantix::editor {

namespace {

// Creates a line edit owned by parent, with the given object name (read as Latin-1) and starting
// text.
QLineEdit *edit(QWidget *parent, const char *name, const QString &text)
{
    auto *e = new QLineEdit(text, parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// Creates a caption label owned by parent; the caption is read as UTF-8 so its non-ASCII letters
// survive, while the object name is read as Latin-1.
QLabel *sheetLabel(QWidget *parent, const char *name, const char *caption)
{
    auto *l = new QLabel(QString::fromUtf8(caption), parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

} // namespace

TdlgEtikProp::TdlgEtikProp(const layout::LabelSheetSettings &settings, const QString &programFolder, bool dialogMode,
                           QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgEtikProp"));
    setWindowTitle(QStringLiteral("Etikettlayoutegenskaper"));
    auto *layout = new QVBoxLayout(this);

    m_sheet = new A4PageGroup("gbSheet", QStringLiteral("Arkstorlek"), LabelSheetA4Choice, this);
    layout->addWidget(m_sheet);

    auto *counts = new QGroupBox(QStringLiteral("Kolumner && rader"), this);
    counts->setObjectName(QStringLiteral("gbCount"));
    auto *countForm = new QFormLayout(counts);
    // The counts are stored as numbers and shown as decimal text; the margins below are stored as
    // text and shown unchanged.
    m_eColumns = edit(counts, "eColumns", QString::number(settings.LabelColumns));
    m_eRows = edit(counts, "eRows", QString::number(settings.LabelRows));
    countForm->addRow(sheetLabel(counts, "laColumns", "Kolumner"), m_eColumns);
    countForm->addRow(sheetLabel(counts, "laRows", "Rader"), m_eRows);
    layout->addWidget(counts);

    auto *margins = new QGroupBox(QStringLiteral("Marginaler"), this);
    margins->setObjectName(QStringLiteral("gbMargins"));
    auto *marginForm = new QFormLayout(margins);
    m_eTop = edit(margins, "eTop", settings.LabelMarginTop);
    m_eLeft = edit(margins, "eLeft", settings.LabelMarginLeft);
    m_eBottom = edit(margins, "eBottom", settings.LabelMarginBottom);
    m_eRight = edit(margins, "eRight", settings.LabelMarginRight);
    marginForm->addRow(sheetLabel(margins, "laTop", "Överkant"), m_eTop);
    marginForm->addRow(sheetLabel(margins, "laLeft", "Vänsterkant"), m_eLeft);
    marginForm->addRow(sheetLabel(margins, "laBottom", "Underkant"), m_eBottom);
    marginForm->addRow(sheetLabel(margins, "laRight", "Högerkant"), m_eRight);
    layout->addWidget(margins);

    m_gbOther = new QGroupBox(QStringLiteral("Övrigt"), this);
    m_gbOther->setObjectName(QStringLiteral("gbOther"));
    auto *otherForm = new QFormLayout(m_gbOther);
    m_cbTable = new QComboBox(m_gbOther);
    m_cbTable->setObjectName(QStringLiteral("cbTable"));
    otherForm->addRow(sheetLabel(m_gbOther, "laTable", "Tabell"), m_cbTable);
    layout->addWidget(m_gbOther);

    layout->addWidget(OkCancelButtons(this));
    TranslateForm(this, QString(), true);

    // The table list holds the "*.tab" layout names found under the program folder.
    const QStringList tables = LayoutNameList(programFolder, QStringLiteral("*.tab"));
    m_cbTable->addItems(tables);
    // A saved table name that is missing from the list would otherwise be lost. Instead, the combo
    // turns editable and shows the name as typed text, so currentText() still returns it on OK.
    const int table = TableListIndex(tables, settings.LabelTableName);
    if (table >= 0) {
        m_cbTable->setCurrentIndex(table);
    } else {
        m_cbTable->setEditable(true);
        m_cbTable->setCurrentText(settings.LabelTableName);
    }
    // In dialog mode the table group is hidden, but its combo still feeds input(), so the saved
    // table name passes through unchanged.
    m_gbOther->setVisible(!dialogMode);
    m_sheet->setSize(settings.LabelPageWidth, settings.LabelPageHeight);
}

LabelSheetInput TdlgEtikProp::input() const
{
    // The texts follow LabelSheetInput's order: sheet width and height, columns, rows, then the
    // top, left, bottom and right margins, then the table.
    return {m_sheet->widthEdit()->text(), m_sheet->heightEdit()->text(), m_eColumns->text(), m_eRows->text(),
            m_eTop->text(),   m_eLeft->text(),   m_eBottom->text(),  m_eRight->text(),
            m_cbTable->currentText()};
}

void TdlgEtikProp::accept()
{
    // The conversion goes into a default-constructed scratch object, so accepting or refusing here
    // never changes the caller's settings; the real write happens in EditLabelSheetProperties.
    layout::LabelSheetSettings check;
    const QString refused = ApplyLabelSheetInput(input(), check);
    if (!refused.isEmpty()) {
        ShowMessageBoxFlags(refused, MbIconError);
        return;
    }
    QDialog::accept();
}

bool EditLabelSheetProperties(layout::LabelSheetSettings &settings, const QString &programFolder, bool dialogMode,
                              QWidget *parent)
{
    TdlgEtikProp dialog(settings, programFolder, dialogMode, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The accepted texts are converted again, this time into the caller's settings; the result is
    // true only when that conversion reports no message. On Cancel the settings stay untouched.
    return ApplyLabelSheetInput(dialog.input(), settings).isEmpty();
}

} // namespace vantix::editor
