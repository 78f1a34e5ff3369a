// The signature-pad front end: the library is loaded (and its parts
// registered) on the first signature or settings window and hands its
// picture over in memory.
#include "capture/device_plugins/capture_plugin_abi.h"
#include "capture/device_plugins/capture_plugins.h"
#include "capture/device_plugins/plugin_locations.h"
#include "foundation/messages/message_boxes.h"
#include "layout/images/graphic.h"
#include "layout/images/image_load.h"
#include "platform/plugin_library.h"

#include <QByteArray>

namespace vantix::capture {
namespace {

using platform::CallGuarded;
using platform::PluginInput;
using platform::PluginLibrary;

// Commands for the library's generic parameter entry: registration and the version query.
constexpr int kPadRegister = 1;
constexpr int kPadVersion = 99;
// Size of each read of the prepared picture in readPrepared.
constexpr int kChunk = 1024;

// State of the one pad library in the process, reached through Pad(). InitEPadPlugin sets folder
// and loadPad sets library.
struct PadUnit
{
    bool initialised = false;
    QString folder; // with "/"
    std::unique_ptr<PluginLibrary> library;
    // True only after command kPadRegister has succeeded on the current library; reset whenever a
    // library is loaded or unloaded.
    bool registered = false;
    // Handed to the pad's settings window; kept for the run, never stored.
    QString PadSettings;

