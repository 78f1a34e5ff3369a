/*
 * Tests the barcode painter: Code 128 encoding, bar and space layout for Code 39, Code 128,
 * Interleaved 2 of 5 and Plessey, and painting onto a QPainter or a bitmap. Most checks paint into
 * a white image and then either probe pixels at computed positions or hand the image to zbar and
 * compare the decoded type and data. The anonymous-namespace helpers build white canvases and
 * compare images in one pixel format. They also derive the mirrored and transposed images that
 * paintings at 180, 90 and 270 degrees must equal. Plessey check characters are compared with the
 * CRC bits read out of zint's own Plessey symbol.
 */
#include "layout/barcodes/barcode_painter.h"
#include "layout/barcodes/code128.h"
#include "layout/barcodes/plessey.h"
#include "tests/layout/barcode_decode.h"

#include <gtest/gtest.h>

#include <zint.h>

using namespace vantix::layout;
using vantix::layout::testing::DecodeWithZbar;
using vantix::layout::testing::WhiteCanvas;

namespace {

QImage whiteImage(int w, int h)
{
    // RGB32 keeps every pixel opaque, so a blank reference built the same way compares equal to an
    // untouched canvas.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

bool isBlack(const QImage &image, int x, int y)
{
    // Grey below 128 counts as ink, so anti-aliased edges lighter than mid-grey read as white.
    return qGray(image.pixel(x, y)) < 128;
}

// Paints into a box with a white margin around it and decodes with zbar.
QStringList paintAndDecode(const QString &text, int symbology, int angle, int length, int barHeight = 60)
{
    // For quarter turns the bars run along y, so the symbol length becomes the canvas height and
    // the bar height its width.
    const bool alongY = angle == 90 || angle == 270;
    QRect box;
    // The box returned through the pointer is the painting area inside the white surround that the
    // decoder needs around the symbol.
    QImage image = WhiteCanvas(alongY ? QSize(barHeight, length) : QSize(length, barHeight), 40, &box);
    QPainter painter(&image);
    // The argument order is top, painter, angle, height, width, left, not x, y, width, height.
    EXPECT_TRUE(
        PaintBarcode(text, symbology, box.top(), painter, angle, box.height(), box.width(), box.left()));
    painter.end();
    QStringList out;
    // Each decoded symbol becomes "TYPE:data", so comparing whole lists also catches extra or
    // missing symbols.
    for (const auto &d : DecodeWithZbar(image))
        out << d.type + QLatin1Char(':') + QString::fromLatin1(d.data);
    return out;
}

bool sameImages(const QImage &a, const QImage &b)
{
    // Converting both sides first lets images with equal pixels but different formats compare
    // equal.
    return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

QImage mirrored(const QImage &image)
{
    // A horizontal flip only: the bars are uniform down their height, so a 180-degree painting
    // equals the 0-degree one reversed left to right.
    return image.mirrored(true, false);
}

QImage transposed(const QImage &image)
{
    // The output is height by width and pixel (x, y) moves to (y, x), which turns a horizontal
    // painting into the 90-degree one.
    QImage out(image.height(), image.width(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out.setPixel(y, x, image.pixel(x, y));
    return out;
}

} // namespace

TEST(BarcodePainter, EmptyTextDrawsNothingAndKeepsPenAndBrush)
{
    QImage image = whiteImage(100, 40);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::red, 3, Qt::DashLine));
    painter.setBrush(QBrush(Qt::green, Qt::Dense3Pattern));
    // Empty text still reports success, but the painter's pen and brush must survive and the image
    // must stay blank.
    EXPECT_TRUE(PaintBarcode(QString(), kPainterCode128, 0, painter, 0, 40, 100, 0));
    EXPECT_EQ(painter.pen().color(), QColor(Qt::red));
    EXPECT_EQ(painter.pen().style(), Qt::DashLine);
    EXPECT_EQ(painter.brush().style(), Qt::Dense3Pattern);
    painter.end();
    // The image is compared only after end(), so any pending drawing has reached it.
    EXPECT_TRUE(sameImages(image, whiteImage(100, 40)));
}

TEST(BarcodePainter, PenAndBrushAreRestoredAfterDrawing)
{
    QImage image = whiteImage(200, 40);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::blue, 1, Qt::DotLine));
    painter.setBrush(QBrush(Qt::yellow, Qt::CrossPattern));
    // Drawing a real symbol switches to its own pen and brush; this checks that both are put back
    // afterwards.
    EXPECT_TRUE(PaintBarcode(QStringLiteral("12"), kPainterCode39, 0, painter, 0, 40, 200, 0));
    EXPECT_EQ(painter.pen().color(), QColor(Qt::blue));
    EXPECT_EQ(painter.pen().style(), Qt::DotLine);
    EXPECT_EQ(painter.brush().color(), QColor(Qt::yellow));
}

