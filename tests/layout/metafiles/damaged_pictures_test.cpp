#include "foundation/messages/message_sink.h"
#include "layout/images/graphic.h"
#include "layout/images/image_load.h"
#include "layout/metafiles/metafile.h"
#include "layout/metafiles/metafile_check.h"
#include "layout/images/picture_limits.h"
#include "tests/common/resource_use.h"
#include "tests/common/temp_dir.h"
#include "tests/layout/metafile_bytes.h"

#include <QBuffer>
#include <QDataStream>
#include <QElapsedTimer>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace vantix::layout;
using vantix::test::MakeEmf;
using vantix::test::MakePlaceableWmf;

namespace {

void put32(QByteArray &bytes, int at, quint32 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

void put16(QByteArray &bytes, int at, quint16 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

// A sound EMF with one more record inserted before EMR_EOF; the header's
// byte and record counts follow.
QByteArray emfWith(const QByteArray &record)
{
    QByteArray emf = MakeEmf(40, 20, qRgb(0, 0, 200));
    emf.insert(emf.size() - 20, record);
    put32(emf, 48, quint32(emf.size()));
    put32(emf, 52, qFromLittleEndian<quint32>(emf.constData() + 52) + 1);
    return emf;
}

QByteArray words(std::initializer_list<quint32> values)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    for (const quint32 v : values)
        s << v;
    return out;
}

// EMR_EXTTEXTOUTW stating `chars` characters at offString, followed by
// four characters of text.
QByteArray extTextOut(quint32 chars, quint32 offString)
{
    QByteArray r = words({84, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, chars, offString, 0, 0, 0, 0, 0, 0});
    r += QByteArray("A\0B\0C\0D\0", 8);
    put32(r, 4, quint32(r.size()));
    return r;
}

} // namespace

TEST(DamagedMetafiles, SoundFilesPassTheWalk)
{
    EXPECT_TRUE(EmfIsSound(MakeEmf(40, 20, qRgb(1, 2, 3))));
    EXPECT_TRUE(EmfIsSound(emfWith(extTextOut(3, 76))));
    EXPECT_TRUE(WmfIsSound(MakePlaceableWmf(40, 20, qRgb(1, 2, 3))));
    EXPECT_TRUE(Metafile::FromBytes(emfWith(extTextOut(3, 76))));
}

TEST(DamagedMetafiles, EmfSizesOutsideTheDataAreRefusedQuickly)
{
    vantix::ScriptedMessages messages;
    QElapsedTimer clock;
    clock.start();
    const QByteArray sound = MakeEmf(40, 20, qRgb(0, 0, 200));

    // 99 bytes whose header claims 2.9 MB and 1,536 records.
    QByteArray claims = sound.left(99);
    put32(claims, 48, 2900000);
    put32(claims, 52, 1536);
    QByteArray description = sound;
    put32(description, 60, 400); // 400 UTF-16 characters at offset 88
    put32(description, 64, 88);
    // An offset without a count is read up to a zero character, here past
    // the header record and the data.
    QByteArray unterminated = sound;
    put32(unterminated, 64, quint32(sound.size() - 2));
    QByteArray shortRecord = sound;
    put32(shortRecord, 88 + 4, 4); // the first record after the header says 4 bytes
    QByteArray longRecord = sound;
    put32(longRecord, 88 + 4, 0x7FFFFFF0);
    QByteArray noEnd = sound.left(sound.size() - 20);
    put32(noEnd, 48, quint32(noEnd.size()));

    const QByteArray damaged[] = {
        claims,
        description,
        unterminated,
        shortRecord,
        longRecord,
        noEnd,
        emfWith(extTextOut(3, 4000)),       // string offset past the record
        emfWith(extTextOut(0x40000000, 76)), // a count whose bytes wrap 32 bits
        emfWith(extTextOut(0, 84)),          // no count and no zero after the text
        emfWith(words({70, 16, 0x1000, 0})),  // a comment larger than its record
        emfWith(words({3, 36, 0, 0, 0, 0, 1000, 0, 0})), // 1000 points in 8 bytes
    };
    for (const QByteArray &bytes : damaged) {
        EXPECT_FALSE(EmfIsSound(bytes));
        EXPECT_FALSE(Metafile::FromBytes(bytes));
        EXPECT_FALSE(ConvertEmfToSvg(bytes, QSize(40, 20)));
    }
    vantix::test::TempDir dir;
    QImage bitmap;
    EXPECT_FALSE(LoadPictureFileToBitmap(dir.write("claims.emf", claims), bitmap));
    EXPECT_TRUE(messages.shown().empty()) << "a damaged file is no oversized picture";
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST(DamagedMetafiles, WmfHeadersOutsideTheFileAreRefused)
{
    const QByteArray sound = MakePlaceableWmf(40, 20, qRgb(0, 160, 0));
    const int header = 22; // after the placeable header
    QByteArray objects = sound;
    put16(objects, header + 10, 0xFFFF); // 65535 objects in a file of a few dozen bytes
    QByteArray largest = sound;
    put32(largest, header + 12, 0x7FFFFFFF); // largest record of 4 GB
    QByteArray recordPastEnd = sound;
    put32(recordPastEnd, header + 18, 0x10000); // first record runs past the end
    QByteArray noEnd = sound.left(sound.size() - 6);
    for (const QByteArray &bytes : {objects, largest, recordPastEnd, noEnd}) {
        EXPECT_FALSE(WmfIsSound(bytes));
        EXPECT_FALSE(Metafile::FromBytes(bytes));
        EXPECT_FALSE(RenderWmf(bytes, QSize(40, 20)));
    }
}

// Where a WMF draws decides the size the library gives it: a 40 x 20
// picture drawing at x = -22016 became 16543 x 400 pixels and took seconds
// and over 100 MB. Points far outside the picture's own extent (its frame
// and its windows, with a margin of eight times its larger side) refuse it.
TEST(DamagedMetafiles, WmfDrawingFarOutsideItsOwnExtentIsRefusedQuickly)
{
    const QByteArray found = QByteArray::fromBase64(
        "183GmmgAAAAAAAAAFABgAAAAAABNVwEACQAAAzQAAAACAAgAAAAAAAUAAAALAgAAAAAFAAAADAIUACgABwAAAPwCAAAAoAAAAAAEAAAALQEA"
        "AAgAAAD6AgUAAAAAAAAAAAAEAAAALQEBAAcAAAAbBBUCKQAAAACqAwAAAAAA");
    ASSERT_EQ(found.size(), 126);
    const QByteArray sound = MakePlaceableWmf(40, 20, qRgb(0, 160, 0));
    const int rectangle = 22 + 18 + 66 + 6; // bottom, right, top, left of the RECTANGLE record
    const auto withRectangle = [&](qint16 bottom, qint16 right, qint16 top, qint16 left) {
        QByteArray bytes = sound;
        put16(bytes, rectangle, quint16(bottom));
        put16(bytes, rectangle + 2, quint16(right));
        put16(bytes, rectangle + 4, quint16(top));
        put16(bytes, rectangle + 6, quint16(left));
        return bytes;
    };
    // The window is 40 x 20 from 0: the margin is 8 x 40 = 320 units.
    struct Case
    {
        QByteArray bytes;
        bool sound;
        const char *name;
    };
    const Case cases[] = {
        {found, false, "the file fuzzing found"},
        {withRectangle(21, 41, 0, -22016), false, "left at -22016"},
        {withRectangle(21, 41, 0, -321), false, "left just past the margin"},
        {withRectangle(21, 361, 0, 0), false, "right just past the margin"},
        {withRectangle(341, 41, 0, 0), false, "bottom just past the margin"},
        {withRectangle(21, 32767, -32768, 0), false, "the whole 16-bit range"},
        {withRectangle(21, 41, 0, -320), true, "left at the margin"},
        {withRectangle(340, 360, -300, -320), true, "every side at the margin"},
        {withRectangle(21, 41, 0, 0), true, "the picture as written"},
        {sound, true, "the writer's own"},
    };
    vantix::ScriptedMessages messages;
    vantix::test::TempDir dir;
    for (const Case &c : cases) {
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(WmfIsSound(c.bytes), c.sound) << c.name;
        EXPECT_EQ(Metafile::FromBytes(c.bytes).has_value(), c.sound) << c.name;
        QImage bitmap;
        EXPECT_EQ(LoadPictureFileToBitmap(dir.write("picture.wmf", c.bytes), bitmap), c.sound) << c.name;
        EXPECT_LT(clock.elapsed(), 2000) << c.name;
    }
    EXPECT_TRUE(messages.shown().empty());
}

TEST(DamagedMetafiles, WmfPointCountsBeyondTheirRecordAreRefused)
{
    // A POLYGON of the count stated over three points, before EOF.
    const auto withPolygon = [](quint16 count) {
        QByteArray bytes = MakePlaceableWmf(40, 20, qRgb(0, 160, 0));
        QByteArray record;
        QDataStream r(&record, QIODevice::WriteOnly);
        r.setByteOrder(QDataStream::LittleEndian);
        r << quint32(3 + 1 + 6) << quint16(0x0324) << count;
        for (const qint16 v : {0, 0, 40, 0, 20, 20})
            r << v;
        bytes.insert(bytes.size() - 6, record);
        put32(bytes, 22 + 6, quint32((bytes.size() - 22) / 2));
        put32(bytes, 22 + 12, 10); // the largest record
        return bytes;
    };
    EXPECT_TRUE(WmfIsSound(withPolygon(3)));
    EXPECT_TRUE(WmfIsSound(withPolygon(2)));
    EXPECT_FALSE(WmfIsSound(withPolygon(4)));
    EXPECT_FALSE(WmfIsSound(withPolygon(0xFFFF)));
}

TEST(PictureBound, OversizedFramesFailWithAMessage)
{
    vantix::ScriptedMessages messages;
    QElapsedTimer clock;
    clock.start();
    // A frame of 40 x 71 million pixels.
    QByteArray tall = MakeEmf(40, 20, qRgb(0, 0, 200));
    put32(tall, 36, quint32(71000000LL * 2540 / 96));
    EXPECT_FALSE(Metafile::FromBytes(tall));
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_TRUE(messages.lastText().contains("71000000")) << messages.lastText().toStdString();

    QByteArray wide = MakePlaceableWmf(40, 20, qRgb(0, 160, 0));
    put16(wide, 10, 30000); // bounding box right
    put16(wide, 12, 30000); // bottom
    put16(wide, 14, 1);     // one unit per inch: 2.9 million pixels a side
    put16(wide, 20, 0);
    quint16 checksum = 0;
    for (int i = 0; i < 10; ++i)
        checksum ^= qFromLittleEndian<quint16>(wide.constData() + 2 * i);
    put16(wide, 20, checksum);
    EXPECT_FALSE(Metafile::FromBytes(wide));
    EXPECT_EQ(messages.shown().size(), 2u);
    EXPECT_LT(clock.elapsed(), 5000);
}

namespace {

// A placeable WMF of the frame (96 units an inch) with nothing in it: the
// two headers and the end record, 46 bytes.
QByteArray emptyWmf(quint16 width, quint16 height)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint16 words[10] = {0xCDD7, 0x9AC6, 0, 0, 0, width, height, 96, 0, 0};
    quint16 checksum = 0;
    for (const quint16 word : words) {
        out << word;
        checksum ^= word;
    }
    out << checksum;
    out << quint16(1) << quint16(9) << quint16(0x0300) << quint32(12) << quint16(0) << quint32(3) << quint16(0);
    out << quint32(3) << quint16(0);
    return bytes;
}

} // namespace

// A 46-byte WMF with an 8000 x 8000 frame and nothing in it was played at
// that frame on every load (seconds and half a gigabyte) and then refused
// by Qt's lower bound on the played picture. A load now checks it at a
// thumbnail's size; it is drawn at the size it is shown; past the picture
// bound it is refused at once, with the message.
TEST(PictureBound, LoadingAWmfCostsWhatShowingItCosts)
{
    const struct
    {
        QByteArray bytes;
        bool loads;
        QRgb centre; // drawn into 200 x 100
        const char *name;
    } cases[] = {
        {emptyWmf(8000, 8000), true, qRgb(255, 255, 255), "8000 x 8000 with nothing in it"},
        {emptyWmf(8001, 8000), false, 0, "one column past the bound"},
        {emptyWmf(32767, 32767), false, 0, "the largest frame a placeable header states"},
        {MakePlaceableWmf(40, 20, qRgb(0, 160, 0)), true, qRgb(0, 160, 0), "a sound picture"},
    };
    ASSERT_EQ(cases[0].bytes.size(), 46);
    for (const auto &c : cases) {
        vantix::ScriptedMessages messages;
        const vantix::test::ResourceUse use;
        const std::optional<Metafile> metafile = Metafile::FromBytes(c.bytes);
        EXPECT_LT(use.cpuMs(), 500) << c.name;
        EXPECT_LT(use.peakGrowthMb(), 50) << c.name;
        ASSERT_EQ(metafile.has_value(), c.loads) << c.name;
        if (!c.loads) {
            ASSERT_EQ(messages.shown().size(), 1u) << c.name;
            EXPECT_TRUE(messages.lastText().contains("8001") || messages.lastText().contains("32767"))
                << messages.lastText().toStdString();
            continue;
        }
        EXPECT_TRUE(messages.shown().empty()) << c.name;
        QImage shown(200, 100, QImage::Format_RGB32);
        shown.fill(Qt::black);
        QPainter painter(&shown);
        EXPECT_TRUE(metafile->render(painter, QRectF(0, 0, 200, 100))) << c.name;
        painter.end();
        EXPECT_EQ(shown.pixel(100, 50), c.centre) << c.name;
        EXPECT_LT(use.cpuMs(), 500) << c.name;
        EXPECT_LT(use.peakGrowthMb(), 50) << c.name;
    }
}

// Played at its own size, a WMF at the picture bound comes back whole: the
// bound on the played picture is the bound its size was checked against.
TEST(PictureBound, AWmfAtTheBoundDrawsAtItsOwnSize)
{
    const std::optional<Metafile> metafile = Metafile::FromBytes(emptyWmf(8000, 8000));
    ASSERT_TRUE(metafile);
    ASSERT_EQ(qint64(metafile->width()) * metafile->height(), kMaxPicturePixels);
    DecodePicture(QByteArray("not a picture")); // Qt's bound as the raster decode sets it
    const std::optional<QImage> image = RenderWmf(metafile->bytes(), metafile->size());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(8000, 8000));
    EXPECT_EQ(image->pixel(7999, 7999), qRgb(255, 255, 255));
}

