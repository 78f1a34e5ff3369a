#pragma once

#include "layout/images/graphic.h"

#include <QBuffer>
#include <QString>

// JPEG in memory streams, and saving pictures as ".jpg" or ".bmp".
namespace vantix::layout {

class ImageHolder;

// Results are the size of the whole stream (callers pass an empty one); the
// stream is rewound. It is opened for reading and writing when it is closed.
qint64 EncodeBitmapAsJpeg(const QImage &bitmap, int quality, QBuffer &stream);
// 0 when the stream holds no readable JPEG; the bitmap is then untouched.
qint64 DecodeJpegToBitmap(QImage &bitmap, QBuffer &stream);
qint64 EncodePictureAsJpeg(const Graphic &picture, int quality, QBuffer &stream);
qint64 EncodeImageFileAsJpeg(const QString &fileName, int quality, QBuffer &stream);

// ".jpg" (in any case) writes a JPEG at the quality, ".bmp" a bitmap; any
// other extension, an empty graphic or a failed write gives false, the
// last with its cause in *problem (FileWriteProblem); an earlier file of
// the name is then kept.
bool SaveGraphicToFile(const Graphic &graphic, const QString &fileName, int quality, QString *problem = nullptr);
// Saves the holder's picture when it is a bitmap; false for none or another kind.
bool SaveImageToFile(const ImageHolder *image, const QString &fileName, int quality);

} // namespace vantix::layout
