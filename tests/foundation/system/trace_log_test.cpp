/*
 * Tests the trace log that goes to log.txt in the program folder. The fixture points the program
 * folder at a temporary directory and uses ScopedFormat to pin the format settings and a fixed
 * current time, so timestamped lines start with a known prefix. ResetLogLines runs before and
 * after each test to clear the in-memory line list that LogLines returns. The tests show that only
 * WriteLog creates the file, while the other writers do nothing until log.txt exists.
 */
#include "foundation/system/trace_log.h"

#include "foundation/format_settings.h"
#include "tests/common/program_folder_guard.h"
#include "tests/common/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace vantix {
namespace {

class TraceLog : public ::testing::Test
{
protected:
    // guard and format are built from dir and fixed values; dir is declared first, so its path is
    // valid by then.
    TraceLog()
        : guard(dir.path())
        , format(FormatSettings::Swedish(), QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)))
    {
        ResetLogLines();
    }
    ~TraceLog() override { ResetLogLines(); }

    QString logPath() const { return dir.filePath("log.txt"); }
    bool logExists() const { return QFileInfo::exists(logPath()); }
    QByteArray logBytes() const { return dir.read("log.txt"); }

    test::TempDir dir;
    test::ProgramFolderGuard guard;
    ScopedFormat format;
};

TEST_F(TraceLog, WithoutTraceFileOnlyWriteLogWrites)
{
    // Neither call creates log.txt when it does not exist yet.
    WriteLogIfEnabled("quiet", true);
    AppendLineToFile("quiet", false, "log.txt");
    EXPECT_FALSE(logExists());
    WriteLog("first", false);
    // With false the line carries no timestamp.
    EXPECT_EQ(logBytes(), QByteArray("first\r\n"));
}

TEST_F(TraceLog, FirstLineOfARunReplacesEarlierContent)
{
    QByteArray earlier;
    for (int i = 0; i < 10; ++i)
        earlier += "old line\r\n";
    dir.write("log.txt", earlier);
    // With true the earlier ten lines are replaced by this single timestamped line.
    WriteLogIfEnabled("X", true);
    EXPECT_EQ(logBytes(), QByteArray("2026-03-04 05:06:07 X\r\n"));
    // With false the line is appended without a timestamp.
    WriteLogIfEnabled("Y", false);
    EXPECT_EQ(logBytes(), QByteArray("2026-03-04 05:06:07 X\r\nY\r\n"));
}

TEST_F(TraceLog, AppendedLinesAccumulateUntilTheNextRunLine)
{
    // An existing empty file is enough for AppendLineToFile to write.
    dir.write("log.txt", "");
    AppendLineToFile("Chip_Write", false, "log.txt");
    AppendLineToFile("Chip_Write", false, "log.txt");
    // Both appended lines carry the timestamp prefix and build up in the file.
    EXPECT_EQ(logBytes(), QByteArray("2026-03-04 05:06:07 Chip_Write\r\n2026-03-04 05:06:07 Chip_Write\r\n"));
    WriteLogIfEnabled("X", true);
    EXPECT_EQ(logBytes(), QByteArray("2026-03-04 05:06:07 X\r\n"));
}

TEST_F(TraceLog, TextIsWrittenAsWindows1252)
{
    WriteLog(QString::fromUtf8("Kort skrivet: Åsa €"), false);
    EXPECT_EQ(logBytes(), QByteArray("Kort skrivet: \xC5sa \x80\r\n"));
}

TEST_F(TraceLog, UnwritableTraceFileDoesNotThrow)
{
    // A folder in the trace file's place cannot be written, even by root.
    ASSERT_TRUE(QDir(dir.path()).mkdir("log.txt"));
    EXPECT_NO_THROW(WriteLog("line", true));
    EXPECT_NO_THROW(WriteLogIfEnabled("line", true));
    EXPECT_NO_THROW(AppendLineToFile("line", false, "log.txt"));
    EXPECT_TRUE(QFileInfo(logPath()).isDir());
    // The in-memory list still gets two lines, even though nothing reached the file.
    EXPECT_EQ(LogLines().size(), 2);
}

TEST_F(TraceLog, MissingProgramFolderIsIgnored)
{
    // A nested guard points the program folder at a path that does not exist; no folder is created
    // for the log.
    test::ProgramFolderGuard missing(dir.filePath("no/such/folder"));
    EXPECT_NO_THROW(WriteLog("line", true));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("no/such/folder/log.txt")));
}

} // namespace
} // namespace vantix
