/*
 * Builds Excel 97 workbooks in memory for the import tests. Each sheet becomes a stream of
 * records, and text cells add to one shared string list while date cells add to one list of number
 * formats; both lists span the whole workbook. BuildXlsWorkbook builds every sheet stream first,
 * because the globals need the finished strings and formats. It then sizes the globals twice to
 * learn each sheet's offset. compoundFile wraps the joined stream in a version 3 compound file of
 * 512-byte sectors, placing it either in sectors of its own or in the mini stream.
 */
#include "tests/exchange/import_sources/xls_builder.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace vantix::test {

namespace {

// Appends v in little-endian order whatever the host's byte order.
void put16(QByteArray &b, quint16 v)
{
    char raw[2];
    qToLittleEndian(v, raw);
    b.append(raw, 2);
}

void put32(QByteArray &b, quint32 v)
{
    char raw[4];
    qToLittleEndian(v, raw);
    b.append(raw, 4);
}

// The length field is cast to 16 bits, so a body over 65,535 bytes would have its length wrap.
void record(QByteArray &stream, quint16 type, const QByteArray &body)
{
    put16(stream, type);
    put16(stream, quint16(body.size()));
    stream += body;
}

// kind tells the globals (0x0005, in BuildXlsWorkbook) from a sheet (0x0010, in sheetStream); the
// other fields are written as constants.
QByteArray bof(quint16 kind)
{
    QByteArray b;
    put16(b, 0x0600);
    put16(b, kind);
    put16(b, 0x0DBB);
    put16(b, 0x07CC);
    put32(b, 0);
    put32(b, 6);
    return b;
}

// A 20-byte style body: font, format and locked flag in the first six bytes, then 14 zero bytes.
QByteArray xf(quint16 format)
{
    QByteArray b;
    put16(b, 0);      // font
    put16(b, format); // number format
    put16(b, 0x0001); // locked cell style
    b.append(14, '\0');
    return b;
}

// The style of a cell: 0 for a number, else its format's place in formats
// (which starts with 14).
quint16 styleOf(const XlsCell &cell, std::vector<quint16> &formats)
{
    // Non-date cells share style 0, which is the first style record the globals write.
    if (!cell.date)
        return 0;
    // A format already seen reuses its style. For example, with formats {14, 22}, format 22 gives
    // 2, while a new format 20 is appended and gives 3.
    const auto it = std::find(formats.begin(), formats.end(), cell.format);
    if (it != formats.end())
        return quint16(1 + (it - formats.begin()));
    formats.push_back(cell.format);
    return quint16(formats.size());
}

// A formula's result in its record: a number, or a kind in the first byte
// (0 a text, 1 a boolean, 2 an error, 3 an empty text) and all ones in
// the last two.
QByteArray formulaResult(const QVariant &value)
{
    QByteArray result(8, '\0');
    if (value.metaType().id() == QMetaType::Double) {
        const double d = value.toDouble();
        std::memcpy(result.data(), &d, 8);
        return result;
    }
    // Every result that is not a number carries 0xFF in its last two bytes, with its kind in byte
    // 0 and its value in byte 2.
    result[6] = result[7] = char(0xFF);
    if (value.metaType().id() == QMetaType::QString) {
        result[0] = 0;
    } else if (value.metaType().id() == QMetaType::Bool) {
        result[0] = 1;
        result[2] = value.toBool() ? 1 : 0;
    } else if (value.metaType() == QMetaType::fromType<XlsError>()) {
        result[0] = 2;
        result[2] = char(value.value<XlsError>().code);
    } else {
        // Any other QVariant, an invalid one included, becomes the empty-text kind.
        result[0] = 3;
    }
    return result;
}

// The formula's records: FORMULA, its shared or array form, then its text.
void formulaRecords(QByteArray &s, const XlsCell &c, quint16 style)
{
    const quint16 row = quint16(c.row);
    const quint16 column = quint16(c.column);
    // =20+1 of its own, else a reference to the shared or array formula.
    QByteArray tokens = QByteArray::fromHex("1E14001E010003");
    // A shared or array cell's tokens are a 0x01 token followed by its own row and column, so the
    // SHRFMLA or ARRAY record written next must cover that same cell.
    if (c.formula != XlsFormula::Single) {
        tokens = QByteArray(1, '\x01');
        put16(tokens, row);
        put16(tokens, column);
    }
    QByteArray f;
    put16(f, row);
    put16(f, column);
    put16(f, style);
    f += formulaResult(c.value);
    put16(f, c.formula == XlsFormula::Shared ? 0x0008 : 0);
    put32(f, 0);
    put16(f, quint16(tokens.size()));
    f += tokens;
    record(s, 0x0006, f);
    const QByteArray own = QByteArray::fromHex("1E14001E010003");
    // The range covers the cell alone: first and last row in 16 bits, then first and last column
    // as single bytes, so columns past 255 wrap.
    QByteArray range;
    put16(range, row);
    put16(range, row);
    range.append(char(column));
    range.append(char(column));
    if (c.formula == XlsFormula::Shared) {
        QByteArray shared = range;
        shared.append('\0');
        shared.append(char(1)); // cells using it
        put16(shared, quint16(own.size()));
        record(s, 0x04BC, shared + own);
    } else if (c.formula == XlsFormula::Array) {
        QByteArray array = range;
        put16(array, 0);
        put32(array, 0);
        put16(array, quint16(own.size()));
        record(s, 0x0221, array + own);
    }
    // Only a text result gets a STRING record; an empty text is marked in the result and has none.
    if (c.value.metaType().id() != QMetaType::QString)
        return;
    const QString text = c.value.toString();
    // A single character past U+00FF makes the whole text 16-bit, so every piece below uses the
    // same width.
    const bool wide = std::any_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() > 0xFF; });
    auto characters = [&](qsizetype from, qsizetype count) {
        QByteArray b;
        for (qsizetype i = from; i < from + count; ++i) {
            if (wide)
                put16(b, text[i].unicode());
            else
                b.append(char(text[i].unicode()));
        }
        return b;
    };
    const qsizetype width = wide ? 2 : 1;
    QByteArray string;
    put16(string, quint16(text.size()));
    string.append(char(wide ? 1 : 0));
    // The first record holds the 3-byte header plus as many characters as fit in 8,224 bytes. For
    // example, 10,000 8-bit characters put 8,221 here, and the remaining 1,779 go in one CONTINUE
    // record after its 1-byte width flag.
    qsizetype done = std::min<qsizetype>(text.size(), (8224 - 3) / width);
    record(s, 0x0207, string + characters(0, done));
    while (done < text.size()) {
        const qsizetype piece = std::min<qsizetype>(text.size() - done, (8224 - 1) / width);
        record(s, 0x003C, QByteArray(1, char(wide ? 1 : 0)) + characters(done, piece));
        done += piece;
    }
}