TEST(BarcodePainter, UnknownSymbologyDrawsNothing)
{
    QImage image = whiteImage(100, 20);
    // 7 is passed as a symbology the painter does not handle: the call must return false and leave
    // the bitmap white.
    EXPECT_FALSE(PaintBarcodeOnBitmap(QStringLiteral("12"), 7, 0, image));
    EXPECT_TRUE(sameImages(image, whiteImage(100, 20)));
}

TEST(BarcodePainter, Code39GeometryOfAB)
{
    // 348 px for 174 units: unit 2 px, narrow 4 px, wide 10 px, start at 58 px.
    QImage image = whiteImage(348, 10);
    ASSERT_TRUE(PaintBarcodeOnBitmap(QStringLiteral("AB"), kPainterCode39, 0, image));
    // Pixel 57 is the last one of the 58 px, or 29 units, in front of the start character.
    EXPECT_FALSE(isBlack(image, 57, 5));
    // "*" is narrow bar, wide space, narrow bar, narrow space, wide bar ...
    for (int x = 58; x < 62; ++x)
        EXPECT_TRUE(isBlack(image, x, 5)) << x;
    for (int x = 62; x < 72; ++x)
        EXPECT_FALSE(isBlack(image, x, 5)) << x;
    for (int x = 72; x < 76; ++x)
        EXPECT_TRUE(isBlack(image, x, 5)) << x;
    // Pixels 76 to 79 are the narrow space and are not probed; the wide bar starts at 58 + 4 + 10
    // + 4 + 4 = 80.
    for (int x = 80; x < 90; ++x)
        EXPECT_TRUE(isBlack(image, x, 5)) << x;
    // The last 29 units stay free.
    for (int x = 348 - 58; x < 348; ++x)
        EXPECT_FALSE(isBlack(image, x, 5)) << x;
}

TEST(BarcodePainter, Code128SymbolValues)
{
    using V = std::vector<int>;
    struct Case
    {
        QString text;
        bool fnc1;
        V expected; // without the check value
    };
    // The cases show the encoder's choices. Even digit runs start with 105 and pack two digits per
    // value (56, 78). An odd leftover digit switches with 100 to values of ASCII minus 32. Control
    // characters start with 103 and become code plus 64. A single character from the other set
    // takes one 98 in front of it, with no switch back. A numeric tail after letters switches with
    // 99 into pairs. With fnc1 set, 102 follows the start.
    const QList<Case> cases = {
        {QStringLiteral("5678"), false, V{105, 56, 78}},
        {QStringLiteral("56789"), false, V{105, 56, 78, 100, '9' - 32}},
        {QStringLiteral("567"), false, V{104, '5' - 32, '6' - 32, '7' - 32}},
        {QStringLiteral("ab"), false, V{104, 'a' - 32, 'b' - 32}},
        {QStringLiteral("\x01"
                        "Ab"),
         false, V{103, 1 + 64, 'A' - 32, 100, 'b' - 32}},
        {QStringLiteral("\x01"
                        "a\x02"),
         false, V{103, 1 + 64, 98, 'a' - 32, 2 + 64}},
        {QStringLiteral("a\x01"
                        "b"),
         false, V{104, 'a' - 32, 98, 1 + 64, 'b' - 32}},
        {QStringLiteral("\x01"
                        "\x02"
                        "ab"),
         false, V{103, 65, 66, 100, 'a' - 32, 'b' - 32}},
        {QStringLiteral("AB1234"), false, V{104, 'A' - 32, 'B' - 32, 99, 12, 34}},
        {QStringLiteral("1234"), true, V{105, 102, 12, 34}},
    };
    for (const Case &c : cases) {
        const auto values = EncodeCode128(c.text, c.fnc1);
        ASSERT_TRUE(values) << c.text.toStdString();
        // The last value is the check value, so it is split off before comparing with the expected
        // body.
        V body(values->begin(), values->end() - 1);
        EXPECT_EQ(body, c.expected) << c.text.toStdString();
        // The check weights the start value by 1 and every later value by its position, modulo
        // 103; for "5678": 105 + 1 x 56 + 2 x 78 = 317, and 317 mod 103 = 8.
        long sum = body.front();
        for (std::size_t i = 1; i < body.size(); ++i)
            sum += static_cast<long>(i) * body[i];
        EXPECT_EQ(values->back(), sum % 103) << c.text.toStdString();
    }
}

