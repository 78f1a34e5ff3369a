/*
 * Tests DrawBarcodeElement and its helpers. The helpers map symbology names, compute Mod 10 check
 * digits, convert line breaks and prepare text per symbology. The tests then draw QR and linear
 * codes into boxes on larger canvases and read them back with zbar. Property strings take Type=,
 * lbk=, Angle=, Check=, CheckType= and ShowText= entries, split by tabs or semicolons, and a bare
 * symbology name works too. drawElement records the dark bounding box, and decode formats each
 * symbol as "type:data" so one string checks both symbology and content.
 */
#include "layout/barcodes/barcode_pack.h"
#include "tests/layout/barcode_decode.h"

#include <gtest/gtest.h>

using namespace vantix::layout;
using vantix::layout::testing::DecodeWithZbar;

namespace {

struct Result
{
    bool drawn;
    QImage image;
    QRect inked;
};

// Draws into a box placed inside a larger white canvas.
Result drawElement(const QString &text, const QString &props, QRect box, QSize canvasSize,
                   QColor fill = Qt::white)
{
    QImage image(canvasSize, QImage::Format_RGB32);
    image.fill(fill);
    QPainter painter(&image);
    // drawn is DrawBarcodeElement's result, and the box is the only area the element may paint in.
    Result r{DrawBarcodeElement(text, props, painter, box), {}, {}};
    painter.end();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 60)
                r.inked |= QRect(x, y, 1, 1);
    r.image = image;
    return r;
}

QStringList decode(const QImage &image)
{
    QStringList out;
    for (const auto &d : DecodeWithZbar(image))
        out << d.type + QLatin1Char(':') + QString::fromUtf8(d.data);
    return out;
}

} // namespace

TEST(BarcodePack, SymbologyNames)
{
    // Names match case-insensitively with optional spaces and dashes; "Plessey" means MSI Plessey
    // and "UPC" means UPC-A, while an unknown or empty name gives None.
    const QList<std::pair<QString, PackSymbology>> cases = {
        {QStringLiteral("Code 39"), PackSymbology::Code39Standard},
        {QStringLiteral("CODE39"), PackSymbology::Code39Standard},
        {QStringLiteral("code 128"), PackSymbology::Code128},
        {QStringLiteral("datamatrix"), PackSymbology::DataMatrix},
        {QStringLiteral("EAN-8"), PackSymbology::Ean8},
        {QStringLiteral("ean-13"), PackSymbology::Ean13},
        {QStringLiteral("EAN128"), PackSymbology::UccEan128},
        {QStringLiteral("Interleaved 2 of 5"), PackSymbology::Interleaved2of5},
        {QStringLiteral("Plessey"), PackSymbology::MsiPlessey},
        {QStringLiteral("PDF417"), PackSymbology::Pdf417},
        {QStringLiteral("QrCode"), PackSymbology::QrCode},
        {QStringLiteral("UPC"), PackSymbology::UpcA},
        {QStringLiteral("upc-a"), PackSymbology::UpcA},
        {QStringLiteral("PostNet"), PackSymbology::PostNet},
        {QStringLiteral("Code 93"), PackSymbology::Code93},
        {QStringLiteral("Codabar"), PackSymbology::Codabar},
        {QStringLiteral("Aztec"), PackSymbology::None},
        {QString(), PackSymbology::None},
    };
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(SymbologyFromName(name), expected) << name.toStdString();
}

