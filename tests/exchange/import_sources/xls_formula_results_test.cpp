#include "database/bulk_changes/row_import.h"
#include "database/connection/db_connection.h"
#include "database/tables/card_schema.h"
#include "exchange/import/import_wizard.h"
#include "exchange/import/import_wizard_dialog.h"
#include "exchange/import_sources/source_table.h"
#include "exchange/import_sources/spreadsheet_source.h"
#include "foundation/messages/message_sink.h"
#include "tests/common/temp_dir.h"
#include "tests/database/test_databases.h"
#include "tests/exchange/import_sources/stored_table.h"
#include "tests/exchange/import_sources/xls_builder.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QLabel>
#include <QSqlQuery>
#include <QTableView>

using namespace vantix;
using namespace vantix::exchange;
using vantix::test::StoredTable;
using vantix::test::TempDir;
using vantix::test::XlsCell;
using vantix::test::XlsError;
using vantix::test::XlsFormula;
using vantix::test::XlsRecord;

namespace {

// The sheets of an .xls workbook as the import stores them; none when
// refused, with the reason.
std::vector<StoredTable> storedSheets(const QString &path, bool header, QString *error)
{
    const auto memory = OpenPrivateStore(error);
    if (!memory || !ReadSpreadsheet(path, header, *memory, error))
        return {};
    return vantix::test::ReadStoredTables(*memory);
}

// A stored value with its kind: "qlonglong 21", "QString Åsa", "-" for none.
QString typed(const QVariant &value)
{
    return value.isNull() ? QStringLiteral("-")
                          : QString::fromLatin1(value.typeName()) + QLatin1Char(' ') + value.toString();
}

// Little-endian 16-bit fields, then bytes as they stand.
QByteArray le16(std::initializer_list<quint16> values, const QByteArray &tail = {})
{
    QByteArray b;
    for (const quint16 v : values) {
        b.append(char(v & 0xFF));
        b.append(char(v >> 8));
    }
    return b + tail;
}

QByteArray biffRecord(quint16 type, const QByteArray &body)
{
    return le16({type, quint16(body.size())}, body);
}

QByteArray doubleBytes(double value)
{
    return QByteArray(reinterpret_cast<const char *>(&value), 8);
}

// A formula result that is no number: its kind, a byte, and all ones last.
QByteArray specialResult(quint8 kind, quint8 value = 0)
{
    return QByteArray(1, char(kind)) + '\0' + char(value) + QByteArray(3, '\0') + QByteArray(2, '\xFF');
}

// Each kind of result a formula leaves in its record, read from a workbook
// of Excel 97 to 2003 whose row r holds r + 1 and the case's cell: as the
// sheet shows it, and as a cell of the same kind holding its value itself
// reads. An error or an empty text shows no value.
TEST(XlsFormulaResults, EachKindOfCachedResultReadsAsTheSheetShowsIt)
{
    const QString long8 = QString(9000, QLatin1Char('x')) + QStringLiteral("slut");
    const QString long16 = QString::fromUtf8("€ ") + QString(5000, QChar(0x00F6)) + QStringLiteral("slut");
    const struct
    {
        const char *what;
        QVariant value;
        XlsFormula formula;
        quint16 dateFormat; // 0: a number's style
        const char *shown;
    } cases[] = {
        {"a whole number", 21.0, XlsFormula::Single, 0, "qlonglong 21"},
        {"a fraction", 22.5, XlsFormula::Single, 0, "double 22.5"},
        {"a date", 45292.0, XlsFormula::Single, 14, "QString 2024-01-01"},
        {"a date and time", 45292.75, XlsFormula::Single, 22, "QString 2024-01-01 18:00:00"},
        {"a time", 0.25, XlsFormula::Single, 20, "QString 06:00:00"},
        {"a date before the first day", 0.0, XlsFormula::Single, 14, "qlonglong 0"},
        {"a text", QString::fromUtf8("Åsa Öberg"), XlsFormula::Single, 0, "QString Åsa Öberg"},
        {"true", true, XlsFormula::Single, 0, "qlonglong 1"},
        {"false", false, XlsFormula::Single, 0, "qlonglong 0"},
        {"an error", QVariant::fromValue(XlsError{0x07}), XlsFormula::Single, 0, "-"},
        {"an empty text", QVariant(), XlsFormula::Single, 0, "-"},
        {"a shared formula's number", 23.0, XlsFormula::Shared, 0, "qlonglong 23"},
        {"a shared formula's date", 45293.0, XlsFormula::Shared, 14, "QString 2024-01-02"},
        {"an array formula's text", QStringLiteral("Umeå"), XlsFormula::Array, 0, "QString Umeå"},
        {"an array formula's number", 0.5, XlsFormula::Array, 0, "double 0.5"},
    };
    std::vector<XlsCell> cells;
    QStringList expected;
    QStringList whats;
    for (const auto &c : cases) {
        const int row = int(expected.size());
        cells.push_back(XlsCell{row, 0, double(row + 1)});
        cells.push_back(XlsCell{row, 1, c.value, c.dateFormat != 0, c.dateFormat ? c.dateFormat : quint16(14),
                                c.formula});
        expected << QStringLiteral("%1 | %2").arg(row + 1).arg(QString::fromUtf8(c.shown));
        whats << QString::fromLatin1(c.what);
    }
    // Texts past a record's 8,224 bytes, continued in CONTINUE records.
    for (const QString &text : {long8, long16}) {
        const int row = int(expected.size());
        cells.push_back(XlsCell{row, 0, double(row + 1)});
        cells.push_back(XlsCell{row, 1, text, false, 14, XlsFormula::Single});
        expected << QStringLiteral("%1 | QString %2").arg(row + 1).arg(text);
        whats << QStringLiteral("a text of %1 characters, continued").arg(text.size());
    }
    // Cells the library reads otherwise, in records of their own: a boolean,
    // an error (which it gives as 1), a rich text (which it leaves empty).
    const int next = int(expected.size());
    std::vector<XlsRecord> records;
    const struct
    {
        const char *what;
        XlsRecord record;
        const char *shown;
    } plain[] = {
        {"a boolean cell", {0x0205, le16({quint16(next), 1, 0}, QByteArray("\x01\x00", 2))}, "qlonglong 1"},
        {"an error cell", {0x0205, le16({quint16(next + 1), 1, 0}, QByteArray("\x2A\x01", 2))}, "-"},
        {"a rich text",
         {0x00D6, le16({quint16(next + 2), 1, 0, 3}, QByteArray("\0Ort", 4) + le16({1, 0, 0}))},
         "QString Ort"},
    };
    for (const auto &p : plain) {
        const int row = int(expected.size());
        cells.push_back(XlsCell{row, 0, double(row + 1)});
        records.push_back(p.record);
        expected << QStringLiteral("%1 | %2").arg(row + 1).arg(QString::fromUtf8(p.shown));
        whats << QString::fromLatin1(p.what);
    }

    TempDir dir;
    const QString path =
        dir.write("formler.xls", vantix::test::BuildXlsWorkbook({{"Blad1", cells, records}}));
    QString error;
    const std::vector<StoredTable> tables = storedSheets(path, false, &error);
    ASSERT_EQ(tables.size(), 1u) << error.toStdString();
    QStringList read;
    for (const QVariantList &row : tables[0].rows)
        read << row.value(0).toString() + QStringLiteral(" | ") + typed(row.value(1));
    ASSERT_EQ(read.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(read[i], expected[i]) << whats[i].toStdString();
}

// A cell stated again reads as its last record says, whether that is a
// formula or a value the library reads.
TEST(XlsFormulaResults, ACellStatedAgainReadsAsItsLastRecord)
{
    const XlsCell formula{0, 0, 1.0, false, 14, XlsFormula::Single};
    const XlsCell text{0, 0, QStringLiteral("a"), false, 14, XlsFormula::Single};
    const XlsCell number{0, 0, 2.0};
    const XlsCell sharedString{0, 0, QStringLiteral("b")};
    const struct
    {
        const char *what;
        std::vector<XlsCell> cells;
        const char *shown;
    } cases[] = {
        {"a formula, then a number", {formula, number}, "2"},
        {"a number, then a formula", {number, formula}, "1"},
        {"a formula's text, then a shared string", {text, sharedString}, "b"},
        {"a shared string, then a formula's text", {sharedString, text}, "a"},
        {"a formula's text, then its number", {text, formula}, "1"},
        {"a formula, a number, then a formula's text", {formula, number, text}, "a"},
    };
    TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.write("igen.xls", vantix::test::BuildXlsWorkbook({{"Blad1", c.cells}}));
        QString error;
        const std::vector<StoredTable> tables = storedSheets(path, false, &error);
        ASSERT_EQ(tables.size(), 1u) << error.toStdString();
        EXPECT_EQ(tables[0].texts(), QStringList({QString::fromLatin1(c.shown)}));
    }
}

// A sheet without DIMENSIONS is as large as the cells the library reads
// reach; the formulas' cells past them read all the same.
TEST(XlsFormulaResults, FormulasPastTheCellsTheLibraryReadsStillRead)
{
    QByteArray file = vantix::test::BuildXlsWorkbook(
        {{"Blad1",
          {XlsCell{0, 0, 1.0}, XlsCell{2, 3, 5.0, false, 14, XlsFormula::Single},
           XlsCell{3, 1, QStringLiteral("sist"), false, 14, XlsFormula::Shared}}}});
    const qsizetype dimensions = file.indexOf(QByteArray("\x00\x02\x0E\x00", 4));
    ASSERT_GT(dimensions, 0);
    file[dimensions] = file[dimensions + 1] = '\x77'; // a record type no writer uses
    TempDir dir;
    const QString path = dir.write("utan-storlek.xls", file);
    QString error;
    const std::vector<StoredTable> tables = storedSheets(path, false, &error);
    ASSERT_EQ(tables.size(), 1u) << error.toStdString();
    EXPECT_EQ(tables[0].texts(), QStringList({"1|-|-|-", "-|-|-|5", "-|sist|-|-"}));
}

// An Excel 2, 3 or 4 file (records without a compound file), and an Excel 5
// workbook, whose texts are bytes of the workbook's code page: a formula's
// number, date, text and boolean read as in Excel 97 workbooks, and so do a
// rich text and an error cell.
TEST(XlsFormulaResults, OlderWorkbooksReadTheirFormulaResultsInTheirCodePage)
{
    const QByteArray cyrillic("\xC8\xE2\xE0\xED", 4); // "Иван" in Windows-1251
    const QByteArray tokens = QByteArray::fromHex("1E14001E010003");
    const QByteArray codePage = biffRecord(0x0042, le16({1251}));
    // Excel 2: row, column, three bytes of attributes (the style in the
    // first six bits of the second), the result, a flags byte, the tokens.
    auto excel2Formula = [&](quint16 row, quint16 column, const QByteArray &result) {
        return biffRecord(
            0x0006, le16({row, column}, QByteArray(3, '\0') + result + '\0' + char(tokens.size()) + tokens));
    };
    const QByteArray excel2 =
        biffRecord(0x0009, le16({0x0200, 0x0010})) + codePage + biffRecord(0x0000, le16({0, 4, 0, 1})) +
        excel2Formula(0, 0, doubleBytes(21)) + excel2Formula(1, 0, specialResult(0)) +
        biffRecord(0x0007, char(cyrillic.size()) + cyrillic) + excel2Formula(2, 0, specialResult(1, 1)) +
        excel2Formula(3, 0, specialResult(2, 0x07)) + biffRecord(0x000A, {});
    // Excel 3 and 4: the style in 16 bits, a text's length too; a date
    // format and its style of their own.
    auto laterFormula = [&](quint16 type, quint16 row, quint16 style, const QByteArray &result) {
        return biffRecord(type, le16({row, 0, style}, result + le16({0, quint16(tokens.size())}) + tokens));
    };
    auto excel3or4 = [&](int version) {
        const quint16 formula = version == 3 ? 0x0206 : 0x0406;
        QByteArray dateStyle;
        if (version == 4) {
            for (const QByteArray &code : {QByteArray("General"), QByteArray("yyyy-mm-dd")})
                dateStyle += biffRecord(0x041E, le16({0}, char(code.size()) + code));
            for (const quint16 format : {0, 1})
                dateStyle += biffRecord(0x0443, le16({quint16(format << 8)}, QByteArray(10, '\0')));
        }
        return biffRecord(version == 3 ? 0x0209 : 0x0409, le16({quint16(version << 8), 0x0010, 0})) +
               codePage + dateStyle + biffRecord(0x0200, le16({0, 5, 0, 1, 0})) +
               laterFormula(formula, 0, 0, doubleBytes(21)) + laterFormula(formula, 1, 0, specialResult(0)) +
               biffRecord(0x0207, le16({quint16(cyrillic.size())}, cyrillic)) +
               laterFormula(formula, 2, 0, specialResult(1, 1)) +
               biffRecord(0x0205, le16({3, 0, 0}, QByteArray("\x07\x01", 2))) +
               laterFormula(formula, 4, version == 4 ? 1 : 0, doubleBytes(45292)) + biffRecord(0x000A, {});
    };
    // Excel 5: a compound file's workbook stream of globals and one sheet,
    // padded past the size a mini stream holds.
    QByteArray sheet =
        biffRecord(0x0809, le16({0x0500, 0x0010, 0, 0})) + biffRecord(0x0200, le16({0, 4, 0, 1, 0})) +
        biffRecord(0x0006,
                   le16({0, 0, 0}, doubleBytes(21) + le16({0, 0, 0, quint16(tokens.size())}) + tokens)) +
        biffRecord(0x0006,
                   le16({1, 0, 0}, specialResult(0) + le16({0, 0, 0, quint16(tokens.size())}) + tokens)) +
        biffRecord(0x0207, le16({quint16(cyrillic.size())}, cyrillic)) +
        biffRecord(0x00D6, le16({2, 0, 0, quint16(cyrillic.size())}, cyrillic + '\0')) +
        biffRecord(0x0205, le16({3, 0, 0}, QByteArray("\x00\x00", 2))) + biffRecord(0x000A, {});
    auto globals = [&](quint32 sheetAt) {
        return biffRecord(0x0809, le16({0x0500, 0x0005, 0, 0})) + codePage +
               biffRecord(0x005C, QByteArray(4200, ' ')) +
               biffRecord(0x0085, le16({quint16(sheetAt & 0xFFFF), quint16(sheetAt >> 16), 0}, "\x05"
                                                                                               "Blad1")) +
               biffRecord(0x000A, {});
    };
    const QByteArray excel5 = vantix::test::BuildXlsCompoundFile(globals(quint32(globals(0).size())) + sheet);
    const QString ivan = QString::fromUtf8("Иван");
    const struct
    {
        const char *what;
        QByteArray file;
        QStringList shown;
    } cases[] = {
        {"Excel 2", excel2, {"21", ivan, "1"}},
        {"Excel 3", excel3or4(3), {"21", ivan, "1", "45292"}},
        {"Excel 4", excel3or4(4), {"21", ivan, "1", "2024-01-01"}},
        {"Excel 5", excel5, {"21", ivan, ivan, "0"}},
    };
    TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.write("gammal.xls", c.file);
        QString error;
        const std::vector<StoredTable> tables = storedSheets(path, false, &error);
        ASSERT_EQ(tables.size(), 1u) << error.toStdString();
        EXPECT_EQ(tables[0].texts(), c.shown);
    }
}

