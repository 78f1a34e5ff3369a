/*
 * Shows the layout files of a folder as a grid of rendered thumbnails and returns the path of the
 * one the user picks. ShowLayoutChooser sets up a TdlgPreViewLayouts and runs it modally. Showing
 * the dialog starts a 300 ms single-shot timer, and its timeout fills the list: the folder's
 * matching files are drawn one by one through the print engine, with events pumped between files.
 * The flags m_filling, m_restart and m_closing let a folder change restart the fill and a close
 * stop it at the next file.
 */
#include "printing/layouts/open_layout_dialog.h"

#include "foundation/files/file_listing.h"
#include "foundation/files/file_names.h"
#include "foundation/files/file_operations.h"
#include "foundation/language/language.h"
#include "foundation/language/translate_form.h"
#include "layout/records/layout_record.h"
#include "printing/card_printing/card_job.h"
#include "printing/engine/print_engine.h"
#include "printing/layouts/sample_photo.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QVBoxLayout>

namespace vantix::printing {

QString ChosenLayoutPath(const QString &folder, const QString &itemCaption)
{
    QString name = itemCaption;
    // When sizes are shown, a size line follows the file name after a newline, so only the text
    // before the first CR or LF is kept: "a.kvb" with a second line "(86 x 54 mm)" yields the
    // folder plus "a.kvb".
    const qsizetype lineEnd = name.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (lineEnd >= 0)
        name.truncate(lineEnd);
    return AddTrailingBackslash(folder) + name;
}

QString LayoutSizeCaption(const QStringList &frontLines)
{
    if (frontLines.isEmpty())
        return {};
    QString header = frontLines.first();
    // When the line holds a U+00FE character, only the text after the first one is read as the
    // header.
    if (const qsizetype marker = header.indexOf(QChar(0xFE)); marker >= 0)
        header = header.mid(marker + 1);
    // Only a "csz" record carries the size; any other first line gives no caption.
    if (layout::RecordType(header) != QLatin1String("csz"))
        return {};
    return '(' + layout::GetLayoutValueRaw(QStringLiteral("wid"), header) + QStringLiteral(" x ") +
           layout::GetLayoutValueRaw(QStringLiteral("hei"), header) + QStringLiteral(" mm)");
}

TdlgPreViewLayouts::TdlgPreViewLayouts(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgPreViewLayouts"));
    setWindowTitle(QStringLiteral("Öppna layout"));
    resize(640, 480);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lvLayouts"));
    m_list->setViewMode(QListView::IconMode);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setMovement(QListView::Static);
    m_list->setWordWrap(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setIconSize(m_thumbnailSize);
    layout->addWidget(m_list, 1);

    auto *bottom = new QHBoxLayout;
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lStat"));
    bottom->addWidget(m_status, 1);
    m_folderButton = new QPushButton(style()->standardIcon(QStyle::SP_DirOpenIcon), QStringLiteral("Mapp"), this);
    m_folderButton->setObjectName(QStringLiteral("btFolder"));
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("btOK"));
    m_ok->setDefault(true);
    // Stays disabled until selectionChanged sees a selected item.
    m_ok->setEnabled(false);
    auto *cancel = new QPushButton(QStringLiteral("Avbryt"), this);
    cancel->setObjectName(QStringLiteral("btCancel"));
    bottom->addWidget(m_folderButton);
    bottom->addWidget(m_ok);
    bottom->addWidget(cancel);
    layout->addLayout(bottom);

    // The fill runs from this timer and not from showEvent directly, so it begins only once the
    // event loop runs again after showing.
    m_timer.setSingleShot(true);
    m_timer.setInterval(300);
    browseFolder = [](const QString &start) { return BrowseForFolder(start, false); };
    connect(&m_timer, &QTimer::timeout, this, &TdlgPreViewLayouts::fillList);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &TdlgPreViewLayouts::selectionChanged);
    // A double-click accepts only when OK is enabled, that is while an item is selected.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] {
        if (m_ok->isEnabled())
            m_ok->click();
    });
    connect(m_ok, &QPushButton::clicked, this, [this] {
        const QList<QListWidgetItem *> selected = m_list->selectedItems();
        if (selected.isEmpty())
            return;
        m_chosen = ChosenLayoutPath(m_folder, selected.first()->text());
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_folderButton, &QPushButton::clicked, this, &TdlgPreViewLayouts::chooseFolder);
    TranslateForm(this, {}, true);
}

void TdlgPreViewLayouts::setup(const QString &folder, const QString &pattern, const QString &currentFile,
                               QSize thumbnailSize, bool showSize, bool showFolderButton)
{
    m_thumbnailSize = thumbnailSize;
    // The list's icon size and the bitmap addThumbnail draws both come from thumbnailSize, so they
    // match.
    m_list->setIconSize(thumbnailSize);
    m_showSize = showSize;
    m_folderButton->setVisible(showFolderButton);
    m_folder = folder;
    setWindowTitle(folder);
    m_pattern = pattern;
    m_currentFile = currentFile;
}