TEST(BarcodePack, Mod10Check)
{
    struct Case
    {
        const char *digits;
        const char *type;
        const char *expected;
    };
    // Traced for "59": with Mod 10 3:1, 9 × 3 + 5 = 32 gives 8; with Mod 10 2:1, 9 × 2 = 18 counts
    // as 1 + 8, plus 5 is 14, giving 6. Empty input or a non-digit gives no check digit.
    const Case cases[] = {
        {"59", "Mod 10 2:1", "6"}, {"59", "Mod 10 3:1", "8"},
        {"12", "Mod 10 2:1", "5"}, {"12", "Mod 10 3:1", "3"},
        {"59", "other", "7"},      {"", "Mod 10 2:1", ""},
        {"1a", "Mod 10 2:1", ""},  {"400638133393", "Mod 10 3:1", "1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ComputeMod10Check(QString::fromLatin1(c.digits), QString::fromLatin1(c.type)),
                  QString::fromLatin1(c.expected))
            << c.digits << " " << c.type;
}

TEST(BarcodePack, LineBreaksAndPreparedText)
{
    const QString text = QStringLiteral("a\r\nb");
    // "CrLf" keeps the text, "Lf" keeps only the LF, and an empty setting keeps only the CR.
    EXPECT_EQ(ConvertLineBreaks(text, QStringLiteral("CrLf")), text);
    EXPECT_EQ(ConvertLineBreaks(text, QStringLiteral("Lf")), QStringLiteral("a\nb"));
    EXPECT_EQ(ConvertLineBreaks(text, QString()), QStringLiteral("a\rb"));
    // EAN-13 text is zero-filled to twelve digits; the check digit is added when drawing, as the
    // linear decode case shows.
    EXPECT_EQ(PrepareBarcodeElementText(QStringLiteral("4711"), QStringLiteral("Type=EAN-13")),
              QStringLiteral("000000004711"));
    // Interleaved 2 of 5 gets a leading zero for an even digit count.
    EXPECT_EQ(PrepareBarcodeElementText(QStringLiteral("123"), QStringLiteral("Type=Interleaved 2 of 5")),
              QStringLiteral("0123"));
    // With a 3:1 check, "12" becomes "123" (2 × 3 + 1 = 7, check 3), then "0123" for an even
    // count.
    EXPECT_EQ(
        PrepareBarcodeElementText(QStringLiteral("12"),
                                  QStringLiteral("Type=Interleaved 2 of 5;Check=1;CheckType=Mod 10 3:1")),
        QStringLiteral("0123"));
    // A bare "QRCode" with no lbk entry turns CR LF into CR.
    EXPECT_EQ(PrepareBarcodeElementText(text, QStringLiteral("QRCode")), QStringLiteral("a\rb"));
}

TEST(BarcodePack, QrCodesDecode)
{
    // The bare name and the tab-separated Type= form must give the same QR code.
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("QRCode"), QStringLiteral("QR-Code:Card 0042")},
        {QStringLiteral("Type=QrCode\tlbk=Lf"), QStringLiteral("QR-Code:Card 0042")},
    };
    for (const auto &[props, expected] : cases) {
        const Result r =
            drawElement(QStringLiteral("Card 0042"), props, QRect(30, 30, 120, 120), QSize(180, 180));
        ASSERT_TRUE(r.drawn) << props.toStdString();
        EXPECT_EQ(decode(r.image), QStringList{expected}) << props.toStdString();
        EXPECT_TRUE(QRect(30, 30, 120, 120).contains(r.inked));
    }
    const Result lines = drawElement(QStringLiteral("Åsa\r\nÖberg"), QStringLiteral("Type=QRCode\tlbk=CrLf"),
                                     QRect(30, 30, 150, 150), QSize(210, 210));
    ASSERT_TRUE(lines.drawn);
    // The symbol holds ISO 8859-1 bytes, as the texts of cards are single-byte texts.
    const auto raw = DecodeWithZbar(lines.image, true);
    ASSERT_EQ(raw.size(), 1);
    EXPECT_EQ(raw.front().data, QStringLiteral("Åsa\r\nÖberg").toLatin1());
    const Result cr = drawElement(QStringLiteral("A\r\nB"), QStringLiteral("QRCode"), QRect(30, 30, 150, 150),
                                  QSize(210, 210));
    EXPECT_EQ(decode(cr.image), QStringList{QStringLiteral("QR-Code:A\rB")});
}

TEST(BarcodePack, QuarterTurnKeepsTheBox)
{
    // Angle 90 on a 100 x 300 box: drawn in 300 x 100, turned into 100 x 300.
    const QRect box(40, 40, 100, 300);
    const Result r = drawElement(QStringLiteral("4006381333931"), QStringLiteral("Type=Code 128\tAngle=90"),
                                 box, QSize(180, 380));
    ASSERT_TRUE(r.drawn);
    EXPECT_TRUE(box.contains(r.inked));
    // A symbol turned a quarter turn is taller than wide.
    EXPECT_GT(r.inked.height(), r.inked.width());
    EXPECT_EQ(decode(r.image), QStringList{QStringLiteral("CODE-128:4006381333931")});
    // Angles that are not quarter turns draw unturned inside the box.
    const Result odd = drawElement(QStringLiteral("42"), QStringLiteral("Type=Code 128\tAngle=45"),
                                   QRect(40, 40, 200, 60), QSize(280, 140));
    ASSERT_TRUE(odd.drawn);
    EXPECT_TRUE(QRect(40, 40, 200, 60).contains(odd.inked));
}