// The records of a formula's text, or of its result, that state more than
// they hold refuse the workbook as damaged, naming it.
TEST(XlsFormulaResults, AFormulaRecordStatingMoreThanItHoldsIsRefused)
{
    const QByteArray result = specialResult(0) + le16({0, 0, 0, 0});
    const struct
    {
        const char *what;
        std::vector<XlsRecord> records;
    } cases[] = {
        {"a text of 10 characters holding 4, no CONTINUE after it",
         {{0x0006, le16({1, 0, 0}, result)}, {0x0207, le16({10}, QByteArray("\0abcd", 5))}}},
        {"a text of 10 characters holding 4, then 4 in a CONTINUE",
         {{0x0006, le16({1, 0, 0}, result)},
          {0x0207, le16({10}, QByteArray("\0abcd", 5))},
          {0x003C, QByteArray("\0efgh", 5)}}},
        {"a formula record too short for its result", {{0x0006, le16({1, 0, 0, 0, 0})}}},
        {"a result of a kind no formula has",
         {{0x0006, le16({1, 0, 0}, specialResult(4) + le16({0, 0, 0, 0}))}}},
        {"a rich text longer than its record", {{0x00D6, le16({1, 0, 0, 20}, QByteArray("\0abc", 4))}}},
    };
    TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.write(
            "formel.xls", vantix::test::BuildXlsWorkbook({{"Blad1", {XlsCell{0, 0, 1.0}}, c.records}}));
        QString error;
        EXPECT_TRUE(storedSheets(path, false, &error).empty());
        EXPECT_EQ(error,
                  QStringLiteral("Arbetsboken %1 kan inte läsas: den är skadad: det den anger stämmer inte "
                                 "med de data den innehåller.")
                      .arg(path));
    }
}

