// A stand-in for the maker's Fargo plug-in: the five calls the flows make
// answer from a script, and every call is recorded. "Dll_ParamsW" sets the
// script (command 1: "Status=2,1" played in turn, the last one repeated;
// "Lcd", "ReadId", "Move" 1 or 0) and gives the calls made (command 2:
// "Calls=" and the calls joined by ";").
#include "platform/plugin_abi.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The plug-in's whole state. setScript fills it, every export reads it, and each call appends to
// calls, which command 2 returns.
struct Script
{
    // Never empty. It starts as {0}, and setScript pushes at least one value even for an empty
    // "Status=" (strtoul of "" gives 0). MifareStationStatus relies on this when it indexes with
    // size() - 1.
    std::vector<unsigned long> statuses{0};
    // Counts MifareStationStatus calls. Once it passes the end, the last status is repeated.
    std::size_t nextStatus = 0;
    std::string lcd = "Ready";
    std::string readId = "04A1B2C3:0004:00";
    bool move = true;
    std::vector<std::string> calls;
};

// A function-local static, built on first use and shared by all exports. Calls stay recorded for
// as long as the library stays loaded.
Script &script()
{
    static Script s;
    return s;
}

// Keeps only the low byte of each UTF-16 unit. ASCII text survives, but units above 0xFF lose
// their high bits.
std::string narrow(const VantixUtf16 *text, std::size_t length)
{
    std::string out;
    for (std::size_t i = 0; i < length; ++i)
        out += char(text[i]);
    return out;
}

std::string narrow(const VantixUtf16 *text)
{
    if (!text)
        return "<none>";
    std::size_t length = 0;
    while (text[length])
        ++length;
    return narrow(text, length);
}

// Allocates with malloc, so the caller must release the text through Dll_FreeW. The length
// excludes the terminating zero. The unsigned char cast keeps bytes of 0x80 and above from
// sign-extending.
void answer(VantixPluginText *data, const std::string &text)
{
    auto *units = static_cast<VantixUtf16 *>(std::malloc((text.size() + 1) * sizeof(VantixUtf16)));
    for (std::size_t i = 0; i < text.size(); ++i)
        units[i] = VantixUtf16(static_cast<unsigned char>(text[i]));
    units[text.size()] = 0;
    data->units = units;
    data->length = int32_t(text.size());
}

// Items are tab-separated "name=value" pairs. Unknown names are ignored, and an item without '='
// gets an empty value. Example: "Status=2,1\tMove=0" sets statuses {2,1} and move false, and
// leaves lcd and readId unchanged.
void setScript(const std::string &items)
{
    Script &s = script();
    std::size_t start = 0;
    while (start <= items.size()) {
        // With no further tab, find gives npos, and the clamp makes the last item run to the end.
        // start then becomes size + 1, which ends the loop.
        const std::size_t end = std::min(items.find('\t', start), items.size());
        const std::string item = items.substr(start, end - start);
        const std::size_t equals = item.find('=');
        const std::string name = item.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : item.substr(equals + 1);
        // A Status item replaces the whole list and restarts playback from its first value.
        if (name == "Status") {
            s.statuses.clear();
            s.nextStatus = 0;
            for (std::size_t from = 0; from <= value.size();) {
                const std::size_t comma = std::min(value.find(',', from), value.size());
                s.statuses.push_back(std::strtoul(value.substr(from, comma - from).c_str(), nullptr, 10));
                from = comma + 1;
            }
        } else if (name == "Lcd") {
            s.lcd = value;
        } else if (name == "ReadId") {
            s.readId = value;
        } else if (name == "Move") {
            // Only exactly "1" makes MifareMoveCard succeed; any other value, empty included,
            // makes it fail.
            s.move = value == "1";
        }
        start = end + 1;
    }
}

} // namespace

extern "C" {

VANTIX_PLUGIN_EXPORT int32_t MifareInit(const VantixUtf16 *printer, const VantixUtf16 *port, int32_t hopper)
{
    script().calls.push_back("MifareInit(" + narrow(printer) + "," + narrow(port) + "," + std::to_string(hopper) + ")");
    return 0x181;
}

VANTIX_PLUGIN_EXPORT uint32_t MifareStationStatus(const VantixUtf16 *printer, int32_t what)
{
    Script &s = script();
    s.calls.push_back("MifareStationStatus(" + narrow(printer) + "," + std::to_string(what) + ")");
    // The index is clamped to the last status. With {2,1}, three calls return 2, then 1, then 1.
    const unsigned long status = s.statuses[std::min(s.nextStatus, s.statuses.size() - 1)];
    ++s.nextStatus;
    return uint32_t(status);
}

VANTIX_PLUGIN_EXPORT void MifareLCDInfoAll(const VantixUtf16 *printer, VantixPluginText *lcdText)
{
    script().calls.push_back("MifareLCDInfoAll(" + narrow(printer) + ")");
    answer(lcdText, script().lcd);
}

VANTIX_PLUGIN_EXPORT void MifareReadID(VantixPluginText *reply)
{
    script().calls.push_back("MifareReadID");
    answer(reply, script().readId);
}

VANTIX_PLUGIN_EXPORT int32_t MifareMoveCard(int32_t target)
{
    script().calls.push_back("MifareMoveCard(" + std::to_string(target) + ")");
    return script().move ? 1 : 0;
}

// Looked up by the program, never called.
VANTIX_PLUGIN_EXPORT int32_t MifareReadIDFromHopper(void) { return 0; }
VANTIX_PLUGIN_EXPORT int32_t MifareReadIDInReader(void) { return 0; }
VANTIX_PLUGIN_EXPORT int32_t MifareSelectHopper(void) { return 0; }
VANTIX_PLUGIN_EXPORT int32_t MifareLCDInfo(void) { return 0; }
VANTIX_PLUGIN_EXPORT int32_t MifarePrinterStatus(void) { return 0; }
VANTIX_PLUGIN_EXPORT int32_t MifareSDKVersion(void) { return 0; }

VANTIX_PLUGIN_EXPORT int32_t Dll_ParamsW(int32_t command, VantixPluginText *data)
{
    if (command == 1) {
        // A null text gives an empty string. The script is then left as it was, because an empty
        // item matches no name.
        setScript(data->units ? narrow(data->units, std::size_t(data->length)) : std::string());
        return 0;
    }
    if (command == 2) {
        // Example answer: "Calls=MifareReadID;MifareMoveCard(1)". Reading the calls does not clear
        // them.
        std::string calls = "Calls=";
        for (std::size_t i = 0; i < script().calls.size(); ++i)
            calls += (i ? ";" : "") + script().calls[i];
        answer(data, calls);
        return 0;
    }
    // Any other command leaves data untouched.
    return 7;
}

VANTIX_PLUGIN_EXPORT void Dll_FreeW(VantixUtf16 *units)
{
    // Pairs with the malloc in answer.
    std::free(units);
}
}
