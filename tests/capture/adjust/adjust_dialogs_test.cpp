/*
 * Tests of the picture-adjustment dialogs and the session behind them. Free functions read typed
 * values, place slider thumbs, map keypad digits to tiles and size the small view. In
 * AdjustSession, stretch, gray and original change the shown source, while applyTo writes the
 * correction onto a picture. The two dialogs, TdlgAdjust and TdlgSmallAdjust, are driven here by
 * text, keys and clicks. test::OnNextModal answers the modal dialog that RunAdjustDialogFor opens;
 * that function returns a callable correction on OK and nothing on cancel.
 */
#include "capture/adjust/adjust_dialogs.h"
#include "foundation/messages/message_sink.h"
#include "tests/capture/capture_test_helpers.h"
#include "tests/database/modal_runner.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace vantix::capture {
namespace {

using test::QuarterPicture;
using test::Rgb;

QImage Filled(int w, int h, QRgb colour)
{
    QImage image = layout::NewBitmap(w, h);
    image.fill(colour);
    return image;
}

TEST(AdjustFields, TypedTextIsReadAsAWholeNumberWithinFiftyEitherWay)
{
    struct Case
    {
        const char *text;
        FieldReading::Kind kind;
        int value;
        const char *shown;
    };
    // Empty text and a lone minus wait for more typing, and anything that is not a whole number is
    // refused. Numbers are clamped to -50..50 and the shown text is rewritten, so "70" becomes 50.
    const Case cases[] = {
        {"", FieldReading::Wait, 0, ""},          {"-", FieldReading::Wait, 0, ""},
        {"x", FieldReading::NotANumber, 0, ""},   {"1.5", FieldReading::NotANumber, 0, ""},
        {"12", FieldReading::Value, 12, "12"},    {"70", FieldReading::Value, 50, "50"},
        {"-60", FieldReading::Value, -50, "-50"}, {"-7", FieldReading::Value, -7, "-7"},
    };
    for (const Case &c : cases) {
        const FieldReading r = ReadAdjustField(c.text);
        EXPECT_EQ(r.kind, c.kind) << c.text;
        EXPECT_EQ(r.value, c.value) << c.text;
        EXPECT_EQ(r.text, c.shown) << c.text;
    }
    // A thumb's top is 50 minus its value, so 50 sits at 0 and -50 at 100. A top of 130 reads 50 -
    // 130 = -80, which clamps to -50.
    EXPECT_EQ(ThumbTopOf(0), 50);
    EXPECT_EQ(ThumbTopOf(50), 0);
    EXPECT_EQ(ThumbTopOf(-50), 100);
    EXPECT_EQ(ValueOfThumbTop(130), -50);
}

TEST(AdjustFields, KeypadDigitsPickTheTilesInTheirGridPlaces)
{
    // The keypad's top row 7 8 9 picks tiles 1 2 3 and its bottom row 1 2 3 picks tiles 7 8 9,
    // matching the digits' places on the pad. Tile 1 raises contrast by 10, tile 4 raises
    // brightness by 10 and tile 9 lowers both.
    EXPECT_EQ(TileOfKeypadDigit(7), 1);
    EXPECT_EQ(TileOfKeypadDigit(5), 5);
    EXPECT_EQ(TileOfKeypadDigit(3), 9);
    EXPECT_EQ(TileOfKeypadDigit(1), 7);
    EXPECT_EQ(TileOf(9).contrast, -10);
    EXPECT_EQ(TileOf(9).brightness, -10);
    EXPECT_EQ(TileOf(1).contrast, 10);
    EXPECT_EQ(TileOf(4).brightness, 10);
}

TEST(AdjustFields, SmallViewTakesTheRegionsProportion)
{
    // The longer side becomes 246 and the shorter keeps the proportion: 200 by 100 gives 246 by
    // 123, and a square gives 246 by 246.
    EXPECT_EQ(SmallViewSize(QSize(200, 100)), QSize(246, 123));
    EXPECT_EQ(SmallViewSize(QSize(100, 200)), QSize(123, 246));
    EXPECT_EQ(SmallViewSize(QSize(80, 80)), QSize(246, 246));
}

TEST(AdjustSession, StretchOnOkUsesTheRangeFoundInTheRegion)
{
    // The region holds values 100..150; the rest of the picture 0 and 255.
    QImage picture = Filled(40, 20, qRgb(0, 0, 0));
    for (int x = 20; x < 40; ++x)
        picture.setPixel(x, 0, qRgb(255, 255, 255));
    for (int x = 10; x < 20; ++x)
        for (int y = 5; y < 15; ++y)
            picture.setPixel(x, y, x < 15 ? qRgb(100, 100, 100) : qRgb(150, 150, 150));
    AdjustSession session;
    session.setSource(picture, QRect(10, 5, 10, 10));
    // stretch() works on the region only. The shown source is the 10-wide cut, whose column of 100
    // becomes 0 and whose column of 150 becomes white.
    session.stretch();
    EXPECT_EQ(session.mode(), AdjustMode::Stretch);
    EXPECT_EQ(Rgb(session.source(), 0, 0), 0u);
    EXPECT_EQ(Rgb(session.source(), 9, 0), 0xFFFFFFu);

    // applyTo uses the range 100..150 found in the region across the whole picture, so values
    // outside that range clip to black or white.
    session.applyTo(picture);
    EXPECT_EQ(Rgb(picture, 10, 5), 0u);         // the region's lowest
    EXPECT_EQ(Rgb(picture, 19, 5), 0xFFFFFFu);  // and highest
    EXPECT_EQ(Rgb(picture, 0, 10), 0u);         // below the range stays black
    EXPECT_EQ(Rgb(picture, 25, 0), 0xFFFFFFu);  // above it white
}

TEST(AdjustSession, GrayThenOriginalAppliesOnlyTheValues)
{
    const QImage picture = QuarterPicture(40, 40);
    AdjustSession session;
    session.setSource(picture, QRect(0, 0, 40, 40));
    session.fields[FieldBrightness] = 20;
    session.makeGray();
    EXPECT_EQ(session.mode(), AdjustMode::Gray);
    // Gray followed by original returns the mode to None and the source to the original. Only the
    // brightness value set directly in fields is then applied.
    session.restoreOriginal();
    EXPECT_EQ(session.mode(), AdjustMode::None);
    EXPECT_EQ(session.source(), session.original());

    QImage applied = picture;
    session.applyTo(applied);
    QImage expected;
    AdjustValues values;
    values.brightness = 20;
    AdjustColours(picture, expected, values);
    EXPECT_EQ(applied, expected);
    EXPECT_NE(Rgb(applied, 5, 5), Rgb(applied, 35, 5) ); // still in colour
}

class AdjustDialogTest : public ::testing::Test
{
protected:
    void open(AdjustDialogBase &dialog)
    {
        // Each dialog gets a 300 by 400 QuarterPicture, with the whole picture as its region, and
        // must be on screen before keys and clicks reach it.
        dialog.setSource(QuarterPicture(300, 400), QRect(0, 0, 300, 400));
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }
};

TEST_F(AdjustDialogTest, TypedValuesAreBroughtBackRefusedOrAwaited)
{
    TdlgAdjust dialog;
    open(dialog);
    ScriptedMessages messages;
    QLineEdit *contrast = dialog.field(FieldContrast);
    // Setting the text acts at once: 70 is rewritten to 50, the thumb moves to top 0 and the
    // session holds 50.
    contrast->setText("70");
    EXPECT_EQ(contrast->text(), "50");
    EXPECT_EQ(dialog.track(FieldContrast)->thumbTop(), 0);
    EXPECT_EQ(dialog.session().fields[FieldContrast], 50);

    // A lone minus waits without a message and keeps the last accepted value.
    contrast->setText("-");
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_EQ(dialog.session().fields[FieldContrast], 50);

    // Letters bring one message and clear the field.
    contrast->setText("x");
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.lastText(), "You can only use numerals here");
    EXPECT_EQ(contrast->text(), "");