TEST(BarcodePainter, Code128PatternsAreWellFormed)
{
    // Every symbol character spans 11 modules with an even number of bar modules.
    for (int value = 0; value < 106; ++value) {
        // Each of the values 0 to 105 must give three bars and three spaces covering 11 modules,
        // with an even number of bar modules.
        const std::vector<int> widths = Code128Widths(value);
        ASSERT_EQ(widths.size(), 6u) << value;
        EXPECT_EQ(widths[0] + widths[1] + widths[2] + widths[3] + widths[4] + widths[5], 11) << value;
        EXPECT_EQ((widths[0] + widths[2] + widths[4]) % 2, 0) << value;
    }
    // The stop pattern has seven widths covering 13 modules; 107 is out of range and gives an
    // empty vector.
    EXPECT_EQ(Code128Widths(kCode128Stop), (std::vector<int>{2, 3, 3, 1, 1, 1, 2}));
    EXPECT_TRUE(Code128Widths(107).empty());
}

TEST(BarcodePainter, Code128RefusesWhatItCannotEncode)
{
    // "Å" is outside what the encoder handles, so the whole text is refused.
    EXPECT_FALSE(EncodeCode128(QStringLiteral("ÅB"), false));
    // Start, 398 characters and the check value fill the 400 values.
    EXPECT_TRUE(EncodeCode128(QString(398, QLatin1Char('x')), false));
    EXPECT_FALSE(EncodeCode128(QString(399, QLatin1Char('x')), false));
    // The FNC1 value takes one more slot, so 398 characters no longer fit.
    EXPECT_FALSE(EncodeCode128(QString(398, QLatin1Char('x')), true));

    QImage image = whiteImage(400, 30);
    // A refused text also leaves the bitmap blank.
    EXPECT_FALSE(PaintBarcodeOnBitmap(QStringLiteral("AÄ"), kPainterCode128, 0, image));
    EXPECT_TRUE(sameImages(image, whiteImage(400, 30)));
}

TEST(BarcodePainter, LinearSymbolsDecode)
{
    struct Case
    {
        int symbology;
        QString text;
        QString expected;
    };
    QString printable;
    // All printable ASCII from space to tilde, so every character of the encoder's character sets
    // is round-tripped.
    for (int c = 32; c < 127; ++c)
        printable += QChar(c);
    QString pairs;
    // "00" to "99" in turn, 200 digits that exercise the two-digit packing.
    for (int v = 0; v < 100; ++v)
        pairs += QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
    const QList<Case> cases = {
        {kPainterCode39, QStringLiteral("AB-12"), QStringLiteral("CODE-39:AB-12")},
        {kPainterCode39, QStringLiteral("ab $/+%.9"), QStringLiteral("CODE-39:AB $/+%.9")},
        {kPainterInterleaved2of5, QStringLiteral("12345678"), QStringLiteral("I2/5:12345678")},
        {kPainterInterleaved2of5, QStringLiteral("567"), QStringLiteral("I2/5:0567")},
        {kPainterInterleaved2of5, QStringLiteral("0123456789"), QStringLiteral("I2/5:0123456789")},
        {kPainterCode128, QStringLiteral("5678"), QStringLiteral("CODE-128:5678")},
        {kPainterCode128, QStringLiteral("56789"), QStringLiteral("CODE-128:56789")},
        {kPainterCode128, QStringLiteral("Hello World"), QStringLiteral("CODE-128:Hello World")},
        {kPainterCode128, printable, QStringLiteral("CODE-128:") + printable},
        {kPainterCode128, pairs, QStringLiteral("CODE-128:") + pairs},
        {kPainterCode128, QStringLiteral("AB\tCD"), QStringLiteral("CODE-128:AB\tCD")},
        {kPainterCode128, QStringLiteral("ab\x01\x02\x1f"), QStringLiteral("CODE-128:ab\x01\x02\x1f")},
        {kPainterCode128,
         QStringLiteral("a\x01"
                        "b"),
         QStringLiteral("CODE-128:a\x01"
                        "b")},
        {kPainterCode128,
         QStringLiteral("\x1d"
                        "ab\x1e"
                        "CD1234"),
         QStringLiteral("CODE-128:\x1d"
                        "ab\x1e"
                        "CD1234")},
    };
    for (const Case &c : cases) {
        // A generous estimate of 40 units per character plus 200, at 1.5 px per unit; "5678" gives
        // 360 units, 540 px.
        const double units = c.text.size() * 40.0 + 200;
        EXPECT_EQ(paintAndDecode(c.text, c.symbology, 0, static_cast<int>(units * 1.5)),
                  QStringList{c.expected})
            << c.text.toStdString();
    }
}

