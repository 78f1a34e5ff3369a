/*
 * Tests the queries that read facts out of layout files without printing them. These include photo
 * and signature sizes, including the back layout named in the header, and the codes from
 * CheckLayoutImages. They also cover encode summaries, header and list-object lines, folder paths,
 * chip layout lookup, fields used, magnetic tracks and thumbnails. Layouts are written into a
 * temporary folder through the fixture's Layout. TearDown frees the layout cache, restores the 100
 * % scale that a thumbnail leaves behind, and clears the view values used for magnetic tracks.
 */
#include "foundation/messages/message_sink.h"
#include "layout/fields/field_table.h"
#include "layout/records/layout_record.h"
#include "printing/card_printing/card_job.h"
#include "printing/layouts/layout_queries.h"
#include "printing/card_view/layout_view_values.h"
#include "printing/engine/print_engine.h"
#include "tests/printing/card_fixture.h"

#include <QFile>
#include <gtest/gtest.h>

namespace vantix::printing {
namespace {

using namespace vantix::printing::testing;

class LayoutQueries : public ::testing::Test
{
protected:
    void TearDown() override
    {
        FreeLayoutCache();
        layout::SetLayoutScalePercent(100);
        ClearLayoutViewValues();
    }
    QString Layout(const QString &name, const QStringList &records)
    {
        return WriteLayout(dir, name, records);
    }
    test::TempDir dir;
};

TEST_F(LayoutQueries, PhotoAndSignatureSizes)
{
    // The layout has only a knd41 record. Its width reads as the signature width, while the photo
    // width comes back as 30.
    const QString signatureOnly =
        Layout("sig.kvb", {"typcsz\twid86\thei54\t", "typpho\ttop1\tlft1\twid40,5\thei10\tknd41\t"});
    EXPECT_TRUE(LayoutHasPhoto(signatureOnly));
    EXPECT_EQ(GetLayoutPhotoWidth(signatureOnly), 30.0);
    EXPECT_EQ(GetLayoutSignatureWidth(signatureOnly), 40.5);
    EXPECT_EQ(GetLayoutSignatureSize(signatureOnly), "40,5\t10\t");

    // Photo on the front and on the back: the front's wins.
    Layout("B.kvc", {"typcsz\twid86\thei54\t", "typpho\ttop1\tlft1\twid11\thei12\tknd43\t"});
    // B.kvc is written first, so that bakB in this header can be found as a file in the same
    // folder.
    const QString both =
        Layout("both.kvb", {"typcsz\twid86\thei54\tbakB\t", "typpho\ttop1\tlft1\twid22\thei30\tknd\t"});
    EXPECT_EQ(GetLayoutPhotoSize(both), "22\t30\t");
    // Only on the back: found there.
    const QString backOnly = Layout("back.kvb", {"typcsz\twid86\thei54\tbakB\t"});
    EXPECT_TRUE(LayoutHasPhoto(backOnly));
    EXPECT_EQ(GetLayoutPhotoWidth(backOnly), 11.0);
    EXPECT_FALSE(LayoutHasPhoto(dir.filePath("none.kvb")));
    EXPECT_EQ(GetLayoutPhotoSize(""), "");
}

TEST_F(LayoutQueries, SizesAreUnscaledAfterAThumbnail)
{
    const QString file =
        Layout("card.kvb", {"typcsz\twid100\thei50\t", "typpho\ttop1\tlft1\twid25\thei30\tknd\t"});
    // Drawing the thumbnail changes the global scale to fit 100 x 50 mm into 128 pixels. The photo
    // width read afterwards must still be the 25 mm written in the file.
    QImage bitmap(128, 128, QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    RenderLayoutThumbnail(file, bitmap);
    EXPECT_EQ(layout::LayoutScalePercent(), 32); // the thumbnail's fit scale stays
    EXPECT_EQ(GetLayoutPhotoWidth(file), 25.0);
}

TEST_F(LayoutQueries, CheckLayoutImagesCodes)
{
    Layout("Back.kvc", {"typcsz\twid86\thei54\t", "typpho\ttop1\tlft1\twid10\thei10\tknd34\t"});
    Layout("Empty.kvc", {});
    const QString front =
        Layout("f.kvb", {"typcsz\twid86\thei54\tbakBack\t", "typpho\tknd41\t", "typpho\tknd\t"});
    const QString missingBack = Layout("m.kvb", {"typcsz\twid86\thei54\tbakNone\t"});
    const QString emptyBack = Layout("e.kvb", {"typcsz\twid86\thei54\tbakEmpty\t"});
    const QString noBack = Layout("n.kvb", {"typcsz\twid86\thei54\t", "typpho\tknd41\t"});
    const QString empty = Layout("empty.kvb", {});
    // photo and signature tell whether each image is at hand. A layout that needs neither, such as
    // the one with an empty back, prints with both false. A missing file is reported before
    // anything else is checked.
    struct Case
    {
        QString file;
        bool photo;
        bool signature;
        int code;
    };
    const Case cases[] = {
        {"", true, true, LayoutFileMissing},
        {dir.filePath("x.kvb"), true, true, LayoutFileMissing},
        {empty, true, true, LayoutUnreadable},
        {front, false, false, FrontSignatureMissing}, // the signature line comes first
        {front, false, true, FrontPhotoMissing},
        {front, true, false, FrontSignatureMissing},
        {front, true, true, LayoutPrintable},
        {missingBack, true, true, BackFileMissing},
        {emptyBack, false, false, LayoutPrintable},
        {noBack, true, false, FrontSignatureMissing},
        {noBack, false, true, LayoutPrintable},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckLayoutImages(c.file, c.photo, c.signature), c.code) << c.file.toStdString();
    const QString backPhoto = Layout("bp.kvb", {"typcsz\twid86\thei54\tbakBack\t"});
    EXPECT_EQ(CheckLayoutImages(backPhoto, false, true), BackPhotoMissing);
    // This back layout has only a knd41 record. Lacking only the signature therefore gives the
    // back's signature code, not a front one.
    Layout("Sig.kvc", {"typcsz\t", "typpho\tknd41\t"});
    EXPECT_EQ(CheckLayoutImages(Layout("bs.kvb", {"typcsz\tbakSig\t"}), true, false), BackSignatureMissing);
}

TEST_F(LayoutQueries, EncodeSummary)
{
    // The che value becomes ChipData, a mag track gives MagData=1, and any record that prints
    // gives PrintData=1. A prn0 object adds no print flag, but in the third case the typshp
    // record, which has no prn field, still does.
    EXPECT_EQ(GetEncodeSummary({"typcsz\tcheChip1\tmt2x\t", "typftx\tdatA\t"}),
              "ChipData=Chip1\tMagData=1\tPrintData=1\t");
    EXPECT_EQ(GetEncodeSummary({"typcsz\t", "typftx\tprn0\t"}), "");
    EXPECT_EQ(GetEncodeSummary({"typcsz\tmt3x\t", "typftx\tprn0\t", "typshp\t"}), "MagData=1\tPrintData=1\t");
    const QString file = Layout("s.kvb", {"typcsz\tcheC\t"});
    EXPECT_EQ(GetLayoutFileEncodeSummary(file), "ChipData=C\t");
    EXPECT_EQ(GetLayoutFileEncodeSummary(dir.filePath("none.kvb")), "");
}

TEST_F(LayoutQueries, HeaderListObjectAndFolders)
{
    FreeLayoutCache();
    EXPECT_EQ(GetLayoutHeaderLine(""), "");
    const QString list = Layout("l.kvl", {"typcsz\twid210\t", "typlob\twid150,5\ttop3\t"});
    EXPECT_EQ(GetLayoutHeaderLine(list), "typcsz\twid210\t");
    EXPECT_EQ(GetListObjectWidth(list), "150,5");
    EXPECT_EQ(FindListObjectLine({"typcsz\t"}), "");
    // The trailing-separator flag only decides whether the result ends in "/". Backslash paths
    // keep their own separator, a path with no file extension is treated as a folder, and a bare
    // file name gives "/".
    EXPECT_EQ(GetLayoutFolderOf("/a/b/c.kvb", true), "/a/b/");
    EXPECT_EQ(GetLayoutFolderOf("/a/b/c.kvb", false), "/a/b");
    EXPECT_EQ(GetLayoutFolderOf("C:\\x\\c.kvb", true), "C:\\x\\");
    EXPECT_EQ(GetLayoutFolderOf("/a/b", true), "/a/b/");
    EXPECT_EQ(GetLayoutFolderOf("c.kvb", true), "/");
    EXPECT_EQ(GetLayoutFolderOf("", true), "");
    EXPECT_EQ(DisplayedLayout(), "");
    EXPECT_EQ(LayoutDirectory(), "");
}

TEST_F(LayoutQueries, ChipLayoutFile)
{
    const QString noChip = Layout("n.kvb", {"typcsz\t"});
    EXPECT_EQ(FindChipLayoutFile(noChip), "Error: This layout does not contain any chiplayout.");
    EXPECT_EQ(FindChipLayoutFile(dir.filePath("x.kvb")),
              QString("Error: Failed to find layout %1.").arg(dir.filePath("x.kvb")));
    const QString chip = Layout("c.kvb", {"typcsz\tcheMifare\t"});
    // The error names the chip value as a path in the layout's folder, without any extension.
    EXPECT_EQ(FindChipLayoutFile(chip),
              QString("Error: Failed to find chiplayout %1.").arg(dir.filePath("Mifare")));
    // Once the .xml file exists it is returned. When a .kvx of the same name is added, that one is
    // preferred.
    QFile(dir.filePath("Mifare.xml")).open(QIODevice::WriteOnly);
    EXPECT_EQ(FindChipLayoutFile(chip), dir.filePath("Mifare.xml"));
    QFile(dir.filePath("Mifare.kvx")).open(QIODevice::WriteOnly);
    EXPECT_EQ(FindChipLayoutFile(chip), dir.filePath("Mifare.kvx"));
}

TEST_F(LayoutQueries, FieldsUsed)
{
    // Only fields marked [DB] are listed, in first-seen order. Track1Only, Fixed and the barcode's
    // field are absent, lower-case "name" does not add a second entry, and a length after [DB]
    // stays on the name, as in City3.
    const QStringList lines = {
        "typcsz\tmt1!!special:kd\"Track1Only\"!\tmt2!!special:kd\"Number[DB]\"!ft\"x\"!kd3\"Name\"!\t",
        "typftx\tdatFixed\t",
        "typdtx\tdatName[DB]\t",
        "typdtx\tdatname[DB]\t",
        "typdtx\tdatCity[DB]3\t",
        "typbam\tdatBarcodeField[DB]\t",
    };
    EXPECT_EQ(GetLayoutFieldsUsed(lines), "Number\tName\tCity3\t");
}

TEST_F(LayoutQueries, MagTracksOfTheLoadedLayout)
{
    FreeLayoutCache();
    EXPECT_EQ(GetLayoutMagTracks(), "");
    // The front lines are set straight on the engine rather than loaded from a file. The value
    // comes from the layout view values. The missing track 2 leaves an empty slot between tracks 1
    // and 3.
    Engine().frontLines = {"typcsz\tmt1!!special:ft\"%\"!kd\"Name\"!\tmt3plain\t"};
    PutLayoutViewValue("Name", "Berg");
    EXPECT_EQ(GetLayoutMagTracks(), "%Berg\t\tplain");
}

TEST_F(LayoutQueries, ThumbnailFitsAndFrames)
{
    const QString file =
        Layout("wide.kvb", {"typcsz\twid100\thei50\t", "typshp\ttop0\tlft0\twid100\thei50\tbcl255\tpcl-1\t"});
    QImage bitmap(128, 128, QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    ScriptedMessages messages;
    RenderLayoutThumbnail(file, bitmap);
    EXPECT_TRUE(messages.shown().empty());
    // 100 x 50 mm into 128 x 128: scale 32 %, Y offset 8 mm, frame from (0, 32).
    EXPECT_EQ(layout::LayoutScalePercent(), 32);
    // 100 mm fills the 128 pixels across, so 50 mm takes 64 rows centred at rows 32 to 95. The
    // frame's corners are black, rows 31 and 96 stay white, and the middle shows the filled shape.
    EXPECT_EQ(bitmap.pixel(0, 32), qRgb(0, 0, 0));
    EXPECT_EQ(bitmap.pixel(127, 95), qRgb(0, 0, 0));
    EXPECT_EQ(bitmap.pixel(64, 31), qRgb(255, 255, 255));
    EXPECT_EQ(bitmap.pixel(64, 96), qRgb(255, 255, 255));
    EXPECT_EQ(bitmap.pixel(64, 64), qRgb(255, 0, 0));
    // The thumbnail does not leave its layout behind as the loaded one.
    EXPECT_TRUE(Engine().layoutCacheKey.isEmpty());

    RenderLayoutThumbnail(dir.filePath("none.kvb"), bitmap);
    EXPECT_TRUE(messages.lastText().startsWith("Failed to open "));
    // A layout whose first record is not a header gives a message that quotes that record.
    RenderLayoutThumbnail(Layout("bad.kvb", {"typftx\t"}), bitmap);
    EXPECT_EQ(messages.lastText(), "fel på csz typftx\t");
}

TEST_F(LayoutQueries, ThumbnailShowsDesignValuesAndPlaceholders)
{
    const QString file =
        Layout("mould.kvm", {"typcsz\twid50\thei50\t", "typcrd\ttop5\tlft5\twid40\thei40\t"});
    QImage bitmap(200, 200, QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    RenderLayoutThumbnail(file, bitmap);
    // The silver hatch of a placeholder appears on a thumbnail.
    EXPECT_GT(CountColour(bitmap, QRect(30, 30, 100, 100), QColor(192, 192, 192), 10), 50);
}

} // namespace
} // namespace vantix::printing
