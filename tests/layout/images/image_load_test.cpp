/*
 * Tests picture loading, type sniffing, JPEG streams, saving and fitting. Pictures are built in
 * memory by Pattern and encoded with QImageWriter in a chosen format. They are written to a
 * temporary folder under names that may or may not match their content, then loaded back and
 * compared per channel, with a tolerance where lossy JPEG is involved. Other tests check signature
 * detection from bytes, streams and files, metafile loading and rendering, JPEG encoding and
 * decoding on buffers, which extensions can be saved, and the rectangle a picture gets when fitted
 * into a box.
 */
#include "layout/images/image_fit.h"
#include "layout/images/image_holder.h"
#include "layout/images/image_load.h"
#include "layout/images/image_save.h"
#include "tests/common/temp_dir.h"
#include "tests/layout/metafile_bytes.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <gtest/gtest.h>

using namespace vantix::layout;
using vantix::test::TempDir;

namespace {

// A white picture whose top-left quarter is red 200, giving a known colour at opposite corners.
QImage Pattern(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(255, 255, 255));
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w / 2; ++x)
            image.setPixel(x, y, qRgb(200, 0, 0));
    return image;
}

QByteArray Encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // A failed encode is reported as a test failure, but the bytes written so far are still
    // returned.
    EXPECT_TRUE(writer.write(image)) << format;
    return bytes;
}

bool Near(QRgb a, QRgb b, int tolerance)
{
    // Each colour channel must be within tolerance; alpha is not compared.
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

} // namespace

TEST(ImageType, SignatureTable)
{
    struct Row
    {
        QByteArray head;
        QString type;
    };
    const Row rows[] = {
        {QByteArray("BM\x36\x00", 4), "bmp"},
        {QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10), "jpg"},
        {QByteArray("\xFF\xD8\xFF\xE1\x00\x10"
                    "Exif",
                    10),
         ""}, // EXIF header is not recognised
        {QByteArray("\xD7\xCD\xC6\x9A\x00\x00\x01\x02", 8), "wmf"},
        {QByteArray("\x01\x00\x00\x00\x58\x00\x00\x00", 8), "emf"},
        {QByteArray("\x01\x00\x00\x00\x6C\x00\x00\x00", 8), ""}, // header record not 88 bytes
        {"%PDF-1.4", "pdf"},
        {QByteArray("II*\x00\x08\x00", 6), "tif"},
        {QByteArray("MM\x00*\x00\x08", 6), "tif"},
        {QByteArray("\x89PNG\r\n\x1A\n", 8), ""},
        {"", ""},
    };
    TempDir dir;
    for (const Row &row : rows) {
        // Each signature is checked on raw bytes, on a stream and on a file.
        EXPECT_EQ(GetBytesImageType(row.head), row.type) << row.head.toHex().constData();
        QByteArray bytes = row.head;
        QBuffer stream(&bytes);
        stream.open(QIODevice::ReadOnly);
        // The stream starts at position 3 to show that the type is read from the start, and the
        // position must be back at 0 afterwards.
        stream.seek(3);
        EXPECT_EQ(GetStreamImageType(stream), row.type);
        EXPECT_EQ(stream.pos(), 0);
        // Files do not report metafiles.
        const QString path = dir.write("sniff.bin", row.head);
        // From files, metafile signatures are expected to give an empty type.
        const QString fileType = (row.type == "wmf" || row.type == "emf") ? QString() : row.type;
        EXPECT_EQ(GetFileImageType(path), fileType) << row.head.toHex().constData();
    }
    EXPECT_EQ(GetFileImageType(dir.filePath("missing.bin")), "");
}

