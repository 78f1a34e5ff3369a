/*
 * Holds .xls cell values read from the records beside the library, and converts 8-bit texts the
 * way it does. XlsValueRecords takes a sheet's records in stream order and waits for a formula's
 * STRING and its CONTINUE pieces. It hands the values to XlsCellValues, which appends entries
 * keyed by sheet, row, column and a kind word, and packs their texts into large pieces. A record
 * the library reads appends a given-back entry. finish() sorts the entries and keeps each cell's
 * last one unless it was given back, and SheetCursor then walks one sheet forward. XlsCodePage
 * opens its iconv converter at the first text.
 */
#include "exchange/import_sources/xls_cell_values.h"

#include "exchange/import_sources/xls_bytes.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vantix::exchange {

namespace {

// What a cell's word says: its value is the library's again, or one of these.
enum : quint16 { kGivenBack = 0, kEmpty = 1, kNumber = 2, kText = 3, kBoolean = 4 };

// The sheet goes in bits 32 and up, the row in bits 16 to 31 and the column below them. Cell::key
// shifts this 16 bits further to make room for the kind word. Sheet 1, row 2, column 3 gives
// 0x100020003.
quint64 cellKey(quint64 sheet, quint64 row, quint64 column)
{
    return sheet << 32 | row << 16 | column;
}

} // namespace

// The bitmap has one bit for each of the 65,536 × 256 cells (cell = row << 8 | column, 262,144
// words). A bit is set while this sheet's pass holds a value there, so a cell is given back only
// after a value and only once. Entries are appended, never replaced. Returns true when an entry
// was appended.
bool XlsCellValues::add(int sheet, quint32 row, quint32 column, quint16 kind, quint64 payload)
{
    // A cell outside any sheet's room is never read.
    if (sheet < 0 || row >= 65536 || column >= 256)
        return false;
    if (m_stopped) {
        // Counted, not kept: the refusal tells what the values would take.
        if (kind != kGivenBack)
            ++m_cellCount;
        return false;
    }
    const quint32 cell = row << 8 | column;
    const quint64 bit = quint64(1) << (cell % 64);
    if (kind == kGivenBack) {
        // Only a cell with a value here is given back, once.
        if (m_held.empty() || !(m_held[cell / 64] & bit))
            return false;
        m_held[cell / 64] &= ~bit;
    } else {
        if (m_held.empty())
            m_held.assign(std::size_t(65536) * 256 / 64, 0);
        quint64 &word = m_held[cell / 64];
        if (word == 0)
            m_setWords.push_back(cell / 64);
        word |= bit;
    }
    m_cells.push_back({cellKey(quint64(sheet), row, column) << 16 | kind, payload});
    ++m_cellCount;
    return true;
}

void XlsCellValues::addNumber(int sheet, quint32 row, quint32 column, double value, XlsDateKind date,
                              bool date1904)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // The kind word holds kNumber in its high byte, the date kind in bits 1 and 2 and the 1904
    // flag in bit 0, so a DateTime in 1904 mode is 0x0205.
    add(sheet, row, column, quint16(kNumber << 8 | quint16(date) << 1 | (date1904 ? 1 : 0)), bits);
}

void XlsCellValues::addBoolean(int sheet, quint32 row, quint32 column, bool value)
{
    add(sheet, row, column, quint16(kBoolean << 8), value ? 1 : 0);
}

void XlsCellValues::addText(int sheet, quint32 row, quint32 column, const QString &text)
{
    if (text.isEmpty()) {
        addEmpty(sheet, row, column);
        return;
    }
    // A text goes whole into the last piece when it fits, and opens a new piece otherwise. Say the
    // last piece, index 2, holds 1,048,000 characters: a 1,000-character text needs piece 3, at
    // offset 3 × 1,048,576 = 3,145,728. The payload is that offset shifted left by 32, with the
    // length below it.
    const bool newPiece = m_texts.empty() || m_texts.back().size() + text.size() > kTextPiece;
    const quint64 piece = quint64(m_texts.size()) - (newPiece ? 0 : 1);
    const quint64 at = piece * quint64(kTextPiece) + quint64(newPiece ? 0 : m_texts.back().size());
    const qint64 counted = m_cellCount;
    // The cell goes in first, so characters are stored only for a kept entry. When keeping has
    // stopped, the cell was only counted, so its characters are counted as well and memory() stays
    // true.
    if (!add(sheet, row, column, quint16(kText << 8), at << 32 | quint64(text.size()))) {
        if (m_cellCount != counted)
            m_textCharacters += text.size();
        return;
    }
    if (newPiece) {
        m_texts.emplace_back();
        // Reserving a whole piece keeps later appends to it from reallocating.
        m_texts.back().reserve(std::max(kTextPiece, text.size()));
    }
    m_texts.back() += text;
    m_textCharacters += text.size();
}

