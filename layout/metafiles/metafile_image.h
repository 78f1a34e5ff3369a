#pragma once

#include <QIODevice>
#include <QSize>
#include <QString>

// Metafiles shown in image elements as transparent bitmaps fitted into
// the element's frame.
namespace vantix::layout {

class ImageHolder;

// The bitmap size of a metafile fitted into a frame.
QSize FitMetafileSize(const QSize &metafile, const QSize &frame);

// False when the file does not exist or the metafile cannot be read (the
// holder then keeps its picture). The frame is the holder's width x height,
// or height x width with rotatedFrame (elements turned by 90 or 270).
bool LoadMetafileIntoImage(ImageHolder &image, const QString &fileName, bool rotatedFrame);
bool LoadMetafileStreamIntoImage(ImageHolder &image, QIODevice &stream, bool rotatedFrame);

} // namespace vantix::layout
