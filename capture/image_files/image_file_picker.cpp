/*
 * Shows the picture files of one folder as thumbnails on a fixed set of list items that every page
 * reuses. PickerPages holds the file count and page number and derives the page's index range and
 * the status texts from them. On a rescan the dialog lists and sorts the folder. Thumbnails are
 * then made lazily, one per file index, and cached in a map. The first listing waits for a
 * single-shot timer that starts when the dialog is first shown, so the window appears before any
 * file is read. chosenFile joins the folder with the selected item's text.
 */
#include "capture/image_files/image_file_picker.h"

#include "foundation/system/app_folders.h"
#include "foundation/files/file_listing.h"
#include "foundation/files/file_names.h"
#include "foundation/files/file_operations.h"
#include "foundation/language/language.h"
#include "foundation/language/translate_form.h"
#include "layout/images/graphic.h"
#include "layout/images/image_fit.h"
#include "layout/images/image_load.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vantix::capture {
namespace {

// The side of each thumbnail tile and list icon; the grid cell adds room below and beside it for
// the file name.
constexpr int kThumbnailSide = 64;

QImage BlankTile()
{
    return layout::NewBitmap(kThumbnailSide, kThumbnailSide);
}

// An unreadable or empty picture still yields a blank tile of the same size, so every item gets an
// icon of equal dimensions.
QImage MakeThumbnail(const QString &file)
{
    QImage tile = BlankTile();
    QImage picture;
    if (layout::LoadPictureFileToBitmap(file, picture) && !picture.isNull())
        layout::DrawGraphicFitted(layout::Graphic::FromBitmap(picture), tile, true, Qt::white);
    return tile;
}

} // namespace

// For example, count 45 on page 2: first is 40, and end is min(60, 45) = 45, so the last page
// holds five files.
int PickerPages::end() const
{
    return std::min(first() + kPageSize, count);
}

// Tags -2 and 2 jump to the first and last page; other tags step by their value and are clamped.
// For example, page 0 with tag -1 gives clamp(-1, 0, lastPage) = 0.
void PickerPages::go(int tag)
{
    switch (tag) {
    case -2: page = 0; break;
    case 2: page = lastPage(); break;
    default: page = std::clamp(page + tag, 0, lastPage()); break;
    }
}

// For example, count 45 on page 1 gives "21 to 40 of 45". The words come from TranslateText.
QString PickerPages::rangeText() const
{
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(first() + 1)
        .arg(TranslateText(QStringLiteral("to"), QStringLiteral("till")))
        .arg(end())
        .arg(TranslateText(QStringLiteral("of"), QStringLiteral("av")))
        .arg(count);
}

// The item is the row on the current page, so item 3 on page 1 reads as picture 24.
QString PickerPages::selectionText(int item, const QString &name) const
{
    return QStringLiteral("%1 %2 %3 %4 (%5)")
        .arg(TranslateText(QStringLiteral("Picture"), QStringLiteral("Bild")))
        .arg(first() + item + 1)
        .arg(TranslateText(QStringLiteral("of"), QStringLiteral("av")))
        .arg(count)
        .arg(name);
}

