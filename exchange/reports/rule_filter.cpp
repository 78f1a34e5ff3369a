/*
 * Turns a report's filter rules into a bound SQL condition. Each rule's raw value is read first:
 * quotes are stripped, a trailing "*" or "%" or any "_" turns "=" into LIKE, and date tokens
 * become a date prefix. The value is then compared with the upper-cased text of its column,
 * upper-cased by UpperCaseNordic and bound as a parameter. Rules join with AND, while an "=" value
 * holding "+=" becomes an OR of alternatives. The first failing rule's error is returned.
 */
#include "exchange/reports/rule_filter.h"

#include "database/sql/sql_dialect.h"
#include "foundation/language/language.h"
#include "foundation/text/text_case.h"
#include "foundation/text/text_utils.h"

namespace vantix::exchange {

using database::FilterRule;
using database::SqlFragment;

namespace {

// Only a surrounding pair of double quotes is removed: "\"abc\"" gives abc, while a lone quote
// stays.
QString withoutQuotes(const QString &value)
{
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        return value.mid(1, value.size() - 2);
    return value;
}

// "=" with a trailing "*" or "%" or any "_" compares by LIKE.
RuleComparison likeRule(const QString &op, const QString &value)
{
    if (op != QLatin1String("=") || value.isEmpty())
        return {op, value};
    if (value.endsWith(QLatin1Char('*')) || value.endsWith(QLatin1Char('%'))) {
        QString pattern = value;
        // Every "*" becomes "%", not just the last: "A*B*" gives "A%B%".
        pattern.replace(QLatin1Char('*'), QLatin1Char('%'));
        return {QStringLiteral("LIKE"), pattern};
    }
    // An "_" anywhere makes the value a LIKE pattern, where it matches any single character.
    if (value.contains(QLatin1Char('_')))
        return {QStringLiteral("LIKE"), value};
    return {op, value};
}

// Text after a token that IsInteger accepts becomes the offset through toInt; anything else,
// including nothing, gives 0.
int tokenOffset(const QString &rest)
{
    return IsInteger(rest) ? rest.toInt() : 0;
}

SqlFragment comparison(const database::SqlDialect &d, const QString &column, const RuleComparison &c,
                       const QString &fieldName)
{
    // Both the column text and the bound value are upper-cased, so comparisons ignore case.
    const QString text = d.upperExpr(d.textExpr(column));
    if (c.value.isEmpty()) {
        // Empty text and NULL look alike to the user, as in the card list's
        // "(Tomt)" filter: "=" finds both and "<>" neither.
        if (c.op == QLatin1String("="))
            return {d.textOrEmptyExpr(column) + QStringLiteral(" = ''"), {}, {}};
        if (c.op == QLatin1String("<>"))
            return {d.textOrEmptyExpr(column) + QStringLiteral(" <> ''"), {}, {}};
        return SqlFragment::Failed(
            TranslateText(QStringLiteral("The rule on %1 needs a value."), QStringLiteral("Regeln på %1 saknar värde."))
                .arg(fieldName));
    }
    // Only these operators reach the SQL, because op is written into the text rather than bound.
    static const QStringList allowed = {QStringLiteral("="),  QStringLiteral("<>"), QStringLiteral(">"),
                                        QStringLiteral("<"),  QStringLiteral(">="), QStringLiteral("<="),
                                        QStringLiteral("LIKE")};
    if (!allowed.contains(c.op))
        return SqlFragment::Failed(
            TranslateText(QStringLiteral("Unknown condition %1."), QStringLiteral("Okänt villkor %1.")).arg(c.op));
    return {QStringLiteral("%1 %2 ?").arg(text, c.op), {UpperCaseNordic(c.value)}, {}};
}

} // namespace

// Tokens are matched without case at the start of the value. A day token keeps "yyyy-MM-dd", a
// month token "yyyy-MM-" and a year token "yyyy-", each after its offset is added. The value then
// ends in "%" and "=" becomes LIKE, so a month token finds every date in that month; other
// operators compare against the prefix text.
RuleComparison ReadRuleValue(const QString &op, const QString &rawValue, const QDate &today)
{
    RuleComparison c = likeRule(op, withoutQuotes(rawValue));
    const QString &value = c.value;
    auto token = [&](const QString &name) { return value.left(name.size()).compare(name, Qt::CaseInsensitive) == 0; };
    const QString day = QStringLiteral("{Dagens datum}");
    const QString month = QStringLiteral("{Denna månad}");
    const QString year = QStringLiteral("{Detta år}");
    QString dated;
    if (token(day))
        dated = today.addDays(tokenOffset(value.mid(day.size()))).toString(QStringLiteral("yyyy-MM-dd"));
    else if (token(month))
        dated = today.addMonths(tokenOffset(value.mid(month.size()))).toString(QStringLiteral("yyyy-MM-dd")).left(8);
    else if (token(year))
        dated = today.addYears(tokenOffset(value.mid(year.size()))).toString(QStringLiteral("yyyy-MM-dd")).left(5);
    else
        return c;
    if (c.op == QLatin1String("="))
        c.op = QStringLiteral("LIKE");
    c.value = dated + QLatin1Char('%');
    return c;
}

SqlFragment BuildRuleFilter(const database::SqlNames &names, const std::vector<FilterRule> &rules,
                            const QDate &today)
{
    QList<SqlFragment> parts;
    for (const FilterRule &rule : rules) {
        if (rule.column.isEmpty())
            continue;
        QString name = rule.column;
        // Brackets around the name are dropped before lookup; the error message still shows the
        // column as written.
        if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
            name = name.mid(1, name.size() - 2);
        const auto column = names.column(name);
        if (!column)
            return SqlFragment::Failed(TranslateText(QStringLiteral("The field %1 does not exist in the database."),
                                                     QStringLiteral("Fältet %1 finns inte i databasen."))
                                           .arg(rule.column));
        // An "=" value holding "+=" is a list of alternatives: "A+=B*" gives column = 'A' OR
        // column LIKE 'B%'. Date tokens are not read in alternatives, and an empty alternative
        // matches empty text or NULL.
        if (rule.op == QLatin1String("=") && rule.value.contains(QLatin1String("+="))) {
            QList<SqlFragment> alternatives;
            for (const QString &alternative : rule.value.split(QStringLiteral("+="))) {
                const SqlFragment one =
                    comparison(names.dialect(), *column, likeRule(rule.op, withoutQuotes(alternative.trimmed())), name);
                if (!one.ok())
                    return one;
                alternatives << one;
            }
            parts << database::JoinConditions(alternatives, QStringLiteral("OR"));
            continue;
        }
        const SqlFragment one = comparison(names.dialect(), *column, ReadRuleValue(rule.op, rule.value, today), name);
        if (!one.ok())
            return one;
        parts << one;
    }
    return database::JoinConditions(parts, QStringLiteral("AND"));
}

} // namespace vantix::exchange
