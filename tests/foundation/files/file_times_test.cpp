/*
 * Checks that file times can be set from DateTimeValue numbers or from tab-separated text, and
 * read back as text in yyyy-MM-dd HH:mm:ss form. At builds those numbers from date and time parts.
 * The text tests fix the date format with ScopedFormat, so reading does not depend on the
 * machine's locale.
 */
#include "foundation/files/file_times.h"

#include "foundation/format_settings.h"
#include "tests/common/temp_dir.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace vantix {
namespace {

DateTimeValue At(int y, int mo, int d, int h, int mi, int s)
{
    return ToDateTimeValue(QDate(y, mo, d), QTime(h, mi, s));
}

TEST(FileTimes, TextListsThreeTimesWithTrailingTabs)
{
    test::TempDir dir;
    const QString file = dir.write("a.txt", "x");
    // 0 in the second slot leaves that time alone, so only the modified and read times are set.
    ASSERT_TRUE(SetFileTimes(file, 0, At(2024, 2, 29, 13, 14, 15), At(2025, 1, 2, 3, 4, 5)));
    const QStringList items = GetFileTimesText(file).split('\t');
    // Three times, each followed by a tab, split into four items with the last one empty. Item 0
    // is not checked.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[1], QString("2024-02-29 13:14:15"));
    EXPECT_EQ(items[2], QString("2025-01-02 03:04:05"));
    EXPECT_EQ(items[3], QString());
    EXPECT_EQ(GetFileTimesText(dir.filePath("missing")), QString());
}

TEST(FileTimes, ZeroLeavesThatTimeAlone)
{
    test::TempDir dir;
    const QString file = dir.write("a.txt", "x");
    ASSERT_TRUE(SetFileTimes(file, 0, At(2020, 5, 6, 7, 8, 9), At(2021, 1, 1, 0, 0, 0)));
    // The 2000 date in the second slot shows in neither time below. The 0 in the modified slot
    // keeps 2020-05-06 07:08:09 while the read time changes.
    ASSERT_TRUE(SetFileTimes(file, At(2000, 1, 1, 0, 0, 0), 0, At(2022, 6, 7, 8, 9, 10)));
    const QFileInfo info(file);
    EXPECT_EQ(info.lastModified(), QDateTime(QDate(2020, 5, 6), QTime(7, 8, 9)));
    EXPECT_EQ(info.lastRead(), QDateTime(QDate(2022, 6, 7), QTime(8, 9, 10)));
    EXPECT_FALSE(SetFileTimes(dir.filePath("missing"), 0, At(2020, 1, 1, 0, 0, 0), 0));
}

TEST(FileTimes, SetFromTextRoundTripsAndRefusesUnreadableText)
{
    const ScopedFormat format(FormatSettings::Swedish());
    test::TempDir dir;
    const QString file = dir.write("a.txt", "x");
    // The empty first item sets nothing. The two given times set modified and read.
    ASSERT_TRUE(SetFileTimesFromText(file, "\t2019-12-31 23:59:58\t2020-01-01 00:00:01\t"));
    EXPECT_EQ(QFileInfo(file).lastModified(), QDateTime(QDate(2019, 12, 31), QTime(23, 59, 58)));

    // One unreadable item: nothing is set and the call says so.
    EXPECT_FALSE(SetFileTimesFromText(file, "\t2021-02-03 04:05:06\tnot a time\t"));
    EXPECT_EQ(QFileInfo(file).lastModified(), QDateTime(QDate(2019, 12, 31), QTime(23, 59, 58)));
    // February 30 is no date, so the call fails.
    EXPECT_FALSE(SetFileTimesFromText(file, "\t2021-02-30 04:05:06\t\t"));

    // Text written by GetFileTimesText reads back.
    const QString text = GetFileTimesText(file);
    // The text GetFileTimesText produced, first item included, is accepted as input.
    ASSERT_TRUE(SetFileTimesFromText(file, text));
    EXPECT_EQ(GetFileTimesText(file).split('\t')[1], QString("2019-12-31 23:59:58"));
}

TEST(FileTimes, ReadsTheLocaleDateOrder)
{
    const ScopedFormat format(FormatSettings::EnglishUS()); // M/d/yyyy
    DateTimeValue value = 0;
    // Under M/d/yyyy, 3/4 reads as March 4. An ISO date is also read, with midnight as its time.
    ASSERT_TRUE(ReadLocalDateTime("3/4/2024 10:11", &value));
    EXPECT_EQ(FromDateTimeValue(value), QDateTime(QDate(2024, 3, 4), QTime(10, 11)));
    ASSERT_TRUE(ReadLocalDateTime("2024-03-04", &value));
    EXPECT_EQ(FromDateTimeValue(value), QDateTime(QDate(2024, 3, 4), QTime(0, 0)));
    EXPECT_FALSE(ReadLocalDateTime("yesterday", &value));
}

} // namespace
} // namespace vantix
