// The Canon EOS front end: every command goes through the generic entry of
// the library, which is loaded and set up (language, rights) on the first.
#include "capture/device_plugins/capture_plugins.h"
#include "capture/device_plugins/plugin_locations.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "platform/plugin_library.h"

#include <optional>

namespace vantix::capture {
namespace {

using platform::CallGenericDll;
using platform::GenericDllPtr;

enum EosCommand {
    kEosImage = 1,
    kEosSettings = 2,
    kEosLanguage = 5,
    kEosRights = 6,
    kEosFree = 9,
    kEosAlternativeImage = 11,
};

struct EosUnit
{
    QString libraryPath; // found by Init; "" when there is none
    GenericDllPtr dll;
    bool connected = false;
    std::optional<QString> languageSent;
    QString lastError;
};

EosUnit &Eos()
{
    static EosUnit unit;
    return unit;
}

// Sends command; on failure the last error is the plug-in's text (-1) or
// prefix and the text.
bool sendCommand(EosUnit &unit, int command, QString &data, const QString &prefix)
{
    const int result = CallGenericDll(command, data, unit.dll);
    if (result == 0)
        return true;
    unit.lastError = result == -1 ? data : prefix + data;
    return false;
}

bool connectEos(EosUnit &unit)
{
    unit.connected = false;
    unit.lastError.clear();
    if (!platform::LoadGenericDll(unit.libraryPath, unit.dll)) {
        unit.lastError = QStringLiteral("Failed to load ") + unit.libraryPath;
        return false;
    }
    unit.connected = true;
    if (!unit.languageSent || unit.languageSent->compare(LanguageName, Qt::CaseInsensitive) != 0) {
        QString lines = LanguageLoaded ? GetLanguageSection(QStringLiteral("kvPlugin_CanonEOS")) : QString();
        if (!sendCommand(unit, kEosLanguage, lines, QStringLiteral("Language - Unknown Error: ")))
            return false;
        unit.languageSent = LanguageName;
    }
    QString rights = CapturePlugins().CanonEosSettings;
    if (!rights.isEmpty())
        return sendCommand(unit, kEosRights, rights, QStringLiteral("SetRights - Unknown Error: "));
    return true;
}

// One command started by the user: connect when needed, send, tell.
bool userCommand(int command, QString &data, bool quiet, const QString &prefix)
{
    EosUnit &unit = Eos();
    unit.lastError.clear();
    if (!unit.connected && !connectEos(unit))
        return false;
    if (sendCommand(unit, command, data, prefix))
        return true;
    if (command == kEosImage || command == kEosAlternativeImage)
        data.clear();
    if (!quiet)
        ShowInfo(unit.lastError);
    return false;
}

} // namespace

bool InitCanonEosPlugin(const QString &pluginFolder)
{
    const QString holding = FolderHoldingPlugin(pluginFolder, QLatin1String(kCanonEosPluginFile));
    Eos().libraryPath = holding.isEmpty() ? QString() : holding + QLatin1String(kCanonEosPluginFile);
    CapturePlugins().CanonEosPluginFound = !holding.isEmpty();
    return !holding.isEmpty();
}

bool GetCanonEosImage(QString &data, bool quiet, bool alternative)
{
    data.clear();
    return userCommand(alternative ? kEosAlternativeImage : kEosImage, data, quiet,
                       QStringLiteral("GetImage - Unknown Error: "));
}

bool ShowCanonEosSettings(bool quiet)
{
    QString data;
    return userCommand(kEosSettings, data, quiet, QStringLiteral("Settings - Unknown Error: "));
}

QString CanonEosLastError()
{
    return Eos().lastError;
}

bool UnloadCanonEosPlugin()
{
    EosUnit &unit = Eos();
    if (!unit.dll)
        return true;
    if (unit.connected) {
        // Only stored: the program is closing.
        QString data;
        sendCommand(unit, kEosFree, data, QStringLiteral("Free - Unknown Error: "));
        unit.connected = false;
    }
    unit.languageSent.reset(); // a fresh load has been told nothing
    return platform::FreeGenericDll(unit.dll);
}

} // namespace vantix::capture
