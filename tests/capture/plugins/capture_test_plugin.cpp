// Camera and signature-pad plug-ins for the capture tests, built once per
// library name (see CMakeLists.txt). Every call is appended, as
// "<export or command>|<text>", to the file named by VANTIX_TEST_CALL_LOG;
// pictures (40 x 30, left half red, right half blue) are written into
// VANTIX_TEST_PICTURE_DIR. Behaviour the tests choose:
//   VANTIX_TEST_CAMERA_ANGLE   the rotation the camera reports (none when unset)
//   VANTIX_TEST_CAMERA_ERROR   connecting answers "Error: <text>"; EOS
//                              pictures fail with -1 and the text
//   VANTIX_TEST_PAD_REGISTER   the pad's registration fails, naming these
#include "capture/device_plugins/capture_plugin_abi.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdlib>
#include <cstring>

#ifdef VANTIX_TEST_PLUGIN_PINS_ITSELF
#include "tests/common/plugin_pinning.h"
#endif

namespace {

// Shared by prepare(), dll_ePad_GetImageData and dll_ePad_FreeImageData. They hold the encoded
// picture from the latest prepare and how many of its bytes have been handed out.
QByteArray g_prepared;
qsizetype g_readPosition = 0;

QString env(const char *name)
{
    return qEnvironmentVariable(name);
}

void record(const QString &what, const QString &text)
{
    QFile log(env("VANTIX_TEST_CALL_LOG"));
    // Nothing is logged when VANTIX_TEST_CALL_LOG is unset or the file cannot be opened. Append
    // adds to what earlier calls wrote, so the log keeps every call in order.
    if (log.fileName().isEmpty() || !log.open(QIODevice::Append))
        return;
    log.write((what + QLatin1Char('|') + text + QLatin1Char('\n')).toUtf8());
}

QImage picture()
{
    // A Format_RGB32 image starts uninitialised, but the two fills cover columns 0–19 and 20–39,
    // so every pixel is set.
    QImage image(40, 30, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 20, 30, Qt::red);
    painter.fillRect(20, 0, 20, 30, Qt::blue);
    return image;
}

QString writePicture()
{
    // Every call overwrites the same camera.bmp. If VANTIX_TEST_PICTURE_DIR is unset, QDir is left
    // on the current directory.
    const QString file = QDir(env("VANTIX_TEST_PICTURE_DIR")).filePath(QStringLiteral("camera.bmp"));
    // A failed save gives an empty path.
    return picture().save(file, "BMP") ? file : QString();
}

QString text(const VantixUtf16 *units)
{
    // A null pointer is logged as "(none)" rather than read.
    return units ? QString::fromUtf16(units) : QStringLiteral("(none)");
}

void reply(const QString &text, VantixUtf16 *buffer, int32_t capacity)
{
    // The caller's buffer holds capacity units. At most capacity − 1 are copied so that the
    // terminator fits: 20 units into a capacity of 8 keep 7 units and a 0.
    const qsizetype count = qMin<qsizetype>(text.size(), capacity - 1);
    std::memcpy(buffer, text.utf16(), size_t(count) * sizeof(VantixUtf16));
    buffer[count] = 0;
}

void answer(VantixPluginText *data, const QString &text)
{
    // The units, terminator included, are taken with malloc so the host can hand them back to
    // Dll_FreeW, which frees them with std::free. length counts the units without the terminator.
    auto *units = static_cast<VantixUtf16 *>(std::malloc(size_t(text.size() + 1) * sizeof(VantixUtf16)));
    std::memcpy(units, text.utf16(), size_t(text.size() + 1) * sizeof(VantixUtf16));
    data->units = units;
    data->length = int32_t(text.size());
}

QString received(const VantixPluginText *data)
{
    // Reads exactly length units, so the incoming text need not be terminated. No units give an
    // empty string.
    return data->units ? QString::fromUtf16(data->units, data->length) : QString();
}

QString cameraReply()
{
    const QString file = writePicture();
    const QString angle = env("VANTIX_TEST_CAMERA_ANGLE");
    // The angle follows the path, after a tab, only when VANTIX_TEST_CAMERA_ANGLE is set.
    return angle.isEmpty() ? file : file + QLatin1Char('\t') + angle;
}

int32_t prepare(const char *format)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    picture().save(&buffer, format);
    g_prepared = buffer.data();
    // A new prepare starts reading from the beginning of the new bytes. The returned size tells
    // the host how much to fetch.
    g_readPosition = 0;
    return int32_t(g_prepared.size());
}

#ifdef VANTIX_TEST_PLUGIN_PINS_ITSELF
void pinItself()
{
    vantix::test::PinPluginItself(reinterpret_cast<void *>(&pinItself), "eos_pinned_user.so");
}
#endif

} // namespace

