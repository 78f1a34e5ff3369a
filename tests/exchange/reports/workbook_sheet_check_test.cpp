// The sheet check on its own, over sheets made here in the shape
// libxlsxwriter writes them: whole ones pass whatever falls across the
// pieces it inflates, damaged ones and ones of another shape do not.
#include "exchange/reports/workbook_sheet_check.h"
#include "tests/common/temp_dir.h"

#include <QFile>

#include <cstring>

#include <zip.h>

#include <gtest/gtest.h>

using namespace vantix::exchange;
using vantix::test::TempDir;

namespace {

struct Row
{
    qint64 number;
    QList<QByteArray> cells;
};

QByteArray cellName(int column, qint64 row)
{
    return QByteArray(1, char('A' + column)) + QByteArray::number(row);
}

QByteArray sheetOf(const QList<Row> &rows)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                     "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                     "<dimension ref=\"A1\"/><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>"
                     "<sheetFormatPr defaultRowHeight=\"15\"/><cols><col min=\"1\" max=\"1\" width=\"20\"/></cols>";
    if (rows.isEmpty()) {
        xml += "<sheetData/>";
    } else {
        xml += "<sheetData>";
        for (const Row &row : rows) {
            xml += "<row r=\"" + QByteArray::number(row.number) + "\" spans=\"1:3\">";
            for (int c = 0; c < row.cells.size(); ++c)
                xml += "<c r=\"" + cellName(c, row.number) + "\" t=\"inlineStr\"><is><t>" + row.cells[c] +
                       "</t></is></c>";
            xml += "</row>";
        }
        xml += "</sheetData>";
    }
    return xml + "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
                 "footer=\"0.3\"/></worksheet>\n";
}

SheetShape shapeOf(const QList<Row> &rows)
{
    SheetShape shape;
    for (const Row &row : rows)
        shape = {shape.rows + 1, row.number, shape.cells + row.cells.size()};
    return shape;
}

// An archive of the one part the check reads, deflated as the library
// writes it, or stored.
bool writeArchive(const QString &path, const QByteArray &sheet, bool deflated = true)
{
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    zip_source_t *source = zip_source_buffer(archive, sheet.constData(), zip_uint64_t(sheet.size()), 0);
    const zip_int64_t index =
        source ? zip_file_add(archive, "xl/worksheets/sheet1.xml", source, ZIP_FL_OVERWRITE) : -1;
    if (index < 0 && source)
        zip_source_free(source);
    const bool added =
        index >= 0 &&
        zip_set_file_compression(archive, zip_uint64_t(index), deflated ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) == 0;
    return zip_close(archive) == 0 && added;
}

QList<Row> someRows(int count)
{
    QList<Row> rows{{1, {"Namn", "Ort", ""}}};
    for (int r = 0; r < count; ++r)
        rows.append({r + 2 + r / 5, {"Person " + QByteArray::number(r), r % 2 ? "Ort" : "Stad &amp; land"}});
    return rows;
}

TEST(WorkbookSheetCheck, AWholeSheetOfItsShapePassesAndAnyOtherShapeDoesNot)
{
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("bok.xlsx"));
    const QList<Row> rows = someRows(2000);
    ASSERT_TRUE(writeArchive(path, sheetOf(rows)));
    const SheetShape shape = shapeOf(rows);
    EXPECT_TRUE(WorkbookSheetIsWhole(path, shape));
    EXPECT_FALSE(WorkbookSheetIsWhole(path, {shape.rows + 1, shape.lastRow, shape.cells}));
    EXPECT_FALSE(WorkbookSheetIsWhole(path, {shape.rows, shape.lastRow - 1, shape.cells}));
    EXPECT_FALSE(WorkbookSheetIsWhole(path, {shape.rows, shape.lastRow, shape.cells - 1}));

    // An empty sheet, and a last row at the sheet's last number.
    ASSERT_TRUE(writeArchive(path, sheetOf({})));
    EXPECT_TRUE(WorkbookSheetIsWhole(path, {}));
    const QList<Row> last{{1, {"Namn"}}, {1048576, {"Sist"}}};
    ASSERT_TRUE(writeArchive(path, sheetOf(last)));
    EXPECT_TRUE(WorkbookSheetIsWhole(path, shapeOf(last)));
}

