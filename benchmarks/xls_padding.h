#pragma once

#include <QByteArray>

// An .xls workbook made larger without a cell more: its Workbook stream
// taken out of its compound file, records of one type added at the end of
// each sheet, and the stream put back into a compound file of its own.
namespace vantix::bench {

// The workbook with records of this type, bytes (headers included) a sheet,
// before each sheet's EOF record; empty when the file is not a compound
// file whose Workbook stream this can read.
QByteArray PadXlsSheets(const QByteArray &file, quint16 recordType, qint64 bytesPerSheet);

} // namespace vantix::bench
