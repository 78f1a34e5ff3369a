#include "foundation/text/placeholders.h"

#include "foundation/numbers/conversion.h"
#include "foundation/dates/date_parse.h"
#include "foundation/dates/date_time_format.h"
#include "foundation/format_settings.h"
#include "foundation/text/property_string.h"
#include "foundation/text/text_case.h"
#include "foundation/text/text_conversions.h"
#include "foundation/text/text_utils.h"

#include <QHash>

#include <cstdlib>
#include <optional>
#include <vector>

namespace vantix {

namespace {

// Replacements whose new text does not hold the old one can still feed
// each other; this keeps even such input finite.
constexpr int kMaxReplacements = 100000;

// Left fill as the width format does it: zeros for an empty value or an
// integer (a sign stays behind the zeros), blanks otherwise.
QString fillLeft(const QString &value, qint64 width)
{
    const QChar pad = (value.isEmpty() || IsInteger(value)) ? QChar('0') : QChar(' ');
    return FillToFormatWidth(value, width, pad);
}

QString firstUpper(const QString &name)
{
    if (name.isEmpty())
        return name;
    return UpperLocale(name.left(1)) + name.mid(1);
}

// Re-cases a month or day name the way the pattern writes it: "Mmmm"
// capitalises the long name, "MMMM" upper-cases it, "Mmm" and "MMM" do the
// same for the short name. Later tests win.
QString recaseNames(const QString &formatted, const QString &pattern, QChar letter, const QString &longName,
                    const QString &shortName)
{
    const QChar lower = letter.toLower();
    const QString cap4 = QString(letter) + lower + lower + lower;
    const QString up4 = QString(4, letter);
    const QString cap3 = cap4.left(3);
    const QString up3 = up4.left(3);
    QString from;
    QString to;
    if (pattern.contains(cap4)) {
        from = longName;
        to = firstUpper(longName);
    }
    if (pattern.contains(up4)) {
        from = longName;
        to = UpperLocale(longName);
    }
    if (pattern.contains(cap3) && pattern.indexOf(cap3) != pattern.indexOf(cap4)) {
        from = shortName;
        to = firstUpper(shortName);
    }
    if (pattern.contains(up3) && pattern.indexOf(up3) != pattern.indexOf(up4)) {
        from = shortName;
        to = UpperLocale(shortName);
    }
    if (from.isEmpty())
        return formatted;
    QString out = formatted;
    out.replace(from, to, Qt::CaseSensitive);
    return out;
}

QString applyDateFormat(const QString &format, const QString &value)
{
    const DateTimeValue date = ParseIsoDateTime(value);
    if (date == kNoDate)
        return {};
    QString pattern = format.mid(format.indexOf('|') + 1);
    if (pattern.compare(QLatin1String("long"), Qt::CaseInsensitive) == 0)
        pattern = QStringLiteral("dddddd");
    const QString lower = LowerAZ(pattern);
    QString out = FormatDateTime(lower, date);
    if (out.isEmpty() || pattern == lower)
        return out;
    const FormatSettings &fs = CurrentFormat();
    const QDate day = DateOfValue(date);
    if (!day.isValid())
        return out;
    const auto name = [](const QStringList &names, int index) {
        return index >= 0 && index < names.size() ? names[index] : QString();
    };
    const int month = day.month() - 1;
    out = recaseNames(out, pattern, 'M', name(fs.longMonthNames, month), name(fs.shortMonthNames, month));
    const int weekday = day.dayOfWeek() % 7; // Sunday first
    out = recaseNames(out, pattern, 'D', name(fs.longDayNames, weekday), name(fs.shortDayNames, weekday));
    return out;
}

QString applyWidthFormat(const QString &format, const QString &value)
{
    // A lone sign or a width beyond 32 bits leaves the value as it is.
    const auto n = ToInt32(format);
    if (!n.ok)
        return value;
    const qint64 width = std::llabs(qint64(n.value));
    if (value.size() > width)
        return n.value < 0 ? value.right(width) : value.left(width);
    return fillLeft(value, width);
}

QString replaceRepeatedly(QString text, const QString &oldText, const QString &newText)
{
    if (newText.contains(oldText)) {
        // Searching again would find the new text forever: one pass.
        return text.replace(oldText, newText, Qt::CaseSensitive);
    }
    // The first occurrence replaced and the search started again from the
    // front, in one pass: the text before the last replacement holds no
    // occurrence, so only the characters still to read can complete one.
    // They are kept reversed so that the new text goes back in front.
    QString done;
    QString pending = ReverseText(text);
    const QStringView oldView(oldText);
    const QString newReversed = ReverseText(newText);
    int replaced = 0;
    while (!pending.isEmpty() && replaced < kMaxReplacements) {
        done += pending.back();
        pending.chop(1);
        if (done.size() >= oldText.size() && QStringView(done).right(oldText.size()) == oldView) {
            done.chop(oldText.size());
            pending += newReversed;
            ++replaced;
        }
    }
    return done + ReverseText(pending);
}

QString applySubstringFormat(const QString &format, const QString &value)
{
    const qsizetype comma = format.indexOf(',');
    QString startText = format.left(comma);
    const QString rest = format.mid(comma + 1);
    const qsizetype amp = rest.indexOf('&');
    QString lengthText = amp < 0 ? rest : rest.left(amp);
    QString oldText;
    QString newText;
    if (amp >= 0) {
        const QString pair = rest.mid(amp + 1);
        const qsizetype split = pair.indexOf(',');
        if (split >= 0) {
            oldText = pair.left(split);
            newText = pair.mid(split + 1);
        }
    }
    if (startText == QLatin1String("*"))
        startText = QStringLiteral("0");
    if (lengthText == QLatin1String("*"))
        lengthText = QStringLiteral("0");
    if (!IsInteger(startText) || !IsInteger(lengthText))
        return value;
    const auto startNumber = ToInt32(startText);
    const auto lengthNumber = ToInt32(lengthText);
    if (!startNumber.ok || !lengthNumber.ok)
        return value;
    qint64 start = startNumber.value;
    qint64 length = lengthNumber.value;
    const bool fromEnd = start < 0 || length < 0;
    start = std::llabs(start);
    length = std::llabs(length);
    if (start == 0 && length == 0)
        return value;
    const QString source = fromEnd ? ReverseText(value) : value;
    QString out;
    if (start != 0)
        out = source.mid(start - 1, length == 0 ? -1 : length);
    else
        out = source.size() > length ? source.right(length) : fillLeft(source, length);
    if (fromEnd)
        out = ReverseText(out);
    if (!oldText.isEmpty())
        out = replaceRepeatedly(out, oldText, newText);
    return out;
}

} // namespace

QString ApplyValueFormat(const QString &format, const QString &value)
{
    if (format.isEmpty())
        return value;
    if (format.left(5).compare(QLatin1String("Date|"), Qt::CaseInsensitive) == 0)
        return applyDateFormat(format, value);
    if (!format.contains(','))
        return IsInteger(format) ? applyWidthFormat(format, value) : value;
    return applySubstringFormat(format, value);
}

QString FillToFormatWidth(const QString &value, qint64 width, QChar pad)
{
    if (width > kMaxValueFormatWidth)
        return value;
    return value.rightJustified(qsizetype(width), pad);
}

namespace {

// A text still being read: the input, or a substituted value read before
// the rest of the text it was put into. depth counts the values it lies in.
struct Source
{
    QString text;
    qsizetype pos = 0;
    int depth = 0;
};

// The text of a placeholder after its "{" up to the first "}" that follows,
// read across the sources; the sources it ends are dropped. nullopt when no
// "}" follows (everything was read).
std::optional<QString> readInner(std::vector<Source> &sources)
{
    QString inner;
    while (!sources.empty()) {
        Source &s = sources.back();
        const qsizetype close = s.text.indexOf('}', s.pos);
        if (close >= 0) {
            inner += QStringView(s.text).mid(s.pos, close - s.pos);
            s.pos = close + 1;
            return inner;
        }
        inner += QStringView(s.text).mid(s.pos);
        sources.pop_back();
    }
    return std::nullopt;
}

} // namespace

QString ExpandPlaceholders(const QString &text, const QString &props)
{
    return ExpandPlaceholdersWith(text, [&props](const QString &name) { return GetPropValue(name, props); });
}

QString ExpandPlaceholdersWith(const QString &text, const PlaceholderLookup &lookup)
{
    // One forward pass: a substituted value is read before the rest of the
    // text, as if the text had been rebuilt and searched again from the
    // front, and a placeholder it opens may be closed by the text after it.
    QString done;
    std::vector<Source> sources{{text, 0, 0}};
    QHash<QString, QString> looked; // values by the name as written
    int substitutions = 0;
    qsizetype substituted = 0;
    while (!sources.empty()) {
        Source &top = sources.back();
        const qsizetype brace = top.text.indexOf('{', top.pos);
        if (brace < 0) {
            done += QStringView(top.text).mid(top.pos);
            sources.pop_back();
            continue;
        }
        done += QStringView(top.text).mid(top.pos, brace - top.pos);
        top.pos = brace + 1;
        const int depth = top.depth;
        const QString inner = readInner(sources).value_or(QString());

        QString name = inner;
        QString format;
        const qsizetype bracket = inner.indexOf('[');
        if (bracket >= 0) {
            name = inner.left(bracket);
            const qsizetype end = inner.indexOf(']');
            format = end >= 0 ? inner.mid(end + 1) : inner.mid(bracket + 1);
        }
        if (depth >= kPlaceholderMaxDepth || substitutions >= kPlaceholderMaxSubstitutions)
            continue; // dropped
        auto found = looked.constFind(name);
        if (found == looked.cend())
            found = looked.insert(name, lookup(name));
        QString value = ApplyValueFormat(format, *found);
        ++substitutions;
        if (value.isEmpty() || substituted + value.size() > kPlaceholderMaxSubstitutedLength)
            continue;
        substituted += value.size();
        sources.push_back({std::move(value), 0, depth + 1});
    }
    return done;
}

} // namespace vantix
