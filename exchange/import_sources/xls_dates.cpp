/*
 * Follows how the library would show numbers as dates: styles map to format indices, format codes
 * and built-in indices give a kind, and numbers are tallied by style and range. XlsDatePlaces
 * records each dated cell in read order on a per-sheet bitmap, and take() hands the packed list to
 * XlsDatedCells, whose finish() must run before kind() looks cells up. XlsDateText then writes the
 * text for a serial.
 */
#include "exchange/import_sources/xls_dates.h"

#include <QDate>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vantix::exchange {

bool XlsDateCells::addStyle(quint16 format)
{
    // The style's position in m_styles is its index, so refusing more keeps every index below
    // kXlsStyleTable.
    if (m_styles.size() >= std::size_t(kXlsStyleTable))
        return false;
    m_styles.push_back(format);
    return true;
}

// The letters are counted anywhere in the code, quoted text included: "yyyy-mm-dd hh:mm" has y, m,
// d and h, so DateTime; "mm:ss" has only m and s, so Time.
void XlsDateCells::addFormat(quint16 index, const QString &code)
{
    int y = 0, m = 0, d = 0, h = 0, s = 0;
    for (const QChar c : code) {
        switch (c.unicode()) {
        case 'Y':
        case 'y':
            ++y;
            break;
        case 'M':
        case 'm':
            ++m;
            break;
        case 'D':
        case 'd':
            ++d;
            break;
        case 'H':
        case 'h':
            ++h;
            break;
        case 'S':
        case 's':
            ++s;
            break;
        default:
            break;
        }
    }
    XlsDateKind kind = XlsDateKind::None;
    // Date is tested before Time, so "d h:mm" (m and d present) is a Date.
    if (y && m && d && h)
        kind = XlsDateKind::DateTime;
    else if ((y && m) || (m && d))
        kind = XlsDateKind::Date;
    else if ((h && m) || (m && s))
        kind = XlsDateKind::Time;
    if (kind != XlsDateKind::None && m_formats.size() < 2048)
        m_formats.push_back({index, kind});
}

void XlsDateCells::addNumber(quint16 style, double serial)
{
    // A NaN fails both comparisons and is kept as out of range; the style is judged later by
    // farOff(), once every style is known.
    if (!(serial >= -2147483648.0 && serial < 2958466.0))
        m_farOff.push_back(style);
    // A style past the table is never a date's.
    if (style < kXlsStyleTable) {
        // Counts by style in 8,192 slots, allocated only when a workbook holds a number.
        if (m_numbers.empty())
            m_numbers.assign(std::size_t(kXlsStyleTable), 0);
        ++m_numbers[style];
    }
}

