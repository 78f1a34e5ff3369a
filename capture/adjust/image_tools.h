#pragma once

#include "capture/adjust/adjust_engine.h"

#include <QString>

#include <functional>
#include <vector>

// The values behind the capture dialog's colour tools: the Standard panel
// (six values with knobs and step buttons), the classic panel (five values
// with knobs, typed values and colour tiles), the quick steps of the
// "Justera" menu and the colour count with its time limit.
namespace vantix::capture {

// The Standard panel: contrast, brightness, the colour axes cyan-red,
// magenta-green and yellow-blue, and saturation.
struct StandardValues
{
    int lm = 0;
    int dl = 0;
    int cr = 0;
    int mg = 0;
    int yb = 0;
    int sat = 0;
    bool operator==(const StandardValues &) const = default;
};

// The engine's values: the three axes shift only the balance between the
// channels (their mean, truncated towards zero, is taken off each).
AdjustValues StandardToEngine(const StandardValues &values);

// A step button by its tag (1/3 contrast, 4/6 brightness, 7/11 red-cyan,
// 8/12 green-magenta, 9/10 blue-yellow, 21/22 saturation), by 1 when fine
// else 10. Only saturation is limited, at its lower end. False for an
// unknown tag.
bool ApplyStandardStep(StandardValues &values, int tag, bool fine);

// The row values by the knob's row index 0..5 (order of the struct).
int &StandardRowValue(StandardValues &values, int row);

// Knob placing on a Standard track of the given travel (pixels), and back.
int StandardKnobLeft(int value, int travel);
int StandardKnobValue(int left, int travel);

// The classic panel: -50..50 each.
struct ClassicValues
{
    int contrast = 0;
    int brightness = 0;
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const ClassicValues &) const = default;
};
AdjustValues ClassicToEngine(const ClassicValues &values);
// What the picture shows: both panels' values added together (saturation
// is the Standard panel's alone).
AdjustValues CombinedValues(const StandardValues &standard, const ClassicValues &classic);
int &ClassicRowValue(ClassicValues &values, int row); // 0 contrast .. 4 blue

// A classic knob lies 0..50 pixels along its track.
int ClassicKnobLeft(int value);
int ClassicKnobValue(int left);

// A classic value typed by the user.
enum class MemoInput {
    Leave,   // empty or a lone "-": nothing happens yet
    Invalid, // not a whole number: the user is told, the field emptied
    Value,   // value holds the number, limited to -50..50
};
MemoInput ReadClassicMemo(const QString &text, int &value);

// The fourteen colour tiles (tags 0..13): hovering previews one step in
// the review box, pressing commits it.
class ColourTiles
{
public:
    ClassicValues values;

    void enter(int tag);
    void leave();
    // Commits the hovered tile: gives the values to apply to the picture,
    // then keeps previewing the next step while the mouse stays.
    ClassicValues press();
    // The values the review box shows (neutral values of the hovered tile as 0).
    ClassicValues previewValues() const;
    int hovered() const { return m_hover; }

private:
    int m_hover = -1;
};

// One item of the quick-step menu.
struct QuickStep
{
    const char *name; // object name
    const char *caption;
    AdjustValues values;
    bool gray = false;
    bool stretch = false;
};
const std::vector<QuickStep> &QuickSteps();

// Counts colours unless a count once took longer than the limit: then this
// and every later count of the same counter give 0.
class ColourCounter
{
public:
    static constexpr qint64 kLimitMs = 300;
    explicit ColourCounter(std::function<qint64()> clock = {});
    int count(const QImage &image);
    bool switchedOff() const { return m_off; }

private:
    std::function<qint64()> m_clock;
    bool m_off = false;
};

} // namespace vantix::capture
