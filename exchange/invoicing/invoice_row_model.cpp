/*
 * Adapts the keyed page model to the invoicing grid. setQuery opens a view or reorders the one
 * already open, and data renders cells through CellText. forEachCell and readFailureText reuse the
 * same text and failure wording.
 */
#include "exchange/invoicing/invoice_row_model.h"

#include "exchange/invoicing/invoicing.h"

#include <QDate>
#include <QDateTime>

namespace vantix::exchange {

InvoiceRowModel::InvoiceRowModel(QObject *parent)
    : database::KeyedPageModel(parent)
{}

bool InvoiceRowModel::setQuery(database::DbConnection &connection, const InvoiceQuery &query)
{
    // Set before the query runs, so a failure of this open is already worded with the database's
    // name.
    setUnreadSubject(InvoiceNotReadSentence(connection));
    const database::KeyedQuery keyed{query.columns, query.table, query.where, query.orderBy, query.key, query.keyField};
    bool ok = true;
    // On the connection already open the keys are only read again through reorder; any other
    // connection gets a full open.
    if (this->connection() == &connection) {
        QSqlError error;
        ok = reorder(keyed, error);
        if (!ok)
            setError(error);
    } else {
        ok = KeyedPageModel::setQuery(connection, keyed, QStringLiteral("The invoicing basis could not be read"));
    }
    // Recomputed after either path; it is -1 when the result has no "Antal" column, and then no
    // cell is right-aligned.
    m_alignRight = columnIndex(QStringLiteral("Antal"));
    return ok;
}

void InvoiceRowModel::setTitles(const QStringList &titles)
{
    for (int column = 0; column < columnCount(); ++column)
        setHeaderData(column, Qt::Horizontal, column < titles.size() ? titles[column] : fieldName(column),
                      Qt::EditRole);
}

QVariant InvoiceRowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        // Counts every display request, including those for rows whose page is not loaded.
        ++m_cellReads;
        const database::GridRow *row = rowAt(index.row());
        if (!row)
            return isRowRead(index.row()) ? QString() : NotReadText();
        return index.column() < row->size() ? CellText(row->at(index.column())) : QString();
    }
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
        return KeyedPageModel::data(index, role);
    case Qt::TextAlignmentRole:
        return index.column() == m_alignRight ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    default:
        return {};
    }
}

QString InvoiceRowModel::CellText(const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A date-time at exactly 00:00 is shown like a plain date, and any other time adds
        // HH:mm:ss.
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    default:
        return value.toString();
    }
}

QString InvoiceRowModel::readFailureText() const
{
    // Without a connection there is no database name to put in the sentence, so the bare error
    // text is returned.
    return connection() ? InvoiceReadFailureText(*connection(), queryError(), {}) : queryError().text();
}

bool InvoiceRowModel::forEachCell(int column, const std::function<void(qint64, const QString &)> &each) const
{
    return forEachValue(column, [&](qint64 key, const QVariant &value) { each(key, CellText(value)); });
}

} // namespace vantix::exchange