// The sheet is inflated in pieces of 64 KB: a row's or a cell's tag that
// begins at any of the last bytes of a piece is still read whole.
TEST(WorkbookSheetCheck, ATagAcrossTwoInflatedPiecesIsReadWhole)
{
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("bok.xlsx"));
    const QByteArray head = sheetOf({{1, {"X"}}}).left(sheetOf({{1, {"X"}}}).indexOf("X"));
    for (int before = 1; before <= 24; ++before) {
        // The first cell's text ends so that the second row's tag (and, a
        // row later, a cell's) begins `before` bytes ahead of 65536.
        const qsizetype textSize = 65536 - before - head.size() - qsizetype(std::strlen("</t></is></c></row>"));
        const QList<Row> rows{{1, {QByteArray(textSize, 'x')}}, {2, {"a", "b"}}, {1048576, {"c"}}};
        const QByteArray sheet = sheetOf(rows);
        ASSERT_EQ(sheet.indexOf("<row r=\"2\""), 65536 - before) << before;
        ASSERT_TRUE(writeArchive(path, sheet));
        EXPECT_TRUE(WorkbookSheetIsWhole(path, shapeOf(rows))) << before;
    }
}

TEST(WorkbookSheetCheck, ADamagedSheetOrArchiveIsNotWhole)
{
    TempDir dir;
    const QList<Row> rows = someRows(3000);
    const QByteArray sheet = sheetOf(rows);
    const SheetShape shape = shapeOf(rows);
    const qsizetype middle = sheet.indexOf("<row r=\"1500\"");
    const qsizetype nextRow = sheet.indexOf("<row ", middle + 1);
    const qsizetype cell = sheet.indexOf("<c ", middle);
    const qsizetype cellEnd = sheet.indexOf("</c>", cell) + 4;
    const qsizetype rowEnd = sheet.indexOf("</row>", middle);
    ASSERT_GT(middle, 0);
    const struct
    {
        const char *name;
        QByteArray sheet;
    } cases[] = {
        {"cut in a tag", sheet.left(middle + 5)},
        {"cut after a row", sheet.left(middle)},
        {"cut after the rows", sheet.left(sheet.indexOf("</sheetData>") + 12)},
        {"a piece of 4096 bytes lost", sheet.left(middle) + sheet.mid(middle + 4096)},
        {"a row lost", sheet.left(middle) + sheet.mid(nextRow)},
        {"a cell lost", sheet.left(cell) + sheet.mid(cellEnd)},
        {"a row twice", sheet.left(nextRow) + sheet.mid(middle)},
        {"a row inside a row", sheet.left(rowEnd) + sheet.mid(nextRow)},
        {"a cell outside a row", sheet.left(rowEnd + 6) + sheet.mid(cell, cellEnd - cell) + sheet.mid(rowEnd + 6)},
        {"a second end of the rows", sheet.left(sheet.indexOf("</sheetData>") + 12) + "</sheetData>" +
                                         sheet.mid(sheet.indexOf("</sheetData>") + 12)},
    };
    const QString path = dir.filePath(QStringLiteral("fall.xlsx"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeArchive(path, c.sheet));
        EXPECT_FALSE(WorkbookSheetIsWhole(path, shape));
    }

    // A sheet stored rather than deflated is not the library's.
    ASSERT_TRUE(writeArchive(path, sheet, false));
    EXPECT_FALSE(WorkbookSheetIsWhole(path, shape));
    // No archive, or one without the sheet.
    EXPECT_FALSE(WorkbookSheetIsWhole(dir.filePath(QStringLiteral("saknas.xlsx")), shape));
    EXPECT_FALSE(WorkbookSheetIsWhole(dir.write(QStringLiteral("text.xlsx"), sheet), shape));
    ASSERT_TRUE(writeArchive(path, sheet));
    QFile whole(path);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray archive = whole.readAll();
    EXPECT_FALSE(WorkbookSheetIsWhole(dir.write(QStringLiteral("kort.xlsx"), archive.left(archive.size() / 2)), shape));
}

} // namespace
