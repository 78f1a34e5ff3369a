/*
 * Renders a standard test card at 300 dpi and checks the pixels, decoded barcodes and messages
 * that result. The CardRender fixture clears the layout cache and prefix list, writes the standard
 * card into a temp folder and fills the global field table from an in-memory record. Tear-down
 * frees the cache, photo images and field table, because they live in the shared print engine.
 * Each test renders through RenderToImage or PrintCardJob onto a blank canvas and probes colours
 * in boxes given in millimetres. Tests that change engine state (imagesFirst, the preview shower,
 * the page callback, the prefix list) set it back right after rendering, before their checks.
 */
#include "foundation/messages/message_sink.h"
#include "layout/fields/field_table.h"
#include "printing/card_printing/card_job.h"
#include "printing/engine/print_engine.h"
#include "tests/common/program_folder_guard.h"
#include "tests/layout/barcode_decode.h"
#include "tests/printing/card_fixture.h"

#include <QFile>
#include <QPainter>
#include <gtest/gtest.h>

namespace vantix::printing {
namespace {

using namespace vantix::printing::testing;
// Every pixel check uses this resolution; at 300 dpi one millimetre is about 11.8 pixels.
constexpr int kDpi = 300;

class CardRender : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The cache and prefix list are engine-wide, so each test starts with an empty cache and
        // no track prefixes.
        FreeLayoutCache();
        Engine().prefixList.clear();
        card = WriteStandardCard(dir, false);
        record = StandardRecord(card);
        // The layout's data fields read the global field table, so the record's values must be
        // copied there before any render.
        FillCardRecord(record);
    }
    void TearDown() override
    {
        FreeLayoutCache();
        FreePhotoImages();
        layout::ClearFieldTable();
    }
    // Arguments follow layout order, top before left, while QRect wants x before y; BoxPx(2, 50,
    // 20, 25) therefore starts at x = Px(50), y = Px(2).
    QRect BoxPx(double top, double left, double width, double height) const
    {
        return QRect(Px(left, kDpi), Px(top, kDpi), Px(width, kDpi), Px(height, kDpi));
    }
    // A failed render is recorded as a test failure, but the image is still returned so the pixel
    // checks run as well.
    QImage Render(int side = SideFrontOnly, int kind = OutputPdfPage)
    {
        QImage image = CanvasAt(CardPixels(86, 54, kDpi), kDpi);
        EXPECT_TRUE(RenderToImage(card.front, image, kDpi, side, kind));
        return image;
    }

    test::TempDir dir;
    TestCard card;
    MemoryCardSource record;
};

TEST_F(CardRender, EveryObjectKindAt300Dpi)
{
    ScriptedMessages messages;
    const QImage image = Render();
    // A card that renders fully must show no message at all.
    EXPECT_TRUE(messages.shown().empty());

    // The shape: red inside, a black outline at its edge.
    const QRect shape = BoxPx(2, 2, 20, 10);
    EXPECT_TRUE(IsNear(image.pixel(shape.center()), QColor(255, 0, 0)))
        << std::hex << image.pixel(shape.center());
    // The left edge lies on the outline, so black is checked with the looser tolerance 40.
    EXPECT_TRUE(IsNear(image.pixel(shape.left(), shape.center().y()), QColor(0, 0, 0), 40));
    // The photo fills its box keeping the ratio 200:250 = 20:25 mm exactly.
    const QRect photo = BoxPx(2, 50, 20, 25);
    EXPECT_TRUE(IsNear(image.pixel(photo.center()), QColor(0, 0, 255)));
    // Three pixels in from the corner is still blue, so the photo reaches its box corners instead
    // of leaving a margin.
    EXPECT_TRUE(IsNear(image.pixel(photo.left() + 3, photo.top() + 3), QColor(0, 0, 255)));
    // The logo at 50 % opacity: green blended half over white.
    const QRect logo = BoxPx(30, 50, 20, 10);
    // Half of 255 over white gives 128 for red and blue; tolerance 16 absorbs rounding in the
    // blend.
    EXPECT_TRUE(IsNear(image.pixel(logo.center()), QColor(128, 255, 128), 16))
        << std::hex << image.pixel(logo.center());
    // Texts leave dark pixels in their boxes and nothing white is left dark elsewhere.
    EXPECT_GT(CountDark(image, BoxPx(14, 2, 40, 6)), 200);
    EXPECT_GT(CountDark(image, BoxPx(21, 2, 40, 6)), 200);
    // This box lies between the texts and the logo and must stay free of dark pixels.
    EXPECT_EQ(CountDark(image, BoxPx(30, 25, 20, 8)), 0);
}

