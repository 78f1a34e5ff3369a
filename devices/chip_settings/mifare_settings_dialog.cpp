/*
 * Builds the Mifare settings dialog in code, loads its controls from a settings string, and when
 * OK is pressed returns the settings rebuilt through ApplyMifareSettingsChoice. The constructor
 * builds the controls, translates the form and then fills the controls. Filling connects the
 * change handlers last and runs cbTypeChange once, so the panels match the stored type. The reader
 * list is filled the first time a type with the driver panel is selected. EditMifareSettings shows
 * the pause button only when Shift is held as the dialog opens.
 */
#include "devices/chip_settings/mifare_settings_dialog.h"

#include "devices/dialog_buttons.h"
#include "devices/chip_settings/mifare_settings.h"
#include "devices/pcsc/pcsc_reader.h"

#include "foundation/controls/form_controls.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/text/property_string.h"
#include "foundation/language/translate_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantix::devices {

namespace {

// A panel of a label above its list.
QFrame *labelledPanel(QWidget *parent, const char *name, const char *label, const char *labelName,
                      QComboBox *&combo, const char *comboName)
{
    // The combo comes back through the reference, so one call sets the caller's list member along
    // with the panel.
    auto *panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 0, 4, 0);
    auto *caption = new QLabel(QString::fromUtf8(label), panel);
    caption->setObjectName(QLatin1String(labelName));
    combo = new QComboBox(panel);
    combo->setObjectName(QLatin1String(comboName));
    layout->addWidget(caption);
    layout->addWidget(combo);
    return panel;
}

// The label goes in column 0 and the list in column 1 of the given grid row.
QComboBox *labelledCombo(QWidget *parent, QGridLayout *grid, int row, const char *label, const char *labelName,
                         const char *comboName)
{
    auto *caption = new QLabel(QString::fromUtf8(label), parent);
    caption->setObjectName(QLatin1String(labelName));
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(comboName));
    grid->addWidget(caption, row, 0);
    grid->addWidget(combo, row, 1);
    return combo;
}

} // namespace

TdlgMifareSettings::TdlgMifareSettings(const QString &settings, const QString &typeList, const QString &fieldList,
                                       bool withPause, QWidget *parent)
    : QDialog(parent)
    , m_settings(settings)
    , m_fieldList(fieldList)
{
    setObjectName(QStringLiteral("dlgMifareSettings"));
    setWindowTitle(QStringLiteral("Mifare"));
    buildControls();
    TranslateForm(this, {}, true);
    // The button sits inside the hopper panel, so it is seen only when both that panel and
    // withPause allow it.
    btFargoPaus->setVisible(withPause);
    // The pause lives in m_pause, not in a control: askPause edits it and settingsResult writes it
    // back.
    m_pause = GetPropInt(QStringLiteral("Pause"), settings, 0);
    fillControls(typeList);
}

