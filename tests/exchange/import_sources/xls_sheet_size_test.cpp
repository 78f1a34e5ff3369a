// What an .xls sheet's records cost against the size the sheet states:
// a value outside it refuses the workbook, whichever record holds it; a
// sheet that states none is read as far as its values reach without going
// through the cells up to them; and the values the program gathers beside
// the library count against the workbook's memory as they come.
#include "exchange/import_sources/source_table.h"
#include "exchange/import_sources/spreadsheet_source.h"
#include "exchange/import_sources/xls_check.h"
#include "tests/common/resource_use.h"
#include "tests/common/temp_dir.h"
#include "tests/exchange/import_sources/stored_table.h"
#include "tests/exchange/import_sources/xls_builder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

using namespace vantix::exchange;
using vantix::test::PeakFromHere;
using vantix::test::ResourceUse;
using vantix::test::StoredTable;
using vantix::test::TempDir;
using vantix::test::XlsCell;
using vantix::test::XlsFormula;
using vantix::test::XlsRecord;

namespace {

std::vector<StoredTable> storedSheetsOf(const QString &path, bool header, QString *error)
{
    const auto memory = OpenPrivateStore(error);
    if (!memory || !ReadSpreadsheet(path, header, *memory, error))
        return {};
    return vantix::test::ReadStoredTables(*memory);
}

// Little-endian 16-bit fields, then bytes as they stand.
QByteArray sizeFields(std::initializer_list<quint16> values, const QByteArray &tail = {})
{
    QByteArray b;
    for (const quint16 v : values) {
        b.append(char(v & 0xFF));
        b.append(char(v >> 8));
    }
    return b + tail;
}

QByteArray sizeRecord(quint16 type, const QByteArray &body)
{
    return sizeFields({type, quint16(body.size())}, body);
}

QByteArray doubleField(double value)
{
    return QByteArray(reinterpret_cast<const char *>(&value), 8);
}

// A formula record of the cell with a number result, or a kind of result
// (0 a text in a STRING record after it, 1 a boolean), then =20+1.
QByteArray formulaRecordBody(quint16 row, quint16 column, const QByteArray &result)
{
    const QByteArray tokens = QByteArray::fromHex("1E14001E010003");
    return sizeFields({row, column, 0}, result + sizeFields({0, 0, 0, quint16(tokens.size())}) + tokens);
}

QByteArray formulaKindResult(quint8 kind, quint8 value = 0)
{
    return QByteArray(1, char(kind)) + '\0' + char(value) + QByteArray(3, '\0') + QByteArray(2, '\xFF');
}

// A workbook stream's DIMENSIONS records taken from the library's sight.
QByteArray hideDimensions(QByteArray file, int sheets)
{
    const QByteArray dimensions("\x00\x02\x0E\x00", 4);
    int hidden = 0;
    for (qsizetype at = file.indexOf(dimensions); at >= 0; at = file.indexOf(dimensions, at + 4)) {
        file[at] = file[at + 1] = '\x77'; // a record type no writer uses
        ++hidden;
    }
    EXPECT_EQ(hidden, sheets);
    return file;
}

// An Excel 5 workbook whose one sheet, named in Windows-1251, holds the
// records given between its BOF and EOF.
QByteArray excel5SheetOf(const QByteArray &name, const QByteArray &body)
{
    const QByteArray sheet =
        sizeRecord(0x0809, sizeFields({0x0500, 0x0010, 0, 0})) + body + sizeRecord(0x000A, {});
    auto globals = [&](quint32 sheetAt) {
        return sizeRecord(0x0809, sizeFields({0x0500, 0x0005, 0, 0})) +
               sizeRecord(0x0042, sizeFields({1251})) + sizeRecord(0x005C, QByteArray(4200, ' ')) +
               sizeRecord(0x0085, sizeFields({quint16(sheetAt & 0xFFFF), quint16(sheetAt >> 16), 0},
                                             char(name.size()) + name)) +
               sizeRecord(0x000A, {});
    };
    return vantix::test::BuildXlsCompoundFile(globals(quint32(globals(0).size())) + sheet);
}

// An Excel 5 workbook whose one sheet, named in Windows-1251, states one
// cell and holds the records given after it.
QByteArray excel5OneSheet(const QByteArray &name, const QByteArray &records)
{
    return excel5SheetOf(name, sizeRecord(0x0200, sizeFields({0, 1, 0, 1, 0})) +
                                   sizeRecord(0x0203, sizeFields({0, 0, 0}, doubleField(1))) + records);
}

// Any record that holds a value refuses the workbook when its cell lies
// outside the rows and columns its sheet states, as the library refused
// a number there ("its sheets cannot be listed") and as a formula or rich
// text there was read, up to 16.7 million cells gone through for it. The
// refusal names the sheet (in an Excel 5 workbook, in its code page).
// Blank cells hold no value and read as before.
TEST(XlsSheetSize, AValueOutsideTheSizeItsSheetStatesRefusesTheWorkbookNamingTheSheet)
{
    const QByteArray ab("\0ab", 3);
    const struct
    {
        const char *what;
        std::vector<XlsRecord> records;
    } cases[] = {
        {"a number", {{0x0203, sizeFields({0, 1, 0}, doubleField(2))}}},
        {"an RK number", {{0x027E, sizeFields({1, 0, 0, 0x0A, 0})}}},
        {"a row of two RK numbers", {{0x00BD, sizeFields({0, 0, 0, 0x0A, 0, 0, 0x0E, 0, 1})}}},
        {"a shared string", {{0x00FD, sizeFields({1, 0, 0, 0, 0})}}},
        {"a label", {{0x0204, sizeFields({0, 1, 0, 2}, ab)}}},
        {"a boolean", {{0x0205, sizeFields({1, 1, 0}, QByteArray("\x01\x00", 2))}}},
        {"an error", {{0x0205, sizeFields({1, 1, 0}, QByteArray("\x07\x01", 2))}}},
        {"a formula in the last cell", {{0x0006, formulaRecordBody(65535, 255, doubleField(7))}}},
        {"a formula's text",
         {{0x0006, formulaRecordBody(2, 0, formulaKindResult(0))}, {0x0207, sizeFields({2}, ab)}}},
        {"a rich text", {{0x00D6, sizeFields({0, 3, 0, 2}, ab + sizeFields({0}))}}},
    };
    TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.write(
            "blad.xls", vantix::test::BuildXlsWorkbook({{"Blad1", {XlsCell{0, 0, QStringLiteral("Nr")}}},
                                                        {"Personer", {XlsCell{0, 0, 1.0}}, c.records}}));
        QString error;
        const ResourceUse use;
        EXPECT_TRUE(storedSheetsOf(path, true, &error).empty());
        // Processor time: the wait for a core on a loaded machine is not the read's.
        EXPECT_LT(use.cpuMs(), 1000);
        EXPECT_EQ(error,
                  QStringLiteral("Arbetsboken %1 kan inte läsas: bladet Personer är skadat: det har en cell "
                                 "utanför de 1 rader och 1 kolumner det anger.")
                      .arg(path));
    }

