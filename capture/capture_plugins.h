#pragma once

#include <QString>

// The capture plug-ins (Canon CD, PR and EOS cameras, the ePad signature
// pad): whether the main window's plug-in search found them, the settings
// handed to the EOS plug-in, and their set-up and release. No capture
// plug-in can be loaded yet: every entry answers false.
namespace vantix::capture {

struct CapturePluginState
{
    bool CanonPluginFound = false;
    bool CanonPrPluginFound = false;
    bool CanonEosPluginFound = false;
    bool EPadPluginFound = false;
    // Given to the Canon EOS plug-in; its item "CanSettings" with "0" hides
    // the plug-in's own settings.
    QString CanonEosSettings;
};

CapturePluginState &CapturePlugins();

// Remember where the plug-in lies and read its settings.
bool InitCanonPlugin(const QString &pluginFolder);
bool InitCanonPrPlugin(const QString &pluginFolder);
bool InitCanonEosPlugin(const QString &pluginFolder);
bool InitEPadPlugin(const QString &pluginFolder);
// Free the loaded plug-in; false when nothing is loaded.
bool UnloadCanonPlugin();
bool UnloadCanonPrPlugin();
bool UnloadCanonEosPlugin();
bool UnloadEPadPlugin();

} // namespace vantix::capture
