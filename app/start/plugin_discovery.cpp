/*
 * Searches for five device plug-in libraries by their platform file names and records which were
 * found. The capture plug-ins' flags live in the shared capture state, and each one found is
 * handed its folder. The Fargo chip plug-in is not set up here: its folder goes to the state kept
 * in this file and to the chip station's own folder variable. UnloadDiscoveredPlugins reads the
 * same flags afterwards, so it frees only those plug-ins whose flag is set.
 */
#include "app/start/plugin_discovery.h"

#include "capture/device_plugins/capture_plugins.h"
#include "devices/printer_chip/fargo_station.h"
#include "platform/plugin_search.h"

namespace vantix::app {

namespace {

// Every plug-in file function goes through here, so the platform's naming rule for libraries is
// applied in one place.
QString FileOf(const char *name)
{
    return platform::PluginLibraryFileName(QLatin1String(name));
}

// The folder of the plug-in, or "" when it is not found.
QString Find(const QString &file, const QString &projectFolder)
{
    return platform::FindPluginFolder(file, projectFolder);
}

} // namespace

QString CanonPluginFile()
{
    return FileOf("kvPlugin_Canon.dll");
}

QString CanonPrPluginFile()
{
    return FileOf("kvPlugin_CanonPr.dll");
}

QString CanonEosPluginFile()
{
    return FileOf("kvPlugin_CanonEOS.dll");
}

QString FargoMifarePluginFile()
{
    return FileOf("voDevurAdoduz.dll");
}

QString EPadPluginFile()
{
    return FileOf("kvPlugin_ePad.dll");
}

// A function-local static is made on first call and shared for the rest of the run, so the flag
// DiscoverPlugins sets is the one UnloadDiscoveredPlugins and the chip-station set-up later read.
FargoMifarePluginState &FargoMifarePlugin()
{
    static FargoMifarePluginState state;
    return state;
}

void DiscoverPlugins(const QString &projectFolder)
{
    capture::CapturePluginState &found = capture::CapturePlugins();
    // Each search stands alone: a missing plug-in leaves its flag untouched and does not stop the
    // searches after it.
    if (const QString folder = Find(CanonPluginFile(), projectFolder); !folder.isEmpty()) {
        found.CanonPluginFound = true;
        capture::InitCanonPlugin(folder);
    }
    if (const QString folder = Find(CanonPrPluginFile(), projectFolder); !folder.isEmpty()) {
        found.CanonPrPluginFound = true;
        capture::InitCanonPrPlugin(folder);
    }
    if (const QString folder = Find(CanonEosPluginFile(), projectFolder); !folder.isEmpty()) {
        found.CanonEosPluginFound = true;
        capture::InitCanonEosPlugin(folder);
    }
    // Unlike the capture plug-ins, nothing is initialised here; the folder is only stored, once in
    // this file's state and once for the chip station.
    if (const QString folder = Find(FargoMifarePluginFile(), projectFolder); !folder.isEmpty()) {
        FargoMifarePlugin().FargoMifarePluginFound = true;
        FargoMifarePlugin().FargoMifarePluginFolder = folder;
        // The chip station loads the library from here on first use.
        devices::FargoPluginFolder = folder;
    }
    if (const QString folder = Find(EPadPluginFile(), projectFolder); !folder.isEmpty()) {
        found.EPadPluginFound = true;
        capture::InitEPadPlugin(folder);
    }
}

void UnloadDiscoveredPlugins()
{
    const capture::CapturePluginState &found = capture::CapturePlugins();
    if (found.CanonPluginFound)
        capture::UnloadCanonPlugin();
    if (found.CanonPrPluginFound)
        capture::UnloadCanonPrPlugin();
    if (found.CanonEosPluginFound)
        capture::UnloadCanonEosPlugin();
    // Goes through the wrapper below; whether a library was actually loaded and freed is not
    // checked here.
    if (FargoMifarePlugin().FargoMifarePluginFound)
        UnloadFargoMifarePluginDll();
    if (found.EPadPluginFound)
        capture::UnloadEPadPlugin();
}

bool UnloadFargoMifarePluginDll()
{
    return devices::UnloadFargoMifarePluginDll();
}

} // namespace vantix::app
