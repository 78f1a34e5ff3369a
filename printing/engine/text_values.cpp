/*
 * Turns the data reference of a text, barcode or data image into the values it prints. A
 * "!!special:" text is split at each "!" into elements, each evaluated as a quoted literal or a
 * field value with an optional format, and the joined result then goes through function_if;
 * function_mod10 is a separate pass. Memo references read numbered fields up to a "***" sentinel.
 * Other references lose their data markers, and their expanded value gets the suffix format that
 * was cut from the reference. Field values come from the layout field table unless a caller passes
 * its own lookup.
 */
#include "printing/engine/text_values.h"

#include "foundation/numbers/check_digits.h"
#include "foundation/text/placeholders.h"
#include "foundation/text/text_case.h"
#include "foundation/text/text_utils.h"
#include "layout/fields/field_table.h"
#include "layout/records/layout_record.h"

namespace vantix::printing {
namespace {

using layout::GetLayoutValue;

// Delimits both ft literals and kd field names.
const QString kQuote = QStringLiteral("\"");

// The first two characters, in any case, pick the element kind: "ft" yields the quoted text, "kd"
// a field value, and any other code "".
QString EvaluateElement(const QString &element, const FieldLookup &lookup)
{
    const QString code = element.left(2).toLower();
    if (code == QLatin1String("ft"))
        return TextBetween(kQuote, kQuote, element);
    if (code == QLatin1String("kd")) {
        const qsizetype quote = element.indexOf('"');
        // With no quote there is no field name, so the element adds nothing.
        if (quote < 0)
            return {};
        // The format is whatever lies between "kd" and the first quote. For example, in kdXY"Name"
        // the quote is at 4, so the format is mid(2, 2) = "XY"; in kd"Name" it is empty and the
        // raw value is returned.
        const QString format = element.mid(2, quote - 2);
        const QString name = TextBetween(kQuote, kQuote, element);
        const QString value = lookup(name);
        return format.isEmpty() ? value : ApplyValueFormat(format, value);
    }
    return {};
}

} // namespace

// The prefix test ignores case, so "!!SPECIAL:" also counts.
bool IsSpecialValue(const QString &text)
{
    return text.startsWith(kSpecialPrefix, Qt::CaseInsensitive);
}

QString ExpandSpecialValue(const QString &text)
{
    // Uses the layout field table's expanded values as the lookup.
    return ExpandSpecialValueWith(text,
                                  [](const QString &name) { return layout::GetExpandedFieldValue(name); });
}

QString ExpandSpecialValueWith(const QString &text, const FieldLookup &lookup)
{
    // Only the prefix's length is cut here; the text is not checked for the prefix.
    QString rest = text.mid(kSpecialPrefix.size());
    QString result;
    // Each "!" closes one element, and text after the last "!" is dropped. For example,
    // ft"A"!kd"B"! gives "A" followed by the value of B.
    for (qsizetype bang = rest.indexOf('!'); bang >= 0; bang = rest.indexOf('!')) {
        result += EvaluateElement(rest.left(bang), lookup);
        // Only the 250 characters after each "!" are kept for the elements that follow.
        rest = rest.mid(bang + 1, 250);
    }
    // function_if runs once, on the joined result, not on each element.
    if (result.contains(QLatin1String("function_if(")))
        result = EvaluateFunctionIf(result);
    return result;
}

// Only the first function_if( is evaluated; the text before it and after its closing ")" is kept
// around the chosen part.
QString EvaluateFunctionIf(const QString &text)
{
    const QString marker = QStringLiteral("function_if(");
    const qsizetype start = text.indexOf(marker);
    if (start < 0)
        return text;
    const QString before = text.left(start);
    const qsizetype argStart = start + marker.size();
    // The rest follows the ")" that closes the argument; a ")" earlier in
    // the text belongs to the text before the function.
    const qsizetype argEnd = text.indexOf(')', argStart);
    // Without a closing ")" the argument and the rest are both empty, so only the text before the
    // marker remains.
    const QString after = argEnd < 0 ? QString() : text.mid(argEnd + 1);
    QString argument = argEnd < 0 ? QString() : text.mid(argStart, argEnd - argStart);
    // Both keywords become "|", so the parts are split by bar position. For example, "A=a then yes
    // else no" becomes "A=a|yes|no", giving condition "A=a", then-part "yes" and else-part "no".
    argument.replace(QLatin1String(" then "), QLatin1String("|"));
    argument.replace(QLatin1String(" else "), QLatin1String("|"));
    const qsizetype bar = argument.indexOf('|');
    const QString condition = bar < 0 ? argument : argument.left(bar);
    QString thenPart = bar < 0 ? QString() : argument.mid(bar + 1);
    QString elsePart;
    // Anything after a third "|" stays inside the else-part.
    if (const qsizetype second = thenPart.indexOf('|'); second >= 0) {
        elsePart = thenPart.mid(second + 1);
        thenPart = thenPart.left(second);
    }
    // Only the first "=" splits the condition; any later "=" belongs to the right side.
    const qsizetype eq = condition.indexOf('=');
    const QString left = eq < 0 ? condition : condition.left(eq);
    const QString right = eq < 0 ? QString() : condition.mid(eq + 1);
    // A condition without "=" always takes the then-part.
    const bool holds = eq < 0 || SameTextCI(left, right);
    // A false condition with no else-part leaves nothing between before and after.
    return before + (holds ? thenPart : elsePart) + after;
}

// Only the first function_mod10( is replaced. For example, "+=7992739871" becomes "79927398713",
// and "7992739871" alone becomes "3". Any other argument is removed.
QString ApplyFunctionMod10(const QString &text)
{
    const QString marker = QStringLiteral("function_mod10(");
    if (!text.contains(marker))
        return text;
    const QString before = TextBefore(marker, text);
    QString argument = TextBetween(marker, QStringLiteral(")"), text);
    const QString after = TextAfter(QStringLiteral(")"), TextAfter(marker, text));
    if (argument.startsWith(QLatin1String("+="))) {
        const QString number = argument.mid(2);
        argument = number + LuhnCheckDigit(number);
    } else if (IsInteger(argument)) {
        argument = LuhnCheckDigit(argument);
    } else {
        argument.clear();
    }
    return before + argument + after;
}

// Every data marker is removed, whatever its case.
QString RemoveDbMarkers(const QString &text)
{
    return ReplaceAllCI(layout::kDataMarker, QString(), text);
}

QString MemoPrefixOf(const QString &reference)
{
    // The prefix is returned in lower case, whatever case the reference used.
    for (const char *prefix : {"memokd", "memopd"})
        if (reference.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            return QString::fromLatin1(prefix);
    return {};
}

// Reads prefix1 up to prefix256. Empty values are kept, so list positions follow the field
// numbers. For example, memokd1 "a", memokd2 "", memokd3 "***" give {"a", ""}.
QStringList MemoLines(const QString &prefix)
{
    QStringList lines;
    for (int i = 1; i <= 256; ++i) {
        const QString value = layout::GetExpandedFieldValue(prefix + QString::number(i));
        if (value == QLatin1String("***"))
            break;
        lines.append(value);
    }
    return lines;
}

// Unlike MemoLines, empty lines are dropped before joining.
QString JoinMemoLines(const QString &name, const QString &prefix)
{
    QString p = prefix;
    if (p.isEmpty()) {
        p = MemoPrefixOf(name);
        if (p.isEmpty())
            return name;
    }
    QStringList kept;
    for (const QString &line : MemoLines(p))
        if (!line.isEmpty())
            kept.append(line);
    return kept.join(QStringLiteral("\r\n"));
}

// Thumbnails show the raw dat value. ftx records are looked up against the memo table lines. Other
// references are resolved by the steps below.
QStringList TextObjectLines(const QString &record, bool thumbnail)
{
    const QString type = layout::RecordType(record);
    const QString dat = GetLayoutValue(QStringLiteral("dat"), record);
    if (thumbnail)
        return {dat};
    if (type == QLatin1String("ftx"))
        return {layout::LookupFieldValueOrName(dat, layout::MemoTableLines())};
    QString reference = dat;
    // The suffix is read before CutFieldSuffix removes it from the reference.
    const QString format = layout::GetFieldSuffixText(reference);
    if (!format.isEmpty())
        reference = layout::CutFieldSuffix(reference);
    // Markers are removed after the cut, so the memo test sees the bare name.
    reference = RemoveDbMarkers(reference);
    const QString memo = MemoPrefixOf(reference);
    if (!memo.isEmpty())
        return MemoLines(memo);
    return {ApplyValueFormat(format, layout::GetExpandedFieldValue(reference))};
}

QString GetTextObjectValue(const QString &record, bool thumbnail)
{
    // Empty lines are kept here, unlike JoinMemoLines.
    return TextObjectLines(record, thumbnail).join(QStringLiteral("\r\n"));
}

// A record with no dbl key, neither after a tab nor at the start, is always shown.
bool IsObjectShown(const QString &record)
{
    if (!record.contains(QLatin1String("\tdbl")) && !record.startsWith(QLatin1String("dbl")))
        return true;
    const QString reference = RemoveDbMarkers(GetLayoutValue(QStringLiteral("dbl"), record));
    // The object is shown only when the referenced field has a non-empty value.
    return !layout::GetExpandedFieldValue(reference).isEmpty();
}

} // namespace vantix::printing