void XlsCellValues::addEmpty(int sheet, quint32 row, quint32 column)
{
    add(sheet, row, column, quint16(kEmpty << 8), 0);
}

void XlsCellValues::restated(int sheet, quint32 row, quint32 column)
{
    add(sheet, row, column, kGivenBack, 0);
}

void XlsCellValues::nextSheet()
{
    // Only the words this sheet set are cleared, not the whole 2 MiB map.
    for (const quint32 word : m_setWords)
        m_held[word] = 0;
    m_setWords.clear();
}

void XlsCellValues::finish()
{
    if (m_stopped)
        return;
    // A stable sort on the cell alone keeps each cell's entries in record order, so the last one
    // is its final statement. Take a formula's value followed by a NUMBER record for the same
    // cell: it ends in a given-back entry, so the cell is dropped and the library's value stands.
    std::stable_sort(m_cells.begin(), m_cells.end(),
                     [](const Cell &a, const Cell &b) { return a.key >> 16 < b.key >> 16; });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        const bool last = i + 1 == m_cells.size() || m_cells[i + 1].key >> 16 != m_cells[i].key >> 16;
        if (last && (m_cells[i].key >> 8 & 0xFF) != kGivenBack)
            m_cells[kept++] = m_cells[i];
    }
    m_cells.resize(kept);
    m_cells.shrink_to_fit();
    m_cellCount = qint64(kept);
    m_held = {};
    m_setWords = {};
    // Only the last piece can be far from full.
    if (!m_texts.empty())
        m_texts.back().squeeze();
}

// m_cellCount and m_textCharacters stay, and add() keeps counting, so memory() goes on growing.
void XlsCellValues::stopKeeping()
{
    m_stopped = true;
    m_cells = {};
    m_texts = {};
    m_held = {};
    m_setWords = {};
}

qint64 XlsCellValues::memory() const
{
    // Each entry takes 16 bytes and each character 2. For example, 1,000 cells with 10,000
    // characters make 36,000 bytes.
    return m_cellCount * qint64(sizeof(Cell)) + 2 * m_textCharacters;
}

// finish() must have run first, because the binary searches need entries sorted by cell. They
// bound this sheet between its own row 0, column 0 and the next sheet's.
XlsCellValues::SheetCursor::SheetCursor(const XlsCellValues &values, int sheet)
    : m_values(values)
    , m_sheet(quint64(sheet))
{
    const std::vector<Cell> &cells = values.m_cells;
    auto bound = [&cells](quint64 key) {
        return std::size_t(std::lower_bound(cells.begin(), cells.end(), key,
                                            [](const Cell &c, quint64 k) { return c.key >> 16 < k; }) -
                           cells.begin());
    };
    m_next = bound(cellKey(m_sheet, 0, 0));
    m_end = bound(cellKey(m_sheet + 1, 0, 0));
}

// The cursor only moves forward, so calls must come in row, then column order. Entries passed over
// here are out of reach of nextBefore too.
bool XlsCellValues::SheetCursor::at(int row, int column, XlsCellValue *value)
{
    const quint64 key = cellKey(m_sheet, quint64(row), quint64(column));
    const std::vector<Cell> &cells = m_values.m_cells;
    // Cells the reader's pass does not reach are passed over.
    while (m_next < m_end && cells[m_next].key >> 16 < key)
        ++m_next;
    if (m_next == m_end || cells[m_next].key >> 16 != key)
        return false;
    read(m_next++, value);
    return true;
}

// A negative endRow acts as 0, so nothing is returned.
bool XlsCellValues::SheetCursor::nextBefore(int endRow, int *row, int *column, XlsCellValue *value)
{
    // The key: sheet, row and column, then the kind.
    if (m_next == m_end || (m_values.m_cells[m_next].key >> 32 & 0xFFFF) >= quint64(std::max(endRow, 0)))
        return false;
    const quint64 key = m_values.m_cells[m_next].key;
    *row = int(key >> 32 & 0xFFFF);
    *column = int(key >> 16 & 0xFFFF);
    read(m_next++, value);
    return true;
}

