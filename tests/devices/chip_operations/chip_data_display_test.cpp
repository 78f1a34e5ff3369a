/*
 * Drives the chip data dialog through its accessors while a modal hook plays the user. Each test
 * builds a three-sector write plan from a layout saved and reopened as card.xml. It then calls
 * ShowChipDataPreview, which lets sectors be unticked and returns whether OK was pressed, or
 * ShowChipData, which returned true even when rejected. The grid shows five rows per sector, masks
 * trailer bytes in the preview, shows characters on its second tab and, when asked, writes a dump
 * file.
 */
#include "devices/chip_operations/chip_data_display.h"

#include "devices/chip_layout/chip_values.h"
#include "devices/chip_layout/sector_images.h"
#include "foundation/text/property_string.h"
#include "tests/common/program_folder_guard.h"
#include "tests/common/temp_dir.h"
#include "tests/database/modal_runner.h"
#include "tests/devices/chip_layout_fixture.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>

namespace vantix::devices {
namespace {

using test::ChipLayoutTest;
using test::TransportSector;
using vantix::test::OnNextModal;

class ChipDataDisplay : public ChipLayoutTest
{
protected:
    vantix::test::TempDir dir;
    // The guard points the program folder at the temporary directory, where dump() then finds the
    // grid dump.
    vantix::test::ProgramFolderGuard folder{dir.path()};

    // A layout of sectors 0 to 2 saved as "card.xml" and opened, and its write plan.
    QStringList openPlan()
    {
        const QString body = TransportSector("0", "<Object Block=\"1\">C5</Object>") +
                             QStringLiteral("<Sector Num=\"1\" KeyA=\"A0A1A2A3A4A5\" AC=\"FF078069\" "
                                            "KeyB=\"B0B1B2B3B4B5\"><Object>0A0B</Object></Sector>") +
                             TransportSector("2");
        openLayout(body);
        // Saving and reopening gives the layout a file name, which the dialog titles show.
        EXPECT_TRUE(SaveMifareLayout(dir.filePath("card.xml")));
        EXPECT_TRUE(OpenMifareLayout(dir.filePath("card.xml")));
        QStringList plan;
        QString failure;
        EXPECT_TRUE(BuildSectorWritePlan({}, plan, failure)) << failure.toStdString();
        return plan;
    }

