/*
 * Formats field values and expands, renames and takes apart field tokens. ExpandFieldTokens walks
 * a template once, splits each token into a name and a format, looks the value up in a property
 * string and passes both to ApplyFieldFormat. ApplyFieldFormat sends date patterns and most part
 * formats on to the foundation's ApplyValueFormat, and handles width formats and a few part
 * formats here, where padField decides the padding. RenameFieldTokens and the GetFieldToken
 * helpers work on the same token shapes without looking values up.
 */
#include "database/field_tokens/field_tokens.h"

#include "foundation/numbers/conversion.h"
#include "foundation/text/placeholders.h"
#include "foundation/text/property_string.h"
#include "foundation/text/text_utils.h"

#include <cstdlib>

namespace vantix::database {

QString FieldTokenSourceMarker = QStringLiteral("[DB]");

namespace {

bool isLoneSign(const QString &value);

// Blanks for an empty or non-integer value, zeros for an integer that fits
// 32 bits; an integer beyond that (or a lone sign) is not padded at all.
QString padField(const QString &value, qint64 width)
{
    if (isLoneSign(value))
        return value;
    if (value.isEmpty() || !IsInteger(value))
        return FillToFormatWidth(value, width, QLatin1Char(' '));
    if (!ToInt32(value).ok)
        return value;
    return FillToFormatWidth(value, width, QLatin1Char('0'));
}

// Whether the foundation's rules would pad this value differently.
bool isLoneSign(const QString &value)
{
    return value == QLatin1String("+") || value == QLatin1String("-");
}

bool padsDifferently(const QString &value)
{
    // These are the values padField treats specially: empty, "+" or "-", and integers too large
    // for 32 bits; partFormat pads only these itself.
    return value.isEmpty() || isLoneSign(value) || (IsInteger(value) && !ToInt32(value).ok);
}

QString widthFormat(const QString &format, const QString &value)
{
    const auto n = ToInt32(format);
    if (!n.ok)
        return value; // a lone sign or beyond 32 bits: unchanged
    const qint64 width = std::llabs(qint64(n.value));
    // Longer values are cut: format "3" keeps "123" of "12345" and format "-3" keeps "345". A
    // shorter value such as "7" under "3" is padded to three characters with zeros.
    if (value.size() > width)
        return n.value < 0 ? value.right(width) : value.left(width);
    return padField(value, width);
}

QString partFormat(const QString &format, const QString &value)
{
    // Only "start 0, count at least the length" pads; everything else is
    // the foundation's format as it stands.
    const qsizetype comma = format.indexOf(QLatin1Char(','));
    QString startText = format.left(comma);
    const QString rest = format.mid(comma + 1);
    const qsizetype amp = rest.indexOf(QLatin1Char('&'));
    QString countText = amp < 0 ? rest : rest.left(amp);
    if (startText == QLatin1String("*"))
        startText = QStringLiteral("0");
    if (countText == QLatin1String("*"))
        countText = QStringLiteral("0");
    const auto start = ToInt32(startText);
    const auto count = ToInt32(countText);
    // Format "0,4" with an empty value gets four blanks from padField; "0,4" with "12" goes to
    // ApplyValueFormat, since an ordinary integer is not one padsDifferently picks out.
    if (!start.ok || !count.ok || !IsInteger(startText) || !IsInteger(countText) || start.value != 0 ||
        count.value == 0 || std::llabs(qint64(count.value)) < value.size() || !padsDifferently(value))
        return ApplyValueFormat(format, value);
    const QString padded = padField(value, std::llabs(qint64(count.value)));
    if (amp < 0)
        return padded;
    // The whole padded text with the format's replacement.
    return ApplyValueFormat(QStringLiteral("1,0&") + rest.mid(amp + 1), padded);
}

QString stripBraces(const QString &token)
{
    QString t = token;
    // A trailing "}" is removed only when the token opened with "{", so "Name}" comes back
    // unchanged.
    if (t.startsWith(QLatin1Char('{'))) {
        t.remove(0, 1);
        if (t.endsWith(QLatin1Char('}')))
            t.chop(1);
    }
    return t;
}

} // namespace

QString ApplyFieldFormat(const QString &format, const QString &value)
{
    if (format.isEmpty())
        return value;
    // A date pattern is matched on its prefix in any letter case and goes whole to the foundation,
    // even when it holds a comma.
    if (format.left(5).compare(QLatin1String("Date|"), Qt::CaseInsensitive) == 0)
        return ApplyValueFormat(format, value);
    // Without a comma only a plain integer is a width; any other text leaves the value unchanged.
    if (!format.contains(QLatin1Char(',')))
        return IsInteger(format) ? widthFormat(format, value) : value;
    return partFormat(format, value);
}

QString ExpandFieldTokens(const QString &templateText, const QString &values, const QString &openMark,
                          const QString &closeMark)
{
    if (values.isEmpty() || openMark.isEmpty() || closeMark.isEmpty())
        return templateText;
    // The text is read once from front to back: a value is final.
    QString done;
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = templateText.indexOf(openMark, from);
        const qsizetype close = open < 0 ? -1 : templateText.indexOf(closeMark, open + openMark.size());
        // A "{" with no "}" after it ends the loop, and the rest of the template is copied as
        // written.
        if (open < 0 || close < 0)
            break;
        const QString token = templateText.mid(open + openMark.size(), close - open - openMark.size());
        QString name = token;
        QString format;
        // A ":" decides first; otherwise a "]" ends a marker: "Price[DB]5" gives name "Price" and
        // format "5". A token with neither is all name.
        if (const qsizetype colon = token.indexOf(QLatin1Char(':')); colon >= 0) {
            name = token.left(colon);
            format = token.mid(colon + 1);
        } else if (const qsizetype end = token.indexOf(QLatin1Char(']')); end >= 0) {
            const qsizetype bracket = token.indexOf(QLatin1Char('['));
            name = bracket >= 0 ? token.left(bracket) : token.left(end);
            format = token.mid(end + 1);
        }
        // "{N:3}" with N=7 in values becomes widthFormat("3", "7"), the value padded with zeros to
        // three characters.
        QString value = ApplyFieldFormat(format, GetPropValue(name, values));
        value.replace(openMark, QStringLiteral("["));
        value.replace(closeMark, QStringLiteral("]"));
        done += QStringView(templateText).mid(from, open - from);
        done += value;
        from = close + closeMark.size();
    }
    done += QStringView(templateText).mid(from);
    return done;
}