TEST(LoadPicture, ByExtensionAndSecondTryByContent)
{
    TempDir dir;
    const QImage source = Pattern(40, 30);
    struct Row
    {
        const char *name;
        const char *format;
        bool loads;
    };
    // Loading goes by extension first, then by content. A PNG named .jpg fails because the sniffer
    // gives an empty type for PNG, as the signature test shows.
    const Row rows[] = {
        {"a.png", "png", true},     {"b.bmp", "bmp", true},      {"c.jpg", "jpeg", true},
        {"d.JPG", "jpeg", true},    {"photo.bmp", "jpeg", true}, // JPEG named .bmp: by content
        {"e.jpg", "bmp", true},                                  // bitmap named .jpg: by content
        {"logo.jpg", "png", false},                              // PNG named .jpg: no signature matches
        {"f.xyz", "bmp", true},                                  // unknown extension, bitmap content
    };
    for (const Row &row : rows) {
        const QString path = dir.write(row.name, Encoded(source, row.format));
        QImage bitmap;
        EXPECT_EQ(LoadPictureFileToBitmap(path, bitmap), row.loads) << row.name;
        if (!row.loads)
            continue;
        ASSERT_EQ(bitmap.size(), QSize(40, 30)) << row.name;
        EXPECT_EQ(bitmap.format(), kBitmapFormat);
        // JPEG is lossy, so colours are checked within 12 per channel.
        EXPECT_TRUE(Near(bitmap.pixel(5, 5), qRgb(200, 0, 0), 12)) << row.name;
        EXPECT_TRUE(Near(bitmap.pixel(35, 25), qRgb(255, 255, 255), 12)) << row.name;
    }
}

TEST(LoadPicture, FailuresGiveFalse)
{
    TempDir dir;
    QImage bitmap;
    EXPECT_FALSE(LoadPictureFileToBitmap(dir.filePath("none.png"), bitmap));
    // Damaged JPEG: content matches the extension, no second try.
    QByteArray damaged = Encoded(Pattern(20, 20), "jpeg").left(20);
    EXPECT_FALSE(LoadPictureFileToBitmap(dir.write("broken.jpg", damaged), bitmap));
    // A PDF is sniffed but never loaded.
    EXPECT_FALSE(LoadPictureFileToBitmap(dir.write("doc.png", "%PDF-1.4\n"), bitmap));
    EXPECT_TRUE(bitmap.isNull());
}