TEST_F(CardRender, TurnedTextRunsUpwards)
{
    const QImage image = Render();
    QRect bounds;
    // The column from 74 to 86 mm over the full card height; bounds receives the extent of the
    // dark pixels found there.
    ASSERT_GT(CountDark(image, BoxPx(0, 74, 12, 54), &bounds), 100);
    // "Lund" at 4 mm: the run is taller than wide, inside the box's column.
    EXPECT_GT(bounds.height(), bounds.width() * 2);
    // Two pixels of slack each side of the 76 to 83 mm column allow for glyph edges.
    EXPECT_GE(bounds.left(), Px(76, kDpi) - 2);
    EXPECT_LE(bounds.right(), Px(83, kDpi) + 2);
    // Reading upwards, the run starts at the box's bottom.
    EXPECT_GT(bounds.bottom(), Px(30, kDpi));
}

TEST_F(CardRender, BarcodeDecodes)
{
    const QImage image = Render();
    // zbar wants quiet zones: the card has a white margin round the symbol.
    const QList<layout::testing::Decoded> symbols = layout::testing::DecodeWithZbar(image);
    // Exactly one symbol: the render must not produce a second readable code.
    ASSERT_EQ(symbols.size(), 1);
    EXPECT_EQ(symbols[0].type, "CODE-128");
    EXPECT_EQ(symbols[0].data, "CARD123");
}

TEST_F(CardRender, TwoDimensionalSymbolsDecode)
{
    // SetUp already filled the table, so after changing Code the table is filled again for the new
    // value to be seen.
    record.set("Code", "VX-2024-0001");
    FillCardRecord(record);
    // DataMatrix 18 x 18 from dxw and dxh (dxt is the encoding, never a size); QR code with its line breaks.
    card.front =
        WriteLayout(dir, "card.kvb",
                    {"typcsz\twid86\thei54\t",
                     "typbam\ttop5\tlft5\twid20\thei20\tbtpDataMatrix\tdatCode[DB]\tdxw18\tdxh18\tdxt1\t",
                     "typbam\ttop5\tlft45\twid30\thei30\tbtpQRCode\tdatCode[DB]\t"});
    const QImage image = Render();
    // Each symbol is decoded from its own crop: the 30 mm square holds only the DataMatrix at 5 to
    // 25 mm, and the crop from 40 to 80 mm holds only the QR code at 45 to 75 mm.
    EXPECT_EQ(layout::testing::DecodeDataMatrix(image.copy(BoxPx(0, 0, 30, 30))), "VX-2024-0001");
    const auto symbols = layout::testing::DecodeWithZbar(image.copy(BoxPx(0, 40, 40, 40)));
    ASSERT_EQ(symbols.size(), 1);
    EXPECT_EQ(symbols[0].type, "QR-Code");
    EXPECT_EQ(symbols[0].data, "VX-2024-0001");
}

TEST_F(CardRender, RefusedBarcodeFailsTheCardWithAMessage)
{
    // A card number with Ü is refused by the Code128 barcode, as the message checks below show.
    record.set("CardNumber", QString::fromUtf8("ÜBER"));
    FillCardRecord(record);
    ScriptedMessages messages;
    QImage image = CanvasAt(CardPixels(86, 54, kDpi), kDpi);
    // The whole card fails rather than the one object being skipped.
    EXPECT_FALSE(RenderToImage(card.front, image, kDpi, SideFrontOnly));
    // Exactly one message, for the refused object.
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_TRUE(messages.lastText().contains("7")) << messages.lastText().toStdString(); // the object's line
    EXPECT_TRUE(messages.lastText().contains("Code128"));
}

