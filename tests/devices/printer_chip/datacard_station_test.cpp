#include "devices/printer_chip/datacard_station.h"

#include "devices/printer_chip/printer_chip_station.h"

#include "devices/device_wait.h"
#include "devices/pcsc/pcsc_reader.h"
#include "tests/devices/chip_layout_fixture.h"
#include "tests/devices/chip_station_fakes.h"
#include "tests/devices/pcsc_rig_fixture.h"

#include "foundation/messages/message_sink.h"
#include "foundation/progress/status_dialog.h"
#include "foundation/system/trace_log.h"
#include "layout/fields/field_table.h"
#include "layout/files/plain_layout_file.h"
#include "printing/card_printing/card_job.h"
#include "printing/card_printing/card_offsets.h"
#include "printing/card_printing/chip_station.h"
#include "printing/engine/print_engine.h"

#include <QFile>
#include <QImage>
#include <QLibrary>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

#include <cmath>

namespace vantix::devices {
namespace {

using testing::FakeDataCardIce;
using testing::PrinterReaderClock;
using testing::RigTest;
using testing::SteppingClock;

// Waits up to 20 s. It returns an empty string if the tool cannot start or does not finish in
// time, so the PDF checks need pdfinfo, pdftotext and pdftoppm on the PATH.
QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(20000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// -1 when the output has no "Pages:" line, for example when pdfinfo is missing.
int pdfPages(const QString &pdf)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(runTool("pdfinfo", {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

TEST(DataCardFeed, TheCodeSaysWhetherTheCardIsAlsoStripedAndPrinted)
{
    const struct
    {
        bool magData;
        bool printData;
        int code;
    } cases[] = {{false, false, 16}, {false, true, 17}, {true, false, 20}, {true, true, 21}};
    for (const auto &c : cases)
        EXPECT_EQ(DataCardFeedCode(c.magData, c.printData), c.code) << c.magData << c.printData;
}

// The vendor's library scripted, the job's printer a PDF file, and the
// program folder of its own (where the log goes).
class DataCardJobTest : public ::testing::Test
{
protected:
    // Keeps the scripted fake installed.
    DataCardJobTest() = default;
    // Without the scripted library: the one the program binds serves.
    explicit DataCardJobTest(bool scripted)
    {
        // Dropping the ScopedDataCardIce sends the station's calls to whatever library the program
        // has bound.
        if (!scripted)
            installed.reset();
    }
    void SetUp() override
    {
        ResetLogLines();
        // Records every printer name asked for. It returns null while printerAvailable is false,
        // which is how tests make the printer step fail. Every printer writes to the same pdf
        // path.
        SetDataCardPrinterFactory([this](const QString &name) -> std::unique_ptr<QPrinter> {
            opened << name;
            if (!printerAvailable)
                return nullptr;
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdf);
            return printer;
        });
    }
    void TearDown() override
    {
        // Closes whatever job the test left open, so the next test starts from a closed job.
        DataCard_ResetMifare();
        SetDataCardPrinterFactory({});
        printing::Engine().datacardPageCallback = nullptr;
        printing::SetCallerCanvas(nullptr, 0);
        CloseStatus();
        ResetLogLines();
    }

    ::vantix::test::TempDir folder;
    ::vantix::test::ProgramFolderGuard programFolder{folder.path()};
    // Initialised from folder, so it must stay declared after folder; members are initialised in
    // declaration order.
    const QString pdf = folder.filePath("job.pdf");
    FakeDataCardIce ice;
    // Declared after ice, so it is built after ice and destroyed before it while it still refers
    // to it.
    std::unique_ptr<ScopedDataCardIce> installed = std::make_unique<ScopedDataCardIce>(ice);
    bool printerAvailable = true;
    QStringList opened;
};

TEST_F(DataCardJobTest, FeedingOpensTheJobAndLogsTheCardAndThePrinter)
{
    ASSERT_TRUE(DataCard_DoFeed("Card printer", true, true));
    EXPECT_EQ(DataCardJobState(), DataCardPageStarted);
    EXPECT_TRUE(DataCardCardFed());
    EXPECT_EQ(DataCardLastStep(), "");
    EXPECT_EQ(opened, QStringList{"Card printer"});
    // The status is read in two calls: a size-0 probe that learns the needed size, then the read
    // into a 32-byte record. The feed comes last with code 21, for both magnetic and print data.
    EXPECT_EQ(ice.calls, (QStringList{"SetInteractiveMode(Card printer,1)", "GetCardId(Card printer)",
                                      "GetCardPrinterStatus(Card printer,1,0)",
                                      "GetCardPrinterStatus(Card printer,1,32)", "FeedCard(Card printer,21)"}));
    // Written although no trace file exists.
    EXPECT_TRUE(LogLines().contains("CardID: JobId=7\tCardNum=3\thPrinter=11"));
    // The values are the ones the fake reports for the card ID and the status record.
    EXPECT_TRUE(LogLines().contains("PrinterStatus: winJobID=21\tprnJobId=22\tcardNum=3\tcopyNum=1"));
}

TEST_F(DataCardJobTest, APrinterStatusTooLongForItsRecordIsNotRead)
{
    // 40 bytes needed exceeds the 32-byte record, so only the probe is made and nothing is logged.
    // The feed still goes ahead, with code 16.
    ice.statusNeeded = 40;
    ASSERT_TRUE(DataCard_DoFeed("P", false, false));
    EXPECT_EQ(ice.calls.filter("GetCardPrinterStatus"), QStringList{"GetCardPrinterStatus(P,1,0)"});
    EXPECT_TRUE(LogLines().filter("PrinterStatus").isEmpty());
    EXPECT_EQ(ice.calls.last(), "FeedCard(P,16)");
}

TEST_F(DataCardJobTest, AFailingStepLeavesItsLabel)
{
    enum Broken { NoPrinter, NoInteractiveMode, NoFeed };
    const struct
    {
        Broken broken;
        const char *label;
    } cases[] = {
        {NoPrinter, "DataCard_Init"},
        {NoInteractiveMode, "DataCard_InteractiveMode"},
        {NoFeed, "DataCard_Feed"},
    };
    for (const auto &c : cases) {
        // A fresh fake per case, so failure flags do not carry over from the previous case.
        ice = FakeDataCardIce();
        // Each case breaks exactly one step, and the label recorded must be that step's.
        printerAvailable = c.broken != NoPrinter;
        ice.interactiveResult = c.broken != NoInteractiveMode;
        ice.feedResult = c.broken != NoFeed;
        EXPECT_FALSE(DataCard_DoFeed("P", false, true)) << c.label;
        EXPECT_EQ(DataCardLastStep(), c.label);
        EXPECT_FALSE(DataCardCardFed());
    }
    printerAvailable = true;
    // The next job's reset closes what the failed one left open.
    ice = FakeDataCardIce();
    ASSERT_TRUE(DataCard_DoFeed("P", false, true));
    EXPECT_EQ(DataCardLastStep(), "");
}

TEST_F(DataCardJobTest, AFeedThatFailsIsShownWithItsStep)
{
    ice.feedResult = false;
    ScriptedMessages messages;
    // On failure the message names DataCard_DoFeed and the failed step, and no status dialog is
    // left open.
    EXPECT_FALSE(GetDatacardMifareID("P", "Type=Datacard", false, true));
    EXPECT_EQ(messages.lastText(), "Error DataCard_DoFeed: DataCard_Feed");
    EXPECT_FALSE(StatusDialog() && StatusDialog()->isVisible());

    ice.feedResult = true;
    ASSERT_TRUE(GetDatacardMifareID("P", "Type=Datacard", false, true));
    EXPECT_TRUE(StatusDialog() && StatusDialog()->isVisible()); // open for the chip step
    EXPECT_EQ(StatusCaption, "Mifare");
}

TEST_F(DataCardJobTest, ContinuingGivesItsRealResult)
{
    ASSERT_TRUE(DataCard_DoFeed("P", false, true));
    // Continuing without finishing lets the card go on but keeps the page started, so the job can
    // still print.
    EXPECT_TRUE(ContinueDatacardJob(false));
    EXPECT_FALSE(DataCardCardFed());
    EXPECT_EQ(DataCardJobState(), DataCardPageStarted);
    EXPECT_EQ(ice.calls.last(), "SmartCardContinue(P,0)");

    ASSERT_TRUE(DataCard_DoFeed("P", false, true));
    // A failed continue records its label, and the card counts as still fed.
    ice.continueResult = false;
    EXPECT_FALSE(ContinueDatacardJob(false));
    EXPECT_EQ(DataCardLastStep(), "DataCard_Continue");
    EXPECT_TRUE(DataCardCardFed());
}

TEST_F(DataCardJobTest, ContinuingWithFinishEndsTheJobUnprinted)
{
    ASSERT_TRUE(DataCard_DoFeed("P", false, false));
    ice.calls.clear();
    // Finishing on continue sends SmartCardContinue, then turns interactive mode off, and closes
    // the job. No page was drawn, so no PDF is written.
    EXPECT_TRUE(ContinueDatacardJob(true));
    EXPECT_EQ(ice.calls, (QStringList{"SmartCardContinue(P,0)", "SetInteractiveMode(P,0)"}));
    EXPECT_EQ(DataCardJobState(), DataCardClosed);
    EXPECT_FALSE(QFileInfo::exists(pdf)); // nothing went to the printer
}

TEST_F(DataCardJobTest, FinishingWithBothSkipsDoesNothing)
{
    ASSERT_TRUE(DataCard_DoFeed("P", false, true));
    ice.calls.clear();
    // Options are ';'-separated. With both skips nothing is called and the page stays started.
    EXPECT_TRUE(FinishDatacardJob("SkipEndPageDoc=1;SkipInteractiveOffRelese=1"));
    EXPECT_TRUE(ice.calls.isEmpty());
    EXPECT_EQ(DataCardJobState(), DataCardPageStarted);

    // Skipping only the interactive-mode step ends the page and document but makes no vendor call,
    // leaving the printer open. The next call then only turns interactive mode off.
    EXPECT_TRUE(FinishDatacardJob("SkipInteractiveOffRelese=1"));
    EXPECT_EQ(DataCardJobState(), DataCardPrinterOpen);
    EXPECT_TRUE(ice.calls.isEmpty());
    EXPECT_TRUE(FinishDatacardJob("SkipEndPageDoc=1"));
    EXPECT_EQ(ice.calls, QStringList{"SetInteractiveMode(P,0)"});
    EXPECT_EQ(DataCardJobState(), DataCardClosed);
}

TEST_F(DataCardJobTest, AbortingNeedsTheJobsPrinter)
{
    // No current printer to open: the job has none.
    printerAvailable = false;
    // An empty printer name with no printer available makes the feed fail. The job then has no
    // printer, so the abort fails without any call.
    EXPECT_FALSE(DataCard_DoFeed({}, false, true));
    ice.calls.clear();
    EXPECT_FALSE(AbortDatacardJob());
    EXPECT_TRUE(ice.calls.isEmpty());

    printerAvailable = true;
    ASSERT_TRUE(DataCard_DoFeed("P", false, true));
    ice.calls.clear();
    EXPECT_TRUE(AbortDatacardJob());
    // The abort sends one printer command, clears the fed card and closes the job.
    EXPECT_EQ(ice.calls, QStringList{"SendPrinterCommand(P,0,2)"});
    EXPECT_FALSE(DataCardCardFed());
    EXPECT_EQ(DataCardJobState(), DataCardClosed);
}

TEST_F(DataCardJobTest, ATwoSidedCardIsDrawnOnTwoPagesOfTheJob)
{
    // card.kvb names Back.kvc for its back. The test expects the back on the job's second page and
    // the front alone on the first.
    layout::WritePlainLayoutFile(folder.filePath("card.kvb"),
                                 {"typcsz\twid86\thei54\tbakBack\tmalBacksideNewPage\t",
                                  "typftx\ttop5\tlft5\twid60\thei8\tdatFRONT SIDE\tfnmDejaVu Sans\tfsz5\t"});
    layout::WritePlainLayoutFile(folder.filePath("Back.kvc"),
                                 {"typcsz\twid86\thei54\t",
                                  "typftx\ttop5\tlft5\twid60\thei8\tdatBACK SIDE\tfnmDejaVu Sans\tfsz5\t"});
    ASSERT_TRUE(DataCard_DoFeed("P", false, true));
    // The card must be released from the station before the page is drawn.
    ASSERT_TRUE(ContinueDatacardJob(false));

    QPainter *painter = DataCardPainter();
    ASSERT_NE(painter, nullptr);
    // The job's painter and resolution become the engine's canvas, so PrintCardLayout draws into
    // the job's PDF.
    printing::SetCallerCanvas(painter, DataCardResolution());
    int pageCalls = 0;
    // The engine calls this between the sides. DataCard_NextPage starts the second page, so two
    // sides give exactly one call.
    printing::Engine().datacardPageCallback = [&pageCalls](int) {
        ++pageCalls;
        DataCard_NextPage();
    };
    ASSERT_TRUE(printing::PrintCardLayout(folder.filePath("card.kvb"), printing::OutputDatacardPage, 0, false, 100,
                                          0, 0));
    EXPECT_EQ(pageCalls, 1);
    ASSERT_TRUE(FinishDatacardJob({}));
    EXPECT_EQ(DataCardJobState(), DataCardClosed);

    EXPECT_EQ(pdfPages(pdf), 2);
    // pdftotext separates pages with a form feed.
    const QStringList pages = runTool("pdftotext", {pdf, "-"}).split('\f');
    ASSERT_GE(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains("FRONT SIDE"));
    EXPECT_FALSE(pages[0].contains("BACK SIDE"));
    EXPECT_TRUE(pages[1].contains("BACK SIDE"));
}

// The non-white pixels of a PDF file's first page at 72 dpi; -1 when it
// cannot be rendered.
int inkedPixels(const QString &pdf, const QString &folder)
{
    // Renders only the first page. The PNG is removed once it is loaded, so later cases cannot
    // read a stale image.
    runTool("pdftoppm", {"-png", "-r", "72", "-f", "1", "-l", "1", "-singlefile", pdf, folder + "/page"});
    const QImage page(folder + "/page.png");
    QFile::remove(folder + "/page.png");
    if (page.isNull())
        return -1;
    int inked = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            inked += qGray(page.pixel(x, y)) < 240;
    return inked;
}

// The print job's offsets check measures a card the station draws on the
// page the job draws it on: the job's printer's paper as it opens it (a
// CR80 card with 5 mm margins here), never turned though the button prints
// "Liggande", the card placed from the margins. Where the check finds none
// of the card on the page, the job's page stays white; where it finds a
// part, the part shows.
TEST_F(DataCardJobTest, TheOffsetsCheckMeasuresThePageTheJobDrawsTheCardOn)
{
    // Replaces SetUp's factory with a fixed 85.6 x 54 mm page with 5 mm margins.
    SetDataCardPrinterFactory([this](const QString &) {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        printer->setPageSize(QPageSize(QSizeF(85.6, 54), QPageSize::Millimeter, "CR80", QPageSize::ExactMatch));
        printer->setPageMargins(QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);
        return printer;
    });
    PrinterChipStation station;
    printing::InstallChipStation(&station);
    const QString card = folder.filePath("card.kvb");
    layout::WritePlainLayoutFile(card, {"typcsz\twid86\thei54\t",
                                        "typshp\ttop0\tlft0\twid86\thei54\tknd0\tbcl0\tpcl-1\t"});
    const QString settings = QStringLiteral("Type=Datacard\tActive=1\tEncodeMethod=None");
    const struct
    {
        double left, top;
        bool shows;
    } cases[] = {{-89, 0, true}, {-92, 0, false}, {60, 0, true}, {79, 0, true}, {82, 0, false},
                 {0, -57, true}, {0, -60, false}, {0, 47, true}, {0, 50, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("offsets %1, %2").arg(c.left).arg(c.top).toStdString());
        // First takes the check's verdict alone, then prints the card at the same offsets, so the
        // verdict must match the ink actually on the page.
        const printing::CardOnPage placed = printing::PlaceCardOnPrinterPage(card, "P", 2, c.left, c.top, settings);
        EXPECT_EQ(printing::OffsetOffPage(placed) == printing::OffsetEdge::None, c.shows);
        // Removed so that inkedPixels reads this case's PDF and not the previous one.
        QFile::remove(pdf);
        ASSERT_TRUE(DataCard_DoFeed("P", false, true));
        ASSERT_TRUE(ContinueDatacardJob(false));
        QPainter *painter = DataCardPainter();
        ASSERT_NE(painter, nullptr);
        printing::SetCallerCanvas(painter, DataCardResolution());
        const bool drawn = printing::PrintCardLayout(card, printing::OutputDatacardPage, 2, true, 100, c.left, c.top);
        // Cleared before the job finishes, so the engine keeps no painter belonging to a closed
        // job.
        printing::SetCallerCanvas(nullptr, 0);
        ASSERT_TRUE(drawn);
        ASSERT_TRUE(FinishDatacardJob({}));
        EXPECT_EQ(inkedPixels(pdf, folder.path()) > 0, c.shows);
    }
    // Uninstalled before station, a local, goes out of scope.
    printing::InstallChipStation(nullptr);
}

// The range the offsets' sentence gives is the one the check decides by:
// the station's margins (5 mm here) move the card, and the limits with it.
// An offset inside the limits it names shows a part of the card; one on or
// past them shows none.
TEST_F(DataCardJobTest, TheOffsetsRangeSentenceGivesTheLimitsTheCheckUses)
{
    SetDataCardPrinterFactory([this](const QString &) {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        printer->setPageSize(QPageSize(QSizeF(85.6, 54), QPageSize::Millimeter, "CR80", QPageSize::ExactMatch));
        printer->setPageMargins(QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);
        return printer;
    });
    PrinterChipStation station;
    printing::InstallChipStation(&station);
    const QString card = folder.filePath("card.kvb");
    layout::WritePlainLayoutFile(card, {"typcsz\twid86\thei54\t",
                                        "typshp\ttop0\tlft0\twid86\thei54\tknd0\tbcl0\tpcl-1\t"});
    const QString settings = QStringLiteral("Type=Datacard\tActive=1\tEncodeMethod=None");
    // Captures the lower and upper limit from the sentence. The numbers are written with a decimal
    // comma.
    const QRegularExpression limits(QStringLiteral("större än (-?[0-9,]+) och mindre än (-?[0-9,]+) millimeter"));
    const struct
    {
        double left, top;
        printing::OffsetEdge edge;
    } cases[] = {{0, 50, printing::OffsetEdge::Top},
                 {0, -60, printing::OffsetEdge::Top},
                 {82, 0, printing::OffsetEdge::Left},
                 {-92, 0, printing::OffsetEdge::Left}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("offsets %1, %2").arg(c.left).arg(c.top).toStdString());
        const printing::CardOnPage placed = printing::PlaceCardOnPrinterPage(card, "P", 2, c.left, c.top, settings);
        ASSERT_EQ(printing::OffsetOffPage(placed), c.edge);
        const QString text = printing::OffsetRangeText(c.edge, placed, QStringLiteral("card"));
        const QRegularExpressionMatch found = limits.match(text);
        ASSERT_TRUE(found.hasMatch()) << text.toStdString();
        const double low = found.captured(1).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
        const double high = found.captured(2).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
        // The limits are named to a tenth of a millimetre: a little inside
        // either the check finds a part of the card, a little past it none.
        for (const auto &[offset, shows] : {std::pair{low + 0.2, true}, std::pair{high - 0.2, true},
                                            std::pair{low - 0.2, false}, std::pair{high + 0.2, false}}) {
            // A Left edge moves only the left offset, a Top edge only the top one.
            const bool left = c.edge == printing::OffsetEdge::Left;
            const printing::CardOnPage at = printing::PlaceCardOnPrinterPage(
                card, "P", 2, left ? offset : 0, left ? 0 : offset, settings);
            EXPECT_EQ(printing::OffsetOffPage(at) == printing::OffsetEdge::None, shows)
                << offset << " in " << text.toStdString();
        }
    }
    printing::InstallChipStation(nullptr);
}

// On a page whose edges lie between tenths of a millimetre the sentence's
// limits are what the check decides, offset by offset: every offset
// strictly between them is taken, every one on or past them refused.
TEST_F(DataCardJobTest, TheOffsetsRangeSentenceSaysWhatTheCheckDecides)
{
    const QRegularExpression limits(QStringLiteral("större än (-?[0-9,]+) och mindre än (-?[0-9,]+) millimeter"));
    const QString card = folder.filePath("card.kvb");
    layout::WritePlainLayoutFile(card, {"typcsz\twid86\thei54\t",
                                        "typshp\ttop0\tlft0\twid86\thei54\tknd0\tbcl0\tpcl-1\t"});
    const QString settings = QStringLiteral("Type=Datacard\tActive=1\tEncodeMethod=None");
    const struct
    {
        QSizeF paper;
        QMarginsF margins;
    } pages[] = {
        {{85.6, 54}, {5, 5, 5, 5}},
        {{85.6, 53.98}, {5.04, 4.96, 5, 5}},
        {{86.03, 54.07}, {0.96, 1.04, 0, 0}},
    };
    for (const auto &p : pages) {
        SetDataCardPrinterFactory([this, p](const QString &) {
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdf);
            printer->setPageSize(QPageSize(p.paper, QPageSize::Millimeter, "Card", QPageSize::ExactMatch));
            printer->setPageMargins(p.margins, QPageLayout::Millimeter);
            return printer;
        });
        PrinterChipStation station;
        printing::InstallChipStation(&station);
        for (const printing::OffsetEdge edge : {printing::OffsetEdge::Left, printing::OffsetEdge::Top}) {
            const bool left = edge == printing::OffsetEdge::Left;
            const auto place = [&](double offset) {
                return printing::PlaceCardOnPrinterPage(card, "P", 2, left ? offset : 0, left ? 0 : offset,
                                                        settings);
            };
            // The sentence is taken from a placement far off the page, so it does not depend on an
            // offset that is accepted.
            const QString text = printing::OffsetRangeText(edge, place(500), QStringLiteral("card"));
            SCOPED_TRACE(text.toStdString());
            const QRegularExpressionMatch found = limits.match(text);
            ASSERT_TRUE(found.hasMatch());
            const double low = found.captured(1).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
            const double high = found.captured(2).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
            // Each offset a user may type to the hundredth, around either limit.
            for (const double limit : {low, high})
                for (int hundredths = -30; hundredths <= 30; ++hundredths) {
                    // Steps 0.01 mm over ±0.30 mm around each limit. The rounding keeps each
                    // offset an exact hundredth, e.g. a limit of 80.6 gives 80.30 to 80.90.
                    const double offset = std::round(limit * 100 + hundredths) / 100;
                    const bool taken = printing::OffsetOffPage(place(offset)) == printing::OffsetEdge::None;
                    // Only offsets strictly between the limits may be accepted; an offset equal to
                    // a limit is refused.
                    EXPECT_EQ(taken, offset > low && offset < high) << offset;
                }
        }
        // Uninstalled before this iteration's station is destroyed.
        printing::InstallChipStation(nullptr);
    }
}

// The program's own binding of the vendor's library: the stand-in built
// with the tests, under its file name in the program folder.
class BoundIceApiTest : public DataCardJobTest
{
protected:
    // Passing false drops the scripted fake, so the calls go through the library the program
    // binds.
    BoundIceApiTest() : DataCardJobTest(false) {}
    void TearDown() override
    {
        DataCardJobTest::TearDown();
        // Unbinding after the base TearDown leaves the next test with no library bound.
        UnbindIceApi();
    }
    QString standInCalls()
    {
        QLibrary library(folder.filePath(QLatin1String(kIceApiFile)));
        const auto calls = reinterpret_cast<const char *(*)()>(library.resolve("StandIn_Calls"));
        return calls ? QString::fromUtf8(calls()) : QStringLiteral("<no stand-in>");
    }
};

TEST_F(BoundIceApiTest, TheJobsCommandsReachTheBoundLibrary)
{
    ASSERT_TRUE(QFile::copy(QStringLiteral(VANTIX_ICE_API_STAND_IN), folder.filePath(QLatin1String(kIceApiFile))));
    ASSERT_TRUE(BindIceApi());
    EXPECT_EQ(IceApiProblem(), "");
    ASSERT_TRUE(DataCard_DoFeed("Card printer", false, true));
    ASSERT_TRUE(ContinueDatacardJob(true));
    // Feed code 17 means print data without magnetic data. Finishing on continue adds
    // SmartCardContinue and interactive mode off. Through this binding the status call appears
    // under its A-suffixed export name.
    EXPECT_EQ(standInCalls(), "SetInteractiveMode(Card printer,1);GetCardId(Card printer);"
                              "GetCardPrinterStatusA(Card printer,1,0);GetCardPrinterStatusA(Card printer,1,32);"
                              "FeedCard(Card printer,17);SmartCardContinue(Card printer,0);"
                              "SetInteractiveMode(Card printer,0)");
    EXPECT_TRUE(LogLines().contains("CardID: JobId=41\tCardNum=1\thPrinter=9"));
    EXPECT_TRUE(LogLines().contains("PrinterStatus: winJobID=5\tprnJobId=6\tcardNum=1\tcopyNum=1"));
    EXPECT_EQ(DataCardJobState(), DataCardClosed);
}

TEST_F(BoundIceApiTest, WithoutTheLibraryTheFeedFailsWithAMessageNamingIt)
{
    const struct
    {
        // nullptr means no file at all; otherwise a text file that is not a library.
        const char *file; // what lies in the program folder
        const char *told;
    } cases[] = {
        {nullptr, "DataCard-skrivarens bibliotek ICE_API.so kunde inte läsas in: "},
        {"not a library", "DataCard-skrivarens bibliotek ICE_API.so kunde inte läsas in: "},
    };
    for (const auto &c : cases) {
        QFile::remove(folder.filePath(QLatin1String(kIceApiFile)));
        if (c.file)
            folder.write(kIceApiFile, c.file);
        EXPECT_FALSE(BindIceApi());
        ScriptedMessages messages;
        EXPECT_FALSE(GetDatacardMifareID("P", "Type=Datacard", false, true));
        const QString text = messages.lastText();
        // Binding fails, so the feed stops at the interactive-mode step. The message starts with
        // the sentence naming the library, followed by the loader's own detail.
        EXPECT_TRUE(text.startsWith("Error DataCard_DoFeed: DataCard_InteractiveMode\n" + QString::fromUtf8(c.told)))
            << text.toStdString();
        EXPECT_EQ(DataCardLastStep(), "DataCard_InteractiveMode");
    }
    // Never bound at all.
    UnbindIceApi();
    // The problem text still names the library file once the binding is undone.
    EXPECT_TRUE(IceApiProblem().contains("ICE_API.so")) << IceApiProblem().toStdString();
}

// The printer's reader is the rig's: feeding puts the virtual card on it,
// letting the card go on takes it away.
class DataCardChipTest : public RigTest
{
protected:
    void SetUp() override
    {
        RigTest::SetUp();
        // RigTest's SetUp may have skipped or failed, and then nothing here is set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Ties the fake's feed and continue to the rig's card.
        ice.rig = &rig;
        SetDataCardPrinterFactory([this](const QString &) {
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(folder.filePath("job.pdf"));
            return printer;
        });
        layout::ClearFieldTable();
        // "AB" is what the chip layout writes, so block 4 is expected to hold 0x41 0x42 followed
        // by 14 zero bytes.
        layout::AddFieldValue("Name", "AB");
        chipLayout = testing::WriteChipLayout(folder, "card.xml", "Name");
    }
    void TearDown() override
    {
        DataCard_ResetMifare();
        SetDataCardPrinterFactory({});
        layout::ClearFieldTable();
        CloseMifareLayout();
        CloseStatus();
        RigTest::TearDown();
    }

    // The station's reader is named as the rig's reader.
    QString settings() const { return "Type=Datacard\tDriver=" + rig.readerName() + "\tEncodeMethod=NoPreview"; }

    const ScopedWaitClock clock{PrinterReaderClock{SteppingClock{250}, &rig}};
    FakeDataCardIce ice;
    // Declared after ice, so it is destroyed before ice.
    std::unique_ptr<ScopedDataCardIce> installed = std::make_unique<ScopedDataCardIce>(ice);
    QString chipLayout;
};

TEST_F(DataCardChipTest, TheCardIsReadAndWrittenWhileItWaitsAtTheStation)
{
    ScriptedMessages messages;
    QString uid;
    ASSERT_TRUE(ReadAndEncodeDatacardChip(uid, "P", settings(), chipLayout, false, true))
        << messages.lastText().toStdString();
    EXPECT_EQ(uid, "C3B2A104");
    EXPECT_EQ(rig.card().block(4), QByteArray::fromHex("4142") + QByteArray(14, '\0'));
    EXPECT_TRUE(DataCardCardFed());
    EXPECT_EQ(DataCardJobState(), DataCardPageStarted);
    EXPECT_EQ(ice.calls.last(), "FeedCard(P,17)");
    // The PC/SC context is released once the chip step ends.
    EXPECT_FALSE(PcscState().contextEstablished);

    ASSERT_TRUE(ContinueDatacardJob(false));
    // Continuing takes the card off the rig's reader.
    EXPECT_FALSE(rig.card().connected());
}

TEST_F(DataCardChipTest, ARefusedChipWriteEndsTheJobUnprinted)
{
    // Makes the write to block 4 fail. The job must then end unprinted: continue, interactive mode
    // off, job closed, no PDF and no PC/SC context left open.
    rig.card().failBlock(4);
    ScriptedMessages messages;
    QString uid;
    EXPECT_FALSE(ReadAndEncodeDatacardChip(uid, "P", settings(), chipLayout, false, true));
    EXPECT_EQ(messages.lastText(), "Chipet kunde inte kodas.");
    EXPECT_TRUE(ice.calls.contains("SmartCardContinue(P,0)"));
    EXPECT_EQ(ice.calls.last(), "SetInteractiveMode(P,0)");
    EXPECT_EQ(DataCardJobState(), DataCardClosed);
    EXPECT_FALSE(DataCardCardFed());
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("job.pdf")));
    EXPECT_FALSE(PcscState().contextEstablished);
}

} // namespace
} // namespace vantix::devices
