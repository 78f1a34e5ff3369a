#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

class QImageReader;

// The one bound on the size of a picture decoded from a file or stream
// (raster images and metafiles alike), so that a few bytes stating a huge
// size cannot take gigabytes of memory.
namespace vantix::layout {

// 64 million pixels (8000 x 8000), 256 MB as 32-bit pixels.
inline constexpr qint64 kMaxPicturePixels = 64LL * 1000 * 1000;

// True when a picture of that size may be decoded; beyond the bound the
// user is told and the result is false. An empty size is allowed here. A
// caller that needs several pictures of the size at once passes a lower bound.
bool PictureSizeAllowed(const QSize &size, qint64 maxPixels = kMaxPicturePixels);

// reader.read() within the bound: a picture stating a larger size is not
// decoded (the user is told) and gives a null image. Image readers that
// state no size first are held to the same bound by Qt's allocation limit.
QImage ReadPicture(QImageReader &reader);
// The same for bytes in memory; an empty format lets the content decide.
QImage DecodePicture(const QByteArray &bytes, const char *format = nullptr);

} // namespace vantix::layout
