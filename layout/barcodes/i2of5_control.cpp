/*
 * Implements the Interleaved 2 of 5 control. TwoOfFiveBarcode holds the bar widths, text and
 * options and draws the bars; Tnk2of5 wraps it in a widget that resizes along its orientation
 * after each change. Outside reading, the writers keep the wide bar at about 2.2 to 3 narrow bars
 * and check the text length. Zero padding follows the padding flag even while reading. Drawing
 * adds the check digit, makes the digit count even and lays out the start, the digit pairs and the
 * stop.
 */
#include "layout/barcodes/i2of5_control.h"

#include "foundation/numbers/rounding.h"
#include "layout/barcodes/interleaved_2of5.h"

#include <cmath>

namespace vantix::layout {
namespace {

// Keeps the wide bar between about 2.2 and 3 narrow bars by moving the narrow one.
int thinForThick(int thin, int thick)
{
    // Example: thin 2 with thick 9 gives 3, the ceiling of 9 / 3.
    if (3 * thin < thick)
        return thick / 3 + (thick % 3 > 0 ? 1 : 0);
    // Example: thin 4 with thick 6 is below trunc(8.8) = 8, so thin becomes 60 / 22 = 2 with
    // remainder 16, raised to 3.
    if (thick < static_cast<int>(std::trunc(2.2 * thin)))
        return (10 * thick) / 22 + ((10 * thick) % 22 > 1 ? 1 : 0);
    return thin;
}

} // namespace

void TwoOfFiveBarcode::SetThinBar(int value)
{
    if (value <= 0 || value == thinBar_)
        return;
    thinBar_ = value;
    if (reading_)
        return;
    // Example: for thin 3 the default thick 6 is not above 9 but is below RoundHalfEven(6.6) = 7,
    // so thick becomes 6 + 1 = 7.
    if (3 * value < thickBar_)
        thickBar_ = 3 * value;
    else if (thickBar_ < RoundHalfEven(2.2 * value))
        thickBar_ = static_cast<int>(std::trunc(2.2 * value)) + 1;
}

void TwoOfFiveBarcode::SetThickBar(int value)
{
    if (value < 3 || value == thickBar_)
        return;
    thickBar_ = value;
    if (!reading_)
        thinBar_ = thinForThick(thinBar_, value);
}

QString TwoOfFiveBarcode::SetText(const QString &text, TextOrigin origin)
{
    if (text == text_)
        return {};
    if (!reading_) {
        // A typed text leaves room for the check digit, so that the symbol
        // keeps the length the control was sized for.
        const int allowed = (origin == TextOrigin::Typed && check_) ? maxSiffror_ - 1 : maxSiffror_;
        // Example: with 8 digits and the check on, a typed text may have 7; "12345678" is refused
        // and the old text stays.
        if (text.size() > allowed)
            return QStringLiteral("%1 innehåller mer än %2 siffror!").arg(text).arg(allowed);
    }
    text_ = text;
    pad();
    return {};
}

void TwoOfFiveBarcode::SetMaxSiffror(int value)
{
    if (value <= 0)
        return;
    // Digits are drawn in pairs, so an odd count is rounded up, e.g. 7 becomes 8.
    if (value % 2 == 1)
        ++value;
    if (value == maxSiffror_)
        return;
    maxSiffror_ = value;
    if (text_.size() > value)
        text_ = text_.left(value);
    pad();
}

void TwoOfFiveBarcode::SetNollUtfyll(bool on)
{
    if (on == nollUtfyll_)
        return;
    nollUtfyll_ = on;
    pad();
}

void TwoOfFiveBarcode::pad()
{
    if (!nollUtfyll_)
        return;
    // With the check on, one place is left for the check digit: with 8 digits "123" becomes
    // "0000123", and the check digit makes 8.
    const int target = check_ ? maxSiffror_ - 1 : maxSiffror_;
    if (text_.size() < target)
        text_ = QString(target - text_.size(), QLatin1Char('0')) + text_;
}

QString TwoOfFiveBarcode::DrawnDigits() const
{
    if (text_.isEmpty())
        return {};
    return PadToEvenLength(check_ ? text_ + TwoOfFiveCheckDigit(text_) : text_);
}

int TwoOfFiveBarcode::SymbolLength() const
{
    // Each digit has 3 narrow and 2 wide elements; start and stop take 6 narrow and 1 wide, and
    // each quiet zone takes 10 narrow. Defaults give 40 + 18 * 8 + 12 + 6 = 202 pixels.
    const int digits = std::max<int>(maxSiffror_, static_cast<int>(DrawnDigits().size()));
    return (quietZone_ ? 20 * thinBar_ : 0) + (3 * thinBar_ + 2 * thickBar_) * digits + 6 * thinBar_ +
           thickBar_;
}

void TwoOfFiveBarcode::DrawBars(QPainter &canvas, int left, int top, double scale, QSize box)
{
    // The handler receives text_ itself before the empty check, so it may change what is drawn.
    if (onBarCodeDraw_)
        onBarCodeDraw_(text_, top, left, canvas);
    if (text_.isEmpty())
        return;
    int thin = thinBar_, thick = thickBar_;
    if (scale != 1.0) {
        // The scale is counted in tenths with integer division, then the narrow bar is refitted,
        // e.g. 1.5 turns widths 2 and 6 into 3 and 9.
        const int c = static_cast<int>(RoundHalfEven(scale * 10));
        thin = c * thinBar_ / 10;
        thick = c * thickBar_ / 10;
        thin = thinForThick(thin, thick);
        box = QSize(c * box.width() / 10, c * box.height() / 10);
    }
    const QString digits = DrawnDigits();

    canvas.save();
    // With antialiasing off, the bars keep whole-pixel edges.
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setBrush(QBrush(Qt::black, Qt::SolidPattern));
    canvas.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    const bool vertical = orientation_ == BarCodeOrientation::bcVertical;
    const int quiet = quietZone_ ? 10 * thin : 0;
    int position = 0;
    auto element = [&](bool bar, int width) {
        if (bar && width > 0) {
            // Vertical symbols run upward from the bottom of the box and horizontal ones run from
            // the left, both after the quiet zone.
            const QRect rect =
                vertical ? QRect(left, top + box.height() - quiet - position - width, box.width(), width)
                         : QRect(left + quiet + position, top, width, box.height());
            canvas.fillRect(rect, Qt::black);
        }
        position += width;
    };
    for (int i = 0; i < 4; ++i)
        element(i % 2 == 0, thin);
    // In each pair, the first digit's pattern sets the bars and the second digit's pattern sets
    // the spaces between them.
    for (qsizetype i = 0; i + 1 < digits.size(); i += 2) {
        const std::array<bool, 5> bars = TwoOfFivePattern(digits.at(i));
        const std::array<bool, 5> spaces = TwoOfFivePattern(digits.at(i + 1));
        for (std::size_t k = 0; k < 5; ++k) {
            element(true, bars[k] ? thick : thin);
            element(false, spaces[k] ? thick : thin);
        }
    }
    // Stop pattern: wide bar, narrow space, narrow bar.
    element(true, thick);
    element(false, thin);
    element(true, thin);
    canvas.restore();
}

Tnk2of5::Tnk2of5(QWidget *parent)
    : QWidget(parent)
{
    // The height is set to 20 first; the symbol length then sets the width for the default
    // horizontal orientation.
    resize(width(), 20);
    UpdateSymbolLength();
}

void Tnk2of5::UpdateSymbolLength()
{
    const int length = barcode_.SymbolLength();
    if (barcode_.Orientation() == BarCodeOrientation::bcHorizontal)
        resize(length, height());
    else
        resize(width(), length);
}

void Tnk2of5::SetOrientation(BarCodeOrientation orientation)
{
    if (orientation == barcode_.Orientation())
        return;
    barcode_.SetOrientation(orientation);
    if (!barcode_.Reading()) {
        // Turning the control swaps width and height; while reading, the stored size is kept.
        resize(height(), width());
        update();
    }
}

void Tnk2of5::SetThinBar(int value)
{
    barcode_.SetThinBar(value);
    UpdateSymbolLength();
}

void Tnk2of5::SetThickBar(int value)
{
    barcode_.SetThickBar(value);
    UpdateSymbolLength();
}

QString Tnk2of5::SetText(const QString &text, TextOrigin origin)
{
    const QString error = barcode_.SetText(text, origin);
    UpdateSymbolLength();
    update();
    return error;
}

void Tnk2of5::SetMaxSiffror(int value)
{
    barcode_.SetMaxSiffror(value);
    UpdateSymbolLength();
}

void Tnk2of5::SetNollUtfyll(bool on)
{
    barcode_.SetNollUtfyll(on);
    UpdateSymbolLength();
    update();
}

void Tnk2of5::SetCheck(bool on)
{
    barcode_.SetCheck(on);
    UpdateSymbolLength();
    update();
}

void Tnk2of5::SetQuietZone(bool on)
{
    barcode_.SetQuietZone(on);
    if (!barcode_.Reading()) {
        UpdateSymbolLength();
        update();
    }
}

void Tnk2of5::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    barcode_.DrawBars(painter, 0, 0, 1.0, size());
}

} // namespace vantix::layout