TEST(BarcodePainter, Ean128DecodesWithLeadingFnc1)
{
    const QStringList decoded = paintAndDecode(QStringLiteral("0112345678901231"), kPainterEan128, 0, 500);
    // With a leading FNC1 zbar may put something in front of the data, so only the end is
    // compared.
    ASSERT_EQ(decoded.size(), 1);
    // zbar reports a symbol that starts with FNC1 as GS1 data.
    EXPECT_TRUE(decoded.front().endsWith(QStringLiteral("0112345678901231")))
        << decoded.front().toStdString();
}

TEST(BarcodePainter, QuarterTurnsDecode)
{
    for (const int angle : {0, 90, 180, 270}) {
        // The same texts must decode at every quarter turn; paintAndDecode swaps the canvas sides
        // for 90 and 270.
        EXPECT_EQ(paintAndDecode(QStringLiteral("Card 42"), kPainterCode128, angle, 300),
                  QStringList{QStringLiteral("CODE-128:Card 42")})
            << angle;
        EXPECT_EQ(paintAndDecode(QStringLiteral("K42"), kPainterCode39, angle, 400),
                  QStringList{QStringLiteral("CODE-39:K42")})
            << angle;
        EXPECT_EQ(paintAndDecode(QStringLiteral("246810"), kPainterInterleaved2of5, angle, 400),
                  QStringList{QStringLiteral("I2/5:246810")})
            << angle;
    }
}

TEST(BarcodePainter, AnglesMirrorAndTranspose)
{
    for (const int symbology : {kPainterCode39, kPainterCode128, kPainterPlessey}) {
        // Whole-pixel units, so that rounding is the same in both directions.
        const QString text = QStringLiteral("AB12");
        // Two pixels per layout unit, so every bar edge falls on a pixel boundary in both
        // orientations.
        const int len = 2 * static_cast<int>(LayoutBarcode(text, symbology)->unitCount);
        QImage at0 = whiteImage(len, 30), at180 = whiteImage(len, 30), at45 = whiteImage(len, 30);
        QImage at90 = whiteImage(30, len), at270 = whiteImage(30, len);
        PaintBarcodeOnBitmap(text, symbology, 0, at0);
        PaintBarcodeOnBitmap(text, symbology, 180, at180);
        // The 45-degree painting must equal the 0-degree one, so any angle other than the quarter
        // turns paints unrotated. The return values are not checked here.
        PaintBarcodeOnBitmap(text, symbology, 45, at45);
        PaintBarcodeOnBitmap(text, symbology, 90, at90);
        PaintBarcodeOnBitmap(text, symbology, 270, at270);
        EXPECT_FALSE(sameImages(at0, whiteImage(len, 30)));
        // The 180-degree painting must equal the 0-degree image flipped left to right. 90 must
        // equal the transposed 0-degree image, and 270 the transposed 180-degree one.
        EXPECT_TRUE(sameImages(at180, mirrored(at0))) << symbology;
        EXPECT_TRUE(sameImages(at45, at0)) << symbology;
        EXPECT_TRUE(sameImages(at90, transposed(at0))) << symbology;
        EXPECT_TRUE(sameImages(at270, transposed(at180))) << symbology;
    }
}

