/*
 * Builds SELECT text and WHERE conditions as fragments that keep each "?" placeholder in step with
 * its bound value, and turns user-facing table and column names into quoted SQL names. Conditions
 * are combined with JoinConditions or added to a SelectQuery with AddSqlCondition. render then
 * asks the dialect for the row limit and produces the final text along with the WHERE values.
 * SqlNames holds its dialect and catalogue by reference, so both must outlive it.
 */
#include "database/sql/sql_query.h"

#include "database/sql/column_catalogue.h"
#include "database/sql/field_types.h"
#include "database/sql/sql_dialect.h"

namespace vantix::database {

SqlFragment JoinConditions(const QList<SqlFragment> &parts, const QString &connective)
{
    SqlFragment result;
    // Any connective other than "or", compared without regard to case, joins the parts with " and
    // ".
    const QString joint = connective.compare(QLatin1String("or"), Qt::CaseInsensitive) == 0
                              ? QStringLiteral(" or ")
                              : QStringLiteral(" and ");
    for (const SqlFragment &part : parts) {
        // The first failed part ends the join and is returned with its error as it is. Empty parts
        // add nothing, so an empty list gives an empty, ok fragment.
        if (!part.ok())
            return part;
        if (part.isEmpty())
            continue;
        if (!result.isEmpty())
            result.text += joint;
        result.text += QLatin1Char('(') + part.text + QLatin1Char(')');
        result.values += part.values;
    }
    return result;
}

SqlFragment SelectQuery::render(const SqlDialect &dialect) const
{
    SqlFragment sql;
    sql.text = QStringLiteral("SELECT ");
    if (distinct)
        sql.text += QStringLiteral("DISTINCT ");
    // The limit prefix sits after SELECT or SELECT DISTINCT and before the column list; the suffix
    // is appended last, after ORDER BY.
    sql.text += dialect.limitPrefix(limit) + columns + QStringLiteral(" FROM ") + from;
    // Only the WHERE fragment brings bound values, so columns, from, groupBy and orderBy must hold
    // no placeholders.
    if (!where.isEmpty()) {
        sql.text += QStringLiteral(" WHERE ") + where.text;
        sql.values = where.values;
    }
    if (!groupBy.isEmpty())
        sql.text += QStringLiteral(" GROUP BY ") + groupBy;
    if (!orderBy.isEmpty())
        sql.text += QStringLiteral(" ORDER BY ") + orderBy;
    sql.text += dialect.limitSuffix(limit);
    return sql;
}

void SelectQuery::orderDistinctBy(const QString &order)
{
    orderBy = order;
    // Example: with columns "name" and order lower("name"), the two differ, so DISTINCT is dropped
    // and GROUP BY "name" yields the same rows while the order may use the expression. An order
    // equal to the columns keeps DISTINCT.
    if (order != columns) {
        distinct = false;
        groupBy = columns;
    }
}

void AddSqlCondition(const SqlFragment &condition, SelectQuery &query, const QString &connective,
                     bool appendOnly)
{
    if (condition.isEmpty())
        return;
    if (query.where.isEmpty()) {
        query.where.text = QLatin1Char('(') + condition.text + QLatin1Char(')');
        query.where.values = condition.values;
        return;
    }
    // Both sides keep their own parentheses, so neither connective can change
    // how the other side's conditions group.
    const QString existing = QLatin1Char('(') + query.where.text + QLatin1Char(')');
    const QString cond = QLatin1Char('(') + condition.text + QLatin1Char(')');
    if (appendOnly) {
        query.where.text = existing + QStringLiteral(" and ") + cond;
        query.where.values += condition.values;
    } else {
        const QString joint = connective.compare(QLatin1String("or"), Qt::CaseInsensitive) == 0
                                  ? QStringLiteral("or")
                                  : QStringLiteral("and");
        // The new condition's values come first because its "?" now come first in the text.
        // Example: a WHERE of "(a=?)" with [1], plus "b=?" with [2] joined by "or", gives "(b=?)
        // or ((a=?))" with values [2, 1].
        query.where.text = cond + QLatin1Char(' ') + joint + QLatin1Char(' ') + existing;
        query.where.values = condition.values + query.where.values;
    }
}

SqlNames::SqlNames(const SqlDialect &dialect, const ColumnCatalogue &catalogue, const QString &defaultTable)
    : m_dialect(dialect)
    , m_catalogue(catalogue)
    , m_defaultTable(defaultTable)
{}

std::optional<QString> SqlNames::table(const QString &name) const
{
    // The quoted name is the catalogue's stored spelling, not the caller's.
    if (const TableInfo *t = m_catalogue.table(name))
        return m_dialect.quoteIdentifier(t->name);
    return std::nullopt;
}

std::optional<QString> SqlNames::storedColumn(const QString &name) const
{
    if (const ColumnInfo *c = m_catalogue.column(m_defaultTable, name))
        return c->name;
    return std::nullopt;
}

bool SqlNames::isTextColumn(const QString &name) const
{
    const ColumnInfo *c = m_catalogue.column(m_defaultTable, name);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    // The name is split at a dot only when the default table has no such column and the dot is not
    // the first character, the same lookup order that column() uses.
    if (!c && dot > 0)
        c = m_catalogue.column(name.left(dot), name.mid(dot + 1));
    return c && IsTextFieldType(c->fieldType);
}

std::optional<QString> SqlNames::sortColumn(const QString &name) const
{
    const std::optional<QString> quoted = column(name);
    // Only text columns get textSortExpr, since its collation is refused by other types.
    if (quoted && isTextColumn(name))
        return m_dialect.textSortExpr(*quoted);
    return quoted;
}

std::optional<QString> SqlNames::column(const QString &name) const
{
    // The default table is tried first, so a column there literally named "t.c" wins. Otherwise
    // the table and column are each quoted and joined by a dot.
    if (const ColumnInfo *c = m_catalogue.column(m_defaultTable, name))
        return m_dialect.quoteIdentifier(c->name);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot > 0) {
        const TableInfo *t = m_catalogue.table(name.left(dot));
        const ColumnInfo *c = t ? t->column(name.mid(dot + 1)) : nullptr;
        if (c)
            return m_dialect.quoteIdentifier(t->name) + QLatin1Char('.') + m_dialect.quoteIdentifier(c->name);
    }
    return std::nullopt;
}

} // namespace vantix::database
