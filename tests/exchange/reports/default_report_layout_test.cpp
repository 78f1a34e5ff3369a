/*
 * Checks that WriteDefaultReportLayout writes a list object whose row count matches what the
 * list-layout editor computes for the same page and fonts. It also checks that a later write
 * replaces only a stored layout that differs from the fresh one by a zero rco on its list object.
 * The helpers load the stored layout lines and pick out the list object by its typ value.
 */
#include "exchange/reports/default_report_layout.h"
#include "editor/page_setup/list_layout.h"
#include "layout/files/packed_layout_file.h"
#include "layout/model/editor_services.h"
#include "layout/records/layout_record.h"
#include "tests/common/temp_dir.h"

#include <gtest/gtest.h>

namespace vantix::exchange {
namespace {

// Returns the first line whose typ is lob, or an empty string when there is none. The tests assume
// one list object per layout.
QString ListObjectLine(const QStringList &lines)
{
    for (const QString &line : lines)
        if (layout::GetLayoutValueRaw(QStringLiteral("typ"), line) == QLatin1String("lob"))
            return line;
    return {};
}

// A load failure records a non-fatal test failure naming the file, and the test goes on with
// whatever lines were read.
QStringList StoredLines(const QString &file)
{
    QStringList lines;
    EXPECT_TRUE(layout::LoadLayoutText(file, lines)) << file.toStdString();
    return lines;
}

// The row count the list-layout editor shows for the standard page.
int EditorRowCount()
{
    layout::ListLayoutSettings list = layout::NewListLayoutSettings();
    list.ListRowHeight = QStringLiteral("6");
    for (QFont *font : {&list.rowFont(), &list.columnFont()}) {
        font->setFamily(QStringLiteral("DejaVu Sans"));
        font->setPointSize(10);
    }
    // The size strings are given the same value 10 as the QFont point sizes, so the count does not
    // depend on which of the two ListRowsPerPage reads.
    list.ListRowFontSize = QStringLiteral("10");
    list.ListColumnFontSize = QStringLiteral("10");
    list.columnFont().setBold(true);
    return editor::ListRowsPerPage(list);
}

TEST(DefaultReportLayout, CountsItsRowsAsTheListLayoutEditorDoes)
{
    test::TempDir dir;
    ASSERT_TRUE(WriteDefaultReportLayout(dir.path()));
    const QString rco = layout::GetLayoutValueRaw(QStringLiteral("rco"),
                                                  ListObjectLine(StoredLines(dir.filePath("SYS/Rapport.kvl"))));
    EXPECT_EQ(rco, QString::number(EditorRowCount()));
    EXPECT_GT(rco.toInt(), 15) << "a page holds the demo's fifteen cards";
}

// The layout this program wrote before it counted the rows is replaced; a
// layout the user changed, and one that counts its rows, stay as they are.
TEST(DefaultReportLayout, OnlyTheProgramsEarlierLayoutWithoutRowsIsReplaced)
{
    test::TempDir dir;
    const QString file = dir.filePath("SYS/Rapport.kvl");
    ASSERT_TRUE(WriteDefaultReportLayout(dir.path()));
    const QStringList right = StoredLines(file);
    // Copies the freshly written layout and sets one key on its list object. The list object is
    // looked up in the copy being edited, so the match uses the same lines that are changed.
    const auto withListObject = [&](const char *key, const QString &value) {
        QStringList lines = right;
        for (QString &line : lines)
            if (line == ListObjectLine(lines))
                line = layout::SetLayoutValue(QLatin1String(key), value, line);
        return lines;
    };
    struct Case
    {
        const char *what;
        QStringList stored;
        bool replaced;
    };
    const Case cases[] = {
        {"earlier, one row a page", withListObject("rco", QStringLiteral("0")), true},
        {"rows chosen by the user", withListObject("rco", QStringLiteral("20")), false},
        {"changed by the user, no rows", [&] {
             QStringList lines = withListObject("rco", QStringLiteral("0"));
             for (QString &line : lines)
                 if (line == ListObjectLine(lines))
                     line = layout::SetLayoutValue(QStringLiteral("fsp"), QStringLiteral("14"), line);
             return lines;
         }(),
         false},
    };
    // Each case overwrites the file, runs the writer again, and expects either the fresh layout
    // back or the stored lines unchanged. Here rco 0 alone marks the earlier layout, while an
    // extra edit such as fsp 14 makes the writer keep it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(layout::SaveLayoutFile(file, c.stored, {}));
        ASSERT_TRUE(WriteDefaultReportLayout(dir.path()));
        EXPECT_EQ(StoredLines(file), c.replaced ? right : c.stored);
    }
}

} // namespace
} // namespace vantix::exchange
