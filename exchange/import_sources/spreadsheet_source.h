#pragma once

#include <QString>

// Spreadsheet files as import sources: every sheet of an .xls (BIFF) or
// .xlsx (Office Open XML, xlsx_source.h) workbook becomes one table named
// after the sheet. A sheet is read cell by cell and its rows go to the
// store as they come (sheet_rows.h); a sheet whose columns its first row
// does not tell is read a second time.
namespace vantix::database {
class DbConnection;
}

namespace vantix::exchange {

// The sheets of an .xls workbook, as ReadXlsxSheets reads an .xlsx one.
bool ReadXlsSheets(const QString &filePath, bool header, database::DbConnection &memory, QString *error);
// By the file's extension.
bool ReadSpreadsheet(const QString &filePath, bool header, database::DbConnection &memory, QString *error);

} // namespace vantix::exchange
