/*
 * Turns doubles into text under sectioned patterns ("positive;negative;zero") and expands
 * printf-like formats with typed argument checks. FormatFloat splits the pattern, picks a section
 * and hands it to formatSection. formatSection scans the placeholders, rounds through
 * decimalDigits and rebuilds the literals around one number. FormatChecked parses each %
 * specifier, checks the argument's variant type, and renders numbers through FormatFloat or
 * FloatToStr with the given separators. A malformed specifier, a missing argument or a wrong type
 * makes FormatChecked return the format unchanged.
 */
#include "foundation/numbers/number_format.h"

#include <cmath>
#include <cstdio>

namespace vantix {

namespace {

// Decimal digits of |value| rounded half away from zero to `decimals`
// places, after first taking 15 significant digits (so 2.675 counts as
// 2.675, not as its binary neighbour). Returns integer and fraction digits.
void decimalDigits(double value, int decimals, QString &intPart, QString &fracPart)
{
    char buf[64];
    // "%.14e" gives one digit, a point, 14 digits, "e", a sign and at least two exponent digits;
    // e.g. 2.675 becomes 2.67500000000000e+00.
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    // buf: d.dddddddddddddde[+-]xx
    QString mantissa;
    mantissa += QChar(buf[0]);
    // Indexes 2 to 15 hold the digits after the point; with buf[0] that makes 15 significant
    // digits.
    for (int i = 2; i < 16; ++i)
        mantissa += QChar(buf[i]);
    // atoi reads the exponent starting at its sign, so "-03" gives -3.
    const int exponent = std::atoi(buf + 17);
    // digits = mantissa, decimal point after (exponent + 1) digits
    int pointPos = exponent + 1;
    QString digits = mantissa;
    // Values below 1 get leading zeros; e.g. 0.05 has exponent -2, so pointPos -1, one zero is
    // prepended and the point sits at 0.
    if (pointPos <= 0) {
        digits = QString(-pointPos, '0') + digits;
        pointPos = 0;
    }
    // Large values get zeros so the integer part reaches the point; e.g. 1e20 needs 21 integer
    // digits from a 15-digit mantissa.
    if (digits.size() < pointPos)
        digits += QString(pointPos - digits.size(), '0');
    const int keep = pointPos + decimals;
    if (digits.size() > keep) {
        // Only the first dropped digit decides the rounding, because the 15-digit mantissa has
        // already removed binary noise; "5" rounds up, which is half away from zero on the
        // magnitude.
        const bool up = digits[keep] >= '5';
        digits.truncate(keep);
        if (up) {
            int i = keep - 1;
            // The carry turns trailing 9s into 0s; e.g. 9.996 to two places keeps "999", becomes
            // "1000" with the point moved right, and yields 10.00.
            while (i >= 0 && digits[i] == '9') {
                digits[i] = '0';
                --i;
            }
            if (i < 0) {
                digits.prepend('1');
                ++pointPos;
            } else {
                digits[i] = QChar(digits[i].unicode() + 1);
            }
        }
    } else {
        // When fewer digits exist than asked for, zeros fill the requested decimals.
        digits += QString(keep - digits.size(), '0');
    }
    intPart = digits.left(pointPos);
    fracPart = digits.mid(pointPos);
    while (intPart.size() > 1 && intPart.startsWith('0'))
        intPart.remove(0, 1);
    // A zero integer part comes back empty; formatSection adds any forced zeros itself, so "#.0"
    // can print ".5".
    if (intPart == QLatin1String("0"))
        intPart.clear();
}

// Splits at semicolons outside single or double quotes and keeps the quote marks for
// formatSection; e.g. "0.00;(0.00);'-'" gives three sections.
QStringList splitSections(const QString &pattern)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (const QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            current += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            current += c;
        } else if (c == ';') {
            sections.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    sections.append(current);
    return sections;
}

// Formats one non-negative value (callers pass magnitudes) under one section in two passes. The
// first scan counts placeholders; the rebuild copies the literals and puts the whole number where
// the first placeholder stood.
QString formatSection(const QString &section, double value, const FormatSettings &fs)
{
    // Scan the placeholders outside quotes.
    int intZeros = 0; // digits forced before the point
    int decZeros = 0, decHashes = 0;
    bool thousands = false, point = false, scientific = false;
    int expDigits = 0;
    bool expSignAlways = false;
    QChar quote;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
        } else if (scientific) {
            if (c == '0')
                ++expDigits;
        } else if (c == '0') {
            // A 0 after the point also makes every # before it required; e.g. ".#0" counts two
            // forced decimals.
            if (point)
                decZeros += 1 + decHashes, decHashes = 0;
            else
                ++intZeros;
        } else if (c == '#') {
            // A # before the point adds nothing, because integer digits are never limited.
            if (point)
                ++decHashes;
        } else if (c == '.') {
            point = true;
        } else if (c == ',') {
            // A comma anywhere outside quotes turns on grouping; its position does not matter.
            thousands = true;
        } else if ((c == 'E' || c == 'e') && i + 1 < section.size() &&
                   (section[i + 1] == '+' || section[i + 1] == '-')) {
            // E or e counts only when followed by + or -; the 0s after it set the exponent's
            // minimum width.
            scientific = true;
            expSignAlways = section[i + 1] == '+';
            ++i;
        }
    }
    const int decimals = decZeros + decHashes;
    int exponent = 0;
    double v = value;
    if (scientific && v != 0.0) {
        // The exponent leaves max(intZeros, 1) digits before the point; e.g. 12345 under
        // "00.0E+0": floor(log10) is 4, minus 1 gives 3, and v becomes 12.345.
        exponent = int(std::floor(std::log10(std::fabs(v)))) - (std::max(intZeros, 1) - 1);
        v = v / std::pow(10.0, exponent);
    }
    QString intDigits, fracDigits;
    decimalDigits(v, decimals, intDigits, fracDigits);
    // e.g. 9.99 under "0.0E+0" first rounds to "10" and "0", which is two integer digits; the
    // exponent rises to 1 and 0.999 is rounded again to 1.0.
    if (scientific && intDigits.size() > std::max(intZeros, 1)) {
        // Rounding carried into another digit.
        ++exponent;
        decimalDigits(value / std::pow(10.0, exponent), decimals, intDigits, fracDigits);
    }
    // Optional trailing decimals drop their zeros.
    while (fracDigits.size() > decZeros && fracDigits.endsWith('0'))
        fracDigits.chop(1);
    // Forced integer zeros pad on the left; e.g. 5 under "000" gives 005.
    if (intDigits.size() < intZeros)
        intDigits = QString(intZeros - intDigits.size(), '0') + intDigits;
    if (thousands && intDigits.size() > 3) {
        QString grouped;
        for (qsizetype i = 0; i < intDigits.size(); ++i) {
            // A separator goes before each digit that starts a group of three counted from the
            // right; e.g. 1234567 becomes 1,234,567 with a comma separator.
            if (i > 0 && (intDigits.size() - i) % 3 == 0)
                grouped += fs.thousandSeparator;
            grouped += intDigits[i];
        }
        intDigits = grouped;
    }
    QString number = intDigits;
    if (!fracDigits.isEmpty())
        number += fs.decimalSeparator + fracDigits;
    if (scientific) {
        // The exponent is zero-padded to the count of 0s after the sign, at least one digit, and
        // always follows an upper-case E.
        QString exp = QString::number(std::abs(exponent)).rightJustified(std::max(expDigits, 1), '0');
        if (exponent < 0)
            exp.prepend('-');
        else if (expSignAlways)
            exp.prepend('+');
        number += 'E' + exp;
    }
    // Rebuild: literals in place, the number where the first placeholder was.
    QString out;
    bool placed = false;
    // In the second pass, quoted text is copied without its quote marks.
    quote = QChar();
    bool inExponent = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '0' || c == '#' || c == '.' || c == ',') {
            // Only the first placeholder, point or comma emits the number; later ones print
            // nothing.
            if (!placed) {
                out += number;
                placed = true;
            }
        } else if ((c == 'E' || c == 'e') && i + 1 < section.size() &&
                   (section[i + 1] == '+' || section[i + 1] == '-')) {
            // The sign pair and the exponent 0s are already in number, so they print nothing here.
            inExponent = true;
            ++i;
        } else if (inExponent && c == '0') {
            // part of the exponent
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

QString FormatFloat(const QString &pattern, double value, const FormatSettings &settings)
{
    // Non-finite values skip patterns and print NAN, INF or -INF.
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("NAN")
                                 : (value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF"));
    // An empty pattern uses the general 15-digit form.
    if (pattern.isEmpty())
        return FloatToStr(value, settings);
    const QStringList sections = splitSections(pattern);
    // A non-empty third section handles an exact zero, -0.0 included; e.g. "0.00;(0.00);'nil'"
    // prints nil for 0.
    if (value == 0.0 && sections.size() >= 3 && !sections[2].isEmpty())
        return formatSection(sections[2], 0.0, settings);
    // The second section gets the magnitude, so it writes its own sign marks, such as brackets.
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty())
        return formatSection(sections[1], -value, settings);
    QString text = formatSection(sections[0], std::fabs(value), settings);
    // A negative value that rounds to zero loses its sign.
    if (value < 0) {
        // e.g. -0.004 under "0.00" prints 0.00, not -0.00, because a minus is added only if some
        // digit in the text is not 0.
        bool allZero = true;
        for (const QChar c : text)
            if (c.isDigit() && c != '0')
                allZero = false;
        if (!allZero)
            text.prepend('-');
    }
    return text;
}

QString FloatToStr(double value, const FormatSettings &settings)
{
    if (!std::isfinite(value))
        return FormatFloat(QString(), value, settings);
    // "g" keeps 15 significant digits; e.g. 0.1+0.2 prints 0.3, and 1e20 gives "1e+20" before the
    // replacements below.
    QString text = QString::number(value, 'g', 15);
    // The point is swapped first; the exponent markers then get an upper-case E.
    text.replace('.', settings.decimalSeparator);
    text.replace(QLatin1String("e+"), QLatin1String("E+"));
    text.replace(QLatin1String("e-"), QLatin1String("E-"));
    return text;
}

namespace {

// One parsed % specifier; -1 marks an absent index, width or precision.
struct Spec
{
    int index = -1;
    bool left = false;
    int width = -1;
    int precision = -1;
    QChar type;
};

// Only these integer variant types pass the %d, %u, %x and %p checks; bool does not.
bool isIntegral(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isFloating(const QVariant &v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

bool isText(const QVariant &v)
{
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QChar ||
           v.typeId() == QMetaType::QByteArray;
}

// Width only pads and never truncates; e.g. "abc" at width 5 gives "  abc", or "abc  " with "-".
QString pad(const QString &text, const Spec &s)
{
    if (s.width <= text.size())
        return text;
    return s.left ? text.leftJustified(s.width) : text.rightJustified(s.width);
}

} // namespace

QString FormatChecked(const QString &format, const QVariantList &args, bool *ok,
                      const FormatSettings &settings)
{
    // On any failure the whole format comes back unformatted, and *ok is set false when given.
    auto fail = [&] {
        if (ok)
            *ok = false;
        return format;
    };
    QString out;
    int next = 0;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (++i >= n)
            return fail();
        // "%%" gives one percent sign and uses no argument.
        if (format[i] == '%') {
            out += '%';
            continue;
        }
        Spec s;
        auto readNumber = [&](int &target) {
            if (format[i] == '*')
                return false; // widths from arguments are not taken from files
            int v = 0;
            bool any = false;
            while (i < n && format[i].isDigit()) {
                v = v * 10 + format[i].digitValue();
                // Numbers above 1000 are rejected, which bounds the padding a single specifier can
                // ask for.
                if (v > 1000)
                    return false;
                any = true;
                ++i;
            }
            if (any)
                target = v;
            return true;
        };
        // optional index "n:"
        {
            qsizetype j = i;
            int v = 0;
            bool any = false;
            while (j < n && format[j].isDigit()) {
                v = v * 10 + format[j].digitValue();
                if (v > 1000)
                    return fail(); // as the width: no index reaches that far
                any = true;
                ++j;
            }
            // Digits count as an index only if a colon follows; otherwise i stays put and they are
            // read again as the width.
            if (any && j < n && format[j] == ':') {
                s.index = v;
                i = j + 1;
            }
        }
        if (i < n && format[i] == '-') {
            s.left = true;
            ++i;
        }
        // readNumber succeeds with no digits too, so "%s" keeps width -1.
        if (i >= n || !readNumber(s.width))
            return fail();
        if (i < n && format[i] == '.') {
            ++i;
            s.precision = 0;
            // A point with no digits leaves precision 0, as in "%.f".
            if (i >= n || !readNumber(s.precision))
                return fail();
        }
        if (i >= n)
            return fail();
        s.type = format[i].toLower();
        // An explicit index also moves the sequence: "%1:s %s" takes arguments 1 and then 2.
        const int argIndex = s.index >= 0 ? s.index : next;
        next = argIndex + 1;
        if (argIndex >= args.size())
            return fail();
        const QVariant &arg = args[argIndex];
        QString text;
        switch (s.type.unicode()) {
        case 'd':
        case 'u': {
            if (!isIntegral(arg))
                return fail();
            qlonglong v = arg.toLongLong();
            // %u of a negative value keeps its low 32 bits; e.g. -1 prints 4294967295.
            if (s.type == 'u' && v < 0)
                v = qlonglong(quint32(v));
            // The magnitude unsigned: the smallest number has no positive twin.
            text = QString::number(v < 0 ? 0 - quint64(v) : quint64(v));
            // Precision sets a minimum digit count, applied before the sign; e.g. %.4d of -7 gives
            // -0007.
            if (s.precision > text.size())
                text = text.rightJustified(s.precision, '0');
            if (v < 0)
                text.prepend('-');
            break;
        }
        case 'x': {
            if (!isIntegral(arg))
                return fail();
            text = QString::number(arg.toULongLong() & 0xFFFFFFFFFFFFFFFFull, 16).toUpper();
            // A negative Int is redone over its 32 bits, so -1 as Int prints FFFFFFFF.
            if (arg.toLongLong() < 0 && arg.typeId() == QMetaType::Int)
                text = QString::number(quint32(arg.toInt()), 16).toUpper();
            if (s.precision > text.size())
                text = text.rightJustified(s.precision, '0');
            break;
        }
        case 'f':
        case 'n':
        case 'm':
        case 'e':
        case 'g': {
            if (!isFloating(arg) && !isIntegral(arg))
                return fail();
            const double v = arg.toDouble();
            // Floats default to 2 decimals; e.g. %.3n becomes "#,##0.000", and 1234.5 prints
            // 1,234.500 with a comma separator.
            const int prec = s.precision < 0 ? 2 : s.precision;
            if (s.type == 'f') {
                text = FormatFloat("0." + QString(prec, '0'), v, settings);
                if (prec == 0)
                    text = FormatFloat("0", v, settings);
            } else if (s.type == 'n' || s.type == 'm') {
                text = FormatFloat(prec == 0 ? QStringLiteral("#,##0") : "#,##0." + QString(prec, '0'), v,
                                   settings);
            } else if (s.type == 'e') {
                // %e defaults to 15 significant digits, at least 1; e.g. %.3e of 12345 uses
                // "0.00E+000" and gives 1.23E+004.
                const int p = s.precision < 0 ? 15 : qMax(1, s.precision);
                text = FormatFloat("0." + QString(p - 1, '0') + "E+000", v, settings);
            } else {
                // %g ignores the precision and uses FloatToStr.
                text = FloatToStr(v, settings);
            }
            break;
        }
        case 's':
            if (!isText(arg))
                return fail();
            text = arg.toString();
            // Precision cuts the text to that many UTF-16 units.
            if (s.precision >= 0 && s.precision < text.size())
                text.truncate(s.precision);
            break;
        case 'p':
            if (!isIntegral(arg))
                return fail();
            // %p prints the value in upper-case hex, padded to at least 8 digits.
            text = QString::number(arg.toULongLong(), 16).toUpper().rightJustified(8, '0');
            break;
        default:
            return fail();
        }
        out += pad(text, s);
    }
    if (ok)
        *ok = true;
    return out;
}

} // namespace vantix