QString RenameFieldTokens(const QString &text, const QString &renames)
{
    if (!GetItem(0, renames).contains(QLatin1Char('=')))
        return text;
    QString out = text;
    const int count = CountItems(renames);
    for (int i = 0; i < count; ++i) {
        const QString item = GetItem(i, renames);
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString oldName = item.left(eq);
        const QString newName = item.mid(eq + 1);
        // Only "{" plus the old name followed by "}", ":" or "[" matches, so Field1 never renames
        // {Field10}. Items apply in order, so a=b then b=c turns {a} into {c}.
        for (const QChar after : {QChar('}'), QChar(':'), QChar('[')}) {
            out.replace(QLatin1Char('{') + oldName + after, QLatin1Char('{') + newName + after,
                        Qt::CaseInsensitive);
        }
    }
    return out;
}

QString GetFieldTokenName(const QString &token)
{
    QString t = stripBraces(token);
    if (const qsizetype colon = t.indexOf(QLatin1Char(':')); colon >= 0)
        t = t.left(colon);
    if (const qsizetype bracket = t.indexOf(QLatin1Char('[')); bracket >= 0)
        t = t.left(bracket);
    return t;
}

QString GetFieldTokenFormat(const QString &token)
{
    QString t = stripBraces(token);
    const qsizetype colon = t.indexOf(QLatin1Char(':'));
    const qsizetype end = t.indexOf(QLatin1Char(']'));
    if (colon < 0 && end < 0)
        return {};
    if (colon >= 0)
        t = t.mid(colon + 1);
    // "{Name[DB]fmt}" gives "fmt" and "{Name:5}" gives "5"; a "]" after ":" still cuts, so
    // "{N:a]b}" gives "b".
    if (const qsizetype e = t.indexOf(QLatin1Char(']')); e >= 0)
        t = t.mid(e + 1);
    return t;
}

} // namespace vantix::database
