#pragma once

#include <QString>
#include <QVariant>

// How a sheet's cells read in either workbook format: the numbers a format
// shows as dates or times, their texts, and the places that references
// name.
namespace vantix::exchange {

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

} // namespace vantix::exchange