    // Excel 4 and Excel 5.
    const QByteArray excel4Start = sizeRecord(0x0409, sizeFields({0x0400, 0x0010, 0})) +
                                   sizeRecord(0x0200, sizeFields({0, 2, 0, 2, 0})) +
                                   sizeRecord(0x0203, sizeFields({0, 0, 0}, doubleField(1)));
    const struct
    {
        const char *what;
        QByteArray file;
        QString sheet;
        int rows;
    } older[] = {
        {"Excel 4, a number",
         excel4Start + sizeRecord(0x0203, sizeFields({2, 0, 0}, doubleField(2))) + sizeRecord(0x000A, {}),
         "Worksheet", 2},
        {"Excel 4, a formula",
         excel4Start +
             sizeRecord(0x0406, sizeFields({0, 5, 0}, doubleField(3) + sizeFields({0, 3}, "\x1E\x01\x00"))) +
             sizeRecord(0x000A, {}),
         "Worksheet", 2},
        {"Excel 5, a formula",
         excel5OneSheet("\xC8\xE2\xE0\xED", sizeRecord(0x0006, formulaRecordBody(3, 3, doubleField(4)))),
         QString::fromUtf8("Иван"), 1},
    };
    for (const auto &c : older) {
        SCOPED_TRACE(c.what);
        const QString path = dir.write("gammal.xls", c.file);
        QString error;
        EXPECT_TRUE(storedSheetsOf(path, false, &error).empty());
        EXPECT_EQ(error, QStringLiteral("Arbetsboken %1 kan inte läsas: bladet %2 är skadat: det har en cell "
                                        "utanför de %3 rader och %3 kolumner det anger.")
                             .arg(path, c.sheet)
                             .arg(c.rows));
    }

