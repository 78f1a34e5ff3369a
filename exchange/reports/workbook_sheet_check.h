#pragma once

#include <QString>

// The check of a workbook's sheet as the writer left it, apart from the
// writer: libxlsxwriter writes the sheet to a temporary file of its own
// without checking those writes, so that its "done" may hold a cut sheet.
namespace vantix::exchange {

// What a workbook's sheet holds, counted as it is written: its rows with a
// cell (numbered from 1, as the sheet numbers them), the last of them and
// its cells.
struct SheetShape
{
    qint64 rows = 0;
    qint64 lastRow = 0;
    qint64 cells = 0;
};

// True when the first sheet of the workbook file inflates whole, ends as a
// sheet ends and holds the rows and cells of shape, each row closed before
// the next, in order.
bool WorkbookSheetIsWhole(const QString &fileName, const SheetShape &shape);

} // namespace vantix::exchange
