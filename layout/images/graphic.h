#pragma once

#include "layout/metafiles/metafile.h"

#include <QImage>
#include <QRectF>

#include <optional>

class QPainter;

// The picture of an image element: a raster (bitmap, JPEG or PNG, as read)
// or a metafile, with the colour-key transparency of bitmaps.
namespace vantix::layout {

enum class GraphicKind { None, Bitmap, Jpeg, Png, Metafile };

// The one format used for a "24-bit bitmap": opaque 32-bit RGB.
inline constexpr QImage::Format kBitmapFormat = QImage::Format_RGB32;

// A 24-bit copy of an image; pixels with alpha are laid over white.
QImage ToBitmap24(const QImage &image);

// A new 24-bit bitmap of the size, white.
QImage NewBitmap(int width, int height);

class Graphic
{
public:
    Graphic() = default;
    static Graphic FromBitmap(const QImage &image); // made 24-bit
    static Graphic FromJpeg(const QImage &image);
    static Graphic FromPng(const QImage &image);
    static Graphic FromMetafile(const Metafile &metafile);

    GraphicKind kind() const { return m_kind; }
    bool isEmpty() const;
    bool isMetafile() const { return m_kind == GraphicKind::Metafile; }
    bool isRaster() const
    {
        return m_kind == GraphicKind::Bitmap || m_kind == GraphicKind::Jpeg || m_kind == GraphicKind::Png;
    }
    int width() const;
    int height() const;
    QSize size() const { return {width(), height()}; }

    const QImage &image() const { return m_image; }
    const std::optional<Metafile> &metafile() const { return m_metafile; }

    // Colour-key transparency of a bitmap (fixed mode).
    bool transparent() const { return m_transparent; }
    QRgb transparentColor() const { return m_transparentColor; }
    void setTransparent(bool on, QRgb keyColour);
    // Fixed mode keyed on the bottom-left pixel, as new transparent bitmaps are.
    void makeTransparentFromBottomLeft();

    // Stretches the graphic into the rectangle; key-coloured pixels of a
    // transparent bitmap and alpha of a PNG are left undrawn. False when
    // nothing could be drawn.
    bool draw(QPainter &painter, const QRectF &target) const;

    // The graphic as a 24-bit bitmap of its own size (metafiles drawn on white).
    QImage toBitmap() const;

private:
    GraphicKind m_kind = GraphicKind::None;
    QImage m_image;
    std::optional<Metafile> m_metafile;
    bool m_transparent = false;
    QRgb m_transparentColor = 0;
};

// A copy of the image where pixels equal to the key (ignoring alpha) are fully transparent.
QImage ApplyColourKey(const QImage &image, QRgb key);

} // namespace vantix::layout