TEST(BarcodePack, LinearSymbologiesDecode)
{
    struct Case
    {
        QString props;
        QString text;
        QString expected;
    };
    // The EAN-128 parentheses mark application identifiers and are not in the data; Code 39 with a
    // Mod 10 2:1 check reads "596", as traced above.
    const QList<Case> cases = {
        // An EAN-13 symbol with a leading 0 is what zbar names UPC-A.
        {QStringLiteral("Type=EAN-13"), QStringLiteral("4711"), QStringLiteral("UPC-A:000000047111")},
        {QStringLiteral("Type=Interleaved 2 of 5"), QStringLiteral("12345"), QStringLiteral("I2/5:012345")},
        {QStringLiteral("Type=Codabar"), QStringLiteral("A12345B"), QStringLiteral("Codabar:A12345B")},
        {QStringLiteral("Type=Code 93"), QStringLiteral("CARD42"), QStringLiteral("CODE-93:CARD42")},
        {QStringLiteral("Type=EAN-128"), QStringLiteral("(01)12345678901231"),
         QStringLiteral("CODE-128:0112345678901231")},
        {QStringLiteral("Type=Code 128;ShowText=1"), QStringLiteral("Card 7"),
         QStringLiteral("CODE-128:Card 7")},
        {QStringLiteral("Type=Code 39;Check=1;CheckType=Mod 10 2:1"), QStringLiteral("59"),
         QStringLiteral("CODE-39:596")},
    };
    for (const Case &c : cases) {
        // Every linear case shares a 400 × 80 box on a canvas with a 30-pixel border.
        const Result r = drawElement(c.text, c.props, QRect(30, 30, 400, 80), QSize(460, 140));
        ASSERT_TRUE(r.drawn) << c.props.toStdString();
        EXPECT_EQ(decode(r.image), QStringList{c.expected}) << c.props.toStdString();
    }
}

TEST(BarcodePack, NothingToDraw)
{
    // Nothing is drawn for empty text, an unknown symbology, or EAN-13 text with a non-digit.
    EXPECT_FALSE(drawElement(QString(), QStringLiteral("QRCode"), QRect(0, 0, 50, 50), QSize(50, 50)).drawn);
    const Result unknown =
        drawElement(QStringLiteral("1"), QStringLiteral("Type=Aztec"), QRect(0, 0, 50, 50), QSize(50, 50));
    EXPECT_FALSE(unknown.drawn);
    EXPECT_TRUE(unknown.inked.isNull());
    EXPECT_FALSE(
        drawElement(QStringLiteral("x"), QStringLiteral("Type=EAN-13"), QRect(0, 0, 50, 50), QSize(50, 50))
            .drawn);
}

TEST(BarcodePack, WhiteStaysTransparentAndEmptyBoxMeansTheDevice)
{
    const Result r = drawElement(QStringLiteral("ID"), QStringLiteral("QRCode"), QRect(10, 10, 60, 200),
                                 QSize(80, 220), QColor(200, 0, 0));
    ASSERT_TRUE(r.drawn);
    // (40, 190) lies in the box but below the 60-pixel-wide QR symbol; staying red shows the
    // element paints only dark modules, never a white background.
    EXPECT_EQ(r.image.pixelColor(40, 190), QColor(200, 0, 0));
    // An empty box makes the element use the whole 90 × 90 image.
    const Result whole = drawElement(QStringLiteral("ID"), QStringLiteral("QRCode"), QRect(), QSize(90, 90));
    ASSERT_TRUE(whole.drawn);
    EXPECT_TRUE(whole.inked.width() > 40);
}

TEST(BarcodePack, ShowTextAddsTheCaption)
{
    const QRect box(20, 20, 300, 90);
    const Result bare =
        drawElement(QStringLiteral("Card 7"), QStringLiteral("Type=Code 128"), box, QSize(340, 130));
    const Result shown = drawElement(QStringLiteral("Card 7"), QStringLiteral("Type=Code 128;ShowText=1"),
                                     box, QSize(340, 130));
    ASSERT_TRUE(bare.drawn && shown.drawn);
    // Without a caption the bars fill the height; with one they stop above the text.
    auto barColumnHeight = [](const Result &r) {
        // Counts dark pixels in the leftmost inked column, which runs through a bar.
        const int x = r.inked.left();
        int inked = 0;
        for (int y = 0; y < r.image.height(); ++y)
            inked += qGray(r.image.pixel(x, y)) < 60;
        return inked;
    };
    // With no caption the bar spans the full 90-pixel box height.
    EXPECT_EQ(barColumnHeight(bare), 90);
    EXPECT_LT(barColumnHeight(shown), 90);
    // The caption must change the image, not only shorten the bars.
    EXPECT_NE(bare.image, shown.image);
}
