/*
 * Reads picture files into 24-bit bitmaps or into holder pictures. LoadPictureFileToBitmap first
 * picks a reader from the extension, or loads a metafile for wmf/emf extensions. When that fails,
 * it sniffs the first bytes and retries only for a bmp or jpg type that differs from the
 * extension. The holder and picture loaders build on it, and LoadImageFileKeepMetafile keeps
 * metafiles unrasterised.
 */
#include "layout/images/image_load.h"

#include "foundation/text/text_case.h"
#include "layout/images/image_holder.h"
#include "layout/images/picture_limits.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

namespace vantix::layout {
namespace {

// The reader the picture holder picks by extension; empty when it knows none.
QByteArray ReaderFormatForExtension(const QString &ext)
{
    // Lower-cased, so "JPG" and "Jpeg" both pick the jpeg reader; an unknown extension gives an
    // empty format, which skips straight to the sniffing.
    const QString e = ext.toLower();
    if (e == "bmp" || e == "dib")
        return "bmp";
    if (e == "jpg" || e == "jpeg" || e == "jpe" || e == "jfif")
        return "jpeg";
    if (e == "png")
        return "png";
    if (e == "gif")
        return "gif";
    if (e == "ico")
        return "ico";
    return {};
}

bool ReadWithFormat(const QString &fileName, const QByteArray &format, QImage &out)
{
    QImageReader reader(fileName, format);
    // Both detections are off, so the reader tries only the given format; a file whose content
    // differs fails here instead of being decoded as something else, and that failure is what
    // sends LoadPictureFileToBitmap to its second try.
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    const QImage image = ReadPicture(reader);
    if (image.isNull())
        return false;
    out = image;
    return true;
}

bool IsMetafileExtension(const QString &ext)
{
    return SameTextCI(ext, "wmf") || SameTextCI(ext, "emf");
}

} // namespace

QString GetBytesImageType(const QByteArray &b)
{
    // Signatures are checked in this order and the first match wins; input shorter than a
    // signature never matches it.
    if (b.startsWith("BM"))
        return "bmp";
    if (b.startsWith(QByteArray("\xFF\xD8\xFF\xE0", 4)))
        return "jpg";
    if (b.startsWith(QByteArray("\xD7\xCD\xC6\x9A\x00\x00", 6)))
        return "wmf";
    if (b.startsWith(QByteArray("\x01\x00\x00\x00\x58\x00\x00\x00", 8)))
        return "emf";
    if (b.startsWith("%PDF-1"))
        return "pdf";
    if (b.startsWith(QByteArray("II*\x00", 4)) || b.startsWith(QByteArray("MM\x00*", 4)))
        return "tif";
    return {};
}

QString GetFileImageType(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString type = GetBytesImageType(f.read(8));
    // Metafiles are recognised only in streams.
    if (type == "wmf" || type == "emf")
        return {};
    return type;
}

QString GetStreamImageType(QIODevice &stream)
{
    // The first seek makes the peek read the start; peeking does not advance, so the stream ends
    // at position 0 whatever position it had before.
    stream.seek(0);
    const QByteArray head = stream.peek(8);
    stream.seek(0);
    return GetBytesImageType(head);
}

bool LoadPictureFileToBitmap(const QString &fileName, QImage &bitmap, const ImageLoadProgress &progress)
{
    const QFileInfo info(fileName);
    if (!info.exists() || !info.isFile())
        return false;
    const QString ext = info.suffix();

    // A metafile that fails to load falls through to the sniffing below rather than returning.
    if (IsMetafileExtension(ext)) {
        if (const auto metafile = Metafile::FromFile(fileName)) {
            bitmap = Graphic::FromMetafile(*metafile).toBitmap();
            return !bitmap.isNull();
        }
    } else {
        const QByteArray format = ReaderFormatForExtension(ext);
        if (!format.isEmpty()) {
            // Progress is reported only for the extension's jpeg reader, and only as 0 before and
            // 100 after a successful read; the content retry below reports nothing.
            const bool reportsProgress = format == "jpeg" && progress;
            if (reportsProgress)
                progress(0);
            QImage image;
            if (ReadWithFormat(fileName, format, image)) {
                if (reportsProgress)
                    progress(100);
                bitmap = ToBitmap24(image);
                return true;
            }
        }
    }

    // Second try by content, only when the content names another type.
    const QString sniffed = GetFileImageType(fileName);
    // Example: "photo.bmp" holding a JPEG fails the bmp reader, sniffs as "jpg", differs from
    // "bmp" and is read as jpeg; a sniffed "pdf" or "tif", or a type equal to the extension, ends
    // in false.
    if (sniffed.isEmpty() || SameTextCI(sniffed, ext))
        return false;
    QImage image;
    if (sniffed == "bmp" && ReadWithFormat(fileName, "bmp", image)) {
        bitmap = ToBitmap24(image);
        return true;
    }
    if (sniffed == "jpg" && ReadWithFormat(fileName, "jpeg", image)) {
        bitmap = ToBitmap24(image);
        return true;
    }
    return false;
}

bool LoadImageFileWithGdiPlus(const QString &fileName, QImage &bitmap)
{
    QImageReader reader(fileName);
    reader.setDecideFormatFromContent(true);
    const QImage image = ReadPicture(reader);
    if (image.isNull())
        return false;
    bitmap = ToBitmap24(image);
    return true;
}

bool LoadImageFileIntoImage(ImageHolder &image, const QString &fileName)
{
    QImage bitmap;
    // On failure the holder's picture is left as it was.
    if (!LoadPictureFileToBitmap(fileName, bitmap))
        return false;
    image.setPicture(Graphic::FromBitmap(bitmap));
    return true;
}

void LoadImageFileIntoPicture(Graphic &picture, const QString &fileName)
{
    QImage bitmap;
    if (LoadPictureFileToBitmap(fileName, bitmap))
        picture = Graphic::FromBitmap(bitmap);
}

bool LoadImageFileKeepMetafile(ImageHolder &image, const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        return false;
    const QString ext = info.suffix().toLower();
    // A metafile that fails to load gives false here, without trying the raster readers.
    if (ext == "wmf" || ext == "emf") {
        if (const auto metafile = Metafile::FromFile(fileName)) {
            image.setPicture(Graphic::FromMetafile(*metafile));
            return true;
        }
        return false;
    }
    return LoadImageFileIntoImage(image, fileName);
}

} // namespace vantix::layout
