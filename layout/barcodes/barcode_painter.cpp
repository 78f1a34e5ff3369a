/*
 * Lays out the one-dimensional symbologies the painter handles as runs of bar and space widths in
 * abstract units, then scales them onto a box. LayoutBarcode picks one builder per painter code.
 * Each builder sets unitCount, the number of units the box length is divided into, and
 * leadingOffset, the units skipped before the first element. The Code 128 and Plessey builders
 * raise unitCount when the elements and a trailing zone would not fit. PaintBarcode divides the
 * box length by unitCount and walks the elements, accumulating position and filling only bars.
 */
#include "layout/barcodes/barcode_painter.h"

#include "foundation/numbers/rounding.h"
#include "layout/barcodes/code128.h"
#include "layout/barcodes/interleaved_2of5.h"
#include "layout/barcodes/plessey.h"

#include <algorithm>
#include <array>

namespace vantix::layout {
namespace {

// Free modules wanted after a Code 128 stop pattern (the standard's 10 X),
// and units after the Plessey closing sequence (two narrow elements).
constexpr double kCode128TrailingZone = 10;
constexpr double kPlesseyTrailingZone = 4;

// Sums every element's width, bars and spaces alike.
double symbolUnits(const BarcodeLayout &layout)
{
    double total = 0;
    for (const BarElement &e : layout.elements)
        total += e.units;
    return total;
}

// Keeps the unit count of the box unless the symbol and its trailing quiet
// zone would run past the far edge; only then the box holds more units.
void fitUnitCount(BarcodeLayout &layout, double trailingZone)
{
    // Offset 11, 68 units of elements and a zone of 10 need 89: a unitCount of 77 grows to 89, one
    // of 100 stays 100.
    const double needed = layout.leadingOffset + symbolUnits(layout) + trailingZone;
    layout.unitCount = std::max(layout.unitCount, needed);
}

// Character i of kChars selects pattern i, a nine-character string in which '1' marks a wide
// element; characters outside kChars give null.
const std::array<bool, 9> *code39Pattern(QChar ch)
{
    static const QString kChars = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%*");
    static constexpr std::array<const char *, 44> kPatterns = {
        "000110100", "100100001", "001100001", "101100000", "000110001", "100110000", "001110000",
        "000100101", "100100100", "001100100", "100001001", "001001001", "101001000", "000011001",
        "100011000", "001011000", "000001101", "100001100", "001001100", "000011100", "100000011",
        "001000011", "101000010", "000010011", "100010010", "001010010", "000000111", "100000110",
        "001000110", "000010110", "110000001", "011000001", "111000000", "010010001", "110010000",
        "011010000", "010000101", "110000100", "011000100", "010101000", "010100010", "010001010",
        "000101010", "010010100"};
    // Built once on first use and never changed afterwards, so the returned pointers stay valid.
    static const std::vector<std::array<bool, 9>> kTable = [] {
        std::vector<std::array<bool, 9>> table;
        for (const char *p : kPatterns) {
            std::array<bool, 9> wide{};
            for (std::size_t i = 0; i < 9; ++i)
                wide[i] = p[i] == '1';
            table.push_back(wide);
        }
        return table;
    }();
    // The lookup is case-sensitive; layoutCode39 upper-cases the text first so lower-case letters
    // find a pattern.
    const qsizetype index = kChars.indexOf(ch);
    return index < 0 ? nullptr : &kTable[static_cast<std::size_t>(index)];
}

BarcodeLayout layoutCode39(const QString &text)
{
    constexpr double narrow = 2, wide = 5;
    BarcodeLayout layout;
    // For "AB": 29*(2+4) = 174 units, of which 29 lie before the first element.
    layout.unitCount = 29.0 * (static_cast<double>(text.size()) + 4);
    layout.leadingOffset = 29;
    // Wrapped in the '*' start and stop characters.
    const QString symbol = QStringLiteral("*") + text.toUpper() + QStringLiteral("*");
    for (const QChar ch : symbol) {
        const std::array<bool, 9> *pattern = code39Pattern(ch);
        for (std::size_t i = 0; i < 9; ++i)
            layout.elements.push_back({i % 2 == 0, pattern && (*pattern)[i] ? wide : narrow});
        // A narrow gap follows every character, including the stop character.
        layout.elements.push_back({false, narrow});
    }
    return layout;
}

BarcodeLayout layoutInterleaved(const QString &text)
{
    constexpr double narrow = 2, wide = 7;
    // Digits are encoded in pairs, so unitCount uses the padded length; four digits give 20*(4+2)
    // = 120 units.
    const QString digits = PadToEvenLength(text);
    BarcodeLayout layout;
    layout.unitCount = 20.0 * (static_cast<double>(digits.size()) + 2);
    layout.leadingOffset = 8;
    // Start pattern: four narrow elements, bar, space, bar, space.
    for (int i = 0; i < 4; ++i)
        layout.elements.push_back({i % 2 == 0, narrow});
    for (qsizetype i = 0; i + 1 < digits.size(); i += 2) {
        // The first digit of a pair sets five bar widths and the second the five spaces
        // interleaved with them; a last unpaired digit would be skipped by the loop condition.
        const std::array<bool, 5> bars = TwoOfFivePattern(digits.at(i));
        const std::array<bool, 5> spaces = TwoOfFivePattern(digits.at(i + 1));
        for (std::size_t k = 0; k < 5; ++k) {
            layout.elements.push_back({true, bars[k] ? wide : narrow});
            layout.elements.push_back({false, spaces[k] ? wide : narrow});
        }
    }
    // Stop pattern: wide bar, narrow space, narrow bar.
    layout.elements.push_back({true, wide});
    layout.elements.push_back({false, narrow});
    layout.elements.push_back({true, narrow});
    return layout;
}

std::optional<BarcodeLayout> layoutCode128(const QString &text, bool fnc1)
{
    // An encoding failure gives no layout, so PaintBarcode draws nothing and returns false.
    const std::optional<std::vector<int>> values = EncodeCode128(text, fnc1);
    if (!values)
        return std::nullopt;
    BarcodeLayout layout;
    // A first estimate, e.g. 5 characters give 11*7 = 77 units; fitUnitCount raises it when the
    // elements need more.
    layout.unitCount = 11.0 * (static_cast<double>(text.size()) + 2);
    layout.leadingOffset = 11;
    // Makes PaintBarcode round both edges of each bar, so adjacent module widths tile exactly.
    layout.filledRects = true;
    std::vector<int> all = *values;
    all.push_back(kCode128Stop);
    for (const int value : all) {
        const std::vector<int> widths = Code128Widths(value);
        // Widths alternate bar and space, starting with a bar.
        for (std::size_t i = 0; i < widths.size(); ++i)
            layout.elements.push_back({i % 2 == 0, static_cast<double>(widths[i])});
    }
    fitUnitCount(layout, kCode128TrailingZone);
    return layout;
}

BarcodeLayout layoutPlessey(const QString &text)
{
    constexpr double narrow = 2, wide = 7;
    BarcodeLayout layout;
    layout.unitCount = 36.0 * (static_cast<double>(text.size()) + 7);
    layout.leadingOffset = 8;
    // 'B' is encoded first, through PlesseyDigitValue like every character of the text.
    const QString symbol = QStringLiteral("B") + text.toUpper();
    for (const QChar ch : symbol) {
        const int value = PlesseyDigitValue(ch);
        // Four bits per character, lowest first: a 1 gives a wide bar and narrow space, a 0 a
        // narrow bar and wide space, each followed by a further narrow space. Value 5 reads 1, 0,
        // 1, 0.
        for (int b = 0; b < 4; ++b) {
            const bool one = (value >> b) & 1;
            layout.elements.push_back({true, one ? wide : narrow});
            layout.elements.push_back({false, one ? narrow : wide});
            layout.elements.push_back({false, narrow});
        }
    }
    // Fixed closing run; each pair is (is a bar, is wide).
    static constexpr std::array<std::pair<bool, bool>, 16> kClosing = {{{true, true},
                                                                        {true, true},
                                                                        {false, true},
                                                                        {false, false},
                                                                        {true, false},
                                                                        {false, true},
                                                                        {false, false},
                                                                        {true, false},
                                                                        {false, false},
                                                                        {false, false},
                                                                        {true, true},
                                                                        {false, false},
                                                                        {false, false},
                                                                        {true, true},
                                                                        {false, true},
                                                                        {false, false}}};
    for (const auto &[bar, isWide] : kClosing)
        layout.elements.push_back({bar, isWide ? wide : narrow});
    fitUnitCount(layout, kPlesseyTrailingZone);
    return layout;
}

} // namespace

std::optional<BarcodeLayout> LayoutBarcode(const QString &text, int symbology)
{
    // Empty text with a known code gives a layout without elements, which PaintBarcode treats as
    // success; empty text with an unknown code still gives no layout.
    if (text.isEmpty() && symbology >= kPainterCode39 && symbology <= kPainterPlessey)
        return BarcodeLayout{};
    switch (symbology) {
    case kPainterCode39:
        return layoutCode39(text);
    case kPainterInterleaved2of5:
        return layoutInterleaved(text);
    case kPainterEan128:
        return layoutCode128(text, true);
    case kPainterCode128:
        return layoutCode128(text, false);
    case kPainterPlessey:
        return layoutPlessey(text);
    default:
        return std::nullopt;
    }
}

bool PaintBarcode(const QString &text, int symbology, int top, QPainter &canvas, int angle, int height,
                  int width, int left)
{
    const std::optional<BarcodeLayout> layout = LayoutBarcode(text, symbology);
    if (!layout)
        return false;
    if (layout->elements.empty())
        return true;
    // 90 and 270 run the symbol along the box height; 180 and 270 mirror positions so the symbol
    // starts at the far end; other angles lay out as 0.
    const bool alongY = angle == 90 || angle == 270;
    const bool reversed = angle == 180 || angle == 270;
    const int length = alongY ? height : width;
    const int barHeight = alongY ? width : height;
    // Width 200 and unitCount 100 give 2 pixels per unit.
    const double unit = static_cast<double>(length) / layout->unitCount;

    canvas.save();
    // Antialiasing is off so bars get hard pixel edges.
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    canvas.setBrush(QBrush(Qt::black, Qt::SolidPattern));
    double position = layout->leadingOffset * unit;
    for (const BarElement &element : layout->elements) {
        const double w = element.units * unit;
        if (element.bar) {
            // Mirrored: an element at position 20, 4 wide, in a 200-long box starts at 176.
            const double start = reversed ? length - position - w : position;
            const qint64 from = RoundHalfEven(start);
            // Code 128 rounds both edges; the others round start and width separately, so bar
            // width stays round(w) but the end can drift. Start 1.5, w 1.5 (half-even): filled
            // gives 2 to 3, otherwise 2 to 4.
            const qint64 to = layout->filledRects ? RoundHalfEven(start + w) : from + RoundHalfEven(w);
            // A bar that rounds to no width is skipped.
            if (to > from) {
                const int a = static_cast<int>(from), span = static_cast<int>(to - from);
                const QRect bar =
                    alongY ? QRect(left, top + a, barHeight, span) : QRect(left + a, top, span, barHeight);
                canvas.fillRect(bar, Qt::black);
            }
        }
        // Spaces advance the position but are never painted, leaving the background.
        position += w;
    }
    // Restores the pen, brush and render hint the caller had.
    canvas.restore();
    return true;
}

bool PaintBarcodeOnBitmap(const QString &text, int symbology, int angle, QImage &bitmap)
{
    QPainter painter(&bitmap);
    // The box is the whole bitmap at the origin.
    return PaintBarcode(text, symbology, 0, painter, angle, bitmap.height(), bitmap.width(), 0);
}

} // namespace vantix::layout
