/*
 * Tests the import source readers: splitting delimited text into records, decoding text files as
 * UTF-8 or Windows-1252, reading spreadsheet cells and date serials from .xlsx and .xls workbooks,
 * reading dBASE tables, and opening file kinds and databases through ImportSource::Connect. The
 * helpers feed the splitter and the decoder in pieces of a chosen size, so each test can compare
 * piecewise results with a single-piece read. Most tests read a source into a private store from
 * OpenPrivateStore and then inspect the stored table with ReadStoredTable or plain SQL. Resource
 * tests start a ResourceUse just before the call they measure, so setup costs are not counted.
 */
#include "database/connection/db_connection.h"
#include "exchange/import_sources/dbase_source.h"
#include "exchange/import_sources/import_source.h"
#include "exchange/import_sources/sheet_values.h"
#include "exchange/import_sources/source_table.h"
#include "exchange/import_sources/spreadsheet_source.h"
#include "exchange/import_sources/text_source.h"
#include "foundation/system/ini_file.h"
#include "tests/common/resource_use.h"
#include "tests/common/temp_dir.h"
#include "tests/database/test_databases.h"
#include "tests/exchange/import_sources/stored_table.h"
#include "tests/exchange/import_sources/xls_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <QBuffer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtEndian>

#include <shapefil.h>
#include <xlsxwriter.h>

using namespace vantix;
using namespace vantix::exchange;
using vantix::test::ReadStoredTable;
using vantix::test::StoredTable;
using vantix::test::TempDir;

