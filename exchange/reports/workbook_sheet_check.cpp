#include "exchange/reports/workbook_sheet_check.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <vector>

#include <zip.h>
#include <zlib.h>

namespace vantix::exchange {

namespace {

// Reads a sheet's XML as it is inflated, by its tags alone: the rows, their
// numbers and cells, and how it ends. A tag is classed once its first bytes
// are in; text holds no "<".
class SheetScan
{
public:
    // Inflates the deflated part at index, of size bytes inflated; false
    // once it cannot be read or inflated to that size, or once its rows are
    // out of order or a row opens inside another. The archive's own writes
    // were checked as the library made it: its CRC, which would cost a
    // third of the check, is not computed again.
    bool inflate(zip_t *archive, zip_uint64_t index, zip_uint64_t size)
    {
        zip_file_t *part = zip_fopen_index(archive, index, ZIP_FL_COMPRESSED);
        if (!part)
            return false;
        z_stream stream{};
        const bool began = inflateInit2(&stream, -MAX_WBITS) == Z_OK;
        std::vector<unsigned char> packed(kPiece);
        std::vector<char> plain(kPiece + kLongestTag);
        qsizetype carried = 0;
        zip_uint64_t inflated = 0;
        int state = Z_OK;
        bool ok = began;
        bool packedEnd = false;
        while (ok && state != Z_STREAM_END) {
            if (stream.avail_in == 0 && !packedEnd) {
                const zip_int64_t got = zip_fread(part, packed.data(), zip_uint64_t(packed.size()));
                if (got < 0)
                    break;
                // What zlib still holds is taken after the packed end too.
                packedEnd = got == 0;
                stream.next_in = packed.data();
                stream.avail_in = uInt(got);
            }
            stream.next_out = reinterpret_cast<Bytef *>(plain.data() + carried);
            stream.avail_out = uInt(kPiece);
            state = ::inflate(&stream, Z_NO_FLUSH);
            const qsizetype got = kPiece - qsizetype(stream.avail_out);
            inflated += zip_uint64_t(got);
            ok = (state == Z_OK || state == Z_STREAM_END) &&
                 classify(plain.data(), carried + got, state == Z_STREAM_END, &carried);
        }
        if (began)
            inflateEnd(&stream);
        zip_fclose(part);
        return ok && state == Z_STREAM_END && inflated == size;
    }
    bool holds(const SheetShape &shape) const
    {
        const QByteArray tail = m_tail.trimmed();
        return !m_inRow && m_closed && tail.endsWith("</worksheet>") && m_rows == shape.rows &&
               m_lastRow == shape.lastRow && m_cells == shape.cells;
    }

private:
    // The tags of size bytes at data; what follows the last tag classed
    // waits at data's start for the rest of its tag (*carried bytes).
    bool classify(char *data, qsizetype size, bool last, qsizetype *carried)
    {
        const char *end = data + size;
        if (size > 0)
            m_tail = QByteArray(end - std::min(size, kLongestTag), std::min(size, kLongestTag));
        const char *at = data;
        for (; at < end; ++at) {
            if (*at != '<')
                continue;
            if (end - at < kLongestTag && !last)
                break;
            if (!tag(at, end))
                return false;
        }
        *carried = end - at;
        std::memmove(data, at, std::size_t(*carried));
        return true;
    }

    // "<row r=\"1048576\"" and a byte, the longest start that says a tag.
    static constexpr qsizetype kLongestTag = 20;

    static bool startsWith(const char *at, const char *end, const char *text)
    {
        const std::size_t size = std::strlen(text);
        return std::size_t(end - at) >= size && std::memcmp(at, text, size) == 0;
    }

    bool tag(const char *at, const char *end)
    {
        // Most tags are a cell's own (<is>, <t>, their ends): the second
        // byte sets most of them aside.
        if (end - at < 2)
            return true;
        switch (at[1]) {
        case 'r':
            if (startsWith(at, end, "<row "))
                return row(at, end);
            break;
        case 'c':
            if (at + 2 < end && (at[2] == ' ' || at[2] == '>' || at[2] == '/')) {
                ++m_cells;
                return m_inRow;
            }
            break;
        case '/':
            if (startsWith(at, end, "</row>")) {
                const bool inRow = m_inRow;
                m_inRow = false;
                return inRow;
            }
            if (startsWith(at, end, "</sheetData>")) {
                const bool closed = m_closed;
                m_closed = true;
                return !m_inRow && !closed;
            }
            break;
        case 's':
            if (startsWith(at, end, "<sheetData/>"))
                m_closed = true;
            break;
        }
        return true;
    }

    bool row(const char *at, const char *end)
    {
        if (m_inRow || m_closed || !startsWith(at + 5, end, "r=\""))
            return false;
        qint64 number = 0;
        const char *digit = at + 8;
        for (; digit < end && *digit >= '0' && *digit <= '9' && number < kLongestRowNumber; ++digit)
            number = number * 10 + (*digit - '0');
        if (digit >= end || *digit != '"' || number <= m_lastRow)
            return false;
        m_lastRow = number;
        ++m_rows;
        m_inRow = !startsWith(digit, end, "\"/>");
        return true;
    }

    static constexpr qint64 kLongestRowNumber = 1048576;
    static constexpr qsizetype kPiece = 64 * 1024;
    QByteArray m_tail;
    qint64 m_rows = 0;
    qint64 m_lastRow = 0;
    qint64 m_cells = 0;
    bool m_inRow = false;
    bool m_closed = false;
};

} // namespace

bool WorkbookSheetIsWhole(const QString &fileName, const SheetShape &shape)
{
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &code);
    if (!archive)
        return false;
    // The name libxlsxwriter gives its first sheet, which it deflates.
    zip_stat_t sheet;
    zip_stat_init(&sheet);
    SheetScan scan;
    const bool whole = zip_stat(archive, "xl/worksheets/sheet1.xml", 0, &sheet) == 0 &&
                       (sheet.valid & ZIP_STAT_COMP_METHOD) && sheet.comp_method == ZIP_CM_DEFLATE &&
                       (sheet.valid & ZIP_STAT_SIZE) && (sheet.valid & ZIP_STAT_INDEX) &&
                       scan.inflate(archive, sheet.index, sheet.size) && scan.holds(shape);
    zip_discard(archive);
    return whole;
}

} // namespace vantix::exchange
