// The Canon CD and PR camera front ends: the library is loaded on the first
// picture, the camera connected with the INI file beside the library, and
// both let go of when the main window closes.
#include "capture/device_plugins/capture_plugin_abi.h"
#include "capture/device_plugins/capture_plugins.h"
#include "capture/device_plugins/plugin_locations.h"
#include "foundation/files/private_temporary_file.h"
#include "foundation/language/language.h"
#include "platform/plugin_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <optional>
#include <vector>

namespace vantix::capture {
namespace {

using platform::CallGuarded;
using platform::PluginInput;
using platform::PluginLibrary;

// Capacity in UTF-16 units; a reply is cut to 4095 units plus the NUL.
constexpr int kReplyCapacity = 4096;

// One Canon library: CD ("Dll_DoCanonSDK") or PR ("Dll_DoCanonPrSDK").
struct CanonUnit
{
    // Every export name is prefix plus suffix, such as "Dll_DoCanonSDK" with "GetImageEx".
    QString prefix;
    QString fileName;
    QString iniName;
    QString languageSection; // empty: the library takes no language

    QString folder;  // given to Init, with "/"
    QString iniPath;
    // Null until loadUnit succeeds and again after unloadUnit.
    std::unique_ptr<PluginLibrary> library;
    bool connected = false;
    // The language last sent. It is reset on unload, so the next load sends the language again.
    std::optional<QString> languageSent;

    QString exportName(const char *suffix) const { return prefix + QLatin1String(suffix); }
    // Gives null while no library is loaded; callers check for null before calling.
    template <typename Function>
    Function entry(const char *suffix) const
    {
        return library ? library->entryAs<Function>(exportName(suffix)) : nullptr;
    }
};

CanonUnit &CdUnit()
{
    // The CD unit has no language section, so sendLanguage does nothing for it.
    static CanonUnit unit{QStringLiteral("Dll_DoCanonSDK"), QLatin1String(kCanonPluginFile),
                          QStringLiteral("kvPlugin_Canon.ini"), {}, {}, {}, nullptr, false, {}};
    return unit;
}

CanonUnit &PrUnit()
{
    static CanonUnit unit{QStringLiteral("Dll_DoCanonPrSDK"), QLatin1String(kCanonPrPluginFile),
                          QStringLiteral("kvPlugin_CanonPR.ini"), QStringLiteral("kvPlugin_CanonPR"),
                          {}, {}, nullptr, false, {}};
    return unit;
}

bool initUnit(CanonUnit &unit, const QString &pluginFolder)
{
    unit.folder = PluginFolderOrProgram(pluginFolder);
    const QString holding = FolderHoldingPlugin(pluginFolder, unit.fileName);
    // The INI file is expected beside the library; when the library is not found, it is looked for
    // in the program folder. Nothing is loaded here.
    unit.iniPath = (holding.isEmpty() ? PluginFolderOrProgram({}) : holding) + unit.iniName;
    return !holding.isEmpty();
}

// A reply buffer for one call, read back as text.
class ReplyBuffer
{
public:
    ReplyBuffer() : m_units(kReplyCapacity, 0) {}
    VantixUtf16 *data() { return m_units.data(); }
    int32_t capacity() const { return int32_t(m_units.size()); }
    QString text() const
    {
        // Forcing the last unit to NUL keeps fromUtf16 inside the buffer even if the plug-in wrote
        // no terminator.
        m_units.back() = 0;
        return QString::fromUtf16(m_units.data());
    }

private:
    mutable std::vector<VantixUtf16> m_units;
};

bool loadUnit(CanonUnit &unit)
{
    if (unit.library)
        return true;
    QStringList exports;
    for (const char *name : {"ConnectInit", "DisConnect", "GetImageEx", "GetImageExSettings", "GetImageExAuto",
                             "Language", "SetConnected", "GetImageExAsStream", "GetImageData"})
        exports << unit.exportName(name);
    // The folder is searched again at load time, so a library placed there after Init is still
    // found.
    const QString holding = FolderHoldingPlugin(unit.folder, unit.fileName);
    QString error;
    unit.library = PluginLibrary::Load((holding.isEmpty() ? unit.folder : holding) + unit.fileName, exports, error);
    return unit.library != nullptr;
}

void sendLanguage(CanonUnit &unit)
{
    const auto language = unit.entry<VantixCanonLanguage>("Language");
    if (unit.languageSection.isEmpty() || !language)
        return;
    // Skips the send when this language was already sent, comparing names without regard to case.
    if (unit.languageSent && unit.languageSent->compare(LanguageName, Qt::CaseInsensitive) == 0)
        return;
    // Recorded before the call, so a failed call is not repeated for the same language.
    unit.languageSent = LanguageName;
    const QString lines = GetLanguageSection(unit.languageSection);
    CallGuarded(unit.exportName("Language"), 0, [&] {
        language(LanguageLoaded ? PluginInput(lines) : nullptr);
        return 0;
    });
}

// Loads when needed, sends the language (PR) and connects; false when the
// library is missing or the camera answered "error: ...".
bool connectUnit(CanonUnit &unit)
{
    if (unit.connected)
        return true;
    if (!loadUnit(unit))
        return false;
    sendLanguage(unit);
    const auto connectInit = unit.entry<VantixCanonConnectInit>("ConnectInit");
    if (!connectInit)
        return false;
    ReplyBuffer reply;
    // The INI path handed to the library is cut to 255 units.
    const QString ini = unit.iniPath.left(255);
    // A false result from CallGuarded ends the connect, with the unit still marked unconnected.
    if (CallGuarded(unit.exportName("ConnectInit"), false, [&] {
            connectInit(PluginInput(ini), reply.data(), reply.capacity());
            return true;
        }) == false)
        return false;
    const QString text = reply.text();
    // Only the text before the first colon is checked: " Error : no camera" fails, while "ok:
    // ready" or a reply without a colon connects.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon >= 0 && text.left(colon).trimmed().compare(QLatin1String("error"), Qt::CaseInsensitive) == 0)
        return false;
    unit.connected = true;
    return true;
}

QString callReply(CanonUnit &unit, const char *suffix)
{
    const auto call = unit.entry<VantixCanonReply>(suffix);
    if (!call)
        return {};
    ReplyBuffer reply;
    const bool done = CallGuarded(unit.exportName(suffix), false, [&] {
        call(reply.data(), reply.capacity());
        return true;
    });
    // An empty result may mean a missing export, a failed call or an empty reply; callers cannot
    // tell these apart.
    return done ? reply.text() : QString();
}

bool unloadUnit(CanonUnit &unit)
{
    if (!unit.library)
        return false;
    if (unit.connected) {
        // Disconnects only a connected camera. The connected flag is cleared whatever the call
        // returns.
        if (const auto disconnect = unit.entry<VantixCanonDisConnect>("DisConnect"))
            CallGuarded(unit.exportName("DisConnect"), 0, [&] { return int(disconnect()); });
        unit.connected = false;
    }
    unit.languageSent.reset(); // a fresh load has been told nothing
    // The pointer is dropped even when the system keeps the library loaded.
    return ReleasePluginLibrary(unit.library);
}

// The PR helper program writes "temp.jpg" into the temporary folder: it is
// started with a folder of its own as TMPDIR, so that no other program's
// file is taken for its picture.
QString runPrHelper(const QString &helper)
{
    // One private folder is kept for the program's lifetime and rebuilt if it becomes invalid.
    static std::unique_ptr<QTemporaryDir> privateTemp;
    if (!privateTemp || !privateTemp->isValid())
        privateTemp = std::make_unique<QTemporaryDir>(
            QDir(TemporaryFolder()).filePath(QStringLiteral("vantix-canon-XXXXXX")));
    if (!privateTemp->isValid())
        return {};
    const QString picture = privateTemp->filePath(QStringLiteral("temp.jpg"));
    // Removing the previous picture keeps an old file from being taken as this run's result.
    QFile::remove(picture);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), privateTemp->path());
    process.setProcessEnvironment(environment);
    process.setProgram(helper);
    process.start();
    if (!process.waitForStarted())
        return {};
    // Polls every 100 ms while processing events, so the window keeps responding. The loop ends
    // when the helper stops or the application begins closing.
    while (!process.waitForFinished(100) && process.state() != QProcess::NotRunning) {
        QCoreApplication::processEvents();
        if (QCoreApplication::closingDown()) {
            process.kill();
            process.waitForFinished();
            return {};
        }
    }
    // The exit code is not checked; only the presence of the picture file decides the result.
    return QFileInfo(picture).isFile() ? picture : QString();
}

} // namespace