namespace {

// The records of the text, fed to the splitter in pieces of the given size.
std::vector<QStringList> splitInPieces(const QString &text, const QString &delimiter, qsizetype piece)
{
    std::vector<QStringList> records;
    // The callback moves each finished record into the list and returns true for every one.
    const DelimitedTextSplitter::Take take = [&records](QStringList &&record) {
        records.push_back(std::move(record));
        return true;
    };
    DelimitedTextSplitter splitter(delimiter);
    // Pieces are `piece` characters long except the last, which mid shortens: 10 characters with
    // piece 4 give pieces of 4, 4 and 2.
    for (qsizetype at = 0; at < text.size(); at += piece)
        splitter.feed(QStringView(text).mid(at, piece), take);
    // finish hands over the record still open when the text ends without a line break, as in
    // "x||y\rz||" below, which must give two records.
    splitter.finish(take);
    return records;
}

std::vector<QStringList> splitDelimitedText(const QString &text, const QString &delimiter)
{
    // The whole text goes in as one piece; max keeps the size at least 1 when the text is empty.
    return splitInPieces(text, delimiter, std::max<qsizetype>(text.size(), 1));
}

// The bytes as a text file's text, decoded in pieces of the given size.
QString decodeInPieces(QByteArray bytes, qint64 piece)
{
    // bytes is taken by value, so the buffer points at this function's own copy for as long as the
    // decoder reads it.
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    // The decoder reads the device `piece` bytes at a time, so small pieces cut byte-order marks
    // and multi-byte letters apart.
    TextFileDecoder decoder(file, piece);
    QString text;
    // A failed start returns a marker text that no test input decodes to; the piece test checks it
    // never appears.
    if (!decoder.start())
        return QStringLiteral("(not read)");
    QString part;
    // Parts are appended until next returns false, so the result is the concatenation of every
    // decoded part.
    while (decoder.next(&part))
        text += part;
    return text;
}

QString decodeTextFile(const QByteArray &bytes)
{
    return decodeInPieces(bytes, std::max<qint64>(bytes.size(), 1));
}

std::unique_ptr<database::DbConnection> memoryDatabase()
{
    QString error;
    auto memory = OpenPrivateStore(&error);
    // EXPECT rather than ASSERT, since an ASSERT cannot be used in a function that returns a
    // value; the error text is shown when opening fails.
    EXPECT_TRUE(memory) << error.toStdString();
    return memory;
}

// The rows of the open query, columns "|" apart, NULL as "NULL".
QStringList rowsOf(QSqlQuery &q)
{
    QStringList out;
    while (q.next()) {
        QStringList cols;
        // The column count is taken from the record of the current row.
        for (int i = 0; i < q.record().count(); ++i)
            cols << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
        out << cols.join('|');
    }
    return out;
}

TEST(TextSource, DelimitedRecordsKeepQuotedDelimitersLineBreaksAndQuotes)
{
    const auto records = splitDelimitedText("a;\"b;c\";\"say \"\"hi\"\"\"\r\n\r\n1;\"two\nlines\";\n", ";");
    // Only two records: the empty line between "\r\n\r\n" gives none. The trailing ";" on the
    // second line gives its empty third field.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], QStringList({"a", "b;c", "say \"hi\""}));
    EXPECT_EQ(records[1], QStringList({"1", "two\nlines", ""}));
    // A delimiter of several characters, and a last line without a break.
    EXPECT_EQ(splitDelimitedText("x||y\rz||", "||").size(), 2u);
    EXPECT_EQ(splitDelimitedText("x||y\rz||", "||")[0], QStringList({"x", "y"}));
}

TEST(TextSource, LayoutsFollowTheSchemaFormats)
{
    struct Case
    {
        const char *format;
        const char *delimiter;
        bool fails;
    };
    // The four delimited formats map to their delimiters; FixedLength and an unknown name give a
    // non-empty error.
    for (const Case &c : {Case{"TabDelimited", "\t", false}, Case{"CSVDelimited", ",", false},
                          Case{"Delimited(;)", ";", false}, Case{"Delimited(|)", "|", false},
                          Case{"FixedLength", "", true}, Case{"Weird", "", true}}) {
        const TextLayout layout = TextLayoutFromSchema(c.format, "True");
        EXPECT_EQ(!layout.error.isEmpty(), c.fails) << c.format;
        if (!c.fails) {
            EXPECT_EQ(layout.delimiter, QString(c.delimiter)) << c.format;
        }
        // The header flag follows the second argument even when the format is refused.
        EXPECT_TRUE(layout.header);
    }
    EXPECT_FALSE(TextLayoutFromSchema("TabDelimited", "False").header);
}

TEST(TextSource, FilesAreReadAsUtf8OrWindows1252)
{
    struct Case
    {
        QByteArray bytes;
        const char *text; // UTF-8
    };
    // Bytes valid as UTF-8, with or without a leading mark, decode as UTF-8; any invalid sequence
    // makes the whole file Windows-1252, as "\xC5sa \x80" gives "Åsa €".
    const Case cases[] = {
        {"\xEF\xBB\xBF\xC3\x85sa", "Åsa"},
        {"\xC3\x85sa", "Åsa"},
        {"\xC5sa \x80", "Åsa €"},
        // Windows-1252 ending in a letter with no line break: nothing lost.
        {"Ume\xE5", "Umeå"},
        {"Nr;Ort\r\n1;Ume\xE5", "Nr;Ort\r\n1;Umeå"},
        {"Ume\xE5\r\n", "Umeå\r\n"},
        {"\xF6", "ö"},
        {"G\xE4vle \xC3", "Gävle Ã"},
        // UTF-8 ending in a whole two-, three- or four-byte letter.
        {"Ume\xC3\xA5", "Umeå"},
        {"Pris \xE2\x82\xAC", "Pris €"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        // A UTF-8 letter cut off at the end makes the whole file Windows-1252.
        {"Ume\xC3", "UmeÃ"},
        {"\xC3\xA5\xE2\x82", "Ã¥â‚"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decodeTextFile(c.bytes), QString::fromUtf8(c.text)) << c.bytes.toHex().toStdString();
}

// A file is decoded a piece at a time: whatever the size of the pieces, the
// text is the one the whole file gives, the encoding found in a first pass.
TEST(TextSource, PiecesOfAnySizeDecodeAsTheWholeFile)
{
    const QByteArray files[] = {
        "\xEF\xBB\xBF\xC3\x85sa \xE2\x82\xAC\r\n\xF0\x9F\x98\x80", // UTF-8 after a byte-order mark
        "\xEF\xBB\xBF\xEF\xBB\xBFtv\xC3\xA5",                      // a second mark is skipped too
        "Nr\tOrt\r\n1\tUme\xC3\xA5\n\xEF\xBB\xBF"
        "2\tLule\xC3\xA5",              // a mark inside the text stays
        "\xC5sa \x80\r\nG\xE4vle \xC3", // Windows-1252
        "Ume\xC3\xA5 Ume\xC3",          // cut off at the end
        "\xF0\x9F\x98\x80\xF0\x9F\x98",
    };
    for (const QByteArray &bytes : files) {
        // The single-piece decoding is the reference every piece size must match.
        const QString whole = decodeTextFile(bytes);
        EXPECT_NE(whole, "(not read)");
        // Sizes 1 to 8 are smaller than most of these files, so the cuts fall inside marks and
        // inside two-, three- and four-byte letters.
        for (qint64 piece = 1; piece <= 8; ++piece)
            EXPECT_EQ(decodeInPieces(bytes, piece), whole) << bytes.toHex().toStdString() << " " << piece;
    }
}

// Records are split a piece at a time: a piece may end inside a delimiter of
// several characters, between CR and LF, at a doubled quote or inside a
// quoted field, and the records are the ones the whole text gives.
TEST(TextSource, PiecesOfAnySizeSplitAsTheWholeText)
{
    const struct
    {
        QString text;
        QString delimiter;
    } texts[] = {
        {"a;\"b;c\";\"say \"\"hi\"\"\"\r\n\r\n1;\"two\nlines\";\n", ";"},
        {"x||y\rz||\r\n|||||w\n||", "||"},
        {"\"\"\"\"\r\r\n\"a\"\"\rb\"x\"\"y\"\n\"open", ";"},
        {"ab<->cd<-<->ef<-", "<->"},
    };
    for (const auto &t : texts) {
        const auto whole = splitDelimitedText(t.text, t.delimiter);
        ASSERT_FALSE(whole.empty());
        // Every size from 1 to one less than the length, so each position in the text is, at some
        // size, the end of a piece.
        for (qsizetype piece = 1; piece < t.text.size(); ++piece)
            EXPECT_EQ(splitInPieces(t.text, t.delimiter, piece), whole)
                << t.text.toStdString() << " " << piece;
    }
}

// The file was read whole into one text and split whole into records before
// any was stored: 12 MB of 200,000 lines took 200 MB.
TEST(TextSource, AFileIsReadAPieceAtATime)
{
    TempDir dir;
    QByteArray bytes = "Nr\tNamn\tOrt\tTelefon\tEpost\tAvdelning\n";
    // 13 << 20 is 13 MB, enough room for the roughly 12 MB of lines without regrowing.
    bytes.reserve(13 << 20);
    for (int i = 0; i < 200000; ++i)
        bytes += QStringLiteral("%1\tPerson %1\tOrt %2\t070-%3\tp%1@example.se\tAvd %4\n")
                     .arg(i)
                     .arg(i % 97)
                     .arg(i, 7, 10, QLatin1Char('0'))
                     .arg(i % 40)
                     .toUtf8();
    const QString path = dir.write("Personer.txt", bytes);
    // The generated bytes are released before measuring, so they do not count toward the peak
    // growth below.
    bytes.clear();
    bytes.squeeze();
    SourceError error;
    // Measurement starts here and covers only Connect, which reads the file into the store.
    const vantix::test::ResourceUse use;
    auto source = ImportSource::Connect(path, {}, {}, "FieldNamesIncluded=1\tDelimiter=Tab", &error);
    // The file is about 12 MB; an 80 MB ceiling on growth checks that it is read a piece at a
    // time.
    EXPECT_LT(use.peakGrowthMb(), 80);
    ASSERT_TRUE(source) << error.text.toStdString();
    ASSERT_TRUE(source->openQuery("SELECT COUNT(*), MAX(CAST(Nr AS INTEGER)), MIN(Epost) FROM [Personer.txt]",
                                  &error))
        << error.text.toStdString();
    QSqlQuery &q = *source->query();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 200000);
    EXPECT_EQ(q.value(1).toInt(), 199999);
    EXPECT_EQ(q.value(2).toString(), "p0@example.se");
}

TEST(TextSource, AWindows1252FileEndingInALetterKeepsItsLastLetter)
{
    TempDir dir;
    // The last line ends in the Windows-1252 byte for å with no line break after it.
    const QString path = dir.write("Orter.txt", "Nr\tOrt\r\n1\tLule\xE5\r\n2\tUme\xE5");
    const auto memory = memoryDatabase();
    ASSERT_TRUE(ReadTextSource(path, TextLayoutFromSchema("TabDelimited", "True"), *memory, nullptr));
    // The table is named after the file, extension included.
    const StoredTable table = ReadStoredTable(*memory, "Orter.txt");
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(table.rows[0].value(1).toString(), "Luleå");
    EXPECT_EQ(table.rows[1].value(1).toString(), "Umeå");
}

TEST(TextSource, ACsvFileWithItsSchemaIniBecomesATableOfItsFileName)
{
    TempDir dir;
    // The header has an empty third name and a repeated "Namn"; both become numbered names. The
    // second row has only two fields, and \xD6 is Windows-1252.
    const QString path = dir.write("Personer.csv", "Nr;Namn;;Namn\r\nC1;\"Berg; Anna\";x;y\r\nC2;\xD6" "berg\r\n");
    // The section as BuildConnectionSpec writes it for FieldNamesIncluded=1, Delimiter=(;).
    ASSERT_TRUE(database::WriteSchemaIni(path, "FieldNamesIncluded=1\tDelimiter=(;)"));
    // The layout is read back from the Schema.ini just written, so the test covers the file's
    // round trip.
    const auto layout = ReadSchemaIniLayout(path);
    ASSERT_TRUE(layout.has_value());
    QString error;
    const auto memory = memoryDatabase();
    ASSERT_TRUE(ReadTextSource(path, *layout, *memory, &error)) << error.toStdString();
    const StoredTable table = ReadStoredTable(*memory, "Personer.csv");
    EXPECT_EQ(table.columns, QStringList({"Nr", "Namn", "F3", "F4"}));
    // Missing fields in a short row are stored as NULL and shown here as "NULL".
    EXPECT_EQ(table.texts("NULL"), QStringList({"C1|Berg; Anna|x|y", "C2|Öberg|NULL|NULL"}));
    QSqlQuery q(memory->database());
    ASSERT_TRUE(q.exec("select * from [Personer.csv]"));
    // The same rows through SQL, with the file name in brackets as the table name.
    EXPECT_EQ(rowsOf(q), QStringList({"C1|Berg; Anna|x|y", "C2|Öberg|NULL|NULL"}));
}

TEST(TextSource, WithoutAHeaderTheColumnsAreNumbered)
{
    TempDir dir;
    const QString path = dir.write("list.txt", "a\tb\nc\td\te\n");
    const auto memory = memoryDatabase();
    ASSERT_TRUE(ReadTextSource(path, TextLayoutFromSchema("TabDelimited", "False"), *memory, nullptr));
    const StoredTable table = ReadStoredTable(*memory, "list.txt");
    // The rows hold two and three fields; the table is as wide as the widest row.
    EXPECT_EQ(table.columns, QStringList({"F1", "F2", "F3"}));
    EXPECT_EQ(table.rows.size(), 2u);
}

TEST(Spreadsheets, CellReferencesAndDateFormats)
{
    EXPECT_EQ(CellColumn("A1"), 0);
    EXPECT_EQ(CellColumn("z9"), 25);
    // Letters count in base 26 from A = 1, less one: "AB" is 1 × 26 + 2 − 1 = 27. Case does not
    // matter, and a reference without letters gives −1.
    EXPECT_EQ(CellColumn("AB12"), 27);
    EXPECT_EQ(CellColumn("12"), -1);
    // Built-in format 14 is a date with no format text. Custom formats are judged by their text: a
    // locale prefix still counts as a date, while quoted text and colour tags give none.
    EXPECT_TRUE(IsDateNumberFormat(14, {}));
    EXPECT_TRUE(IsDateNumberFormat(164, "yyyy-mm-dd"));
    EXPECT_TRUE(IsDateNumberFormat(165, "[$-41D]d mmmm yyyy"));
    EXPECT_FALSE(IsDateNumberFormat(166, "0.00\" days\""));
    EXPECT_FALSE(IsDateNumberFormat(167, "[Red]#,##0"));
    EXPECT_FALSE(IsDateNumberFormat(0, {}));
    // 45292 is 1 January 2024; 60 is the day Excel counts as 29 February 1900.
    EXPECT_EQ(ExcelSerialText(45292, false, "yyyy-mm-dd", 164), "2024-01-01");
    // The fraction .5 is noon, and the time comes out with seconds even though the format has only
    // hours and minutes.
    EXPECT_EQ(ExcelSerialText(45292.5, false, "yyyy-mm-dd hh:mm", 164), "2024-01-01 12:00:00");
    // Format 20 is a time, so only the time of day of 0.25 is given.
    EXPECT_EQ(ExcelSerialText(0.25, false, {}, 20), "06:00:00");
    EXPECT_EQ(ExcelSerialText(1, false, {}, 14), "1900-01-01");
    // With the 1904 calendar, serial 0 is its first day.
    EXPECT_EQ(ExcelSerialText(0, true, {}, 14), "1904-01-01");
}

TEST(Spreadsheets, DateCellsWithSerialsNoDateCanHaveAreReadAsText)
{
    struct Case
    {
        double serial;
        const char *text; // as read; the stored number when no date
    };
    // 2958465 is the last day the reader dates; serials past it, below 0 or too large are stored
    // as their number's text.
    const Case cases[] = {
        {1e300, "1E+300"}, // was cast to an integer: undefined
        {-1e300, "-1E+300"},
        {2958466, "2958466"},
        {-1, "-1"},
        {2958465.5, "9999-12-31 12:00:00"},
        {2958465, "9999-12-31"},
        {45292, "2024-01-01"},
        // Before the first day, 1 January 1900: its number, as in an .xls.
        {0, "0"},
    };
    TempDir dir;
    const QString path = dir.filePath("Datum.xlsx");
    lxw_workbook *book = workbook_new(path.toUtf8().constData());
    lxw_format *dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "yyyy-mm-dd");
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Datum");
    lxw_row_t row = 0;
    for (const Case &c : cases)
        worksheet_write_number(sheet, row++, 0, c.serial, dateFormat);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

    QString error;
    const auto memory = memoryDatabase();
    // Without a header, every written row is a data row, so the stored rows line up with the
    // cases.
    ASSERT_TRUE(ReadSpreadsheet(path, false, *memory, &error)) << error.toStdString();
    const std::vector<StoredTable> tables = test::ReadStoredTables(*memory);
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_EQ(tables[0].rows.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(tables[0].rows[i].value(0).toString(), cases[i].text) << cases[i].serial;

    // For each of these, ExcelSerialText gives an empty text: NaN, infinity, huge, negative and
    // past-the-last-day serials have no date.
    for (const double serial : {std::nan(""), std::numeric_limits<double>::infinity(), 1e300, -0.5, 2958466.0})
        EXPECT_EQ(ExcelSerialText(serial, false, "yyyy-mm-dd", 164), "") << serial;
}

// One cell reads the same from an .xlsx workbook and an .xls one: a date,
// or a date and time, of the 1900 calendar before its first day (serial 1,
// 1 January 1900) is its number, and a time its time of day. The .xlsx
// reader gave serial 0, which a date formula over an empty cell leaves,
// as "1899-12-31".
TEST(Spreadsheets, BothWorkbookFormatsGiveADateSerialBelowOneAsItsNumber)
{
    const double serials[] = {0, 0.25, 0.5, 1, 2, 45292};
    const quint16 formats[] = {14, 22, 20}; // a date, a date and time, a time
    TempDir dir;
    const QString xlsxPath = dir.filePath("Datum.xlsx");
    lxw_workbook *book = workbook_new(xlsxPath.toUtf8().constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Datum");
    std::vector<vantix::test::XlsCell> cells;
    for (int c = 0; c < 3; ++c) {
        lxw_format *format = workbook_add_format(book);
        // A built-in format index, not a format string, so both workbooks carry the same numbers
        // 14, 22 and 20.
        format_set_num_format_index(format, uint8_t(formats[c]));
        for (int r = 0; r < int(std::size(serials)); ++r) {
            worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), serials[r], format);
            // Each cell is also kept for the .xls builder, with the date flag set and the same
            // format number.
            cells.push_back({r, c, serials[r], true, formats[c]});
        }
    }
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
    const QString xlsPath = dir.write("Datum.xls", vantix::test::BuildXlsWorkbook({{"Datum", cells}}));

    // Each value comes back as its type name and text, row by row, so the comparison checks kind
    // as well as value.
    auto read = [](const QString &path) {
        QString error;
        const auto memory = memoryDatabase();
        EXPECT_TRUE(ReadSpreadsheet(path, false, *memory, &error)) << error.toStdString();
        QStringList values;
        for (const QVariantList &row : ReadStoredTable(*memory, "Datum").rows)
            for (const QVariant &value : row)
                values << QString::fromLatin1(value.typeName()) + QLatin1Char(' ') + value.toString();
        return values;
    };
    // Three values per serial in the order of `serials`. Below 1, the date and date-time columns
    // keep the number (an integer as qlonglong, a fraction as double) while the time column gives
    // the time of day; from 1 on, all three are texts.
    const QStringList expected = {
        "qlonglong 0",
        "qlonglong 0",
        "QString 00:00:00",
        "double 0.25",
        "double 0.25",
        "QString 06:00:00",
        "double 0.5",
        "double 0.5",
        "QString 12:00:00",
        "QString 1900-01-01",
        "QString 1900-01-01 00:00:00",
        "QString 00:00:00",
        "QString 1900-01-02",
        "QString 1900-01-02 00:00:00",
        "QString 00:00:00",
        "QString 2024-01-01",
        "QString 2024-01-01 00:00:00",
        "QString 00:00:00",
    };
    EXPECT_EQ(read(xlsPath), expected);
    EXPECT_EQ(read(xlsxPath), expected);
}

TEST(Spreadsheets, AnXlsxWorkbookGivesOneTablePerSheet)
{
    TempDir dir;
    const QString path = dir.filePath("Personal.xlsx");
    lxw_workbook *book = workbook_new(path.toUtf8().constData());
    lxw_format *dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "yyyy-mm-dd");
    lxw_worksheet *people = workbook_add_worksheet(book, "Personer");
    // Rows and columns are 0-based here, so the data starts at B2 and the first row and column
    // stay empty.
    worksheet_write_string(people, 1, 1, "Nr", nullptr);
    worksheet_write_string(people, 1, 2, "Namn", nullptr);
    worksheet_write_string(people, 1, 3, "Född", nullptr);
    worksheet_write_string(people, 1, 4, "Aktiv", nullptr);
    worksheet_write_number(people, 2, 1, 7, nullptr);
    worksheet_write_string(people, 2, 2, "Åsa Ek", nullptr);
    lxw_datetime born = {1990, 5, 17, 0, 0, 0};
    worksheet_write_datetime(people, 2, 3, &born, dateFormat);
    worksheet_write_boolean(people, 2, 4, 1, nullptr);
    // Row 4, leaving row 3 empty between the two data rows.
    worksheet_write_number(people, 4, 1, 2.5, nullptr);
    worksheet_write_string(people, 4, 2, "Bo", nullptr);
    lxw_worksheet *other = workbook_add_worksheet(book, "Blad 2");
    worksheet_write_string(other, 0, 0, "x", nullptr);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

