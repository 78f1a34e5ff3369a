#pragma once

#include "database/grid_pages/keyed_page_model.h"
#include "exchange/invoicing/invoicing.h"

#include <functional>

namespace vantix::database {
class DbConnection;
}

// The invoicing grid as a window over its statement, as the main card list
// is (the keyed page model): opening a view reads the keys of its cards
// once, in the grid's order, and pages of rows are read by their keys as
// the grid shows them. Row n is the n-th key; the marks of the rows live in
// a RowMarks beside it, kept by key.
namespace vantix::exchange {

class InvoiceRowModel : public database::KeyedPageModel
{
    Q_OBJECT
public:
    explicit InvoiceRowModel(QObject *parent = nullptr);

    // Opens the view: the listed cards are those that meet the condition
    // now. False, queryError() saying why, when the statement fails: a grid
    // open on the connection then keeps its rows, marks and columns (the
    // new keys are read before anything goes), a grid not yet open stays
    // empty.
    bool setQuery(database::DbConnection &connection, const InvoiceQuery &query);
    // Open on a connection: it holds the rows of a view, maybe none.
    bool isOpen() const { return connection() != nullptr; }
    // The column names of the result.
    QStringList columnNames() const { return fieldNames(); }
    int columnIndex(const QString &name) const { return fieldColumn(name); } // ignoring case; -1 when none

    void setTitles(const QStringList &titles);

    // Cells as text (CellText), marked rows in the highlight colours, the
    // column "Antal" to the right.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The text a cell shows: NULL as "", dates as yyyy-mm-dd.
    static QString CellText(const QVariant &value);

    // Calls each(key, text) for the column's shown text of every card of
    // the view, reading the key and that column alone, row by row.
    bool forEachCell(int column, const std::function<void(qint64, const QString &)> &each) const;

    // A read of the rows that failed (queryError()), in the program's words:
    // what could not be read, then why.
    QString readFailureText() const;

    // What the grid has asked for, for measuring.
    qint64 cellReads() const { return m_cellReads; }

private:
    int m_alignRight = -1; // the column "Antal"
    mutable qint64 m_cellReads = 0;
};

} // namespace vantix::exchange
