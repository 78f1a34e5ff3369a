// A workbook replaces an earlier file only when its sheet is whole:
// libxlsxwriter writes the sheet to a temporary file of its own without
// looking at those writes, and says "done" over a cut sheet.
#include "exchange/reports/table_export.h"
#include "foundation/messages/message_sink.h"
#include "tests/common/file_size_limit.h"
#include "tests/common/temp_dir.h"
#include "tests/exchange/reports/xlsx_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <gtest/gtest.h>

using namespace vantix::exchange;
using vantix::test::TempDir;

namespace {

constexpr int kRows = 3000;

QStringList rowOf(int row)
{
    // Every seventh row has no value at all, and so no row in the sheet.
    if (row % 7 == 3)
        return {QString(), QString(), QString()};
    return {QStringLiteral("Person <%1> & söner").arg(row),
            row % 2 ? QString::number(100000 + row) : QString(),
            row == 10 ? QString(5000, QLatin1Char('x')) : QStringLiteral("Ort")};
}

bool writeBook(const QString &path, QString &error)
{
    TableFileWriter writer;
    bool ok = writer.open(path, {QStringLiteral("Namn"), QString(), QStringLiteral("Ort")}, {80, 0, 60});
    for (int row = 0; ok && row < kRows; ++row)
        ok = writer.addRow(rowOf(row));
    ok = ok && writer.finish();
    error = writer.error();
    return ok;
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// An archive of the one part the check reads.
bool writeSheetArchive(const QString &path, const QByteArray &sheet)
{
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    zip_source_t *source = zip_source_buffer(archive, sheet.constData(), zip_uint64_t(sheet.size()), 0);
    const bool added =
        source && zip_file_add(archive, "xl/worksheets/sheet1.xml", source, ZIP_FL_OVERWRITE) >= 0;
    if (!added && source)
        zip_source_free(source);
    return zip_close(archive) == 0 && added;
}

TEST(WorkbookWhole, AWorkbookIsReadBackWithEveryRowWritten)
{
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("rapport.xlsx"));
    QString error;
    ASSERT_TRUE(writeBook(path, error)) << error.toStdString();
    const QList<QStringList> rows = vantix::test::ReadXlsxRows(path);
    QList<QStringList> expected = {{QStringLiteral("Namn"), QString(), QStringLiteral("Ort")}};
    for (int row = 0; row < kRows; ++row)
        if (row % 7 != 3)
            expected << rowOf(row);
    // The reader leaves out rows without a cell, and a row's empty end.
    ASSERT_EQ(rows.size(), expected.size());
    for (qsizetype r = 0; r < rows.size(); ++r) {
        QStringList want = expected[r];
        while (!want.isEmpty() && want.last().isEmpty() && rows[r].size() < want.size())
            want.removeLast();
        ASSERT_EQ(rows[r], want) << "row " << r;
    }
    EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("rapport.xlsx")});
}

// Under a file size limit the library's own sheet file stops short: the
// workbook is told too big, the earlier file stays byte for byte, and
// nothing is left beside it.
TEST(WorkbookWhole, UnderAFileSizeLimitTheEarlierFileStaysAndTheFileIsToldTooBig)
{
    for (const rlim_t limit : {rlim_t(22 * 1024), rlim_t(120 * 1024)}) {
        SCOPED_TRACE(limit);
        TempDir dir;
        const QByteArray earlier = "an earlier workbook";
        dir.write(QStringLiteral("rapport.xlsx"), earlier);
        const QString path = dir.filePath(QStringLiteral("rapport.xlsx"));
        const vantix::test::LimitedWrite written = vantix::test::UnderFileSizeLimit(
            limit, [&path](QString &error) { return writeBook(path, error); });
        EXPECT_FALSE(written.ok);
        EXPECT_EQ(written.error,
                  QStringLiteral("Filen rapport.xlsx kunde inte skrivas: filen blir för stor för "
                                 "filsystemet i mappen \"%1\".")
                      .arg(dir.path()));
        EXPECT_EQ(dir.read(QStringLiteral("rapport.xlsx")), earlier);
        EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("rapport.xlsx")});
    }
}

// The check reads the sheet as the writer left it: whole, it holds every
// row and cell counted; cut anywhere, it does not.
TEST(WorkbookWhole, ASheetCutAnywhereIsNotWhole)
{
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("hel.xlsx"));
    QString error;
    ASSERT_TRUE(writeBook(path, error)) << error.toStdString();
    const QByteArray sheet = vantix::test::ReadZipPart(path, QStringLiteral("xl/worksheets/sheet1.xml"));
    ASSERT_TRUE(sheet.endsWith("</worksheet>"));
    // The labels, the empty one a blank cell of its own; then the rows
    // with a value, from the sheet's row 2.
    SheetShape shape{1, 1, 3};
    for (int row = 0; row < kRows; ++row) {
        const QStringList values = rowOf(row);
        const qint64 cells = values.size() - values.count(QString());
        if (cells > 0)
            shape = {shape.rows + 1, row + 2, shape.cells + cells};
    }
    const qsizetype middle = sheet.indexOf("<row r=\"1500\"");
    const qsizetype cell = sheet.indexOf("<c ", sheet.indexOf("<row r=\"2001\""));
    const qsizetype cellEnd = sheet.indexOf("</c>", cell) + 4;
    ASSERT_GT(middle, 0);
    ASSERT_GT(cell, middle);
    const struct
    {
        const char *name;
        QByteArray sheet;
        bool whole;
    } cases[] = {
        {"as written", sheet, true},
        {"cut mid-tag", sheet.left(22528), false},
        {"cut after a row", sheet.left(middle), false},
        {"without its end", sheet.left(sheet.indexOf("</sheetData>") + 12), false},
        {"a piece of 4096 bytes lost", sheet.left(middle) + sheet.mid(middle + 4096), false},
        {"a row lost", sheet.left(middle) + sheet.mid(sheet.indexOf("<row ", middle + 1)), false},
        {"a cell lost", sheet.left(cell) + sheet.mid(cellEnd), false},
        {"a row twice", sheet.left(middle) + sheet.mid(sheet.lastIndexOf("<row ", middle - 1)), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString archive = dir.filePath(QStringLiteral("fall.xlsx"));
        ASSERT_TRUE(writeSheetArchive(archive, c.sheet));
        EXPECT_EQ(WorkbookSheetIsWhole(archive, shape), c.whole);
    }
    EXPECT_FALSE(WorkbookSheetIsWhole(dir.filePath(QStringLiteral("saknas.xlsx")), shape));
    SheetShape oneMore = shape;
    ++oneMore.cells;
    EXPECT_FALSE(WorkbookSheetIsWhole(path, oneMore));
}