    QString error;
    auto memory = memoryDatabase();
    ASSERT_TRUE(ReadSpreadsheet(path, true, *memory, &error)) << error.toStdString();
    std::vector<StoredTable> tables = test::ReadStoredTables(*memory);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0].name, "Personer");
    EXPECT_EQ(tables[0].columns, QStringList({"Nr", "Namn", "Född", "Aktiv"}));
    ASSERT_EQ(tables[0].rows.size(), 2u); // the empty row between them is left out
    // A whole number comes back as qint64, the date as its text and the boolean as 1.
    EXPECT_EQ(tables[0].rows[0], QVariantList({qint64(7), "Åsa Ek", "1990-05-17", 1}));
    EXPECT_EQ(tables[0].rows[1][0].toDouble(), 2.5);
    EXPECT_EQ(tables[1].name, "Blad 2");

    // Reading into the same store again replaces the tables. Without a header the names are
    // numbered, and the header row becomes a third data row.
    ASSERT_TRUE(ReadSpreadsheet(path, false, *memory, &error));
    tables = test::ReadStoredTables(*memory);
    EXPECT_EQ(tables[0].columns, QStringList({"F1", "F2", "F3", "F4"}));
    EXPECT_EQ(tables[0].rows.size(), 3u);
}

TEST(Spreadsheets, AFileThatIsNoWorkbookFailsWithAMessage)
{
    TempDir dir;
    QString error;
    const auto memory = memoryDatabase();
    // Both the .xlsx and the .xls reader refuse bytes that are no workbook, with the file name in
    // the message.
    EXPECT_FALSE(ReadSpreadsheet(dir.write("broken.xlsx", "not a zip"), true, *memory, &error));
    EXPECT_TRUE(error.contains("broken.xlsx"));
    EXPECT_FALSE(ReadSpreadsheet(dir.write("broken.xls", "not a workbook"), true, *memory, &error));
    EXPECT_TRUE(error.contains("broken.xls"));
}

