/*
 * Scans one page through the SANE library and lists its devices. Each public call opens its own
 * SaneSession, so sane_init and sane_exit bracket every listing and every scan. A SaneDevice
 * closes its handle on every return path. A scan starts the device, then for each frame reads the
 * parameters and reads the samples to the end. The samples go into one RGB picture, and the device
 * is restarted for each further frame until the last. Three single-colour frames from a three-pass
 * scanner thus fill one picture. Failures come back as SANE status codes, with kNoScanner when no
 * device exists.
 */
#include "capture/devices/sane_scanner.h"

#include "layout/images/graphic.h"

#include <QByteArray>

#include <sane/sane.h>

namespace vantix::capture {
namespace {

// sane_init on construction, sane_exit at the end of the scope.
class SaneSession
{
public:
    SaneSession() { m_status = sane_init(nullptr, nullptr); }
    ~SaneSession()
    {
        // sane_exit follows only a successful sane_init.
        if (m_status == SANE_STATUS_GOOD)
            sane_exit();
    }
    SaneSession(const SaneSession &) = delete;
    SaneSession &operator=(const SaneSession &) = delete;
    bool ok() const { return m_status == SANE_STATUS_GOOD; }
    SANE_Status status() const { return m_status; }

private:
    SANE_Status m_status;
};

class SaneDevice
{
public:
    ~SaneDevice()
    {
        if (m_handle) {
            // Cancel comes before close, so a scan still running when an error return leaves the
            // scope is ended first.
            sane_cancel(m_handle);
            sane_close(m_handle);
        }
    }
    SANE_Status open(const QByteArray &name) { return sane_open(name.constData(), &m_handle); }
    SANE_Handle handle() const { return m_handle; }

private:
    SANE_Handle m_handle = nullptr;
};

QStringList deviceNames()
{
    const SANE_Device **devices = nullptr;
    QStringList names;
    // SANE_TRUE asks for local devices only; a failed query gives an empty list.
    if (sane_get_devices(&devices, SANE_TRUE) != SANE_STATUS_GOOD || !devices)
        return names;
    for (const SANE_Device **device = devices; *device; ++device)
        names << QString::fromLocal8Bit((*device)->name);
    return names;
}

// The samples of one frame, read until its end.
SANE_Status readFrame(SANE_Handle handle, QByteArray &data)
{
    // Reads 32 KiB at a time. The end of the frame (SANE_STATUS_EOF) counts as success, and any
    // other status ends the read with that status.
    QByteArray chunk(32768, '\0');
    for (;;) {
        SANE_Int length = 0;
        const SANE_Status status =
            sane_read(handle, reinterpret_cast<SANE_Byte *>(chunk.data()), SANE_Int(chunk.size()), &length);
        if (status == SANE_STATUS_EOF)
            return SANE_STATUS_GOOD;
        if (status != SANE_STATUS_GOOD)
            return status;
        // Only the first length bytes of the chunk are valid.
        data.append(chunk.constData(), length);
    }
}

// One sample of a line: 1-bit samples are black when set, 16-bit ones are
// stored in the machine's order.
int sampleAt(const uchar *line, int index, int depth)
{
    if (depth == 1)
        return (line[index / 8] & (0x80 >> (index % 8))) ? 0 : 255;
    if (depth == 16)
        return reinterpret_cast<const quint16 *>(line)[index] >> 8;
    return line[index];
}

// Puts one frame into picture: a grey or RGB frame fills all channels it
// holds, a single-colour frame (three-pass scanners) only its own.
void placeFrame(const SANE_Parameters &p, const QByteArray &data, QImage &picture)
{
    // When the device does not know the line count (lines not positive), it is derived from the
    // data: 30000 bytes at 300 bytes per line give 100 lines. qMax guards against a line length of
    // zero.
    const int lines = p.lines > 0 ? p.lines : int(data.size() / qMax(1, p.bytes_per_line));
    // The first frame sizes the picture; later frames write into it, clipped to its size.
    if (picture.isNull())
        picture = QImage(p.pixels_per_line, lines, QImage::Format_RGB888);
    const int height = qMin(lines, picture.height());
    // Stops at the first incomplete line, so short data leaves the later lines unset.
    for (int y = 0; y < height && qsizetype(y + 1) * p.bytes_per_line <= data.size(); ++y) {
        const auto *source = reinterpret_cast<const uchar *>(data.constData()) + qsizetype(y) * p.bytes_per_line;
        uchar *target = picture.scanLine(y);
        for (int x = 0; x < p.pixels_per_line && x < picture.width(); ++x) {
            uchar *pixel = target + 3 * x;
            switch (p.format) {
            case SANE_FRAME_RGB:
                for (int c = 0; c < 3; ++c)
                    pixel[c] = uchar(sampleAt(source, 3 * x + c, p.depth));
                break;
            case SANE_FRAME_RED: pixel[0] = uchar(sampleAt(source, x, p.depth)); break;
            case SANE_FRAME_GREEN: pixel[1] = uchar(sampleAt(source, x, p.depth)); break;
            case SANE_FRAME_BLUE: pixel[2] = uchar(sampleAt(source, x, p.depth)); break;
            // Grey frames, and any other format, copy the one sample into all three channels.
            default: pixel[0] = pixel[1] = pixel[2] = uchar(sampleAt(source, x, p.depth)); break;
            }
        }
    }
}

int scanPage(SANE_Handle handle, QImage &picture)
{
    SANE_Status status = sane_start(handle);
    if (status != SANE_STATUS_GOOD)
        return status;
    QImage page;
    for (;;) {
        SANE_Parameters parameters{};
        status = sane_get_parameters(handle, &parameters);
        if (status != SANE_STATUS_GOOD)
            return status;
        QByteArray data;
        status = readFrame(handle, data);
        if (status != SANE_STATUS_GOOD)
            return status;
        placeFrame(parameters, data, page);
        if (parameters.last_frame)
            break;
        // Each further frame needs its own sane_start.
        status = sane_start(handle);
        if (status != SANE_STATUS_GOOD)
            return status;
    }
    // A frame with no pixels leaves page null, which is reported as an I/O error.
    if (page.isNull())
        return SANE_STATUS_IO_ERROR;
    picture = layout::ToBitmap24(page);
    return SANE_STATUS_GOOD;
}

} // namespace

QStringList ListSaneDevices()
{
    const SaneSession session;
    return session.ok() ? deviceNames() : QStringList();
}

int ScanWithSane(const QString &deviceName, QImage &picture)
{
    const SaneSession session;
    if (!session.ok())
        return session.status();
    QString name = deviceName;
    // An empty name scans with the first device listed.
    if (name.isEmpty()) {
        const QStringList names = deviceNames();
        if (names.isEmpty())
            return kNoScanner;
        name = names.first();
    }
    SaneDevice device;
    const SANE_Status status = device.open(name.toLocal8Bit());
    if (status != SANE_STATUS_GOOD)
        return status;
    return scanPage(device.handle(), picture);
}

QString SaneStatusText(int status)
{
    // kNoScanner is not a SANE status, so it gets empty text.
    return status == kNoScanner ? QString() : QString::fromLocal8Bit(sane_strstatus(SANE_Status(status)));
}

} // namespace vantix::capture
