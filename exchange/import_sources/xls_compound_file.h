#pragma once

#include "exchange/import_sources/xls_bytes.h"
#include "exchange/import_sources/xls_verdict.h"

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

// The compound file around an .xls workbook (Excel 5 on), read as the
// workbook library reads it: its allocation table from the sectors the
// header and the DIFAT list, the first directory sector, and the workbook
// stream's chain, or the mini stream's, from whose start the library takes
// a small workbook.
namespace vantix::exchange {

// Where the bytes of the workbook stream stand in the file: the sectors of
// its chain, or of the mini stream's, in their order.
struct XlsStreamPlace
{
    qint64 sectorSize = 512;
    std::vector<qint64> sectors; // each one's offset in the file

    qint64 fileOffset(qint64 at) const { return sectors[std::size_t(at / sectorSize)] + at % sectorSize; }
};

// The workbook stream of a file of 512 bytes or more that starts with the
// compound file's signature, whether the library reads it as the mini
// stream, the bytes the library keeps of the compound file (its allocation
// tables, the mini stream it reads), and where the stream stands in the
// file: Sound, else NoWorkbook or Damaged. A stream that is not from the
// mini stream may be the file's own bytes, read while the file is kept.
XlsVerdict ReadXlsWorkbookStream(const QByteArray &file, QByteArray *stream, bool *miniStream,
                                 qint64 *libraryBytes, XlsStreamPlace *place);

} // namespace vantix::exchange
