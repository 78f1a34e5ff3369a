/*
 * Holds an image element's picture as a raster QImage or a Metafile, tagged by GraphicKind,
 * together with a colour key for transparency. The factory functions set the raster format:
 * bitmaps and JPEGs become kBitmapFormat with alpha laid over white, and PNGs with alpha keep it
 * as ARGB32. draw stretches the picture into a rectangle and applies the colour key to a copy at
 * draw time, so the stored image keeps its key pixels. toBitmap turns any kind into a 24-bit
 * bitmap of its own size, playing WMF metafiles through RenderWmf.
 */
#include "layout/images/graphic.h"

#include "layout/images/picture_limits.h"

#include <QPainter>

namespace vantix::layout {

QImage ToBitmap24(const QImage &image)
{
    if (image.isNull())
        return {};
    // An image already in the bitmap format is returned as is, without conversion.
    if (image.format() == kBitmapFormat)
        return image;
    if (!image.hasAlphaChannel())
        return image.convertToFormat(kBitmapFormat);
    // An image with alpha is painted over white instead of converted, so translucent pixels blend
    // with white rather than showing whatever colour their RGB bits hold.
    QImage result(image.size(), kBitmapFormat);
    result.fill(Qt::white);
    QPainter p(&result);
    p.drawImage(0, 0, image);
    p.end();
    return result;
}

QImage NewBitmap(int width, int height)
{
    // Negative sizes clamp to 0, which gives a null image; the fill is then skipped.
    QImage result(qMax(width, 0), qMax(height, 0), kBitmapFormat);
    if (!result.isNull())
        result.fill(Qt::white);
    return result;
}

QImage ApplyColourKey(const QImage &image, QRgb key)
{
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    // Alpha is left out of the comparison, and a matching pixel becomes 0, which is fully
    // transparent.
    const QRgb rgbKey = key & 0x00FFFFFF;
    for (int y = 0; y < result.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x)
            if ((line[x] & 0x00FFFFFF) == rgbKey)
                line[x] = 0;
    }
    return result;
}

Graphic Graphic::FromBitmap(const QImage &image)
{
    Graphic g;
    g.m_kind = GraphicKind::Bitmap;
    g.m_image = ToBitmap24(image);
    return g;
}

Graphic Graphic::FromJpeg(const QImage &image)
{
    Graphic g;
    g.m_kind = GraphicKind::Jpeg;
    g.m_image = ToBitmap24(image);
    return g;
}

Graphic Graphic::FromPng(const QImage &image)
{
    Graphic g;
    g.m_kind = GraphicKind::Png;
    g.m_image = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32)
                                        : image.convertToFormat(kBitmapFormat);
    return g;
}

Graphic Graphic::FromMetafile(const Metafile &metafile)
{
    Graphic g;
    g.m_kind = GraphicKind::Metafile;
    g.m_metafile = metafile;
    return g;
}

bool Graphic::isEmpty() const
{
    switch (m_kind) {
    case GraphicKind::None:
        return true;
    case GraphicKind::Metafile:
        // A metafile kind counts as empty when no metafile is held or its size is empty.
        return !m_metafile || m_metafile->size().isEmpty();
    default:
        return m_image.isNull() || m_image.width() == 0 || m_image.height() == 0;
    }
}

int Graphic::width() const
{
    if (m_kind == GraphicKind::Metafile)
        return m_metafile ? m_metafile->width() : 0;
    return m_image.width();
}

int Graphic::height() const
{
    if (m_kind == GraphicKind::Metafile)
        return m_metafile ? m_metafile->height() : 0;
    return m_image.height();
}

void Graphic::setTransparent(bool on, QRgb keyColour)
{
    m_transparent = on;
    // The key is stored without alpha, so it compares directly with the masked pixels in
    // ApplyColourKey.
    m_transparentColor = keyColour & 0x00FFFFFF;
}

void Graphic::makeTransparentFromBottomLeft()
{
    if (m_image.isNull())
        return;
    // The bottom-left pixel is (0, height - 1), because image rows grow downward.
    setTransparent(true, m_image.pixel(0, m_image.height() - 1));
}

bool Graphic::draw(QPainter &painter, const QRectF &target) const
{
    if (isEmpty() || target.isEmpty())
        return false;
    // Metafiles are drawn by their own render, and the colour key is not applied to them.
    if (m_kind == GraphicKind::Metafile)
        return m_metafile->render(painter, target);
    // The key is applied to a fresh copy on every draw, which costs a full pass over the image
    // each time.
    if (m_transparent)
        painter.drawImage(target, ApplyColourKey(m_image, m_transparentColor));
    else
        painter.drawImage(target, m_image);
    return true;
}

QImage Graphic::toBitmap() const
{
    if (isEmpty())
        return {};
    if (m_kind != GraphicKind::Metafile)
        return ToBitmap24(m_image);
    if (m_metafile->format() == MetafileFormat::Wmf) {
        // Played whole, a WMF is two pictures of its size at once (libwmf's
        // raster and the picture read back from it), so that size is held to
        // half the picture bound; the picture read back is the bitmap.
        if (!PictureSizeAllowed(size(), kMaxPicturePixels / 2))
            return {};
        const std::optional<QImage> played = RenderWmf(m_metafile->bytes(), size());
        return played ? ToBitmap24(*played) : QImage();
    }
    // Metafiles that are not WMF render themselves onto a white bitmap of the graphic's own size.
    QImage result = NewBitmap(width(), height());
    QPainter p(&result);
    m_metafile->render(p, QRectF(0, 0, width(), height()));
    p.end();
    return result;
}

} // namespace vantix::layout
