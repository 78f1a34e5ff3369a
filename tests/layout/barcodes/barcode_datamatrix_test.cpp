/*
 * Tests the DataMatrix drawer and its size helpers. DataMatrixSymbolSize picks the smallest square
 * size for a text and mode. DataMatrixSizeIndex numbers the ECC200 sizes. Drawn symbols are read
 * back with libdmtx and must equal the text in its ANSI form. draw() paints into a white canvas
 * with a margin and records the bounding box of dark pixels, so tests can check where the symbol
 * lands and that failed draws leave the canvas white.
 */
#include "foundation/text/ansi_codec.h"
#include "layout/barcodes/datamatrix.h"
#include "tests/layout/barcode_decode.h"

#include <gtest/gtest.h>

using namespace vantix::layout;
using vantix::layout::testing::DecodeDataMatrix;

namespace {

struct Drawn
{
    // DrawDataMatrix's return: 0 when a symbol was drawn, -1 when nothing was.
    int result;
    QImage image;
    QRect inked; // bounding box of the black pixels
};

Drawn draw(const QString &text, int rows, int columns, int width, int height, int margin = 20)
{
    QImage image(width + 2 * margin, height + 2 * margin, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The symbol box starts at (margin, margin); inked and image are filled in after painting.
    Drawn drawn{DrawDataMatrix(text, painter, rows, columns, margin, margin, width, height), {}, {}};
    // The painter is ended before the pixels are read, so all drawing has reached the image.
    painter.end();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                drawn.inked |= QRect(x, y, 1, 1);
    drawn.image = image;
    return drawn;
}

} // namespace

TEST(DataMatrix, SymbolSizeTable)
{
    struct Case
    {
        QString text;
        // Goes in through rows; a positive value means automatic or a mode such as alphanumeric or
        // numeric.
        int mode;
        bool found;
        int size;
    };
    // Capacity edges: 24 digits fit 16 × 16 and 25 need 18. Mixed case ("AbC") and accented
    // letters need 12 while one case alone fits 10. At 144 × 144 the limits are 3116 digits, 2335
    // capitals, and 1555 lower-case letters plus one capital.
    const QList<Case> cases = {
        {QString(24, QLatin1Char('1')), kDataMatrixAuto, true, 16},
        {QString(25, QLatin1Char('1')), kDataMatrixAuto, true, 18},
        {QStringLiteral("ABC"), kDataMatrixAuto, true, 10},
        {QStringLiteral("abc"), kDataMatrixAuto, true, 10},
        {QStringLiteral("AbC"), kDataMatrixAuto, true, 12},
        {QStringLiteral("ÅÄÖ"), kDataMatrixAuto, true, 12},
        {QStringLiteral("12"), kDataMatrixAlphanumeric, true, 10},
        {QStringLiteral("1234"), kDataMatrixAlphanumeric, true, 12},
        {QStringLiteral("AbCdEfG"), kDataMatrixNumeric, true, 12},
        {QString(3116, QLatin1Char('9')), kDataMatrixAuto, true, 144},
        {QString(3117, QLatin1Char('9')), kDataMatrixAuto, false, 0},
        {QString(2335, QLatin1Char('A')), kDataMatrixAuto, true, 144},
        {QString(2336, QLatin1Char('A')), kDataMatrixAuto, false, 0},
        {QString(1556, QLatin1Char('a')) + QStringLiteral("B"), kDataMatrixAuto, false, 0},
        {QString(1555, QLatin1Char('a')) + QStringLiteral("B"), kDataMatrixAuto, true, 144},
    };
    for (const Case &c : cases) {
        // rows carries the mode in and the size out; columns starts at -7 so the test can see it
        // is left untouched when no size fits.
        int rows = c.mode, columns = -7;
        EXPECT_EQ(DataMatrixSymbolSize(c.text, rows, columns), c.found) << c.text.left(20).toStdString();
        // On failure rows keeps the mode it was given.
        EXPECT_EQ(rows, c.found ? c.size : c.mode) << c.text.left(20).toStdString();
        EXPECT_EQ(columns, c.found ? c.size : -7) << c.text.left(20).toStdString();
    }
}

TEST(DataMatrix, SizeIndexesAndMarkers)
{
    // Square sizes get indexes 1 to 24 and rectangles follow from 25; 18 × 8 (rows and columns
    // swapped) and 11 × 11 are not ECC200 sizes and give 0.
    EXPECT_EQ(DataMatrixSizeIndex(10, 10), 1);
    EXPECT_EQ(DataMatrixSizeIndex(144, 144), 24);
    EXPECT_EQ(DataMatrixSizeIndex(8, 18), 25);
    EXPECT_EQ(DataMatrixSizeIndex(16, 48), 30);
    EXPECT_EQ(DataMatrixSizeIndex(18, 8), 0);
    EXPECT_EQ(DataMatrixSizeIndex(11, 11), 0);
    EXPECT_FALSE(FindDataMatrixDll().isEmpty());
    // '~' is still 7-bit text; 'é' is not.
    EXPECT_TRUE(IsSevenBitText(QStringLiteral("abc~")));
    EXPECT_FALSE(IsSevenBitText(QStringLiteral("abcé")));
}

TEST(DataMatrix, BlankOrUnfitTextsDrawNothing)
{
    // An empty text and one of spaces only both return -1 and leave no ink.
    for (const QString &text : {QString(), QStringLiteral("   ")}) {
        const Drawn d = draw(text, 0, 0, 100, 100);
        EXPECT_EQ(d.result, -1);
        EXPECT_TRUE(d.inked.isNull());
    }
    // 1600 lower-case letters plus a capital exceed even 144 × 144.
    EXPECT_EQ(draw(QString(1600, QLatin1Char('a')) + QStringLiteral("B"), 0, 0, 100, 100).result, -1);
    // Too long for the size asked, and a size ECC200 lacks.
    EXPECT_EQ(draw(QStringLiteral("more than three"), 10, 10, 100, 100).result, -1);
    EXPECT_EQ(draw(QStringLiteral("x"), 11, 11, 100, 100).result, -1);
}

TEST(DataMatrix, AutomaticSizeGrowsWhenTheTableIsTooOptimistic)
{
    // For 16 '!' the table answers 16 × 16, yet drawing at that fixed size fails; the automatic
    // draw must move on to a larger size and still decode.
    const QString text(16, QLatin1Char('!'));
    int rows = kDataMatrixAuto, columns = 0;
    ASSERT_TRUE(DataMatrixSymbolSize(text, rows, columns));
    EXPECT_EQ(rows, 16);
    EXPECT_EQ(draw(text, 16, 16, 100, 100).result, -1);
    const Drawn d = draw(text, 0, 0, 100, 100);
    ASSERT_EQ(d.result, 0);
    EXPECT_EQ(DecodeDataMatrix(d.image), text.toLatin1());
}

TEST(DataMatrix, DrawnSymbolsDecode)
{
    struct Case
    {
        QString text;
        int rows, columns;
    };
    const QList<Case> cases = {
        {QStringLiteral("123456789012"), 0, 0},
        {QStringLiteral("CARD 0042"), 0, 0},
        {QStringLiteral("Vantix card, Åsa Öberg"), 0, 0},
        {QStringLiteral("!!!!!!!!!!!!!!!!"), 0, 0}, // the alphanumeric table's size is too small here
        {QStringLiteral("ID 7"), 16, 16},
        {QStringLiteral("12345"), 8, 18}, // written "18 x 8" in the editor
        {QStringLiteral("CARD-0042"), 12, 26},
        {QString(200, QLatin1Char('7')), 0, 0},
    };
    for (const Case &c : cases) {
        const Drawn d = draw(c.text, c.rows, c.columns, 240, 240);
        ASSERT_EQ(d.result, 0) << c.text.toStdString();
        // The decoder returns bytes, so the expected data is the text converted with ToAnsi,
        // including Å and Ö.
        EXPECT_EQ(DecodeDataMatrix(d.image), vantix::ToAnsi(c.text)) << c.text.toStdString();
        // The whole symbol stays inside the 240 × 240 box placed at the 20-pixel margin.
        EXPECT_TRUE(QRect(20, 20, 240, 240).contains(d.inked));
        if (c.columns > c.rows) {
            // A rectangular symbol lies wider than high.
            EXPECT_GT(d.inked.width(), 2 * d.inked.height()) << c.text.toStdString();
        }
    }
}

TEST(DataMatrix, WidthAndHeightDefaultToTheSymbolSize)
{
    // 12 x 12 modules at one pixel each, from (20, 20).
    const Drawn d = draw(QStringLiteral("ABCDE"), 12, 12, 0, 0);
    ASSERT_EQ(d.result, 0);
    EXPECT_EQ(d.inked, QRect(20, 20, 12, 12));
    // Rows run down and columns across, so 8 × 18 inks 18 pixels wide and 8 high.
    const Drawn rect = draw(QStringLiteral("12"), 8, 18, 0, 0);
    ASSERT_EQ(rect.result, 0);
    EXPECT_EQ(rect.inked, QRect(20, 20, 18, 8));
}
