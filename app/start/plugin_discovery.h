#pragma once

#include <QString>

// The device plug-ins the program looks for once per run, after the first
// project opened: the capture plug-ins (whose found flags and set-up live
// in capture/) and the Fargo chip station's plug-in, whose library is
// loaded only when a Fargo station is used. The folders searched follow
// platform/plugin_search.h.
namespace vantix::app {

// The plug-in files as this platform names them.
QString CanonPluginFile();
QString CanonPrPluginFile();
QString CanonEosPluginFile();
QString FargoMifarePluginFile();
QString EPadPluginFile();

// The Fargo chip plug-in as the search found it: read by whoever sets up
// the chip stations.
struct FargoMifarePluginState
{
    bool FargoMifarePluginFound = false;
    QString FargoMifarePluginFolder; // ends with "/"
};
FargoMifarePluginState &FargoMifarePlugin();

// Looks for the five plug-ins in this order, sets the found flags, hands
// each capture plug-in its folder (the answers are not used) and the Fargo
// plug-in's folder to the chip station.
void DiscoverPlugins(const QString &projectFolder);

// Frees what DiscoverPlugins set up, in the order the window's close
// asks for: the three Canon plug-ins, the Fargo plug-in, the ePad.
void UnloadDiscoveredPlugins();

// Frees the Fargo chip plug-in's library that the chip station loaded;
// false when none was loaded.
bool UnloadFargoMifarePluginDll();

} // namespace vantix::app