TEST(DBaseSource, RecordsAreReadWithTypesAndWithoutDeletedOnes)
{
    TempDir dir;
    const QString path = dir.filePath("kunder.dbf");
    DBFHandle dbf = DBFCreateEx(path.toUtf8().constData(), "LDID/87");
    ASSERT_NE(dbf, nullptr);
    ASSERT_EQ(DBFAddField(dbf, "NAMN", FTString, 20, 0), 0);
    ASSERT_EQ(DBFAddField(dbf, "NR", FTInteger, 6, 0), 1);
    // Native field types: D, a date of eight characters, and L, a logical.
    ASSERT_EQ(DBFAddNativeFieldType(dbf, "FODD", 'D', 8, 0), 2);
    ASSERT_EQ(DBFAddNativeFieldType(dbf, "AKTIV", 'L', 1, 0), 3);
    const QByteArray name = "\xC5sa"; // Windows-1252
    DBFWriteStringAttribute(dbf, 0, 0, name.constData());
    DBFWriteIntegerAttribute(dbf, 0, 1, 12);
    char born[] = "19900517";
    // The date is written raw as YYYYMMDD, the way the D field holds it.
    DBFWriteAttributeDirectly(dbf, 0, 2, born);
    DBFWriteLogicalAttribute(dbf, 0, 3, 'T');
    DBFWriteStringAttribute(dbf, 1, 0, "Borta");
    DBFWriteIntegerAttribute(dbf, 1, 1, 13);
    DBFWriteNULLAttribute(dbf, 1, 2);
    DBFWriteLogicalAttribute(dbf, 1, 3, 'F');
    DBFWriteStringAttribute(dbf, 2, 0, "Bo");
    DBFWriteNULLAttribute(dbf, 2, 1);
    DBFWriteNULLAttribute(dbf, 2, 2);
    DBFWriteLogicalAttribute(dbf, 2, 3, 'F');
    // Record 1 ("Borta") is marked deleted, so only records 0 and 2 are read.
    DBFMarkRecordDeleted(dbf, 1, 1);
    DBFClose(dbf);

    QString error;
    const auto memory = memoryDatabase();
    ASSERT_TRUE(ReadDBaseTable(path, *memory, &error)) << error.toStdString();
    const StoredTable table = ReadStoredTable(*memory, "kunder");
    EXPECT_EQ(table.columns, QStringList({"NAMN", "NR", "FODD", "AKTIV"}));
    ASSERT_EQ(table.rows.size(), 2u);
    // The integer field comes back as text "12", the date as ISO text and the logical T as 1.
    EXPECT_EQ(table.rows[0], QVariantList({"Åsa", "12", "1990-05-17", 1}));
    ASSERT_EQ(table.rows[1].size(), 4);
    EXPECT_EQ(table.rows[1][0], QVariant("Bo"));
    EXPECT_TRUE(table.rows[1][1].isNull() && table.rows[1][2].isNull());
    // A logical F is stored as 0, not NULL.
    EXPECT_EQ(table.rows[1][3], QVariant(0));
}