TEST_F(CardRender, NotPrintedObjectsSkipOnlyPrinterOutput)
{
    QStringList records = StandardFrontRecords();
    // The added shape carries prn0; it must appear on the PDF page but not on the DataCard page.
    records.append("typshp\ttop45\tlft70\twid10\thei5\tknd0\tbcl16711680\tpcl-1\tprn0\t"); // blue
    card.front = WriteLayout(dir, "card.kvb", records);
    const QPoint probe = BoxPx(45, 70, 10, 5).center();
    EXPECT_TRUE(IsNear(Render(SideFrontOnly, OutputPdfPage).pixel(probe), QColor(0, 0, 255)));
    // The DataCard page counts as printer output.
    EXPECT_TRUE(IsNear(Render(SideFrontOnly, OutputDatacardPage).pixel(probe), QColor(255, 255, 255)));
}

TEST_F(CardRender, ImagesFirstGivesTheSamePicture)
{
    const QImage normal = Render();
    // imagesFirst is engine-wide, so it is switched off again right after the second render.
    Engine().imagesFirst = true;
    const QImage layered = Render();
    Engine().imagesFirst = false;
    const QRect shape = BoxPx(2, 2, 20, 10);
    // The shape pixel must match exactly, not just be near.
    EXPECT_EQ(layered.pixel(shape.center()), normal.pixel(shape.center()));
    EXPECT_TRUE(IsNear(layered.pixel(BoxPx(2, 50, 20, 25).center()), QColor(0, 0, 255)));
    EXPECT_GT(CountDark(layered, BoxPx(14, 2, 40, 6)), 200);
}

TEST_F(CardRender, DataTableOfTheLayoutReplacesTheRecord)
{
    // Sample.dat matches the tblSample entry added to the layout; each line holds a field name and
    // a value, separated by a tab.
    QFile table(dir.filePath("Sample.dat"));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write("CardNumber\tSAMPLE9\r\nName\tSample\r\n");
    table.close();
    card.front = WriteLayout(dir, "card.kvb", StandardFrontRecords("tblSample\t"));
    const QImage image = Render();
    const auto symbols = layout::testing::DecodeWithZbar(image);
    ASSERT_EQ(symbols.size(), 1);
    // The barcode carries the table's card number, not the record's CARD123.
    EXPECT_EQ(symbols[0].data, "SAMPLE9");
}

TEST_F(CardRender, MouldPlacesTheFrontTwiceOneTurned)
{
    // A page of 200 x 100 mm with two front placeholders; the second turned 90.
    WriteLayout(dir, "Sheet.kvm",
                {"typcsz\twid200\thei100\t", "typcrd\ttop5\tlft5\twid86\thei54\tang0\t",
                 "typcrd\ttop5\tlft100\twid54\thei86\tang90\t"});
    card.front = WriteLayout(dir, "card.kvb", StandardFrontRecords("malSheet\t"));
    QImage image = CanvasAt(CardPixels(200, 100, kDpi), kDpi);
    ScriptedMessages messages;
    ASSERT_TRUE(RenderToImage(card.front, image, kDpi, SidesFrontThenBack));
    // First card: the red shape 2 mm in from its corner.
    EXPECT_TRUE(
        IsNear(image.pixel(QRect(Px(7, kDpi), Px(7, kDpi), Px(20, kDpi), Px(10, kDpi)).center()), Qt::red));
    // Turned card: top-left object goes to the right edge (left = H - top - height).
    const QRect turned(Px(100 + 54 - 2 - 10, kDpi), Px(5 + 2, kDpi), Px(10, kDpi), Px(20, kDpi));
    EXPECT_TRUE(IsNear(image.pixel(turned.center()), Qt::red)) << std::hex << image.pixel(turned.center());
    // Placeholders are not drawn on a page for output: no silver hatch.
    EXPECT_EQ(CountColour(image, QRect(Px(60, kDpi), Px(70, kDpi), 50, 50), QColor(192, 192, 192), 5), 0);
}