void TdlgMifareSettings::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    auto *unit = new QGroupBox(QStringLiteral("Enhetsinställningar"), this);
    unit->setObjectName(QStringLiteral("gbUnit"));
    auto *panels = new QHBoxLayout(unit);
    paType = labelledPanel(unit, "paType", "Mifareläsare", "laType", cbType, "cbType");
    paPCSC = labelledPanel(unit, "paPCSC", "Drivrutin", "laDriver", cbDriver, "cbDriver");
    paFargoCom = labelledPanel(unit, "paFargoCom", "Port", "laPort", cbPort, "cbPort");
    paFargoHopper = labelledPanel(unit, "paFargoHopper", "Fack", "laHopper", cbHopper, "cbHopper");
    btFargoPaus = new QPushButton(QStringLiteral("..."), paFargoHopper);
    btFargoPaus->setObjectName(QStringLiteral("btFargoPaus"));
    btFargoPaus->setFlat(true);
    paFargoHopper->layout()->addWidget(btFargoPaus);
    for (QFrame *panel : {paType, paPCSC, paFargoCom, paFargoHopper})
        panels->addWidget(panel);
    panels->addStretch();
    layout->addWidget(unit);

    gbMifareID = new QGroupBox(QStringLiteral("MifareID"), this);
    gbMifareID->setObjectName(QStringLiteral("gbMifareID"));
    auto *idGrid = new QGridLayout(gbMifareID);
    cbField = labelledCombo(gbMifareID, idGrid, 0, "Fält för mifare-ID", "laField", "cbField");
    cbMFIDFormat = labelledCombo(gbMifareID, idGrid, 1, "Format", "laFormat", "cbMFIDFormat");
    layout->addWidget(gbMifareID);
    gbMifareIDSep = new QFrame(this);
    gbMifareIDSep->setObjectName(QStringLiteral("gbMifareIDSep"));
    gbMifareIDSep->setFrameShape(QFrame::HLine);
    layout->addWidget(gbMifareIDSep);

    gbEncoding = new QGroupBox(QStringLiteral("Kodning"), this);
    gbEncoding->setObjectName(QStringLiteral("gbEncoding"));
    auto *encodingGrid = new QGridLayout(gbEncoding);
    cbEncode = labelledCombo(gbEncoding, encodingGrid, 0, "Metod", "laEncode", "cbEncode");
    layout->addWidget(gbEncoding);

    ckActive = new QCheckBox(QStringLiteral("Aktiv"), this);
    ckActive->setObjectName(QStringLiteral("ckActive"));
    layout->addWidget(ckActive);
    AddOkCancelButtons(this, layout);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TdlgMifareSettings::fillControls(const QString &typeList)
{
    const QStringList types = MifareTypeChoices(typeList);
    cbType->addItems(types);
    SelectComboText(cbType, GetPropValue(QStringLiteral("Type"), m_settings), 0);
    // With a single type the picker is hidden, but cbType still holds that type, so cbTypeChange
    // and settingsResult can read it.
    paType->setVisible(types.size() > 1);

    for (int port = 1; port <= 8; ++port)
        cbPort->addItem(QStringLiteral("COM%1").arg(port));
    cbHopper->addItems({QStringLiteral("Standard"), QStringLiteral("Fack 1"), QStringLiteral("Fack 2")});
    SelectComboText(cbPort, GetPropValue(QStringLiteral("Port"), m_settings), 0);
    // The stored hopper is clamped to the three entries; for example, 5 selects "Fack 2" and -1
    // selects "Standard".
    cbHopper->setCurrentIndex(qBound(0, GetPropInt(QStringLiteral("Hopper"), m_settings, 0), 2));

    const bool withFields = !m_fieldList.isEmpty();
    if (withFields) {
        // The empty first item means no field; settingsResult turns index 0 into an empty
        // MifareID.
        cbField->addItem(QString());
        cbField->addItems(SplitItems(GetPropValues(m_fieldList)));
        const QString field = GetPropValue(QStringLiteral("MifareID"), m_settings);
        // MifareID stores a field's name, while the list shows fieldList's values. The stored name
        // is looked up to its shown text here, and FindNameByValue turns the text back into the
        // name on OK.
        SelectComboText(cbField, field.isEmpty() ? QString() : GetPropValue(field, m_fieldList), 0);
        cbMFIDFormat->addItems({QStringLiteral("Hexadecimalt"), QStringLiteral("Decimalt")});
        cbMFIDFormat->setCurrentIndex(
            GetPropValue(QStringLiteral("MifareIDFormat"), m_settings) == QLatin1String("Dec") ? 1 : 0);
    }
    // Without a field list, the group and its separator are hidden; settingsResult reads that
    // state to keep the stored MifareID.
    gbMifareID->setVisible(withFields);
    gbMifareIDSep->setVisible(withFields);

    cbEncode->addItems(
        {QStringLiteral("(Ingen kodning)"), QStringLiteral("Granska innan kodning"), QStringLiteral("Koda direkt")});
    cbEncode->setCurrentIndex(EncodeMethodIndex(GetPropValue(QStringLiteral("EncodeMethod"), m_settings)));
    ckActive->setChecked(IsMifareEncodingActive(m_settings));

    // The encoding list is tied to cbTypeChange as well. Both are connected only after the lists
    // are filled and selected, so filling does not fire them, and the explicit call below sets the
    // panels once.
    connect(cbType, &QComboBox::currentIndexChanged, this, &TdlgMifareSettings::cbTypeChange);
    connect(cbEncode, &QComboBox::currentIndexChanged, this, &TdlgMifareSettings::cbTypeChange);
    connect(btFargoPaus, &QPushButton::clicked, this, &TdlgMifareSettings::askPause);
    cbTypeChange();
}

