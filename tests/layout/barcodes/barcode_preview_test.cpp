/*
 * Tests the preview layer: turning a TAB-separated barcode record into a type code, the text to
 * encode, a drawn picture, and the layout and painting of a data-field box. Records are built by
 * joining items whose first three letters are the key, such as btp for the type, tdt for the text,
 * chk for a check digit and dat for the data reference with an optional padding width. Pictures
 * are framed in white and read back with zbar or the DataMatrix decoder, or compared pixel for
 * pixel against the printing path in PaintBarcodeOnBitmap.
 */
#include "layout/barcodes/barcode_painter.h"
#include "layout/barcodes/barcode_preview.h"
#include "tests/layout/barcode_decode.h"

#include <gtest/gtest.h>

using namespace vantix::layout;
using vantix::layout::testing::DecodeDataMatrix;
using vantix::layout::testing::DecodeWithZbar;

namespace {

// A barcode record: TAB-separated items of key and value, dat last.
QString record(const QStringList &items)
{
    return items.join(QLatin1Char('\t'));
}

// The picture over white with a margin, ready for a decoder.
QImage framed(const QImage &picture, int margin = 30)
{
    // The margin is added on every side, so the picture sits centred in a white frame.
    QImage image(picture.width() + 2 * margin, picture.height() + 2 * margin, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter(&image).drawImage(margin, margin, picture);
    return image;
}

QRect previewInkedRect(const QImage &image)
{
    QRect inked;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0 && qGray(image.pixel(x, y)) < 128)
                inked |= QRect(x, y, 1, 1);
    return inked;
}

} // namespace

TEST(BarcodePreview, TypeCodes)
{
    // Type names match case-insensitively; Code39 and an empty name both give 0.
    const QList<std::pair<QString, int>> cases = {
        {QStringLiteral("interleaved2of5"), 1}, {QStringLiteral("INTERLEAVED2OF5"), 1},
        {QStringLiteral("EAN128"), 2},          {QStringLiteral("Code128"), 3},
        {QStringLiteral("PLESSEY"), 4},         {QStringLiteral("Datamatrix"), 5},
        {QStringLiteral("barcodefile"), 9},     {QStringLiteral("QrCode"), 21},
        {QStringLiteral("Code39"), 0},          {QString(), 0},
    };
    for (const auto &[btp, code] : cases)
        EXPECT_EQ(BarcodeTypeCode(btp), code) << btp.toStdString();
}