void XlsDateCells::addRk(quint16 style, quint32 rk)
{
    double value = 0;
    // Bit 1 marks a 30-bit signed integer, sign-extended by the shift; 0x0F gives 3, and bit 0
    // then makes it 0.03.
    if (rk & 0x02) {
        value = double(qint32(rk) >> 2);
    } else {
        // Otherwise the word, low two flag bits cleared, is the high half of a double whose low
        // half is zero.
        const quint64 bits = quint64(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    addNumber(style, (rk & 0x01) ? value / 100 : value);
}

bool XlsDateCells::farOff() const
{
    return std::any_of(m_farOff.begin(), m_farOff.end(),
                       [this](quint16 style) { return kind(style) != XlsDateKind::None; });
}

qint64 XlsDateCells::datedNumbers() const
{
    qint64 count = 0;
    for (std::size_t style = 0; style < m_numbers.size(); ++style)
        if (m_numbers[style] > 0 && kind(quint16(style)) != XlsDateKind::None)
            count += m_numbers[style];
    return count;
}

XlsDateKind XlsDateCells::kind(quint16 style) const
{
    // A style not yet read, or past the table, shows a plain number.
    if (style >= m_styles.size())
        return XlsDateKind::None;
    const quint16 format = m_styles[style];
    // Built-in date indices, when enabled, take precedence over a format record with the same
    // index.
    if (m_builtIns) {
        if (format >= 14 && format <= 17)
            return XlsDateKind::Date;
        if ((format >= 18 && format <= 21) || (format >= 45 && format <= 47))
            return XlsDateKind::Time;
        if (format == 22)
            return XlsDateKind::DateTime;
    }
    const auto it = std::find_if(m_formats.begin(), m_formats.end(),
                                 [format](const Format &f) { return f.index == format; });
    return it == m_formats.end() ? XlsDateKind::None : it->kind;
}

void XlsDatePlaces::nextSheet()
{
    // Clears only the words set on this sheet instead of rewriting the whole 2 MiB bitmap.
    for (const quint32 word : m_setWords)
        m_dated[word] = 0;
    m_setWords.clear();
}

void XlsDatePlaces::add(int sheet, quint32 row, quint32 column, XlsDateKind kind, bool date1904)
{
    // The library reads no cell outside its sheet's room.
    if (sheet < 0 || row >= 65536 || column >= 256)
        return;
    // Rows below 65,536 and columns below 256 give each cell a distinct index below 2^24.
    const quint32 cell = row << 8 | column;
    if (kind == XlsDateKind::None) {
        // A number in a cell never dated needs no record; one over a date is recorded as None so
        // finish() drops that cell.
        if (m_dated.empty() || !(m_dated[cell / 64] & (quint64(1) << (cell % 64))))
            return;
        m_dated[cell / 64] &= ~(quint64(1) << (cell % 64));
    } else {
        if (m_dated.empty())
            m_dated.assign(std::size_t(65536) * 256 / 64, 0);
        quint64 &word = m_dated[cell / 64];
        if (word == 0)
            m_setWords.push_back(cell / 64);
        word |= quint64(1) << (cell % 64);
        m_any = true;
    }
    m_cells.add(sheet, int(row), int(column), kind, date1904);
}

XlsDatedCells XlsDatePlaces::take()
{
    m_cells.finish();
    return std::move(m_cells);
}

void XlsDatedCells::add(int sheet, int row, int column, XlsDateKind kind, bool date1904)
{
    // Sheet, row and column take 16 bits each above bit 16, so the bits from 16 up sort by cell;
    // bits 1–2 hold the kind, bit 0 the 1904 system.
    m_cells.push_back(quint64(sheet) << 48 | quint64(row) << 32 | quint64(column) << 16 | quint64(kind) << 1 |
                      (date1904 ? 1 : 0));
}

void XlsDatedCells::finish()
{
    // The last word on each cell holds; a number again is left out.
    std::stable_sort(m_cells.begin(), m_cells.end(), [](quint64 a, quint64 b) { return a >> 16 < b >> 16; });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        const bool last = i + 1 == m_cells.size() || m_cells[i + 1] >> 16 != m_cells[i] >> 16;
        if (last && XlsDateKind((m_cells[i] >> 1) & 3) != XlsDateKind::None)
            m_cells[kept++] = m_cells[i];
    }
    m_cells.resize(kept);
    m_cells.shrink_to_fit();
}

XlsDateKind XlsDatedCells::kind(int sheet, int row, int column, bool *date1904) const
{
    // Matches the packed entries' bits from 16 up, the key finish() sorted by.
    const quint64 key = quint64(sheet) << 32 | quint64(row) << 16 | quint64(column);
    const auto it = std::lower_bound(m_cells.begin(), m_cells.end(), key,
                                     [](quint64 cell, quint64 k) { return cell >> 16 < k; });
    if (it == m_cells.end() || *it >> 16 != key)
        return XlsDateKind::None;
    *date1904 = (*it & 1) != 0;
    return XlsDateKind((*it >> 1) & 3);
}

QString XlsDateText(XlsDateKind kind, bool date1904, double serial)
{
    // The serial after 31 December 9999, and the first day's.
    const double end = date1904 ? 2957004 : 2958466;
    // A time may be any serial down to the int's least value; its days are dropped.
    const double first = kind == XlsDateKind::Time ? -2147483648.0 : date1904 ? 0 : 1;
    if (!(serial >= first && serial < end))
        return {};
    // As the library: the whole days from an int, the rest rounded to a
    // second (24:00:00 left as it is).
    const int days = int(std::floor(serial));
    // 0.5 gives 43,200 seconds, 12:00:00; a fraction rounding to 86,400 gives hour 24.
    const long seconds = std::lround(86400.0 * (serial - double(days)));
    const long hour = seconds / 3600, minute = seconds % 3600 / 60, second = seconds % 60;
    char text[40];
    int length = 0;
    if (kind == XlsDateKind::Time) {
        length = std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", hour, minute, second);
    } else {
        // In 1900 Excel's 29 February.
        int year = 1900, month = 2, day = 29;
        if (date1904 || days != 60) {
            // Serial 1 is 1900-01-01 and 61 is 1900-03-01 (30 December 1899 plus 61 days); in 1904
            // serial 0 is 1904-01-01.
            const QDate date = date1904    ? QDate(1904, 1, 1).addDays(days)
                               : days < 61 ? QDate(1900, 1, 1).addDays(days - 1)
                                           : QDate(1899, 12, 30).addDays(days);
            date.getDate(&year, &month, &day);
        }
        length = kind == XlsDateKind::Date
                     ? std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day)
                     : std::snprintf(text, sizeof text, "%04d-%02d-%02d %02ld:%02ld:%02ld", year, month, day,
                                     hour, minute, second);
    }
    return QString::fromLatin1(text, length);
}

} // namespace vantix::exchange
