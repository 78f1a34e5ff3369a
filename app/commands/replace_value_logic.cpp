/*
 * Keeps the replace-value dialog's process-wide state in function-local statics and turns its
 * answers into the strings other code reads. The replace command splits the TAB list by position.
 * The history is a property string, in which tabs inside a value are stored as "[tab]" and
 * restored on decoding. The code also builds the two value boxes' item lists from a
 * newline-separated value text, and turns braced field labels in a replacement back into column
 * names.
 */
#include "app/commands/replace_value_logic.h"

#include "database/field_tokens/formula_dialog.h"
#include "foundation/text/property_string.h"

namespace vantix::app {

namespace {

QString Flag(bool on)
{
    // Flags travel as "1"/"0"; the replace command compares each one with "1".
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

QString TabToMark(QString text)
{
    // A tab inside a value is stored as "[tab]", and MarkToTab turns it back, so "a\tb"
    // round-trips through the history as "a[tab]b".
    return text.replace(QLatin1Char('\t'), QLatin1String("[tab]"));
}

QString MarkToTab(QString text)
{
    return text.replace(QLatin1String("[tab]"), QLatin1String("\t"));
}

QStringList Lines(const QString &values)
{
    QString text = values;
    // CRLF is folded to LF first, so Windows line ends leave no trailing "\r" on an item.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final line end would leave a trailing empty item, and only that one is dropped, so empty
    // lines in the middle stay; "a\nb\n" gives two items.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

std::function<database::DistinctValues(const QString &)> &ReplaceValueSource()
{
    // A function-local static gives one value for the whole process, created on first use and
    // shared by every caller.
    static std::function<database::DistinctValues(const QString &)> source;
    return source;
}

QString &ReplaceLastField()
{
    static QString field;
    return field;
}

QString &ReplaceHistory()
{
    static QString history;
    return history;
}

QString &SpecialFunctionWords()
{
    static QString words;
    return words;
}

QString &SpecialFunctionHelp()
{
    static QString help;
    return help;
}

bool ReplaceOkEnabled(bool fieldChosen, const QString &fromValue, const QString &toValue)
{
    // ("x","x") and ("","") refuse, while ("x","") allows replacing by nothing; the comparison is
    // case-sensitive, so "a" and "A" count as different.
    return fieldChosen && fromValue != toValue && !(fromValue.isEmpty() && toValue.isEmpty());
}

QString ReplaceSpec(const ReplaceAnswers &a)
{
    // The order is fixed because the replace command reads items 0 to 5 by position.
    return StringsToTabList({a.field, a.fromValue, a.toValue, Flag(a.matchCase), Flag(a.wholeValue),
                             Flag(a.onlyMatching)});
}

QString EncodeReplaceHistory(const ReplaceAnswers &a)
{
    QString props;
    props = SetPropValue(QStringLiteral("Field"), a.field, props);
    props = SetPropValue(QStringLiteral("From"), TabToMark(a.fromValue), props);
    props = SetPropValue(QStringLiteral("To"), TabToMark(a.toValue), props);
    props = SetPropValue(QStringLiteral("Case"), Flag(a.matchCase), props);
    props = SetPropValue(QStringLiteral("Whole"), Flag(a.wholeValue), props);
    props = SetPropValue(QStringLiteral("Partial"), Flag(a.onlyMatching), props);
    return props;
}

std::optional<ReplaceAnswers> DecodeReplaceHistory(const QString &history)
{
    const QString field = GetPropValue(QStringLiteral("Field"), history);
    // An entry without a field counts as no history at all, even when its other keys are set.
    if (field.isEmpty())
        return std::nullopt;
    ReplaceAnswers a;
    a.field = field;
    a.fromValue = MarkToTab(GetPropValue(QStringLiteral("From"), history));
    a.toValue = MarkToTab(GetPropValue(QStringLiteral("To"), history));
    a.matchCase = IsPropTrue(QStringLiteral("Case"), history);
    a.wholeValue = IsPropTrue(QStringLiteral("Whole"), history);
    a.onlyMatching = IsPropTrue(QStringLiteral("Partial"), history);
    return a;
}

QString FieldTokensToNames(const QString &text, const QString &fieldList)
{
    // Only a list whose first item holds "=" is converted; any other list returns the text
    // unchanged.
    if (!GetItem(0, fieldList).contains(QLatin1Char('=')))
        return text;
    return database::SubstituteTokenNames(text, fieldList, false);
}

QStringList FromValueItems(const QString &values)
{
    return QStringList{QStringLiteral("%"), QString()} + Lines(values);
}

QStringList ToValueItems(const QString &values, const QStringList &fieldItems)
{
    QStringList items = QStringList{QString()} + Lines(values);
    for (const QString &item : fieldItems) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        // Each field item is offered as a braced token of the text after its first "=", or of the
        // whole item without one; "Name=Efternamn" gives "{Efternamn}".
        items << QLatin1Char('{') + (eq < 0 ? item : item.mid(eq + 1)) + QLatin1Char('}');
    }
    return items;
}

} // namespace vantix::app
