/*
 * Builds the encoder choice dialog and turns its state into a MagEncoderChoice text. The
 * constructor fills an interface list, whose item 0 is always the "not used" entry followed by the
 * definition names, and a port list of Com ports from kFirstComPort to kLastComPort. It then
 * selects the given name and port. updatePort runs on every interface change and enables the port
 * only for an encoder of its own. SelectMagEncoder shows the dialog modally and reads choice()
 * only after OK.
 */
#include "devices/mag_encoder/mag_encoder_dialog.h"

#include "devices/dialog_buttons.h"
#include "devices/serial/ifc_definition.h"
#include "devices/mag_encoder/mag_encoder.h"
#include "devices/serial/serial_settings.h"

#include "foundation/controls/form_controls.h"
#include "foundation/language/language.h"
#include "foundation/text/text_utils.h"
#include "foundation/language/translate_form.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantix::devices {

QStringList EncoderChoiceNames(bool onlyStandalone)
{
    QStringList names = ListIfcNames(EncoderDefinitionFolder());
    if (onlyStandalone)
        names.removeIf([](const QString &name) { return !GetEncoderPrinterPrefixes(name).isEmpty(); });
    return names;
}

bool EncoderPortEnabled(const QString &name, bool notUsed)
{
    // The "not used" entry short-circuits before any definition lookup; otherwise only an empty
    // prefix result enables the port, so "-1" also disables it.
    return !notUsed && GetEncoderPrinterPrefixes(name).isEmpty();
}

QString MagEncoderChoiceText(const QString &name, int port)
{
    return name + kTab + QString::number(port);
}

TfrmTerminal::TfrmTerminal(const QString &name, int port, bool onlyStandalone, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTerminal"));
    const QString caption = TranslateText(QStringLiteral("Mag encoder"), QStringLiteral("Magnetkodare"));
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    auto *interfaceLabel = new QLabel(caption, this);
    interfaceLabel->setObjectName(QStringLiteral("laInterface"));
    m_interface = new QComboBox(this);
    m_interface->setObjectName(QStringLiteral("cbInterface"));
    m_portLabel = new QLabel(QStringLiteral("Port"), this);
    m_portLabel->setObjectName(QStringLiteral("laPort"));
    m_port = new QComboBox(this);
    m_port->setObjectName(QStringLiteral("cbPort"));
    grid->addWidget(interfaceLabel, 0, 0);
    grid->addWidget(m_interface, 0, 1);
    grid->addWidget(m_portLabel, 1, 0);
    grid->addWidget(m_port, 1, 1);
    layout->addLayout(grid);
    AddOkCancelButtons(this, layout);
    TranslateForm(this, {}, true);
    // The label is translated with the caption's key, as the list it names.
    interfaceLabel->setText(caption);

    m_interface->addItem(TranslateText(QStringLiteral("(Not used)"), QStringLiteral("(Används ej)")));
    // Added after the "not used" item, so index 0 keeps meaning no encoder for updatePort and
    // choice.
    m_interface->addItems(EncoderChoiceNames(onlyStandalone));
    for (int p = kFirstComPort; p <= kLastComPort; ++p)
        m_port->addItem(QStringLiteral("Com%1").arg(p));
    SelectComboText(m_interface, name, 0);
    // Index port - 1 is the inverse of choice's currentIndex() + 1; a port outside the Com range
    // selects the first item.
    m_port->setCurrentIndex(port >= kFirstComPort && port <= kLastComPort ? port - 1 : 0);
    // Connected only after the initial selection, so that selection emits nothing here; the
    // explicit call below sets the first enabled state.
    connect(m_interface, &QComboBox::currentIndexChanged, this, &TfrmTerminal::updatePort);
    updatePort();
}

void TfrmTerminal::updatePort()
{
    const bool enabled = EncoderPortEnabled(m_interface->currentText(), m_interface->currentIndex() == 0);
    m_port->setEnabled(enabled);
    m_portLabel->setEnabled(enabled);
}

QString TfrmTerminal::choice() const
{
    // Index 0 gives an empty name, but the port number is still appended, e.g. "" TAB "3".
    const QString name = m_interface->currentIndex() == 0 ? QString() : m_interface->currentText();
    return MagEncoderChoiceText(name, m_port->currentIndex() + 1);
}

bool SelectMagEncoder(const QString &name, int port, bool onlyStandalone, QString &choice)
{
    TfrmTerminal dialog(name, port, onlyStandalone);
    // Any result other than Accepted, including closing the window, clears choice so a stale value
    // is not left behind.
    if (dialog.exec() != QDialog::Accepted) {
        choice.clear();
        return false;
    }
    choice = dialog.choice();
    return true;
}

} // namespace vantix::devices
