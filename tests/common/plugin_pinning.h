#pragma once

// For test plug-ins whose unload must fail: the first call loads a library
// beside the plug-in that depends on it and lets go of one handle too many,
// so that the plug-in stays in memory while the program's handle to it is
// no longer open. anchor is any function of the plug-in.
#include <dlfcn.h>

#include <string>

namespace vantix::test {

inline void PinPluginItself(void *anchor, const char *userLibrary)
{
    static bool pinned = false;
    Dl_info info;
    if (pinned || !dladdr(anchor, &info))
        return;
    pinned = true;
    std::string user = info.dli_fname;
    user = user.substr(0, user.rfind('/') + 1) + userLibrary;
    dlopen(user.c_str(), RTLD_NOW);
    if (void *self = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD)) {
        dlclose(self);
        dlclose(self);
    }
}

} // namespace vantix::test
