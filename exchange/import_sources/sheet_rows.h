#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <climits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// A sheet of either workbook format is read cell by cell, and a row is held
// only while its cells come. The columns begin at the first column used
// anywhere in the sheet, and with a header the first row with a value names
// them, which a reader knows for certain only at the sheet's end: a sheet is
// stored while it is read as long as its first row with a value tells both
// and its rows come in order (as in the sheets that writers write), and is
// otherwise read a second time once the first pass has learnt them.
class QSqlQuery;

namespace vantix::database {
class DbConnection;
}

namespace vantix::exchange {

class SourceTableStore;

// What a pass learns from the cells with a value (rows and columns from 0):
// the first and last column used, the first row with a value, and whether
// the rows come in order, each once. Only the first row's cells are kept.
class SheetSpan
{
public:
    void add(int row, int column, const QVariant &value);
    bool empty() const { return m_last < 0; }
    int firstColumn() const { return empty() ? 0 : m_first; }
    // An empty sheet has one column.
    qsizetype width() const { return empty() ? 1 : qsizetype(m_last) - m_first + 1; }
    int headerRow() const { return m_headerRow; }
    // The first row's values as text, from the first column to its last
    // value; a column without one has an empty name.
    QStringList headerNames() const;
    // False when a row came after a later one, or again after another.
    bool ordered() const { return m_ordered; }

private:
    int m_first = INT_MAX;
    int m_last = -1;
    int m_headerRow = -1;
    int m_row = -1;
    bool m_ordered = true;
    std::map<int, QVariant> m_header; // by column; a later cell replaces one before it
};

// Each row's cells with a value, handed to the store as one row when a cell
// of another row comes; the rows must come in order. Rows without any value
// are left out, and with a header the row that names the columns; a row
// holds the values it has, from the first column to its last value.
class SheetRows
{
public:
    // The rows of a sheet whose span a first pass found; the store is begun.
    SheetRows(SourceTableStore &store, const SheetSpan &span, bool header);
    // The rows of a sheet in its first pass, stored in the table named as
    // long as the first row with a value tells the first column and the
    // header and the rows come in order: a cell left of that row's first
    // one, or of a row before the one last stored, gives the rows up.
    SheetRows(SourceTableStore &store, const QString &table, bool header);

    bool add(int row, int column, QVariant &&value, QString *error);
    // Stores the last row (and begins an empty table).
    bool finish(QString *error);
    // Takes back what was stored; the sheet needs a second pass.
    void giveUp();
    bool givenUp() const { return m_givenUp; }

private:
    bool flush(QString *error);

    SourceTableStore &m_store;
    QString m_table; // a first pass: begins the store with the first row
    bool m_firstPass = false;
    bool m_header = false;
    bool m_begun = false;
    bool m_givenUp = false;
    int m_firstColumn = 0;
    int m_firstRow = -1; // the row that names the columns
    int m_row = -1;
    std::vector<std::pair<int, QVariant>> m_cells; // of row m_row, in the order they came
};

// The rows of a sheet whose rows do not come in order: its cells are first
// gathered in a table of the private database (in the store's transaction),
// then handed to the store row by row in the rows' order, each row with the
// cells of every place it was stated, a later cell replacing one before it
// in the same column. Otherwise as SheetRows; the store is begun.
class GatheredSheetRows
{
public:
    GatheredSheetRows(database::DbConnection &memory, SourceTableStore &store, const QString &table,
                      const SheetSpan &span, bool header);
    ~GatheredSheetRows();

    bool add(int row, int column, QVariant &&value, QString *error);
    bool finish(QString *error);

private:
    bool fail(QSqlQuery &q, QString *error);

    database::DbConnection &m_memory;
    SourceTableStore &m_store;
    QString m_name;
    int m_firstColumn;
    int m_skippedRow;
    QString m_table; // of the cells
    std::unique_ptr<QSqlQuery> m_insert;
    qint64 m_cells = 0;
};

} // namespace vantix::exchange
