#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QPushButton;

// The chip settings dialog ("Mifare"): the type of chip unit with its
// reader, port and hopper, the field that receives the chip identifier,
// the encoding method and whether encoding is on.
namespace vantix::devices {

class TdlgMifareSettings : public QDialog
{
public:
    // typeList: a TAB list of type names; fieldList: field name =
    // display name ("" for no field choice). withPause shows the pause
    // button (Shift held as the dialog opened).
    TdlgMifareSettings(const QString &settings, const QString &typeList, const QString &fieldList, bool withPause,
                       QWidget *parent = nullptr);

    // The settings with the controls written back.
    QString settingsResult() const;

    QFrame *paType;
    QComboBox *cbType;
    QFrame *paPCSC;
    QComboBox *cbDriver;
    QFrame *paFargoCom;
    QComboBox *cbPort;
    QFrame *paFargoHopper;
    QComboBox *cbHopper;
    QPushButton *btFargoPaus;
    QGroupBox *gbMifareID;
    QComboBox *cbField;
    QComboBox *cbMFIDFormat;
    QFrame *gbMifareIDSep;
    QGroupBox *gbEncoding;
    QComboBox *cbEncode;
    QCheckBox *ckActive;

private:
    void buildControls();
    void fillControls(const QString &typeList);
    void cbTypeChange();
    void fillReaders();
    void askPause();

    const QString m_settings;
    const QString m_fieldList;
    int m_pause = 0;
};

// True on OK with settings written back.
bool EditMifareSettings(QString &settings, const QString &typeList, const QString &fieldList);

} // namespace vantix::devices
