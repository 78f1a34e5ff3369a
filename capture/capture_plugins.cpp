/*
 * Holds one plug-in state shared by the program, created on its first use. Every set-up and
 * release entry returns false without doing anything.
 */
#include "capture/capture_plugins.h"

namespace vantix::capture {

CapturePluginState &CapturePlugins()
{
    static CapturePluginState state;
    return state;
}

bool InitCanonPlugin(const QString &)
{
    return false;
}

bool InitCanonPrPlugin(const QString &)
{
    return false;
}

bool InitCanonEosPlugin(const QString &)
{
    return false;
}

bool InitEPadPlugin(const QString &)
{
    return false;
}

bool UnloadCanonPlugin()
{
    return false;
}

bool UnloadCanonPrPlugin()
{
    return false;
}

bool UnloadCanonEosPlugin()
{
    return false;
}

bool UnloadEPadPlugin()
{
    return false;
}

} // namespace vantix::capture
