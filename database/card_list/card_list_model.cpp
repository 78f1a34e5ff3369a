#include "database/card_list/card_list_model.h"

#include "database/connection/db_connection.h"
#include "database/sql/sql_dialect.h"
#include "foundation/text/text_case.h"

#include <QColor>
#include <QSqlQuery>

namespace vantix::database {

QString CardListQuery::orderBy(const SqlDialect &dialect) const
{
    QString order;
    if (!sortColumn.isEmpty()) {
        const QString column = table + QLatin1Char('.') + sortColumn;
        order = dialect.orderTerm(sortIsText ? dialect.textSortExpr(column) : column, descending) +
                QStringLiteral(", ");
    }
    return order + table + QLatin1Char('.') + key +
           (descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
}

SqlFragment CardListQuery::statement(const SqlDialect &dialect) const
{
    SqlFragment sql{QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + from, {}, {}};
    if (!where.isEmpty()) {
        sql.text += QStringLiteral(" WHERE ") + where.text;
        sql.values += where.values;
    }
    sql.text += QStringLiteral(" ORDER BY ") + orderBy(dialect);
    return sql;
}

CardListModel::CardListModel(QObject *parent)
    : KeyedPageModel(parent)
{}

bool CardListModel::setQuery(DbConnection &connection, const CardListQuery &query)
{
    // A shown list whose server connection is gone stays as it is: the user
    // still sees the cards, and nothing changed in them. The connection is
    // tried before the list lets go of anything, so that the new list is
    // never read while the old one is still held.
    if (this->connection() == &connection && rowCount() > 0 && connection.lost()) {
        setError(QSqlError(QString(), ConnectionLostText(), QSqlError::ConnectionError));
        return false;
    }
    const KeyedQuery keyed{query.columns,
                           query.from,
                           query.where,
                           query.orderBy(connection.dialect()),
                           query.table + QLatin1Char('.') + query.key,
                           query.keyField};
    // A shown list that cannot be read again (another workstation holds
    // the database) stays as it was too: the new keys are read before the
    // old rows go, never an empty list in their place.
    if (this->connection() == &connection && rowCount() > 0) {
        QSqlError error;
        if (!reorder(keyed, error)) {
            setError(error);
            return false;
        }
        m_query = query;
        return true;
    }
    m_query = query;
    if (KeyedPageModel::setQuery(connection, keyed, QStringLiteral("The card list could not be read")))
        return true;
    // No rows, so no query's: nothing shown is nothing to act on.
    m_query = {};
    return false;
}

void CardListModel::clear()
{
    m_query = {};
    KeyedPageModel::clear();
}

QVariant CardListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const QVariant title = KeyedPageModel::headerData(section, orientation, role);
    if (title.isValid() || role != Qt::ForegroundRole || orientation != Qt::Horizontal || section < 0 ||
        section >= columnCount() || m_query.sortField.isEmpty() || !SameTextCI(fieldName(section), m_query.sortField))
        return title;
    return QColor(Qt::blue);
}

QString CardListModel::sortText() const
{
    if (m_query.sortField.isEmpty())
        return {};
    return m_query.sortField + (m_query.descending ? QStringLiteral(" DESC") : QString());
}

void CardListModel::requestSort(const QString &sortText)
{
    if (m_sortHandler)
        m_sortHandler(sortText);
}

int CardListModel::rowOfCard(qint64 cardId) const
{
    if (!connection() || rowCount() == 0)
        return -1;
    return rowOfKey(cardId);
}

int CardListModel::firstRowWhere(const SqlFragment &condition) const
{
    if (!connection() || rowCount() == 0 || !condition.ok())
        return -1;
    const KeyedQuery &keyed = keyedQuery();
    SqlFragment sql = keyed.select(keyed.key, condition);
    sql.text += QStringLiteral(" ORDER BY ") + keyed.orderBy + connection()->dialect().pageSuffix(1, 0);
    QSqlQuery q(connection()->database());
    if (!RunForward(q, sql) || !q.next())
        return -1;
    // A card that meets the condition only since the list was opened is
    // not in it.
    return rowOfKey(q.value(0).toLongLong());
}

} // namespace vantix::database
