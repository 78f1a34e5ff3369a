/*
 * Reads EMF and WMF pictures and draws them. Metafile::FromBytes detects the format, takes the
 * size from the header, and refuses any file that fails the structure checks or the picture size
 * bound. An EMF is turned into SVG once and drawn through a QSvgRenderer. A WMF keeps its bytes
 * and is played again by libwmf to a PNG at each render. Each WMF scan or playback runs in its own
 * WmfSession, whose clock stops the library once it runs too long.
 */
#include "layout/metafiles/metafile.h"

#include "layout/metafiles/metafile_check.h"
#include "layout/images/picture_limits.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdlib>

extern "C" {
#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/gd.h>
}

namespace vantix::layout {
namespace {

constexpr quint32 kEmfSignature = 0x464D4520; // " EMF"
constexpr quint32 kPlaceableKey = 0x9AC6CDD7;

qint32 ReadI32(const QByteArray &b, int offset)
{
    return qFromLittleEndian<qint32>(b.constData() + offset);
}

quint32 ReadU32(const QByteArray &b, int offset)
{
    return qFromLittleEndian<quint32>(b.constData() + offset);
}

qint16 ReadI16(const QByteArray &b, int offset)
{
    return qFromLittleEndian<qint16>(b.constData() + offset);
}

quint16 ReadU16(const QByteArray &b, int offset)
{
    return qFromLittleEndian<quint16>(b.constData() + offset);
}

bool IsEmf(const QByteArray &b)
{
    // The first record has type 1, the header size is at least 88, and the signature sits at
    // offset 40.
    return b.size() >= 88 && ReadU32(b, 0) == 1 && ReadU32(b, 4) >= 88 && ReadU32(b, 40) == kEmfSignature;
}

bool IsPlaceableWmf(const QByteArray &b)
{
    // The placeable header is 22 bytes and the standard header after it 18.
    return b.size() >= 22 + 18 && ReadU32(b, 0) == kPlaceableKey;
}

bool IsStandardWmf(const QByteArray &b)
{
    if (b.size() < 18)
        return false;
    const quint16 type = ReadU16(b, 0);
    // The first word is 1 or 2 and the second word is 9.
    return (type == 1 || type == 2) && ReadU16(b, 2) == 9;
}

int HundredthMmToPixels(qint64 hundredths)
{
    // 2540 hundredths of a millimetre make one inch, so 2540 gives kMetafileDpi pixels.
    return int(std::lround(double(hundredths) * kMetafileDpi / 2540.0));
}

// The size a WMF is checked at: its own shape within 32 pixels a side.
QSize WmfCheckSize(const QSize &size)
{
    // 640 x 480 scales by 0.05 to 32 x 24. A picture already under 32 pixels a side keeps its
    // size, and neither side drops below 1.
    const double scale = std::min(1.0, 32.0 / std::max(size.width(), size.height()));
    return QSize(int(std::lround(size.width() * scale)), int(std::lround(size.height() * scale)))
        .expandedTo(QSize(1, 1));
}

} // namespace

std::optional<QByteArray> ConvertEmfToSvg(const QByteArray &emf, QSize size)
{
    if (!EmfIsSound(emf))
        return std::nullopt; // the converter would read past the data
    QByteArray copy = emf; // the converter takes a non-const buffer
    generatorOptions options{};
    char nameSpace[] = "svg";
    options.nameSpace = nameSpace;
    options.verbose = false;
    options.emfplus = true;
    options.svgDelimiter = true;
    options.imgWidth = size.width();
    options.imgHeight = size.height();
    char *out = nullptr;
    size_t outLength = 0;
    const int ok = emf2svg(copy.data(), size_t(copy.size()), &out, &outLength, &options);
    std::optional<QByteArray> result;
    // A result is kept only when the converter reports success and gave bytes.
    if (ok && out && outLength > 0)
        result = QByteArray(out, qsizetype(outLength));
    std::free(out);
    return result;
}

namespace {

// Appends each chunk of PNG output to the QByteArray given as context, taking all of it.
int CollectBytes(void *context, char *buffer, int length)
{
    static_cast<QByteArray *>(context)->append(buffer, length);
    return length;
}

// How long one scan or playback of a WMF may take; past it the library is
// stopped and the picture failed as damaged. The checks of WmfIsSound keep
// sound pictures far below it.
constexpr qint64 kWmfPlaybackMs = 3000;

int StopWhenLate(void *clock, float)
{
    return static_cast<const QElapsedTimer *>(clock)->elapsed() > kWmfPlaybackMs ? 1 : 0;
}

// Opens the WMF in a new libwmf session with the raster device; the
// caller plays it. Null when the library rejects the bytes.
struct WmfSession
{
    wmfAPI *api = nullptr;
    bool opened = false;
    wmfD_Rect bbox{};
    QElapsedTimer clock;
    // Closes the memory source before destroying the API, and each only if it was set up.
    ~WmfSession()
    {
        if (opened)
            wmf_mem_close(api);
        if (api)
            wmf_api_destroy(api);
    }
};

// The bytes must outlive the session. Both callers declare their copy before the WmfSession, so
// the session is destroyed first.
bool OpenWmf(WmfSession &s, QByteArray &bytes)
{
    if (!WmfIsSound(bytes))
        return false;
    wmfAPI_Options options{};
    options.function = wmf_gd_function;
    const unsigned long flags =
        WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    if (wmf_api_create(&s.api, flags, &options) != wmf_E_None)
        return false;
    // RenderWmf writes PNG, so a device without PNG support is refused here.
    if (!(WMF_GD_GetData(s.api)->flags & WMF_GD_SUPPORTS_PNG))
        return false;
    if (wmf_mem_open(s.api, reinterpret_cast<unsigned char *>(bytes.data()), long(bytes.size())) !=
        wmf_E_None)
        return false;
    s.opened = true;
    // Started before the scan, so the scan too is bounded by kWmfPlaybackMs.
    s.clock.start();
    wmf_status_function(s.api, &s.clock, StopWhenLate);
    return wmf_scan(s.api, 0, &s.bbox) == wmf_E_None;
}

} // namespace

std::optional<QSize> WmfDisplaySize(const QByteArray &wmf)
{
    QByteArray copy = wmf;
    WmfSession s;
    if (!OpenWmf(s, copy))
        return std::nullopt;
    unsigned int width = 0;
    unsigned int height = 0;
    if (wmf_display_size(s.api, &width, &height, kMetafileDpi, kMetafileDpi) != wmf_E_None)
        return std::nullopt;
    return QSize(int(width), int(height));
}

std::optional<QImage> RenderWmf(const QByteArray &wmf, QSize size)
{
    if (size.isEmpty())
        return std::nullopt;
    QByteArray copy = wmf;
    WmfSession s;
    if (!OpenWmf(s, copy))
        return std::nullopt;
    // libwmf's SVG output rounds colours to named ones; its raster device keeps them.
    wmf_gd_t *device = WMF_GD_GetData(s.api);
    QByteArray png;
    device->type = wmf_gd_png;
    device->flags |= WMF_GD_OUTPUT_MEMORY | WMF_GD_OWN_BUFFER;
    device->sink.context = &png;
    device->sink.function = CollectBytes;
    device->file = nullptr;
    device->bbox = s.bbox;
    device->width = unsigned(size.width());
    device->height = unsigned(size.height());
    // Restarted so that playback gets its own full time after the scan.
    s.clock.start();
    if (wmf_play(s.api, 0, &s.bbox) != wmf_E_None)
        return std::nullopt;
    // Read back under the picture bound that capped the size asked for.
    QImage image = DecodePicture(png, "PNG");
    if (image.isNull())
        return std::nullopt;
    return image;
}

std::optional<Metafile> Metafile::FromBytes(const QByteArray &bytes)
{
    Metafile m;
    m.m_bytes = bytes;
    std::optional<QByteArray> svg;
    if (IsEmf(bytes)) {
        m.m_format = MetafileFormat::Emf;
        // rclFrame, inclusive-exclusive as the frame is stored, in 0.01 mm
        const qint64 w = qint64(ReadI32(bytes, 32)) - ReadI32(bytes, 24);
        const qint64 h = qint64(ReadI32(bytes, 36)) - ReadI32(bytes, 28);
        m.m_size = QSize(HundredthMmToPixels(std::llabs(w)), HundredthMmToPixels(std::llabs(h)));
        if (!EmfIsSound(bytes) || !PictureSizeAllowed(m.m_size))
            return std::nullopt;
        svg = ConvertEmfToSvg(bytes, m.m_size);
    } else if (IsPlaceableWmf(bytes) || IsStandardWmf(bytes)) {
        m.m_format = MetafileFormat::Wmf;
        if (IsPlaceableWmf(bytes)) {
            // The placeable bounding box sits at offsets 6 to 12 and its units per inch at 14.
            // With 1440 units per inch, a width of 2880 gives two inches, which is 2 x
            // kMetafileDpi pixels. A unit count of 0 leaves the size empty for WmfDisplaySize.
            const int inch = ReadU16(bytes, 14);
            const int w = std::abs(int(ReadI16(bytes, 10)) - ReadI16(bytes, 6));
            const int h = std::abs(int(ReadI16(bytes, 12)) - ReadI16(bytes, 8));
            if (inch > 0)
                m.m_size = QSize(int(std::lround(double(w) * kMetafileDpi / inch)),
                                 int(std::lround(double(h) * kMetafileDpi / inch)));
        }
        if (!WmfIsSound(bytes))
            return std::nullopt;
        if (m.m_size.isEmpty())
            m.m_size = WmfDisplaySize(bytes).value_or(QSize());
        if (m.m_size.isEmpty() || !PictureSizeAllowed(m.m_size))
            return std::nullopt;
        // Played once here, at a thumbnail's size, so that a file the
        // library rejects is refused now; it is drawn at the size shown.
        if (!RenderWmf(bytes, WmfCheckSize(m.m_size)))
            return std::nullopt;
        // A WMF keeps no SVG and no renderer; render plays the bytes each time.
        return m;
    } else {
        return std::nullopt;
    }
    if (!svg || m.m_size.isEmpty())
        return std::nullopt;
    m.m_svg = *svg;
    m.m_renderer = std::make_shared<QSvgRenderer>(m.m_svg);
    if (!m.m_renderer->isValid())
        return std::nullopt;
    return m;
}

std::optional<Metafile> Metafile::FromFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return FromBytes(f.readAll());
}

bool Metafile::render(QPainter &painter, const QRectF &target) const
{
    if (target.isEmpty())
        return false;
    if (m_format == MetafileFormat::Wmf) {
        // Played at the resolution it lands on, within the picture bound.
        const QRectF device = painter.transform().mapRect(target);
        double width = std::ceil(device.width());
        double height = std::ceil(device.height());
        // When the area is four times the bound, the scale is 0.5, so 3000 x 2000 becomes 1500 x
        // 1000.
        if (width * height > double(kMaxPicturePixels)) {
            const double scale = std::sqrt(double(kMaxPicturePixels) / (width * height));
            width = std::floor(width * scale);
            height = std::floor(height * scale);
        }
        const QSize pixels = QSize(int(width), int(height)).expandedTo(QSize(1, 1));
        const std::optional<QImage> image = RenderWmf(m_bytes, pixels);
        if (!image)
            return false;
        painter.drawImage(target, *image);
        return true;
    }
    // The SVG renderer is used only for EMF pictures.
    if (!m_renderer || !m_renderer->isValid())
        return false;
    m_renderer->render(&painter, target);
    return true;
}

} // namespace vantix::layout
