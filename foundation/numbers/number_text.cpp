/*
 * Small text helpers for numbers: testing and filtering ASCII digits, reading a number written
 * with either a comma or a point as its decimal mark, left padding that can also cut, and
 * single-quoting with inner quotes doubled.
 */
#include "foundation/numbers/number_text.h"

#include "foundation/numbers/conversion.h"
#include "foundation/format_settings.h"

namespace vantix {

namespace {

bool isAsciiDigit(QChar c)
{
    // Only ASCII '0' to '9' count, so Arabic-Indic or full-width digits fail IsDigitsOnly and are
    // dropped by DigitsOnly.
    return c >= '0' && c <= '9';
}

} // namespace

bool IsDigitsOnly(const QString &text)
{
    for (const QChar c : text) {
        if (!isAsciiDigit(c))
            return false;
    }
    return true;
}

QString DigitsOnly(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (isAsciiDigit(c))
            out += c;
    }
    return out;
}

double StrToFloatAny(const QString &text)
{
    // Both separators become the locale's one, then the plain conversion
    // (which itself knows no thousands groups) reads it.
    QString t = text;
    // With '.' as the locale separator, "1,5" becomes "1.5" and reads as 1.5. "1.234,5" becomes
    // "1.234.5", which does not convert, so the result is 0.
    if (CurrentFormat().decimalSeparator == '.')
        t.replace(',', '.');
    else
        t.replace('.', ',');
    return ToDouble(t).valueOr(0.0);
}

QString PadLeft(int width, const QString &text, bool cut, QChar padChar)
{
    // Cutting needs both the flag and a non-negative width. For example, PadLeft(3, "12345", true,
    // ' ') gives "123". rightJustified alone never truncates, so without cut the text comes back
    // whole.
    if (cut && width >= 0 && text.size() > width)
        return text.left(width);
    return text.rightJustified(width, padChar);
}

QString ZeroPad(int width, std::int64_t number, bool cut)
{
    return PadLeft(width, QString::number(number), cut, '0');
}

QString QuoteIf(const QString &text, bool quote)
{
    if (!quote)
        return text;
    QString inner = text;
    inner.replace('\'', QLatin1String("''"));
    return '\'' + inner + '\'';
}

} // namespace vantix