extern "C" {

VANTIX_PLUGIN_EXPORT void Dll_FreeW(VantixUtf16 *units)
{
    // Frees text made by answer(), whose malloc it matches.
    std::free(units);
}

VANTIX_PLUGIN_EXPORT int32_t Dll_GetData(void)
{
    return 0;
}

#ifdef VANTIX_TEST_CANON_PREFIX
// The concatenation goes through two macros so that VANTIX_TEST_CANON_PREFIX is expanded before ##
// pastes it onto the name. Pasting directly would join the macro's own name instead.
#define CANON_EXPORT(name) VANTIX_PLUGIN_EXPORT VANTIX_CONCAT(VANTIX_TEST_CANON_PREFIX, name)
#define VANTIX_CONCAT(a, b) VANTIX_CONCAT2(a, b)
#define VANTIX_CONCAT2(a, b) a##b

void CANON_EXPORT(ConnectInit)(const VantixUtf16 *iniPath, VantixUtf16 *buffer, int32_t capacity)
{
    record(QStringLiteral("ConnectInit"), text(iniPath));
    const QString error = env("VANTIX_TEST_CAMERA_ERROR");
    // Answers in the status-text form, either "OK: connected" or "Error: " followed by the test's
    // text.
    reply(error.isEmpty() ? QStringLiteral("OK: connected") : QStringLiteral("Error: ") + error, buffer, capacity);
}

int32_t CANON_EXPORT(DisConnect)(void)
{
    record(QStringLiteral("DisConnect"), {});
    return 0;
}

void CANON_EXPORT(GetImageEx)(VantixUtf16 *buffer, int32_t capacity)
{
    record(QStringLiteral("GetImageEx"), {});
    reply(cameraReply(), buffer, capacity);
}

#ifdef VANTIX_TEST_CANON_PR
void CANON_EXPORT(GetImageExAuto)(VantixUtf16 *buffer, int32_t capacity)
{
    record(QStringLiteral("GetImageExAuto"), {});
    reply(cameraReply(), buffer, capacity);
}

void CANON_EXPORT(GetImageExSettings)(VantixUtf16 *buffer, int32_t capacity)
{
    record(QStringLiteral("GetImageExSettings"), {});
    reply(QStringLiteral("settings shown"), buffer, capacity);
}

void CANON_EXPORT(Language)(const VantixUtf16 *lines)
{
    record(QStringLiteral("Language"), text(lines));
}
#endif
#endif

#ifdef VANTIX_TEST_CANON_EOS
VANTIX_PLUGIN_EXPORT int32_t Dll_ParamsW(int32_t command, VantixPluginText *data)
{
#ifdef VANTIX_TEST_PLUGIN_PINS_ITSELF
    pinItself();
#endif
    // Every command is logged as its number, together with the text it came in with.
    record(QString::number(command), received(data));
    const QString error = env("VANTIX_TEST_CAMERA_ERROR");
    switch (command) {
    case 1:
    case 11:
        if (!error.isEmpty()) {
            answer(data, error);
            return -1;
        }
        // Unlike cameraReply(), this always writes the Angle= key, with an empty value when no
        // angle is set.
        answer(data, QStringLiteral("fil=") + writePicture() + QStringLiteral("\tAngle=")
                         + env("VANTIX_TEST_CAMERA_ANGLE"));
        return 0;
    case 2:
    case 5:
    case 6:
    case 9:
        // These commands succeed without writing any answer into data.
        return 0;
    default:
        // Any other command answers with its own number and returns 3.
        answer(data, QStringLiteral("command ") + QString::number(command));
        return 3;
    }
}
#endif

#ifdef VANTIX_TEST_PAD
#ifndef VANTIX_TEST_PAD_JPEG_ONLY
// Absent when VANTIX_TEST_PAD_JPEG_ONLY is defined, which leaves only the JPEG export.
VANTIX_PLUGIN_EXPORT int32_t dll_ePad_GetSignatureStream(const VantixUtf16 *format)
{
    record(QStringLiteral("GetSignatureStream"), text(format));
    return prepare("BMP");
}
#endif

VANTIX_PLUGIN_EXPORT int32_t dll_ePad_CreateSignatureAsJpegData(void)
{
    record(QStringLiteral("CreateSignatureAsJpegData"), {});
    return prepare("JPG");
}

VANTIX_PLUGIN_EXPORT int32_t dll_ePad_GetImageData(uint8_t *buffer, int32_t capacity)
{
    // Hands out at most capacity bytes from the read position and moves the position on. It
    // returns 0 once all bytes are read or nothing is prepared: 1000 prepared bytes read with
    // capacity 512 come as 512, 488, then 0.
    const qsizetype count = qMin<qsizetype>(capacity, g_prepared.size() - g_readPosition);
    if (count <= 0)
        return 0;
    std::memcpy(buffer, g_prepared.constData() + g_readPosition, size_t(count));
    g_readPosition += count;
    return int32_t(count);
}

VANTIX_PLUGIN_EXPORT void dll_ePad_FreeImageData(void)
{
    record(QStringLiteral("FreeImageData"), {});
    g_prepared.clear();
    g_readPosition = 0;
}

VANTIX_PLUGIN_EXPORT int32_t dll_ePad_Settings(int32_t mode, VantixPluginText *settings)
{
    record(QStringLiteral("Settings"), QString::number(mode) + QLatin1Char(' ') + received(settings));
    // The answer is the incoming settings text with "seen;" appended, so a test can see its text
    // came back through the plug-in.
    answer(settings, received(settings) + QStringLiteral("seen;"));
    return 1;
}

VANTIX_PLUGIN_EXPORT int32_t Dll_ParamsW(int32_t command, VantixPluginText *data)
{
    record(QString::number(command), received(data));
    if (command == 1) {
        const QString failing = env("VANTIX_TEST_PAD_REGISTER");
        if (failing.isEmpty())
            return 0;
        // Registration fails with code 2 and answers with the text of VANTIX_TEST_PAD_REGISTER.
        answer(data, failing);
        return 2;
    }
    if (command == 99) {
        answer(data, QStringLiteral("Version=2.01"));
        return 0;
    }
    // Commands other than 1 and 99 return 3 and leave data untouched.
    return 3;
}
#endif

} // extern "C"