void XlsCellValues::SheetCursor::read(std::size_t at, XlsCellValue *value)
{
    const Cell &cell = m_values.m_cells[at];
    const quint16 kind = quint16(cell.key & 0xFFFF);
    *value = {};
    switch (kind >> 8) {
    case kNumber:
        value->kind = XlsCellValue::Kind::Number;
        value->date = XlsDateKind(kind >> 1 & 3);
        value->date1904 = (kind & 1) != 0;
        std::memcpy(&value->number, &cell.payload, sizeof value->number);
        break;
    case kBoolean:
        value->kind = XlsCellValue::Kind::Boolean;
        value->number = double(cell.payload);
        break;
    case kText: {
        value->kind = XlsCellValue::Kind::Text;
        const qsizetype at = qsizetype(cell.payload >> 32);
        // The view points into a text piece, so it is valid only as long as these values live
        // unchanged. Offset 3,145,800 is piece 3, character 72.
        value->text = QStringView(m_values.m_texts[std::size_t(at / kTextPiece)])
                          .mid(at % kTextPiece, qsizetype(cell.payload & 0xFFFFFFFF));
        break;
    }
    default:
        break;
    }
}

XlsCodePage::~XlsCodePage()
{
    if (m_opened)
        iconv_close(m_convert);
}

// Closing the converter makes the next text() open one for the new page. A page that failed before
// gets another try.
void XlsCodePage::set(quint16 codePage)
{
    if (m_opened)
        iconv_close(m_convert);
    m_opened = false;
    m_unknown = false;
    m_page = codePage;
}

QString XlsCodePage::text(QByteArrayView bytes)
{
    if (m_unknown)
        return QString::fromLatin1(bytes);
    if (!m_opened) {
        // The library's names; it opens no workbook of another code page.
        QByteArray name;
        // Any other page becomes "CP" and its number, such as CP1251 for 1251.
        switch (m_page) {
        case 367:
            name = "ASCII";
            break;
        case 10000:
            name = "MacRoman";
            break;
        case 32769:
            name = "CP1252";
            break;
        default:
            name = "CP" + QByteArray::number(m_page);
            break;
        }
        // Into QString's own characters.
        m_convert = iconv_open(Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? "UTF-16LE" : "UTF-16BE", name.constData());
        m_opened = m_convert != iconv_t(-1);
        m_unknown = !m_opened;
        if (m_unknown)
            return QString::fromLatin1(bytes);
    }
    QString out;
    // There is room for two UTF-16 units per input byte and four more: 10 bytes get 24 characters,
    // or 48 bytes.
    out.resize(bytes.size() * 2 + 4);
    char *in = const_cast<char *>(bytes.data());
    std::size_t inLeft = std::size_t(bytes.size());
    char *to = reinterpret_cast<char *>(out.data());
    std::size_t toLeft = std::size_t(out.size()) * 2;
    // The converter is reused from one text to the next, so its state is reset before each text.
    iconv(m_convert, nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
        if (iconv(m_convert, &in, &inLeft, &to, &toLeft) != std::size_t(-1))
            break;
        // E2BIG means the output is full and the rest of the input is dropped. Any other failure
        // skips one byte.
        if (errno == E2BIG)
            break;
        // A byte the code page does not know shows as the replacement.
        ++in;
        --inLeft;
        if (toLeft >= 2) {
            const char16_t replacement = 0xFFFD;
            std::memcpy(to, &replacement, 2);
            to += 2;
            toLeft -= 2;
        }
    }
    // A converter that holds a character back for what may follow lets it go.
    iconv(m_convert, nullptr, nullptr, &to, &toLeft);
    // The length is the number of 2-byte units written.
    out.truncate(qsizetype((to - reinterpret_cast<char *>(out.data())) / 2));
    return out;
}

void XlsValueRecords::setSheet(int sheet)
{
    m_sheet = sheet;
    // Resets the held-cell map, so this sheet's restatements match only this sheet's values.
    m_values.nextSheet();
}

bool XlsValueRecords::next(bool cellRecord)
{
    // Characters still missing when another record arrives mean the STRING's text was cut short.
    if (m_missing > 0)
        return false;
    // A formula whose text never came shows none.
    if (m_awaiting && cellRecord) {
        m_values.addEmpty(m_sheet, m_row, m_column);
        m_awaiting = false;
    }
    return true;
}

quint16 XlsValueRecords::formulaStyle(QByteArrayView body) const
{
    if (body.size() < 6)
        return 0;
    // Excel 2 keeps the style in the low 6 bits of byte 4, later versions a 16-bit index there. A
    // body that is too short gives 0.
    return m_version == 2 ? uchar(body[4]) & 0x3F : XlsU16(body, 4);
}

