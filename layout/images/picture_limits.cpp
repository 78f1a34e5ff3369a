/*
 * Holds picture decoding to the pixel bound. ReadPicture checks a reader's stated size with
 * PictureSizeAllowed, which warns the user past the bound. DecodePicture wraps bytes in a buffer
 * and sends them down the same path.
 */
#include "layout/images/picture_limits.h"

#include "foundation/messages/message_boxes.h"
#include "foundation/messages/message_sink.h"
#include "layout/layout_texts.h"

#include <QBuffer>
#include <QImageReader>

namespace vantix::layout {

bool PictureSizeAllowed(const QSize &size, qint64 maxPixels)
{
    // Negative sides are refused without a message.
    if (size.width() < 0 || size.height() < 0)
        return false;
    // The product is taken in 64 bits so that large sides cannot overflow; 9000 x 8000 is 72
    // million, over the default 64 million, so it is refused with a warning.
    if (qint64(size.width()) * size.height() <= maxPixels)
        return true;
    ShowMessageBoxFlags(LayoutText(QStringLiteral("The picture is too large (%1 x %2 pixels)."),
                                   QStringLiteral("Bilden är för stor (%1 x %2 bildpunkter)."))
                            .arg(size.width())
                            .arg(size.height()),
                        MbIconWarning);
    return false;
}

QImage ReadPicture(QImageReader &reader)
{
    // Qt's own bound, for readers that state no size before decoding: whole
    // megabytes, rounded up so that a picture at the bound still decodes.
    QImageReader::setAllocationLimit(int((kMaxPicturePixels * 4 + (1 << 20) - 1) >> 20));
    const QSize stated = reader.size();
    if (stated.isValid() && !PictureSizeAllowed(stated))
        return {};
    return reader.read();
}

QImage DecodePicture(const QByteArray &bytes, const char *format)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format ? QByteArray(format) : QByteArray());
    return ReadPicture(reader);
}

} // namespace vantix::layout
