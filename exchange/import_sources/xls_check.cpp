#include "exchange/import_sources/xls_check.h"

#include "exchange/import_sources/xls_compound_file.h"

#include "foundation/language/language.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace vantix::exchange {

namespace {

// The library's limits, as it keeps them.
constexpr qint64 kXlsRecordBuffer = 8224;  // longer records end its stream
constexpr qint64 kXlsMiniRecordLimit = 8192; // in the mini stream: refused
constexpr quint32 kXlsStringLimit = 1024 * 1024;
constexpr std::size_t kXlsSheetLimit = 65535; // sheets are asked for by a 16-bit index

// What the library keeps (see kXlsLibraryMemoryLimit).
constexpr qint64 kXlsCellMemory = 16;
constexpr qint64 kXlsBlockMemory = 32;       // the least heap block: a date cell's text
constexpr qint64 kXlsSheetMemory = 64;       // a sheet's own record, besides its name
constexpr qint64 kXlsSharedStringMemory = 8; // its place in the table, made for all at once

// The library converts a text into a block of 4 bytes for each byte it
// converts (UTF-16, 2 bytes a character, or the workbook's code page) and
// keeps the block; 32 more cover the heap's rounding.
qint64 xlsTextMemory(qint64 convertedBytes)
{
    return kXlsBlockMemory + 4 * convertedBytes;
}

enum XlsRecordType : quint16 {
    kXlsEof = 0x000A,
    kXlsDateMode = 0x0022,
    kXlsFilePass = 0x002F,
    kXlsContinue = 0x003C,
    kXlsCodePage = 0x0042,
    kXlsSheet = 0x0085,
    kXlsSheetsOffset = 0x008E,
    kXlsMulRk = 0x00BD,
    kXlsXf = 0x00E0,
    kXlsSst = 0x00FC,
    kXlsLabelSst = 0x00FD,
    kXlsDimension = 0x0200,
    kXlsNumber = 0x0203,
    kXlsLabel = 0x0204,
    kXlsBoolErr = 0x0205,
    kXlsRk = 0x027E,
    kXlsFormat = 0x041E,
    kXlsBof = 0x0809,
    // Excel 2 to 4, whose files are a record stream without a compound file.
    kXlsDimension2 = 0x0000,
    kXlsInteger2 = 0x0002,
    kXlsNumber2 = 0x0003,
    kXlsLabel2 = 0x0004,
    kXlsBoolErr2 = 0x0005,
    kXlsBof2 = 0x0009,
    kXlsFormat2 = 0x001E,
    kXlsXf2 = 0x0043,
    kXlsBof3 = 0x0209,
    kXlsXf3 = 0x0243,
    kXlsBof4 = 0x0409,
    kXlsXf4 = 0x0443,
    // The other records that hold a sheet's cells, which the library
    // leaves empty but which a sheet's size covers.
    kXlsFormula = 0x0006,
    kXlsRString = 0x00D6,
    kXlsMulBlank = 0x00BE,
    kXlsBlank = 0x0201,
    kXlsFormula3 = 0x0206,
    kXlsString = 0x0207,
    kXlsFormula4 = 0x0406,
    kXlsBlank2 = 0x0001,
    kXlsString2 = 0x0007,
};

// The most an .xls sheet holds (Excel 97 to 2003); no writer states more.
bool xlsWithinFormat(quint32 rows, quint16 columns)
{
    return rows <= 65536 && columns <= 256;
}

struct XlsSheetSize
{
    quint32 offset = 0; // of its BOF in the stream
    quint32 rows = 0;
    quint16 columns = 0;
    bool sized = false;
    bool stated = false; // by its DIMENSIONS
    bool celled = false; // a cell's record came
    // One past the last row and column that a record holding a value names.
    quint32 valueRows = 0;
    quint32 valueColumns = 0;
    QByteArray name;   // as the file holds it
    int nameWidth = 1; // bytes a character; 0 for the workbook's code page
};

// A record holding a value at the row and column its body begins with,
// and the cells after it, widens what the sheet's values reach.
void xlsNoteValue(XlsSheetSize &s, QByteArrayView body, quint32 cells = 1)
{
    if (body.size() < 4 || cells == 0)
        return;
    s.valueRows = std::max<quint32>(s.valueRows, quint32(XlsU16(body, 0)) + 1);
    s.valueColumns = std::max<quint32>(s.valueColumns, quint32(XlsU16(body, 2)) + cells);
}

// Whether a value lies outside the size the sheet states, where the
// library refuses a number.
bool xlsValueOutside(const XlsSheetSize &s)
{
    return s.stated && (s.valueRows > s.rows || s.valueColumns > s.columns);
}

qint64 xlsCellsWalked(const std::vector<XlsSheetSize> &sheets)
{
    qint64 cells = 0;
    for (const XlsSheetSize &s : sheets)
        cells += qint64(s.rows) * s.columns;
    return cells;
}

// How a record holds cells: one, a formula's, the text of the formula
// before it, or several in a row (with this many bytes a cell).
enum class XlsCellRecord { None, One, Formula, FormulaText, SeveralOf2, SeveralOf6 };

// The bytes of the records that hold a sheet's cells, which alone buy the
// library's room: a record counts for the cells it states that no record
// of the sheet stated before, so that neither other records nor cells
// stated again buy any.
class XlsCellRecordBytes
{
public:
    void nextSheet()
    {
        for (const quint32 word : m_setWords)
            m_seen[word] = 0;
        m_setWords.clear();
        m_newFormula = false;
    }

