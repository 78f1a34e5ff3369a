#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// The import benchmark's input files, written a piece at a time so that a
// file of a million persons (a sheet of 700 MB) never stands whole in
// memory, and what page 1 of each must show.
typedef struct zip zip_t;

namespace vantix::bench {

inline constexpr int kPersonColumns = 12;
// The persons' column names, as their files' header lines name them.
QStringList PersonColumns();
// Person i (from 1) as twelve values.
QStringList Person(int i);

// A file's bytes in order: count pieces, each made when it is written.
struct Pieces
{
    qint64 count = 0;
    std::function<QByteArray(qint64)> at;
};

// The pieces of a text file of persons: the header line and n persons, TAB
// between values and CR LF after each line, in UTF-8 or, after its
// byte-order mark, in UTF-16 LE.
Pieces PersonLines(int persons, bool utf16 = false);
// Writes the pieces to the file; false when any write failed.
bool WritePieces(const QString &path, const Pieces &pieces);

// A1-style name of a 1-based column, and the XML of cells and rows.
QByteArray ColumnName(int column);
QByteArray InlineCell(int column, int row, const QString &text);
QByteArray PersonRow(int row, const QStringList &values);
// A sheet part whose <sheetData> holds these pieces.
Pieces SheetPart(const Pieces &rows);
// The rows of a sheet of persons: its header in row 1, then the persons in
// row order (row r holding person r - 1), written in the order given, or in
// row order when none is.
Pieces PersonSheetRows(int persons, std::shared_ptr<const std::vector<int>> writtenOrder = {});

// An .xlsx workbook: a part made of pieces is packed as it is made, its
// size learnt by making it once before.
class WorkbookWriter
{
public:
    explicit WorkbookWriter(const QString &path);
    ~WorkbookWriter();
    WorkbookWriter(const WorkbookWriter &) = delete;
    WorkbookWriter &operator=(const WorkbookWriter &) = delete;

    bool add(const char *name, const QByteArray &bytes);
    bool add(const char *name, Pieces pieces);
    // The package's relations and content types and the workbook part,
    // listing the sheets by name, each on the part named beside it (under
    // xl/); the shared-strings part named when the workbook has one.
    bool addWorkbook(const std::vector<std::pair<QByteArray, QByteArray>> &sheets, bool sharedStrings);
    // Writes the archive; false when it or any part failed.
    bool close();

private:
    struct Stream;
    zip_t *m_archive = nullptr;
    std::vector<std::unique_ptr<Stream>> m_streams;
    bool m_ok = true;
};

// A workbook of one sheet "Blad1" of these rows.
bool WriteOneSheetWorkbook(const QString &path, const Pieces &rows);

// What page 1 shows of a source, as one line: its rows and columns, and a
// digest of its first and last rows' values, each cut to the 20 characters
// that a column shows.
QString PageDigest(qint64 rows, int columns, const QStringList &first, const QStringList &last);
// The expected outcomes of a folder's files, a line each: the file, TAB,
// how the driver runs it (page or import), TAB, what it should give.
bool AppendExpectation(const QString &dir, const QString &file, const QString &verb, const QString &expected);

} // namespace vantix::bench
