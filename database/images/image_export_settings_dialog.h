#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSpinBox;
class QTabWidget;
class QTextEdit;

// The settings of the image export: file-name formulas of photos and
// signatures, automatic export, the folder and a fixed resolution.
namespace vantix::database {

struct ImageExportSettings;

// The photo page is always offered.
extern bool ExportPhotoEnabled;

class ImageExportSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    // fieldList: TAB list of column = label items.
    ImageExportSettingsDialog(const ImageExportSettings &settings, bool photoPage, bool signaturePage,
                              const QString &fieldList, QWidget *parent = nullptr);
    // The settings with this dialog's values (pages not offered keep theirs).
    void apply(ImageExportSettings &settings) const;

    // Insert or change the token at the caret of a page's formula (0 photo, 1 signature).
    void editToken(int page);
    void removeToken(int page);
    void browse();
    // The folder browser, replaceable for tests.
    std::function<QString(const QString &)> browseFolder;

    QTabWidget *pages() const { return m_pages; }
    QTextEdit *formulaEdit(int page) const { return page == 0 ? m_photoName : m_signatureName; }
    QCheckBox *autoBox(int page) const { return page == 0 ? m_photoAuto : m_signatureAuto; }
    QLineEdit *folderEdit() const { return m_folder; }
    QCheckBox *fixedResolution() const { return m_fixed; }
    QSpinBox *resolutionBox() const { return m_resolution; }
    QMenu *popupMenu() const { return m_menu; }

private:
    void updateResolution();

    QString m_fieldList;
    bool m_photo;
    bool m_signature;
    QTabWidget *m_pages;
    QTextEdit *m_photoName;
    QTextEdit *m_signatureName;
    QCheckBox *m_photoAuto;
    QCheckBox *m_signatureAuto;
    QLineEdit *m_folder;
    QCheckBox *m_fixed;
    QSpinBox *m_resolution;
    QLabel *m_dpi;
    QMenu *m_menu;
    QTextEdit *m_menuTarget = nullptr;
};

// False at once when neither page is offered; otherwise true on OK, with
// the image export settings updated.
bool ShowExportImagesSettings(const QString &fieldList);

} // namespace vantix::database
