/*
 * Tests the preview page fit, the window size for an image, and the modal preview dialog. The fit
 * tests are pure geometry tables for a 1024x768 screen. Each dialog test first schedules an action
 * with whenShown, then calls the blocking ShowPreview function. Once the modal loop runs, the
 * action waits for PreviewDialog() to be visible and clicks or closes it, and the test checks the
 * returned answer, the PreviewNextPage and PreviewPrinted globals, and that PreviewDialog() is
 * null again afterwards.
 */
#include "foundation/graphics/preview_dialog.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

using namespace vantix;

TEST(PreviewFit, GeometryTable)
{
    struct Row
    {
        QSize page;
        bool shrunk;
        QSize shown;
        QString hint;
        QRect window;
    };
    const QSize screen(1024, 768); // room 938 x 606
    // A page that fits is shown as is, in a window 86 wider and 114 higher, centred: 800x600 gives
    // 886x714 at ((1024-886)/2, (768-714)/2) = (69, 27). A shrunk page is scaled to the room, so
    // 2000x3000 uses 606/3000 = 0.202, giving 404x606 and a hint of "20 %", in a window 8 from the
    // top. A page of 939 scales by 938/939, and its hint rounds to "100 %".
    const Row rows[] = {
        {{800, 600}, false, {800, 600}, "", {69, 27, 886, 714}},
        {{938, 606}, false, {938, 606}, "", {0, 24, 1024, 720}},
        {{2000, 3000}, true, {404, 606}, "20 %", {267, 8, 490, 720}},
        {{3000, 1000}, true, {938, 313}, "31 %", {0, 8, 1024, 427}},
        {{939, 100}, true, {938, 100}, "100 %", {0, 8, 1024, 214}},
    };
    for (const Row &row : rows) {
        const PreviewFit fit = FitPreviewPage(row.page, screen);
        EXPECT_EQ(fit.shrunk, row.shrunk) << row.page.width();
        EXPECT_EQ(fit.page, row.shown) << row.page.width();
        EXPECT_EQ(fit.hint, row.hint) << row.page.width();
        EXPECT_EQ(fit.window, row.window) << row.page.width();
    }
    EXPECT_DOUBLE_EQ(FitPreviewPage({2000, 3000}, screen).scale, 606.0 / 3000);
}

TEST(PreviewFit, WindowForImageSize)
{
    const QSize screen(1024, 768);
    // The height comes first and then the width: 100 high by 200 wide gives a window of 286x226,
    // centred at ((1024-286)/2, (768-226)/2) = (369, 271).
    EXPECT_EQ(PreviewWindowForImageSize(100, 200, screen), QRect(369, 271, 286, 226));
    // Too high: the screen height less 54, 12 from the top.
    EXPECT_EQ(PreviewWindowForImageSize(1188, 840, screen), QRect(49, 12, 926, 714));
    // Too wide: the screen width less 24.
    EXPECT_EQ(PreviewWindowForImageSize(100, 1000, screen), QRect(12, 271, 1000, 226));
}

