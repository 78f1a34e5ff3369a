/*
 * Drives the layout chooser dialog through the modal-dialog hook, and checks the helpers that
 * build a chosen path and a size caption. Each test queues a handler with test::OnNextModal,
 * starts ChooseLayoutFile or ShowLayoutChooser, and then, inside the running dialog, waits until
 * the list is filled before reading its items, thumbnails, status label and buttons. Thumbnails
 * are checked by counting pixel colours. TearDown empties the sample photo, the layout cache and
 * the photo images, and restores the scale that thumbnail drawing changes.
 */
#include "printing/layouts/open_layout_dialog.h"

#include "foundation/messages/message_sink.h"
#include "layout/records/layout_record.h"
#include "printing/engine/print_engine.h"
#include "printing/layouts/sample_photo.h"
#include "tests/database/modal_runner.h"
#include "tests/printing/card_fixture.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace vantix::printing {
namespace {

using namespace vantix::printing::testing;

// A colour not drawn by the test cards, so pixels of the sample photo can be counted apart from
// the card's own drawing.
const QColor kSampleColour(255, 0, 255);

class OpenLayoutDialog : public ::testing::Test
{
protected:
    void TearDown() override
    {
        SamplePhotoImage() = QImage();
        FreeLayoutCache();
        FreePhotoImages();
        layout::SetLayoutScalePercent(100);
    }
    // Waits (processing events) until the dialog has listed its folder.
    static bool WaitFilled(TdlgPreViewLayouts *dialog)
    {
        // Polls in 20 ms slices for at most 10 seconds, so a dialog that never finishes fails the
        // assertion instead of hanging the test.
        QDeadlineTimer deadline(10000);
        while (!dialog->filled() && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return dialog->filled();
    }
    static QImage Thumbnail(QListWidget *list, int row)
    {
        // Reads the thumbnail back at the list's icon size, the size at which the dialog shows it.
        return list->item(row)->icon().pixmap(list->iconSize()).toImage();
    }
    test::TempDir dir;
};

TEST_F(OpenLayoutDialog, ChosenPathsDropTheSizeLine)
{
    // The size line after the newline, whether LF or CR LF, is dropped, and the folder is joined
    // with a separator only when it lacks one. Backslash folders get a backslash.
    EXPECT_EQ(ChosenLayoutPath("/cards", "Staff.kvb\n(86 x 54 mm)"), "/cards/Staff.kvb");
    EXPECT_EQ(ChosenLayoutPath("/cards/", "Staff.kvb\r\n(86 x 54 mm)"), "/cards/Staff.kvb");
    EXPECT_EQ(ChosenLayoutPath("C:\\Layouts", "A.kvm"), "C:\\Layouts\\A.kvm");
    EXPECT_EQ(LayoutSizeCaption({"typcsz\twid85,6\thei54\t"}), "(85,6 x 54 mm)");
    EXPECT_EQ(LayoutSizeCaption({"typftx\twid1\t"}), "");
    EXPECT_EQ(LayoutSizeCaption({}), "");
}

TEST_F(OpenLayoutDialog, ThumbnailsShowTheSamplePhotoOnlyWhileTheEditorHasOne)
{
    const TestCard card = WriteStandardCard(dir, false);
    WriteLayout(dir, "wide.kvb", {"typcsz\twid100\thei50\t"});
    QImage sample(40, 50, QImage::Format_RGB32);
    sample.fill(kSampleColour);
    // Runs the same dialog twice, so the only difference between the thumbnails is whether a
    // sample photo is set.
    for (const bool withSample : {true, false}) {
        SamplePhotoImage() = withSample ? sample : QImage();
        QImage thumbnail;
        QString status;
        test::OnNextModal([&](QDialog *dialog) {
            auto *d = static_cast<TdlgPreViewLayouts *>(dialog);
            ASSERT_TRUE(WaitFilled(d));
            ASSERT_EQ(d->layoutList()->count(), 2);
            EXPECT_EQ(d->layoutList()->item(0)->text(), "card.kvb");
            thumbnail = Thumbnail(d->layoutList(), 0);
            status = d->statusLabel()->text();
            dialog->reject();
        });
        QString result = "unchanged";
        // Rejecting the dialog returns false and clears the result, which was set beforehand to a
        // non-empty string to show that it gets cleared.
        EXPECT_FALSE(ChooseLayoutFile(dir.path(), "*.kvb", "", result, true));
        EXPECT_EQ(result, "");
        EXPECT_EQ(status, "2");
        ASSERT_FALSE(thumbnail.isNull());
        // The card's red rectangle is drawn either way; the sample only with it.
        EXPECT_GT(CountColour(thumbnail, thumbnail.rect(), QColor(255, 0, 0)), 20);
        const int sampled = CountColour(thumbnail, thumbnail.rect(), kSampleColour);
        if (withSample)
            EXPECT_GT(sampled, 100);
        else
            EXPECT_EQ(sampled, 0);
    }
}

TEST_F(OpenLayoutDialog, TheCurrentFileIsSelectedAndOkReturnsItWithoutTheSizeLine)
{
    WriteLayout(dir, "A.kvm", {"typcsz\twid210\thei297\t"});
    WriteLayout(dir, "B.kvm", {"typcsz\twid85,6\thei54\t"});
    WriteLayout(dir, "C.kvb", {"typcsz\twid86\thei54\t"});
    test::OnNextModal([](QDialog *dialog) {
        auto *d = static_cast<TdlgPreViewLayouts *>(dialog);
        EXPECT_FALSE(d->folderButton()->isVisible());
        // The call passes 320 and then 240, and the icons come out 240 wide by 320 high.
        EXPECT_EQ(d->layoutList()->iconSize(), QSize(240, 320));
        ASSERT_TRUE(WaitFilled(d));
        ASSERT_EQ(d->layoutList()->count(), 2);
        EXPECT_EQ(d->layoutList()->item(1)->text(), "B.kvm\n(85,6 x 54 mm)");
        // The current file is given as "b.KVM", yet B.kvm is selected, so matching the current
        // file ignores case.
        EXPECT_TRUE(d->layoutList()->item(1)->isSelected());
        EXPECT_TRUE(d->okButton()->isEnabled());
        d->okButton()->click();
    });
    QString result;
    ASSERT_TRUE(ShowLayoutChooser(dir.path(), "*.kvm", "b.KVM", result, 320, 240, true, false));
    EXPECT_EQ(result, dir.filePath("B.kvm"));
}

TEST_F(OpenLayoutDialog, AnotherFolderIsListedAndOkNeedsASelection)
{
    WriteLayout(dir, "C.kvb", {"typcsz\twid86\thei54\t"});
    test::TempDir other;
    test::OnNextModal([&other](QDialog *dialog) {
        auto *d = static_cast<TdlgPreViewLayouts *>(dialog);
        ASSERT_TRUE(WaitFilled(d));
        EXPECT_EQ(d->layoutList()->count(), 1);
        EXPECT_TRUE(d->okButton()->isEnabled()); // the current file, selected
        // Replacing the browse hook returns a folder without opening a real folder picker.
        d->browseFolder = [&other](const QString &) { return other.path() + '/'; };
        d->folderButton()->click();
        EXPECT_EQ(d->windowTitle(), other.path() + '/');
        EXPECT_EQ(d->layoutList()->count(), 0);
        EXPECT_EQ(d->statusLabel()->text(), "0");
        EXPECT_FALSE(d->okButton()->isEnabled());
        d->okButton()->click(); // nothing to choose: the dialog stays
        EXPECT_TRUE(d->isVisible());
        dialog->reject();
    });
    QString result;
    EXPECT_FALSE(ChooseLayoutFile(dir.path(), "*.kvb", "C.kvb", result, true));
}

TEST_F(OpenLayoutDialog, ClosingWhileThumbnailsAreDrawnStopsTheFilling)
{
    for (int i = 0; i < 6; ++i)
        WriteLayout(dir, QString("L%1.kvb").arg(i), {"typcsz\twid86\thei54\t"});
    int listed = -1;
    test::OnNextModal([&listed](QDialog *dialog) {
        auto *d = static_cast<TdlgPreViewLayouts *>(dialog);
        // Rejects the dialog from inside the filling, as soon as the second item is inserted, to
        // check that closing mid-fill ends the dialog with false.
        QObject::connect(d->layoutList()->model(), &QAbstractItemModel::rowsInserted, d, [d, &listed] {
            if (d->layoutList()->count() == 2) {
                d->reject();
                listed = d->layoutList()->count();
            }
        });
    });
    QString result;
    EXPECT_FALSE(ChooseLayoutFile(dir.path(), "*.kvb", "", result, false));
    EXPECT_EQ(listed, 2);
}

TEST_F(OpenLayoutDialog, ALayoutThatCannotBeDrawnGivesAWhiteThumbnail)
{
    // The file has no header record, so drawing it fails. The dialog shows exactly one message and
    // a fully white thumbnail, but the file can still be chosen by a double-click.
    dir.write("broken.kvb", "typftx\tdatnothing\t\r\n");
    ScriptedMessages messages;
    test::OnNextModal([](QDialog *dialog) {
        auto *d = static_cast<TdlgPreViewLayouts *>(dialog);
        ASSERT_TRUE(WaitFilled(d));
        const QImage thumbnail = Thumbnail(d->layoutList(), 0);
        EXPECT_EQ(CountColour(thumbnail, thumbnail.rect(), Qt::white, 0), thumbnail.width() * thumbnail.height());
        d->layoutList()->item(0)->setSelected(true);
        emit d->layoutList()->itemDoubleClicked(d->layoutList()->item(0));
    });
    QString result;
    EXPECT_TRUE(ChooseLayoutFile(dir.path(), "*.kvb", "", result, false));
    EXPECT_EQ(result, dir.filePath("broken.kvb"));
    EXPECT_EQ(messages.shown().size(), 1u);
}

} // namespace
} // namespace vantix::printing
