#pragma once

#include <QString>

// What both workbook readers (.xls and .xlsx) hold to and say: the most a
// sheet and a workbook may hold, and how a workbook's refusal begins.
namespace vantix::exchange {

// The most rows and columns a sheet of either format holds: row 1,048,576
// and column XFD. A position past them makes the sheet damaged.
inline constexpr int kSheetRowLimit = 1048576;
inline constexpr int kSheetColumnLimit = 16384;
// A workbook of either format may hold this many sheets, at most: each
// becomes a table of the private store, and SQLite goes through every
// table it has for each table it makes.
inline constexpr qsizetype kWorkbookSheetLimit = 4096;

// "The workbook <path> cannot be read: <why>".
QString WorkbookCannotBeRead(const QString &path, const QString &why);
// "The workbook <path> is too large to import: <why>".
QString WorkbookTooLarge(const QString &path, const QString &why);
// Why a workbook past kWorkbookSheetLimit is too large, as a sentence's end.
QString TooManySheetsText();

} // namespace vantix::exchange
