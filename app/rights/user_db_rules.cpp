/*
 * Turns the filter rules in a user type's advanced settings into SQL conditions on the Data table,
 * joined with AND into one restriction, and takes the layout filter from a Layout rule or a
 * LayoutFilter variable. UserRuleCondition checks the column and the operator and puts in the date
 * for the today token. It then chooses by column: numeric columns bind a number, pattern values
 * become a case-folded LIKE, date columns bind a date or date-time, and other columns get a
 * case-folded text comparison. A rule that cannot be used gives a failed fragment with a
 * translated message.
 */
#include "app/rights/user_db_rules.h"

#include "app/rights/advanced_rights.h"
#include "database/connection/db_connection.h"
#include "database/sql/sql_dialect.h"
#include "foundation/language/language.h"

#include <QDateTime>

namespace vantix::app {

namespace {

const QString kTodayToken = QStringLiteral("{Dagens datum}");

// Ignores case, so "cardid" matches "CardID".
bool IsOneOf(const QString &column, std::initializer_list<const char *> names)
{
    for (const char *name : names)
        if (column.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool IsNumericColumn(const QString &column)
{
    return IsOneOf(column, {"CardID", "PersonID", "Status"});
}

bool IsDateColumn(const QString &column)
{
    return IsOneOf(column, {"ValidFrom", "ValidTo", "Created", "Changed", "Printed"});
}

database::SqlFragment RefusedRule(const database::FilterRule &rule, const QString &why)
{
    // The message names the rule's column, operator and value and the reason, in the language
    // TranslateText chooses.
    return database::SqlFragment::Failed(
        TranslateText(QStringLiteral("The user type's rule \"%1 %2 %3\" cannot be used: %4"),
                      QStringLiteral("Användartypens regel \"%1 %2 %3\" kan inte användas: %4"))
            .arg(rule.column, rule.op, rule.value, why));
}

// "<=" and ">=" on text: the strict comparison or equality, case folded.
QString TextComparison(const database::SqlDialect &d, const QString &column, const QString &op, int &marks)
{
    if (op == QLatin1String("=")) {
        marks = 1;
        return d.equalsIgnoringCase(column);
    }
    if (op == QLatin1String("<>")) {
        marks = 1;
        return QStringLiteral("NOT (%1)").arg(d.equalsIgnoringCase(column));
    }
    if (op == QLatin1String("<") || op == QLatin1String(">")) {
        marks = 1;
        return d.compareIgnoringCase(column, op);
    }
    // Any other operator, for example "<=", becomes "(compare < OR equals)". That text has two
    // placeholders, so the value is bound twice.
    marks = 2;
    return QStringLiteral("(%1 OR %2)").arg(d.compareIgnoringCase(column, op.left(1)), d.equalsIgnoringCase(column));
}

} // namespace

database::SqlFragment UserRuleCondition(database::DbConnection &connection, const database::FilterRule &rule,
                                        const QDate &today)
{
    const QString column = rule.column.trimmed();
    const auto table = connection.quotedTable(QStringLiteral("Data"));
    const auto quoted = connection.quotedColumn(QStringLiteral("Data"), column);
    // A missing table or column name is refused as a field that does not exist.
    if (!table || !quoted)
        return RefusedRule(rule, TranslateText(QStringLiteral("the field does not exist"),
                                           QStringLiteral("fältet finns inte")));
    if (!database::IsFilterRuleOperator(rule.op))
        return RefusedRule(rule, TranslateText(QStringLiteral("unknown condition"), QStringLiteral("okänt villkor")));
    // Qualified: the card list joins another table with some of the same names.
    const QString expression = *table + QLatin1Char('.') + *quoted;
    const database::SqlDialect &d = connection.dialect();
    QString value = rule.value;
    // Replaced case-insensitively with the given date in yyyy-MM-dd form, before any parsing.
    value.replace(kTodayToken, today.toString(QStringLiteral("yyyy-MM-dd")), Qt::CaseInsensitive);

    if (IsNumericColumn(column)) {
        bool ok = false;
        // The whole trimmed value must be an integer, so "12a" is refused. Numeric columns return
        // here and never use LIKE.
        const qint64 number = value.trimmed().toLongLong(&ok);
        if (!ok)
            return RefusedRule(rule, TranslateText(QStringLiteral("the value is not a number"),
                                               QStringLiteral("värdet är inget tal")));
        // The operator text goes into the SQL as written, and the value as a bound parameter.
        return {QStringLiteral("%1 %2 ?").arg(expression, rule.op), {number}, {}};
    }

    bool like = false;
    if (rule.op == QLatin1String("=")) {
        // Only "=" becomes LIKE. A trailing * or % turns every * into %, so "Ann*" becomes "Ann%".
        // An underscore anywhere also gives LIKE, where it matches any single character.
        if (value.endsWith(QLatin1Char('*')) || value.endsWith(QLatin1Char('%'))) {
            like = true;
            value.replace(QLatin1Char('*'), QLatin1Char('%'));
        } else if (value.contains(QLatin1Char('_'))) {
            like = true;
        }
    }
    const database::SqlNames names(d, connection.catalogue(), QStringLiteral("Data"));
    // Non-text columns are wrapped in textExpr so that LIKE and text comparisons work on them.
    // Date columns also reach LIKE, because the pattern check comes before the date check.
    const QString operand = names.isTextColumn(column) ? expression : d.textExpr(expression);
    if (like)
        return {d.likeIgnoringCase(operand), {value}, {}};

    if (IsDateColumn(column)) {
        const QString text = value.trimmed();
        // Tries a plain date first, then a date-time with seconds, then one without.
        QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        if (date.isValid())
            return {QStringLiteral("%1 %2 ?").arg(expression, rule.op), {d.dateValue(date)}, {}};
        for (const char *format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm"}) {
            const QDateTime moment = QDateTime::fromString(text, QLatin1String(format));
            if (moment.isValid())
                return {QStringLiteral("%1 %2 ?").arg(expression, rule.op), {d.dateTimeValue(moment)}, {}};
        }
        return RefusedRule(rule, TranslateText(QStringLiteral("the value is not a date"),
                                           QStringLiteral("värdet är inget datum")));
    }

    int marks = 1;
    const QString text = TextComparison(d, operand, rule.op, marks);
    // marks is the number of placeholders in the text.
    return {text, marks == 1 ? QVariantList{value} : QVariantList{value, value}, {}};
}

UserDbRules BuildUserDbRules(database::DbConnection &connection, const QString &typeSettings, const QDate &today)
{
    UserDbRules result;
    const AdvancedSettings settings = ReadAdvancedSettings(typeSettings);
    QList<database::SqlFragment> conditions;
    for (const database::FilterRule &rule : settings.rules) {
        // A Layout rule gives "Card%" → "Card*.kvb". It is still turned into a condition below,
        // like every rule.
        if (rule.column.trimmed().compare(QLatin1String("Layout"), Qt::CaseInsensitive) == 0) {
            QString mask = rule.value;
            result.layoutFilter = mask.replace(QLatin1Char('%'), QLatin1Char('*')) + QStringLiteral(".kvb");
        }
        conditions << UserRuleCondition(connection, rule, today);
    }
    // The first refused rule fails the whole restriction.
    result.restriction = database::JoinConditions(conditions, QStringLiteral("and"));
    // Read after the rules, so a LayoutFilter variable overrides a Layout rule, and the last such
    // variable wins.
    for (const TypeVariable &variable : settings.variables)
        if (variable.name.compare(QLatin1String("LayoutFilter"), Qt::CaseInsensitive) == 0)
            result.layoutFilter = variable.value;
    return result;
}

QString &UserLayoutFilter()
{
    // A single function-local string for the whole process, empty until something assigns it.
    static QString filter;
    return filter;
}

} // namespace vantix::app