// Only builds the widgets and picks the start folder here. The folder is listed later, by the
// timer started in showEvent.
TdlgPreViewImages::TdlgPreViewImages(const QString &folder, const QString &masks, bool showFolderButton,
                                     QWidget *parent)
    : QDialog(parent)
    , m_masks(masks)
{
    setObjectName(QStringLiteral("dlgPreViewImages"));
    resize(642, 473);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    lvLayouts = new QListWidget(this);
    lvLayouts->setObjectName(QStringLiteral("lvLayouts"));
    lvLayouts->setViewMode(QListView::IconMode);
    lvLayouts->setIconSize(QSize(kThumbnailSide, kThumbnailSide));
    lvLayouts->setResizeMode(QListView::Adjust);
    lvLayouts->setMovement(QListView::Static);
    lvLayouts->setSelectionMode(QAbstractItemView::SingleSelection);
    lvLayouts->setGridSize(QSize(kThumbnailSide + 48, kThumbnailSide + 36));
    layout->addWidget(lvLayouts, 1);

    auto *bottom = new QHBoxLayout;
    // The tag is stored as a property and also captured by the click handler, which passes it on
    // to PickerPages::go.
    const auto pageButton = [&](const char *name, int tag, Qt::ArrowType arrow, const char *hint) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setArrowType(arrow);
        b->setProperty("tag", tag);
        b->setToolTip(QString::fromUtf8(hint));
        connect(b, &QToolButton::clicked, this, [this, tag] { pageButtonClicked(tag); });
        bottom->addWidget(b);
        return b;
    };
    // These tags must match the cases in PickerPages::go.
    btFirst = pageButton("btFirst", -2, Qt::UpArrow, "Visa första sidan");
    btPrior = pageButton("btPrior", -1, Qt::LeftArrow, "Visa föregående sida");
    btNext = pageButton("btNext", 1, Qt::RightArrow, "Visa nästa sida");
    btLast = pageButton("btLast", 2, Qt::DownArrow, "Visa sista sidan");

    // The forward order is the ascending one; the hints say so.
    btSortForward = new QToolButton(this);
    btSortForward->setObjectName(QStringLiteral("btSortForward"));
    btSortForward->setText(QStringLiteral("A-Ö"));
    btSortForward->setToolTip(QStringLiteral("Sortera stigande"));
    btSortForward->setCheckable(true);
    btSortForward->setChecked(true);
    btSortBackwards = new QToolButton(this);
    btSortBackwards->setObjectName(QStringLiteral("btSortBackwards"));
    btSortBackwards->setText(QStringLiteral("Ö-A"));
    btSortBackwards->setToolTip(QStringLiteral("Sortera fallande"));
    btSortBackwards->setCheckable(true);
    // The group makes the two sort buttons exclusive. Either click rescans, because the sort order
    // is applied only while listing.
    auto *sortGroup = new QButtonGroup(this);
    sortGroup->addButton(btSortForward);
    sortGroup->addButton(btSortBackwards);
    connect(btSortForward, &QToolButton::clicked, this, [this] { showPage(true); });
    connect(btSortBackwards, &QToolButton::clicked, this, [this] { showPage(true); });
    bottom->addWidget(btSortForward);
    bottom->addWidget(btSortBackwards);

    lStat = new QLabel(this);
    lStat->setObjectName(QStringLiteral("lStat"));
    bottom->addWidget(lStat, 1);
    btFolder = new QPushButton(QStringLiteral("Mapp"), this);
    btFolder->setObjectName(QStringLiteral("btFolder"));
    btFolder->setVisible(showFolderButton);
    connect(btFolder, &QPushButton::clicked, this, &TdlgPreViewImages::folderClicked);
    bottom->addWidget(btFolder);
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btOK->setEnabled(false);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(btOK);
    btCancel = new QPushButton(QStringLiteral("Avbryt"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(btCancel);
    layout->addLayout(bottom);

    // Exactly kPageSize items are created once. showThumbnail addresses them by file index modulo
    // kPageSize.
    for (int i = 0; i < PickerPages::kPageSize; ++i)
        lvLayouts->addItem(new QListWidgetItem);
    connect(lvLayouts, &QListWidget::itemSelectionChanged, this, &TdlgPreViewImages::selectionChanged);
    // OK is enabled only while a non-empty item is selected, so double-clicking an empty slot on
    // the last page does nothing.
    connect(lvLayouts, &QListWidget::itemDoubleClicked, this, [this] {
        if (btOK->isEnabled())
            accept();
    });

    // Delays the first listing by 300 ms after the dialog is shown, so the window paints before
    // the folder is read.
    m_firstListing = new QTimer(this);
    m_firstListing->setSingleShot(true);
    m_firstListing->setInterval(300);
    connect(m_firstListing, &QTimer::timeout, this, [this] { showPage(true); });

    TranslateForm(this, QString(), false);

    // A path naming a file is reduced to its folder. An empty path falls back to the program
    // folder.
    QString start = folder;
    const QFileInfo info(folder);
    if (!folder.isEmpty() && info.isFile())
        start = info.absolutePath();
    if (start.isEmpty())
        start = GetAppFolder();
    setFolder(start);
    // With count still 0, this disables all paging buttons and OK until the first listing.
    updateButtons();
}

void TdlgPreViewImages::setFolder(const QString &folder)
{
    m_folder = folder;
    setWindowTitle(folder);
}

// Lists only while nothing has been listed yet. An empty folder therefore relists on every show,
// while a filled one keeps its listing.
void TdlgPreViewImages::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_files.isEmpty() && m_pages.count == 0)
        m_firstListing->start();
}

