#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSize>

#include <memory>
#include <optional>

class QPainter;
class QSvgRenderer;

// Windows metafiles (WMF and EMF). An EMF is turned into SVG once, on
// reading (libemf2svg), and drawn through QtSvg onto any painter as
// vectors; a WMF is played by libwmf at the resolution it is drawn at.
namespace vantix::layout {

enum class MetafileFormat { Emf, Wmf };

// Pixels per inch used for a metafile's own size (its frame in 0.01 mm, or
// a placeable WMF's bounding box in its own units per inch).
inline constexpr int kMetafileDpi = 96;

class Metafile
{
public:
    // Reads a metafile from its bytes; nothing when the bytes are no
    // metafile or the converting library rejects them.
    static std::optional<Metafile> FromBytes(const QByteArray &bytes);
    static std::optional<Metafile> FromFile(const QString &fileName);

    MetafileFormat format() const { return m_format; }
    const QByteArray &bytes() const { return m_bytes; }
    const QByteArray &svg() const { return m_svg; }
    // The metafile's own size in pixels at kMetafileDpi.
    QSize size() const { return m_size; }
    int width() const { return m_size.width(); }
    int height() const { return m_size.height(); }

    // Stretches the metafile into the rectangle; false when nothing could be drawn.
    bool render(QPainter &painter, const QRectF &target) const;

private:
    MetafileFormat m_format = MetafileFormat::Emf;
    QByteArray m_bytes;
    QByteArray m_svg;
    QSize m_size;
    std::shared_ptr<QSvgRenderer> m_renderer;
};

// The SVG text a metafile converts to, or nothing when the library rejects it.
std::optional<QByteArray> ConvertEmfToSvg(const QByteArray &emf, QSize size);
// WMF through libwmf's raster device: the picture at the size (white
// under the drawing), and the size libwmf gives at kMetafileDpi.
std::optional<QImage> RenderWmf(const QByteArray &wmf, QSize size);
std::optional<QSize> WmfDisplaySize(const QByteArray &wmf);

} // namespace vantix::layout