    const QString blanks = dir.write(
        "tomma.xls", vantix::test::BuildXlsWorkbook(
                         {{"Blad1",
                           {XlsCell{0, 0, 1.0}},
                           {{0x0201, sizeFields({3, 3, 0})}, {0x00BE, sizeFields({0, 2, 0, 0, 0, 4})}}}}));
    QString error;
    const std::vector<StoredTable> read = storedSheetsOf(blanks, false, &error);
    ASSERT_EQ(read.size(), 1u) << error.toStdString();
    EXPECT_EQ(read[0].texts(), QStringList({"1"}));
}

// A sheet without DIMENSIONS is as large as the cells the library reads
// reach; the values the program reads itself beyond them (a formula's
// number, text or truth value, a rich text) read where they stand, in row
// order, without the cells up to them gone through: each read went
// through 16.7 million cells twice (a third of a second), an Excel 4
// file's too.
// (The library reads no workbook of several sheets without DIMENSIONS.)
TEST(XlsSheetSize, ValuesPastTheCellsOfASheetWithoutASizeReadWithoutTheCellsUpToThem)
{
    const vantix::test::XlsSheet sheet{
        "Blad1",
        {XlsCell{0, 0, QStringLiteral("Nr")}, XlsCell{1, 0, 4.0, false, 14, XlsFormula::Single},
         XlsCell{65535, 255, QStringLiteral("sist"), false, 14, XlsFormula::Single},
         XlsCell{65535, 0, true, false, 14, XlsFormula::Shared},
         XlsCell{300, 7, 2.5, false, 14, XlsFormula::Array}},
        {{0x00D6, sizeFields({1, 200, 0, 3}, QByteArray("\0rik", 4) + sizeFields({0}))}}};
    const QByteArray excel4 =
        sizeRecord(0x0409, sizeFields({0x0400, 0x0010, 0})) +
        sizeRecord(0x0203, sizeFields({0, 0, 0}, doubleField(1))) +
        sizeRecord(0x0406, sizeFields({65535, 255, 0}, doubleField(7) + sizeFields({0, 3}, "\x1E\x01\x00"))) +
        sizeRecord(0x0406, sizeFields({1, 200, 0}, doubleField(2) + sizeFields({0, 3}, "\x1E\x01\x00"))) +
        sizeRecord(0x000A, {});
    TempDir dir;
    const struct
    {
        const char *what;
        QString path;
        QStringList rows; // each row's values: column "=" type and value
    } cases[] = {
        {"Excel 97",
         dir.write("utan-storlek.xls", hideDimensions(vantix::test::BuildXlsWorkbook({sheet}), 1)),
         {"1=QString Nr", "1=qlonglong 4, 201=QString rik", "8=double 2.5",
          "1=qlonglong 1, 256=QString sist"}},
        {"Excel 4", dir.write("excel4.xls", excel4), {"1=qlonglong 1", "201=qlonglong 2", "256=qlonglong 7"}},
    };
    auto shown = [](const QVariantList &row) {
        QStringList values;
        for (qsizetype c = 0; c < row.size(); ++c)
            if (!row[c].isNull())
                values << QStringLiteral("%1=%2 %3").arg(c + 1).arg(row[c].typeName(), row[c].toString());
        return values.join(QStringLiteral(", "));
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Read eight times, with the first row as names and without.
        const ResourceUse use;
        for (int i = 0; i < 8; ++i) {
            const bool header = i % 2 == 1;
            QString error;
            const std::vector<StoredTable> tables = storedSheetsOf(c.path, header, &error);
            ASSERT_EQ(tables.size(), 1u) << error.toStdString();
            EXPECT_EQ(tables[0].columns.size(), 256);
            QStringList rows;
            for (const QVariantList &row : tables[0].rows)
                rows << shown(row);
            EXPECT_EQ(rows, header ? c.rows.mid(1) : c.rows) << header;
        }
        // Processor time: the wait for a core on a loaded machine is not the read's.
        EXPECT_LT(use.cpuMs(), 1000);
    }
}

