#include "foundation/numbers/conversion.h"

#include <limits>

namespace vantix {

Converted<std::int64_t> ToInt64(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    qsizetype i = 0;
    bool negative = false;
    if (t[0] == '+' || t[0] == '-') {
        negative = t[0] == '-';
        ++i;
    }
    int base = 10;
    // Hex is marked by "$" or "0x"/"0X" after the sign; e.g. "-$ff" reads as -255.
    if (i < t.size() && t[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // A sign or a hex prefix with nothing after it is rejected.
    if (i >= t.size())
        return {};
    // Accumulate as unsigned so INT64_MIN is reachable.
    std::uint64_t acc = 0;
    const std::uint64_t limit = negative ? std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1
                                         : std::uint64_t(std::numeric_limits<std::int64_t>::max());
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return {};
        // Checks overflow before multiplying. For a positive value the limit is
        // 9223372036854775807, and any acc above (limit - d) / base would pass it once multiplied
        // and added.
        if (acc > (limit - d) / base)
            return {};
        acc = acc * base + d;
    }
    Converted<std::int64_t> r;
    // Negation happens in unsigned arithmetic, so an acc of 9223372036854775808 becomes INT64_MIN
    // rather than overflowing a signed value.
    r.value = negative ? static_cast<std::int64_t>(0 - acc) : static_cast<std::int64_t>(acc);
    r.ok = true;
    return r;
}

Converted<std::int32_t> ToInt32(const QString &text)
{
    const auto v = ToInt64(text);
    if (!v.ok || v.value < std::numeric_limits<std::int32_t>::min() ||
        v.value > std::numeric_limits<std::int32_t>::max())
        return {};
    return {static_cast<std::int32_t>(v.value), true};
}

Converted<double> ToDouble(const QString &text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    t.replace(',', '.');
    // Only plain decimal forms; no thousands groups, no "inf"/"nan".
    for (const QChar ch : t) {
        const char16_t c = ch.unicode();
        if (!((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E'))
            return {};
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    return {ok ? v : 0.0, ok};
}

bool NamesNonFiniteNumber(const QString &text)
{
    QString t = text.trimmed().toLower();
    if (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-')))
        t.remove(0, 1);
    return t == QLatin1String("inf") || t == QLatin1String("infinity") || t == QLatin1String("nan");
}

} // namespace vantix