// A cell or a report beyond a sheet's limits is told in the program's words,
// naming the cell or the limit, and the earlier file stays as it was.
TEST(WorkbookLimits, ACellOrAReportBeyondASheetsLimitsIsToldAndTheEarlierFileStays)
{
    const QStringList labels{QStringLiteral("Namn"), QStringLiteral("Ort"), QStringLiteral("Avdelning")};
    const QString tooLong = QStringLiteral("Cellen i rad 4, kolumn 3 (Avdelning) har fler än 32 767 tecken, fler "
                                           "än en cell i en arbetsbok rymmer.");
    const QString tooMany =
        QStringLiteral("Rapporten har fler än 1 048 575 rader, fler än ett blad i en arbetsbok rymmer.");
    QString outsideTheBmp;
    for (int i = 0; i < 16384; ++i)
        outsideTheBmp += QString::fromUcs4(U"\U0001F600", 1); // two UTF-16 units each
    const struct
    {
        const char *name;
        int rows;       // the report's rows; the last holds `long` in column 3
        QString longest; // in row 4's column 3 when rows >= 4
        QString told;    // "" when written
    } cases[] = {
        {"a cell of 32 767 characters", 5, QString(32767, QChar(0xC5)), QString()},
        {"a cell of 32 768 characters", 5, QString(32768, QLatin1Char('x')), tooLong},
        {"a cell of 32 768 UTF-16 units", 5, outsideTheBmp, tooLong},
        {"1 048 575 rows", 1048575, QString(), QString()},
        {"1 048 576 rows", 1048576, QString(), tooMany},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QByteArray earlier = "an earlier workbook";
        dir.write(QStringLiteral("rapport.xlsx"), earlier);
        const QString path = dir.filePath(QStringLiteral("rapport.xlsx"));
        {
            TableFileWriter writer;
            bool ok = writer.open(path, labels, {});
            for (int row = 1; ok && row <= c.rows; ++row) {
                if (row == 4 && !c.longest.isEmpty())
                    ok = writer.addRow({QStringLiteral("Anna"), QStringLiteral("Ort"), c.longest});
                else if (row == c.rows || row < 8)
                    ok = writer.addRow({QStringLiteral("Person %1").arg(row)});
                else
                    ok = writer.addRow({});
            }
            ok = ok && writer.finish();
            EXPECT_EQ(writer.error(), c.told);
            EXPECT_EQ(ok, c.told.isEmpty());
        }
        if (c.told.isEmpty()) {
            const QList<QStringList> rows = vantix::test::ReadXlsxRows(path);
            ASSERT_FALSE(rows.isEmpty());
            EXPECT_EQ(rows.last(), QStringList{QStringLiteral("Person %1").arg(c.rows)});
            if (!c.longest.isEmpty()) {
                ASSERT_GT(rows.size(), 4);
                EXPECT_EQ(rows[4].value(2), c.longest);
            }
        } else {
            EXPECT_EQ(dir.read(QStringLiteral("rapport.xlsx")), earlier);
        }
        EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("rapport.xlsx")});
    }

    // The export tells it below the file's name, the label as it is.
    TempDir dir;
    QString path = dir.filePath(QStringLiteral("rapport.xlsx"));
    ExportTable table{{QStringLiteral("Namn"), QStringLiteral("Ort"), QStringLiteral("Avd %1")},
                      {},
                      {{QStringLiteral("Anna")}, {}, {}, {QString(), QString(), QString(32768, 'x')}}};
    vantix::ScriptedMessages messages;
    EXPECT_FALSE(ExportTableToFile(path, table));
    EXPECT_EQ(messages.lastText(), QStringLiteral("Det gick inte att skriva filen %1.\r\n\r\n").arg(path) +
                                       QStringLiteral("Cellen i rad 4, kolumn 3 (Avd %1) har fler än 32 767 tecken, "
                                                      "fler än en cell i en arbetsbok rymmer."));
    EXPECT_FALSE(QFileInfo::exists(path));

    // A label beyond the limit.
    table = {{QStringLiteral("Namn"), QString(32768, 'x')}, {}, {{QStringLiteral("Anna")}}};
    QString error;
    EXPECT_FALSE(WriteXlsxTable(path, table, &error));
    EXPECT_EQ(error, QStringLiteral("Rubriken i kolumn 2 har fler än 32 767 tecken, fler än en cell i en arbetsbok "
                                    "rymmer."));
    EXPECT_EQ(entriesOf(dir.path()), QStringList());
}

} // namespace