    QLineEdit *red = dialog.field(FieldRed);
    red->setFocus();
    // Up raises the value by 1 and PageDown lowers it by 10, giving -9 and a thumb top of 50 + 9 =
    // 59.
    QTest::keyClick(red, Qt::Key_Up);
    QTest::keyClick(red, Qt::Key_PageDown);
    EXPECT_EQ(red->text(), "-9");
    EXPECT_EQ(dialog.track(FieldRed)->thumbTop(), 59);
}

TEST_F(AdjustDialogTest, KeypadThreeOnOkSetsBothValuesDownAndShowsTheSigns)
{
    TdlgAdjust dialog;
    open(dialog);
    dialog.field(FieldRed)->setText("12");
    dialog.btOk->setFocus();
    // Keypad 3 with OK focused picks tile 9: contrast and brightness go to -10, the red value
    // typed earlier goes back to 0, and the sign panel appears.
    QTest::keyClick(dialog.btOk, Qt::Key_3, Qt::KeypadModifier);
    EXPECT_EQ(dialog.field(FieldContrast)->text(), "-10");
    EXPECT_EQ(dialog.field(FieldBrightness)->text(), "-10");
    EXPECT_EQ(dialog.field(FieldRed)->text(), "0");
    EXPECT_TRUE(dialog.signPanel()->isVisible());
    EXPECT_EQ(dialog.signs(), "--");
    EXPECT_FALSE(dialog.colourCount()->text().isEmpty());
}

