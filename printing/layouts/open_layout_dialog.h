#pragma once

#include <QDialog>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

// The open-layout dialog: every layout file of a folder as a thumbnail, as
// the print engine draws it, with its file name and optionally its card
// size; the folder can be changed, and the chosen file is returned.
namespace vantix::printing {

// The chosen item's path: the folder with a trailing separator and the
// caption without its size line.
QString ChosenLayoutPath(const QString &folder, const QString &itemCaption);
// "(wid x hei mm)" of a layout's header line as written in the file; "" without one.
QString LayoutSizeCaption(const QStringList &frontLines);

class TdlgPreViewLayouts : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgPreViewLayouts(QWidget *parent = nullptr);

    void setup(const QString &folder, const QString &pattern, const QString &currentFile, QSize thumbnailSize,
               bool showSize, bool showFolderButton);
    // Lists the folder's files with their thumbnails; stops early when the
    // dialog closes or the folder changes meanwhile.
    void fillList();
    void chooseFolder();
    QString folder() const { return m_folder; }
    QString chosenPath() const { return m_chosen; }
    bool filled() const { return m_filled; }

    // The folder browser, replaceable for tests.
    std::function<QString(const QString &)> browseFolder;

    QListWidget *layoutList() const { return m_list; }
    QLabel *statusLabel() const { return m_status; }
    QPushButton *folderButton() const { return m_folderButton; }
    QPushButton *okButton() const { return m_ok; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillOnce();
    void addThumbnail(const QString &file, int number, int count);
    void selectionChanged();

    QListWidget *m_list;
    QLabel *m_status;
    QPushButton *m_folderButton;
    QPushButton *m_ok;
    QTimer m_timer;
    QString m_folder;
    QString m_pattern;
    QString m_currentFile;
    QString m_chosen;
    QSize m_thumbnailSize{128, 128};
    bool m_showSize = false;
    bool m_filling = false;
    bool m_restart = false;
    bool m_closing = false;
    bool m_filled = false;
};

// Thumbnails of 128 x 128 without size captions.
bool ChooseLayoutFile(const QString &folder, const QString &pattern, const QString &currentFile, QString &result,
                      bool showFolderButton);
// pattern: ";"-separated masks such as "*.kvb;*.lay"; currentFile: a file
// name without folder, shown selected. True with result = the chosen
// file's full path; false with result empty on Cancel.
bool ShowLayoutChooser(const QString &folder, const QString &pattern, const QString &currentFile, QString &result,
                       int thumbnailHeight, int thumbnailWidth, bool showSize, bool showFolderButton);

} // namespace vantix::printing