    void add(XlsCellRecord kind, QByteArrayView body)
    {
        const qint64 bytes = 4 + body.size();
        // A formula's shared or array form may stand between it and its text.
        if (kind == XlsCellRecord::None)
            return;
        if (kind == XlsCellRecord::FormulaText) {
            if (m_newFormula)
                m_total += bytes;
            m_newFormula = false;
            return;
        }
        m_newFormula = false;
        if (body.size() < 4)
            return;
        const quint16 row = XlsU16(body, 0);
        const quint32 column = XlsU16(body, 2);
        if (kind == XlsCellRecord::One || kind == XlsCellRecord::Formula) {
            const bool fresh = firstTime(row, column);
            if (fresh)
                m_total += bytes;
            m_newFormula = fresh && kind == XlsCellRecord::Formula;
            return;
        }
        // Row, first column, the cells, last column.
        const qint64 cells = (body.size() - 6) / (kind == XlsCellRecord::SeveralOf2 ? 2 : 6);
        qint64 fresh = 0;
        for (qint64 i = 0; i < cells; ++i)
            fresh += firstTime(row, column + quint32(i)) ? 1 : 0;
        if (fresh > 0)
            m_total += bytes * fresh / cells;
    }

    qint64 total() const { return m_total; }

private:
    // Whether the cell is one of a sheet's (65,536 x 256) not stated before.
    bool firstTime(quint16 row, quint32 column)
    {
        if (column >= 256)
            return false;
        if (m_seen.empty())
            m_seen.assign(std::size_t(65536) * 256 / 64, 0);
        const quint32 cell = quint32(row) << 8 | column;
        quint64 &word = m_seen[cell / 64];
        const quint64 bit = quint64(1) << (cell % 64);
        if (word & bit)
            return false;
        if (word == 0)
            m_setWords.push_back(cell / 64);
        word |= bit;
        return true;
    }

    std::vector<quint64> m_seen;     // made at the first cell
    std::vector<quint32> m_setWords; // of m_seen, cleared for the next sheet
    bool m_newFormula = false;       // its text record counts too
    qint64 m_total = 0;
};

// The flags byte of a text and its optional run count and extension
// length, as the library reads them at `at`.
struct XlsTextStart
{
    qint64 header = 0; // bytes from the flags to the characters
    int width = 1;     // bytes per character
    quint32 skip = 0;  // bytes behind the characters: formatting runs, extension
};

bool xlsTextStart(QByteArrayView body, qint64 at, XlsTextStart *t)
{
    if (at >= body.size())
        return false;
    const uchar mask = uchar(body[at]);
    qint64 p = at + 1;
    quint32 runs = 0;
    quint32 extension = 0;
    if (mask & 0x08) {
        if (p + 2 > body.size())
            return false;
        runs = XlsU16(body, p);
        p += 2;
    }
    if (mask & 0x04) {
        if (p + 4 > body.size())
            return false;
        extension = XlsU32(body, p);
        p += 4;
    }
    t->header = p - at;
    t->width = (mask & 0x01) ? 2 : 1;
    t->skip = extension + runs * 4; // 32 bits, as the library adds them
    return true;
}

// A text of `characters` whose flags stand at `at` lies wholly in body.
bool xlsTextFits(QByteArrayView body, qint64 at, qint64 characters)
{
    XlsTextStart t;
    return xlsTextStart(body, at, &t) && at + t.header + characters * t.width <= body.size();
}

// The shared string table across its CONTINUE records, followed as the
// library follows it: where a text is split, how much of it each record
// holds, and what it skips behind each text.
class XlsSharedStrings
{
public:
    bool read(QByteArrayView body)
    {
        const qint64 size = body.size();
        qint64 p = 0;
        if (!m_started) {
            if (size < 8)
                return false;
            m_count = XlsU32(body, 4);
            if (m_count > kXlsStringLimit)
                return false;
            m_memory += kXlsSharedStringMemory * m_count;
            m_started = true;
            p = 8;
        } else if (m_splitLength > 0) {
            // The rest of a split text: a flags byte, then its characters.
            if (size < 1)
                return false;
            const int width = (uchar(body[0]) & 0x01) ? 2 : 1;
            p = 1 + qint64(m_splitLength - m_splitDone) * width;
            if (p > size)
                return false;
            p += m_skip;
            m_skip = quint32(p >= size ? p - size : 0);
            m_nextSkip = 0;
            m_splitLength = 0;
            m_splitDone = 0;
            ++m_index;
        }
        for (; m_index < m_count; ++m_index) {
            if (p >= size)
                return true;
            p += m_nextSkip;
            if (p + 2 > size)
                return false;
            const quint32 length = XlsU16(body, p);
            p += 2;
            XlsTextStart t;
            if (!xlsTextStart(body, p, &t))
                return false;
            m_memory += xlsTextMemory(2 * qint64(length));
            p += t.header;
            m_skip = t.skip;
            m_nextSkip = 0;
            m_splitDone = 0;
            m_splitLength = length;
            const qint64 required = qint64(length) * t.width;
            const qint64 available = size - p;
            if (required > available) {
                // Continued in the next record; a character is never cut.
                if (available % t.width != 0)
                    return false;
                m_splitDone = quint32(available / t.width);
                return true;
            }
            if (length == 0)
                return false;
            p += required + m_skip;
            m_nextSkip = quint32(p >= size ? p - size : 0);
            m_skip = 0;
            m_splitLength = 0;
        }
        return true;
    }