TEST(BarcodePreview, TextWithCheckDigitAndPadding)
{
    struct Case
    {
        QStringList items;
        QString expected;
    };
    // The check digit is added before padding: "123" with chk1 gets 0, making "1230", then pads to
    // 6 as "001230". "1a" gets no check digit. A missing or zero width pads nothing, the braces
    // are optional, and a text longer than the width ("12345" for 3) is not cut.
    const QList<Case> cases = {
        {{QStringLiteral("tdt123"), QStringLiteral("chk1"), QStringLiteral("dat{Nr[DB]6}")},
         QStringLiteral("001230")},
        {{QStringLiteral("tdt79"), QStringLiteral("chk1")}, QStringLiteral("794")},
        {{QStringLiteral("tdt79"), QStringLiteral("chk2")}, QStringLiteral("796")},
        {{QStringLiteral("tdt79"), QStringLiteral("chk0")}, QStringLiteral("79")},
        {{QStringLiteral("tdt1a"), QStringLiteral("chk1")}, QStringLiteral("1a")},
        {{QStringLiteral("tdt12"), QStringLiteral("dat{Nr[DB]}")}, QStringLiteral("12")},
        {{QStringLiteral("tdt12"), QStringLiteral("dat{Nr[DB]0}")}, QStringLiteral("12")},
        {{QStringLiteral("tdt12"), QStringLiteral("datNr[DB]4")}, QStringLiteral("0012")},
        {{QStringLiteral("tdt12345"), QStringLiteral("dat{Nr[DB]3}")}, QStringLiteral("12345")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BarcodePreviewText(record(c.items)), c.expected) << record(c.items).toStdString();
}

TEST(BarcodePreview, LinearPreviewsDecode)
{
    struct Case
    {
        QStringList items;
        QByteArray expected;
    };
    const QList<Case> cases = {
        {{QStringLiteral("typbam"), QStringLiteral("btpCode128"), QStringLiteral("tdtCard 42")}, "Card 42"},
        {{QStringLiteral("btpCode39"), QStringLiteral("tdtAB12")}, "AB12"},
        {{QStringLiteral("btpInterleaved2of5"), QStringLiteral("tdt123"), QStringLiteral("chk1"),
          QStringLiteral("dat{Nr[DB]6}")},
         "001230"},
        {{QStringLiteral("btpCode128"), QStringLiteral("ang90"), QStringLiteral("tdt4711")}, "4711"},
    };
    for (const Case &c : cases) {
        // An ang90 record draws vertically, so it gets a tall, narrow canvas.
        const bool vertical = c.items.contains(QStringLiteral("ang90"));
        bool drawn = false;
        const QImage picture =
            DrawBarcodeObject(record(c.items), vertical ? QSize(60, 400) : QSize(400, 60), &drawn);
        EXPECT_TRUE(drawn);
        const auto decoded = DecodeWithZbar(framed(picture));
        ASSERT_EQ(decoded.size(), 1) << record(c.items).toStdString();
        EXPECT_EQ(decoded.front().data, c.expected);
    }
}

TEST(BarcodePreview, PlesseyIsDrawnAsInPrint)
{
    const QSize size(500, 40);
    const QImage picture =
        DrawBarcodeObject(record({QStringLiteral("btpPlessey"), QStringLiteral("tdt12AB")}), size);
    QImage expected(size, QImage::Format_RGB32);
    expected.fill(Qt::white);
    PaintBarcodeOnBitmap(QStringLiteral("12AB"), kPainterPlessey, 0, expected);
    QImage flattened(size, QImage::Format_RGB32);
    flattened.fill(Qt::white);
    // Flattening over white removes the preview's transparency, so the result must equal the
    // printed bitmap exactly.
    QPainter(&flattened).drawImage(0, 0, picture);
    EXPECT_EQ(flattened, expected);
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0); // white is transparent
}

TEST(BarcodePreview, QrAndDataMatrixPreviews)
{
    bool drawn = false;
    const QImage qr = DrawBarcodeObject(
        record({QStringLiteral("btpQrCode"), QStringLiteral("lbkLf"), QStringLiteral("tdtID 0042")}),
        QSize(120, 120), &drawn);
    EXPECT_TRUE(drawn);
    const auto decoded = DecodeWithZbar(framed(qr));
    ASSERT_EQ(decoded.size(), 1);
    EXPECT_EQ(decoded.front().type, QStringLiteral("QR-Code"));
    EXPECT_EQ(decoded.front().data, QByteArray("ID 0042"));

    // Automatic size without dxw.
    const QImage automatic = DrawBarcodeObject(
        record({QStringLiteral("btpDataMatrix"), QStringLiteral("tdtCARD 7")}), QSize(100, 100), &drawn);
    EXPECT_TRUE(drawn);
    EXPECT_EQ(DecodeDataMatrix(framed(automatic)), QByteArray("CARD 7"));

    // "18 x 8": 18 columns from dxw and 8 rows from dxh, a symbol wider than high.
    const QImage rectangular = DrawBarcodeObject(
        record({QStringLiteral("btpDataMatrix"), QStringLiteral("dxt0"), QStringLiteral("dxw18"),
                QStringLiteral("dxh8"), QStringLiteral("tdt1234")}),
        QSize(180, 180), &drawn);
    EXPECT_TRUE(drawn);
    EXPECT_EQ(DecodeDataMatrix(framed(rectangular)), QByteArray("1234"));
    const QRect inked = previewInkedRect(rectangular);
    // The inked area must keep the symbol's 18-to-8 shape: width x 8 equals height x 18.
    EXPECT_EQ(inked.width() * 8, inked.height() * 18);

    // A size that no ECC200 symbol has draws nothing.
    DrawBarcodeObject(record({QStringLiteral("btpDataMatrix"), QStringLiteral("dxw8"),
                              QStringLiteral("dxh18"), QStringLiteral("tdt1234")}),
                      QSize(180, 180), &drawn);
    EXPECT_FALSE(drawn);
}

TEST(BarcodePreview, RedrawOnlyWhenResized)
{
    // Only a change of size outdates a drawn picture.
    EXPECT_FALSE(BarcodePictureOutdated(QSize(100, 40), QSize(100, 40)));
    EXPECT_TRUE(BarcodePictureOutdated(QSize(100, 40), QSize(120, 40)));
}