bool InitCanonPlugin(const QString &pluginFolder)
{
    const bool found = initUnit(CdUnit(), pluginFolder);
    CapturePlugins().CanonPluginFound = found;
    return found;
}

bool InitCanonPrPlugin(const QString &pluginFolder)
{
    const bool found = initUnit(PrUnit(), pluginFolder);
    CapturePlugins().CanonPrPluginFound = found;
    return found;
}

bool UnloadCanonPlugin()
{
    return unloadUnit(CdUnit());
}

bool UnloadCanonPrPlugin()
{
    return unloadUnit(PrUnit());
}

QString GetCanonImage()
{
    CanonUnit &unit = CdUnit();
    if (!connectUnit(unit))
        return {};
    return callReply(unit, "GetImageEx");
}

QString GetCanonPrImage(bool autoImage)
{
    CanonUnit &unit = PrUnit();
    // When the helper program lies in the plug-in folder, it is used instead of the library.
    const QString helper = unit.folder + QLatin1String(kCanonPrHelperFile);
    if (QFileInfo(helper).isFile())
        return runPrHelper(helper);
    if (!connectUnit(unit))
        return {};
    // connectUnit sends the language only when it connects, so this call covers a language change
    // while already connected.
    sendLanguage(unit);
    return callReply(unit, autoImage ? "GetImageExAuto" : "GetImageEx");
}

QString ShowCanonPrSettings()
{
    CanonUnit &unit = PrUnit();
    if (!connectUnit(unit))
        return {};
    sendLanguage(unit);
    return callReply(unit, "GetImageExSettings");
}

} // namespace vantix::capture
