#pragma once

#include "capture/adjust/adjust_engine.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <array>

// What the "Justera" dialogs hold apart from their widgets: the region
// being corrected, the gray or stretch step taken on it and the five typed
// values, and how a typed value is read.
namespace vantix::capture {

enum class AdjustMode { None = 0, Gray = 1, Stretch = 2 };

// The five value fields in the dialogs' order.
enum AdjustField { FieldBrightness, FieldContrast, FieldRed, FieldGreen, FieldBlue, kAdjustFieldCount };

// What to do with a value field's new text.
struct FieldReading
{
    enum Kind { Wait, NotANumber, Value } kind = Wait;
    int value = 0;   // clamped to -50..50
    QString text;    // the text the field shows then
};
// "" and "-" wait for more; any other text that is no whole number is
// refused (the field is emptied); values beyond -50..50 are brought back.
FieldReading ReadAdjustField(const QString &text);
// The thumb's top on its track for a value (and back): 50 - value.
int ThumbTopOf(int value);
int ValueOfThumbTop(int top);

// The ready-made variants of the large dialog, tiles 1..9.
struct AdjustTile
{
    int contrast;
    int brightness;
    const char *hint;
};
const AdjustTile &TileOf(int tag);
// The tile a numeric-keypad digit stands for (7 8 9 / 4 5 6 / 1 2 3); 0 for
// other digits.
int TileOfKeypadDigit(int digit);

// The small dialog's view for a region, inside its 246 x 246 area: a wide
// region keeps the full width, any other the full height (halves round
// to the even neighbour).
QSize SmallViewSize(QSize region);

class AdjustSession
{
public:
    // The rectangle of picture (clipped to it) becomes the working source and
    // its untouched copy.
    void setSource(const QImage &picture, const QRect &region);

    const QImage &original() const { return m_original; }
    const QImage &source() const { return m_source; }
    AdjustMode mode() const { return m_mode; }
    std::array<int, kAdjustFieldCount> fields{};

    AdjustValues values() const;
    // The working source with the values, at its own size or scaled first.
    QImage adjusted() const;
    QImage adjusted(const QImage &workingPicture) const;

    // The steps of "Gråskala", "Histokontrast" and "Original": the adjusted
    // view becomes the new source (gray or stretched), or the untouched copy
    // comes back. The values stay.
    void makeGray();
    void stretch();
    void restoreOriginal();

    // On OK: in place on a whole picture, gray or stretch as chosen (the
    // stretch over the range found in the region), then the values.
    void applyTo(QImage &picture) const;

private:
    QImage m_original;
    QImage m_source;
    AdjustMode m_mode = AdjustMode::None;
    int m_low = 0;
    int m_high = 255;
};

} // namespace vantix::capture
