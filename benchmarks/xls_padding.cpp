/*
 * Rebuilds an .xls workbook with filler records added to each sheet, so a reader can be timed on a
 * larger file holding the same cells. PadXlsSheets copies the Workbook stream's globals unchanged,
 * lays the sheets end to end after them in BOUNDSHEET order, rewrites each sheet's offset to its
 * new place and wraps the result in a new compound file. A record length past the stream's end, or
 * no sheets, gives an empty result.
 */
#include "benchmarks/xls_padding.h"

#include "exchange/import_sources/xls_compound_file.h"
#include "tests/exchange/import_sources/xls_builder.h"

#include <QtEndian>

#include <algorithm>
#include <vector>

namespace vantix::bench {

namespace {

using exchange::XlsU16;
using exchange::XlsU32;

// A record body holds at most this many bytes.
constexpr int kMaxRecordBody = 8224;

// Splits bytes into records of at most 4 + kMaxRecordBody bytes: 10000 gives bodies of 8224 and
// 1768 (8228 + 1772 bytes). A remainder under 4 bytes is dropped, so 8230 yields only 8228.
QByteArray padding(quint16 type, qint64 bytes)
{
    QByteArray records;
    char header[4];
    while (bytes >= 4) {
        const int body = int(std::min<qint64>(bytes - 4, kMaxRecordBody));
        qToLittleEndian(type, header);
        qToLittleEndian(quint16(body), header + 2);
        records.append(header, 4);
        records.append(body, '\0');
        bytes -= 4 + body;
    }
    return records;
}

} // namespace

QByteArray PadXlsSheets(const QByteArray &file, quint16 recordType, qint64 bytesPerSheet)
{
    QByteArray stream;
    bool miniStream = false;
    qint64 libraryBytes = 0;
    exchange::XlsStreamPlace place;
    if (exchange::ReadXlsWorkbookStream(file, &stream, &miniStream, &libraryBytes, &place) !=
        exchange::XlsVerdict::Sound)
        return {};
    // The globals, to their EOF record: where each BOUNDSHEET says its
    // sheet begins.
    std::vector<qint64> sheetOffsets; // the place of each offset field
    qint64 at = 0;
    while (at + 4 <= stream.size()) {
        const quint16 type = XlsU16(stream, at);
        const qint64 next = at + 4 + XlsU16(stream, at + 2);
        if (next > stream.size())
            return {};
        if (type == 0x0085)
            sheetOffsets.push_back(at + 4);
        at = next;
        if (type == 0x000A)
            break;
    }
    if (sheetOffsets.empty())
        return {};
    QByteArray padded = stream.left(at);
    const QByteArray records = padding(recordType, bytesPerSheet);
    for (const qint64 field : sheetOffsets) {
        qint64 record = XlsU32(stream, field);
        // The globals are copied unchanged, so the offset field sits at the same place in padded
        // as in stream; the old offset was read from stream first.
        qToLittleEndian(quint32(padded.size()), padded.data() + field);
        // The sheet's records up to its EOF, the padding, then the EOF.
        while (record + 4 <= stream.size() && XlsU16(stream, record) != 0x000A) {
            const qint64 next = record + 4 + XlsU16(stream, record + 2);
            if (next > stream.size())
                return {};
            padded += stream.mid(record, next - record);
            record = next;
        }
        // A sheet that runs to the stream's end without its EOF record gives an empty result.
        if (record + 4 > stream.size())
            return {};
        padded += records;
        padded += stream.mid(record, 4 + XlsU16(stream, record + 2));
    }
    return test::BuildXlsCompoundFile(padded);
}

} // namespace vantix::bench