// The values the program reads itself beside the library count against
// the workbook's memory as they come. A sheet stating 65,536 x 143 cells,
// bought by numbers in its first two columns, takes the library just
// under the limit; 3,000 formulas after them, each with a text result of
// 8,000 characters (24 MB of records), pass it at their first texts. They
// were all gathered before the workbook was refused, 48 MB and more in
// memory beside the file and its workbook stream; now the rest of the
// stream is read without them.
TEST(XlsValuesMemory, FormulaTextsPastTheWorkbooksMemoryAreNotGatheredBeforeItIsRefused)
{
    QString path;
    TempDir dir;
    {
        vantix::test::XlsSheet sheet{"Blad1", {}};
        for (int r = 0; r < 65536; ++r) {
            sheet.cells.push_back(XlsCell{r, 0, double(r)});
            sheet.cells.push_back(XlsCell{r, 1, double(r)});
        }
        sheet.cells.push_back(XlsCell{65535, 142, 7.0});
        const QByteArray text = sizeFields({8000}, '\0' + QByteArray(8000, 'x'));
        for (int r = 0; r < 3000; ++r) {
            sheet.records.push_back({0x0006, formulaRecordBody(quint16(r), 5, formulaKindResult(0))});
            sheet.records.push_back({0x0207, text});
        }
        path = dir.write("texter.xls", vantix::test::BuildXlsWorkbook({sheet}));
    }
    const qint64 fileMb = QFileInfo(path).size() >> 20;
    QString error;
    const PeakFromHere peak;
    if (!peak.reset())
        GTEST_SKIP() << "the kernel's peak of resident memory cannot be set back";
    EXPECT_TRUE(storedSheetsOf(path, false, &error).empty());
    std::printf("a workbook of %lld MB refused with a peak %lld MB above the memory before\n", fileMb,
                peak.growthMb());
    EXPECT_LT(peak.growthMb(), 2 * fileMb + 16);
    EXPECT_TRUE(error.startsWith(
        QStringLiteral("Arbetsboken %1 kan inte läsas: dess celler och texter skulle ta ").arg(path)))
        << error.toStdString();
    EXPECT_TRUE(error.endsWith(
        QString::fromUtf8("byte minne att läsa, mer än de 150994944 som en arbetsbok får ta.")))
        << error.toStdString();
}

