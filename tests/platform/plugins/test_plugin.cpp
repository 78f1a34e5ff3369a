// A plug-in for the loader's tests. Commands of "Dll_ParamsW":
//   1 leave the text as it is          2 answer "Echo=" + the text
//   3 answer "Units=" + the code units received, as hex
//   4 answer with NULL                 5 fail with a text for the user
//   6 raise an exception               7 count the calls since loading
//   8 answer how many buffers "Dll_FreeW" got back
// Built three times: as is, without "Dll_ParamsW", and as a plug-in whose
// unload fails once it was called: it loads a library that depends on it
// and lets go of one handle too many, so that it stays in memory while
// the program's handle to it is no longer open.
#include "platform/plugin_abi.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#ifdef VANTIX_TEST_PLUGIN_PINS_ITSELF
#include <dlfcn.h>
#endif

namespace {

int g_calls = 0;
int g_freed = 0;

void answer(VantixPluginText *data, const std::u16string &text)
{
    auto *units = static_cast<VantixUtf16 *>(std::malloc((text.size() + 1) * sizeof(VantixUtf16)));
    std::memcpy(units, text.data(), text.size() * sizeof(VantixUtf16));
    units[text.size()] = 0;
    data->units = units;
    data->length = int32_t(text.size());
}

std::u16string ascii(const std::string &text)
{
    return std::u16string(text.begin(), text.end());
}

std::u16string received(const VantixPluginText *data)
{
    return data->units ? std::u16string(data->units, std::size_t(data->length)) : std::u16string();
}

#ifdef VANTIX_TEST_PLUGIN_PINS_ITSELF
void pinItself()
{
    static bool pinned = false;
    Dl_info info;
    if (pinned || !dladdr(reinterpret_cast<void *>(&pinItself), &info))
        return;
    pinned = true;
    std::string user = info.dli_fname;
    user = user.substr(0, user.rfind('/') + 1) + "test_plugin_pinned_user.so";
    dlopen(user.c_str(), RTLD_NOW);
    if (void *self = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD)) {
        dlclose(self);
        dlclose(self);
    }
}
#endif

} // namespace

extern "C" {

#ifndef VANTIX_TEST_PLUGIN_WITHOUT_PARAMS
VANTIX_PLUGIN_EXPORT int32_t Dll_ParamsW(int32_t command, VantixPluginText *data)
{
#ifdef VANTIX_TEST_PLUGIN_PINS_ITSELF
    pinItself();
#endif
    ++g_calls;
    switch (command) {
    case 1:
        return 0;
    case 2:
        answer(data, u"Echo=" + received(data));
        return 0;
    case 3: {
        std::string hex = "Units=";
        for (const char16_t unit : received(data)) {
            char digits[8];
            std::snprintf(digits, sizeof digits, "%04X ", unsigned(unit));
            hex += digits;
        }
        answer(data, ascii(hex));
        return 0;
    }
    case 4:
        data->units = nullptr;
        data->length = 0;
        return 0;
    case 5:
        answer(data, u"Paper jam");
        return -1;
    case 6:
        answer(data, u"half an answer");
        throw std::runtime_error("the device went away");
    case 7:
        answer(data, ascii("Count=" + std::to_string(g_calls)));
        return 0;
    case 8:
        answer(data, ascii("Freed=" + std::to_string(g_freed)));
        return 0;
    default:
        return 7;
    }
}
#endif

VANTIX_PLUGIN_EXPORT int32_t Dll_GetData(void)
{
    return 0;
}

VANTIX_PLUGIN_EXPORT void Dll_FreeW(VantixUtf16 *units)
{
    ++g_freed;
    std::free(units);
}
}
