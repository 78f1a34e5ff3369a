/*
 * Pins the conversions between pixels, millimetres and points, and the texts used to describe and
 * paint objects in the object list. The expected numbers give four pixels per millimetre at zoom 1
 * and three points per four pixels, with halves rounded to the even neighbour. The Swedish format
 * is pinned so that parsed and written text use the decimal comma.
 */
#include "foundation/format_settings.h"
#include "layout/layout_units.h"

#include <gtest/gtest.h>

using namespace vantix;
using namespace vantix::layout;

TEST(Units, PixelsMillimetresPoints)
{
    ScopedFormat pin(FormatSettings::Swedish());
    // 200 pixels at zoom 1 are 50 mm, so one millimetre is four pixels; at zoom 2 the same pixels
    // are half as many millimetres.
    EXPECT_EQ(PixelsToMm(200, 1.0), "50,00");
    EXPECT_EQ(PixelsToMm(200, 2.0), "25,00");
    EXPECT_EQ(PixelsToMm(-3, 1.0), "-0,75");
    for (const char *mm : {"12,5", "12.5"})
        EXPECT_EQ(MmToPixels(mm, 1.0).value, 50) << mm;
    EXPECT_EQ(MmToPixels("12,5", 2.0).value, 100);
    // Halves go to the even neighbour.
    EXPECT_EQ(MmToPixels("0,125", 1.0).value, 0);
    EXPECT_EQ(MmToPixels("0,375", 1.0).value, 2);
    EXPECT_EQ(MmToPixels(",5", 1.0).value, 2);
    // Empty text, letters and a second separator each fail.
    for (const char *bad : {"", "abc", "1,2,3"})
        EXPECT_FALSE(MmToPixels(bad, 1.0).ok) << bad;
    // 2,75 mm times four is 11 pixels. Text that does not parse gives 0 instead of a failure flag.
    EXPECT_EQ(MmToPixelsAtFullSize("2,75"), 11);
    EXPECT_EQ(MmToPixelsAtFullSize("x"), 0);
    // Font heights are negative pixel heights: 11 pixels times 3/4 is 8,25, which rounds to 8
    // points.
    EXPECT_EQ(FontHeightToPoints(-11), 8);
    EXPECT_EQ(FontHeightToPoints(-14), 10); // 10,5 to even
    // 2,75 mm is 11 pixels, or 8,25 points. A zero size gives empty text.
    EXPECT_EQ(MmToPointsText("2,75"), "8,25");
    EXPECT_EQ(MmToPointsText("0"), "");
    // 2 pixels is 0,5 mm, written without the leading zero.
    EXPECT_EQ(PixelsToMmText("2"), ",5");
    EXPECT_EQ(MmToPixelsText("2.5"), "10");
    // 16 pixels times 3/4 is 12 points, and 9 points times 4/3 is 12 pixels.
    EXPECT_EQ(PixelsToPointsText("16"), "12");
    EXPECT_EQ(PointsToPixelsText("9"), "12");
    // The second pin overrides the first for the rest of the test, so 201 pixels are written as
    // 50.25 with a point.
    ScopedFormat us(FormatSettings::EnglishUS());
    EXPECT_EQ(PixelsToMm(201, 1.0), "50.25");
}

