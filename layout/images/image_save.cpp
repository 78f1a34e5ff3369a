/*
 * Encodes bitmaps and pictures as JPEG into in-memory buffers and saves pictures as JPEG or BMP
 * files. The stream helpers share WriteJpeg, which clamps the quality, writes a 24-bit copy and
 * rewinds. File saving encodes into memory first and then hands the bytes to WriteWholeFile.
 */
#include "layout/images/image_save.h"

#include "layout/images/image_holder.h"
#include "layout/images/image_load.h"
#include "layout/images/picture_limits.h"
#include "foundation/files/whole_file.h"

#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

namespace vantix::layout {
namespace {

bool EnsureOpen(QBuffer &stream)
{
    // An already open buffer is used in whatever mode it has.
    return stream.isOpen() || stream.open(QIODevice::ReadWrite);
}

qint64 WriteJpeg(const QImage &bitmap, int quality, QBuffer &stream)
{
    if (bitmap.isNull() || !EnsureOpen(stream))
        return 0;
    QImageWriter writer(&stream, "jpeg");
    // Quality outside 0 to 100 is clamped: 150 writes at 100.
    writer.setQuality(qBound(0, quality, 100));
    writer.write(ToBitmap24(bitmap));
    // This is the whole buffer's size, not just what this call wrote, so earlier content counts
    // too.
    const qint64 size = stream.size();
    stream.seek(0);
    return size;
}

} // namespace

qint64 EncodeBitmapAsJpeg(const QImage &bitmap, int quality, QBuffer &stream)
{
    return WriteJpeg(bitmap, quality, stream);
}

qint64 DecodeJpegToBitmap(QImage &bitmap, QBuffer &stream)
{
    if (!EnsureOpen(stream) || stream.size() == 0)
        return 0;
    // Rewound so the reader starts at the first byte, wherever an earlier write left the position.
    stream.seek(0);
    QImageReader reader(&stream, "jpeg");
    // Only the JPEG reader is tried, so any other format gives 0.
    reader.setAutoDetectImageFormat(false);
    const QImage image = ReadPicture(reader);
    if (image.isNull())
        return 0;
    bitmap = ToBitmap24(image);
    return stream.size();
}

qint64 EncodePictureAsJpeg(const Graphic &picture, int quality, QBuffer &stream)
{
    if (picture.isEmpty())
        return 0;
    return WriteJpeg(picture.toBitmap(), quality, stream);
}

qint64 EncodeImageFileAsJpeg(const QString &fileName, int quality, QBuffer &stream)
{
    QImage bitmap;
    if (!LoadPictureFileToBitmap(fileName, bitmap))
        return 0;
    return WriteJpeg(bitmap, quality, stream);
}

bool SaveGraphicToFile(const Graphic &graphic, const QString &fileName, int quality, QString *problem)
{
    if (graphic.isEmpty())
        return false;
    const QString ext = QFileInfo(fileName).suffix().toLower();
    QByteArray format;
    // Only the extensions "jpg" and "bmp" are accepted; "x.jpeg" gives false.
    if (ext == "jpg")
        format = "jpeg";
    else if (ext == "bmp")
        format = "bmp";
    else
        return false;
    // Encoded first, then written whole or not at all, so a failed save
    // leaves no cut file and an earlier one as it was.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (format == "jpeg")
        writer.setQuality(qBound(0, quality, 100));
    if (!writer.write(graphic.toBitmap()))
        return false;
    return WriteWholeFile(fileName, bytes, problem);
}

bool SaveImageToFile(const ImageHolder *image, const QString &fileName, int quality)
{
    if (!image)
        return false;
    const Graphic picture = image->picture();
    // Any kind but Bitmap, PNG included, gives false rather than being converted.
    if (picture.kind() != GraphicKind::Bitmap)
        return false;
    return SaveGraphicToFile(picture, fileName, quality);
}

} // namespace vantix::layout