// The formula texts count by the characters they hold. Their buffer was
// counted by its room, which doubles as it grows: a workbook of 68 MB of
// formula texts was refused as needing 273,865,352 bytes for 136 MB of
// texts. A sheet stating 65,536 x 130 cells (136 MB for the library), then
// formulas whose texts of 8,000 characters hold 5.5 or 12 million
// characters together (11 or 24 MB): the first is read, its texts as they
// stand; the second is refused, the bytes it tells within 5 % of the
// cells' and the texts', though the texts are let go once past the limit.
TEST(XlsValuesMemory, FormulaTextsCountByTheCharactersTheyHold)
{
    const struct
    {
        int formulas;
        bool read;
    } cases[] = {{688, true}, {1500, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.formulas);
        vantix::test::XlsSheet sheet{"Blad1", {}};
        for (int r = 0; r < 65536; ++r) {
            sheet.cells.push_back(XlsCell{r, 0, double(r)});
            sheet.cells.push_back(XlsCell{r, 1, double(r)});
        }
        sheet.cells.push_back(XlsCell{65535, 129, 7.0});
        for (int r = 0; r < c.formulas; ++r) {
            const QByteArray text = QByteArray::number(r).rightJustified(8000, 'x');
            sheet.records.push_back({0x0006, formulaRecordBody(quint16(r), 5, formulaKindResult(0))});
            sheet.records.push_back({0x0207, sizeFields({8000}, '\0' + text)});
        }
        const XlsCheck check = CheckXlsBytes(vantix::test::BuildXlsWorkbook({sheet}));
        const qint64 cells = 65536 * 130;
        const qint64 texts = qint64(c.formulas) * 8000;
        if (c.read) {
            ASSERT_EQ(check.verdict, XlsVerdict::Sound) << check.libraryBytes;
            XlsCellValues values = check.values;
            XlsCellValues::SheetCursor cursor(values, 0);
            for (const int r : {0, 1, c.formulas - 1}) {
                XlsCellValue value;
                ASSERT_TRUE(cursor.at(r, 5, &value)) << r;
                EXPECT_EQ(value.text.toString(),
                          QString::fromLatin1(QByteArray::number(r).rightJustified(8000, 'x')));
            }
        } else {
            ASSERT_EQ(check.verdict, XlsVerdict::TooLarge);
            const double held = double(16 * cells + 2 * texts + 16 * c.formulas);
            EXPECT_NEAR(double(check.libraryBytes), held, 0.05 * held) << check.libraryBytes;
        }
    }
}

// A sheet whose DIMENSIONS record follows its first cells read as an empty
// table without a word: the library makes the sheet's room at DIMENSIONS,
// the cells before it lost. It is refused as damaged, naming the sheet,
// whether DIMENSIONS comes only after the cells or states the size again.
TEST(XlsSheetSize, ASheetStatingItsSizeAfterItsFirstCellsIsRefusedNamingTheSheet)
{
    const QByteArray number = sizeRecord(0x0203, sizeFields({0, 0, 0}, doubleField(1)));
    const QByteArray dimensions = sizeRecord(0x0200, sizeFields({0, 2, 0, 1, 0}));
    const struct
    {
        const char *what;
        QByteArray file;
        QString sheet;
    } cases[] = {
        {"Excel 97, DIMENSIONS again after the cells",
         vantix::test::BuildXlsWorkbook({{"Blad1", {XlsCell{0, 0, QStringLiteral("Nr")}}},
                                         {"Personer",
                                          {XlsCell{0, 0, QStringLiteral("Nr")}, XlsCell{1, 0, 1.0}},
                                          {{0x0200, sizeFields({0, 0, 2, 0, 0, 0, 1, 0, 0})}}}}),
         "Personer"},
        {"Excel 5, DIMENSIONS only after a number", excel5SheetOf("\xC8\xE2\xE0\xED", number + dimensions),
         QString::fromUtf8("Иван")},
        {"Excel 5, DIMENSIONS only after a blank cell",
         excel5SheetOf("\xC8\xE2\xE0\xED", sizeRecord(0x0201, sizeFields({0, 0, 0})) + number + dimensions),
         QString::fromUtf8("Иван")},
    };
    TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.write("blad.xls", c.file);
        QString error;
        EXPECT_TRUE(storedSheetsOf(path, false, &error).empty());
        EXPECT_EQ(error,
                  QStringLiteral("Arbetsboken %1 kan inte läsas: bladet %2 är skadat: det anger sin storlek "
                                 "först efter sina första celler.")
                      .arg(path, c.sheet));
    }
    // Stated before the cells, it reads as before.
    QString error;
    const std::vector<StoredTable> read = storedSheetsOf(
        dir.write("blad.xls", excel5SheetOf("\xC8\xE2\xE0\xED", dimensions + number)), false, &error);
    ASSERT_EQ(read.size(), 1u) << error.toStdString();
    EXPECT_EQ(read[0].texts(), QStringList({"1"}));
}

} // namespace