    // Reads kChipGridDumpFile from the temporary directory.
    QByteArray dump() const { return dir.read(kChipGridDumpFile); }
};

// Null when the modal dialog is of another type, which the tests assert against.
TdlgChipDataDisplay *display(QDialog *dialog)
{
    return dynamic_cast<TdlgChipDataDisplay *>(dialog);
}

TEST_F(ChipDataDisplay, ThePreviewShowsTheSectorsAndUntickedOnesLeaveThePlan)
{
    QStringList plan = openPlan();
    // One record per sector, as sectors 0 to 2 are all in the plan.
    ASSERT_EQ(plan.size(), 3);
    const QStringList before = plan;
    OnNextModal([](QDialog *dialog) {
        TdlgChipDataDisplay *d = display(dialog);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Skriv till chip - card.xml");
        EXPECT_TRUE(d->cancelPanel()->isVisibleTo(d));
        EXPECT_EQ(d->sectorCountLabel()->text(), "Sektorer: 3");
        // Five rows per sector: a header with the sector number in column 7, then blocks 0 to 3.
        // Row 5 heads sector 1, row 6 is its block 0 and row 9 its trailer, masked in the preview.
        EXPECT_EQ(d->grid()->rowCount(), 15);
        EXPECT_EQ(d->grid()->item(5, 7)->text(), "1");
        EXPECT_EQ(d->grid()->item(6, 0)->text(), "0A");
        EXPECT_EQ(d->grid()->item(9, 0)->text(), kMaskedCell);
        EXPECT_EQ(d->grid()->item(1, 0)->text(), ""); // block 0 of sector 0
        OnNextModal([](QDialog *picker) {
            auto *list = picker->findChild<QListWidget *>("clbSectors");
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(list->count(), 3);
            EXPECT_EQ(list->item(1)->text(), "Sektor: 1");
            list->item(1)->setCheckState(Qt::Unchecked);
            picker->accept();
        });
        d->pickSectors();
        // After unticking sector 1, ten rows remain and row 5 heads sector 2.
        EXPECT_EQ(d->sectorCountLabel()->text(), "Sektorer: 2");
        EXPECT_EQ(d->grid()->rowCount(), 10);
        EXPECT_EQ(d->grid()->item(5, 7)->text(), "2");
        d->okButton()->click();
    });
    EXPECT_TRUE(ShowChipDataPreview(plan, false));
    // OK removes the unticked sector from the caller's plan.
    EXPECT_EQ(plan, (QStringList{before[0], before[2]}));
}

TEST_F(ChipDataDisplay, ACancelledPreviewKeepsThePlanAndReturnsFalse)
{
    QStringList plan = openPlan();
    const QStringList before = plan;
    OnNextModal([](QDialog *dialog) {
        OnNextModal([](QDialog *picker) {
            picker->findChild<QListWidget *>("clbSectors")->item(0)->setCheckState(Qt::Unchecked);
            picker->accept();
        });
        display(dialog)->pickSectors();
        // Rejecting discards the picker's change: the plan comes back whole, with false.
        dialog->reject();
    });
    EXPECT_FALSE(ShowChipDataPreview(plan, false));
    EXPECT_EQ(plan, before);
}

TEST_F(ChipDataDisplay, TheDisplayWithoutPreviewIsTrueEvenWhenClosedByItsBorder)
{
    QStringList plan = openPlan();
    OnNextModal([](QDialog *dialog) {
        // Without a preview, the title differs, the cancel panel is hidden and rejecting still
        // gives true.
        EXPECT_EQ(dialog->windowTitle(), "Chiplayout - card.xml");
        EXPECT_FALSE(display(dialog)->cancelPanel()->isVisibleTo(dialog));
        dialog->reject();
    });
    EXPECT_TRUE(ShowChipData(plan, false));
    EXPECT_EQ(plan.size(), 3);
}

TEST_F(ChipDataDisplay, ShownTrailersStayOutOfTheDumpAndTheAnsiTabShowsChars)
{
    QStringList plan = openPlan();
    OnNextModal([](QDialog *dialog) {
        TdlgChipDataDisplay *d = display(dialog);
        // This display shows the trailer's key bytes where the preview masked them.
        EXPECT_EQ(d->grid()->item(9, 0)->text(), "A0");
        EXPECT_EQ(d->grid()->item(2, 0)->text(), "C5");
        d->tabs()->setCurrentIndex(1);
        // The second tab shows byte C5 as its character Å, and header rows keep their sector
        // numbers.
        EXPECT_EQ(d->grid()->item(2, 0)->text(), QStringLiteral("Å"));
        EXPECT_EQ(d->grid()->item(10, 7)->text(), "2");
        d->tabs()->setCurrentIndex(0);
        EXPECT_EQ(d->grid()->item(2, 0)->text(), "C5");
        dialog->accept();
    });
    EXPECT_TRUE(ShowChipData(plan, true));
    const QByteArray bytes = dump();
    ASSERT_FALSE(bytes.isEmpty());
    // Passing true writes the dump with a 16 by 15 size header and leaves the trailer keys out.
    EXPECT_TRUE(bytes.startsWith("Columns=16\tRows=15\t\r\n"));
    EXPECT_FALSE(bytes.contains("A0\tA1"));
    EXPECT_FALSE(bytes.contains("B0\tB1"));
}

TEST_F(ChipDataDisplay, TrailerCellsAreDrawnInTheirKeyColours)
{
    QStringList plan = openPlan();
    OnNextModal([](QDialog *dialog) {
        QTableWidget *grid = display(dialog)->grid();
        // Samples each cell's top-left pixel. Trailer columns 1, 7 and 12 fall in KeyA, AC and
        // KeyB, which fill bytes 0-5, 6-9 and 10-15 of block 3.
        const QImage image = grid->viewport()->grab().toImage();
        const auto at = [&](int row, int column) {
            const QRect cell = grid->visualItemRect(grid->item(row, column));
            return QColor(image.pixel(cell.left() + 1, cell.top() + 1));
        };
        EXPECT_EQ(at(9, 1), QColor(224, 224, 255));
        EXPECT_EQ(at(9, 7), QColor(224, 255, 224));
        EXPECT_EQ(at(9, 12), QColor(255, 224, 224));
        EXPECT_EQ(at(6, 3), grid->palette().color(QPalette::Base));
        // Sector 0's block 0 uses the tooltip base colour, and header rows use the button colour.
        EXPECT_EQ(at(1, 5), grid->palette().color(QPalette::ToolTipBase)); // sector 0's block 0
        EXPECT_EQ(at(5, 9), grid->palette().color(QPalette::Button));
        dialog->accept();
    });
    EXPECT_TRUE(ShowChipData(plan, false));
}

TEST_F(ChipDataDisplay, AnUnwritableDumpDoesNotStopTheDisplay)
{
    // A directory under the dump's name makes the file unwritable.
    ASSERT_TRUE(QDir(dir.path()).mkdir(kChipGridDumpFile));
    QStringList plan = openPlan();
    bool shown = false;
    OnNextModal([&shown](QDialog *dialog) {
        shown = true;
        dialog->accept();
    });
    // The dialog is still shown, OK returns true and the plan stays whole.
    EXPECT_TRUE(ShowChipDataPreview(plan, false));
    EXPECT_TRUE(shown);
    EXPECT_EQ(plan.size(), 3);
}

} // namespace
} // namespace vantix::devices