TEST_F(AdjustDialogTest, GrayShowsOriginalWhichRestoresTheColours)
{
    TdlgSmallAdjust dialog;
    open(dialog);
    // The long side, 400, gets 246, so the width is 246 x 300 / 400.
    EXPECT_EQ(dialog.view()->size(), QSize(184, 246)); // 184.5 to the even neighbour
    EXPECT_FALSE(dialog.btOriginal->isVisible());
    // Gray makes each view pixel's channels equal and shows Original; clicking Original restores
    // the red corner and hides the button again.
    dialog.btGray->click();
    EXPECT_TRUE(dialog.btOriginal->isVisible());
    EXPECT_EQ(dialog.btOriginal->text(), "Orginal");
    const QImage gray = dialog.view()->pixmap().toImage();
    EXPECT_EQ(qRed(gray.pixel(10, 10)), qGreen(gray.pixel(10, 10)));
    dialog.btOriginal->click();
    EXPECT_FALSE(dialog.btOriginal->isVisible());
    const QImage colour = dialog.view()->pixmap().toImage();
    EXPECT_EQ(Rgb(colour, 10, 10), test::kRed);
}

TEST_F(AdjustDialogTest, TheInsetShowsTheAdjustedPixelsUnderTheFrame)
{
    TdlgAdjust dialog;
    open(dialog);
    // The inset shows the adjusted pixels under its frame. At the top left that is the red
    // quarter. A move to 200,300 is held at 146,228, over the yellow quarter. A typed brightness
    // changes the inset at once.
    dialog.moveInsetFrame(QPoint(0, 0));
    EXPECT_EQ(Rgb(dialog.inset()->pixmap().toImage(), 50, 50), test::kRed);
    dialog.moveInsetFrame(QPoint(200, 300)); // held inside the view
    EXPECT_EQ(dialog.insetFrame()->pos(), QPoint(146, 228));
    EXPECT_EQ(Rgb(dialog.inset()->pixmap().toImage(), 50, 50), test::kYellow);
    dialog.field(FieldBrightness)->setText("-50");
    EXPECT_LT(qRed(dialog.inset()->pixmap().toImage().pixel(50, 50)), 255);
}

TEST(AdjustDialogRun, OkGivesTheCorrectionAndCancelNothing)
{
    const QImage picture = QuarterPicture(120, 160);
    // A first argument of 1 must open a TdlgAdjust and 2 a TdlgSmallAdjust; the handler types a
    // value and presses OK or rejects.
    test::OnNextModal([](QDialog *d) {
        auto *dialog = qobject_cast<TdlgAdjust *>(d);
        ASSERT_NE(dialog, nullptr);
        dialog->field(FieldBrightness)->setText("30");
        dialog->btOk->click();
    });
    // On OK the result is a callable whose effect on a picture equals AdjustColours with the typed
    // brightness of 30.
    const auto adjust = RunAdjustDialogFor(1, picture, QRect(0, 0, 60, 80));
    ASSERT_TRUE(adjust);
    QImage applied = picture;
    adjust(applied);
    QImage expected;
    AdjustValues values;
    values.brightness = 30;
    AdjustColours(picture, expected, values);
    EXPECT_EQ(applied, expected);

    test::OnNextModal([](QDialog *d) {
        ASSERT_NE(qobject_cast<TdlgSmallAdjust *>(d), nullptr);
        d->reject();
    });
    // A rejected dialog gives an empty result.
    EXPECT_FALSE(RunAdjustDialogFor(2, picture, QRect(0, 0, 60, 80)));
}

} // namespace
} // namespace vantix::capture