    // What the library keeps of the strings read so far.
    qint64 memory() const { return m_memory; }

private:
    bool m_started = false;
    quint32 m_count = 0;
    quint32 m_index = 0;
    quint32 m_splitLength = 0; // characters of the text split at the record's end
    quint32 m_splitDone = 0;   // of them in the records read so far
    quint32 m_skip = 0;
    quint32 m_nextSkip = 0;
    qint64 m_memory = 0;
};

// A text of the record at `at` as the library converts it: one byte a
// character, or UTF-16.
QString xlsText(QByteArrayView body, qint64 at, qint64 characters, int width)
{
    if (width == 1)
        return QString::fromLatin1(body.sliced(at, characters));
    QString text;
    for (qint64 i = 0; i < characters; ++i)
        text += QChar(XlsU16(body, at + 2 * i));
    return text;
}

// The cells against the records that hold them, then all the library
// would keep against its limit.
XlsCheck xlsVerdict(qint64 cells, qint64 cellRecordBytes, qint64 libraryBytes)
{
    XlsVerdict verdict = XlsVerdict::Sound;
    if (cells > XlsCellBudget(cellRecordBytes))
        verdict = XlsVerdict::TooManyCells;
    else if (libraryBytes > kXlsLibraryMemoryLimit)
        verdict = XlsVerdict::TooLarge;
    return {verdict, cells, cellRecordBytes, libraryBytes};
}

// The values gathered beside the library count as they grow, not once all
// are: past the limit they are let go, and the rest of the file is read
// only to tell why the workbook is refused, what they would take counted on.
class XlsValuesCount
{
public:
    // besides: what the library would keep besides the values, asked when
    // they have grown.
    template <typename Besides> void update(XlsCellValues &values, const Besides &besides)
    {
        const qint64 now = values.memory();
        if (now == m_counted)
            return;
        m_counted = now;
        if (const qint64 bytes = besides() + now; bytes > kXlsLibraryMemoryLimit) {
            values.stopKeeping();
            m_pastLimit = bytes;
        }
    }
    // What would be kept, once the values were let go; 0 before.
    qint64 pastLimit() const { return m_pastLimit; }

private:
    qint64 m_counted = 0; // what the values took when last counted
    qint64 m_pastLimit = 0;
};

// A sheet holding a value outside the size it states, which the library
// refuses for a number there: damaged, whatever else it holds.
XlsCheck xlsOutside(const XlsSheetSize &s, const QString &name)
{
    XlsCheck check{XlsVerdict::ValueOutsideSheet};
    check.sheet = name;
    check.sheetRows = s.rows;
    check.sheetColumns = s.columns;
    return check;
}

// The cells the library would show as dates and, when there are any or it
// would write a date out of range, both bytes of each style record's type
// (by its place in the stream).
XlsCheck xlsDates(XlsCheck check, XlsDatePlaces &places, bool farOff, const std::vector<qint64> &styleRecords)
{
    if (places.any() || farOff)
        for (const qint64 at : styleRecords) {
            check.styleTypeBytes.push_back(at);
            check.styleTypeBytes.push_back(at + 1);
        }
    check.dates = places.take();
    return check;
}

// The record stream of an Excel 5 to 2003 workbook, as the library parses
// it in its first pass; then the room it makes for each sheet.
class XlsWorkbookStream
{
public:
    // compoundMemory: what the library keeps of the compound file.
    XlsWorkbookStream(bool miniStream, qint64 compoundMemory)
        : m_mini(miniStream)
        , m_memory(compoundMemory)
    {}

    XlsCheck check(QByteArrayView stream)
    {
        qint64 at = 0;
        while (at + 4 <= stream.size()) {
            const quint16 type = XlsU16(stream, at);
            const qint64 length = XlsU16(stream, at + 2);
            if (!m_mini && type == 0 && length == 0)
                break; // the library's other end of the stream
            if (length > (m_mini ? kXlsMiniRecordLimit - 1 : kXlsRecordBuffer))
                return {XlsVerdict::Damaged};
            if (at + 4 + length > stream.size()) {
                if (m_mini)
                    return {XlsVerdict::Damaged};
                break;
            }
            std::memcpy(m_buffer.data(), stream.data() + at + 4, std::size_t(length));
            if (!record(type, stream.sliced(at + 4, length), quint32(at)))
                return faultCheck();
            if (m_active >= 0)
                m_cellBytes.add(cellRecord(type), stream.sliced(at + 4, length));
            m_valuesCount.update(
                m_values, [this] { return m_memory + kXlsCellMemory * m_allocated + m_strings.memory(); });
            at += 4 + length;
        }
        return finish();
    }

private:
    bool fail(XlsVerdict verdict)
    {
        m_fault = verdict;
        return false;
    }

    XlsCheck faultCheck() const
    {
        XlsCheck check{m_fault};
        check.sheet = m_faultSheet;
        return check;
    }

