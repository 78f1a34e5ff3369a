/*
 * Turns a text into Code 128 symbol values and gives the module widths of each value.
 * EncodeCode128 runs a one-shot Encoder that walks the text by 1-based positions. It packs runs of
 * four or more digits as pairs in set C and sends the stretches between them to set A or B,
 * switching sets or shifting single characters as the text ahead requires. It then appends the
 * weighted modulo-103 check value. Code128Widths maps each value, and the stop value, to bar and
 * space widths for drawing.
 */
#include "layout/barcodes/code128.h"

namespace vantix::layout {
namespace {

// Standard Code 128 patterns, values 0-105, bar first.
constexpr std::array<const char *, 106> kPatterns = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232"};
// The stop symbol has seven elements, so it is kept apart from the six-element table.
constexpr const char *kStopPattern = "2331112";

enum class CodeSet { A, B, C };

class Encoder
{
public:
    Encoder(const QString &text, bool withFnc1)
        : text_(text)
        , fnc1_(withFnc1)
    {}

    // Any character above 127 fails the whole text before a value is written.
    std::optional<std::vector<int>> run()
    {
        const int n = length();
        for (int p = 1; p <= n; ++p)
            if (code(p) > 127)
                return std::nullopt;
        if (digitRunAt(1)) {
            values_.push_back(kCode128StartC);
            set_ = CodeSet::C;
        } else if (preferB(1)) {
            values_.push_back(kCode128StartB);
            set_ = CodeSet::B;
        } else {
            values_.push_back(kCode128StartA);
            set_ = CodeSet::A;
        }
        if (fnc1_)
            values_.push_back(kCode128Fnc1);
        int p = 1;
        while (p <= n) {
            if (digitRunAt(p)) {
                if (set_ != CodeSet::C)
                    values_.push_back(kCode128CodeC);
                set_ = CodeSet::C;
                // Digits are taken two at a time; an odd digit left at the end of the run falls
                // through to set A or B below.
                while (p + 1 <= n && isDigit(p) && isDigit(p + 1)) {
                    values_.push_back(10 * digit(p) + digit(p + 1));
                    p += 2;
                }
            }
            // next is the first position from p where a four-digit run begins, or n + 1 when there
            // is none; the A or B stretch stops there so the run can go to set C.
            int next = n + 1;
            for (int q = p; q <= n; ++q)
                if (digitRunAt(q)) {
                    next = q;
                    break;
                }
            if (p < next)
                p = preferB(p) ? encodeB(p, next) : encodeA(p, next);
            if (values_.size() > kCode128MaxSymbolValues)
                return std::nullopt;
        }
        // The start value has weight 1 and each later value its index. Example "1234": 105 + 1*12
        // + 2*34 = 185, and 185 mod 103 = 82, so the values are 105, 12, 34, 82.
        long sum = values_.front();
        for (std::size_t i = 1; i < values_.size(); ++i)
            sum += static_cast<long>(i) * values_[i];
        values_.push_back(static_cast<int>(sum % 103));
        // Checked again because the check value itself may pass the limit.
        if (values_.size() > kCode128MaxSymbolValues)
            return std::nullopt;
        return values_;
    }

private:
    int length() const { return static_cast<int>(text_.size()); }
    int code(int p) const { return text_.at(p - 1).unicode(); }
    bool isDigit(int p) const { return p >= 1 && p <= length() && code(p) >= '0' && code(p) <= '9'; }
    int digit(int p) const { return code(p) - '0'; }
    bool digitRunAt(int p) const { return isDigit(p) && isDigit(p + 1) && isDigit(p + 2) && isDigit(p + 3); }

    // Set B unless a control character comes before the next lower-case one.
    bool preferB(int p) const
    {
        for (int q = p; q <= length(); ++q) {
            if (code(q) < 32)
                return false;
            if (code(q) >= 96)
                return true;
        }
        // Reaching the end without either kind of character also chooses B.
        return true;
    }

    int encodeA(int p, int next)
    {
        if (set_ != CodeSet::A)
            values_.push_back(kCode128CodeA);
        set_ = CodeSet::A;
        while (p < next) {
            const int c = code(p);
            // A character from 96 is outside set A. When the text after it also prefers B, the
            // loop returns p and run switches to B; otherwise Shift sends just this character as a
            // set B value.
            if (c >= 96) {
                if (preferB(p + 1))
                    break;
                values_.push_back(kCode128Shift);
                values_.push_back(c - 32);
            } else {
                // Set A values: control characters 0-31 become 64-95, and characters 32-95 become
                // 0-63.
                values_.push_back(c < 32 ? c + 64 : c - 32);
            }
            ++p;
        }
        return p;
    }

    int encodeB(int p, int next)
    {
        if (set_ != CodeSet::B)
            values_.push_back(kCode128CodeB);
        set_ = CodeSet::B;
        while (p < next) {
            const int c = code(p);
            // Mirror of encodeA: a control character is shifted in from set A while B is still
            // preferred after it, else the stretch ends and run switches to A.
            if (c < 32) {
                if (!preferB(p + 1))
                    break;
                values_.push_back(kCode128Shift);
                values_.push_back(c + 64);
            } else {
                values_.push_back(c - 32);
            }
            ++p;
        }
        return p;
    }

    // Refers to the caller's text, which outlives the Encoder because it lives only for one
    // EncodeCode128 call.
    const QString &text_;
    bool fnc1_;
    CodeSet set_ = CodeSet::B;
    std::vector<int> values_;
};

} // namespace

std::optional<std::vector<int>> EncodeCode128(const QString &text, bool withFnc1)
{
    return Encoder(text, withFnc1).run();
}

std::vector<int> Code128Widths(int value)
{
    // A value outside 0-106 has no pattern and gives an empty vector.
    const char *pattern = value == kCode128Stop         ? kStopPattern
                          : (value >= 0 && value < 106) ? kPatterns[static_cast<std::size_t>(value)]
                                                        : nullptr;
    std::vector<int> widths;
    // Each pattern digit is one width in modules, e.g. value 0, "212222", gives 2, 1, 2, 2, 2, 2.
    for (const char *c = pattern; c && *c; ++c)
        widths.push_back(*c - '0');
    return widths;
}

} // namespace vantix::layout