QByteArray sheetStream(const XlsSheet &sheet, QStringList &strings, std::vector<quint16> &formats)
{
    QByteArray s;
    record(s, 0x0809, bof(0x0010));
    // Rows and columns are one past the largest cell, so an empty sheet states 0 by 0.
    int rows = 0;
    int columns = 0;
    for (const XlsCell &c : sheet.cells) {
        rows = std::max(rows, c.row + 1);
        columns = std::max(columns, c.column + 1);
    }
    // First row 0 and row count in 32 bits, then first column 0, column count and a zero field.
    QByteArray dim;
    put32(dim, 0);
    put32(dim, quint32(rows));
    put16(dim, 0);
    put16(dim, quint16(columns));
    put16(dim, 0);
    record(s, 0x0200, dim);
    // Cells are written in the order given, unsorted, so a cell listed twice is written twice and
    // its later record comes last.
    for (const XlsCell &c : sheet.cells) {
        if (c.formula != XlsFormula::None) {
            formulaRecords(s, c, styleOf(c, formats));
            continue;
        }
        QByteArray cell;
        put16(cell, quint16(c.row));
        put16(cell, quint16(c.column));
        put16(cell, styleOf(c, formats));
        if (c.value.metaType().id() == QMetaType::QString) {
            // The index is the text's place in the workbook-wide list, which keeps growing across
            // sheets; the shared string table can therefore only be written once every sheet
            // stream exists.
            put32(cell, quint32(strings.size()));
            strings << c.value.toString();
            record(s, 0x00FD, cell);
        } else {
            const double d = c.value.toDouble();
            char raw[8];
            std::memcpy(raw, &d, 8);
            cell.append(raw, 8);
            record(s, 0x0203, cell);
        }
    }
    // Extra records go after the generated cells and before the end record.
    for (const XlsRecord &r : sheet.records)
        record(s, r.type, r.body);
    record(s, 0x000A, {});
    return s;
}

