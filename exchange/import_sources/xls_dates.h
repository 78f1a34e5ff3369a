#pragma once

#include "exchange/import_sources/xls_cell_values.h"

#include <QString>

#include <vector>

// The dates of an .xls workbook as its library (freexl) would write them:
// which styles and formats show a number as a date or time, which cells
// it would show so, and the texts it writes for them.
namespace vantix::exchange {

// The library's table of styles: styles past it are read from beyond it.
inline constexpr int kXlsStyleTable = 8192;

// The number cells the library would show as dates or times, by sheet, row
// and column: it counts a date's days one by one from 1900 (a cell of 31
// December 9999 cost it 2 ms), so it is given the workbook with its styles
// hidden, reads these as numbers, and their texts are written here.
class XlsDatedCells
{
public:
    // In the order the library reads them: a later one replaces what an
    // earlier one said of the same cell.
    void add(int sheet, int row, int column, XlsDateKind kind, bool date1904);
    void finish();

    bool empty() const { return m_cells.empty(); }
    // The kind of the cell, and whether its workbook counts from 1904.
    XlsDateKind kind(int sheet, int row, int column, bool *date1904) const;

private:
    // Sheet, row and column, 16 bits each, then kind and system; by cell
    // once finished.
    std::vector<quint64> m_cells;
};

// The text the library writes for a number shown as kind: its days counted
// from 1900 (Excel's 29 February 1900 included) or 1904 by the calendar's
// own leap years, then the time of day to the second. Empty for a number
// the sheet shows no date or time for, which then reads as a number: a date
// before the first day (1 January 1900, serial 1, or 1 January 1904, serial
// 0) or past 31 December 9999, and a time past that day.
QString XlsDateText(XlsDateKind kind, bool date1904, double serial);

// The library writes a date or time cell's text by counting its serial
// day by day, from an int it casts the number to: a serial past the last
// day Excel shows (31 December 9999) costs it seconds, one past the int's
// range would be undefined, so a workbook with one is given to it with its
// styles hidden. Styles and formats are followed as it follows them; the
// numbers out of that range are kept and judged once every style is known,
// since the library sizes some sheets after all styles are read.
class XlsDateCells
{
public:
    explicit XlsDateCells(bool builtInFormats) : m_builtIns(builtInFormats) {}

    // False past the library's table of styles.
    bool addStyle(quint16 format);
    // The library keeps the first 2,048 formats that show a date or time.
    void addFormat(quint16 index, const QString &code);

    void setDate1904(bool on) { m_date1904 = on; }
    bool date1904() const { return m_date1904; }

    void addNumber(quint16 style, double serial);
    // An RK number: a 30-bit integer or the high half of a double, either /100.
    void addRk(quint16 style, quint32 rk);

    // Whether the library would write a date or time of a number out of range.
    bool farOff() const;
    // The numbers the library writes as a date's or time's text, each in
    // a block of its own (judged by every style, which holds the ones it
    // knew when it read the number).
    qint64 datedNumbers() const;
    // How the library shows a number of the style, by the styles and
    // formats read so far.
    XlsDateKind kind(quint16 style) const;

private:
    struct Format
    {
        quint16 index;
        XlsDateKind kind;
    };

    const bool m_builtIns;
    bool m_date1904 = false;
    std::vector<quint16> m_styles; // style index -> format index
    std::vector<Format> m_formats; // formats that show a date or time
    std::vector<quint16> m_farOff; // styles of the numbers out of range
    std::vector<qint64> m_numbers; // by style, made at the first number
};

// Where the library puts each number it shows as a date, as it reads them:
// a number in a cell that held a date makes it a number again.
class XlsDatePlaces
{
public:
    void nextSheet();
    void add(int sheet, quint32 row, quint32 column, XlsDateKind kind, bool date1904);
    // Whether the library would write any date.
    bool any() const { return m_any; }
    XlsDatedCells take();

private:
    std::vector<quint64> m_dated;    // cells of this sheet holding a date, made at the first
    std::vector<quint32> m_setWords; // of m_dated, cleared for the next sheet
    bool m_any = false;
    XlsDatedCells m_cells;
};

} // namespace vantix::exchange