TEST_F(CardRender, PreviewIsCroppedToTheCard)
{
    QImage shown;
    // Captures the bitmap the preview would show.
    SetPreviewShower([&](QImage &bitmap, bool, bool) {
        shown = bitmap;
        return false;
    });
    ASSERT_TRUE(PrintCardJob(card.front, OutputPreview, 0, false, SidesPreviewFront, false, 100, 5, 5));
    // The shower is global, so a do-nothing one is put back before the checks.
    SetPreviewShower([](QImage &, bool, bool) { return false; });
    // 96 dpi: 86 mm = 325.04 px, 54 mm = 204.09 px; the offsets are forced to 0.
    EXPECT_EQ(shown.size(), QSize(325, 204));
    // 12 and 7 mm fall inside the red shape, which spans 2 to 22 mm across and 2 to 12 mm down.
    EXPECT_TRUE(IsNear(shown.pixel(Px(12, 96), Px(7, 96)), Qt::red));
}

TEST_F(CardRender, SecondJobWhileOneRunsIsRefused)
{
    bool inner = true;
    ScriptedMessages messages;
    // The shower runs while the outer job is still busy, so a nested PrintCardJob started from
    // inside it must be refused.
    SetPreviewShower([&](QImage &, bool, bool) {
        inner = PrintCardJob(card.front, OutputPreview, 0, false, SidesPreviewFront, false, 100, 0, 0);
        return false;
    });
    EXPECT_TRUE(PrintCardJob(card.front, OutputPreview, 0, false, SidesPreviewFront, false, 100, 0, 0));
    SetPreviewShower([](QImage &, bool, bool) { return false; });
    EXPECT_FALSE(inner);
    ASSERT_EQ(messages.shown().size(), 1u);
    // The outer job clears busy when it ends, also after the refused inner call.
    EXPECT_FALSE(Engine().busy);
}

TEST_F(CardRender, TrackTextInRedWhenAsked)
{
    // The guard points the program folder at the temp dir, so the empty MagPrintRed.txt is found
    // there; NoPrefixListNoTrackText shows the file alone draws no red.
    test::ProgramFolderGuard folder(dir.path());
    QFile(dir.filePath("MagPrintRed.txt")).open(QIODevice::WriteOnly);
    card.front = WriteLayout(dir, "card.kvb",
                             {"typcsz\twid86\thei54\tmt1!!special:ft\"A\"!kd\"Name\"!\tmt2!!special:"
                              "kd\"CardNumber\"!\tmt3!!special:ft\"333\"!\t"});
    // Set only for this render and cleared right after it; SetUp also clears it for the next test.
    Engine().prefixList = QStringList{"%", ";", "_", "?"};
    QImage image = CanvasAt(CardPixels(86, 54, kDpi), kDpi);
    ASSERT_TRUE(RenderToImage(card.front, image, kDpi, SideFrontOnly));
    Engine().prefixList.clear();
    // Three red lines, 4 mm apart (12 points: a cell a little taller than
    // 4 mm), starting 1 mm from the left edge.
    for (int track = 0; track < 3; ++track) {
        QRect bounds;
        // Track n covers n * 4 mm down to one pixel short of (n + 1) * 4 mm; for track 2 that is
        // Px(8) to Px(12) - 1.
        const QRect band(0, Px(track * 4, kDpi), Px(86, kDpi), Px(4, kDpi) - 1);
        ASSERT_GT(CountColour(image, band, Qt::red, 60, &bounds), 20) << "track " << track + 1;
        EXPECT_GE(bounds.left(), Px(1, kDpi) - 1);
        EXPECT_LE(bounds.left(), Px(1, kDpi) + 6);
    }
    // Below 14 mm the card holds no red pixels at all.
    EXPECT_EQ(CountColour(image, QRect(0, Px(14, kDpi), Px(86, kDpi), Px(40, kDpi)), Qt::red, 60), 0);
}

