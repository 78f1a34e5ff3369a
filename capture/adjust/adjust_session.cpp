/*
 * Holds the state of one adjust run, plus the small helpers the dialogs use for fields, thumb
 * positions, tiles and view sizes. setSource keeps a clipped 24-bit copy and the original.
 * makeGray and stretch bake the current view into the source and record a mode. applyTo replays
 * that mode and then the field values on a whole picture.
 */
#include "capture/adjust/adjust_session.h"

#include "layout/images/graphic.h"

#include <cmath>

namespace vantix::capture {

FieldReading ReadAdjustField(const QString &text)
{
    FieldReading reading;
    // An empty field or a lone minus sign is an unfinished entry and gets the default reading.
    if (text.isEmpty() || text == QLatin1String("-"))
        return reading;
    bool whole = false;
    const int value = text.toInt(&whole);
    if (!whole) {
        reading.kind = FieldReading::NotANumber;
        return reading;
    }
    reading.kind = FieldReading::Value;
    reading.value = qBound(-50, value, 50);
    // Out-of-range values are clamped and given new text ("-80" reads as -50 with text "-50");
    // in-range text is kept as typed.
    reading.text = reading.value == value ? text : QString::number(reading.value);
    return reading;
}

int ThumbTopOf(int value)
{
    // Value 30 gives top 20, the inverse of ValueOfThumbTop.
    return 50 - qBound(-50, value, 50);
}

int ValueOfThumbTop(int top)
{
    return 50 - qBound(0, top, 100);
}

const AdjustTile &TileOf(int tag)
{
    // Rows are contrast +10, 0, -10 and columns brightness +10, 0, -10; each hint holds their
    // signs.
    static const AdjustTile tiles[9] = {
        {10, 10, "++"}, {10, 0, "+0"}, {10, -10, "+-"}, {0, 10, "0+"},   {0, 0, "00"},
        {0, -10, "0-"}, {-10, 10, "-+"}, {-10, 0, "-0"}, {-10, -10, "--"},
    };
    // Tags outside 1..9 are clamped, so 0 gives tile 1.
    return tiles[qBound(1, tag, 9) - 1];
}

int TileOfKeypadDigit(int digit)
{
    // Keypad digits laid onto the grid: 7, 8, 9 choose the top row (tags 1-3) and 1, 2, 3 the
    // bottom row (tags 7-9).
    static const int tiles[10] = {0, 7, 8, 9, 4, 5, 6, 1, 2, 3};
    return digit >= 0 && digit <= 9 ? tiles[digit] : 0;
}

QSize SmallViewSize(QSize region)
{
    constexpr int kArea = 246;
    if (region.width() <= 0 || region.height() <= 0)
        return {kArea, kArea};
    if (region.width() > region.height())
        return {kArea, qMax(1, int(std::nearbyint(double(region.height()) / region.width() * kArea)))};
    return {qMax(1, int(std::nearbyint(double(region.width()) / region.height() * kArea))), kArea};
}

void AdjustSession::setSource(const QImage &picture, const QRect &region)
{
    // The region is clipped to the picture; m_original lets restoreOriginal undo gray and stretch.
    const QRect clipped = region.intersected(picture.rect());
    m_source = layout::ToBitmap24(picture.copy(clipped));
    m_original = m_source;
    m_mode = AdjustMode::None;
}

AdjustValues AdjustSession::values() const
{
    AdjustValues v;
    v.brightness = fields[FieldBrightness];
    v.contrast = fields[FieldContrast];
    v.red = fields[FieldRed];
    v.green = fields[FieldGreen];
    v.blue = fields[FieldBlue];
    return v;
}

QImage AdjustSession::adjusted() const
{
    return adjusted(m_source);
}

QImage AdjustSession::adjusted(const QImage &workingPicture) const
{
    QImage target;
    AdjustColours(workingPicture, target, values());
    return target;
}

void AdjustSession::makeGray()
{
    // Gray is taken from the adjusted view, so the current values are baked into the new source.
    QImage view = adjusted();
    MakeGrayscale(view);
    m_source = view;
    m_mode = AdjustMode::Gray;
}

void AdjustSession::stretch()
{
    QImage view = adjusted();
    // The range is kept so applyTo stretches a whole picture with the same mapping; a null view
    // leaves the session unchanged.
    if (!GrayRange(view, m_low, m_high))
        return;
    StretchHistogramBetween(view, m_low, m_high);
    m_source = view;
    m_mode = AdjustMode::Stretch;
}

void AdjustSession::restoreOriginal()
{
    m_source = m_original;
    m_mode = AdjustMode::None;
}

void AdjustSession::applyTo(QImage &picture) const
{
    QImage result = layout::ToBitmap24(picture);
    // The recorded mode is replayed first, then the field values.
    if (m_mode == AdjustMode::Gray)
        MakeGrayscale(result);
    else if (m_mode == AdjustMode::Stretch)
        StretchHistogramBetween(result, m_low, m_high);
    AdjustColours(result, picture, values());
}

} // namespace vantix::capture
