/*
 * Tests the image file picker TdlgPreViewImages and the paging arithmetic of PickerPages. The
 * checks cover twenty tiles a page, the range and selection texts in the status label, and
 * navigation buttons enabled by page. They also cover thumbnails made only for pages shown and
 * kept afterwards, empty tiles that cannot be chosen, sorting, unreadable files, and
 * ChooseImageFile opening the picker as a modal dialog.
 */
#include "capture/image_files/image_file_picker.h"
#include "tests/common/temp_dir.h"
#include "tests/database/modal_runner.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace vantix::capture {
namespace {

// n small JPEG files "p01.jpg" ... in a folder, each a different gray.
void WritePictures(const test::TempDir &dir, int n)
{
    // Names are padded to two digits, p01 to p45, so name order is number order. The gray level i
    // × 5 differs for each file.
    for (int i = 1; i <= n; ++i) {
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(qRgb(i * 5, i * 5, i * 5));
        // An ASSERT inside a void helper only returns from the helper; the calling test keeps
        // running.
        ASSERT_TRUE(image.save(dir.filePath(QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0'))), "JPG"));
    }
}

QStringList Captions(const TdlgPreViewImages &picker)
{
    QStringList captions;
    // Includes the empty tiles after the last file, whose text is empty.
    for (int i = 0; i < picker.lvLayouts->count(); ++i)
        captions << picker.lvLayouts->item(i)->text();
    return captions;
}

TEST(PickerPages, PagingFollowsTheFileCount)
{
    struct Case
    {
        int count;
        int lastPage;
        QString firstPageRange;
    };
    const Case cases[] = {{0, 0, QStringLiteral("1 till 0 av 0")},
                          {20, 0, QStringLiteral("1 till 20 av 20")},
                          {40, 1, QStringLiteral("1 till 20 av 40")},
                          {45, 2, QStringLiteral("1 till 20 av 45")}};
    for (const Case &c : cases) {
        PickerPages pages;
        pages.count = c.count;
        // With 20 files a page, the last page index is the file count divided by 20 rounded up,
        // less one. 45 files give 3 pages, so the last index is 2; 0 and 20 files both give 0.
        EXPECT_EQ(pages.lastPage(), c.lastPage) << c.count;
        EXPECT_EQ(pages.rangeText(), c.firstPageRange) << c.count;
        EXPECT_FALSE(pages.canGoBack());
        EXPECT_EQ(pages.canGoForward(), c.lastPage > 0) << c.count;
    }
    PickerPages pages;
    pages.count = 45;
    // go() moves by a step relative to the current page. From 0, a step of 2 reaches 2, then −1
    // reaches 1. From 1, a step of −2 stops at 0, and another −1 stays there.
    pages.go(2);
    EXPECT_EQ(pages.page, 2);
    EXPECT_EQ(pages.rangeText(), QStringLiteral("41 till 45 av 45"));
    EXPECT_FALSE(pages.canGoForward());
    pages.go(-1);
    EXPECT_EQ(pages.page, 1);
    // Item 2 on page 1 is file 1 × 20 + 2 + 1 = 23.
    EXPECT_EQ(pages.selectionText(2, QStringLiteral("p23.jpg")), QStringLiteral("Bild 23 av 45 (p23.jpg)"));
    pages.go(-2);
    EXPECT_EQ(pages.page, 0);
    pages.go(-1);
    EXPECT_EQ(pages.page, 0);
}

TEST(ImageFilePicker, ShowsTwentyThumbnailsAPageAndMakesThemOnlyForVisitedPages)
{
    test::TempDir dir;
    WritePictures(dir, 45);
    TdlgPreViewImages picker(dir.path(), QStringLiteral("*.jpg;*.jpeg;*.bmp"), true);
    picker.showPage(true);
    EXPECT_EQ(picker.lvLayouts->count(), 20);
    EXPECT_EQ(Captions(picker).first(), QStringLiteral("p01.jpg"));
    // Opening the picker makes only the first page's 20 thumbnails.
    EXPECT_EQ(picker.thumbnailsMade(), 20);
    EXPECT_EQ(picker.lStat->text(), QStringLiteral("1 till 20 av 45"));
    EXPECT_FALSE(picker.btPrior->isEnabled());
    EXPECT_TRUE(picker.btLast->isEnabled());

    picker.btLast->click();
    EXPECT_EQ(picker.pages().page, 2);
    EXPECT_EQ(picker.lStat->text(), QStringLiteral("41 till 45 av 45"));
    const QStringList last = Captions(picker);
    EXPECT_EQ(last.mid(0, 5), (QStringList{"p41.jpg", "p42.jpg", "p43.jpg", "p44.jpg", "p45.jpg"}));
    EXPECT_TRUE(last[5].isEmpty());
    // Page 2 holds only five files, so tile 5 has no caption and no icon.
    EXPECT_TRUE(picker.lvLayouts->item(5)->icon().isNull());
    EXPECT_FALSE(picker.lvLayouts->item(0)->icon().isNull());
    EXPECT_FALSE(picker.btNext->isEnabled());
    EXPECT_EQ(picker.thumbnailsMade(), 25); // page 1 was never visited

    picker.btFirst->click();
    // Going back to a page already seen makes no new thumbnails.
    EXPECT_EQ(picker.thumbnailsMade(), 25); // kept, not read again
    picker.btNext->click();
    picker.lvLayouts->item(2)->setSelected(true);
    // Selecting a tile replaces the range text with the file's place and name.
    EXPECT_EQ(picker.lStat->text(), QStringLiteral("Bild 23 av 45 (p23.jpg)"));
    EXPECT_TRUE(picker.btOK->isEnabled());
    EXPECT_EQ(picker.chosenFile(), QDir(dir.path()).filePath(QStringLiteral("p23.jpg")));
}

TEST(ImageFilePicker, AnEmptyItemCannotBeChosen)
{
    test::TempDir dir;
    WritePictures(dir, 3);
    TdlgPreViewImages picker(dir.path(), QStringLiteral("*.jpg"), true);
    picker.showPage(true);
    // With only 3 files, tile 7 is empty. Selecting it is undone, the status keeps the range, and
    // OK stays off.
    picker.lvLayouts->item(7)->setSelected(true);
    EXPECT_TRUE(picker.lvLayouts->selectedItems().isEmpty());
    EXPECT_EQ(picker.lStat->text(), QStringLiteral("1 till 3 av 3"));
    EXPECT_FALSE(picker.btOK->isEnabled());
}

TEST(ImageFilePicker, SortButtonsListAscendingOrDescendingAsTheirHintsSay)
{
    test::TempDir dir;
    WritePictures(dir, 25);
    TdlgPreViewImages picker(dir.path(), QStringLiteral("*.jpg"), true);
    picker.showPage(true);
    EXPECT_EQ(picker.btSortForward->toolTip(), QStringLiteral("Sortera stigande"));
    EXPECT_EQ(picker.btSortBackwards->toolTip(), QStringLiteral("Sortera fallande"));
    EXPECT_EQ(Captions(picker).first(), QStringLiteral("p01.jpg"));
    picker.btSortBackwards->click();
    // Descending order starts with p25 and puts the picker back on page 0.
    EXPECT_EQ(Captions(picker).first(), QStringLiteral("p25.jpg"));
    EXPECT_EQ(picker.pages().page, 0);
    picker.btSortForward->click();
    EXPECT_EQ(Captions(picker).first(), QStringLiteral("p01.jpg"));
}

TEST(ImageFilePicker, AnUnreadableFileIsABlankTileThatCanStillBeChosen)
{
    test::TempDir dir;
    dir.write(QStringLiteral("broken.jpg"), "not a picture");
    TdlgPreViewImages picker(dir.path(), QStringLiteral("*.jpg"), true);
    picker.showPage(true);
    ASSERT_EQ(picker.files().size(), 1);
    QListWidgetItem *item = picker.lvLayouts->item(0);
    EXPECT_EQ(item->text(), QStringLiteral("broken.jpg"));
    const QImage tile = item->icon().pixmap(64, 64).toImage();
    // An unreadable file still gets a tile with its name, and its icon is white in the middle.
    EXPECT_EQ(tile.pixelColor(32, 32), QColor(Qt::white));
    item->setSelected(true);
    EXPECT_TRUE(picker.btOK->isEnabled());
}

TEST(ImageFilePicker, AFileAsTheFolderListsItsFolderAndTheChoiceComesBackWhole)
{
    test::TempDir dir;
    WritePictures(dir, 2);
    const QString second = dir.filePath(QStringLiteral("p02.jpg"));
    test::OnNextModal([](QDialog *dialog) {
        auto *picker = qobject_cast<TdlgPreViewImages *>(dialog);
        ASSERT_NE(picker, nullptr);
        picker->showPage(true);
        picker->lvLayouts->item(1)->setSelected(true);
        picker->btOK->click();
    });
    const QString chosen = ChooseImageFile(second, QStringLiteral("*.jpg;*.jpeg;*.bmp"), false);
    // Paths are compared in canonical form, so the same file spelled another way still matches.
    EXPECT_EQ(QFileInfo(chosen).canonicalFilePath(), QFileInfo(second).canonicalFilePath());

    test::OnNextModal([](QDialog *dialog) { dialog->reject(); });
    // Rejecting the picker gives an empty string.
    EXPECT_TRUE(ChooseImageFile(dir.path(), QStringLiteral("*.jpg"), true).isEmpty());
}

} // namespace
} // namespace vantix::capture
