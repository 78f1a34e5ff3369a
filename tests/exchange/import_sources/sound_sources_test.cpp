// Sound files of every kind the import reads, opened as the wizard opens
// them: the tables, their column names (which stored field definitions
// name, such as {F3}) and their rows, values and order.
#include "exchange/import_sources/import_source.h"
#include "tests/common/temp_dir.h"
#include "tests/exchange/import_sources/xls_builder.h"
#include "tests/exchange/import_sources/xlsx_builder.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>

#include <shapefil.h>
#include <xlsxwriter.h>

using namespace vantix;
using namespace vantix::exchange;
using vantix::test::TempDir;
using vantix::test::XlsCell;

namespace {

struct OpenedTable
{
    QString name;
    QStringList columns;
    QStringList rows; // values "|" apart, NULL as "-"
};

// Every table of the source as the wizard's default query reads it.
std::vector<OpenedTable> tablesOf(const QString &path, const QString &options, QString *error)
{
    SourceError failure;
    const auto source = ImportSource::Connect(path, {}, {}, options, &failure);
    if (!source) {
        *error = failure.text;
        return {};
    }
    std::vector<OpenedTable> out;
    for (const QString &name : source->tableNames()) {
        OpenedTable table{name, {}, {}};
        if (!source->openQuery(QStringLiteral("select * from [%1]").arg(name), &failure)) {
            *error = failure.text;
            return {};
        }
        QSqlQuery &q = *source->query();
        const QSqlRecord record = q.record();
        for (int i = 0; i < record.count(); ++i)
            table.columns << record.fieldName(i);
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < record.count(); ++i)
                values << (q.value(i).isNull() ? QStringLiteral("-") : q.value(i).toString());
            table.rows << values.join('|');
        }
        out.push_back(table);
    }
    return out;
}

QString sharedStringWorkbook(const TempDir &dir)
{
    const QString path = dir.filePath("Personal.xlsx");
    lxw_workbook *book = workbook_new(path.toUtf8().constData());
    lxw_format *date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_format *time = workbook_add_format(book);
    format_set_num_format(time, "hh:mm");
    lxw_worksheet *people = workbook_add_worksheet(book, "Personer");
    // The header on row 3 from column C; a later row begins in column B.
    worksheet_write_string(people, 2, 2, "Nr", nullptr);
    worksheet_write_string(people, 2, 3, "Namn", nullptr);
    worksheet_write_string(people, 2, 5, "Född", nullptr);
    worksheet_write_string(people, 2, 6, "nr", nullptr);
    worksheet_write_number(people, 3, 2, 7, nullptr);
    worksheet_write_string(people, 3, 3, "Åsa Ek", nullptr);
    lxw_datetime born = {1990, 5, 17, 0, 0, 0};
    worksheet_write_datetime(people, 3, 5, &born, date);
    worksheet_write_boolean(people, 3, 6, 1, nullptr);
    worksheet_write_number(people, 5, 2, 2.5, nullptr);
    worksheet_write_string(people, 5, 3, "Åsa Ek", nullptr);
    lxw_datetime noon = {0, 0, 0, 12, 30, 0};
    worksheet_write_datetime(people, 5, 4, &noon, time);
    worksheet_write_string(people, 6, 1, "före", nullptr);
    worksheet_write_number(people, 6, 7, -3, nullptr);
    lxw_worksheet *other = workbook_add_worksheet(book, "Blad 2");
    worksheet_write_string(other, 0, 0, "x", nullptr);
    workbook_add_worksheet(book, "Tomt");
    return workbook_close(book) == LXW_NO_ERROR ? path : QString();
}

QString dbaseTable(const TempDir &dir)
{
    const QString path = dir.filePath("kunder.dbf");
    DBFHandle dbf = DBFCreateEx(path.toUtf8().constData(), "LDID/87");
    if (!dbf)
        return {};
    DBFAddField(dbf, "NAMN", FTString, 20, 0);
    DBFAddField(dbf, "NR", FTInteger, 6, 0);
    DBFAddNativeFieldType(dbf, "FODD", 'D', 8, 0);
    DBFAddNativeFieldType(dbf, "AKTIV", 'L', 1, 0);
    DBFWriteStringAttribute(dbf, 0, 0, "\xC5sa");
    DBFWriteIntegerAttribute(dbf, 0, 1, 12);
    char born[] = "19900517";
    DBFWriteAttributeDirectly(dbf, 0, 2, born);
    DBFWriteLogicalAttribute(dbf, 0, 3, 'T');
    DBFWriteStringAttribute(dbf, 1, 0, "Borta");
    DBFWriteIntegerAttribute(dbf, 1, 1, 13);
    DBFWriteNULLAttribute(dbf, 1, 2);
    DBFWriteLogicalAttribute(dbf, 1, 3, 'F');
    DBFWriteStringAttribute(dbf, 2, 0, "Bo");
    DBFWriteNULLAttribute(dbf, 2, 1);
    DBFWriteNULLAttribute(dbf, 2, 2);
    DBFWriteLogicalAttribute(dbf, 2, 3, '?');
    DBFMarkRecordDeleted(dbf, 1, 1);
    DBFClose(dbf);
    return path;
}