namespace {

// Runs action on the shown preview once the modal loop has started.
void whenShown(std::function<void(TdlgPreview *)> action)
{
    // A zero-delay timer fires only once an event loop runs, which here is the dialog's modal
    // loop, so the action never runs before the dialog exists.
    QTimer::singleShot(0, [action] {
        // Gives up after 2000 ms if the preview never becomes visible.
        ASSERT_TRUE(QTest::qWaitFor([] { return PreviewDialog() && PreviewDialog()->isVisible(); }, 2000));
        action(PreviewDialog());
    });
}

QImage page(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

TEST(PreviewDialogTest, ResultsOfTheButtons)
{
    QImage small = page(200, 100, Qt::white);
    whenShown([](TdlgPreview *dialog) {
        // With no language file, the title is the built-in Swedish text.
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Förhandsgranska"));
        EXPECT_TRUE(dialog->btPrint->isVisible());
        // With the third argument false, Next is hidden; the second showing passes true and finds
        // it visible. Stretch is hidden because a 200x100 page needs no shrinking.
        EXPECT_FALSE(dialog->btNext->isVisible());
        EXPECT_FALSE(dialog->tbStretch->isVisible());
        EXPECT_EQ(dialog->Image1->size(), QSize(200, 100));
        dialog->btPrint->click();
    });
    // Clicking print makes ShowPreviewAskPrint return true, and afterwards no preview dialog
    // remains.
    EXPECT_TRUE(ShowPreviewAskPrint(small, true, false));
    EXPECT_EQ(PreviewDialog(), nullptr);

    whenShown([](TdlgPreview *dialog) {
        EXPECT_TRUE(dialog->btNext->isVisible());
        dialog->btNext->click();
    });
    // Next returns kPreviewNextPage and sets PreviewNextPage without marking the page printed.
    EXPECT_EQ(ShowPreviewDialog(small, false, true), kPreviewNextPage);
    EXPECT_TRUE(PreviewNextPage);
    EXPECT_FALSE(PreviewPrinted);

    whenShown([](TdlgPreview *dialog) { dialog->btClose->click(); });
    EXPECT_FALSE(ShowPreviewAskPrint(small, true, true));

    whenShown([](TdlgPreview *dialog) { dialog->close(); });
    // Closing the window itself, with no button, answers kPreviewClosed.
    EXPECT_EQ(ShowPreviewDialog(small, true, true), kPreviewClosed);
}

TEST(PreviewDialogTest, LosingTheFocusCloses)
{
    QImage small = page(200, 100, Qt::white);
    // A second window to take the focus away from the preview.
    QWidget other;
    whenShown([&other](TdlgPreview *dialog) {
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        other.show();
        other.activateWindow();
        // Should the preview stay, "Skriv ut" ends the wait and the test fails.
        QTimer::singleShot(1000, [] {
            if (PreviewDialog())
                PreviewDialog()->btPrint->click();
        });
    });
    // Losing focus closes the preview with a false answer. The fallback print click would make it
    // true and fail the test.
    EXPECT_FALSE(ShowPreviewAskPrint(small, true, false));
}

// Hiding the window on "Skriv ut" takes its focus away; that late loss of
// focus answers nothing over the button's answer.
TEST(PreviewDialogTest, TheFirstAnswerHoldsOverAFocusLostWhileClosing)
{
    QImage small = page(200, 100, Qt::white);
    whenShown([](TdlgPreview *dialog) {
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        // A second handler tries to end the dialog as closed right after the print answer; the
        // expected kPreviewPrint shows that the first answer is kept.
        QObject::connect(dialog->btPrint, &QPushButton::clicked, dialog, [dialog] { dialog->done(kPreviewClosed); });
        dialog->btPrint->click();
    });
    EXPECT_EQ(ShowPreviewDialog(small, true, false), kPreviewPrint);
    // A new showing takes a new answer.
    whenShown([](TdlgPreview *dialog) { dialog->btClose->click(); });
    EXPECT_FALSE(ShowPreviewAskPrint(small, true, false));
}

TEST(PreviewDialogTest, ALargePageIsFittedAndCanBeShownAtFullSize)
{
    // Uses the real primary screen, so the page is made two and three times its size to be sure it
    // gets shrunk.
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const QSize big(screen.width() * 2, screen.height() * 3);
    const PreviewFit fit = FitPreviewPage(big, screen);
    ASSERT_TRUE(fit.shrunk);
    QImage image = page(big.width(), big.height(), QColor(200, 20, 20));
    whenShown([&](TdlgPreview *dialog) {
        EXPECT_TRUE(dialog->tbStretch->isVisible());
        EXPECT_EQ(dialog->btStretch->toolTip(), fit.hint);
        EXPECT_EQ(dialog->Image1->size(), fit.page);
        EXPECT_EQ(dialog->size(), fit.window.size());
        EXPECT_EQ(dialog->imOrg.size(), big);

        // The scroll button shows the original at full size in a window the screen width less 86.
        QTest::mouseClick(dialog->btScroll, Qt::LeftButton);
        EXPECT_TRUE(dialog->showsFullSize());
        EXPECT_EQ(dialog->Image1->size(), big);
        EXPECT_EQ(dialog->width(), screen.width() - 86);

        // The stretch button returns to the fitted size, with the window 86 wider than the page.
        QTest::mouseClick(dialog->btStretch, Qt::LeftButton);
        EXPECT_FALSE(dialog->showsFullSize());
        EXPECT_EQ(dialog->Image1->size(), fit.page);
        EXPECT_EQ(dialog->width(), fit.page.width() + 86);
        dialog->btClose->click();
    });
    EXPECT_EQ(ShowPreviewDialog(image, true, false), kPreviewClosed);
    // The caller's page is now the fitted one, resampled from the original.
    EXPECT_EQ(image.size(), fit.page);
    // Resampling a uniform page keeps its colour within 2 per channel.
    const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
    EXPECT_NEAR(centre.red(), 200, 2);
    EXPECT_NEAR(centre.green(), 20, 2);
}