TEST(Units, ObjectDescriptions)
{
    ScopedFormat pin(FormatSettings::Swedish());
    ObjectDescriptionInput image;
    image.kind = KindFixedImage;
    image.toolHint = DefaultToolHint(KindFixedImage);
    image.record = "rat1\tfln/x/logo.jpg\t";
    // A 600 pixel wide picture over a 50 mm box is 600 / (50 / 25.4), about 304.8, shown as 305
    // dpi.
    image.pictureSize = QSize(600, 300);
    image.boxWidthPixels = 200; // 50 mm at zoom 1
    image.transparent = true;
    EXPECT_EQ(DescribeLayoutObject(image),
              "[ Fast bild ] /x/logo.jpg (600x300) (305 dpi) Propotionel Transparent ");
    // Without a picture size the text shows (0x0) and no dpi. With "rat0" and no transparency, no
    // trailing words follow.
    image.pictureSize = QSize();
    image.record = "rat0\tflnx.jpg\t";
    image.transparent = false;
    EXPECT_EQ(DescribeLayoutObject(image), "[ Fast bild ] x.jpg (0x0) ");
    // The object text of an image is the file name from its "fln" item.
    EXPECT_EQ(GetObjectText(image), "x.jpg");

    ObjectDescriptionInput barcode;
    barcode.kind = KindBarcode;
    barcode.toolHint = DefaultToolHint(KindBarcode);
    // The barcode type comes from the "btp" item and its value from the "tdt" item.
    barcode.record = "btpcode39\ttdt1234\t";
    EXPECT_EQ(DescribeLayoutObject(barcode), "[ Streckkod ] Type code39  Value 1234  ");
    EXPECT_EQ(GetObjectText(barcode), "1234");

    ObjectDescriptionInput label;
    label.isLabel = true;
    label.kind = KindText;
    label.toolHint = DefaultToolHint(KindText);
    label.fontName = "Arial";
    // A label's "fsz" size in millimetres is shown in points, as MmToPointsText gives them: 2,75
    // mm is 8,25.
    label.record = "fsz2,75\t";
    label.text = "Hej";
    EXPECT_EQ(DescribeLayoutObject(label), "[ Fast text ] Arial 8,25");
    // Without "fsz", the pixel font height is used: 16 pixels is 12 points.
    label.record.clear();
    label.fontPixelHeight = -16;
    EXPECT_EQ(DescribeLayoutObject(label), "[ Fast text ] Arial 12");
    // Kind 0 drops the bracketed tag and leaves only the font and size.
    label.kind = 0;
    EXPECT_EQ(DescribeLayoutObject(label), "Arial 12");
    EXPECT_EQ(GetObjectText(label), "Hej");

    ObjectDescriptionInput card;
    card.kind = KindCardObject;
    card.toolHint = DefaultToolHint(KindCardObject);
    card.record = "b";
    EXPECT_EQ(DescribeLayoutObject(card), "[ Kortobjekt ] Baksida");

    ObjectDescriptionInput field;
    field.kind = KindDataField;
    field.toolHint = DefaultToolHint(KindDataField);
    // The field reference from the "dat" item is shown in parentheses before the font name and
    // point size.
    field.record = "datNamn[DB]\t";
    field.fontName = "MS Sans Serif";
    field.fontPixelHeight = -11;
    EXPECT_EQ(DescribeLayoutObject(field), QString::fromUtf8("[ Data fält ] (Namn[DB])MS Sans Serif 8"));

    ObjectDescriptionInput shape;
    shape.kind = KindShape;
    shape.toolHint = DefaultToolHint(KindShape);
    EXPECT_EQ(DescribeLayoutObject(shape), "[ Figur ] ");
    // A kind the descriptions do not know gives empty text.
    shape.kind = 999;
    EXPECT_EQ(DescribeLayoutObject(shape), "");
    EXPECT_TRUE(IsListedObjectKind(141));
    EXPECT_FALSE(IsListedObjectKind(198));
}

TEST(Units, ObjectListItemPainting)
{
    QImage image(200, 20, QImage::Format_RGB32);
    // Each paint starts from an all-black image and draws with a black pen over a white fill, so
    // dark pixels in the text area come only from the text.
    const auto paint = [&](int kind) {
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.setPen(Qt::black);
        PaintObjectListItem(painter, image.rect(), "XXXXXXXX", kind, Qt::white);
    };
    const auto darkInText = [&] {
        // Counts pixels darker than mid-grey in the text area, x from 22 to 158 and y from 4 to
        // 18.
        int dark = 0;
        for (int y = 4; y < 19; ++y)
            for (int x = 22; x < 159; ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        return dark;
    };
    paint(KindText);
    EXPECT_EQ(image.pixel(1, 10), qRgb(0, 0, 0)) << "left margin untouched";
    EXPECT_EQ(image.pixel(160, 10), qRgb(0, 0, 0)) << "right 41 pixels untouched";
    EXPECT_EQ(image.pixel(10, 10), qRgb(255, 255, 255));
    EXPECT_GT(darkInText(), 0);
    paint(999);
    // The image starts black, so a zero count shows the area was still filled light but no text
    // was drawn for the unlisted kind.
    EXPECT_EQ(darkInText(), 0) << "unlisted kinds stay empty";
}
