#pragma once

#include <QString>

// .xlsx (Office Open XML) workbooks as import sources: every sheet becomes
// one table named after the sheet, read from the archive as it is
// inflated (xlsx_source.cpp).
namespace vantix::database {
class DbConnection;
}

namespace vantix::exchange {

// Each sheet as a table of the private database: with header the first row
// with a value names the columns, which begin at the first column used
// anywhere in the sheet; rows without any value are left out, and a row is
// as long as its last value. False, with the reason, when a sheet is
// missing or damaged, or has more columns than the import can store (told
// once every sheet is known to be sound); sheets before a failing one may
// have been stored.
bool ReadXlsxSheets(const QString &filePath, bool header, database::DbConnection &memory, QString *error);

} // namespace vantix::exchange