TEST_F(CardRender, NoPrefixListNoTrackText)
{
    test::ProgramFolderGuard folder(dir.path());
    QFile(dir.filePath("MagPrintRed.txt")).open(QIODevice::WriteOnly);
    card.front = WriteLayout(dir, "card.kvb", {"typcsz\twid86\thei54\tmt1!!special:ft\"A\"!\t"});
    QImage image = CanvasAt(CardPixels(86, 54, kDpi), kDpi);
    ASSERT_TRUE(RenderToImage(card.front, image, kDpi, SideFrontOnly));
    EXPECT_EQ(CountColour(image, image.rect(), Qt::red, 60), 0);
}

TEST_F(CardRender, CacheReloadsOnlyAChangedFile)
{
    // layoutLoads counts real reads of a layout file, so an unchanged file on the second render
    // must come from the cache.
    const int before = Engine().layoutLoads;
    Render();
    EXPECT_EQ(Engine().layoutLoads, before + 1);
    Render();
    EXPECT_EQ(Engine().layoutLoads, before + 1);
    // A new modification time, even within the same second, reloads.
    QFile file(card.front);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QDateTime modified = file.fileTime(QFileDevice::FileModificationTime);
    // A step of 250 ms stays under one second, so the cache must compare times more finely than
    // whole seconds.
    ASSERT_TRUE(file.setFileTime(modified.addMSecs(250), QFileDevice::FileModificationTime));
    file.close();
    Render();
    EXPECT_EQ(Engine().layoutLoads, before + 2);
}

TEST_F(CardRender, DatacardPageTakesTheCallbackForTheBack)
{
    card = WriteStandardCard(dir, true, "bakBack\tmalBacksideNewPage\t");
    std::vector<int> pages;
    Engine().datacardPageCallback = [&](int page) { pages.push_back(page); };
    QImage image = CanvasAt(CardPixels(86, 54, kDpi), kDpi);
    ASSERT_TRUE(RenderToImage(card.front, image, kDpi, SidesFrontThenBack, OutputDatacardPage));
    Engine().datacardPageCallback = nullptr;
    // The callback fires once, with 1, when the back goes onto a new page.
    EXPECT_EQ(pages, std::vector<int>{1});
    // Side selection 22: the back alone, without a new page.
    pages.clear();
    Engine().datacardPageCallback = [&](int page) { pages.push_back(page); };
    ASSERT_TRUE(RenderToImage(card.front, image, kDpi, SideBackSamePage, OutputDatacardPage));
    Engine().datacardPageCallback = nullptr;
    EXPECT_TRUE(pages.empty());
}

TEST_F(CardRender, PaperEdgeOffsetIsZeroOffThePrinter)
{
    const QImage plain = Render();
    QImage edge = CanvasAt(CardPixels(86, 54, kDpi), kDpi);
    {
        QPainter painter(&edge);
        // PrintCardJob draws on this painter while it is set; it is cleared before the painter
        // goes out of scope.
        SetCallerCanvas(&painter, kDpi);
        ASSERT_TRUE(PrintCardJob(card.front, OutputPdfPage, 0, false, SideFrontOnly, false, 100, 7,
                                 kPaperEdgeOffset));
        SetCallerCanvas(nullptr, 0);
    }
    // Pixel-for-pixel equal to the plain render, so the offsets 7 and kPaperEdgeOffset move
    // nothing on a PDF page.
    EXPECT_EQ(edge, plain);
}

TEST_F(CardRender, MissingLayoutIsReported)
{
    ScriptedMessages messages;
    QImage image = CanvasAt({10, 10}, kDpi);
    // A missing layout fails the render, and the message names the file.
    EXPECT_FALSE(RenderToImage(dir.filePath("none.kvb"), image, kDpi, SideFrontOnly));
    EXPECT_TRUE(messages.lastText().contains("none.kvb"));
}

} // namespace
} // namespace vantix::printing
