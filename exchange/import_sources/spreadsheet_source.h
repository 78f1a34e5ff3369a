#pragma once

#include <QString>
#include <QVariant>

// Spreadsheet files as import sources: every sheet of an .xls (BIFF) or
// .xlsx (Office Open XML) workbook becomes one table named after the sheet.
// A sheet is read cell by cell and its rows go to the store as they come
// (sheet_rows.h); a sheet whose columns its first row does not tell is read
// a second time.
namespace vantix::database {
class DbConnection;
}

namespace vantix::exchange {

// The most rows and columns a sheet of either format holds: row 1,048,576
// and column XFD. A position past them makes the sheet damaged.
inline constexpr int kSheetRowLimit = 1048576;
inline constexpr int kSheetColumnLimit = 16384;
// A workbook of either format may hold this many sheets, at most: each
// becomes a table of the private store, and SQLite goes through every
// table it has for each table it makes.
inline constexpr qsizetype kWorkbookSheetLimit = 4096;

// Whether an Excel number format shows a date or a time.
bool IsDateNumberFormat(int formatId, const QString &formatCode);
// Whether a serial day number is one Excel shows as a date: 0 up to
// 31 December 9999 (2958465 and its time of day).
bool ExcelSerialIsDate(double serial);
// An Excel serial day number as text: "yyyy-MM-dd", "hh:mm:ss" or both,
// as the number and its format call for; "" for a serial that is no date,
// and for a date (or date and time) in the 1900 calendar before its first
// day, serial 1, which reads as its number.
QString ExcelSerialText(double serial, bool date1904, const QString &formatCode, int formatId);
// A number cell's text as a whole number when it is one, else as a double;
// the text itself when it is no number.
QVariant SheetNumberValue(const QString &text);

// Column index (from 0) of a cell reference such as "AB12"; -1 when none;
// kSheetColumnLimit for a column past XFD.
int CellColumn(const QString &reference);

// "The workbook <path> cannot be read: <why>".
QString WorkbookCannotBeRead(const QString &path, const QString &why);
// "The workbook <path> is too large to import: <why>".
QString WorkbookTooLarge(const QString &path, const QString &why);
// Why a workbook past kWorkbookSheetLimit is too large, as a sentence's end.
QString TooManySheetsText();

// Each sheet as a table of the private database: with header the first row
// with a value names the columns, which begin at the first column used
// anywhere in the sheet; rows without any value are left out, and a row is
// as long as its last value. False, with the reason, when a sheet is
// missing or damaged, or has more columns than the import can store (told
// once every sheet is known to be sound); sheets before a failing one may
// have been stored.
bool ReadXlsxSheets(const QString &filePath, bool header, database::DbConnection &memory, QString *error);
bool ReadXlsSheets(const QString &filePath, bool header, database::DbConnection &memory, QString *error);
// By the file's extension.
bool ReadSpreadsheet(const QString &filePath, bool header, database::DbConnection &memory, QString *error);

} // namespace vantix::exchange
