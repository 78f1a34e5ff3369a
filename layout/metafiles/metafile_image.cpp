/*
 * Turns a WMF or EMF file or stream into a bitmap picture held by an ImageHolder. The bytes are
 * read into a Metafile, FitMetafileSize scales its own size to the holder's frame while keeping
 * the aspect ratio, and the metafile is drawn into a new bitmap of that size. That bitmap is then
 * set as a transparent, unstretched picture.
 */
#include "layout/metafiles/metafile_image.h"

#include "foundation/numbers/rounding.h"
#include "layout/images/image_holder.h"

#include <QFileInfo>
#include <QPainter>

namespace vantix::layout {
namespace {

bool PutMetafile(ImageHolder &image, const Metafile &metafile, bool rotatedFrame)
{
    const QRect r = image.geometry();
    // A rotated frame swaps width and height, so that the picture fits the frame as it will be
    // shown.
    const QSize frame = rotatedFrame ? QSize(r.height(), r.width()) : r.size();
    const QSize size = FitMetafileSize(metafile.size(), frame);
    QImage bitmap = NewBitmap(size.width(), size.height());
    if (bitmap.isNull())
        return false;
    {
        QPainter p(&bitmap);
        metafile.render(p, QRectF(0, 0, size.width(), size.height()));
    }
    Graphic g = Graphic::FromBitmap(bitmap);
    g.makeTransparentFromBottomLeft();
    image.setPicture(g);
    image.setTransparent(true);
    image.setStretch(false);
    return true;
}

} // namespace

QSize FitMetafileSize(const QSize &metafile, const QSize &frame)
{
    const double mw = metafile.width();
    const double mh = metafile.height();
    const double fw = frame.width();
    const double fh = frame.height();
    if (mw <= 0 || mh <= 0 || fw <= 0 || fh <= 0)
        return {};
    // For a 200 x 100 metafile in a 300 x 300 frame, 1 < 2, so the result is 300 x 150; in a 400 x
    // 100 frame the height fills, giving 200 x 100.
    if (fw / fh >= mw / mh)
        return {int(RoundHalfEven(mw / (mh / fh))), frame.height()};
    return {frame.width(), int(RoundHalfEven(mh / (mw / fw)))};
}

bool LoadMetafileIntoImage(ImageHolder &image, const QString &fileName, bool rotatedFrame)
{
    if (!QFileInfo::exists(fileName))
        return false;
    const auto metafile = Metafile::FromFile(fileName);
    return metafile && PutMetafile(image, *metafile, rotatedFrame);
}

bool LoadMetafileStreamIntoImage(ImageHolder &image, QIODevice &stream, bool rotatedFrame)
{
    if (!stream.isOpen() && !stream.open(QIODevice::ReadOnly))
        return false;
    // Seeking to 0 makes the whole stream be read, whatever position it was left at.
    stream.seek(0);
    const auto metafile = Metafile::FromBytes(stream.readAll());
    return metafile && PutMetafile(image, *metafile, rotatedFrame);
}

} // namespace vantix::layout