    bool record(quint16 type, QByteArrayView body, quint32 offset)
    {
        if (type == kXlsContinue) {
            if (m_previous == kXlsString)
                return m_valueRecords.continued(body) || fail(XlsVerdict::Damaged);
            return m_previous != kXlsSst || m_strings.read(body) || fail(XlsVerdict::Damaged);
        }
        m_previous = type;
        // A cell, or a sheet's end, ends the wait for a formula's text.
        const XlsCellRecord kind = cellRecord(type);
        if (kind != XlsCellRecord::None && m_active >= 0 && m_bof == 1)
            m_sheets[std::size_t(m_active)].celled = true;
        if (!m_valueRecords.next(type == kXlsBof || type == kXlsEof ||
                                 (kind != XlsCellRecord::None && kind != XlsCellRecord::FormulaText)))
            return fail(XlsVerdict::Damaged);
        if (m_bof != 1) {
            if (type != kXlsBof || body.size() < 4)
                return fail(m_bof < 0 ? XlsVerdict::NoWorkbook : XlsVerdict::Damaged);
            if (m_bof < 0) {
                const quint16 version = XlsU16(body, 0);
                if (version != 0x0500 && version != 0x0600)
                    return fail(XlsVerdict::NoWorkbook);
                m_excel8 = version == 0x0600;
                m_valueRecords.setVersion(m_excel8 ? 8 : 5);
            } else {
                const auto it = std::find_if(m_sheets.begin(), m_sheets.end(),
                                             [&](const XlsSheetSize &s) { return s.offset == offset; });
                m_active = it == m_sheets.end() ? -1 : int(it - m_sheets.begin());
                m_cellBytes.nextSheet();
                m_places.nextSheet();
                m_valueRecords.setSheet(m_active);
            }
            m_bof = 1;
            return true;
        }
        switch (type) {
        case kXlsEof:
            m_bof = 0;
            return true;
        case kXlsSst:
            return m_strings.read(body) || fail(XlsVerdict::Damaged);
        case kXlsCodePage:
            if (body.size() < 2)
                return fail(XlsVerdict::Damaged);
            m_valueRecords.setCodePage(XlsU16(body, 0));
            return true;
        case kXlsFormula:
            noteValue(body);
            return m_valueRecords.formula(body, m_dates.kind(m_valueRecords.formulaStyle(body)),
                                          m_dates.date1904()) ||
                   fail(XlsVerdict::Damaged);
        case kXlsString:
            return m_valueRecords.formulaText(body) || fail(XlsVerdict::Damaged);
        case kXlsRString:
            noteValue(body);
            return m_valueRecords.richText(body) || fail(XlsVerdict::Damaged);
        case kXlsDateMode:
            if (body.size() < 2)
                return fail(XlsVerdict::Damaged);
            m_dates.setDate1904(XlsU16(body, 0) != 0);
            return true;
        case kXlsFilePass:
            return fail(XlsVerdict::Protected);
        case kXlsSheet:
            return sheet(body) || fail(XlsVerdict::Damaged);
        case kXlsDimension:
            return dimension(body);
        case kXlsFormat:
            return format(body) || fail(XlsVerdict::Damaged);
        case kXlsXf:
            m_styleRecords.push_back(offset);
            return (body.size() >= 4 && m_dates.addStyle(XlsU16(body, 2))) || fail(XlsVerdict::Damaged);
        case kXlsNumber:
        case kXlsBoolErr:
        case kXlsRk:
        case kXlsMulRk:
        case kXlsLabel:
            return cell(type, body) || fail(XlsVerdict::Damaged);
        case kXlsLabelSst:
            return !m_excel8 || cell(type, body) || fail(XlsVerdict::Damaged);
        default:
            return true;
        }
    }

    XlsCellRecord cellRecord(quint16 type) const
    {
        switch (type) {
        case kXlsNumber:
        case kXlsLabel:
        case kXlsBoolErr:
        case kXlsRk:
        case kXlsBlank:
        case kXlsRString:
            return XlsCellRecord::One;
        case kXlsLabelSst:
            return m_excel8 ? XlsCellRecord::One : XlsCellRecord::None;
        case kXlsFormula:
            return XlsCellRecord::Formula;
        case kXlsString:
            return XlsCellRecord::FormulaText;
        case kXlsMulRk:
            return XlsCellRecord::SeveralOf6;
        case kXlsMulBlank:
            return XlsCellRecord::SeveralOf2;
        default:
            return XlsCellRecord::None;
        }
    }

    bool sheet(QByteArrayView body)
    {
        if (body.size() < 7 || m_sheets.size() >= kXlsSheetLimit)
            return false;
        const qint64 characters = uchar(body[6]);
        if (characters == 0)
            return false;
        if (m_excel8 && body.size() < 8)
            return false;
        const qint64 end = m_excel8 ? 8 + characters * (body[7] == 0 ? 1 : 2) : 7 + characters;
        if (end > body.size())
            return false;
        XlsSheetSize s;
        s.offset = XlsU32(body, 0);
        s.nameWidth = m_excel8 ? (body[7] == 0 ? 1 : 2) : 0;
        s.name = body.sliced(m_excel8 ? 8 : 7, end - (m_excel8 ? 8 : 7)).toByteArray();
        m_sheets.push_back(std::move(s));
        m_memory += kXlsSheetMemory + xlsTextMemory(m_excel8 ? 2 * characters : characters);
        return true;
    }

    bool dimension(QByteArrayView body)
    {
        if (body.size() < (m_excel8 ? 12 : 8))
            return fail(XlsVerdict::Damaged);
        const quint32 rows = m_excel8 ? XlsU32(body, 4) : XlsU16(body, 2);
        const quint16 columns = m_excel8 ? XlsU16(body, 10) : XlsU16(body, 6);
        if (!xlsWithinFormat(rows, columns))
            return fail(XlsVerdict::Damaged);
        if (m_active >= 0) {
            XlsSheetSize &s = m_sheets[std::size_t(m_active)];
            // The library makes the sheet's room anew, the cells before it
            // lost: the sheet would read empty.
            if (s.celled) {
                m_faultSheet = sheetName(s);
                return fail(XlsVerdict::SizeAfterCells);
            }
            s.rows = rows;
            s.columns = columns;
            s.sized = true;
            s.stated = true;
            m_allocated += qint64(rows) * columns;
            m_memory += kXlsBlockMemory; // each room a block of its own, however small
        }
        return true;
    }

