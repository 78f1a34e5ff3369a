#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>

// SQL text with "?" placeholders and the values bound to them, and a SELECT
// kept in parts so that conditions are added to its WHERE, not spliced into
// text.
namespace vantix::database {

class SqlDialect;
class ColumnCatalogue;

struct SqlFragment
{
    QString text;
    QVariantList values;
    QString error; // set when the fragment could not be built; text is then empty

    bool ok() const { return error.isEmpty(); }
    bool isEmpty() const { return text.isEmpty(); }
    static SqlFragment Failed(const QString &why) { return {{}, {}, why}; }
};

// Joins fragments with a connective ("and"/"or"), each in parentheses.
SqlFragment JoinConditions(const QList<SqlFragment> &parts, const QString &connective);

struct SelectQuery
{
    bool distinct = false;
    QString columns = QStringLiteral("*"); // quoted column list
    QString from;                          // quoted table (or join) text
    SqlFragment where;
    QString groupBy; // quoted column list
    QString orderBy; // quoted column list with ASC/DESC
    int limit = 0;   // rows; 0 for all

    SqlFragment render(const SqlDialect &dialect) const;
    // The order of a DISTINCT query. DISTINCT may be ordered only by what
    // it selects: an order by an expression of the columns (a collation)
    // groups by them instead, which gives the same rows.
    void orderDistinctBy(const QString &order);
};

// Adds a condition to the query's WHERE. Unless appendOnly, the new
// condition comes first, joined to the existing ones by the connective
// ("and" or "or"); with appendOnly it is ANDed after them. An empty
// condition leaves the query unchanged.
void AddSqlCondition(const SqlFragment &condition, SelectQuery &query,
                     const QString &connective = QStringLiteral("and"), bool appendOnly = false);

// Resolves names against a catalogue and quotes them with the dialect.
// "column" is looked up in the default table, "table.column" in its table.
class SqlNames
{
public:
    SqlNames(const SqlDialect &dialect, const ColumnCatalogue &catalogue, const QString &defaultTable = {});
    std::optional<QString> table(const QString &name) const;
    std::optional<QString> column(const QString &name) const;
    // The stored column name without quotes.
    std::optional<QString> storedColumn(const QString &name) const;
    // Whether the column that column() resolves holds text.
    bool isTextColumn(const QString &name) const;
    // column() as an ORDER BY term orders it for the user: text by the
    // dialect's textSortExpr, other types as they are.
    std::optional<QString> sortColumn(const QString &name) const;
    const SqlDialect &dialect() const { return m_dialect; }
    const ColumnCatalogue &catalogue() const { return m_catalogue; }
    const QString &defaultTable() const { return m_defaultTable; }

private:
    const SqlDialect &m_dialect;
    const ColumnCatalogue &m_catalogue;
    QString m_defaultTable;
};

} // namespace vantix::database