void TdlgPreViewImages::showPage(bool rescan)
{
    // Clears every slot first, so a shorter last page shows no names or icons left over from the
    // previous page.
    for (int i = 0; i < lvLayouts->count(); ++i) {
        lvLayouts->item(i)->setText(QString());
        lvLayouts->item(i)->setIcon(QIcon());
    }
    if (rescan) {
        ListFilesWithPath(m_folder, m_masks);
        m_files = FoundFiles();
        // A file matched by several masks would otherwise appear once per mask.
        m_files.removeDuplicates(); // overlapping masks list a file once per mask
        // Sorts ascending without regard to case, then reverses for the descending button, so the
        // two orders mirror each other exactly.
        std::sort(m_files.begin(), m_files.end(),
                  [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        if (btSortBackwards->isChecked())
            std::reverse(m_files.begin(), m_files.end());
        // The cache is keyed by index in m_files, so it must be dropped whenever the list is
        // rebuilt or reordered.
        m_thumbnails.clear();
        m_pages.count = int(m_files.size());
        m_pages.page = 0;
    }
    updateButtons();
    for (int i = m_pages.first(); i < m_pages.end(); ++i)
        showThumbnail(i);
    lStat->setText(m_pages.rangeText());
    // Lets the view repaint the page before control returns.
    QCoreApplication::processEvents();
}

// The progress text is set and painted before the possibly slow load, so the user sees which file
// is being opened.
void TdlgPreViewImages::showThumbnail(int index)
{
    const QString name = QFileInfo(m_files[index]).fileName();
    lStat->setText(QStringLiteral("%1 (%2 %3 %4) %5")
                       .arg(TranslateText(QStringLiteral("Opening"), QStringLiteral("Öppnar")))
                       .arg(index + 1)
                       .arg(TranslateText(QStringLiteral("of"), QStringLiteral("av")))
                       .arg(m_pages.count)
                       .arg(name));
    QCoreApplication::processEvents();
    // Revisiting a page reuses the cached tiles instead of rereading the files; thumbnailsMade
    // counts these entries.
    auto found = m_thumbnails.find(index);
    if (found == m_thumbnails.end())
        found = m_thumbnails.emplace(index, MakeThumbnail(m_files[index])).first;
    // For example, file index 47 fills item 7, on page 2.
    QListWidgetItem *item = lvLayouts->item(index % PickerPages::kPageSize);
    item->setText(name);
    item->setIcon(QIcon(QPixmap::fromImage(found->second)));
}

void TdlgPreViewImages::pageButtonClicked(int tag)
{
    m_pages.go(tag);
    // The items are reused, so a kept selection would point at a different file on the new page.
    lvLayouts->clearSelection();
    showPage(false);
}

void TdlgPreViewImages::folderClicked()
{
    // The folder changes before the rescan lists it; the title shows the new folder.
    setFolder(BrowseForFolder(m_folder, false));
    showPage(true);
}

void TdlgPreViewImages::selectionChanged()
{
    const QList<QListWidgetItem *> selected = lvLayouts->selectedItems();
    if (!selected.isEmpty()) {
        QListWidgetItem *item = selected.first();
        // An empty slot past the last file on the final page cannot stay selected, and the range
        // text is restored.
        if (item->text().isEmpty()) {
            lvLayouts->clearSelection();
            lStat->setText(m_pages.rangeText());
        } else {
            // The row of the item is its position on the page, which selectionText turns into an
            // overall number.
            lStat->setText(m_pages.selectionText(lvLayouts->row(item), item->text()));
        }
    }
    updateButtons();
}

void TdlgPreViewImages::updateButtons()
{
    btPrior->setEnabled(m_pages.canGoBack());
    btFirst->setEnabled(m_pages.canGoBack());
    btNext->setEnabled(m_pages.canGoForward());
    btLast->setEnabled(m_pages.canGoForward());
    // OK follows the selection, so it becomes enabled only when a real file is selected.
    btOK->setEnabled(!lvLayouts->selectedItems().isEmpty());
}

QString TdlgPreViewImages::chosenFile() const
{
    const QList<QListWidgetItem *> selected = lvLayouts->selectedItems();
    if (selected.isEmpty() || selected.first()->text().isEmpty())
        return {};
    // An item's text is the bare file name, so it is appended to the folder with a trailing
    // separator.
    return AddTrailingBackslash(m_folder) + selected.first()->text();
}

QString ChooseImageFile(const QString &folder, const QString &masks, bool showFolderButton)
{
    // Runs modally; a cancelled dialog gives an empty string.
    TdlgPreViewImages dialog(folder, masks, showFolderButton);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.chosenFile();
}

} // namespace vantix::capture
