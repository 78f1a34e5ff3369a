// A stand-in for the DataCard printer vendor's library: every export the
// program binds answers true and is recorded. The test reads the calls
// with "StandIn_Calls" and, through "StandIn_SetCardHooks", puts a card on
// the printer's reader when one is fed and takes it away when it goes on.
#include "platform/plugin_abi.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using CardHook = void (*)(int on);

struct State
{
    std::vector<std::string> calls;
    std::string joined;
    CardHook cardHook = nullptr;
};

State &state()
{
    static State s;
    return s;
}

void record(const std::string &call)
{
    state().calls.push_back(call);
}

std::string text(const char *printer)
{
    return printer ? printer : "<none>";
}

} // namespace

extern "C" {

VANTIX_PLUGIN_EXPORT int32_t PrinterAPIMajorVersion(void) { return 1; }
VANTIX_PLUGIN_EXPORT int32_t PrinterAPIMinorVersion(void) { return 0; }

VANTIX_PLUGIN_EXPORT int32_t SetInteractiveMode(const char *printer, int32_t on)
{
    record("SetInteractiveMode(" + text(printer) + "," + std::to_string(on) + ")");
    // True by the low byte only.
    return 0x101;
}

VANTIX_PLUGIN_EXPORT int32_t RotateCardSide(const char *, int32_t) { return 1; }

VANTIX_PLUGIN_EXPORT int32_t FeedCard(const char *printer, uint16_t code)
{
    record("FeedCard(" + text(printer) + "," + std::to_string(code) + ")");
    if (state().cardHook)
        state().cardHook(1);
    return 1;
}

VANTIX_PLUGIN_EXPORT int32_t SmartCardContinue(const char *printer, int32_t value)
{
    record("SmartCardContinue(" + text(printer) + "," + std::to_string(value) + ")");
    if (state().cardHook)
        state().cardHook(0);
    return 1;
}

VANTIX_PLUGIN_EXPORT int32_t GetCardId(const char *printer, int32_t *id)
{
    record("GetCardId(" + text(printer) + ")");
    id[0] = 41;
    id[1] = 1;
    id[2] = 9;
    return 1;
}

VANTIX_PLUGIN_EXPORT int32_t GetCardPrinterStatusA(const char *printer, int32_t level, void *buffer, uint32_t size,
                                                   uint32_t *needed, uint32_t *count)
{
    record("GetCardPrinterStatusA(" + text(printer) + "," + std::to_string(level) + "," + std::to_string(size) + ")");
    *needed = 16;
    *count = 1;
    if (size >= 16) {
        const int32_t status[4] = {5, 6, 1, 1};
        std::memcpy(buffer, status, sizeof status);
    }
    return 1;
}

VANTIX_PLUGIN_EXPORT int32_t SendPrinterCommandA(const char *printer, uint16_t first, uint16_t second)
{
    record("SendPrinterCommandA(" + text(printer) + "," + std::to_string(first) + "," + std::to_string(second) + ")");
    return 1;
}

VANTIX_PLUGIN_EXPORT int32_t ClearAllCardErrorsA(const char *) { return 1; }

// The test's side.
VANTIX_PLUGIN_EXPORT const char *StandIn_Calls(void)
{
    State &s = state();
    s.joined.clear();
    for (std::size_t i = 0; i < s.calls.size(); ++i)
        s.joined += (i ? ";" : "") + s.calls[i];
    return s.joined.c_str();
}

VANTIX_PLUGIN_EXPORT void StandIn_SetCardHooks(CardHook hook)
{
    state().cardHook = hook;
    state().calls.clear();
}
}