namespace {

// A dBASE III table of one text field of one character, stating `stated`
// records, holding the given ones (each a flag and the character).
QByteArray dbaseBytes(quint32 stated, const QList<QByteArray> &records)
{
    QByteArray out(32, '\0');
    out[0] = 0x03;
    // The record count at offset 4, little-endian, is what the cases below state.
    qToLittleEndian<quint32>(stated, out.data() + 4);
    // Header length 65: the 32-byte header, one 32-byte field descriptor and the 0x0D terminator.
    qToLittleEndian<quint16>(32 + 32 + 1, out.data() + 8);
    // Record length 2: the deletion flag and the one character.
    qToLittleEndian<quint16>(2, out.data() + 10);
    // The name "A" padded with NULs to 11 bytes, then type 'C'. The size is given because the
    // literal holds NULs.
    QByteArray field("A\0\0\0\0\0\0\0\0\0\0C", 12);
    field += QByteArray(4, '\0');
    // The field length, 1, at offset 16 of the descriptor; the 15 NULs fill it out to 32 bytes.
    field += char(1);
    field += QByteArray(15, '\0');
    out += field;
    out += char(0x0D);
    for (const QByteArray &record : records)
        out += record;
    // 0x1A ends the file, so dbaseBytes(1, {" x"}) is 65 + 2 + 1 = 68 bytes.
    return out + char(0x1A);
}

} // namespace

