#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;

// Choosing the magnetic-stripe encoder and its port.
namespace vantix::devices {

// The encoder definitions offered: sorted names, with onlyStandalone
// without the encoders built into a printer.
QStringList EncoderChoiceNames(bool onlyStandalone);
// The port is chosen only for an encoder of its own; an encoder built into
// a printer goes through the printer, and "(Används ej)" has no port.
bool EncoderPortEnabled(const QString &name, bool notUsed);
// MagEncoderChoice: the name (empty for none), TAB, the port number.
QString MagEncoderChoiceText(const QString &name, int port);

class TfrmTerminal : public QDialog
{
public:
    TfrmTerminal(const QString &name, int port, bool onlyStandalone, QWidget *parent = nullptr);

    QComboBox *interfaceBox() const { return m_interface; }
    QComboBox *portBox() const { return m_port; }
    QLabel *portLabel() const { return m_portLabel; }
    // The choice the dialog shows.
    QString choice() const;

private:
    void updatePort();

    QComboBox *m_interface;
    QComboBox *m_port;
    QLabel *m_portLabel;
};

// OK gives the MagEncoderChoice and true; Cancel gives "" and false.
bool SelectMagEncoder(const QString &name, int port, bool onlyStandalone, QString &choice);

} // namespace vantix::devices