TEST(BarcodePainter, Code128StopPatternStaysInsideTheBitmap)
{
    // Text in one set: the symbol is longer than 11 x (n + 2) modules; the
    // whole symbol must still fit and decode when the bitmap is the box.
    for (const QString &text : {QStringLiteral("Hello"), QStringLiteral("ab"), QStringLiteral("5678")}) {
        const auto layout = LayoutBarcode(text, kPainterCode128);
        ASSERT_TRUE(layout);
        // The symbol ends at the leading offset plus the width of every element; at least 10 units
        // must stay free before unitCount.
        double end = layout->leadingOffset;
        for (const auto &e : layout->elements)
            end += e.units;
        EXPECT_LE(end + 10, layout->unitCount) << text.toStdString();
        // Three pixels per unit with the bitmap as the whole box; the 30 and 20 px white frame
        // supplies the quiet zone for zbar.
        QImage image = whiteImage(static_cast<int>(layout->unitCount) * 3, 50);
        ASSERT_TRUE(PaintBarcodeOnBitmap(text, kPainterCode128, 0, image));
        QImage framed = whiteImage(image.width() + 60, 90);
        QPainter(&framed).drawImage(30, 20, image);
        const auto decoded = DecodeWithZbar(framed);
        ASSERT_EQ(decoded.size(), 1) << text.toStdString();
        EXPECT_EQ(decoded.front().data, text.toLatin1());
    }
    // A numeric text that fits today keeps its module count.
    EXPECT_EQ(LayoutBarcode(QStringLiteral("12345678"), kPainterCode128)->unitCount, 110);
}

TEST(BarcodePainter, Code128LongTextsDecodeAndTheLimitFits)
{
    // zbar reads at most 255 characters; 250 is the longest text checked by decoding.
    const QString text = QString(250, QLatin1Char('x')).replace(0, 10, QStringLiteral("LIMIT-TEST"));
    // Two pixels per module for 252 symbol characters of 11 modules each, plus 40 spare, with bars
    // 40 px high.
    EXPECT_EQ(paintAndDecode(text, kPainterCode128, 0, 2 * (11 * 252 + 40), 40),
              QStringList{QStringLiteral("CODE-128:") + text});
    // The longest text the 400 values hold still ends inside its box.
    const auto layout = LayoutBarcode(QString(398, QLatin1Char('x')), kPainterCode128);
    ASSERT_TRUE(layout);
    double end = layout->leadingOffset;
    for (const auto &e : layout->elements)
        end += e.units;
    // 4424 units: 400 values of 11 units, the 13-unit stop and 11 more.
    EXPECT_EQ(end, 11 + 11 * 400 + 13);
    EXPECT_LE(end, layout->unitCount);
}

TEST(BarcodePainter, PlesseyElementSequence)
{
    const auto layout = LayoutBarcode(QStringLiteral("a"), kPainterPlessey);
    ASSERT_TRUE(layout);
    // Leading offset 8 and 36 units per character position: 8 positions for the one-character text
    // "a".
    EXPECT_EQ(layout->leadingOffset, 8);
    EXPECT_EQ(layout->unitCount, 36 * 8);
    auto bit = [](bool one) {
        // Each bit is a bar, a space and a 2-unit space; a one has a 7-unit bar and a 2-unit
        // space, a zero the reverse.
        return std::vector<BarElement>{{true, one ? 7.0 : 2.0}, {false, one ? 2.0 : 7.0}, {false, 2.0}};
    };
    std::vector<BarElement> expected;
    // Start "B" (1, 1, 0, 1), then A = 10: bits 0, 1, 0, 1.
    for (const bool b : {true, true, false, true, false, true, false, true}) {
        const auto e = bit(b);
        expected.insert(expected.end(), e.begin(), e.end());
    }
    // Check bits and stop pattern follow the data bits, taken here as the exact sequence the
    // layout has to produce.
    const std::vector<BarElement> closing = {
        {true, 7},  {true, 7},  {false, 7}, {false, 2}, {true, 2},  {false, 7}, {false, 2}, {true, 2},
        {false, 2}, {false, 2}, {true, 7},  {false, 2}, {false, 2}, {true, 7},  {false, 7}, {false, 2}};
    expected.insert(expected.end(), closing.begin(), closing.end());
    EXPECT_EQ(layout->elements, expected);
}