// The first sectors hold the allocation table (one for a workbook up to
// 60 KB), then the DIFAT sectors listing its sectors past the header's 109,
// the next the directory; a workbook under 4,096 bytes goes to the mini
// stream (its table in the sector after, the stream from the one after that
// on), a larger one to the sectors after the directory.
QByteArray compoundFile(const QByteArray &workbook, bool miniStream, int tableSectors)
{
    // Mini-stream content is padded to whole 64-byte mini sectors; for example, 1,000 bytes become
    // 1,024.
    const QByteArray stream = miniStream ? workbook + QByteArray(-workbook.size() & 63, '\0') : workbook;
    const int sectors = int((stream.size() + 511) / 512);
    int fatSectors = std::max(1, tableSectors);
    // Each DIFAT sector lists 127 FAT sectors beyond the 109 held in the header; for example, 300
    // FAT sectors need (191 + 126) / 127 = 2.
    auto difatFor = [](int fat) { return fat > 109 ? (fat - 109 + 126) / 127 : 0; };
    // The FAT, at 128 entries a sector, grows until it covers its own sectors, the DIFAT, the
    // directory (plus the mini FAT) and the stream. For example, 100 stream sectors without a mini
    // stream need 102 entries, so one sector is enough.
    while (fatSectors * 128 < fatSectors + difatFor(fatSectors) + (miniStream ? 2 : 1) + sectors)
        ++fatSectors;
    const int difatSectors = difatFor(fatSectors);
    const int directory = fatSectors + difatSectors;
    const int first = directory + (miniStream ? 2 : 1);
    QByteArray file;
    file += QByteArray::fromHex("D0CF11E0A1B11AE1");
    file.append(16, '\0');
    put16(file, 0x003E);
    put16(file, 0x0003);
    put16(file, 0xFFFE);
    put16(file, 9);
    put16(file, 6);
    file.append(6, '\0');
    put32(file, 0);                   // directory sectors (version 3)
    put32(file, quint32(fatSectors)); // FAT sectors
    put32(file, quint32(directory));  // first directory sector
    put32(file, 0);
    put32(file, 0x1000); // mini stream cutoff
    // When used, the mini FAT is the one sector right after the directory.
    put32(file, miniStream ? quint32(directory + 1) : 0xFFFFFFFE);
    put32(file, miniStream ? 1 : 0);
    put32(file, difatSectors > 0 ? quint32(fatSectors) : 0xFFFFFFFE);
    put32(file, quint32(difatSectors));
    for (int i = 0; i < 109; ++i) // the FAT's sectors
        put32(file, i < fatSectors ? quint32(i) : 0xFFFFFFFF);
    // The FAT.
    QByteArray fat;
    // FAT and DIFAT sectors are marked as such, the directory and mini FAT are each a one-sector
    // chain, and then the stream's sectors follow.
    for (int i = 0; i < fatSectors; ++i)
        put32(fat, 0xFFFFFFFD);
    for (int i = 0; i < difatSectors; ++i)
        put32(fat, 0xFFFFFFFC);
    put32(fat, 0xFFFFFFFE);
    if (miniStream)
        put32(fat, 0xFFFFFFFE);
    for (int i = 0; i < sectors; ++i)
        put32(fat, i + 1 < sectors ? quint32(first + 1 + i) : 0xFFFFFFFE);
    while (fat.size() < 512 * fatSectors)
        put32(fat, 0xFFFFFFFF);
    file += fat;
    // The DIFAT: 127 of the table's sectors each, then the next DIFAT sector.
    for (int d = 0; d < difatSectors; ++d) {
        for (int i = 0; i < 127; ++i) {
            const int listed = 109 + 127 * d + i;
            put32(file, listed < fatSectors ? quint32(listed) : 0xFFFFFFFF);
        }
        // Each DIFAT sector's last entry chains to the next DIFAT sector, which lies directly
        // after it.
        put32(file, d + 1 < difatSectors ? quint32(fatSectors + d + 1) : 0xFFFFFFFE);
    }
    // The directory.
    auto entry = [](const QString &name, quint8 type, quint32 child, quint32 start, quint32 size) {
        QByteArray e;
        for (const QChar c : name)
            put16(e, c.unicode());
        // Names are UTF-16 in a 64-byte field, and the stored length counts the terminating zero:
        // "Workbook" gives 18.
        e.append(64 - e.size(), '\0');
        put16(e, name.isEmpty() ? 0 : quint16((name.size() + 1) * 2));
        e.append(char(type));
        e.append(char(1)); // black
        put32(e, 0xFFFFFFFF);
        put32(e, 0xFFFFFFFF);
        put32(e, child);
        e.append(36, '\0');
        put32(e, start);
        put32(e, size);
        put32(e, 0);
        return e;
    };
    // With the mini stream, the root entry owns the padded stream starting at first, and the
    // workbook's start 0 is a mini sector; otherwise the workbook starts at first itself.
    if (miniStream) {
        file += entry(QStringLiteral("Root Entry"), 5, 1, quint32(first), quint32(stream.size()));
        file += entry(QStringLiteral("Workbook"), 2, 0xFFFFFFFF, 0, quint32(workbook.size()));
    } else {
        file += entry(QStringLiteral("Root Entry"), 5, 1, 0xFFFFFFFE, 0);
        file += entry(QStringLiteral("Workbook"), 2, 0xFFFFFFFF, quint32(first), quint32(workbook.size()));
    }
    // Two empty 128-byte entries fill out the single directory sector.
    file += entry({}, 0, 0xFFFFFFFF, 0, 0);
    file += entry({}, 0, 0xFFFFFFFF, 0, 0);
    if (miniStream) {
        // The mini stream's table, its 64-byte sectors in a row.
        QByteArray miniFat;
        // Mini sectors chain in order; for example, 1,024 bytes make 16, the last ending the
        // chain.
        const int miniSectors = int(stream.size() / 64);
        for (int i = 0; i < miniSectors; ++i)
            put32(miniFat, i + 1 < miniSectors ? quint32(i + 1) : 0xFFFFFFFE);
        while (miniFat.size() < 512)
            put32(miniFat, 0xFFFFFFFF);
        file += miniFat;
    }
    QByteArray body = stream;
    // Pads the stream to whole 512-byte sectors, matching the count in the FAT.
    body.append(sectors * 512 - stream.size(), '\0');
    return file + body;
}

} // namespace