    bool format(QByteArrayView body)
    {
        if (!m_excel8) {
            if (body.size() < 3 || 3 + uchar(body[2]) > body.size())
                return false;
            // The library takes the length from the text's first byte and
            // reads on in its record buffer, stale bytes and all.
            const QByteArrayView buffer(m_buffer);
            m_dates.addFormat(XlsU16(body, 0), xlsText(buffer, 3, uchar(buffer[3]), 1));
            return true;
        }
        if (body.size() < 4)
            return false;
        const quint16 characters = XlsU16(body, 2);
        XlsTextStart t;
        if (characters == 0 || !xlsTextFits(body, 4, characters) || !xlsTextStart(body, 4, &t))
            return false;
        m_dates.addFormat(XlsU16(body, 0), xlsText(body, 4 + t.header, characters, t.width));
        return true;
    }

    // A record of the active sheet holding a value in its cell and the
    // cells after it.
    void noteValue(QByteArrayView body, quint32 cells = 1)
    {
        if (m_active >= 0)
            xlsNoteValue(m_sheets[std::size_t(m_active)], body, cells);
    }

    // A number in the cell at the record's row and column (plus next),
    // shown as its style says.
    void place(QByteArrayView body, quint32 next, std::optional<quint16> style)
    {
        m_places.add(m_active, XlsU16(body, 0), XlsU16(body, 2) + next,
                     style ? m_dates.kind(*style) : XlsDateKind::None, m_dates.date1904());
    }

    bool cell(quint16 type, QByteArrayView body)
    {
        if (body.size() < 4)
            return false;
        switch (type) {
        case kXlsNumber: {
            if (body.size() < 14)
                return false;
            double value = 0;
            std::memcpy(&value, body.data() + 6, sizeof value);
            m_dates.addNumber(XlsU16(body, 4), value);
            place(body, 0, XlsU16(body, 4));
            m_valueRecords.restated(body);
            break;
        }
        case kXlsBoolErr:
            if (body.size() < 7)
                return false;
            place(body, 0, std::nullopt);
            // The library gives an error as 1; the sheet shows no value.
            if (body.size() >= 8 && body[7] != 0)
                m_valueRecords.error(body);
            else
                m_valueRecords.restated(body);
            break;
        case kXlsRk:
            if (body.size() < 10)
                return false;
            m_dates.addRk(XlsU16(body, 4), XlsU32(body, 6));
            place(body, 0, XlsU16(body, 4));
            m_valueRecords.restated(body);
            break;
        case kXlsMulRk: {
            int cells = 0;
            for (qint64 at = 4; at + 6 < body.size(); at += 6) {
                m_dates.addRk(XlsU16(body, at), XlsU32(body, at + 2));
                place(body, quint32(at - 4) / 6, XlsU16(body, at));
                ++cells;
            }
            m_valueRecords.restated(body, cells);
            noteValue(body, quint32(cells));
            break;
        }
        case kXlsLabelSst:
            if (body.size() < 10)
                return false;
            m_valueRecords.restated(body);
            break;
        case kXlsLabel: {
            if (body.size() < 8)
                return false;
            const quint16 characters = XlsU16(body, 6);
            if (characters == 0)
                return false;
            if (m_excel8 ? !xlsTextFits(body, 8, characters) : 8 + characters > body.size())
                return false;
            // Kept for every LABEL, one stating its cell again included.
            m_memory += xlsTextMemory(m_excel8 ? 2 * qint64(characters) : characters);
            m_valueRecords.restated(body);
            break;
        }
        default:
            break;
        }
        if (type != kXlsMulRk)
            noteValue(body);
        // A sheet without DIMENSIONS is as large as its cells reach.
        if (m_active >= 0 && !m_sheets[std::size_t(m_active)].sized) {
            XlsSheetSize &s = m_sheets[std::size_t(m_active)];
            s.rows = std::max<quint32>(s.rows, XlsU16(body, 0));
            s.columns = std::max(s.columns, XlsU16(body, 2));
        }
        return true;
    }

    XlsCheck finish()
    {
        if (!m_valueRecords.finish())
            return {XlsVerdict::Damaged};
        for (const XlsSheetSize &s : m_sheets)
            if (xlsValueOutside(s))
                return xlsOutside(s, sheetName(s));
        // After the stream the library sizes each sheet still without
        // DIMENSIONS and makes room again for the sheet last selected.
        for (XlsSheetSize &s : m_sheets) {
            if (s.sized)
                continue;
            s.rows += 1;
            s.columns = quint16(s.columns + 1);
            s.sized = true;
            if (m_active < 0 || !xlsWithinFormat(s.rows, s.columns) || s.columns == 0)
                return {XlsVerdict::Damaged};
            const XlsSheetSize &active = m_sheets[std::size_t(m_active)];
            m_allocated += qint64(active.rows) * active.columns;
            m_memory += kXlsBlockMemory;
        }
        const qint64 cells = std::max(m_allocated, xlsCellsWalked(m_sheets));
        m_values.finish();
        XlsCheck check =
            xlsVerdict(cells, m_cellBytes.total(),
                       std::max(m_valuesCount.pastLimit(),
                                m_memory + kXlsCellMemory * cells + m_strings.memory() +
                                    kXlsBlockMemory * m_dates.datedNumbers() + m_values.memory()));
        check.values = std::move(m_values);
        return xlsDates(std::move(check), m_places, m_dates.farOff(), m_styleRecords);
    }

    QString sheetName(const XlsSheetSize &s)
    {
        if (s.nameWidth == 0)
            return m_valueRecords.codePageText(s.name);
        return xlsText(s.name, 0, s.name.size() / s.nameWidth, s.nameWidth);
    }