// The header's record count was trusted: each record the file does not
// hold came back as a row of NULLs (10 million stated in 68 bytes took
// minutes and a gigabyte). Only what the file holds is read, and a file
// shorter than its header says is refused as damaged, with the counts.
TEST(DBaseSource, ATableShorterThanItsHeaderSaysIsRefusedAsDamaged)
{
    const struct
    {
        QByteArray bytes;
        int rows; // -1: refused
        const char *name;
    } cases[] = {
        {dbaseBytes(10000000, {" x"}), -1, "10 million stated, one held (68 bytes)"},
        {dbaseBytes(2, {" x"}), -1, "two stated, one held"},
        {dbaseBytes(1, {}), -1, "one stated, none held"},
        {dbaseBytes(1, {" x"}).chopped(2), -1, "cut inside its only record"},
        {dbaseBytes(0xFFFFFFFF, {" x"}), -1, "a count past an int"},
        {dbaseBytes(1, {" x"}), 1, "as many stated as held"},
        {dbaseBytes(1, {" x", " y"}), 1, "bytes past the stated records are not read"},
        {dbaseBytes(2, {" x", "*y"}), 1, "a deleted record is left out"},
        {dbaseBytes(0, {}), 0, "an empty table"},
    };
    TempDir dir;
    for (const auto &c : cases) {
        // The same path is rewritten for each case, and each case reads into a fresh store.
        const QString path = dir.write("kort.dbf", c.bytes);
        QString error;
        const auto memory = memoryDatabase();
        const vantix::test::ResourceUse use;
        const bool read = ReadDBaseTable(path, *memory, &error);
        // Each case must finish in under a second of processor time and under 50 MB of growth,
        // whatever count its header states.
        EXPECT_LT(use.cpuMs(), 1000) << c.name;
        EXPECT_LT(use.peakGrowthMb(), 50) << c.name;
        EXPECT_EQ(read, c.rows >= 0) << c.name << ": " << error.toStdString();
        const StoredTable table = ReadStoredTable(*memory, "kort");
        if (c.rows < 0) {
            // A refused table names its path and "skadad", and leaves no table in the store.
            EXPECT_TRUE(error.contains(path) && error.contains("skadad")) << c.name << ": " << error.toStdString();
            EXPECT_FALSE(table.exists) << c.name;
            continue;
        }
        EXPECT_EQ(table.columns, QStringList({"A"})) << c.name;
        ASSERT_EQ(int(table.rows.size()), c.rows) << c.name;
        if (c.rows > 0) {
            EXPECT_EQ(table.rows[0], QVariantList({"x"})) << c.name;
        }
    }

    // The wizard's source says the same, and holds no rows.
    const QString path = dir.write("kort.dbf", dbaseBytes(10000000, {" x"}));
    SourceError error;
    EXPECT_FALSE(ImportSource::Connect(path, {}, {}, {}, &error));
    // Through Connect, the message carries the stated count.
    EXPECT_TRUE(error.text.contains("10000000")) << error.text.toStdString();
}