QByteArray BuildXlsWorkbook(const std::vector<XlsSheet> &sheets, bool miniStream, int tableSectors,
                            bool date1904)
{
    QStringList strings;
    // Format 14 is listed from the start, so a date cell with format 14 always gets style 1.
    std::vector<quint16> formats = {14};
    std::vector<QByteArray> bodies;
    for (const XlsSheet &sheet : sheets)
        bodies.push_back(sheetStream(sheet, strings, formats));
    // The shared strings, in CONTINUE records past the first 8,224 bytes;
    // no string is split.
    std::vector<QByteArray> sst(1);
    // The total and unique counts are both the list's size, because each text cell adds its own
    // entry, duplicates included.
    put32(sst[0], quint32(strings.size()));
    put32(sst[0], quint32(strings.size()));
    for (const QString &s : strings) {
        QByteArray item;
        put16(item, quint16(s.size()));
        item.append('\0'); // 8-bit characters
        item += s.toLatin1();
        // An item that would push the current body past 8,224 bytes starts a new body, so items
        // are never split across records.
        if (sst.back().size() + item.size() > 8224)
            sst.emplace_back();
        sst.back() += item;
    }
    // The globals, padded so that the stream is too large for the mini
    // stream unless it is to go there.
    auto globals = [&](int padding, const std::vector<quint32> &offsets) {
        QByteArray g;
        record(g, 0x0809, bof(0x0005));
        record(g, 0x0042, QByteArray::fromHex("B004"));
        if (date1904)
            record(g, 0x0022, QByteArray::fromHex("0100"));
        // Style 0 comes first, then one style per format in the order styleOf added them, so style
        // n uses formats[n - 1].
        record(g, 0x00E0, xf(0));
        for (const quint16 format : formats)
            record(g, 0x00E0, xf(format));
        // The padding record sits before the sheet entries, so it shifts every sheet's offset.
        if (padding > 0)
            record(g, 0x005C, QByteArray(padding, ' '));
        for (std::size_t i = 0; i < sheets.size(); ++i) {
            QByteArray b;
            // Offsets are fixed-width, so a sizing pass without them gives the same length.
            put32(b, offsets.empty() ? 0 : offsets[i]);
            b.append('\0');
            b.append('\0');
            b.append(char(sheets[i].name.size()));
            b.append('\0');
            b += sheets[i].name.toLatin1();
            record(g, 0x0085, b);
        }
        record(g, 0x00FC, sst[0]);
        for (std::size_t i = 1; i < sst.size(); ++i)
            record(g, 0x003C, sst[i]);
        record(g, 0x000A, {});
        return g;
    };
    // A workbook meant for its own sectors is padded up to 4,200 bytes, past the 4,096-byte
    // mini-stream cutoff. For example, a total of 3,000 gives 1,200 spaces plus the record's
    // 4-byte header.
    int total = int(globals(0, {}).size());
    for (const QByteArray &b : bodies)
        total += int(b.size());
    const int padding = !miniStream && total < 4200 ? 4200 - total : 0;
    std::vector<quint32> offsets;
    // The padded globals end where the first sheet begins, and each later sheet starts where the
    // previous one ends.
    quint32 at = quint32(globals(padding, {}).size());
    for (const QByteArray &b : bodies) {
        offsets.push_back(at);
        at += quint32(b.size());
    }
    QByteArray stream = globals(padding, offsets);
    for (const QByteArray &b : bodies)
        stream += b;
    return compoundFile(stream, miniStream, tableSectors);
}

QByteArray BuildXlsCompoundFile(const QByteArray &workbook)
{
    // One FAT sector is asked for, and compoundFile adds more if the stream needs them.
    return compoundFile(workbook, false, 1);
}

} // namespace vantix::test
