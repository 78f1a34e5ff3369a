#pragma once

#include <QDialog>
#include <QImage>
#include <QStringList>

#include <map>

class QLabel;
class QListWidget;
class QPushButton;
class QTimer;
class QToolButton;

// Choosing a picture file from thumbnails: the files of one folder, twenty
// 64 x 64 thumbnails to a page, with paging, two sort orders and a folder
// button.
namespace vantix::capture {

// The paging of a file list.
class PickerPages
{
public:
    static constexpr int kPageSize = 20;

    int count = 0;
    int page = 0;

    int lastPage() const { return count > 0 ? (count - 1) / kPageSize : 0; }
    int first() const { return page * kPageSize; }
    // One past the page's last file.
    int end() const;
    bool canGoBack() const { return page > 0; }
    bool canGoForward() const { return page < lastPage(); }
    // By a page button's tag: -2 first, -1 previous, 1 next, 2 last.
    void go(int tag);
    // "first till last av count".
    QString rangeText() const;
    // "Bild n av count (name)" for item k of the page.
    QString selectionText(int item, const QString &name) const;
};

class TdlgPreViewImages : public QDialog
{
    Q_OBJECT
public:
    TdlgPreViewImages(const QString &folder, const QString &masks, bool showFolderButton, QWidget *parent = nullptr);

    // Lists the current page; with rescan the folder is listed and sorted
    // again, the thumbnails dropped and the page set to 0.
    void showPage(bool rescan);
    // The full path of the selected item's file; empty without one.
    QString chosenFile() const;

    const QString &folder() const { return m_folder; }
    const QStringList &files() const { return m_files; }
    const PickerPages &pages() const { return m_pages; }
    // How many files were read for thumbnails since the last rescan.
    int thumbnailsMade() const { return int(m_thumbnails.size()); }

    QListWidget *lvLayouts = nullptr;
    QToolButton *btFirst = nullptr;
    QToolButton *btPrior = nullptr;
    QToolButton *btNext = nullptr;
    QToolButton *btLast = nullptr;
    QToolButton *btSortForward = nullptr;
    QToolButton *btSortBackwards = nullptr;
    QLabel *lStat = nullptr;
    QPushButton *btFolder = nullptr;
    QPushButton *btOK = nullptr;
    QPushButton *btCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void pageButtonClicked(int tag);
    void folderClicked();
    void selectionChanged();
    void showThumbnail(int index);
    void updateButtons();
    void setFolder(const QString &folder);

    QString m_folder;
    QString m_masks;
    QStringList m_files;
    PickerPages m_pages;
    std::map<int, QImage> m_thumbnails;
    QTimer *m_firstListing = nullptr;
};

// The chosen file's full path, or empty when the user cancelled or chose
// nothing. A folder that names a file lists that file's folder; an empty
// one the program folder.
QString ChooseImageFile(const QString &folder, const QString &masks, bool showFolderButton);

} // namespace vantix::capture
