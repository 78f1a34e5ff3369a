// A library that needs the pinned test plug-in, so that loading it keeps
// the plug-in in memory.
#include "platform/plugin_abi.h"

extern "C" int32_t Dll_GetData(void);

extern "C" VANTIX_PLUGIN_EXPORT int32_t PinnedUser(void)
{
    return Dll_GetData();
}