    const bool m_mini;
    XlsVerdict m_fault = XlsVerdict::Damaged;
    QString m_faultSheet; // SizeAfterCells: the sheet
    int m_bof = -1; // -1 before the first BOF, 0 between sub-streams, 1 inside one
    bool m_excel8 = false;
    quint16 m_previous = 0;
    XlsSharedStrings m_strings;
    std::vector<XlsSheetSize> m_sheets;
    int m_active = -1;
    XlsDateCells m_dates{true};
    XlsDatePlaces m_places;
    XlsCellValues m_values;
    XlsValueRecords m_valueRecords{m_values, 8};
    std::vector<qint64> m_styleRecords;                       // where each style record stands in the stream
    QByteArray m_buffer = QByteArray(kXlsRecordBuffer, '\0'); // the library's record buffer
    qint64 m_allocated = 0;
    XlsCellRecordBytes m_cellBytes;
    qint64 m_memory; // kept besides the cells themselves, shared strings and dates
    XlsValuesCount m_valuesCount;
};

// An Excel 2 to 4 file: one sheet, records straight from the file, read
// up to its EOF record as the library reads them.
class XlsLegacyStream
{
public:
    explicit XlsLegacyStream(const QByteArray &file) : m_file(file) {}

    XlsCheck check()
    {
        if (m_file.size() < 4)
            return {XlsVerdict::NoWorkbook};
        switch (XlsU16(m_file, 0)) {
        case kXlsBof2:
            m_version = 2;
            break;
        case kXlsBof3:
            m_version = 3;
            break;
        case kXlsBof4:
            m_version = 4;
            break;
        default:
            return {XlsVerdict::NoWorkbook};
        }
        qint64 at = 4 + XlsU16(m_file, 2);
        XlsCellRecordBytes cellBytes;
        m_valueRecords.setVersion(m_version);
        m_valueRecords.setSheet(0);
        for (;;) {
            if (at + 4 > m_file.size())
                return {XlsVerdict::Damaged};
            const quint16 type = XlsU16(m_file, at);
            const qint64 length = XlsU16(m_file, at + 2);
            if (type == kXlsSheetsOffset)
                return {XlsVerdict::NoWorkbook};
            if (type == kXlsEof)
                break;
            if (type == kXlsFilePass)
                return {XlsVerdict::Protected};
            const XlsCellRecord kind = cellRecord(type);
            if (!m_valueRecords.next(kind != XlsCellRecord::None && kind != XlsCellRecord::FormulaText))
                return {XlsVerdict::Damaged};
            if (kind == XlsCellRecord::Formula || kind == XlsCellRecord::FormulaText) {
                if (length > kXlsRecordBuffer || at + 4 + length > m_file.size() ||
                    !formulaRecord(kind, QByteArrayView(m_file).sliced(at + 4, length)))
                    return {XlsVerdict::Damaged};
            }
            if (readsBody(type)) {
                if (length > kXlsRecordBuffer || at + 4 + length > m_file.size())
                    return {XlsVerdict::Damaged};
                if (isCell(type) && !m_sized && !sizeFromCells(at))
                    return {XlsVerdict::Damaged};
                if (!record(type, QByteArrayView(m_file).sliced(at + 4, length)))
                    return {m_fault};
                if (type == xfType())
                    m_styleRecords.push_back(at);
            }
            // A record cut off by the file's end holds no cell.
            if (at + 4 + length <= m_file.size())
                cellBytes.add(cellRecord(type), QByteArrayView(m_file).sliced(at + 4, length));
            m_valuesCount.update(m_values, [this] { return m_memory + kXlsCellMemory * m_allocated; });
            at += 4 + length;
        }
        if (!m_valueRecords.finish())
            return {XlsVerdict::Damaged};
        m_extent.rows = m_rows;
        m_extent.columns = m_columns;
        // The library names the one sheet of such a file so.
        if (xlsValueOutside(m_extent))
            return xlsOutside(m_extent, QStringLiteral("Worksheet"));
        const qint64 cells = std::max(m_allocated, qint64(m_rows) * m_columns);
        m_values.finish();
        XlsCheck check =
            xlsVerdict(cells, cellBytes.total(),
                       std::max(m_valuesCount.pastLimit(), m_memory + kXlsCellMemory * cells +
                                                               kXlsBlockMemory * m_dates.datedNumbers() +
                                                               m_values.memory()));
        check.values = std::move(m_values);
        return xlsDates(std::move(check), m_places, m_dates.farOff(), m_styleRecords);
    }

private:
    bool formulaRecord(XlsCellRecord kind, QByteArrayView body)
    {
        if (kind == XlsCellRecord::FormulaText)
            return m_valueRecords.formulaText(body);
        xlsNoteValue(m_extent, body);
        return m_valueRecords.formula(body, m_dates.kind(m_valueRecords.formulaStyle(body)),
                                      m_dates.date1904());
    }

    XlsCellRecord cellRecord(quint16 type) const
    {
        if (isCell(type))
            return XlsCellRecord::One;
        if (m_version == 2) {
            switch (type) {
            case kXlsBlank2:
                return XlsCellRecord::One;
            case kXlsFormula:
                return XlsCellRecord::Formula;
            case kXlsString2:
                return XlsCellRecord::FormulaText;
            default:
                return XlsCellRecord::None;
            }
        }
        switch (type) {
        case kXlsBlank:
            return XlsCellRecord::One;
        case kXlsFormula3:
            return m_version == 3 ? XlsCellRecord::Formula : XlsCellRecord::None;
        case kXlsFormula4:
            return m_version == 4 ? XlsCellRecord::Formula : XlsCellRecord::None;
        case kXlsString:
            return XlsCellRecord::FormulaText;
        default:
            return XlsCellRecord::None;
        }
    }