TEST(SoundSources, EveryKindReadsWithItsColumnNamesRowsAndValues)
{
    TempDir dir;
    const QString inlineBook = dir.filePath("Inline.xlsx");
    ASSERT_TRUE(test::WriteXlsxSheet(
        inlineBook, "<sheetData><row r=\"2\">" + test::XlsxInlineCell("B2", "Nr") +
                        test::XlsxInlineCell("D2", "F3") + "</row>" + "<row r=\"3\">" +
                        test::XlsxInlineCell("B3", "1") + test::XlsxInlineCell({}, "Ann") +
                        "<c r=\"E3\"><v>4.25</v></c></row>" +
                        "<row r=\"4\"><c r=\"B4\" t=\"inlineStr\"><is><t></t></is></c></row>" +
                        "<row r=\"5\"><c r=\"D5\" t=\"b\"><v>0</v></c>"
                        "<c r=\"E5\" t=\"str\"><v>=A1</v></c><c r=\"F5\" t=\"e\"><v>#N/A</v></c></row>" +
                        "<row>" + test::XlsxInlineCell({}, "sist") +
                        "<c r=\"B6\" t=\"d\"><v>2024-01-02T10:00:00</v></c></row>"
                        "</sheetData>"));
    // Rows stated out of order and twice, a cell before any row and one
    // after its row's end: the rows come in the sheet's order, a row stated
    // twice holds the values of both (the later one where both have one).
    const QString unordered = dir.filePath("Oordning.xlsx");
    ASSERT_TRUE(test::WriteXlsxSheet(
        unordered, "<sheetData>" + test::XlsxInlineCell("A1", "ingen rad") + "<row r=\"4\">" +
                       test::XlsxInlineCell("B4", "b4") + "</row>" + test::XlsxInlineCell("C4", "c4") +
                       "<row r=\"2\">" + test::XlsxInlineCell("A2", "Namn") +
                       test::XlsxInlineCell("C2", "Ort") + "</row><row r=\"4\">" +
                       test::XlsxInlineCell("A4", "a4") + test::XlsxInlineCell("C4", "C4") +
                       "</row><row r=\"3\">" + test::XlsxInlineCell("D3", "d3") + "</row><row r=\"2\">" +
                       test::XlsxInlineCell("B2", "Nr") + "</row></sheetData>"));
    const QString xlsBook =
        dir.write("gammal.xls",
                  test::BuildXlsWorkbook(
                      {{"Personer",
                        {XlsCell{1, 1, QString("Nr")}, XlsCell{1, 2, QString("Namn")},
                         XlsCell{1, 4, QString("Född")}, XlsCell{2, 1, 7.0}, XlsCell{2, 2, QString("Åsa")},
                         XlsCell{2, 4, 45292.0, true}, XlsCell{4, 0, 2.5}, XlsCell{4, 2, QString("Bo")}}},
                       {"Blad2", {XlsCell{0, 0, QString("x")}}}}));
    const QString sharedBook = sharedStringWorkbook(dir);
    ASSERT_FALSE(sharedBook.isEmpty());
    const QString dbase = dbaseTable(dir);
    ASSERT_FALSE(dbase.isEmpty());

    const struct
    {
        QString path;
        QString options;
        std::vector<OpenedTable> tables;
    } cases[] = {
        // UTF-8 with a header; quoted delimiters, quotes and line breaks; a
        // row longer than the header, an empty field, a line without text.
        {dir.write("Personer.txt",
                   "Nr\tNamn\tOrt\r\n1\t\xC3\x85sa Ek\tUme\xC3\xA5\r\n\r\n2\t\"Bo\t\"\"B\"\"\r\nEk\"\t\r\n"
                   "3\tCia\tLule\xC3\xA5\tExtra\n4"),
         "FieldNamesIncluded=1\tDelimiter=Tab",
         {{"Personer.txt",
           {"Nr", "Namn", "Ort", "F4"},
           {"1|Åsa Ek|Umeå|-", "2|Bo\t\"B\"\r\nEk|-|-", "3|Cia|Luleå|Extra", "4|-|-|-"}}}},
        // Windows-1252 without a header, semicolons; a first line shorter
        // than a later one.
        {dir.write("lista.csv", "\xD6sten;\x80\r\n;x;\"y;z\"\r\n"),
         "FieldNamesIncluded=0\tDelimiter=(;)",
         {{"lista.csv", {"F1", "F2", "F3"}, {"Östen|€|-", "-|x|y;z"}}}},
        // A delimiter of two characters; the header names a column the
        // numbering would name too, and repeats a name in another case.
        {dir.write("rader.dat", "F3||Ort||||ort\nA||B||C||D||E\nx\xEF\xBB\xBF\n\xEF\xBB\xBF"),
         "FieldNamesIncluded=1\tDelimiter=||",
         // A U+FEFF inside a line is a character of its value; one that
         // begins a line is a byte-order mark, no text of it, and the last
         // line, holding nothing else, is no row.
         {{"rader.dat",
           {"F3", "Ort", "F3_", "F4", "F5"},
           {"A|B|C|D|E", QStringLiteral("x") + QChar(0xFEFF) + QString("|-|-|-|-")}}}},
        // Shared strings, a date, a time, a boolean, numbers; the columns
        // begin at the first column used anywhere in the sheet.
        {sharedBook,
         "FieldNamesIncluded=1",
         {{"Personer",
           {"F1", "Nr", "Namn", "F4", "Född", "F6", "F7"},
           {"-|7|Åsa Ek|-|1990-05-17|1|-", "-|2.5|Åsa Ek|12:30:00|-|-|-", "före|-|-|-|-|-|-3"}},
          {"Blad 2", {"x"}, {}},
          {"Tomt", {"F1"}, {}}}},
        {sharedBook,
         "FieldNamesIncluded=0",
         {{"Personer",
           {"F1", "F2", "F3", "F4", "F5", "F6", "F7"},
           {"-|Nr|Namn|-|Född|nr|-", "-|7|Åsa Ek|-|1990-05-17|1|-", "-|2.5|Åsa Ek|12:30:00|-|-|-",
            "före|-|-|-|-|-|-3"}},
          {"Blad 2", {"F1"}, {"x"}},
          {"Tomt", {"F1"}, {}}}},
        // Inline strings, cells without references, an empty text, a
        // formula's text, an error.
        {inlineBook,
         "FieldNamesIncluded=1",
         {{"Blad1",
           {"F1", "Nr", "F3", "F4", "F5"},
           {"-|1|Ann|-|4.25", "-|-|-|-|-", "-|-|-|0|=A1", "sist|2024-01-02 10:00:00|-|-|-"}}}},
        {unordered,
         "FieldNamesIncluded=1",
         {{"Blad1", {"Namn", "Nr", "Ort", "F4"}, {"-|-|-|d3", "a4|b4|C4|-"}}}},
        {unordered,
         "FieldNamesIncluded=0",
         {{"Blad1", {"F1", "F2", "F3", "F4"}, {"Namn|Nr|Ort|-", "-|-|-|d3", "a4|b4|C4|-"}}}},
        {xlsBook,
         "FieldNamesIncluded=1",
         {{"Personer", {"F1", "Nr", "Namn", "F4", "Född"}, {"-|7|Åsa|-|2024-01-01", "2.5|-|Bo|-|-"}},
          {"Blad2", {"x"}, {}}}},
        {dbase, {}, {{"kunder", {"NAMN", "NR", "FODD", "AKTIV"}, {"Åsa|12|1990-05-17|1", "Bo|-|-|-"}}}},
    };
    for (const auto &c : cases) {
        const std::string name = (c.path + " " + c.options).toStdString();
        QString error;
        const std::vector<OpenedTable> tables = tablesOf(c.path, c.options, &error);
        ASSERT_EQ(tables.size(), c.tables.size()) << name << ": " << error.toStdString();
        for (std::size_t t = 0; t < tables.size(); ++t) {
            EXPECT_EQ(tables[t].name, c.tables[t].name) << name;
            EXPECT_EQ(tables[t].columns, c.tables[t].columns) << name << " " << t;
            EXPECT_EQ(tables[t].rows, c.tables[t].rows) << name << " " << t;
        }
    }
}

} // namespace