// A workbook whose columns a spreadsheet program computed: its persons'
// numbers, names, birth dates, whether active, an error, the town of a
// shared formula, the points of an array formula and a note, one past what
// one record holds. The wizard, unattended, and the row import store on
// each card what the sheet shows; the error's field stays empty.
TEST(XlsFormulaResults, TheWizardStoresTheCardsOfComputedColumnsAsTheSheetShowsThem)
{
    ScriptedMessages messages;
    const QString longNote =
        QStringLiteral("Ring ") + QString(9000, QLatin1Char('o')) + QStringLiteral(" slut");
    auto formula = [](int row, int column, QVariant value, quint16 dateFormat = 0,
                      XlsFormula kind = XlsFormula::Single) {
        return XlsCell{row, column, std::move(value), dateFormat != 0, dateFormat ? dateFormat : quint16(14),
                       kind};
    };
    std::vector<XlsCell> cells;
    const QStringList header = {"Nr", "Namn", "Född", "Aktiv", "Kod", "Ort", "Poäng", "Anteckning"};
    for (int c = 0; c < header.size(); ++c)
        cells.push_back(XlsCell{0, c, header[c]});
    const struct
    {
        double number;
        QString name;
        double born;
        bool active;
        QString town;
        double points;
        QString note;
    } persons[] = {
        {1, QString::fromUtf8("Åsa Öberg"), 32970, true, QString::fromUtf8("Umeå"), 12.5,
         QStringLiteral("kort")},
        {2, QStringLiteral("Bo Ek"), 36526.5, false, QString::fromUtf8("Luleå"), 7, longNote},
    };
    for (int i = 0; i < 2; ++i) {
        const auto &p = persons[i];
        const int row = i + 1;
        cells.push_back(formula(row, 0, p.number));
        cells.push_back(formula(row, 1, p.name));
        cells.push_back(formula(row, 2, p.born, quint16(i == 0 ? 14 : 22)));
        cells.push_back(formula(row, 3, p.active));
        cells.push_back(formula(row, 4, QVariant::fromValue(XlsError{0x2A})));
        cells.push_back(formula(row, 5, p.town, 0, XlsFormula::Shared));
        cells.push_back(formula(row, 6, p.points, 0, XlsFormula::Array));
        cells.push_back(formula(row, 7, p.note));
    }
    TempDir dir;
    const QString path = dir.write("Personer.xls", vantix::test::BuildXlsWorkbook({{"Personer", cells}}));

    vantix::test::TestDatabase cards(vantix::test::Engine::Sqlite);
    const auto target = cards.open();
    QString error;
    ASSERT_TRUE(database::EnsureCardSchema(*target, &error)) << error.toStdString();
    ImportWizard() = ImportWizardState();
    ImportWizard().settingsText = "Database=" + path +
                                  "\r\nDataType=Excell\r\nFieldNamesIncluded=1\r\nTable=Personer\r\n"
                                  "FieldDefinitions=ClientNumber=K{Nr}\tField1={Namn}\tField2={Född}\t"
                                  "Field3={Aktiv}\tField4={Kod}\tField5={Ort}\tExtra={Poäng}\t"
                                  "NotesPerson={Anteckning}\r\n";
    const bool ok = ImportDataWizard("ClientNumber=Kundnummer\tField1=Namn\tField2=Född\tField3=Aktiv\t"
                                     "Field4=Kod\tField5=Ort\tExtra=Poäng\tNotesPerson=Anteckning",
                                     {}, false, {}, true);
    ASSERT_TRUE(ok) << messages.lastText().toStdString();
    ASSERT_TRUE(ImportWizard().sourceQuery);
    const database::ImportResult r =
        database::ImportRowsIntoData(ImportWizard().fieldDefinitions, *ImportWizard().sourceQuery, {}, {},
                                     *target, database::DirectImportServices(*target));
    FreeImportDataWizard();
    EXPECT_EQ(r.failed, 0) << r.errors.join('\n').toStdString();
    QStringList stored;
    QSqlQuery q(target->database());
    ASSERT_TRUE(q.exec("SELECT d.\"ClientNumber\", d.\"Field1\", d.\"Field2\", d.\"Field3\", d.\"Field4\", "
                       "d.\"Field5\", d.\"Extra\", n.\"Data\" FROM \"Data\" d LEFT JOIN \"Notes\" n "
                       "ON n.\"NoteType\" = 1 AND n.\"ID\" = d.\"PersonID\" ORDER BY d.\"PersonID\""));
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < 8; ++i)
            values << q.value(i).toString();
        stored << values.join(QLatin1Char('|'));
    }
    EXPECT_EQ(stored,
              QStringList({QString::fromUtf8("K1|Åsa Öberg|1990-04-07|1||Umeå|12.5|kort"),
                           QString::fromUtf8("K2|Bo Ek|2000-01-01 12:00:00|0||Luleå|7|") + longNote}));
}