// Sources through ImportSource, as the wizard opens them.
TEST(ImportSources, FileKindsOpenAsTablesAndUnreadableKindsSayWhy)
{
    TempDir dir;
    const QString csv = dir.write("in.skv", "a;b\n1;2\n");
    SourceError error;
    // The .skv extension is read as a delimited text file with the given layout.
    auto text = ImportSource::Connect(csv, {}, {}, "FieldNamesIncluded=1\tDelimiter=(;)", &error);
    ASSERT_TRUE(text) << error.text.toStdString();
    EXPECT_TRUE(text->isTextFile());
    EXPECT_EQ(text->tableNames(), QStringList({"in.skv"}));
    // Schema.ini carries the layout, as for the other text files.
    EXPECT_EQ(IniFile(dir.filePath("Schema.ini")).readString("in.skv", "Format", {}), "Delimited(;)");
    ASSERT_TRUE(text->openQuery("select * from [in.skv]", &error));
    EXPECT_EQ(rowsOf(*text->query()), QStringList({"1|2"}));

    for (const char *name : {"gammal.db", "okand.xyz"}) {
        const QString path = dir.write(name, "x");
        EXPECT_FALSE(ImportSource::Connect(path, {}, {}, {}, &error)) << name;
        EXPECT_TRUE(error.text.contains(path)) << error.text.toStdString();
    }
    // Only the last error, for "okand.xyz", is checked for the unknown-kind text.
    EXPECT_TRUE(error.text.contains("okänd filtyp"));
    EXPECT_FALSE(ImportSource::Connect(dir.filePath("saknas.csv"), {}, {}, {}, &error));
    EXPECT_TRUE(error.text.contains("finns inte"));
    // A missing SQLite file is not made by opening it.
    EXPECT_FALSE(ImportSource::Connect(dir.filePath("saknas.sqlite"), {}, {}, {}, &error));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("saknas.sqlite")));
    // A URL is refused with a message.
    EXPECT_FALSE(ImportSource::Connect("http://server/page.asp", {}, {}, {}, &error));
    EXPECT_FALSE(error.text.isEmpty());
}

