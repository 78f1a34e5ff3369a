#pragma once

#include "exchange/import_sources/source_table.h"

#include <QString>
#include <QVariant>

#include <map>
#include <utility>
#include <vector>

// Spreadsheet files as import sources: every sheet of an .xls (BIFF) or
// .xlsx (Office Open XML) workbook becomes one table named after the sheet.
namespace vantix::exchange {

// The cells of one sheet by (row, column), both from 0.
struct SheetCells
{
    QString name;
    std::map<std::pair<int, int>, QVariant> cells;
};

// The most rows and columns a sheet of either format holds: row 1,048,576
// and column XFD. A position past them makes the sheet damaged.
inline constexpr int kSheetRowLimit = 1048576;
inline constexpr int kSheetColumnLimit = 16384;

// The sheet's used range as a table: with header the range's first row
// names the columns; rows without any value are left out, and a row is as
// long as its last value. False, with the reason, when the range has more
// columns than the import can store; no row is built then.
bool TableFromSheet(const SheetCells &sheet, bool header, SourceTable &table, QString *why);

// Whether an Excel number format shows a date or a time.
bool IsDateNumberFormat(int formatId, const QString &formatCode);
// Whether a serial day number is one Excel shows as a date: 0 up to
// 31 December 9999 (2958465 and its time of day).
bool ExcelSerialIsDate(double serial);
// An Excel serial day number as text: "yyyy-MM-dd", "hh:mm:ss" or both,
// as the number and its format call for; "" for a serial that is no date.
QString ExcelSerialText(double serial, bool date1904, const QString &formatCode, int formatId);

// Column index (from 0) of a cell reference such as "AB12"; -1 when none;
// kSheetColumnLimit for a column past XFD.
int CellColumn(const QString &reference);

bool ReadXlsxSheets(const QString &filePath, std::vector<SheetCells> &sheets, QString *error);
bool ReadXlsSheets(const QString &filePath, std::vector<SheetCells> &sheets, QString *error);
// By the file's extension.
bool ReadSpreadsheet(const QString &filePath, bool header, std::vector<SourceTable> &tables, QString *error);

} // namespace vantix::exchange
