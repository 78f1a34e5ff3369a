/*
 * Turns the cells of a workbook sheet, which arrive one at a time, into rows handed to a
 * SourceTableStore. RowCells holds one row's cells and counts their characters against
 * kSheetRowTextLimit. SheetSpan records which columns and which first row hold values. SheetRows
 * stores rows while a first pass reads the sheet, and gives the store up when the cells contradict
 * what it assumed. GatheredSheetRows then keeps the cells from that point on in a table of the
 * private database as binary entries, and finish() reads them back in row order and hands them to
 * the store.
 */
#include "exchange/import_sources/sheet_rows.h"

#include "database/connection/db_connection.h"
#include "exchange/import_sources/source_names.h"
#include "exchange/import_sources/source_table.h"
#include "foundation/language/language.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cstring>

namespace vantix::exchange {

qint64 HeldCharactersOf(const QVariant &value)
{
    // A string counts its UTF-16 length, read in place; any other value counts 1, so "abc" holds 3
    // and 42 holds 1.
    return value.typeId() == QMetaType::QString ? static_cast<const QString *>(value.constData())->size() : 1;
}

void RowCells::replace(QVariant &kept, QVariant &&value)
{
    // The total moves by the difference: replacing "abcd" (4) with "xy" (2) lowers m_held by 2.
    m_held += HeldCharactersOf(value) - HeldCharactersOf(kept);
    kept = std::move(value);
}

void RowCells::put(int column, QVariant &&value)
{
    if (m_at.empty()) {
        // A column right of the last one keeps m_cells sorted, so it is appended as it comes:
        // columns 0, 2 and 5 stay in that order.
        if (m_cells.empty() || column > m_cells.back().first) {
            m_held += HeldCharactersOf(value);
            m_cells.emplace_back(column, std::move(value));
            return;
        }
        // The vector is still sorted and column is at most the last column, so found is never
        // end().
        const auto found = std::lower_bound(m_cells.begin(), m_cells.end(), column,
                                            [](const auto &cell, int c) { return cell.first < c; });
        if (found->first == column) {
            replace(found->second, std::move(value));
            return;
        }
        // A new column left of the last: from here on each is looked up.
        for (std::size_t i = 0; i < m_cells.size(); ++i)
            m_at.emplace(m_cells[i].first, i);
    }
    // Once m_at is in use, a new column is appended out of order and its index recorded; a column
    // already present is replaced in place.
    const auto [at, added] = m_at.try_emplace(column, m_cells.size());
    if (!added) {
        replace(m_cells[at->second].second, std::move(value));
        return;
    }
    m_held += HeldCharactersOf(value);
    m_cells.emplace_back(column, std::move(value));
}

std::vector<std::pair<int, QVariant>> &RowCells::inColumnOrder()
{
    // Sorting moves the cells, so the indices in m_at no longer match and are dropped; the sorted
    // vector then goes back to the append path.
    if (!m_at.empty()) {
        std::sort(m_cells.begin(), m_cells.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        m_at.clear();
    }
    return m_cells;
}

void RowCells::clear()
{
    m_cells.clear();
    m_at.clear();
    m_held = 0;
}

void SheetSpan::add(int row, int column, const QVariant &value)
{
    // The column range widens over every cell of every row, not only the header row.
    m_first = std::min(m_first, column);
    m_last = std::max(m_last, column);
    // A cell above the kept row restarts the header. If cells of row 3 came first and then one of
    // row 1, row 1's cells replace them and the count restarts.
    if (m_headerRow < 0 || row < m_headerRow) {
        m_headerRow = row;
        m_header.clear();
        m_headerText = 0;
    }
    if (row == m_headerRow) {
        QVariant &kept = m_header[column];
        m_headerText += HeldCharactersOf(value) - HeldCharactersOf(kept);
        kept = value;
    }
}

QStringList SheetSpan::headerNames() const
{
    QStringList names;
    if (m_header.empty())
        return names;
    // Names run from the sheet's first column to the header's last cell. With m_first 1 and header
    // cells at 2 and 4, the names are "", v2, "", v4.
    for (int column = m_first; column <= m_header.rbegin()->first; ++column) {
        const auto found = m_header.find(column);
        names << (found == m_header.end() ? QString() : found->second.toString());
    }
    return names;
}

// The span is known, so the store counts as begun and m_firstPass stays false; add() never gives
// up here.
SheetRows::SheetRows(SourceTableStore &store, const SheetSpan &span, bool header)
    : m_store(store)
    , m_header(header)
    , m_begun(true)
    , m_firstColumn(span.firstColumn())
    , m_firstRow(header ? span.headerRow() : -1)
{}

// m_begun stays false until flush() begins the store with the first row that has a value.
SheetRows::SheetRows(SourceTableStore &store, const QString &table, bool header)
    : m_store(store)
    , m_table(table)
    , m_firstPass(true)
    , m_header(header)
{}

void SheetRows::giveUp()
{
    m_givenUp = true;
    m_cells.clear();
    // Once given up, add() and finish() return true and do nothing.
    m_store.abandon();
}

bool SheetRows::add(int row, int column, QVariant &&value, QString *error)
{
    if (m_givenUp)
        return true;
    // The row is kept before flush() moves m_row, so that the new cell can be compared with it.
    const int previous = m_row;
    if (row != m_row) {
        if (!flush(error))
            return false;
        m_row = row;
    }
    // Known only from the first row with a value: a cell that tells
    // otherwise, or a row before the one last stored, sends the sheet to
    // its second pass.
    if (m_firstPass && m_begun && (column < m_firstColumn || row < previous || (m_header && row <= m_firstRow))) {
        giveUp();
        return true;
    }
    m_cells.put(column, std::move(value));
    // The cell is already put when the limit is checked; false is returned and *error is left
    // untouched.
    if (m_cells.held() > kSheetRowTextLimit) {
        m_rowTooLong = true;
        return false;
    }
    return true;
}

bool SheetRows::flush(QString *error)
{
    if (m_cells.empty())
        return true;
    std::vector<std::pair<int, QVariant>> &cells = m_cells.inColumnOrder();
    // Names fill the gaps between cells: with first column 1 and header cells at 1 and 3, the
    // names are v1, "", v3. Without a header the store begins with no names.
    if (!m_begun) {
        // The first row with a value: its first column is the sheet's, and
        // with a header its values name the columns.
        m_firstColumn = cells.front().first;
        QStringList names;
        if (m_header) {
            m_firstRow = m_row;
            for (const auto &[column, value] : cells) {
                while (names.size() < column - m_firstColumn)
                    names << QString();
                names << value.toString();
            }
        }
        if (!m_store.begin(m_table, names, error))
            return false;
        m_begun = true;
    }
    // The header row only names the columns; it is not stored.
    if (m_header && m_row == m_firstRow) {
        m_cells.clear();
        return true;
    }
    SourceCells row;
    row.columns.reserve(cells.size());
    row.values.reserve(qsizetype(cells.size()));
    for (auto &[column, value] : cells) {
        // Columns are counted from the sheet's first column: column 4 with first column 1 is
        // stored as 3.
        row.columns.push_back(column - m_firstColumn);
        row.values << std::move(value);
    }
    m_cells.clear();
    return m_store.add(std::move(row), error);
}

bool SheetRows::finish(QString *error)
{
    if (m_givenUp)
        return true;
    if (!flush(error))
        return false;
    // A sheet with no value still begins the store, with no names.
    return m_begun || m_store.begin(m_table, {}, error);
}

namespace {

// A gathered cell: its column, the kind of its value and the value. A null
// text (an inline text without characters) is stored as NULL, an empty one
// as an empty text.
enum class CellKind : char { Text, Whole, Number, Small, NullText };

// An entry is a qint32 column, one kind byte, then the payload in host byte order: an 8-byte
// integer, a double, a 4-byte int, nothing for a null text, or a qint32 UTF-8 length followed by
// the bytes. Any other type is written as its text.
void appendCell(QByteArray &out, int column, const QVariant &value)
{
    auto put = [&out](const auto &v) { out.append(reinterpret_cast<const char *>(&v), sizeof v); };
    put(qint32(column));
    switch (value.typeId()) {
    case QMetaType::LongLong:
        out += char(CellKind::Whole);
        put(value.toLongLong());
        return;
    case QMetaType::Double:
        out += char(CellKind::Number);
        put(value.toDouble());
        return;
    case QMetaType::Int:
        out += char(CellKind::Small);
        put(qint32(value.toInt()));
        return;
    default:
        break;
    }
    const QString text = value.toString();
    if (text.isNull()) {
        out += char(CellKind::NullText);
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    out += char(CellKind::Text);
    put(qint32(utf8.size()));
    out += utf8;
}

// The cells of an entry, as appendCell wrote them, put into the row.
void readCells(const QByteArray &in, RowCells &row)
{
    const char *at = in.constData();
    const char *const end = at + in.size();
    // take() refuses to read past the end. A truncated payload is therefore put as 0, and the loop
    // stops when a column or kind cannot be read.
    auto take = [&at, end](auto &v) {
        if (end - at < qsizetype(sizeof v))
            return false;
        std::memcpy(&v, at, sizeof v);
        at += sizeof v;
        return true;
    };
    qint32 column = 0;
    char kind = 0;
    while (take(column) && take(kind)) {
        switch (CellKind(kind)) {
        case CellKind::Whole: {
            qint64 v = 0;
            take(v);
            row.put(column, QVariant(v));
            break;
        }
        case CellKind::Number: {
            double v = 0;
            take(v);
            row.put(column, QVariant(v));
            break;
        }
        case CellKind::Small: {
            qint32 v = 0;
            take(v);
            row.put(column, QVariant(int(v)));
            break;
        }
        case CellKind::NullText:
            row.put(column, QVariant(QString()));
            break;
        case CellKind::Text: {
            qint32 size = 0;
            take(size);
            // The length is clipped to the bytes left, so a short entry yields what remains.
            size = qint32(std::min<qint64>(size, end - at));
            row.put(column, QVariant(QString::fromUtf8(at, size)));
            at += size;
            break;
        }
        }
    }
}

} // namespace

GatheredSheetRows::GatheredSheetRows(database::DbConnection &memory, const QString &sheet)
    : m_memory(memory)
    , m_name(sheet)
{}

GatheredSheetRows::~GatheredSheetRows()
{
    // Rolls back this object's own transaction, or drops a table already made.
    discard();
}

bool GatheredSheetRows::fail(const QString &why, QString *error)
{
    if (error)
        *error = TranslateText(QStringLiteral("Could not read the data of %1: %2"),
                               QStringLiteral("Kunde inte läsa in data för %1: %2"))
                     .arg(m_name, why);
    return false;
}

bool GatheredSheetRows::fail(QSqlQuery &q, QString *error)
{
    return fail(q.lastError().text(), error);
}

bool GatheredSheetRows::begin(QString *error)
{
    QSqlDatabase db = m_memory.database();
    // m_own records the transaction so that commit() and discard() end it.
    if (!db.transaction())
        return fail(db.lastError().text(), error);
    m_own = true;
    return true;
}

bool GatheredSheetRows::commit(QString *error)
{
    // The pending row goes in first. Without a transaction of its own, commit() only flushes.
    if (!flush(error))
        return false;
    m_insert.reset();
    if (!m_own)
        return true;
    m_own = false;
    QSqlDatabase db = m_memory.database();
    return db.commit() || fail(db.lastError().text(), error);
}

void GatheredSheetRows::discard()
{
    m_insert.reset();
    m_cells.clear();
    m_entry.clear();
    m_row = -1;
    // A rollback removes the table and its rows together; outside one, the table is dropped by
    // name.
    if (m_own) {
        // The table was made in this transaction.
        m_memory.database().rollback();
        m_own = false;
    } else if (!m_table.isEmpty()) {
        QSqlQuery q(m_memory.database());
        q.exec(QStringLiteral("DROP TABLE %1").arg(m_memory.dialect().quoteIdentifier(m_table)));
    }
    m_table.clear();
}

bool GatheredSheetRows::add(qint64 at, int row, int column, QVariant &&value, QString *error)
{
    // An entry begins at each change of row. m_at comes from the entry's first cell, so if row 5
    // comes at places 10 and 40, its two entries read back in that order.
    if (row != m_row || m_cells.empty()) {
        if (!flush(error))
            return false;
        m_row = row;
        m_at = at;
    }
    m_cells.put(column, std::move(value));
    if (m_cells.held() > kSheetRowTextLimit) {
        m_rowTooLong = true;
        return false;
    }
    return true;
}

bool GatheredSheetRows::flush(QString *error)
{
    if (m_cells.empty())
        return true;
    m_entry.clear();
    for (const auto &[column, value] : m_cells.inColumnOrder())
        appendCell(m_entry, column, value);
    m_cells.clear();
    if (!m_insert) {
        const auto &d = m_memory.dialect();
        if (m_table.isEmpty()) {
            // Not the sheet's own name, which its table takes when it is
            // finished, while this one is still there.
            m_table = UnusedTableName(m_memory, QStringLiteral("cells"));
            // Each try appends "~" to the last name until it differs from the sheet's name,
            // ignoring case.
            while (m_table.toCaseFolded() == m_name.toCaseFolded())
                m_table = UnusedTableName(m_memory, m_table + QLatin1Char('~'));
            QSqlQuery create(m_memory.database());
            if (!create.exec(QStringLiteral("CREATE TABLE %1 (r INTEGER, n INTEGER, b BLOB)")
                                 .arg(d.quoteIdentifier(m_table)))) {
                // Clearing the name lets a later flush create the table again and keeps discard()
                // from dropping a table that was never made.
                m_table.clear();
                return fail(create, error);
            }
        }
        // Prepared once and reused for each entry until commit() or finish() resets it.
        m_insert = std::make_unique<QSqlQuery>(m_memory.database());
        if (!m_insert->prepare(
                QStringLiteral("INSERT INTO %1 (r, n, b) VALUES (?, ?, ?)").arg(d.quoteIdentifier(m_table))))
            return fail(*m_insert, error);
    }
    m_insert->bindValue(0, m_row);
    m_insert->bindValue(1, m_at);
    m_insert->bindValue(2, m_entry);
    return m_insert->exec() || fail(*m_insert, error);
}

bool GatheredSheetRows::finish(SourceTableStore &store, const SheetSpan &span, bool header, QString *error)
{
    if (!flush(error))
        return false;
    m_insert.reset();
    if (m_table.isEmpty())
        return true;
    const int firstColumn = span.firstColumn();
    // Without a header, -1 matches no row, so no row is skipped.
    const int skipped = header ? span.headerRow() : -1;
    QSqlQuery q(m_memory.database());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT r, b FROM %1 ORDER BY r, n")
                    .arg(m_memory.dialect().quoteIdentifier(m_table))))
        return fail(q, error);
    RowCells cells;
    auto hand = [&]() {
        SourceCells row;
        for (auto &[column, value] : cells.inColumnOrder()) {
            row.columns.push_back(column - firstColumn);
            row.values << std::move(value);
        }
        cells.clear();
        return store.add(std::move(row), error);
    };
    qint64 r = -1;
    // Entries come ordered by row, then by place. A row's entries merge in one RowCells, so a
    // later cell replaces an earlier one in the same column. Header-row entries are skipped, but r
    // still advances.
    while (q.next()) {
        const qint64 next = q.value(0).toLongLong();
        if (next != r) {
            if (!cells.empty() && !hand())
                return false;
            r = next;
        }
        if (r == skipped)
            continue;
        readCells(q.value(1).toByteArray(), cells);
        // The merged row can exceed the limit even when each of its entries did not.
        if (cells.held() > kSheetRowTextLimit) {
            m_rowTooLong = true;
            return false;
        }
    }
    // next() ends the same way on an error as at the last row; lastError tells the two apart.
    if (q.lastError().isValid())
        return fail(q, error);
    if (!cells.empty() && !hand())
        return false;
    q.finish();
    return true;
}

} // namespace vantix::exchange