void TdlgPreViewLayouts::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Showing again after a completed fill, or during one, starts nothing; a fill cut short leaves
    // m_filled false, so a later show fills again.
    if (!m_filled && !m_filling)
        m_timer.start();
}

void TdlgPreViewLayouts::done(int result)
{
    // m_closing is set before closing so a fill loop inside processEvents stops at its next check;
    // stopping the timer keeps a pending fill from starting.
    m_closing = true;
    m_timer.stop();
    QDialog::done(result);
}

void TdlgPreViewLayouts::fillList()
{
    // A folder change while thumbnails are drawn restarts the filling.
    if (m_filling) {
        // processEvents in addThumbnail can run chooseFolder, which calls this again; the nested
        // call only flags a restart, and the outer loop then redoes fillOnce with the new folder.
        m_restart = true;
        return;
    }
    m_filling = true;
    do {
        m_restart = false;
        fillOnce();
    } while (m_restart && !m_closing);
    m_filling = false;
}

void TdlgPreViewLayouts::fillOnce()
{
    // Turns true again only at the end of a run that added every file without interruption.
    m_filled = false;
    ListFilesWithPath(m_folder, m_pattern);
    const QStringList files = FoundFiles();
    m_list->clear();
    // With the list emptied nothing is selected, so this disables OK.
    selectionChanged();
    for (int i = 0; i < files.size(); ++i) {
        if (m_closing || m_restart)
            return;
        // number is 1-based: the third of 10 files shows "(3/10)".
        addThumbnail(files[i], i + 1, int(files.size()));
    }
    if (m_closing || m_restart)
        return;
    m_status->setText(QString::number(files.size()));
    m_filled = true;
}

void TdlgPreViewLayouts::addThumbnail(const QString &file, int number, int count)
{
    const QString fileName = QFileInfo(file).fileName();
    m_status->setText(TranslateText(QStringLiteral("Opening"), QStringLiteral("Öppnar")) +
                      QStringLiteral(" (%1/%2) ").arg(number).arg(count) + fileName);
    // Lets the dialog repaint and handle clicks between files; a click may close it or change the
    // folder, hence the check right after.
    QApplication::processEvents();
    if (m_closing || m_restart)
        return;
    QImage bitmap(m_thumbnailSize, QImage::Format_RGB888);
    bitmap.fill(Qt::white);
    PrintEngine &engine = Engine();
    // A running job owns the engine's images; the thumbnail is refused then anyway.
    if (!engine.busy) {
        engine.photo = SamplePhotoImage();
        engine.signature = QImage();
    }
    RenderLayoutThumbnail(file, bitmap);
    QString caption = fileName;
    if (m_showSize)
        if (const QString size = LayoutSizeCaption(engine.frontLines); !size.isEmpty())
            caption += '\n' + size;
    auto *item = new QListWidgetItem(QIcon(QPixmap::fromImage(bitmap)), caption, m_list);
    // A case-insensitive match makes the item current, which in single-selection mode also selects
    // it and so enables OK.
    if (fileName.compare(m_currentFile, Qt::CaseInsensitive) == 0)
        m_list->setCurrentItem(item);
}

void TdlgPreViewLayouts::selectionChanged()
{
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    m_ok->setEnabled(!selected.isEmpty());
    if (!selected.isEmpty())
        m_status->setText(QStringLiteral("%1/%2").arg(m_list->row(selected.first()) + 1).arg(m_list->count()));
}

void TdlgPreViewLayouts::chooseFolder()
{
    m_folder = browseFolder(m_folder);
    setWindowTitle(m_folder);
    // Called directly; while a fill runs, this only flags a restart.
    fillList();
}

bool ChooseLayoutFile(const QString &folder, const QString &pattern, const QString &currentFile, QString &result,
                      bool showFolderButton)
{
    return ShowLayoutChooser(folder, pattern, currentFile, result, 128, 128, false, showFolderButton);
}

bool ShowLayoutChooser(const QString &folder, const QString &pattern, const QString &currentFile, QString &result,
                       int thumbnailHeight, int thumbnailWidth, bool showSize, bool showFolderButton)
{
    TdlgPreViewLayouts dialog;
    // The parameters give height before width, but QSize takes width first.
    dialog.setup(folder, pattern, currentFile, QSize(thumbnailWidth, thumbnailHeight), showSize, showFolderButton);
    // Cancel leaves result empty, so the return is true only for an accepted, non-empty path.
    result = dialog.exec() == QDialog::Accepted ? dialog.chosenPath() : QString();
    return !result.isEmpty();
}

} // namespace vantix::printing
