#pragma once

#include "layout/images/graphic.h"

#include <QIODevice>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>

// Reading picture files into 24-bit bitmaps, with a second try by content
// for files whose extension does not match what they hold.
namespace vantix::layout {

class ImageHolder;

// Receives the percentage (0-100) of a JPEG load done.
using ImageLoadProgress = std::function<void(std::uint8_t percent)>;

// "bmp", "jpg", "pdf", "tif" or "" from the file's first bytes.
QString GetFileImageType(const QString &fileName);
// "bmp", "jpg", "wmf", "emf", "pdf", "tif" or "" from the stream's first
// bytes; the stream is at position 0 afterwards.
QString GetStreamImageType(QIODevice &stream);
// The same on bytes in memory.
QString GetBytesImageType(const QByteArray &bytes);

// True when the file was drawn into the bitmap (made 24-bit).
bool LoadPictureFileToBitmap(const QString &fileName, QImage &bitmap, const ImageLoadProgress &progress = {});
// Any format the installed image readers recognise by content (TIFF, GIF, WebP ...).
bool LoadImageFileWithGdiPlus(const QString &fileName, QImage &bitmap);
// The holder's picture becomes the 24-bit bitmap of the file.
bool LoadImageFileIntoImage(ImageHolder &image, const QString &fileName);
// The picture becomes the 24-bit bitmap when loading worked, else it is untouched.
void LoadImageFileIntoPicture(Graphic &picture, const QString &fileName);
// As LoadImageFileIntoImage, but ".wmf" and ".emf" files stay metafiles.
bool LoadImageFileKeepMetafile(ImageHolder &image, const QString &fileName);

} // namespace vantix::layout