    // Looks an export up by name. It is null when no library is loaded or the library lacks the
    // entry, so every caller checks it before calling.
    template <typename Function>
    Function entry(const char *name) const
    {
        return library ? library->entryAs<Function>(QLatin1String(name)) : nullptr;
    }
    // Runs a command through the generic entry, with data carrying the request in and the reply
    // out; gives kPluginNotLoaded when that entry is missing.
    int params(int command, QString &data) const
    {
        const auto call = entry<VantixDllParamsW>(platform::kDllParamsW);
        return call ? platform::InvokeDllParamsW(call, entry<VantixDllFreeW>(platform::kDllFreeW), command, data)
                    : platform::kPluginNotLoaded;
    }
};

PadUnit &Pad()
{
    static PadUnit unit;
    return unit;
}

void initWhenNeeded(PadUnit &unit)
{
    // Lazy setup with an empty folder, so the library is looked for in the program folder.
    if (!unit.initialised)
        InitEPadPlugin({});
}

// Command 1 of the library registers the parts it needs; a library without
// the generic entry has nothing to register here.
bool registerComponents(PadUnit &unit)
{
    if (!unit.entry<VantixDllParamsW>(platform::kDllParamsW))
        return true;
    QString data;
    // A zero result means success; the reply left in data is then ignored.
    if (unit.params(kPadRegister, data) == 0)
        return true;
    // Example: a reply "a\tb" is shown as Failed to register "a, b". An empty or blank reply fails
    // without a message.
    if (!data.trimmed().isEmpty())
        ShowInfo(QStringLiteral("Failed to register \"") + data.replace(QLatin1Char('\t'), QStringLiteral(", "))
                 + QLatin1Char('"'));
    return false;
}

// True once the library is loaded (and registered when asked). A library
// whose registration fails is let go of, so that the next use tries again.
bool loadPad(PadUnit &unit, bool withRegistration)
{
    if (!unit.library) {
        QStringList exports;
        // The names handed to Load as the library's exports; entry() later fetches them by these
        // same strings.
        for (const char *name : {"dll_ePad_GetSignatureStream", "dll_ePad_CreateSignatureAsJpegData",
                                 "dll_ePad_GetImageData", "dll_ePad_FreeImageData", "dll_ePad_Settings",
                                 "dll_ePad_VersionInfo", "dll_ePad_GetSignature", "dll_ePad_GetJpegData",
                                 "dll_ePad_FreeJpegData", platform::kDllParamsW, platform::kDllFreeW})
            exports << QLatin1String(name);
        QString error;
        unit.library = PluginLibrary::Load(unit.folder + QLatin1String(kEPadPluginFile), exports, error);
        // A newly loaded library has not been registered yet.
        unit.registered = false;
        if (!unit.library)
            return false;
    }
    if (!withRegistration || unit.registered)
        return true;
    // Run through CallGuarded with false as the fallback, so a failing call counts as failed
    // registration.
    unit.registered = CallGuarded(QStringLiteral("Dll_ParamsW"), false, [&] { return registerComponents(unit); });
    if (!unit.registered)
        ReleasePluginLibrary(unit.library);
    return unit.registered;
}

// Reads the prepared picture of size bytes in chunks and releases it.
QByteArray readPrepared(const PadUnit &unit, int size)
{
    const auto getData = unit.entry<VantixPadImageData>("dll_ePad_GetImageData");
    const auto freeData = unit.entry<VantixPadFreeImageData>("dll_ePad_FreeImageData");
    if (!getData || !freeData)
        return {};
    QByteArray bytes;
    QByteArray chunk(kChunk, '\0');
    // Stops once size bytes are collected or the library gives nothing more. Example: size 2500
    // with replies of 1024, 1024 and 452 ends after three reads.
    while (bytes.size() < size) {
        const int copied = getData(reinterpret_cast<uint8_t *>(chunk.data()), kChunk);
        if (copied <= 0)
            break;
        // qMin keeps a reply larger than the chunk from copying past its end.
        bytes.append(chunk.constData(), qMin(copied, kChunk));
    }
    // The release runs whatever the loop ended with, including an empty read.
    freeData();
    return bytes;
}

bool decodeSignature(const QByteArray &bytes, const char *format, QImage &bitmap)
{
    // Bytes in which GetBytesImageType finds no picture type are rejected before decoding.
    if (layout::GetBytesImageType(bytes).isEmpty())
        return false;
    QImage image;
    if (!image.loadFromData(bytes, format) || image.isNull())
        return false;
    bitmap = layout::ToBitmap24(image);
    return true;
}

bool readSignature(const PadUnit &unit, QImage &bitmap)
{
    // The stream entry, asked for a BMP, is preferred; only libraries without it use the JPEG
    // entry. A non-positive size means there is no signature.
    if (const auto stream = unit.entry<VantixPadSignatureStream>("dll_ePad_GetSignatureStream")) {
        const int size = stream(PluginInput(QStringLiteral("bmp")));
        return size > 0 && decodeSignature(readPrepared(unit, size), "BMP", bitmap);
    }
    const auto createJpeg = unit.entry<VantixPadCreateJpeg>("dll_ePad_CreateSignatureAsJpegData");
    if (!createJpeg)
        return false;
    const int size = createJpeg();
    return size > 0 && decodeSignature(readPrepared(unit, size), "JPG", bitmap);
}

} // namespace

bool InitEPadPlugin(const QString &pluginFolder)
{
    PadUnit &unit = Pad();
    // holding is empty when neither the given folder nor the program folder has the library. The
    // unit still gets a folder, so a later load can try there.
    const QString holding = FolderHoldingPlugin(pluginFolder, QLatin1String(kEPadPluginFile));
    unit.folder = holding.isEmpty() ? PluginFolderOrProgram(pluginFolder) : holding;
    unit.initialised = true;
    // Records in the shared plug-in state whether the library file was found.
    CapturePlugins().EPadPluginFound = !holding.isEmpty();
    return !holding.isEmpty();
}

bool UnloadEPadPlugin()
{
    PadUnit &unit = Pad();
    if (!unit.library)
        return false;
    // Cleared so that the next load registers again.
    unit.registered = false;
    return ReleasePluginLibrary(unit.library);
}

bool GetPadSignature(QImage &bitmap)
{
    PadUnit &unit = Pad();
    initWhenNeeded(unit);
    // Loads and registers first; the read itself runs guarded with false as its fallback.
    if (!loadPad(unit, true))
        return false;
    return CallGuarded(QStringLiteral("dll_ePad_GetSignature"), false, [&] { return readSignature(unit, bitmap); });
}

int ShowPadSettings()
{
    PadUnit &unit = Pad();
    initWhenNeeded(unit);
    if (!loadPad(unit, true))
        return 0;
    const auto settings = unit.entry<VantixPadSettings>("dll_ePad_Settings");
    if (!settings)
        return 0;
    // The stored settings text goes in, and whatever the library leaves in it is kept for the next
    // opening.
    platform::PluginText text(unit.PadSettings);
    const int result = CallGuarded(QStringLiteral("dll_ePad_Settings"), 0, [&] { return int(settings(0, text.get())); });
    unit.PadSettings = text.take(unit.entry<VantixDllFreeW>(platform::kDllFreeW));
    return result;
}

QString GetPadVersionInfo(bool display)
{
    PadUnit &unit = Pad();
    initWhenNeeded(unit);
    // Loads the library without registering it.
    if (!loadPad(unit, false))
        return {};
    if (unit.entry<VantixDllParamsW>(platform::kDllParamsW)) {
        // The request is "Display=1" when asked to display, else empty. On success the reply
        // replaces it and is returned; any other result gives an empty string.
        QString data = display ? QStringLiteral("Display=1") : QString();
        return unit.params(kPadVersion, data) == 0 ? data : QString();
    }
    const auto versionInfo = unit.entry<VantixPadVersionInfo>("dll_ePad_VersionInfo");
    if (!versionInfo)
        return {};
    platform::PluginText text;
    // Libraries without the generic entry fill the text through the older version entry; the value
    // that entry returns is not used.
    CallGuarded(QStringLiteral("dll_ePad_VersionInfo"), 0, [&] {
        versionInfo(text.get());
        return 0;
    });
    return text.take(unit.entry<VantixDllFreeW>(platform::kDllFreeW));
}

} // namespace vantix::capture