TEST(ImportSources, AQueryWithBracketsTheDriverRefusesRunsWithoutThem)
{
    vantix::test::TempDir dir;
    const QString path = dir.filePath("src.sqlite");
    {
        // The block closes the connection that creates the table before the source opens the file.
        QString error;
        database::ConnectionSpec wanted = database::BuildConnectionSpec(path, {}, {});
        auto c = database::DbConnection::Open(wanted, &error);
        ASSERT_TRUE(c) << error.toStdString();
        QSqlQuery q(c->database());
        ASSERT_TRUE(q.exec("CREATE TABLE People (Name TEXT)"));
        ASSERT_TRUE(q.exec("INSERT INTO People VALUES ('Anna'), ('Bo')"));
    }
    SourceError error;
    auto source = ImportSource::Connect(path, {}, {}, {}, &error);
    ASSERT_TRUE(source) << error.text.toStdString();
    EXPECT_EQ(source->tableNames(), QStringList({"People"}));
    QString used;
    // SQLite reads [x] as a name; "[[People]]" it cannot, "People" it can.
    ASSERT_TRUE(source->openQuery("select Name from [[People]] order by Name", &error, &used));
    EXPECT_EQ(used, "select Name from People order by Name");
    EXPECT_EQ(source->rowCount(), 2);
    EXPECT_EQ(rowsOf(*source->query()), QStringList({"Anna", "Bo"}));
    // A failing query reports an error and leaves no query open.
    EXPECT_FALSE(source->openQuery("select nothing from nowhere", &error));
    EXPECT_FALSE(error.text.isEmpty());
    EXPECT_FALSE(source->isQueryOpen());
}

// A PostgreSQL server built without ICU lacks the collation the card lists
// sort by (here dropped from the test database's catalogue, as such a
// server's lacks it): only the card database needs it, a source opens.
TEST(ImportSources, APostgreSqlDatabaseWithoutTheCardListsCollationOpensAsASource)
{
    vantix::test::TestDatabase db(vantix::test::Engine::PostgreSql);
    // The test is skipped when no PostgreSQL test server is set up.
    SKIP_WITHOUT_DATABASE(db);
    {
        const auto admin = db.open();
        ASSERT_TRUE(admin);
        // The administrative connection drops the collation, so the source opens a database that
        // lacks it.
        vantix::test::Exec(*admin, "DROP COLLATION pg_catalog.\"sv-x-icu\"");
        vantix::test::Exec(*admin, "CREATE TABLE people (name TEXT)");
        vantix::test::Exec(*admin, "INSERT INTO people VALUES ('Åsa'), ('Bo')");
    }
    SourceError error;
    auto source = ImportSource::Connect(db.setting, db.user, db.password, {}, &error);
    ASSERT_TRUE(source) << error.text.toStdString();
    EXPECT_TRUE(source->tableNames().contains("people"));
    ASSERT_TRUE(source->openQuery("select name from people order by name", &error)) << error.text.toStdString();
    EXPECT_EQ(rowsOf(*source->query()), QStringList({"Bo", "Åsa"}));
}

} // namespace

namespace {

TEST(Spreadsheets, AnXlsWorkbookGivesOneTablePerSheet)
{
    using vantix::test::XlsCell;
    TempDir dir;
    // XlsCell takes row, column, value and, for 45292, the date flag.
    const QString path = dir.write(
        "gammal.xls", vantix::test::BuildXlsWorkbook(
                          {{"Personer",
                            {XlsCell{0, 0, QString("Nr")}, XlsCell{0, 1, QString("Namn")}, XlsCell{0, 2, QString("Född")},
                             XlsCell{1, 0, 7.0}, XlsCell{1, 1, QString("Åsa")}, XlsCell{1, 2, 45292.0, true},
                             XlsCell{2, 0, 2.5}, XlsCell{2, 1, QString("Bo")}}},
                           {"Blad2", {XlsCell{0, 0, QString("x")}}}}));
    QString error;
    const auto memory = memoryDatabase();
    ASSERT_TRUE(ReadSpreadsheet(path, true, *memory, &error)) << error.toStdString();
    const std::vector<StoredTable> tables = test::ReadStoredTables(*memory);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0].name, "Personer");
    EXPECT_EQ(tables[0].columns, QStringList({"Nr", "Namn", "Född"}));
    ASSERT_EQ(tables[0].rows.size(), 2u);
    // 7.0 comes back as an integer and the dated serial 45292 as "2024-01-01", as from the .xlsx
    // reader.
    EXPECT_EQ(tables[0].rows[0], QVariantList({qint64(7), QString("Åsa"), QString("2024-01-01")}));
    EXPECT_EQ(tables[0].rows[1][0].toDouble(), 2.5);
    EXPECT_EQ(tables[0].rows[1][1].toString(), "Bo");
    EXPECT_EQ(tables[1].name, "Blad2");
}

} // namespace
