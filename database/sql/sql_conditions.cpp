/*
 * Builds parameterised WHERE fragments from what a user types into search controls: a field's
 * value with an optional comparison, words sought across several fields, and date periods.
 * SqlNames resolves and quotes each field and supplies the dialect for case-insensitive matching,
 * while values go into the fragment's bound list rather than its text. An unknown field or a
 * non-number value gives a failed fragment carrying the program's message. BuildControlsCondition
 * dispatches each control to one of the builders and joins the results with "and".
 */
#include "database/sql/sql_conditions.h"
#include "foundation/language/language.h"

#include "database/sql/sql_dialect.h"
#include "foundation/numbers/conversion.h"
#include "foundation/format_settings.h"
#include "foundation/text/property_string.h"

#include <QRegularExpression>

namespace vantix::database {

namespace {

// Every builder returns this when SqlNames cannot resolve a field name.
SqlFragment unknownField(const QString &name)
{
    return SqlFragment::Failed(TranslateText(QStringLiteral("The field %1 does not exist in the database."),
                                             QStringLiteral("Fältet %1 finns inte i databasen."))
                                   .arg(name));
}

// Any of these words, in any case, stands for an empty value and turns into an equality with the
// empty text.
bool isEmptyMarker(const QString &text)
{
    for (const char *m : {"(Tomt)", "(Empty)", "(Null)", "(Nil)"})
        if (text.compare(QLatin1String(m), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QVariant numberValue(const QString &text)
{
    if (const auto i = ToInt64(text); i.ok && !text.trimmed().startsWith(QLatin1Char('$')))
        return QVariant(qlonglong(i.value));
    if (const auto d = ToDouble(text))
        return QVariant(d.value);
    return {};
}

} // namespace

SqlFragment BuildValueCondition(const SqlNames &names, const QString &fieldName, const QString &valueText,
                                bool quoteValue)
{
    const auto field = names.column(fieldName);
    if (!field)
        return unknownField(fieldName);
    const SqlDialect &d = names.dialect();
    QString op;
    QString value = valueText;
    // "<>" is tested before "<", else "<>5" would read as operator "<" with value ">5".
    if (value.startsWith(QLatin1String("<>")))
        op = QStringLiteral("<>");
    else if (value.startsWith(QLatin1Char('=')) || value.startsWith(QLatin1Char('<')) ||
             value.startsWith(QLatin1Char('>')))
        op = value.left(1);
    if (!op.isEmpty())
        value = value.mid(op.size()).trimmed();
    // Surrounding double quotes make the match exact: "ab" in quotes gives value ab with "=", not
    // a prefix match.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'))) {
        value = value.mid(1, value.size() - 2);
        if (op.isEmpty())
            op = QStringLiteral("=");
    } else if (isEmptyMarker(value)) {
        value.clear();
        if (op.isEmpty())
            op = QStringLiteral("=");
    }
    // With no operator the field is matched by case-insensitive prefix: typing abc binds "abc%".
    if (op.isEmpty())
        return {
            QLatin1Char('(') + d.likeIgnoringCase(*field) + QLatin1Char(')'), {value + QLatin1Char('%')}, {}};
    // An empty value binds nothing: a quoted (text) field matches empty text or null, any other
    // field only null.
    if (value.isEmpty()) {
        if (quoteValue)
            return {QStringLiteral("(%1 = '') or (%1 is null)").arg(*field), {}, {}};
        return {QStringLiteral("(%1 is null)").arg(*field), {}, {}};
    }
    QVariant bound;
    if (quoteValue) {
        bound = value;
    } else {
        // Example: "<> 5" on an unquoted field gives operator "<>", integer 5 bound, and the text
        // "field <> ?".
        bound = numberValue(value);
        if (!bound.isValid())
            return SqlFragment::Failed(TranslateText(QStringLiteral("The value %1 is not a number."),
                                                     QStringLiteral("Värdet %1 är inget tal."))
                                           .arg(value));
    }
    if (quoteValue && op == QLatin1String("="))
        return {d.equalsIgnoringCase(*field), {bound}, {}};
    if (quoteValue && op == QLatin1String("<>"))
        return {QStringLiteral("NOT (%1)").arg(d.equalsIgnoringCase(*field)), {bound}, {}};
    // Texts are ordered ignoring case on every engine.
    if (quoteValue && names.isTextColumn(fieldName))
        return {d.compareIgnoringCase(*field, op), {bound}, {}};
    // Numbers, and quoted values on columns SqlNames does not report as text, compare as the
    // engine compares them.
    return {QStringLiteral("%1 %2 ?").arg(*field, op), {bound}, {}};
}

SqlFragment BuildWordSearchCondition(const SqlNames &names, const QString &words, const QString &fieldList,
                                     bool alsoWordStarts)
{
    // Fields come TAB- or ";"-separated, GetItemName taking each item's name; one unknown field
    // fails the whole search.
    QStringList fields;
    QString list = fieldList;
    list.replace(QLatin1Char(';'), QLatin1Char('\t'));
    for (const QString &item : list.split(QLatin1Char('\t'), Qt::SkipEmptyParts)) {
        const QString name = GetItemName(item).trimmed();
        if (name.isEmpty())
            continue;
        const auto quoted = names.column(name);
        if (!quoted)
            return unknownField(name);
        fields << *quoted;
    }
    QList<SqlFragment> groups;
    // Each word is an or-group over all fields, groups joined with "and". For "red car" on A and B
    // with word starts, red gives A like "red%" or A like "% red%" or the same two for B, four
    // values per word.
    for (const QString &word : words.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        SqlFragment group;
        for (const QString &f : fields) {
            if (!group.text.isEmpty())
                group.text += QStringLiteral(" or ");
            group.text += names.dialect().likeIgnoringCase(f);
            group.values << word + QLatin1Char('%');
            if (alsoWordStarts) {
                group.text += QStringLiteral(" or ") + names.dialect().likeIgnoringCase(f);
                group.values << QStringLiteral("% ") + word + QLatin1Char('%');
            }
        }
        // With no fields a group stays empty and is dropped.
        if (!group.isEmpty())
            groups << group;
    }
    return JoinConditions(groups, QStringLiteral("and"));
}

// The three numbers are assigned to year, month and day in the order those letters first appear in
// the current short date format. A letter the format lacks sorts last at position 99.
QDate ParseTypedDate(const QString &text, bool *readable)
{
    // The fallback date returned for any unreadable text, with *readable left false.
    const QDate zero(1899, 12, 30);
    if (readable)
        *readable = false;
    const QString t = text.trimmed();
    static const QRegularExpression seps(QStringLiteral("[-/.]"));
    const QStringList parts = t.split(seps);
    if (parts.size() != 3)
        return zero;
    // Order of y, m, d in the short date format.
    const QString fmt = CurrentFormat().shortDateFormat.toLower();
    QList<std::pair<qsizetype, QChar>> order;
    for (const QChar c : {QLatin1Char('y'), QLatin1Char('m'), QLatin1Char('d')}) {
        const qsizetype at = fmt.indexOf(c);
        order.append({at < 0 ? 99 : at, c});
    }
    std::sort(order.begin(), order.end());
    int y = 0, m = 0, d = 0;
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const int v = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return zero;
        const QChar which = order[i].second;
        (which == QLatin1Char('y') ? y : which == QLatin1Char('m') ? m : d) = v;
        // A year of two digits or fewer gains 2000: under "yyyy-MM-dd", "24-3-5" gives 2024-03-05.
        if (which == QLatin1Char('y') && parts[i].trimmed().size() <= 2)
            y += 2000;
    }
    const QDate date(y, m, d);
    if (readable)
        *readable = date.isValid();
    return date.isValid() ? date : zero;
}

SqlFragment BuildPeriodCondition(const SqlNames &names, const QString &fieldName, const QString &period)
{
    QString name = fieldName;
    // "period:" is found in any case and at any position, and everything after it is the field:
    // "Period:Created" gives Created.
    const qsizetype at = name.indexOf(QLatin1String("period:"), 0, Qt::CaseInsensitive);
    if (at >= 0)
        name = name.mid(at + 7);
    const auto field = names.column(name);
    if (!field)
        return unknownField(name);
    QString from = period;
    QString to = period;
    // Only " - " with spaces splits the period, since a bare "-" is a date separator. Without it,
    // the one date is both ends.
    const qsizetype dash = period.indexOf(QLatin1String(" - "));
    if (dash >= 0) {
        from = period.left(dash);
        to = period.mid(dash + 3);
    }
    from = from.trimmed();
    to = to.trimmed();
    const SqlDialect &d = names.dialect();
    QList<SqlFragment> parts;
    // The from-part is parsed and bound like the to-part, never pasted.
    if (!from.isEmpty())
        parts << SqlFragment{QStringLiteral("%1 >= ?").arg(*field), {d.dateValue(ParseTypedDate(from))}, {}};
    // The end is exclusive on the following day, so the last day counts whole: March 1 to March 31
    // gives field >= March 1 and field < April 1.
    if (!to.isEmpty())
        parts << SqlFragment{
            QStringLiteral("%1 < ?").arg(*field), {d.dateValue(ParseTypedDate(to).addDays(1))}, {}};
    return JoinConditions(parts, QStringLiteral("and"));
}

SqlFragment BuildControlsCondition(const SqlNames &names, const std::vector<SearchControl> &controls,
                                   int exceptIndex, const QString &quotedFields, const QString &fieldList)
{
    QList<SqlFragment> parts;
    for (int i = 0; i < int(controls.size()); ++i) {
        const SearchControl &c = controls[size_t(i)];
        // The control at exceptIndex and every control with empty text add no condition.
        if (i == exceptIndex || c.text.isEmpty())
            continue;
        // A hint starting "Period:" makes a period condition; any other hint names the field,
        // quoted when quotedFields is "*" or lists it. No hint searches the words over fieldList,
        // word starts included.
        if (c.hint.startsWith(QLatin1String("Period:"), Qt::CaseInsensitive))
            parts << BuildPeriodCondition(names, c.hint, c.text);
        else if (!c.hint.isEmpty())
            parts << BuildValueCondition(names, c.hint, c.text,
                                         quotedFields == QLatin1String("*") ||
                                             IndexOfItem(c.hint, quotedFields) >= 0);
        else
            parts << BuildWordSearchCondition(names, c.text, fieldList, true);
    }
    return JoinConditions(parts, QStringLiteral("and"));
}

} // namespace vantix::database
