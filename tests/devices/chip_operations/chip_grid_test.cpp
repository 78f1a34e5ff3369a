/*
 * Checks ChipGrid, which lays sector header lines and per-sector block records out as rows of 16
 * cells, along with the free helpers for cell conversion, the text dump and the sector picker.
 * Each test builds its grid through filledGrid, which calls fillHeaders before fillBlocks with the
 * same hidden-sector string, and then reads rows, cells and row kinds. The expectations fix the
 * layout: each shown sector gets one header row and four block rows, and trailer rows are masked
 * unless trailers are asked for.
 */
#include "devices/chip_operations/chip_grid.h"

#include "devices/chip_layout/chip_hex.h"
#include "foundation/system/trace_log.h"
#include "tests/common/program_folder_guard.h"
#include "tests/common/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace vantix::devices {
namespace {

const QString kSectors =
    QStringLiteral("Num=0\tObjects=0\t") + QChar('\n') + QStringLiteral("Num=1\tObjects=1\t");

// A trailer as hex: 12 digits of key A, then the 8 fixed digits, then 12 of key B. That is 32
// digits in all, which fill exactly one 16-cell row.
QString block3(const QString &keyA, const QString &keyB)
{
    return keyA + "FF078069" + keyB;
}

// Sector 0 and sector 1 of a write plan; sector 1 starts with "Å".
QStringList twoRecords()
{
    // 32 hex digits make one 16-byte block. Sector 1's block 0 is "C5" plus 30 zeros, so its first
    // cell is C5 and the other 15 cells are 00.
    const QString zeros(32, '0');
    return {QStringLiteral("Num=0\tBlock0=%1\tBlock1=%1\tBlock2=%1\tBlock3=%2\t")
                .arg(zeros, block3("A0A1A2A3A4A5", "B0B1B2B3B4B5")),
            QStringLiteral("Num=1\tBlock0=C5%1\tBlock1=%2\tBlock2=%2\tBlock3=%3\t")
                .arg(QString(30, '0'), zeros, block3("C0C1C2C3C4C5", "D0D1D2D3D4D5"))};
}

// The same hidden string goes to both fills, so header rows and block rows drop the same sectors
// and stay aligned.
ChipGrid filledGrid(bool showTrailers, const QString &hidden = {})
{
    ChipGrid grid;
    grid.fillHeaders(kSectors.split('\n'), hidden);
    grid.fillBlocks(twoRecords(), hidden, showTrailers);
    return grid;
}

// Two sectors of five rows each give 10 rows. Sector 1's header is row 5, its block 0 is row 6,
// its block 1 is row 7 and its trailer is row 9 (5 + 4).
TEST(ChipGridModel, FiveRowsPerSectorWithHeaderAndMaskedTrailer)
{
    const ChipGrid grid = filledGrid(false);
    ASSERT_EQ(grid.rowCount(), 10);
    EXPECT_EQ(grid.sectorCount(), 2);
    EXPECT_EQ(grid.rows()[5].mid(0, 9), (QStringList{"S", "e", "k", "t", "o", "r", ":", "1", ""}));
    EXPECT_TRUE(grid.sectorZeroShown());
    // Sector 0's block 0 stays empty.
    EXPECT_EQ(grid.rows()[1], QStringList(16, QString()));
    EXPECT_EQ(grid.rowKind(1), ChipGrid::RowKind::Marked);
    EXPECT_EQ(grid.cell(6, 0), "C5");
    EXPECT_EQ(grid.cell(7, 15), "00");
    EXPECT_EQ(grid.rowKind(9), ChipGrid::RowKind::Trailer);
    // Rows 4 and 9 are the trailers, the fourth block row after each header.
    for (int row : {4, 9})
        EXPECT_EQ(grid.rows()[row], QStringList(16, kMaskedCell)) << row;
}

TEST(ChipGridModel, ShownTrailersShowTheKeysAndAccessBytes)
{
    const ChipGrid grid = filledGrid(true);
    EXPECT_EQ(grid.rows()[9].join(""), block3("C0C1C2C3C4C5", "D0D1D2D3D4D5"));
    EXPECT_EQ(grid.rowKind(6), ChipGrid::RowKind::Data);
}

TEST(ChipGridModel, HiddenSectorsAndEmptyRecords)
{
    // Hiding sector 0 moves sector 1 up to rows 0 to 4, so cell 7 of its header holds its number
    // and row 1 starts with C5.
    const QString hidden = "0=0\t";
    ChipGrid grid = filledGrid(false, hidden);
    ASSERT_EQ(grid.sectorCount(), 1);
    EXPECT_FALSE(grid.sectorZeroShown());
    EXPECT_EQ(grid.cell(0, 7), "1");
    EXPECT_EQ(grid.cell(1, 0), "C5");

    // A sector whose read failed shows as zeros; raw images as their bytes.
    grid.fillHeaders(kSectors.split('\n'), "0=0\t");
    // The one record is empty, so the one shown sector fills with 00, and its trailer row 4 shows
    // zeros because trailers are shown.
    grid.fillBlocks({QString()}, {}, true);
    EXPECT_EQ(grid.rows()[4], QStringList(16, "00"));
    // A raw image fills cells byte by byte from the start, and cells past its 2 bytes read 00.
    grid.fillBlocks({BytesToChars(QByteArray("\x01\xFF", 2))}, {}, true);
    EXPECT_EQ(grid.cell(1, 0), "01");
    EXPECT_EQ(grid.cell(1, 1), "FF");
    EXPECT_EQ(grid.cell(1, 2), "00");
}

TEST(ChipGridModel, AnsiShowsTheWindows1252CharAndHexComesBack)
{
    ChipGrid grid = filledGrid(false);
    // Only hex cells turn into characters: C5 shows as its Windows-1252 character, while header
    // letters, masked trailers and empty cells stay as they were. Converting back restores the
    // rows exactly.
    grid.convert(true);
    EXPECT_EQ(grid.cell(6, 0), QStringLiteral("Å"));
    EXPECT_EQ(grid.cell(5, 0), "S");
    EXPECT_EQ(grid.cell(9, 0), kMaskedCell);
    EXPECT_EQ(grid.cell(1, 0), "");
    grid.convert(false);
    EXPECT_EQ(grid.rows(), filledGrid(false).rows());
    EXPECT_EQ(ConvertChipCell("80", true), QStringLiteral("€"));
    EXPECT_EQ(ConvertChipCell(QStringLiteral("€"), false), "80");
}

TEST(ChipGridModel, TheDumpKeepsItsFormatButNeverShowsATrailer)
{
    const ChipGrid grid = filledGrid(true);
    // The grid is built with trailers shown, yet the dump still writes the trailer row masked, so
    // no key bytes reach the text. The 12 pieces are the size line, ten rows and the empty piece
    // after the last CRLF.
    const QStringList lines = ChipGridDumpText(grid).split("\r\n");
    ASSERT_EQ(lines.size(), 12); // size line, ten rows, the end
    EXPECT_EQ(lines[0], "Columns=16\tRows=10\t");
    EXPECT_EQ(lines[1], "S\te\tk\tt\to\tr\t:\t0\t");
    EXPECT_EQ(lines[2], "");
    EXPECT_TRUE(lines[7].startsWith("C5\t00\t"));
    EXPECT_EQ(lines[10], QStringList(16, kMaskedCell).join('\t'));
    EXPECT_FALSE(ChipGridDumpText(grid).contains("C0\t"));
}

TEST(ChipGridModel, AnUnwritableDumpIsTracedAndDoesNotThrow)
{
    vantix::test::TempDir dir;
    // A folder sitting at the dump's path makes opening the file fail. The trace file and
    // ProgramFolderGuard put the failure's trace where the test can read it.
    ASSERT_TRUE(QDir(dir.path()).mkdir(kChipGridDumpFile)); // a folder where the file should go
    dir.write(kTraceFileName, {});
    vantix::test::ProgramFolderGuard folder(dir.path());
    EXPECT_FALSE(DumpChipGridToFile(filledGrid(false), dir.filePath(kChipGridDumpFile)));
    EXPECT_TRUE(dir.read(kTraceFileName).contains("DumpGridToFile"));
    const QString written = dir.filePath("ok.txt");
    ASSERT_TRUE(DumpChipGridToFile(filledGrid(false), written));
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A D7 byte followed by a space cannot occur in UTF-8, so this check holds only if the dump is
    // encoded as Windows-1252.
    EXPECT_TRUE(file.readAll().contains("\t \xD7 \t")); // Windows-1252 on disk
}

TEST(ChipGridModel, ThePickerListsRecordsAndTurnsUntickedOnesIntoHiddenSectors)
{
    const QStringList records = twoRecords();
    QList<bool> ticked;
    // The picker ticks each record whose sector is not in the hidden string, and
    // HiddenSectorsFromPicks turns the unticked records back into "N=0" items.
    EXPECT_EQ(SectorPickerItems(records, "1=0\t", ticked), (QStringList{"Sektor: 0", "Sektor: 1"}));
    EXPECT_EQ(ticked, (QList<bool>{true, false}));
    EXPECT_EQ(HiddenSectorsFromPicks(records, {false, true}), "0=0\t");
    QStringList kept = records;
    RemoveHiddenSectors(kept, "0=0\t");
    EXPECT_EQ(kept, QStringList{records[1]});
    EXPECT_EQ(SectorCountCaption("Sektorer: 9", 2), "Sektorer: 2");
    // The name lookup ignores case, and the test expects a number only when Num leads the record.
    EXPECT_EQ(RecordSectorNum("num=4\tKeyA=x"), "4");
    EXPECT_EQ(RecordSectorNum("AID=x\tNum=4"), "");
}

} // namespace
} // namespace vantix::devices
