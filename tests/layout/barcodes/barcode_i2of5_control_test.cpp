/*
 * Tests the Interleaved 2 of 5 barcode model TwoOfFiveBarcode and its widget Tnk2of5. The model
 * couples the thin and thick bar widths, and its text writer pads with zeros and appends a check
 * digit. Digit limits turn away texts that are too long. Drawn symbols must be read back by zbar,
 * with quiet zones left free at both ends. render() paints the widget's own drawing into a white
 * canvas, and inkedRect() finds the dark bounding box used for placement checks.
 */
#include "layout/barcodes/i2of5_control.h"
#include "layout/barcodes/interleaved_2of5.h"
#include "tests/layout/barcode_decode.h"

#include <gtest/gtest.h>

using namespace vantix::layout;
using vantix::layout::testing::DecodeWithZbar;

namespace {

QRect inkedRect(const QImage &image)
{
    // Stays a null rectangle when no pixel is darker than gray 128, which the empty-text test
    // relies on.
    QRect inked;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                inked |= QRect(x, y, 1, 1);
    return inked;
}

// Renders the control's own paint into a white image with a margin.
QImage render(Tnk2of5 &control, int margin = 30)
{
    QImage image(control.width() + 2 * margin, control.height() + 2 * margin, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Only DrawChildren is passed, without DrawWindowBackground, so the widget's background is not
    // painted over the white canvas.
    control.render(&image, QPoint(margin, margin), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

TEST(TwoOfFiveControl, Defaults)
{
    Tnk2of5 control;
    EXPECT_EQ(control.Barcode().ThinBar(), 2);
    EXPECT_EQ(control.Barcode().ThickBar(), 6);
    EXPECT_EQ(control.Barcode().MaxSiffror(), 8);
    EXPECT_TRUE(control.Barcode().NollUtfyll());
    EXPECT_TRUE(control.Barcode().Check());
    EXPECT_TRUE(control.Barcode().QuietZone());
    // With eight drawn digits the length rule checked below gives 40 + 18 × 8 + 12 + 6 = 202
    // pixels.
    EXPECT_EQ(control.width(), 202);
    EXPECT_EQ(control.height(), 20);
    control.SetOrientation(BarCodeOrientation::bcVertical);
    // Vertical orientation swaps width and height.
    EXPECT_EQ(control.size(), QSize(20, 202));
}

TEST(TwoOfFiveControl, BarWidthsStayCoupled)
{
    struct Case
    {
        // A zero means that setter is not called.
        int thin, thick; // set in this order
        int expectThin, expectThick;
    };
    const Case cases[] = {
        {3, 0, 3, 7},   // ThinBar 3 with ThickBar 6 makes ThickBar 7
        {0, 12, 4, 12}, // ThickBar 12 with ThinBar 2 makes ThinBar 4
        {1, 0, 1, 3},   // 3 x 1 < 6
        {0, 2, 2, 6},   // below 3: ignored
        {-1, 0, 2, 6},  // 0 or less: ignored
        {5, 0, 5, 12},  // 12 < round(11): no; 6 < 11 → trunc(11) + 1
        {0, 4, 2, 4},   // 4 < trunc(4.4) → (40 div 22) + 1 = 2
    };
    // Each case starts from a fresh barcode with thin 2 and thick 6, so the coupling is seen from
    // the defaults.
    for (const Case &c : cases) {
        TwoOfFiveBarcode barcode;
        if (c.thin)
            barcode.SetThinBar(c.thin);
        if (c.thick)
            barcode.SetThickBar(c.thick);
        EXPECT_EQ(barcode.ThinBar(), c.expectThin) << c.thin << "/" << c.thick;
        EXPECT_EQ(barcode.ThickBar(), c.expectThick) << c.thin << "/" << c.thick;
    }
    // In reading mode a new thin width leaves the thick width at 6.
    TwoOfFiveBarcode reading;
    reading.SetReading(true);
    reading.SetThinBar(3);
    EXPECT_EQ(reading.ThickBar(), 6);
}

TEST(TwoOfFiveControl, TextWriter)
{
    TwoOfFiveBarcode barcode;
    // "907" is zero-filled to seven digits, leaving room for the check digit 6 in the eight drawn
    // digits.
    EXPECT_TRUE(barcode.SetText(QStringLiteral("907")).isEmpty());
    EXPECT_EQ(barcode.Text(), QStringLiteral("0000907"));
    EXPECT_EQ(barcode.DrawnDigits(), QStringLiteral("00009076"));

    // A stored text may use all eight digits, so nine are turned away, with the message returned
    // and the text unchanged.
    EXPECT_EQ(barcode.SetText(QStringLiteral("123456789"), TextOrigin::Stored),
              QStringLiteral("123456789 innehåller mer än 8 siffror!"));
    EXPECT_EQ(barcode.Text(), QStringLiteral("0000907"));
    // Typed with a check digit: only seven digits leave room for it.
    EXPECT_EQ(barcode.SetText(QStringLiteral("12345678")),
              QStringLiteral("12345678 innehåller mer än 7 siffror!"));
    EXPECT_EQ(barcode.Text(), QStringLiteral("0000907"));
    // A stored text of eight digits still loads; the symbol grows to the digits drawn.
    EXPECT_TRUE(barcode.SetText(QStringLiteral("12345678"), TextOrigin::Stored).isEmpty());
    // Eight digits plus the check digit make nine, and a leading zero makes ten so the digits pair
    // up; the third decode case shows "0123456786".
    EXPECT_EQ(barcode.DrawnDigits().size(), 10);
    // Each drawn digit adds 18 pixels to the length.
    EXPECT_EQ(barcode.SymbolLength(), 40 + 18 * 10 + 12 + 6);

    TwoOfFiveBarcode plain;
    // Without a check digit, eight typed digits fit.
    plain.SetCheck(false);
    EXPECT_TRUE(plain.SetText(QStringLiteral("12345678")).isEmpty());
    plain.SetNollUtfyll(false);
    plain.SetText(QStringLiteral("12"));
    EXPECT_EQ(plain.Text(), QStringLiteral("12"));
    // Turning zero fill back on pads the current text to eight digits at once.
    plain.SetNollUtfyll(true);
    EXPECT_EQ(plain.Text(), QStringLiteral("00000012"));
}

TEST(TwoOfFiveControl, MaxSiffrorWriter)
{
    TwoOfFiveBarcode barcode;
    // 7 is raised to 8.
    barcode.SetMaxSiffror(7);
    EXPECT_EQ(barcode.MaxSiffror(), 8);
    barcode.SetMaxSiffror(12);
    barcode.SetText(QStringLiteral("12345678901"));
    // Lowering the limit cuts the text to its leading digits.
    barcode.SetMaxSiffror(6);
    EXPECT_EQ(barcode.Text(), QStringLiteral("123456"));
    barcode.SetMaxSiffror(10);
    // Raising the limit to 10 zero-fills the text to nine digits, one fewer than the limit, as
    // with 7 digits for the limit of 8.
    EXPECT_EQ(barcode.Text(), QStringLiteral("000123456"));
}

TEST(TwoOfFiveControl, CheckDigit)
{
    EXPECT_EQ(TwoOfFiveCheckDigit(QStringLiteral("907")), QLatin1Char('6'));
    // A weighted sum that is a multiple of ten gives check digit 0.
    EXPECT_EQ(TwoOfFiveCheckDigit(QStringLiteral("9993")), QLatin1Char('0')); // sum 30
    EXPECT_EQ(TwoOfFiveCheckDigit(QStringLiteral("1")), QLatin1Char('8'));
}

TEST(TwoOfFiveControl, DrawnSymbolDecodesInsideItsLength)
{
    struct Case
    {
        QString text;
        TextOrigin origin;
        BarCodeOrientation orientation;
        QString expected;
    };
    // Each expected string is the digits zbar reads: zero fill, check digit and, for the stored
    // eight digits, the extra leading zero.
    const QList<Case> cases = {
        {QStringLiteral("907"), TextOrigin::Typed, BarCodeOrientation::bcHorizontal,
         QStringLiteral("00009076")},
        {QStringLiteral("1234567"), TextOrigin::Typed, BarCodeOrientation::bcVertical,
         QStringLiteral("12345674")},
        {QStringLiteral("12345678"), TextOrigin::Stored, BarCodeOrientation::bcHorizontal,
         QStringLiteral("0123456786")},
    };
    for (const Case &c : cases) {
        Tnk2of5 control;
        control.SetOrientation(c.orientation);
        // The 60-pixel resize sets the bar length, which is the width when vertical and the height
        // when horizontal.
        if (c.orientation == BarCodeOrientation::bcVertical)
            control.resize(60, control.height());
        else
            control.resize(control.width(), 60);
        ASSERT_TRUE(control.SetText(c.text, c.origin).isEmpty());
        const QImage image = render(control);
        const auto decoded = DecodeWithZbar(image);
        // Exactly one symbol must be found, so no stray pattern decodes as a second one.
        ASSERT_EQ(decoded.size(), 1) << c.text.toStdString();
        EXPECT_EQ(decoded.front().data, c.expected.toLatin1());
        // Quiet zones of 10 narrow widths stay free at both ends.
        const QRect inked = inkedRect(image);
        const QRect symbolArea = QRect(QPoint(30, 30), control.size());
        EXPECT_TRUE(symbolArea.contains(inked)) << c.text.toStdString();
        if (c.orientation == BarCodeOrientation::bcHorizontal) {
            // 20 pixels is 10 narrow bars of 2 pixels, kept free before the first bar.
            EXPECT_EQ(inked.left(), 30 + 20);
            EXPECT_EQ(inked.right(), 30 + control.width() - 1 - 20);
        } else {
            EXPECT_EQ(inked.bottom(), 30 + control.height() - 1 - 20);
            EXPECT_EQ(inked.top(), 30 + 20);
        }
    }
}

TEST(TwoOfFiveControl, ScaledDrawingAndDrawHandler)
{
    Tnk2of5 control;
    control.resize(control.width(), 40);
    control.SetText(QStringLiteral("4242"));
    int calls = 0;
    // The handler gets the text by reference and may replace it just before drawing.
    control.SetOnBarCodeDraw([&](QString &text, int, int, QPainter &) {
        ++calls;
        text = QStringLiteral("1234567"); // takes effect without the writer's checks
    });
    QImage image(600, 150, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Draws at (20, 20) at twice the widget's size, without the widget's own paint.
    control.DrawBars(painter, 20, 20, 2.0);
    painter.end();
    EXPECT_EQ(calls, 1);
    const auto decoded = DecodeWithZbar(image);
    ASSERT_EQ(decoded.size(), 1);
    // The check digit 4 is still appended to the text set by the handler.
    EXPECT_EQ(decoded.front().data, QByteArray("12345674"));
    // At scale 2 the narrow bar is 4 pixels and the bars 80 pixels high.
    const QRect inked = inkedRect(image);
    // The quiet zone also doubles: 10 narrow bars of 4 pixels.
    EXPECT_EQ(inked.left(), 20 + 40);
    // The widget's 40-pixel height doubles to 80.
    EXPECT_EQ(inked.height(), 80);
}

TEST(TwoOfFiveControl, EmptyTextDrawsNothing)
{
    Tnk2of5 control;
    // With zero fill off the control has no digits to draw, so the canvas must stay white.
    control.SetNollUtfyll(false);
    const QImage image = render(control);
    EXPECT_TRUE(inkedRect(image).isNull());
}
