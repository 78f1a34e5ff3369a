#include "benchmarks/import_shapes.h"

#include "benchmarks/import_inputs.h"
#include "benchmarks/xls_padding.h"
#include "database/connection/data_source.h"
#include "database/connection/db_connection.h"
#include "foundation/text/ansi_codec.h"
#include "tests/exchange/import_sources/xls_builder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <numeric>
#include <random>

namespace vantix::bench {

namespace {

constexpr int kPersons = 100000;
const QString kRefused = QStringLiteral("refused");

QString personsDigest(int persons)
{
    return PageDigest(persons, kPersonColumns, Person(1), Person(persons));
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    return WritePieces(path, {1, [&bytes](qint64) { return bytes; }});
}

// A UTF-8 file with its byte-order mark whose one stray byte 0xE9 is the
// last of the first mebibyte after the mark, just before a line break:
// 312,120 data lines of a number and a name.
bool bomWithAStrayByte(const QString &path, QString *expected)
{
    constexpr int kLines = 312120;
    constexpr qint64 kStray = 3 + (qint64(1) << 20) - 1;
    auto name = [](int i) { return Person(i)[0] + QLatin1Char(' ') + Person(i)[1]; };
    QByteArray text = "\xEF\xBB\xBFNr\tNamn\n";
    bool placed = false;
    for (int i = 1; i <= kLines; ++i) {
        const QByteArray number = QByteArray::number(i) + '\t';
        QByteArray line = number + name(i).toUtf8();
        if (!placed && kStray - text.size() < line.size() + 25) {
            line = number + QByteArray(kStray - text.size() - number.size(), 'x') + '\xE9';
            placed = true;
        }
        text += line + '\n';
    }
    if (!placed || text[kStray] != '\xE9' || text[kStray + 1] != '\n')
        return false;
    *expected =
        PageDigest(kLines, 2, {QStringLiteral("1"), name(1)}, {QString::number(kLines), name(kLines)});
    return writeBytes(path, text);
}

// A workbook of about 42 KB listing 200 sheets that all name one sheet
// part of 1,600 rows: a header and persons' first four values.
bool sheetsOnOnePart(const QString &path, QString *expected)
{
    std::vector<std::pair<QByteArray, QByteArray>> sheets;
    for (int i = 1; i <= 200; ++i)
        sheets.emplace_back("Blad" + QByteArray::number(i), "worksheets/sheet1.xml");
    const Pieces rows = {1600, [](qint64 i) {
                             return PersonRow(int(i) + 1,
                                              (i == 0 ? PersonColumns() : Person(int(i))).mid(0, 4));
                         }};
    WorkbookWriter workbook(path);
    *expected = kRefused;
    return workbook.addWorkbook(sheets, false) && workbook.add("xl/worksheets/sheet1.xml", SheetPart(rows)) &&
           workbook.close();
}

// A header and one value of 50,000,000 characters.
bool oneHugeValue(const QString &path, QString *expected)
{
    constexpr qint64 kValue = 50000000;
    constexpr qint64 kPiece = qint64(1) << 20;
    QByteArray piece;
    while (piece.size() < kPiece)
        piece += "abcdefghijklmnopqrstuvwxyz";
    piece.truncate(kPiece);
    const qint64 pieces = (kValue + kPiece - 1) / kPiece;
    *expected = kRefused;
    return WritePieces(path, {pieces + 2, [&](qint64 i) -> QByteArray {
                                  if (i == 0)
                                      return "Text\r\n";
                                  if (i > pieces)
                                      return "\r\n";
                                  return i < pieces ? piece : piece.left(kValue - (pieces - 1) * kPiece);
                              }});
}

// A SQLite file of 10,000 persons, Ollesson, Andersson, Nilsson, Bergström
// and Karlsson first, with an index on their names: the import names only
// the name, which the index holds in alphabetical order. (Storing 100,000
// cards alone takes longer than the bound of a file's reading.)
bool indexedSqliteSource(const QString &path, QString *expected)
{
    QFile::remove(path);
    QString error;
    auto db = database::DbConnection::Open(database::BuildConnectionSpec(path, {}, {}), &error);
    if (!db) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    QSqlDatabase sql = db->database();
    QSqlQuery q(sql);
    if (!q.exec(QStringLiteral("CREATE TABLE personer (nr TEXT, namn TEXT, ort TEXT)")) ||
        !sql.transaction() || !q.prepare(QStringLiteral("INSERT INTO personer VALUES (?, ?, ?)")))
        return false;
    const QStringList first = {QStringLiteral("Ollesson"), QStringLiteral("Andersson"),
                               QStringLiteral("Nilsson"), QStringLiteral("Bergström"),
                               QStringLiteral("Karlsson")};
    for (int i = 1; i <= 10000; ++i) {
        const QStringList person = Person(i);
        q.addBindValue(QString::number(i));
        q.addBindValue(i <= first.size() ? first[i - 1] : person[1]);
        q.addBindValue(person[5]);
        if (!q.exec())
            return false;
    }
    *expected = QStringLiteral("stored in the source's order");
    return sql.commit() && q.exec(QStringLiteral("CREATE INDEX personer_namn ON personer (namn)"));
}

// The eight-sheet corpus workbook stating 65,536 x 256 cells a sheet, each
// sheet padded with 2 MiB of records of a type no writer uses.
bool paddedXls(const QString &path, QString *expected)
{
    QFile corpus(QStringLiteral(VANTIX_SOURCE_DIR
                                "/tests/corpus/import_workbook/eight-sheets-stating-65536-by-256-cells.xls"));
    if (!corpus.open(QIODevice::ReadOnly))
        return false;
    const QByteArray padded = PadXlsSheets(corpus.readAll(), 0x7777, qint64(2) << 20);
    *expected = kRefused;
    return !padded.isEmpty() && writeBytes(path, padded);
}

// .xls workbooks whose columns a spreadsheet program computed: the cached
// results of formulas read as the sheet shows them. Their twin without
// formulas is the large .xls whose page 1 is compared with earlier builds.

// A person's full name and age, as the formulas' results hold them.
QString xlsName(int i)
{
    return Person(i)[0] + QLatin1Char(' ') + Person(i)[1];
}

double xlsAge(int i)
{
    return 20 + i % 60;
}

bool writeXls(const QString &path, const std::vector<test::XlsCell> &cells)
{
    return writeBytes(path, test::BuildXlsWorkbook({{QStringLiteral("Blad1"), cells}}));
}

// The three-row workbook whose "Alder" is =20+1, =20+2 and =20+3.
bool threeRowsOfFormulas(const QString &path, QString *expected)
{
    std::vector<test::XlsCell> cells = {{0, 0, QStringLiteral("Namn")}, {0, 1, QStringLiteral("Alder")}};
    const QStringList names = {QStringLiteral("Anna"), QStringLiteral("Bo"), QStringLiteral("Cia")};
    for (int i = 0; i < 3; ++i) {
        cells.push_back({i + 1, 0, names[i]});
        cells.push_back({i + 1, 1, double(21 + i), false, 14, test::XlsFormula::Single});
    }
    *expected = PageDigest(3, 2, {names[0], QStringLiteral("21")}, {names[2], QStringLiteral("23")});
    return writeXls(path, cells);
}

// 65,535 persons under a header, the most rows an .xls sheet holds: each
// one's name (a text result, in a STRING record after its formula) and age
// (a number), both formulas.
bool personsOfTwoFormulaColumns(const QString &path, QString *expected)
{
    constexpr int kRows = 65535;
    std::vector<test::XlsCell> cells = {{0, 0, QStringLiteral("Namn")}, {0, 1, QStringLiteral("Alder")}};
    cells.reserve(2 * (kRows + 1));
    for (int i = 1; i <= kRows; ++i) {
        cells.push_back({i, 0, xlsName(i), false, 14, test::XlsFormula::Single});
        cells.push_back({i, 1, xlsAge(i), false, 14, test::XlsFormula::Single});
    }
    *expected = PageDigest(kRows, 2, {xlsName(1), QString::number(xlsAge(1))},
                           {xlsName(kRows), QString::number(xlsAge(kRows))});
    return writeXls(path, cells);
}

// The persons' twelve columns, 65,535 of them, as values of their own.
bool personsWithoutFormulas(const QString &path, QString *expected)
{
    constexpr int kRows = 65535;
    std::vector<test::XlsCell> cells;
    cells.reserve(std::size_t(kPersonColumns) * (kRows + 1));
    for (int i = 0; i <= kRows; ++i) {
        const QStringList values = i == 0 ? PersonColumns() : Person(i);
        for (int c = 0; c < kPersonColumns; ++c)
            cells.push_back({i, c, values[c]});
    }
    *expected = personsDigest(kRows);
    return writeXls(path, cells);
}

// 1,000 sheets each stating one cell, "Nr", with a formula in its last
// cell, IV65536, outside that size: the reader went through 16.7 million
// cells of each sheet twice (207 s).
bool farFormulaSheets(const QString &path, QString *expected)
{
    const QByteArray tokens = QByteArray::fromHex("1E14001E010003"); // =20+1
    QByteArray formula;
    for (const quint16 v : {quint16(65535), quint16(255), quint16(0)})
        formula += char(v & 0xFF) + QByteArray(1, char(v >> 8));
    const double result = 21;
    formula += QByteArray(reinterpret_cast<const char *>(&result), 8) + QByteArray(6, '\0') +
               char(tokens.size()) + '\0' + tokens;
    std::vector<test::XlsSheet> sheets;
    for (int i = 1; i <= 1000; ++i)
        sheets.push_back(
            {QStringLiteral("Blad%1").arg(i), {{0, 0, QStringLiteral("Nr")}}, {{0x0006, formula}}});
    *expected = kRefused;
    return writeBytes(path, test::BuildXlsWorkbook(sheets));
}

// About 131 MB of formulas with text results (each in a STRING record of
// 8,000 characters) and rich texts of 4,000 characters of 16 bits, in a
// sheet stating 65,536 x 140 cells, which takes freexl just under its 144
// MiB: the texts were all gathered (456 MB) before the workbook was
// refused.
bool formulaTextsPastTheMemory(const QString &path, QString *expected)
{
    constexpr int kGroups = 8150;
    auto fields = [](std::initializer_list<quint16> values) {
        QByteArray b;
        for (const quint16 v : values)
            b += char(v & 0xFF) + QByteArray(1, char(v >> 8));
        return b;
    };
    const QByteArray tokens = QByteArray::fromHex("1E14001E010003");
    // A text result: a kind of 0 and all ones in the last two bytes.
    const QByteArray textResult = QByteArray(6, '\0') + QByteArray(2, '\xFF');
    const QByteArray string = fields({8000}) + '\0' + QByteArray(8000, 't');
    QByteArray wide;
    for (int k = 0; k < 4000; ++k)
        wide += fields({quint16(0x0100 + k % 200)});
    test::XlsSheet sheet{QStringLiteral("Blad1"), {{65535, 139, 7.0}}};
    sheet.records.reserve(3 * kGroups);
    for (int g = 0; g < kGroups; ++g) {
        const quint16 row = quint16(g % 65535), column = quint16(2 * (g / 65535));
        sheet.records.push_back({0x0006, fields({row, column, 0}) + textResult +
                                             fields({0, 0, 0, quint16(tokens.size())}) + tokens});
        sheet.records.push_back({0x0207, string});
        sheet.records.push_back(
            {0x00D6, fields({row, quint16(column + 1), 0, 4000}) + '\x01' + wide + fields({0})});
    }
    *expected = kRefused;
    return writeBytes(path, test::BuildXlsWorkbook({sheet}));
}

// Formula cells under a header "Text", each with a text result of 8,000
// characters in its STRING record, millions of characters together: their
// texts were counted by their buffer's room, which doubles, and a workbook
// of 68 million characters was refused as needing 273,865,352 bytes.
bool formulaTexts(const QString &path, QString *expected, int millions)
{
    const int formulas = millions * 125;
    auto fields = [](std::initializer_list<quint16> values) {
        QByteArray b;
        for (const quint16 v : values)
            b += char(v & 0xFF) + QByteArray(1, char(v >> 8));
        return b;
    };
    auto text = [](int row) { return QByteArray::number(row).rightJustified(8000, 't'); };
    const QByteArray tokens = QByteArray::fromHex("1E14001E010003");
    const QByteArray textResult = QByteArray(6, '\0') + QByteArray(2, '\xFF');
    // A number after the last formula gives the sheet its size.
    test::XlsSheet sheet{QStringLiteral("Blad1"), {{0, 0, QStringLiteral("Text")}, {formulas + 1, 0, 1.0}}};
    sheet.records.reserve(2 * std::size_t(formulas));
    for (int r = 1; r <= formulas; ++r) {
        sheet.records.push_back({0x0006, fields({quint16(r), 0, 0}) + textResult +
                                             fields({0, 0, 0, quint16(tokens.size())}) + tokens});
        sheet.records.push_back({0x0207, fields({8000}) + '\0' + text(r)});
    }
    *expected = 2 * qint64(formulas) * 8000 + 16 * qint64(formulas + 2) > (qint64(144) << 20)
                    ? kRefused
                    : PageDigest(formulas + 1, 1, {QString::fromLatin1(text(1))}, {QStringLiteral("1")});
    return writeBytes(path, test::BuildXlsWorkbook({sheet}));
}

// A workbook of sheets each holding a header "Nr" and its place, all
// named "S" or each a name of its own: twins were named by one "_" more
// each, every name tried compared with every name taken.
bool sheetsOfOneName(const QString &path, QString *expected, int sheets, bool oneName)
{
    std::vector<std::pair<QByteArray, QByteArray>> listed;
    for (int s = 1; s <= sheets; ++s)
        listed.emplace_back(oneName ? QByteArray("S") : "S" + QByteArray::number(s),
                            "worksheets/sheet" + QByteArray::number(s) + ".xml");
    WorkbookWriter workbook(path);
    if (!workbook.addWorkbook(listed, false))
        return false;
    for (int s = 1; s <= sheets; ++s) {
        const QByteArray rows = PersonRow(1, {QStringLiteral("Nr")}) + PersonRow(2, {QString::number(s)});
        const QByteArray part = "xl/" + listed[std::size_t(s - 1)].second;
        if (!workbook.add(part.constData(), SheetPart({1, [rows](qint64) { return rows; }})))
            return false;
    }
    *expected = PageDigest(1, 1, {QStringLiteral("1")}, {QStringLiteral("1")});
    return workbook.close();
}

// An Excel 3 file of DIMENSIONS records and nothing else, of which the
// library makes as many sheets, each named "Worksheet".
bool excel3Dimensions(const QString &path, QString *expected, int records)
{
    QByteArray file = QByteArray::fromHex("09020600000010000000");
    for (int i = 0; i < records; ++i)
        file += QByteArray::fromHex("00020A0000000100000001000000");
    file += QByteArray::fromHex("0A000000");
    *expected = kRefused; // no rows to show
    return writeBytes(path, file);
}

// UTF-16 files of 100 persons under a header line whose first name is
// that many characters long, with no line break or TAB in the first 64 KiB:
// read as UTF-8, every other character a NUL, and refused quoting the
// whole name. With the first name of NULs after "Nr", refused all the same,
// in time that grew with the square of the name (14.7 s for 160,000).
bool utf16LongFirstLine(const QString &path, QString *expected, int characters, bool nuls)
{
    auto utf16Line = [](const QStringList &values) {
        const QString line = values.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
        return QByteArray(reinterpret_cast<const char *>(line.utf16()), 2 * line.size());
    };
    QStringList header = PersonColumns();
    header[0] = nuls ? QStringLiteral("Nr") + QString(characters - 2, QChar(0))
                     : QStringLiteral("Beskrivning ").repeated(characters / 12 + 1).left(characters);
    if (nuls) {
        *expected = kRefused;
    } else {
        QStringList first = Person(1);
        QStringList last = Person(100);
        *expected = PageDigest(100, kPersonColumns, first, last);
    }
    return WritePieces(path, {101, [&](qint64 i) {
                                  return i == 0 ? "\xFF\xFE" + utf16Line(header) : utf16Line(Person(int(i)));
                              }});
}

// Persons under a header line one name longer than the rows, its last
// name holding a NUL.
bool nulInAHeaderName(const QString &path, QString *expected)
{
    const Pieces persons = PersonLines(kPersons);
    *expected = kRefused;
    return WritePieces(path, {persons.count, [&](qint64 i) {
                                  if (i > 0)
                                      return persons.at(i);
                                  return (PersonColumns().join(QLatin1Char('\t')) + QStringLiteral("\tAnte") +
                                          QChar(0) + QStringLiteral("ckning\r\n"))
                                      .toUtf8();
                              }});
}

// The persons' text file as spreadsheet programs save "Unicode text".
bool utf16Persons(const QString &path, QString *expected)
{
    *expected = personsDigest(kPersons);
    return WritePieces(path, PersonLines(kPersons, true));
}

// 100,000 persons in Windows-1252 whose first column's name begins with
// "ÿþ", the bytes of a UTF-16 mark: read as UTF-16, page 1 showed one
// garbled column and no rows.
bool windows1252BeginningWithAMark(const QString &path, QString *expected)
{
    *expected = personsDigest(kPersons);
    auto ansiLine = [](const QStringList &values) {
        return ToAnsi(values.join(QLatin1Char('\t')) + QStringLiteral("\r\n"));
    };
    return WritePieces(path, {qint64(kPersons) + 1, [&](qint64 i) {
                                  QStringList values = i > 0 ? Person(int(i)) : PersonColumns();
                                  if (i == 0)
                                      values[0].prepend(QStringLiteral("ÿþ"));
                                  return ansiLine(values);
                              }});
}

// A workbook of shared texts whose last row's one cell names the text past
// the table.
bool sharedTextPastTheTable(const QString &path, QString *expected)
{
    constexpr int kTexts = 1000;
    QByteArray texts = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                       "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"" +
                       QByteArray::number(kTexts) + "\" uniqueCount=\"" + QByteArray::number(kTexts) +
                       "\"><si><t>Namn</t></si>";
    for (int i = 1; i < kTexts; ++i)
        texts += "<si><t>" + (Person(i)[0] + QLatin1Char(' ') + Person(i)[1]).toUtf8() + "</t></si>";
    texts += "</sst>";
    auto row = [](qint64 i) {
        const QByteArray r = QByteArray::number(i + 1);
        return "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"s\"><v>" + QByteArray::number(i) +
               "</v></c></row>";
    };
    WorkbookWriter workbook(path);
    *expected = kRefused;
    return workbook.addWorkbook({{"Blad1", "worksheets/sheet1.xml"}}, true) &&
           workbook.add("xl/sharedStrings.xml", texts) &&
           workbook.add("xl/worksheets/sheet1.xml", SheetPart({kTexts + 1, row})) && workbook.close();
}

// The persons' workbook with its rows in an order shuffled once for all
// (the header first), and the same rows in order.
bool personsOutOfOrder(const QString &path, QString *expected)
{
    auto order = std::make_shared<std::vector<int>>(kPersons);
    std::iota(order->begin(), order->end(), 1);
    std::shuffle(order->begin(), order->end(), std::mt19937(20240601));
    *expected = personsDigest(kPersons);
    return WriteOneSheetWorkbook(path, PersonSheetRows(kPersons, order));
}

bool personsInOrder(const QString &path, QString *expected)
{
    *expected = personsDigest(kPersons);
    return WriteOneSheetWorkbook(path, PersonSheetRows(kPersons));
}

// A shared text of 32,000 letters: a few at random, then one letter 730
// times, so that the part packs about 95 to 1, within the bound of a part.
QByteArray longText(int i)
{
    constexpr qsizetype kLength = 32000;
    QByteArray text;
    text.reserve(kLength + 736);
    quint32 x = quint32(i) * 2654435761u + 1;
    while (text.size() < kLength) {
        for (int k = 0; k < 6; ++k) {
            x = x * 1103515245u + 12345u;
            text.append(char('a' + (x >> 16) % 26));
        }
        text.append(730, char('a' + (x >> 8) % 26));
    }
    text.truncate(kLength);
    return text;
}

// About 8 MB whose shared-strings part inflates to 772 MB: 24,112 texts of
// 32,000 letters, each named by one cell under a header.
bool sharedTextsInflating(const QString &path, QString *expected)
{
    constexpr int kTexts = 24112;
    const Pieces texts = {
        kTexts + 2, [](qint64 i) -> QByteArray {
            if (i == 0)
                return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                       "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                       "count=\"" +
                       QByteArray::number(kTexts) + "\" uniqueCount=\"" + QByteArray::number(kTexts) + "\">";
            if (i > kTexts)
                return "</sst>";
            return "<si><t>" + longText(int(i - 1)) + "</t></si>";
        }};
    auto row = [](qint64 i) {
        const QByteArray r = QByteArray::number(i + 1);
        if (i == 0)
            return "<row r=\"1\">" + InlineCell(1, 1, QStringLiteral("Text")) + "</row>";
        return "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"s\"><v>" + QByteArray::number(i - 1) +
               "</v></c></row>";
    };
    WorkbookWriter workbook(path);
    *expected = PageDigest(kTexts, 1, {QString::fromLatin1(longText(0))},
                           {QString::fromLatin1(longText(kTexts - 1))}) +
                QStringLiteral(" or refused");
    return workbook.addWorkbook({{"Blad1", "worksheets/sheet1.xml"}}, true) &&
           workbook.add("xl/sharedStrings.xml", texts) &&
           workbook.add("xl/worksheets/sheet1.xml", SheetPart({kTexts + 1, row})) && workbook.close();
}

// A header row "Tal" and a row whose cell A2 is stated 9,350,000 times,
// as 0, 1 or 2 at random (about 55 to 1 packed), the last time as 4711; out
// of order, it comes after a row 3 of one cell, so that it is gathered.
// Refused as damaged once the row passes 1,048,576 statements.
bool restatedNumberRow(const QString &path, QString *expected, bool outOfOrder)
{
    constexpr qint64 kPerPiece = 10000;
    constexpr qint64 kPieces = 935;
    auto piece = [](qint64 i) {
        std::mt19937 random(quint32(i) + 1);
        QByteArray cells;
        cells.reserve(kPerPiece * 26);
        for (qint64 k = 0; k < kPerPiece; ++k) {
            const bool last = i == kPieces - 1 && k == kPerPiece - 1;
            cells += "<c r=\"A2\"><v>" + QByteArray::number(last ? 4711 : random() % 3) + "</v></c>";
        }
        return cells;
    };
    const QByteArray header = "<row r=\"1\">" + InlineCell(1, 1, QStringLiteral("Tal")) + "</row>" +
                              (outOfOrder ? "<row r=\"3\"><c r=\"A3\"><v>3</v></c></row>" : "");
    const Pieces rows = {kPieces + 3, [=](qint64 i) -> QByteArray {
                             if (i == 0)
                                 return header;
                             if (i == 1)
                                 return "<row r=\"2\">";
                             if (i == kPieces + 2)
                                 return "</row>";
                             return piece(i - 2);
                         }};
    *expected = kRefused;
    return WriteOneSheetWorkbook(path, rows);
}

// A workbook of sheets Blad1, Blad2 ... each on a part of its own holding a
// header Nr, Namn, Ort and three persons: the wizard shows Blad1.
bool smallSheets(const QString &path, QString *expected, int sheets, bool refused)
{
    auto person = [](int sheet, int k) {
        const int i = 3 * (sheet - 1) + k;
        return QStringList{QString::number(i), Person(i)[0] + QLatin1Char(' ') + Person(i)[1], Person(i)[5]};
    };
    std::vector<std::pair<QByteArray, QByteArray>> listed;
    for (int s = 1; s <= sheets; ++s)
        listed.emplace_back("Blad" + QByteArray::number(s),
                            "worksheets/sheet" + QByteArray::number(s) + ".xml");
    WorkbookWriter workbook(path);
    if (!workbook.addWorkbook(listed, false))
        return false;
    for (int s = 1; s <= sheets; ++s) {
        QByteArray rows = PersonRow(1, {QStringLiteral("Nr"), QStringLiteral("Namn"), QStringLiteral("Ort")});
        for (int k = 1; k <= 3; ++k)
            rows += PersonRow(k + 1, person(s, k));
        const QByteArray part = "xl/" + listed[std::size_t(s - 1)].second;
        if (!workbook.add(part.constData(), SheetPart({1, [rows](qint64) { return rows; }})))
            return false;
    }
    *expected = refused ? kRefused : PageDigest(3, 3, person(1, 1), person(1, 3));
    return workbook.close();
}

// About 538 KB whose one sheet unpacks to about 32 MB, some 60 times its
// size: rows of persons' names, town, department and card number, their
// cells without references, under a header row written last.
bool outOfOrderSheetNearTheBound(const QString &path, QString *expected)
{
    constexpr int kRows = 110000;
    auto values = [](int i) {
        const QStringList p = Person(i);
        return QStringList{p[0], p[1],
                           p[5], QStringLiteral("Storgatan 1 B, våning 3, rum 12"),
                           p[8], QString::number(i % 100)};
    };
    auto cells = [](const QStringList &row) {
        QByteArray xml;
        for (const QString &value : row)
            xml += "<c t=\"inlineStr\"><is><t>" + value.toUtf8() + "</t></is></c>";
        return xml;
    };
    const QStringList names = {QStringLiteral("Fornamn"), QStringLiteral("Efternamn"), QStringLiteral("Ort"),
                               QStringLiteral("Adress"),  QStringLiteral("Avdelning"), QStringLiteral("Nr")};
    const Pieces rows = {kRows + 1, [=](qint64 i) {
                             if (i == kRows)
                                 return "<row r=\"1\">" + cells(names) + "</row>";
                             return (i == 0 ? QByteArray("<row r=\"2\">") : QByteArray("<row>")) +
                                    cells(values(int(i) + 1)) + "</row>";
                         }};
    *expected = PageDigest(kRows, int(names.size()), values(1), values(kRows));
    return WriteOneSheetWorkbook(path, rows);
}

// A header of 2,000 names and one line of 2,000 values of 25,999
// characters: 52 MB on one line.
bool oneLongLine(const QString &path, QString *expected)
{
    constexpr int kFields = 2000;
    constexpr qsizetype kLength = 25999;
    auto value = [](int field) {
        const QByteArray word = "f" + QByteArray::number(field) + ' ';
        return word.repeated(kLength / word.size() + 1).left(kLength);
    };
    QStringList names;
    QStringList values;
    for (int f = 1; f <= kFields; ++f) {
        names << QStringLiteral("K%1").arg(f);
        values << QString::fromLatin1(value(f));
    }
    *expected = PageDigest(1, kFields, values, values);
    return WritePieces(path, {kFields + 2, [&](qint64 i) -> QByteArray {
                                  if (i == 0)
                                      return names.join(QLatin1Char('\t')).toLatin1() + "\r\n";
                                  if (i > kFields)
                                      return "\r\n";
                                  return (i > 1 ? "\t" : "") + value(int(i));
                              }});
}

struct Shape
{
    const char *file;
    const char *verb; // how the driver runs it
    std::function<bool(const QString &, QString *)> write;
};

const std::vector<Shape> &shapes()
{
    static const std::vector<Shape> all = {
        {"bom-with-a-stray-byte-ending-the-first-mib.txt", "page", bomWithAStrayByte},
        {"two-hundred-sheets-on-one-part.xlsx", "page", sheetsOnOnePart},
        {"one-value-of-50-mb.txt", "page", oneHugeValue},
        {"indexed-persons.sqlite", "import", indexedSqliteSource},
        {"eight-sheets-padded-with-2-mib-of-unknown-records.xls", "page", paddedXls},
        {"nul-in-a-header-name-past-the-first-row.txt", "page", nulInAHeaderName},
        {"persons-utf16le.txt", "page", utf16Persons},
        {"shared-text-index-past-the-table.xlsx", "page", sharedTextPastTheTable},
        {"persons-in-order.xlsx", "page", personsInOrder},
        {"persons-out-of-order.xlsx", "page", personsOutOfOrder},
        {"shared-strings-inflating-to-772-mb.xlsx", "page", sharedTextsInflating},
        {"2000-fields-of-52-mb-on-one-line.txt", "page", oneLongLine},
        {"windows-1252-persons-beginning-with-ff-fe.txt", "page", windows1252BeginningWithAMark},
        // UTF-16 files whose first line outlasts the first 64 KiB.
        {"utf16-persons-under-a-first-name-of-40000-characters.txt", "page",
         [](const QString &path, QString *expected) {
             return utf16LongFirstLine(path, expected, 40000, false);
         }},
        {"utf16-persons-under-a-first-name-of-160000-characters.txt", "page",
         [](const QString &path, QString *expected) {
             return utf16LongFirstLine(path, expected, 160000, false);
         }},
        {"utf16-persons-under-a-first-name-of-160000-nul-padded-characters.txt", "page",
         [](const QString &path, QString *expected) {
             return utf16LongFirstLine(path, expected, 160000, true);
         }},
        // .xls formulas' cached results, and the large .xls without formulas.
        {"three-rows-of-formulas-with-cached-results.xls", "page", threeRowsOfFormulas},
        {"65535-persons-of-two-formula-columns.xls", "page", personsOfTwoFormulaColumns},
        {"65535-persons-without-formulas.xls", "page", personsWithoutFormulas},
        // .xls formulas outside their sheets' size, and formula texts past
        // the workbook's memory.
        {"1000-sheets-with-a-formula-outside-their-size.xls", "page", farFormulaSheets},
        {"formula-and-rich-texts-of-131-mb-past-the-memory.xls", "page", formulaTextsPastTheMemory},
        // .xlsx rows that state a cell again and again, workbooks of many
        // sheets, and a sheet read twice near the workbook's bound.
        {"one-row-restating-a-number-in-order.xlsx", "page",
         [](const QString &path, QString *expected) { return restatedNumberRow(path, expected, false); }},
        {"one-row-restating-a-number-out-of-order.xlsx", "page",
         [](const QString &path, QString *expected) { return restatedNumberRow(path, expected, true); }},
        {"300-small-sheets.xlsx", "page",
         [](const QString &path, QString *expected) { return smallSheets(path, expected, 300, false); }},
        {"1000-small-sheets.xlsx", "page",
         [](const QString &path, QString *expected) { return smallSheets(path, expected, 1000, false); }},
        {"10000-small-sheets.xlsx", "page",
         [](const QString &path, QString *expected) { return smallSheets(path, expected, 10000, true); }},
        {"sheet-of-32-mb-out-of-order-in-538-kb.xlsx", "page", outOfOrderSheetNearTheBound},
        // Formula texts of 60, 68 and 80 million characters.
        {"formula-texts-of-60-million-characters.xls", "page",
         [](const QString &path, QString *expected) { return formulaTexts(path, expected, 60); }},
        {"formula-texts-of-68-million-characters.xls", "page",
         [](const QString &path, QString *expected) { return formulaTexts(path, expected, 68); }},
        {"formula-texts-of-80-million-characters.xls", "page",
         [](const QString &path, QString *expected) { return formulaTexts(path, expected, 80); }},
        // Sheets of one name against sheets of names of their own.
        {"4096-sheets-named-s.xlsx", "page",
         [](const QString &path, QString *expected) { return sheetsOfOneName(path, expected, 4096, true); }},
        {"4096-sheets-of-names-of-their-own.xlsx", "page",
         [](const QString &path, QString *expected) { return sheetsOfOneName(path, expected, 4096, false); }},
        {"excel3-2048-dimensions-records.xls", "page",
         [](const QString &path, QString *expected) { return excel3Dimensions(path, expected, 2048); }},
        {"excel3-4096-dimensions-records.xls", "page",
         [](const QString &path, QString *expected) { return excel3Dimensions(path, expected, 4096); }},
    };
    return all;
}

} // namespace

QStringList ImportShapeNames()
{
    QStringList names;
    for (const Shape &s : shapes())
        names << QString::fromLatin1(s.file);
    return names;
}

bool WriteImportShapes(const QString &dir, const QStringList &names)
{
    for (const QString &name : names)
        if (!ImportShapeNames().contains(name)) {
            std::fprintf(stderr, "no shape %s; the shapes are:\n  %s\n", qPrintable(name),
                         qPrintable(ImportShapeNames().join(QStringLiteral("\n  "))));
            return false;
        }
    if (!QDir().mkpath(dir))
        return false;
    const QDir d(dir);
    QFile::remove(d.filePath(QStringLiteral("expected.tsv")));
    for (const Shape &s : shapes()) {
        const QString file = QString::fromLatin1(s.file);
        if (!names.isEmpty() && !names.contains(file))
            continue;
        QString expected;
        if (!s.write(d.filePath(file), &expected) ||
            !AppendExpectation(dir, file, QString::fromLatin1(s.verb), expected)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(d.filePath(file)));
            return false;
        }
        std::printf("%-56s %11lld bytes\n", s.file, QFileInfo(d.filePath(file)).size());
    }
    return true;
}

} // namespace vantix::bench
