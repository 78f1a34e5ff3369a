#include "database/connection/db_connection.h"
#include "exchange/import/import_wizard_dialog.h"
#include "exchange/import/source_rows_model.h"
#include "foundation/messages/message_sink.h"
#include "tests/common/resource_use.h"
#include "tests/common/temp_dir.h"
#include "tests/database/test_databases.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QTableView>

using namespace vantix;
using namespace vantix::exchange;
using vantix::test::Engine;
using vantix::test::Exec;
using vantix::test::ResourceUse;
using vantix::test::TempDir;
using vantix::test::TestDatabase;

namespace {

QString textFileSettings(const QString &file)
{
    return "Database=" + file + "\r\nDataType=Text\r\nFieldNamesIncluded=1\r\nDelimiter=Tab\r\n";
}

// What the grid draws of one cell, grid line left out.
QImage drawnCell(QTableView &grid, int row, int column, int width)
{
    QRect cell = grid.visualRect(grid.model()->index(row, column));
    cell.setWidth(width);
    return grid.viewport()->grab(cell).toImage();
}

// How many pixel rows the ink of the cell's drawing spans, its background
// being the colour of its corner.
int inkHeight(const QImage &cell)
{
    const QRgb background = cell.pixel(0, 0);
    int first = -1;
    int last = -1;
    for (int y = 0; y < cell.height(); ++y)
        for (int x = 0; x < cell.width(); ++x)
            if (cell.pixel(x, y) != background) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    return first < 0 ? 0 : last - first + 1;
}

// Page 1 of a text file whose values a user reads whole: card numbers,
// dates, personal numbers, a value of 20 characters; and an address longer
// than a column has room for.
TEST(SourceGrid, ColumnsShowTheirValuesWholeOnOneLineUpToTwentyCharacters)
{
    ScriptedMessages messages;
    TempDir dir;
    const QString longAddress = "Storgatan 12 lägenhet 1103 uppgång B, 903 27 Umeå";
    // A caption as long as a value is cut as a value is.
    const QString longName = QString("anteckning").repeated(10);
    const QString file =
        dir.write("personer.txt", ("kortnr\tdatum\tpersonnr\ttjugo\tadress\t" + longName +
                                   "\n"
                                   "1\t2027-01-01\t19700101-1234\t1\tkort\tx\n"
                                   "0099912345\t2027-12-31\t19660216-8312\t12345678901234567890\t" +
                                   longAddress + "\ty\n")
                                      .toUtf8());
    ImportDataWizardDialog form;
    form.prepare("Field1=Namn", {}, false, {}, textFileSettings(file));
    form.resize(1400, 600);
    form.show();
    form.next();
    ASSERT_EQ(form.page(), ImportDataWizardDialog::PageSelect) << messages.lastText().toStdString();
    ASSERT_EQ(form.statusBar()->text(), "2 Poster");
    QApplication::processEvents();
    QTableView &grid = *form.grid();

    // Each value draws the same in its column as in a column far wider:
    // nothing of it is cut or replaced by "…". (The second row: the first
    // may carry the focus frame.)
    const struct
    {
        int column;
        const char *value;
    } whole[] = {{0, "0099912345"}, {1, "2027-12-31"}, {2, "19660216-8312"}, {3, "12345678901234567890"}};
    for (const auto &c : whole) {
        SCOPED_TRACE(c.value);
        ASSERT_EQ(grid.model()->index(1, c.column).data().toString(), c.value);
        const int sized = grid.columnWidth(c.column);
        const QImage shown = drawnCell(grid, 1, c.column, sized - 1);
        grid.setColumnWidth(c.column, sized + 400);
        const QImage wide = drawnCell(grid, 1, c.column, sized - 1);
        grid.setColumnWidth(c.column, sized);
        EXPECT_TRUE(shown == wide) << "drawn cut in a column " << sized << " pixels wide";
    }

    // The address is cut at the width of 20 characters and stays on one
    // line, however tall its row.
    EXPECT_EQ(grid.columnWidth(4), grid.columnWidth(3));
    EXPECT_EQ(grid.model()->headerData(5, Qt::Horizontal).toString(), longName.left(64) + QChar(0x2026));
    EXPECT_EQ(grid.columnWidth(5), grid.columnWidth(3));
    const int line = grid.fontMetrics().height();
    grid.verticalHeader()->resizeSection(1, 4 * line);
    const QImage address = drawnCell(grid, 1, 4, grid.columnWidth(4) - 1);
    EXPECT_GT(inkHeight(address), line / 2);
    EXPECT_LT(inkHeight(address), line * 3 / 2);
}

// A page of rows, each with a text of a million characters (2 MiB as the
// program holds text) and a blob of 1 MiB: page 1 reads, measures and draws
// only the beginning of each value.
class LongValues : public testing::TestWithParam<Engine>
{
protected:
    static constexpr int kRows = 32;

    void SetUp() override
    {
        SKIP_WITHOUT_DATABASE(source);
        auto c = source.open();
        ASSERT_TRUE(c);
        Exec(*c,
             "CREATE TABLE anteckningar (nr INTEGER, anteckning TEXT, bild " + c->dialect().blobType() + ")");
        // Made by the database itself: the row's number and 1,048,576 times
        // "0"; 1,048,576 bytes.
        const QString values = GetParam() == Engine::Sqlite
                                   ? "hex(zeroblob(524288)), zeroblob(1048576)"
                                   : "repeat('0', 1048576), decode(repeat('62', 1048576), 'hex')";
        Exec(*c, QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                         "INSERT INTO anteckningar SELECT i, i || %2 FROM n")
                     .arg(kRows)
                     .arg(values));
    }

    TestDatabase source{GetParam()};
};

TEST_P(LongValues, PageOneHoldsAndDrawsOnlyTheBeginningOfEachValue)
{
    SKIP_WITHOUT_DATABASE(source);
    ScriptedMessages messages;
    ImportDataWizardDialog form;
    form.prepare("Field1=Namn", {}, false, {},
                 "Database=" + source.setting + "\r\nUserID=" + source.user +
                     "\r\nPassword=" + source.password + "\r\nTable=anteckningar\r\n");
    form.resize(1000, 600);
    form.show();
    const ResourceUse use;
    form.next();
    ASSERT_EQ(form.page(), ImportDataWizardDialog::PageSelect) << messages.lastText().toStdString();
    EXPECT_EQ(form.statusBar()->text(), QString("%1 Poster").arg(kRows));
    QTableView &grid = *form.grid();
    grid.viewport()->grab();
    // The page held whole took 96 MiB; a row read whole takes 3 MiB and more.
    EXPECT_LT(use.peakGrowthMb(), 24);
    EXPECT_LT(use.elapsedMs(), 20000);

    for (const int row : {1, kRows}) {
        const QString number = QString::number(row);
        EXPECT_EQ(grid.model()->index(row - 1, 1).data().toString(),
                  number + QString(SourceRowsModel::kShownLength - number.size(), QLatin1Char('0')) +
                      QChar(0x2026));
        EXPECT_EQ(grid.model()->index(row - 1, 2).data().toString(), "(BLOB)");
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, LongValues, testing::Values(Engine::Sqlite, Engine::PostgreSql),
                         vantix::test::EngineName);

} // namespace