TEST(BarcodePainter, PlesseyStaysInsideItsBox)
{
    for (const int n : {1, 16, 17, 30, 60}) {
        const auto layout = LayoutBarcode(QString(n, QLatin1Char('7')), kPainterPlessey);
        ASSERT_TRUE(layout);
        double end = layout->leadingOffset;
        for (const auto &e : layout->elements)
            end += e.units;
        EXPECT_LE(end, layout->unitCount) << n;
        if (n <= 16) {
            // Up to 16 characters the width is 36 units per character plus 7 positions; one
            // character gives 288, matching the element test.
            EXPECT_EQ(layout->unitCount, 36.0 * (n + 7)) << n;
        }
        // The last bar lies inside a bitmap used as the box.
        QImage image = whiteImage(static_cast<int>(layout->unitCount), 10);
        PaintBarcodeOnBitmap(QString(n, QLatin1Char('7')), kPainterPlessey, 0, image);
        // The rightmost column must stay white, so the final bar ends before the edge of a bitmap
        // used as the box.
        EXPECT_FALSE(isBlack(image, image.width() - 1, 5)) << n;
    }
}

TEST(BarcodePainter, NarrowBarsBelowHalfAPixelAreNotDrawn)
{
    // 40 px for 174 units: a narrow bar is 0.46 px.
    QImage image = whiteImage(40, 10);
    ASSERT_TRUE(PaintBarcodeOnBitmap(QStringLiteral("AB"), kPainterCode39, 0, image));
    const auto layout = LayoutBarcode(QStringLiteral("AB"), kPainterCode39);
    int wideBars = 0;
    // A wide Code 39 bar is 5 units, or 1.15 px here.
    for (const auto &e : layout->elements)
        wideBars += e.bar && e.units == 5;
    int black = 0;
    for (int x = 0; x < 40; ++x)
        black += isBlack(image, x, 5);
    EXPECT_GT(black, 0);
    // At most one black column per wide bar, and narrow bars none, so bars under half a pixel are
    // skipped.
    EXPECT_LE(black, wideBars);
}

// Plessey check characters against zint's own Plessey symbol: zint draws
// each bit as four modules (1110 for one, 1000 for zero): start, data, then
// the eight CRC bits.
TEST(PlesseyCheck, MatchesZint)
{
    for (const QString &text :
         {QStringLiteral("0"), QStringLiteral("12AB"), QStringLiteral("1234567890"), QStringLiteral("FFFF"),
          QStringLiteral("DEADBEEF0123"), QStringLiteral("8")}) {
        zint_symbol *symbol = ZBarcode_Create();
        symbol->symbology = BARCODE_PLESSEY;
        const QByteArray data = text.toLatin1();
        ASSERT_LT(ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char *>(data.constData()),
                                  static_cast<int>(data.size())),
                  ZINT_ERROR);
        QString bits;
        // Modules are packed eight per byte, lowest bit first; the second module of each
        // four-module group is set for a one and clear for a zero.
        for (int m = 0; m + 3 < symbol->width; m += 4)
            bits += ((symbol->encoded_data[0][(m + 1) / 8] >> ((m + 1) % 8)) & 1) ? QLatin1Char('1')
                                                                                  : QLatin1Char('0');
        ZBarcode_Delete(symbol);
        // The first 4 bits are the start and each character takes 4, so the 8 CRC bits follow
        // them.
        const QString crcBits = bits.mid(4 + 4 * text.size(), 8);
        const QString check = PlesseyCheckCharacters(text);
        ASSERT_EQ(check.size(), 2);
        QString ours;
        // Both check characters are spread into 4 bits each, least significant first, matching
        // zint's order.
        for (const QChar ch : check)
            for (int b = 0; b < 4; ++b)
                ours += ((PlesseyDigitValue(ch) >> b) & 1) ? QLatin1Char('1') : QLatin1Char('0');
        EXPECT_EQ(ours, crcBits) << text.toStdString();
    }
}

TEST(PlesseyCheck, PluginCalls)
{
    EXPECT_TRUE(PlesseyPluginAvailable());
    EXPECT_EQ(LoadPlesseyPlugin(), kPlesseyLoaded);
    QString check = QStringLiteral("old");
    // An empty text clears whatever check value the caller passed in.
    GetPlesseyCheck(QString(), check);
    EXPECT_TRUE(check.isEmpty());
    GetPlesseyCheck(QStringLiteral("12ab"), check);
    // Lower case "12ab" must give the same check characters as "12AB".
    EXPECT_EQ(check, PlesseyCheckCharacters(QStringLiteral("12AB")));
}