    bool isCell(quint16 type) const
    {
        if (m_version == 2)
            return type == kXlsInteger2 || type == kXlsNumber2 || type == kXlsBoolErr2 || type == kXlsLabel2;
        return type == kXlsNumber || type == kXlsBoolErr || type == kXlsRk || type == kXlsLabel;
    }

    bool readsBody(quint16 type) const
    {
        return isCell(type) || type == kXlsCodePage || type == kXlsDateMode || type == formatType() ||
               type == xfType() || type == dimensionType();
    }

    quint16 formatType() const { return m_version == 4 ? kXlsFormat : kXlsFormat2; }
    quint16 xfType() const { return m_version == 2 ? kXlsXf2 : m_version == 3 ? kXlsXf3 : kXlsXf4; }
    quint16 dimensionType() const { return m_version == 2 ? kXlsDimension2 : kXlsDimension; }

    bool record(quint16 type, QByteArrayView body)
    {
        const qint64 size = body.size();
        bool fits = true;
        if (type == kXlsCodePage || type == kXlsDateMode) {
            fits = size >= 2;
            if (fits && type == kXlsDateMode)
                m_dates.setDate1904(XlsU16(body, 0) != 0);
            else if (fits)
                m_valueRecords.setCodePage(XlsU16(body, 0));
        } else if (type == formatType()) {
            // Formats are numbered in their order.
            const int at = m_version == 4 ? 2 : 0;
            fits = size > at && at + 1 + uchar(body[at]) <= size;
            if (fits)
                m_dates.addFormat(m_formats, xlsText(body, at + 1, uchar(body[at]), 1));
            ++m_formats;
        } else if (type == xfType()) {
            fits = size >= 3 && m_dates.addStyle(m_version == 2 ? uchar(body[2]) & 0x3F : uchar(body[1]));
        } else if (type == dimensionType()) {
            // Each one adds a sheet and makes the first one's room anew.
            fits = size >= 8 && ++m_sheets <= kXlsSheetLimit && xlsWithinFormat(XlsU16(body, 2), XlsU16(body, 6));
            if (fits) {
                m_rows = XlsU16(body, 2);
                m_columns = XlsU16(body, 6);
                m_extent.stated = true;
                m_allocated += qint64(m_rows) * m_columns;
                m_memory += kXlsBlockMemory; // each room a block of its own, however small
                m_sized = true;
            }
        } else if (type == kXlsInteger2) {
            fits = size >= 9;
            if (fits)
                place(body, uchar(body[4]) & 0x3F);
        } else if (type == kXlsNumber2 || type == kXlsNumber) {
            const bool excel2 = type == kXlsNumber2;
            fits = size >= (excel2 ? 15 : 14);
            if (fits) {
                double value = 0;
                std::memcpy(&value, body.data() + (excel2 ? 7 : 6), sizeof value);
                const quint16 style = excel2 ? uchar(body[4]) & 0x3F : XlsU16(body, 4);
                m_dates.addNumber(style, value);
                place(body, style);
            }
        } else if (type == kXlsBoolErr2 || type == kXlsBoolErr) {
            fits = size >= (type == kXlsBoolErr2 ? 8 : 7);
            if (fits)
                place(body, std::nullopt);
        } else if (type == kXlsRk) {
            fits = size >= 10;
            if (fits) {
                m_dates.addRk(XlsU16(body, 4), XlsU32(body, 6));
                place(body, XlsU16(body, 4));
            }
        } else if (type == kXlsLabel2) {
            fits = size >= 8 && 8 + uchar(body[7]) <= size;
            if (fits)
                m_memory += xlsTextMemory(uchar(body[7]));
        } else if (type == kXlsLabel) {
            fits = size >= 8 && 8 + qint64(XlsU16(body, 6)) <= size;
            if (fits)
                m_memory += xlsTextMemory(XlsU16(body, 6));
        }
        if (!fits) {
            m_fault = XlsVerdict::Damaged;
            return false;
        }
        if (isCell(type)) {
            xlsNoteValue(m_extent, body);
            // The library gives an error as 1; the sheet shows no value.
            const qint64 error = type == kXlsBoolErr2 ? 8 : 7;
            if ((type == kXlsBoolErr2 || type == kXlsBoolErr) && size > error && body[error] != 0)
                m_valueRecords.error(body);
            else
                m_valueRecords.restated(body);
        }
        return true;
    }

    // A number in the record's cell, which the library puts in its first
    // sheet whatever DIMENSIONS follow.
    void place(QByteArrayView body, std::optional<quint16> style)
    {
        m_places.add(0, XlsU16(body, 0), XlsU16(body, 2), style ? m_dates.kind(*style) : XlsDateKind::None,
                     m_dates.date1904());
    }

    // The library's own pass for a sheet without DIMENSIONS: from the first
    // cell to the EOF record, as far as the cells reach.
    bool sizeFromCells(qint64 at)
    {
        quint32 rows = 0;
        quint16 columns = 0;
        for (;;) {
            if (at + 4 > m_file.size())
                return false;
            const quint16 type = XlsU16(m_file, at);
            const qint64 length = XlsU16(m_file, at + 2);
            if (type == kXlsEof)
                break;
            if (isCell(type)) {
                if (length > kXlsRecordBuffer || at + 4 + length > m_file.size())
                    return false;
                if (length >= 4) {
                    rows = std::max<quint32>(rows, XlsU16(m_file, at + 4));
                    columns = std::max(columns, XlsU16(m_file, at + 6));
                }
            }
            at += 4 + length;
        }
        m_rows = rows + 1;
        m_columns = quint16(columns + 1);
        if (!xlsWithinFormat(m_rows, m_columns) || m_columns == 0)
            return false;
        m_allocated += qint64(m_rows) * m_columns;
        m_memory += kXlsBlockMemory;
        m_sized = true;
        ++m_sheets;
        return true;
    }