void TdlgMifareSettings::cbTypeChange()
{
    const MifareSettingsPanels panels = MifareSettingsPanelsFor(cbType->currentText());
    paPCSC->setVisible(panels.driver);
    paFargoCom->setVisible(panels.port);
    paFargoHopper->setVisible(panels.hopper);
    gbEncoding->setVisible(panels.encoding);
    // Readers are listed only once, the first time the driver panel shows.
    if (panels.driver && cbDriver->count() == 0)
        fillReaders();
}

void TdlgMifareSettings::fillReaders()
{
    QStringList readers;
    // A failed listing shows the PC/SC error, and the context is released either way.
    if (!ListReaders(readers))
        ShowInfo(PcscLastError());
    pcscReleaseContext();
    cbDriver->addItems(readers);
    // A reader matching the stored driver is selected; with no match, the second reader in the
    // list is selected.
    cbDriver->setCurrentIndex(PreferredReaderIndex(readers, GetPropValue(QStringLiteral("Driver"), m_settings)));
}

void TdlgMifareSettings::askPause()
{
    bool ok = false;
    const QString answer = QInputDialog::getText(this, QStringLiteral("Fargo pause"), QStringLiteral("Milliseconds"),
                                                 QLineEdit::Normal, QString::number(m_pause), &ok);
    bool number = false;
    // The pause changes only when the dialog was confirmed and the trimmed text is an integer. For
    // example, " 250 " sets 250, while "abc" or Cancel keep the old value.
    const int pause = answer.trimmed().toInt(&number);
    if (ok && number)
        m_pause = pause;
}

QString TdlgMifareSettings::settingsResult() const
{
    MifareSettingsChoice choice;
    choice.type = cbType->currentText();
    // isHidden is read rather than isVisible because the dialog has closed by the time this runs,
    // and after that no widget counts as visible.
    choice.fieldShown = !gbMifareID->isHidden();
    if (choice.fieldShown && cbField->currentIndex() > 0)
        choice.field = FindNameByValue(cbField->currentText(), m_fieldList);
    choice.decimal = cbMFIDFormat->currentIndex() == 1;
    choice.driver = cbDriver->currentText();
    choice.port = cbPort->currentText();
    choice.hopper = cbHopper->currentIndex();
    // The explicit hidden flag reflects withPause alone; ApplyMifareSettingsChoice writes Pause
    // only when the type also shows the hopper.
    choice.pauseShown = !btFargoPaus->isHidden();
    choice.pause = m_pause;
    choice.encodeIndex = cbEncode->currentIndex();
    choice.active = ckActive->isChecked();
    return ApplyMifareSettingsChoice(m_settings, choice);
}

bool EditMifareSettings(QString &settings, const QString &typeList, const QString &fieldList)
{
    // Shift is read once, as the dialog opens; holding it shows the pause button.
    const bool withPause = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
    TdlgMifareSettings dialog(settings, typeList, fieldList, withPause);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    settings = dialog.settingsResult();
    return true;
}

} // namespace vantix::devices
