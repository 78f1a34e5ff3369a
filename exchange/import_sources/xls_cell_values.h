#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <iconv.h>

#include <vector>

// The values of .xls cells that the workbook library (freexl) does not give
// as the sheet shows them: it leaves a formula's cell and a rich text's cell
// empty, though their records hold the value (a formula's result as last
// computed, in the record or in a STRING record after it), and gives an
// error cell as 1. These are read from the records in the program's own
// pass over them and put in place of what the library gives.
namespace vantix::exchange {

// How the library shows a number, by its cell's style.
enum class XlsDateKind : quint8 { None, Date, DateTime, Time };

struct XlsCellValue
{
    enum class Kind : quint8 { Empty, Number, Text, Boolean };
    Kind kind = Kind::Empty;
    XlsDateKind date = XlsDateKind::None; // how the number's style shows it
    bool date1904 = false;
    double number = 0; // a boolean's too, 1 or 0
    QStringView text;
};

// The cells' values by sheet, row and column, in the order the records
// state them: a later statement of a cell replaces an earlier one, and a
// record the library reads gives the cell back to it.
class XlsCellValues
{
public:
    void addNumber(int sheet, quint32 row, quint32 column, double value, XlsDateKind date, bool date1904);
    void addBoolean(int sheet, quint32 row, quint32 column, bool value);
    // An empty text is an empty cell.
    void addText(int sheet, quint32 row, quint32 column, const QString &text);
    void addEmpty(int sheet, quint32 row, quint32 column);
    // A record the library reads states the cell.
    void restated(int sheet, quint32 row, quint32 column);
    // Cells are told apart within one sheet's records at a time.
    void nextSheet();
    // Keeps each cell's last word, by cell.
    void finish();
    // Lets every value go and keeps none from now on, only counting what
    // they would take: the workbook is refused.
    void stopKeeping();

    bool empty() const { return m_cells.empty(); }
    // What the values take by the bytes they hold (not the room made for
    // them): as they are gathered, and once finished; after stopKeeping()
    // what they would have taken.
    qint64 memory() const;

    // The values of one sheet, its cells asked for in row order.
    class SheetCursor
    {
    public:
        SheetCursor(const XlsCellValues &values, int sheet);
        // Whether the cell has a value here (Empty for one that shows none).
        bool at(int row, int column, XlsCellValue *value);
        // The next cell with a value here that no at() asked for, in row
        // order, when it stands in a row before endRow.
        bool nextBefore(int endRow, int *row, int *column, XlsCellValue *value);

    private:
        void read(std::size_t at, XlsCellValue *value);

        const XlsCellValues &m_values;
        std::size_t m_next = 0;
        std::size_t m_end = 0;
        quint64 m_sheet = 0;
    };

private:
    struct Cell
    {
        quint64 key;     // sheet, row, column 16 bits each, then the kind
        quint64 payload; // a number's bits, or a text's place in m_texts and its length
    };
    bool add(int sheet, quint32 row, quint32 column, quint16 kind, quint64 payload);

    std::vector<Cell> m_cells;
    // The texts in pieces of kTextPiece characters, each text within one
    // (a text holds at most 65,535 characters): the texts grow without
    // being copied, and hold little more than their characters.
    static constexpr qsizetype kTextPiece = qsizetype(1) << 20;
    std::vector<QString> m_texts;
    qint64 m_textCharacters = 0;
    qint64 m_cellCount = 0;
    std::vector<quint64> m_held;     // this sheet's cells with a value here, made at the first
    std::vector<quint32> m_setWords; // of m_held, cleared for the next sheet
    bool m_stopped = false;
};

// The 8-bit texts of an Excel 2 to 5 workbook in its code page, converted
// as the library converts them (through iconv, by the same names), a byte
// the code page lacks as U+FFFD; a workbook that names no code page has
// Windows-1252 texts.
class XlsCodePage
{
public:
    XlsCodePage() = default;
    ~XlsCodePage();
    XlsCodePage(const XlsCodePage &) = delete;
    XlsCodePage &operator=(const XlsCodePage &) = delete;

    void set(quint16 codePage);
    QString text(QByteArrayView bytes);

private:
    quint16 m_page = 1252;
    iconv_t m_convert = iconv_t(-1);
    bool m_opened = false;
    bool m_unknown = false; // iconv has no converter for it: its bytes as Latin-1
};

// The records of a sheet that hold a value the library does not read, fed
// in the order of the stream: a formula, the STRING of its text result and
// the CONTINUE records that continue it, a rich text, an error cell. Each
// read function is false when the record is damaged.
class XlsValueRecords
{
public:
    // version: 2, 3, 4 (a record stream of its own), 5 or 8.
    XlsValueRecords(XlsCellValues &values, int version)
        : m_values(values)
        , m_version(version)
    {}

    void setVersion(int version) { m_version = version; }
    void setCodePage(quint16 codePage) { m_codePage.set(codePage); }
    // Bytes of the workbook's code page as text, as its texts are read.
    QString codePageText(QByteArrayView bytes) { return m_codePage.text(bytes); }
    // The sheet that the next records belong to; -1 for none the library lists.
    void setSheet(int sheet);

    // Each record besides a CONTINUE, before it is read; cellRecord when it
    // states a cell (of any kind). False when a text was cut short.
    bool next(bool cellRecord);
    // A formula's style index where the record holds it.
    quint16 formulaStyle(QByteArrayView body) const;
    bool formula(QByteArrayView body, XlsDateKind date, bool date1904);
    bool formulaText(QByteArrayView body);
    bool continued(QByteArrayView body);
    bool richText(QByteArrayView body);
    // A BOOLERR record holding an error: its cell shows no value.
    void error(QByteArrayView body);
    // A record the library reads stating the cell at the body's start, and
    // the count cells after it.
    void restated(QByteArrayView body, int count = 1);
    // The end of the records.
    bool finish() { return next(true); }

private:
    void addText(const QString &text);

    XlsCellValues &m_values;
    int m_version;
    XlsCodePage m_codePage;
    int m_sheet = -1;
    // The formula whose text is awaited, and the text so far.
    bool m_awaiting = false;
    quint32 m_row = 0;
    quint32 m_column = 0;
    quint32 m_missing = 0; // characters still to come in CONTINUE records
    QString m_text;
};

} // namespace vantix::exchange