TEST(DataFieldPreview, Geometry)
{
    const QString withCaption = record({QStringLiteral("typdfl"), QStringLiteral("lon1"),
                                        QStringLiteral("lfx"), QStringLiteral("datName[DB]")});
    // The empty lfx item falls back to the data name "Name"; an 18 px caption area above the 24 px
    // input box gives the 42 px control height.
    DataFieldBoxGeometry g = ComputeDataFieldBox(withCaption, QSize(200, 90), 24, 16);
    EXPECT_TRUE(g.showCaption);
    EXPECT_EQ(g.caption, QStringLiteral("Name"));
    EXPECT_EQ(g.boxTop, 18);
    EXPECT_EQ(g.controlSize, QSize(200, 42));

    g = ComputeDataFieldBox(
        record({QStringLiteral("lon1"), QStringLiteral("lfxFörnamn"), QStringLiteral("datName[DB]")}),
        QSize(200, 90), 24, 16);
    EXPECT_EQ(g.caption, QStringLiteral("Förnamn"));

    // A mul1 record shows no caption and its box fills the full 90 px.
    g = ComputeDataFieldBox(record({QStringLiteral("mul1"), QStringLiteral("datName[DB]")}), QSize(200, 90),
                            24, 16);
    EXPECT_FALSE(g.showCaption);
    EXPECT_EQ(g.boxTop, 0);
    EXPECT_EQ(g.controlSize, QSize(200, 90));

    // A plain record shows no caption and takes only the 24 px input height.
    g = ComputeDataFieldBox(record({QStringLiteral("datName[DB]")}), QSize(200, 90), 24, 16);
    EXPECT_EQ(g.controlSize, QSize(200, 24));

    QFont font;
    EXPECT_GT(SampleInputBoxHeight(font), 0);
    EXPECT_GT(SampleCaptionHeight(font), 0);
}

TEST(DataFieldPreview, PaintsCaptionAndSunkenFrame)
{
    const QString rec = record({QStringLiteral("lon1"), QStringLiteral("datName[DB]")});
    const DataFieldBoxGeometry g = ComputeDataFieldBox(rec, QSize(200, 90), 24, 16);
    QImage image(g.controlSize, QImage::Format_RGB32);
    // Magenta differs from every colour checked below, so a pixel left unpainted fails the test.
    image.fill(Qt::magenta);
    QPainter painter(&image);
    PaintDataFieldBox(painter, rec, g, QFont(), QBrush(QColor(250, 250, 200)), QColor(10, 20, 200));
    painter.end();
    const int y = g.boxTop, w = image.width(), h = image.height();
    // The sunken frame runs from outside in: grey 127 then black on top and left, white then grey
    // 223 on bottom and right.
    EXPECT_EQ(image.pixelColor(w - 1, 0), QColor(10, 20, 200)); // panel colour behind the caption
    EXPECT_EQ(image.pixelColor(w / 2, y), QColor(127, 127, 127));
    EXPECT_EQ(image.pixelColor(0, y + 5), QColor(127, 127, 127));
    EXPECT_EQ(image.pixelColor(w / 2, y + 1), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(1, y + 5), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(w / 2, h - 2), QColor(223, 223, 223));
    EXPECT_EQ(image.pixelColor(w - 2, y + 5), QColor(223, 223, 223));
    EXPECT_EQ(image.pixelColor(w / 2, h - 1), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(w - 1, y + 5), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(w - 10, y + 5), QColor(250, 250, 200)); // the control's brush
    // The caption is written in the caption area; the field name inside the box.
    bool captionInk = false, boxInk = false;
    // Caption ink is any pixel off the panel colour above the box; box ink is any dark pixel
    // inside the frame.
    for (int yy = 0; yy < y; ++yy)
        for (int x = 0; x < 60; ++x)
            captionInk |= image.pixelColor(x, yy) != QColor(10, 20, 200);
    for (int yy = y + 3; yy < h - 2; ++yy)
        for (int x = 3; x < 80; ++x)
            boxInk |= qGray(image.pixel(x, yy)) < 100;
    EXPECT_TRUE(captionInk);
    EXPECT_TRUE(boxInk);
}