    const QByteArray &m_file;
    int m_version = 0;
    XlsVerdict m_fault = XlsVerdict::Damaged;
    bool m_sized = false;
    quint32 m_rows = 0;
    quint16 m_columns = 0;
    std::size_t m_sheets = 0;
    quint16 m_formats = 0;
    XlsDateCells m_dates{false};
    XlsDatePlaces m_places;
    XlsCellValues m_values;
    XlsValueRecords m_valueRecords{m_values, 2};
    std::vector<qint64> m_styleRecords; // where each style record stands in the file
    qint64 m_allocated = 0;
    qint64 m_memory = 0; // kept besides the cells themselves and dates
    XlsValuesCount m_valuesCount;
    XlsSheetSize m_extent;     // whether DIMENSIONS state the size, and what the values reach
};

} // namespace

qint64 XlsCellBudget(qint64 cellRecordBytes)
{
    return std::max<qint64>(qint64(1) << 22, 8 * cellRecordBytes);
}

XlsCheck CheckXlsBytes(const QByteArray &file)
{
    static const QByteArray signature = QByteArray::fromHex("D0CF11E0A1B11AE1");
    // The library reads a file too short for the header, or without its
    // signature, as an Excel 2 to 4 record stream.
    if (file.size() < 512 || !file.startsWith(signature))
        return XlsLegacyStream(file).check();
    QByteArray stream;
    bool mini = false;
    qint64 compoundMemory = 0;
    XlsStreamPlace place;
    const XlsVerdict found = ReadXlsWorkbookStream(file, &stream, &mini, &compoundMemory, &place);
    if (found != XlsVerdict::Sound)
        return {found};
    XlsCheck check = XlsWorkbookStream(mini, compoundMemory).check(stream);
    for (qint64 &at : check.styleTypeBytes)
        at = place.fileOffset(at);
    return check;
}

bool XlsFileMayBeOpened(const QString &path, QString *why, XlsDatedCells *dates, QByteArray *withoutStyles,
                        XlsCellValues *values)
{
    QFile in(path);
    // A file that cannot be opened the library reports as such.
    if (!in.open(QIODevice::ReadOnly))
        return true;
    QByteArray bytes = in.readAll();
    XlsCheck check =
        in.error() == QFileDevice::NoError ? CheckXlsBytes(bytes) : XlsCheck{XlsVerdict::Damaged};
    if (check.verdict == XlsVerdict::Sound) {
        if (withoutStyles && !check.styleTypeBytes.empty()) {
            for (const qint64 at : check.styleTypeBytes)
                bytes[at] = char(0xFF); // a record type of no Excel version
            *withoutStyles = std::move(bytes);
        }
        if (dates)
            *dates = std::move(check.dates);
        if (values)
            *values = std::move(check.values);
        return true;
    }
    if (!why)
        return false;
    switch (check.verdict) {
    case XlsVerdict::Sound:
        break;
    case XlsVerdict::NoWorkbook:
        *why = TranslateText(QStringLiteral("it is no Excel workbook."), QStringLiteral("den är ingen Excel-arbetsbok."));
        break;
    case XlsVerdict::Damaged:
        *why = TranslateText(QStringLiteral("it is damaged: what it states does not fit the data it holds."),
                             QStringLiteral("den är skadad: det den anger stämmer inte med de data den innehåller."));
        break;
    case XlsVerdict::ValueOutsideSheet:
        *why =
            TranslateText(QStringLiteral("the sheet %1 is damaged: it has a cell outside the %2 rows and %3 "
                                         "columns it states."),
                          QStringLiteral("bladet %1 är skadat: det har en cell utanför de %2 rader och %3 "
                                         "kolumner det anger."))
                .arg(check.sheet)
                .arg(check.sheetRows)
                .arg(check.sheetColumns);
        break;
    case XlsVerdict::SizeAfterCells:
        *why = TranslateText(QStringLiteral("the sheet %1 is damaged: it states its size only after its first "
                                            "cells."),
                             QStringLiteral("bladet %1 är skadat: det anger sin storlek först efter sina första "
                                            "celler."))
                   .arg(check.sheet);
        break;
    case XlsVerdict::Protected:
        *why = TranslateText(QStringLiteral("it is protected by a password."),
                             QStringLiteral("den är skyddad med lösenord."));
        break;
    case XlsVerdict::TooManyCells:
        *why =
            TranslateText(QStringLiteral("its sheets state %1 cells, far more than their records of %2 bytes "
                                         "can hold."),
                          QStringLiteral("dess blad anger %1 celler, långt fler än bladens poster på %2 byte "
                                         "kan rymma."))
                .arg(check.statedCells)
                .arg(check.cellRecordBytes);
        break;
    case XlsVerdict::TooLarge:
        *why = TranslateText(
                   QStringLiteral("its cells and texts would take %1 bytes of memory to read, more than "
                                  "the %2 a workbook may take."),
                   QStringLiteral("dess celler och texter skulle ta %1 byte minne att läsa, mer än de %2 "
                                  "som en arbetsbok får ta."))
                   .arg(check.libraryBytes)
                   .arg(kXlsLibraryMemoryLimit);
        break;
    }
    return false;
}

} // namespace vantix::exchange