bool XlsValueRecords::formula(QByteArrayView body, XlsDateKind date, bool date1904)
{
    // Row, column, the cell's style (3 bytes in Excel 2), then the result.
    const qint64 at = m_version == 2 ? 7 : 6;
    if (body.size() < at + 8)
        return false;
    const quint32 row = XlsU16(body, 0);
    const quint32 column = XlsU16(body, 2);
    m_awaiting = false;
    // A number, or a kind in its first byte and all ones in its last two.
    if (XlsU16(body, at + 6) != 0xFFFF) {
        // A double whose top two bytes are all ones is a NaN, so no number is mistaken for a kind.
        double value = 0;
        std::memcpy(&value, body.data() + at, sizeof value);
        m_values.addNumber(m_sheet, row, column, value, date, date1904);
        return true;
    }
    switch (uchar(body[at])) {
    case 0: // a text, in the STRING record that follows
        m_awaiting = true;
        m_row = row;
        m_column = column;
        return true;
    case 1:
        m_values.addBoolean(m_sheet, row, column, body[at + 2] != 0);
        return true;
    case 2: // an error
    case 3: // an empty text
        m_values.addEmpty(m_sheet, row, column);
        return true;
    // Any other kind marks the record as damaged.
    default:
        return false;
    }
}

bool XlsValueRecords::formulaText(QByteArrayView body)
{
    // A text that follows no formula is no cell's.
    if (!m_awaiting)
        return true;
    m_awaiting = false;
    // A zero length makes an empty cell. Otherwise the flags byte must be present before
    // continued() reads this record's own piece.
    if (m_version == 8) {
        // Its characters, 8 or 16 bits each, may go on in CONTINUE records.
        if (body.size() < 2)
            return false;
        const quint32 length = XlsU16(body, 0);
        if (length == 0) {
            addText({});
            return true;
        }
        if (body.size() < 3)
            return false;
        m_text.clear();
        m_missing = length;
        return continued(body.sliced(2));
    }
    // Excel 2 gives a one-byte length, Excel 3 to 5 a two-byte one, and the bytes go through the
    // code page.
    const qint64 at = m_version == 2 ? 1 : 2;
    if (body.size() < at)
        return false;
    const qint64 length = m_version == 2 ? uchar(body[0]) : XlsU16(body, 0);
    if (at + length > body.size())
        return false;
    addText(m_codePage.text(body.sliced(at, length)));
    return true;
}

bool XlsValueRecords::continued(QByteArrayView body)
{
    // With no text awaited, a CONTINUE belongs to another record and is passed over.
    if (m_missing == 0)
        return true;
    // The flags of this piece, then as many characters as it holds.
    if (body.isEmpty())
        return false;
    // Each piece has its own flags, so the width may change between pieces. Take a 10-character
    // text with 6 one-byte characters in its STRING: a CONTINUE with flag 0x01 and 8 bytes then
    // adds 4 two-byte characters and completes it. Bytes past the missing count are ignored.
    const int width = (uchar(body[0]) & 0x01) ? 2 : 1;
    const qint64 characters = std::min<qint64>(m_missing, (body.size() - 1) / width);
    for (qint64 i = 0; i < characters; ++i)
        m_text += QChar(width == 2 ? XlsU16(body, 1 + 2 * i) : uchar(body[1 + i]));
    m_missing -= quint32(characters);
    if (m_missing == 0)
        addText(m_text);
    return true;
}

bool XlsValueRecords::richText(QByteArrayView body)
{
    // Row, column, style, the text's length; in Excel 97 its flags and
    // characters as in a LABEL, else bytes of the code page; then runs.
    if (body.size() < 8)
        return false;
    const quint32 row = XlsU16(body, 0);
    const quint32 column = XlsU16(body, 2);
    const qint64 length = XlsU16(body, 6);
    if (m_version != 8) {
        if (8 + length > body.size())
            return false;
        m_values.addText(m_sheet, row, column, m_codePage.text(body.sliced(8, length)));
        return true;
    }
    if (body.size() < 9)
        return false;
    const int width = (uchar(body[8]) & 0x01) ? 2 : 1;
    // The formatting runs after the characters are not read.
    if (9 + length * width > body.size())
        return false;
    QString text;
    text.reserve(length);
    for (qint64 i = 0; i < length; ++i)
        text += QChar(width == 2 ? XlsU16(body, 9 + 2 * i) : uchar(body[9 + i]));
    m_values.addText(m_sheet, row, column, text);
    return true;
}

void XlsValueRecords::error(QByteArrayView body)
{
    m_values.addEmpty(m_sheet, XlsU16(body, 0), XlsU16(body, 2));
}

void XlsValueRecords::restated(QByteArrayView body, int count)
{
    // The cells run along one row from the start column, so a count of 4 at column 3 restates
    // columns 3 to 6.
    for (int i = 0; i < count; ++i)
        m_values.restated(m_sheet, XlsU16(body, 0), XlsU16(body, 2) + quint32(i));
}

void XlsValueRecords::addText(const QString &text)
{
    m_values.addText(m_sheet, m_row, m_column, text);
}

} // namespace vantix::exchange