TEST(LoadPicture, JpegReportsProgressAndPngAlphaLiesOverWhite)
{
    TempDir dir;
    std::vector<int> seen;
    QImage bitmap;
    ASSERT_TRUE(LoadPictureFileToBitmap(dir.write("p.jpg", Encoded(Pattern(8, 8), "jpeg")), bitmap,
                                        [&](std::uint8_t p) { seen.push_back(p); }));
    // JPEG loading reports progress 0 and 100; PNG loading reports none.
    EXPECT_EQ(seen, (std::vector<int>{0, 100}));
    seen.clear();
    QImage alpha(4, 4, QImage::Format_ARGB32);
    alpha.fill(qRgba(0, 0, 0, 0));
    alpha.setPixel(0, 0, qRgba(0, 0, 255, 255));
    ASSERT_TRUE(LoadPictureFileToBitmap(dir.write("t.png", Encoded(alpha, "png")), bitmap,
                                        [&](std::uint8_t p) { seen.push_back(p); }));
    EXPECT_TRUE(seen.empty());
    // Transparent PNG pixels come out white, while opaque ones keep their colour.
    EXPECT_EQ(bitmap.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(bitmap.pixel(3, 3), qRgb(255, 255, 255));
}

TEST(LoadPicture, MetafilesBecomeBitmapsOfTheirOwnSize)
{
    TempDir dir;
    QImage bitmap;
    ASSERT_TRUE(LoadPictureFileToBitmap(dir.write("logo.emf", vantix::test::MakeEmf(96, 48, qRgb(0, 0, 255))),
                                        bitmap));
    // A metafile is rendered to a bitmap of its own stated size.
    EXPECT_EQ(bitmap.size(), QSize(96, 48));
    EXPECT_EQ(bitmap.format(), kBitmapFormat);
    EXPECT_TRUE(Near(bitmap.pixel(48, 24), qRgb(0, 0, 255), 8));

    ASSERT_TRUE(LoadPictureFileToBitmap(
        dir.write("logo.WMF", vantix::test::MakePlaceableWmf(64, 32, qRgb(0, 160, 0))), bitmap));
    EXPECT_EQ(bitmap.size(), QSize(64, 32));
    EXPECT_TRUE(Near(bitmap.pixel(32, 16), qRgb(0, 160, 0), 8));

    // Garbage with a metafile extension is rejected.
    EXPECT_FALSE(LoadPictureFileToBitmap(dir.write("bad.emf", QByteArray(200, 'x')), bitmap));
}

TEST(LoadPicture, KeepMetafileAndIntoHolder)
{
    TempDir dir;
    BasicImageHolder holder(QRect(0, 0, 50, 50));
    ASSERT_TRUE(LoadImageFileKeepMetafile(
        holder, dir.write("v.emf", vantix::test::MakeEmf(96, 96, qRgb(255, 0, 0)))));
    // The metafile is kept as a metafile, while a PNG loaded the same way becomes a bitmap.
    EXPECT_EQ(holder.picture().kind(), GraphicKind::Metafile);
    ASSERT_TRUE(LoadImageFileKeepMetafile(holder, dir.write("v.png", Encoded(Pattern(10, 10), "png"))));
    EXPECT_EQ(holder.picture().kind(), GraphicKind::Bitmap);
    EXPECT_FALSE(LoadImageFileKeepMetafile(holder, dir.write("w.wmf", "nothing")));
    EXPECT_FALSE(LoadImageFileIntoImage(holder, dir.filePath("absent.jpg")));

    Graphic picture = Graphic::FromBitmap(Pattern(3, 3));
    // A failed load leaves the picture unchanged; a successful one replaces it, giving the file's
    // 7 by 5 size.
    LoadImageFileIntoPicture(picture, dir.filePath("absent.jpg"));
    EXPECT_EQ(picture.size(), QSize(3, 3));
    LoadImageFileIntoPicture(picture, dir.write("x.bmp", Encoded(Pattern(7, 5), "bmp")));
    EXPECT_EQ(picture.size(), QSize(7, 5));
}

TEST(JpegStream, EncodeGivesStreamSizeRewindsAndDecodes)
{
    QBuffer stream;
    // The returned size equals the buffer's size, and the buffer is rewound so it can be read at
    // once.
    const qint64 size = EncodeBitmapAsJpeg(Pattern(32, 32), 70, stream);
    EXPECT_GT(size, 0);
    EXPECT_EQ(size, stream.size());
    EXPECT_EQ(stream.pos(), 0);
    EXPECT_EQ(GetStreamImageType(stream), "jpg");
    QImage decoded;
    // Decoding returns the number of bytes it consumed, here the whole stream.
    EXPECT_EQ(DecodeJpegToBitmap(decoded, stream), size);
    EXPECT_EQ(decoded.size(), QSize(32, 32));

    QBuffer small;
    QBuffer large;
    // Lower quality gives a smaller stream for the same picture.
    EXPECT_LT(EncodeBitmapAsJpeg(Pattern(64, 64), 5, small), EncodeBitmapAsJpeg(Pattern(64, 64), 100, large));

    QImage untouched = Pattern(2, 2);
    QBuffer junk;
    junk.open(QIODevice::ReadWrite);
    junk.write("not a jpeg at all");
    // Bad or empty input returns 0 and leaves the target image as it was.
    EXPECT_EQ(DecodeJpegToBitmap(untouched, junk), 0);
    EXPECT_EQ(untouched.size(), QSize(2, 2));
    QBuffer empty;
    EXPECT_EQ(DecodeJpegToBitmap(untouched, empty), 0);

    QBuffer none;
    // A null graphic and a missing file encode nothing; a readable PNG then encodes into the same
    // buffer.
    EXPECT_EQ(EncodePictureAsJpeg(Graphic(), 70, none), 0);
    TempDir dir;
    EXPECT_EQ(EncodeImageFileAsJpeg(dir.filePath("nothing.png"), 70, none), 0);
    EXPECT_GT(EncodeImageFileAsJpeg(dir.write("y.png", Encoded(Pattern(9, 9), "png")), 70, none), 0);
}

TEST(SaveGraphic, OnlyJpgAndBmpAreWritten)
{
    TempDir dir;
    const Graphic g = Graphic::FromBitmap(Pattern(20, 10));
    struct Row
    {
        const char *name;
        bool written;
        const char *type;
    };
    // Only .jpg and .bmp, in either letter case, are written; .jpeg, .png and a bare name are
    // refused and no file appears.
    const Row rows[] = {{"a.jpg", true, "jpg"}, {"b.JPG", true, "jpg"}, {"c.bmp", true, "bmp"},
                        {"d.jpeg", false, ""},  {"e.png", false, ""},   {"f", false, ""}};
    for (const Row &row : rows) {
        EXPECT_EQ(SaveGraphicToFile(g, dir.filePath(row.name), 70), row.written) << row.name;
        EXPECT_EQ(QFile::exists(dir.filePath(row.name)), row.written) << row.name;
        if (row.written) {
            EXPECT_EQ(GetFileImageType(dir.filePath(row.name)), row.type);
        }
    }
    // A saved bitmap holds 24 bits per pixel.
    const QByteArray bmp = dir.read("c.bmp");
    ASSERT_GT(bmp.size(), 30);
    // In the BMP header, the bits-per-pixel field lies at byte offset 28.
    EXPECT_EQ(quint8(bmp[28]), 24);
    EXPECT_FALSE(SaveGraphicToFile(Graphic(), dir.filePath("g.bmp"), 70));

    BasicImageHolder holder;
    EXPECT_FALSE(SaveImageToFile(nullptr, dir.filePath("h.bmp"), 70));
    holder.setPicture(Graphic::FromJpeg(Pattern(4, 4)));
    // A picture of JPEG kind is refused; the bitmap one below is saved.
    EXPECT_FALSE(SaveImageToFile(&holder, dir.filePath("h.bmp"), 70));
    holder.setPicture(g);
    EXPECT_TRUE(SaveImageToFile(&holder, dir.filePath("h.bmp"), 70));
}

TEST(FitGraphic, WiderAndTallerPictures)
{
    struct Row
    {
        QSize graphic, box;
        bool centre;
        QRect expected;
    };
    // 400 by 300 in 200 by 200 scales by 0.5 to 200 by 150, centred at y = (200 - 150) / 2 = 25.
    // 100 by 300 in 101 by 100 gives width 33 at x = (101 - 33) / 2 = 34. A box of zero width
    // gives an empty rectangle.
    const Row rows[] = {
        {{400, 300}, {200, 200}, true, {0, 25, 200, 150}}, {{400, 300}, {200, 200}, false, {0, 0, 200, 150}},
        {{300, 400}, {200, 200}, true, {25, 0, 150, 200}}, {{100, 100}, {200, 100}, true, {50, 0, 100, 100}},
        {{301, 100}, {100, 100}, true, {0, 33, 100, 33}}, // 33.22 rounds down, (100-33)/2 truncates
        {{100, 300}, {101, 100}, true, {34, 0, 33, 100}},  {{10, 10}, {0, 10}, true, {}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(FitGraphicRect(row.graphic, row.box, row.centre), row.expected)
            << row.graphic.width() << "x" << row.graphic.height();

    QImage bitmap(200, 200, QImage::Format_RGB32);
    bitmap.fill(Qt::black);
    QImage red(400, 300, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    // The picture fills rows 25 to 174, and the margins above and below take the given blue.
    DrawGraphicFitted(Graphic::FromBitmap(red), bitmap, true, QColor(0, 0, 255));
    EXPECT_EQ(bitmap.pixel(100, 10), qRgb(0, 0, 255));
    EXPECT_EQ(bitmap.pixel(100, 30), qRgb(255, 0, 0));
    EXPECT_EQ(bitmap.pixel(100, 180), qRgb(0, 0, 255));

    bitmap.fill(Qt::black);
    int w = 0;
    int h = 0;
    // When not centred, the picture lands at the top and its fitted size comes back through w and
    // h; the rest of the bitmap stays black.
    DrawGraphicFittedGetSize(Graphic::FromBitmap(red), bitmap, false, w, h);
    EXPECT_EQ(QSize(w, h), QSize(200, 150));
    EXPECT_EQ(bitmap.pixel(100, 10), qRgb(255, 0, 0));
    EXPECT_EQ(bitmap.pixel(100, 180), qRgb(0, 0, 0)); // not filled
}

TEST(StandardColours, IndexAndScreenCount)
{
    // Colours are looked up by value in the standard table, giving white 15 and black 0; a colour
    // not in the table gives -1.
    EXPECT_EQ(IndexOfStandardColor(0xFFFFFF), 15);
    EXPECT_EQ(IndexOfStandardColor(0x000000), 0);
    EXPECT_EQ(IndexOfStandardColor(0x0000FF), 9); // red, stored with red in the low byte
    EXPECT_EQ(IndexOfStandardColor(0x123456), -1);
    const std::int64_t count = GetScreenColourCount();
    // Only a lower bound is checked, since the count depends on the screen.
    EXPECT_TRUE(count >= 1);
}

TEST(Palette, OptimisedPictureKeepsSizeAndColours)
{
    BasicImageHolder holder;
    holder.setPicture(Graphic::FromBitmap(Pattern(16, 16)));
    // Palette optimisation must keep the size and both colours of the pattern.
    OptimizeImagePalette(holder);
    EXPECT_EQ(holder.picture().size(), QSize(16, 16));
    EXPECT_EQ(holder.picture().image().pixel(1, 1), qRgb(200, 0, 0));
    EXPECT_EQ(holder.picture().image().pixel(15, 15), qRgb(255, 255, 255));
}

TEST(LoadPicture, AnyReadableFormatByContent)
{
    TempDir dir;
    QImage bitmap;
    // This loader goes by content alone, so a PNG named .dat loads.
    ASSERT_TRUE(LoadImageFileWithGdiPlus(dir.write("scan.dat", Encoded(Pattern(12, 6), "png")), bitmap));
    EXPECT_EQ(bitmap.size(), QSize(12, 6));
    EXPECT_EQ(bitmap.format(), kBitmapFormat);
    EXPECT_FALSE(LoadImageFileWithGdiPlus(dir.write("notes.txt", "plain text"), bitmap));
    EXPECT_FALSE(LoadImageFileWithGdiPlus(dir.filePath("missing.tif"), bitmap));
}

TEST(MetafileDrawing, VectorsScaleToTheTarget)
{
    for (const QByteArray &bytes : {vantix::test::MakeEmf(48, 24, qRgb(200, 0, 0)),
                                    vantix::test::MakePlaceableWmf(48, 24, qRgb(200, 0, 0))}) {
        const auto metafile = Metafile::FromBytes(bytes);
        ASSERT_TRUE(metafile);
        EXPECT_EQ(metafile->size(), QSize(48, 24));
        QImage canvas(200, 100, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter p(&canvas);
        // Scaling by 2 and rendering into (2, 2, 96, 48) covers device pixels 4 to 196 across and
        // 4 to 100 down, so (190, 50) is filled and (1, 1) is not.
        p.scale(2, 2);
        EXPECT_TRUE(metafile->render(p, QRectF(2, 2, 96, 48)));
        p.end();
        EXPECT_TRUE(Near(canvas.pixel(100, 50), qRgb(200, 0, 0), 8));
        EXPECT_TRUE(Near(canvas.pixel(190, 50), qRgb(200, 0, 0), 8));
        EXPECT_EQ(canvas.pixel(1, 1), qRgb(255, 255, 255));
    }
    // Four bytes on their own are refused as a metafile.
    EXPECT_FALSE(Metafile::FromBytes(QByteArray("\x01\x00\x00\x00", 4)));
}
