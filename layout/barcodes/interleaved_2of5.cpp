/*
 * Gives the Interleaved 2 of 5 element patterns of digits, the even-length padding and the check
 * digit used by the 2-of-5 control.
 */
#include "layout/barcodes/interleaved_2of5.h"

namespace vantix::layout {

std::array<bool, 5> TwoOfFivePattern(QChar digit)
{
    static constexpr std::array<const char *, 10> kPatterns = {"00110", "10001", "01001", "11000", "00101",
                                                               "10100", "01100", "00011", "10010", "01010"};
    std::array<bool, 5> wide{};
    const int value = digit.unicode() - '0';
    // A non-digit returns the five false values from initialisation.
    if (value < 0 || value > 9)
        return wide;
    for (std::size_t i = 0; i < 5; ++i)
        wide[i] = kPatterns[static_cast<std::size_t>(value)][i] == '1';
    return wide;
}

QString PadToEvenLength(const QString &digits)
{
    return digits.size() % 2 == 1 ? QStringLiteral("0") + digits : digits;
}

QChar TwoOfFiveCheckDigit(const QString &digits)
{
    int sum = 0;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        const int code = digits.at(i).unicode() - '0';
        int value = (code >= 0 && code <= 9) ? code : 0;
        if (i % 2 == 0) {
            value *= 2;
            if (value > 9)
                value -= 9;
        }
        sum += value;
    }
    // Example: "12" sums 2 + 2 = 4, giving 6. The outer mod 10 turns a sum ending in 0 into digit
    // 0.
    return QChar('0' + (10 - sum % 10) % 10);
}

} // namespace vantix::layout
