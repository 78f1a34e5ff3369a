#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <climits>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

// A sheet of either workbook format is read cell by cell, and a row is held
// only while its cells come. The columns begin at the first column used
// anywhere in the sheet, and with a header the first row with a value names
// them, which a reader knows for certain only at the sheet's end: a sheet is
// stored while it is read as long as its first row with a value tells both
// and its rows come in order (as in the sheets that writers write). Where
// that fails, the cells from there on are gathered as they come, and those
// before are read again and gathered once the first pass has learnt them.
class QSqlQuery;

namespace vantix::database {
class DbConnection;
}

namespace vantix::exchange {

class SourceTableStore;

// A row is held whole while it is stored: its values, or the first row's
// that name the columns, may hold this many characters together (UTF-16
// code units), at most.
inline constexpr qint64 kSheetRowTextLimit = qint64(16) << 20;
// What a value holds against that bound: the characters of a text, and one
// for a value of any other kind.
qint64 HeldCharactersOf(const QVariant &value);

// The cells of one row, at most one a column: a cell stated again replaces
// the one before it as it comes, so that a row holds what it shows however
// often its cells are stated. Cells that come left to right are appended;
// only a row whose cells come otherwise is looked up by column.
class RowCells
{
public:
    void put(int column, QVariant &&value);
    bool empty() const { return m_cells.empty(); }
    // What the values hold, as HeldCharactersOf counts it.
    qint64 held() const { return m_held; }
    // The cells in column order, to be taken.
    std::vector<std::pair<int, QVariant>> &inColumnOrder();
    void clear();

private:
    void replace(QVariant &kept, QVariant &&value);

    std::vector<std::pair<int, QVariant>> m_cells;
    // Each column's place in m_cells, once a cell has come left of the last
    // one; empty while the cells are in column order.
    std::unordered_map<int, std::size_t> m_at;
    qint64 m_held = 0;
};

// What a pass learns from the cells with a value (rows and columns from 0):
// the first and last column used and the first row with a value, each
// once. Only the first row's cells are kept.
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
    // The characters of the first row's values kept.
    qint64 headerText() const { return m_headerText; }

private:
    int m_first = INT_MAX;
    int m_last = -1;
    int m_headerRow = -1;
    qint64 m_headerText = 0;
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

    // The value is taken only when the row keeps it: a call that gives the
    // rows up leaves it as it was. False, and rowTooLong() without a
    // message, when the row holds more than a row may (kSheetRowTextLimit).
    bool add(int row, int column, QVariant &&value, QString *error);
    // Stores the last row (and begins an empty table).
    bool finish(QString *error);
    // Takes back what was stored; the sheet needs a second pass.
    void giveUp();
    bool givenUp() const { return m_givenUp; }
    bool rowTooLong() const { return m_rowTooLong; }

private:
    bool flush(QString *error);

    SourceTableStore &m_store;
    QString m_table; // a first pass: begins the store with the first row
    bool m_firstPass = false;
    bool m_header = false;
    bool m_begun = false;
    bool m_givenUp = false;
    bool m_rowTooLong = false;
    int m_firstColumn = 0;
    int m_firstRow = -1; // the row that names the columns
    int m_row = -1;
    RowCells m_cells; // of row m_row
};

// The rows of a sheet that a first pass could not store as they came: its
// cells are gathered in a table of the private database, those of a row
// that come one after another as one entry, then handed to the store in
// the rows' order, each row with the cells of every place it was stated, a
// later cell replacing one before it in the same column as it comes.
// Positions are the sheet's own: the columns are counted from the first and
// the row that names them is left out once the span is known.
class GatheredSheetRows
{
public:
    GatheredSheetRows(database::DbConnection &memory, const QString &sheet);
    // Takes the table out of the database.
    ~GatheredSheetRows();
    GatheredSheetRows(const GatheredSheetRows &) = delete;
    GatheredSheetRows &operator=(const GatheredSheetRows &) = delete;

    // Opens a transaction of its own for the cells to come, while no table
    // is being stored; commit() ends it.
    bool begin(QString *error);
    bool commit(QString *error);
    // A cell with a value; at is its place among the sheet's cells, which
    // orders the cells of a row. The cells may come in any order. False,
    // and rowTooLong() without a message, when the cells of a row that come
    // one after another hold more than a row may.
    bool add(qint64 at, int row, int column, QVariant &&value, QString *error);
    // Forgets every cell.
    void discard();
    // Hands the rows to the store, begun, in the rows' order; false, and
    // rowTooLong() without a message, when a row holds more text than a
    // row may (kSheetRowTextLimit).
    bool finish(SourceTableStore &store, const SheetSpan &span, bool header, QString *error);
    bool rowTooLong() const { return m_rowTooLong; }

private:
    bool fail(QSqlQuery &q, QString *error);
    bool fail(const QString &why, QString *error);
    bool flush(QString *error);

    database::DbConnection &m_memory;
    QString m_name;
    QString m_table;    // of the cells; empty until the first
    bool m_own = false; // a transaction of its own is open
    bool m_rowTooLong = false;
    std::unique_ptr<QSqlQuery> m_insert;
    // The cells of one row that came one after another.
    int m_row = -1;
    qint64 m_at = 0;
    RowCells m_cells;
    QByteArray m_entry; // the cells as the table keeps them
};

} // namespace vantix::exchange
