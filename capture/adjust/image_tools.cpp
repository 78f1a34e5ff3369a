/*
 * Turns panel state into the engine's AdjustValues and keeps the arithmetic of the colour tools:
 * Standard and classic value conversion, step buttons, knob positions on their tracks, typed
 * classic values, the colour tiles, the quick-step list and a colour counter that switches itself
 * off. ColourTiles adds the hovered tile's delta into its public values on enter and takes the
 * same delta off on leave. Enter, leave and press therefore have to pair up, or the values drift.
 * The knob helpers and their inverses round halves to the even neighbour, so a value need not
 * survive a round trip.
 */
#include "capture/adjust/image_tools.h"

#include "foundation/numbers/conversion.h"
#include "foundation/numbers/rounding.h"
#include "foundation/text/text_utils.h"

#include <QElapsedTimer>

#include <algorithm>
#include <array>
#include <memory>

namespace vantix::capture {
namespace {

// Rounds halves to the even neighbour: 27.5 gives 28, 28.5 gives 28.
int RoundImageTool(double value)
{
    return int(RoundHalfEven(value));
}

// The preview step of each tile; neutral values are shown as 0 while hovered
// and set to 0 on a press.
struct TileStep
{
    ClassicValues delta;
    bool neutralContrast = false;
    bool neutralBrightness = false;
    bool neutralColour = false;
};

// Tiles 1/3 change contrast by 3 and 4/6 brightness by 6. Tiles 7..9 raise one colour by 6 and
// lower the other two by 3; tiles 10..12 do the reverse, so each colour delta sums to zero. Tiles
// 0, 2, 5 and 13 carry only neutral flags with a zero delta. Any other tag gives an empty step.
TileStep StepOf(int tag)
{
    TileStep s;
    switch (tag) {
    case 0: s.neutralContrast = s.neutralBrightness = true; break;
    case 1: s.delta.contrast = -3; break;
    case 2: s.neutralContrast = true; break;
    case 3: s.delta.contrast = 3; break;
    case 4: s.delta.brightness = -6; break;
    case 5: s.neutralBrightness = true; break;
    case 6: s.delta.brightness = 6; break;
    case 7: s.delta = {0, 0, 6, -3, -3}; break;
    case 8: s.delta = {0, 0, -3, 6, -3}; break;
    case 9: s.delta = {0, 0, -3, -3, 6}; break;
    case 10: s.delta = {0, 0, 3, 3, -6}; break;
    case 11: s.delta = {0, 0, -6, 3, 3}; break;
    case 12: s.delta = {0, 0, 3, -6, 3}; break;
    case 13: s.neutralColour = true; break;
    default: break;
    }
    return s;
}

// Sign 1 applies a delta and -1 removes it; leave relies on this being the exact inverse of enter.
void Add(ClassicValues &values, const ClassicValues &delta, int sign)
{
    values.contrast += sign * delta.contrast;
    values.brightness += sign * delta.brightness;
    values.red += sign * delta.red;
    values.green += sign * delta.green;
    values.blue += sign * delta.blue;
}

// Only the flagged groups become 0; a step with no flags returns the values unchanged.
ClassicValues WithNeutral(ClassicValues values, const TileStep &step)
{
    if (step.neutralContrast)
        values.contrast = 0;
    if (step.neutralBrightness)
        values.brightness = 0;
    if (step.neutralColour)
        values.red = values.green = values.blue = 0;
    return values;
}

} // namespace

// Integer division truncates: cr=10, mg=0, yb=0 gives m=3, so red 7, green -3, blue -3. The result
// sums to 1, not 0, when the sum isn't a multiple of 3.
AdjustValues StandardToEngine(const StandardValues &v)
{
    const int m = (v.cr + v.mg + v.yb) / 3; // towards zero
    AdjustValues a;
    a.contrast = v.lm;
    a.saturation = v.sat;
    a.red = v.cr - m;
    a.green = v.mg - m;
    a.blue = v.yb - m;
    a.brightness = v.dl;
    return a;
}

bool ApplyStandardStep(StandardValues &v, int tag, bool fine)
{
    // Apart from the saturation floor, nothing here bounds the values.
    const int step = fine ? 1 : 10;
    switch (tag) {
    case 1: v.lm -= step; break;
    case 3: v.lm += step; break;
    case 4: v.dl -= step; break;
    case 6: v.dl += step; break;
    case 7: v.cr += step; break;
    case 11: v.cr -= step; break;
    case 8: v.mg += step; break;
    case 12: v.mg -= step; break;
    case 9: v.yb += step; break;
    case 10: v.yb -= step; break;
    case 21: v.sat = std::max(v.sat - step, kMinSaturation); break;
    case 22: v.sat += step; break;
    default: return false;
    }
    return true;
}

// Any row outside 0..4, negative ones included, yields sat, so the reference is valid for every
// int.
int &StandardRowValue(StandardValues &v, int row)
{
    switch (row) {
    case 0: return v.lm;
    case 1: return v.dl;
    case 2: return v.cr;
    case 3: return v.mg;
    case 4: return v.yb;
    default: return v.sat;
    }
}

// Maps -50..50 onto 0..travel. With travel 120, value 13 gives 63 / 0.833 = 75.6, so 76. A track
// with no travel puts the knob at 0.
int StandardKnobLeft(int value, int travel)
{
    if (travel <= 0)
        return 0;
    return std::clamp(RoundImageTool((value + 50) / (100.0 / travel)), 0, travel);
}

// Inverse without clamping: left 76 on travel 120 gives round(63.3) - 50 = 13. A left beyond the
// travel gives a value beyond 50.
int StandardKnobValue(int left, int travel)
{
    if (travel <= 0)
        return 0;
    return RoundImageTool(100.0 / travel * left) - 50;
}

// Saturation keeps AdjustValues' own default.
AdjustValues ClassicToEngine(const ClassicValues &v)
{
    AdjustValues a;
    a.contrast = v.contrast;
    a.brightness = v.brightness;
    a.red = v.red;
    a.green = v.green;
    a.blue = v.blue;
    return a;
}

AdjustValues CombinedValues(const StandardValues &standard, const ClassicValues &classic)
{
    AdjustValues v = StandardToEngine(standard);
    v.contrast += classic.contrast;
    v.brightness += classic.brightness;
    v.red += classic.red;
    v.green += classic.green;
    v.blue += classic.blue;
    return v;
}

int &ClassicRowValue(ClassicValues &v, int row)
{
    switch (row) {
    case 0: return v.contrast;
    case 1: return v.brightness;
    case 2: return v.red;
    case 3: return v.green;
    default: return v.blue;
    }
}

// Two values per pixel: 0 gives 25, and 5 gives 27.5, which rounds to 28. ClassicKnobValue then
// turns 28 into 6, so odd values come back one higher.
int ClassicKnobLeft(int value)
{
    return std::clamp(RoundImageTool((value + 50) / 2.0), 0, 50);
}

int ClassicKnobValue(int left)
{
    return std::clamp(left, 0, 50) * 2 - 50;
}

// On Leave and Invalid, value is left untouched.
MemoInput ReadClassicMemo(const QString &text, int &value)
{
    if (text.isEmpty() || text == QLatin1String("-"))
        return MemoInput::Leave;
    const Converted<std::int32_t> number = ToInt32(text);
    // Both the whole-number check and the 32-bit conversion must pass. A valid "80" is then
    // clamped to 50.
    if (!IsInteger(text) || !number)
        return MemoInput::Invalid;
    value = std::clamp(number.value, -50, 50);
    return MemoInput::Value;
}

void ColourTiles::enter(int tag)
{
    // Moving straight to another tile first removes the previous delta, so at most one delta sits
    // in values.
    if (m_hover >= 0)
        leave();
    m_hover = tag;
    Add(values, StepOf(tag).delta, 1);
}

void ColourTiles::leave()
{
    // Leaving when nothing is hovered does nothing, so repeated calls are harmless.
    if (m_hover < 0)
        return;
    Add(values, StepOf(m_hover).delta, -1);
    m_hover = -1;
}

// While hovered, values already hold the delta, and applied is exactly what was previewed. Adding
// the delta once more keeps the next step previewed. Example: red 0, enter tile 7 gives red 6;
// press returns red 6 and leaves 12; leave gives 6 as the committed value.
ClassicValues ColourTiles::press()
{
    if (m_hover < 0)
        return values;
    const TileStep step = StepOf(m_hover);
    values = WithNeutral(values, step);
    const ClassicValues applied = values;
    Add(values, step.delta, 1);
    return applied;
}

ClassicValues ColourTiles::previewValues() const
{
    if (m_hover < 0)
        return values;
    // The delta is already in values; only the tile's neutral groups are shown as 0 until a press
    // makes them so.
    return WithNeutral(values, StepOf(m_hover));
}

const std::vector<QuickStep> &QuickSteps()
{
    // Built once, on the first call, as a function-local static.
    static const std::vector<QuickStep> steps = [] {
        const auto make = [](const char *name, const char *caption, int bri, int con, int r, int g, int b) {
            QuickStep s{name, caption, {}, false, false};
            s.values.brightness = bri;
            s.values.contrast = con;
            s.values.red = r;
            s.values.green = g;
            s.values.blue = b;
            return s;
        };
        std::vector<QuickStep> list = {
            make("LjusContrast1", "Ljus +, Kontrast +", 10, 10, 0, 0, 0),
            make("Ljus1", "Ljus +", 10, 0, 0, 0, 0),
            make("Contrast1", "Kontrast +", 0, 10, 0, 0, 0),
            make("LjusContrast2", "Ljus -, Kontrast -", -10, -10, 0, 0, 0),
            make("Ljus2", "Ljus -", -10, 0, 0, 0, 0),
            make("Contrast2", "Kontrast -", 0, -10, 0, 0, 0),
            make("Grskala1", "Gråskala", 0, 0, 0, 0, 0),
            make("Histokontrast1", "Histokontrast", 0, 0, 0, 0, 0),
            make("Rd1", "Röd +", 0, 0, 10, 0, 0),
            make("Rd2", "Röd -", 0, 0, -10, 0, 0),
            make("Grn1", "Grön +", 0, 0, 0, 10, 0),
            make("Grn2", "Grön -", 0, 0, 0, -10, 0),
            make("Bl1", "Blå +", 0, 0, 0, 0, 10),
            make("Bl2", "Blå -", 0, 0, 0, 0, -10),
        };
        // The gray and stretch flags are set by position, so reordering the list moves them onto
        // other items.
        list[6].gray = true;
        list[7].stretch = true;
        return list;
    }();
    return steps;
}

ColourCounter::ColourCounter(std::function<qint64()> clock)
    : m_clock(std::move(clock))
{
    // Without an injected clock, a started QElapsedTimer is shared into the lambda and kept alive
    // by its copies.
    if (!m_clock) {
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        m_clock = [timer] { return timer->elapsed(); };
    }
}

int ColourCounter::count(const QImage &image)
{
    if (m_off)
        return 0;
    const qint64 start = m_clock();
    const int colours = CountColours(image);
    // The limit is strict: a count taking exactly 300 ms still returns its result. Once m_off is
    // set, every later call returns 0 without counting.
    if (m_clock() - start > kLimitMs) {
        m_off = true;
        return 0;
    }
    return colours;
}

} // namespace vantix::capture