// The three persons of a workbook whose "Alder" column is =20+1, =20+2 and
// =20+3, computed as 21, 22 and 23: page 1 counts them and shows the ages
// (the library alone gave three empty cells).
TEST(XlsFormulaResults, PageOneShowsTheComputedAgesOfTheThreeRowWorkbook)
{
    ScriptedMessages messages;
    std::vector<XlsCell> cells = {XlsCell{0, 0, QStringLiteral("Namn")},
                                  XlsCell{0, 1, QStringLiteral("Alder")}};
    const QStringList names = {"Anna", "Bo", "Cia"};
    for (int i = 0; i < 3; ++i) {
        cells.push_back(XlsCell{i + 1, 0, names[i]});
        cells.push_back(XlsCell{i + 1, 1, double(21 + i), false, 14, XlsFormula::Single});
    }
    TempDir dir;
    const QString path = dir.write("Alder.xls", vantix::test::BuildXlsWorkbook({{"Blad1", cells}}));
    ImportDataWizardDialog form;
    form.prepare("Field1=Namn\tField2=Alder", {}, false, {},
                 "Database=" + path + "\r\nDataType=Excell\r\nFieldNamesIncluded=1\r\n");
    form.next();
    ASSERT_EQ(form.page(), ImportDataWizardDialog::PageSelect) << messages.lastText().toStdString();
    EXPECT_EQ(form.statusBar()->text(), "3 Poster");
    EXPECT_EQ(form.sourceColumns(), QStringList({"Namn", "Alder"}));
    const QAbstractItemModel *model = form.grid()->model();
    QStringList shown;
    for (int row = 0; row < model->rowCount(); ++row)
        shown << model->index(row, 0).data().toString() + "=" + model->index(row, 1).data().toString();
    EXPECT_EQ(shown, QStringList({"Anna=21", "Bo=22", "Cia=23"}));
}

} // namespace
