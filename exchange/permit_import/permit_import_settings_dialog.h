#pragma once

#include "exchange/permit_import/permit_import_files.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// "Inställningar för import av tillstånd": the import folder, the file
// type and its text options, the web-service plug-in's settings and the
// format definitions.
namespace vantix::exchange {

// The field delimiter list's entry for a setting: 0..2 for Tab, Semi and
// Comma (and empty), -1 with the text to show for any other.
int FieldDelimiterEntry(const QString &setting, QString *shown);
// The setting for the list's entry or typed text.
QString FieldDelimiterSetting(int entry, const QString &typed);

// Makes "Done" and "Failed" in the folder; the message of the first that
// cannot be made, "" when both exist.
QString MakeImportResultFolders(const QString &folder);

class PermitImportSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    PermitImportSettingsDialog(const PermitImportSettings &settings, QWidget *parent = nullptr);
    // The dialog's choices as settings (folder with a trailing separator).
    PermitImportSettings settings() const;
    // The parse settings of the current choices.
    QString currentParseSettings() const;
    void editFormats();
    void okClicked();

    QCheckBox *cbActive;
    QLineEdit *edPath;
    QPushButton *btBrowse;
    QComboBox *cbFileType;
    QStackedWidget *pcOptions;
    QComboBox *cbFieldDelimiter;
    QComboBox *cbTextDelimiter;
    QCheckBox *cbFieldNames;
    QPushButton *btWebService;
    QLabel *laWebService;
    QPushButton *btFormat;
    QLabel *laFormat;
    QPushButton *btOK;
    QPushButton *btCancel;

private:
    QString m_formatData;
    bool m_pluginFormats = false;
};

// True on OK, with CurrentPermitImportSettings() changed; the main window
// then writes them and shows or hides its import button.
bool EditImportPermitSettings();

} // namespace vantix::exchange