// The 46-byte WMF of an empty 8000 x 8000 frame loaded at once, but made a
// bitmap of its own size (as a picture file is loaded into one) it was
// played whole: seconds, 780 MB and a blank bitmap of 256 MB. Played whole,
// a WMF is two pictures of its size at once, so a bitmap of it is made
// within half the picture bound; past it the picture is refused with the
// loader's message before anything is drawn.
TEST(PictureBound, AWmfIsMadeABitmapOfItsOwnSizeWithinHalfThePictureBound)
{
    const struct
    {
        QByteArray bytes;
        QSize size; // empty: refused
        const char *name;
    } cases[] = {
        {emptyWmf(8000, 8000), {}, "8000 x 8000 with nothing in it"},
        {emptyWmf(32001, 1000), {}, "one column past half the bound"},
        {MakePlaceableWmf(40, 20, qRgb(0, 160, 0)), QSize(40, 20), "a sound picture"},
    };
    vantix::test::TempDir dir;
    for (const auto &c : cases) {
        const QString path = dir.write("logo.wmf", c.bytes);
        vantix::ScriptedMessages messages;
        const vantix::test::ResourceUse use;
        QImage bitmap;
        const bool loaded = LoadPictureFileToBitmap(path, bitmap);
        const std::optional<Metafile> metafile = Metafile::FromBytes(c.bytes);
        ASSERT_TRUE(metafile) << c.name;
        const QImage made = Graphic::FromMetafile(*metafile).toBitmap();
        EXPECT_LT(use.cpuMs(), 500) << c.name;
        EXPECT_LT(use.peakGrowthMb(), 50) << c.name;
        EXPECT_EQ(loaded, !c.size.isEmpty()) << c.name;
        if (c.size.isEmpty()) {
            EXPECT_TRUE(made.isNull()) << c.name;
            ASSERT_EQ(messages.shown().size(), 2u) << c.name;
            const QString stated = QStringLiteral("(%1 x %2 ").arg(metafile->width()).arg(metafile->height());
            EXPECT_TRUE(messages.lastText().contains(stated)) << messages.lastText().toStdString();
            continue;
        }
        EXPECT_TRUE(messages.shown().empty()) << c.name;
        for (const QImage &image : {bitmap, made}) {
            ASSERT_EQ(image.size(), c.size) << c.name;
            EXPECT_EQ(image.format(), kBitmapFormat) << c.name;
            EXPECT_EQ(image.pixel(20, 10), qRgb(0, 160, 0)) << c.name;
        }
    }
}

TEST(PictureBound, RasterStatingAHugeSizeIsNotDecoded)
{
    vantix::ScriptedMessages messages;
    // A BMP header of 10,000 x 10,000 pixels over a few bytes.
    QByteArray bmp = words({0, 0, 0, 0, 40, 10000, 10000, 0x00180001, 0, 0, 0, 0, 0, 0}).mid(2);
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(bmp, 2, quint32(bmp.size()));
    put32(bmp, 10, 54);
    bmp += QByteArray(64, '\0');
    EXPECT_TRUE(DecodePicture(bmp, "BMP").isNull());
    ASSERT_EQ(messages.shown().size(), 1u);
    vantix::test::TempDir dir;
    QImage bitmap;
    EXPECT_FALSE(LoadPictureFileToBitmap(dir.write("huge.bmp", bmp), bitmap));
    EXPECT_EQ(messages.shown().size(), 2u);
    // Within the bound pictures decode as before.
    QImage small(8, 8, QImage::Format_RGB32);
    small.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "PNG");
    EXPECT_EQ(DecodePicture(png).size(), QSize(8, 8));
    EXPECT_TRUE(PictureSizeAllowed(QSize(8000, 8000)));
    EXPECT_EQ(messages.shown().size(), 2u);
}
