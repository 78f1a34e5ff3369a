#include "foundation/format_settings.h"
#include "foundation/messages/message_sink.h"
#include "foundation/progress/progress_dialog.h"
#include "foundation/system/app_folders.h"
#include "foundation/text/property_string.h"
#include "layout/fields/field_table.h"
#include "printing/card_printing/card_job.h"
#include "printing/engine/print_engine.h"
#include "printing/printers/pdf_file_sink.h"
#include "printing/printers/pdf_output.h"
#include "tests/common/full_folder.h"
#include "tests/database/modal_runner.h"
#include "tests/printing/card_fixture.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QPdfWriter>
#include <QFileDialog>
#include <QRegularExpression>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vantix::printing {
namespace {

using namespace vantix::printing::testing;

// Counts the times a window is shown.
class ShowCounter : public QObject
{
public:
    ShowCounter(QObject *window, int &count)
        : m_count(count)
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++m_count;
        return false;
    }

private:
    int &m_count;
};

// The files of the folder this process has open, with their sizes: a file
// made without a name (O_TMPFILE) shows only here.
QMap<QString, qint64> OpenFilesIn(const QString &folder)
{
    QMap<QString, qint64> files;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QFileInfo link(fds.filePath(fd));
        const QString target = link.symLinkTarget();
        if (target.startsWith(folder + QLatin1Char('/')))
            files.insert(target, link.size());
    }
    return files;
}

// A photo of noise, its own for each seed.
QImage NoisePhoto(int seed)
{
    return NoiseImage(QSize(413, 531), seed);
}

class PdfOutput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FreeLayoutCache();
        Engine().prefixList.clear();
        pdf = dir.filePath("out.pdf");
        PdfSettings() = SetPropValue("Filename", pdf, QString());
        SetPdfFileChooser([this](const QString &proposed, const QString &folder) {
            proposals.append(proposed);
            folders.append(folder);
            return chosen;
        });
    }
    void TearDown() override
    {
        PdfSettings().clear();
        FreeLayoutCache();
        FreePhotoImages();
        layout::ClearFieldTable();
    }
    bool Print(const QString &layoutFile)
    {
        return PrintCardJob(layoutFile, OutputPdfFile, 0, false, SidesFrontThenBack, false, 100, 0, 0);
    }
    // The file the last job wrote.
    QString Written() { return TakeWrittenPdfFiles().value(0); }

    test::TempDir dir;
    QString pdf;
    QString chosen;
    QStringList proposals;
    QStringList folders;
};

TEST_F(PdfOutput, BacksideNewPageGivesASecondPageOnlyWithABackFile)
{
    const TestCard withBack = WriteStandardCard(dir, true, "bakBack\tmalBacksideNewPage\t");
    FillCardRecord(StandardRecord(withBack));
    ASSERT_TRUE(Print(withBack.front));
    EXPECT_EQ(PdfPageCount(pdf), 2);
    const QString text = RunTool("pdftotext", {pdf, "-"});
    const QStringList pages = text.split('\f');
    ASSERT_GE(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains("VANTIX"));
    EXPECT_FALSE(pages[0].contains("BACK SIDE"));
    EXPECT_TRUE(pages[1].contains("BACK SIDE"));

    // The same layout without its back file: one page.
    QFile::remove(withBack.back);
    TakeWrittenPdfFiles();
    ASSERT_TRUE(Print(withBack.front));
    EXPECT_EQ(PdfPageCount(Written()), 1);
}

TEST_F(PdfOutput, BackWithoutBacksideNewPageIsNotPrinted)
{
    const TestCard card = WriteStandardCard(dir, true, "bakBack\t");
    FillCardRecord(StandardRecord(card));
    ASSERT_TRUE(Print(card.front));
    EXPECT_EQ(PdfPageCount(pdf), 1);
    EXPECT_FALSE(RunTool("pdftotext", {pdf, "-"}).contains("BACK SIDE"));
}

TEST_F(PdfOutput, PageHasTheLayoutSizeOrTheMouldSize)
{
    const TestCard card = WriteStandardCard(dir, false);
    FillCardRecord(StandardRecord(card));
    ASSERT_TRUE(Print(card.front));
    // 86 x 54 mm = 243.78 x 153.07 points, rounded.
    EXPECT_TRUE(RunTool("pdfinfo", {pdf}).contains("244 x 153 pts"))
        << RunTool("pdfinfo", {pdf}).toStdString();

    WriteLayout(dir, "Sheet.kvm", {"typcsz\twid210\thei297\t", "typcrd\ttop10\tlft10\twid86\thei54\t"});
    const QString moulded = WriteLayout(dir, "moulded.kvb", StandardFrontRecords("malSheet\t"));
    double width = 0;
    double height = 0;
    ASSERT_TRUE(GetLayoutPageSize(moulded, width, height));
    EXPECT_EQ(width, 210);
    EXPECT_EQ(height, 297);
    TakeWrittenPdfFiles();
    ASSERT_TRUE(Print(moulded));
    EXPECT_TRUE(RunTool("pdfinfo", {Written()}).contains("595 x 842 pts"));
}

// A page size no PDF can have (1e28 mm was converted without a defined
// result) leaves the writer's own page; the largest PDF page still counts.
TEST_F(PdfOutput, APageSizeBeyondWhatAPdfHoldsKeepsTheWritersPage)
{
    struct Case
    {
        const char *width, *height, *points;
    };
    const Case cases[] = {
        {"4,94488e28", "54", nullptr},
        {"1e300", "1e300", nullptr},
        {"5080,1", "54", nullptr},    // 14,403 points
        {"5080", "5080", "14400 x 14400 pts"}, // the largest PDF page
        {"86", "54", "244 x 153 pts"},
    };
    for (const Case &c : cases) {
        const QString layout = WriteLayout(dir, "size.kvb",
                                           {QString("typcsz\twid%1\thei%2\t").arg(c.width, c.height),
                                            "typshp\ttop1\tlft1\twid10\thei10\tknd0\tbcl0\tpcl0\t"});
        TakeWrittenPdfFiles();
        ASSERT_TRUE(Print(layout)) << c.width;
        const QString info = RunTool("pdfinfo", {Written()});
        if (c.points)
            EXPECT_TRUE(info.contains(c.points)) << c.width << ": " << info.toStdString();
        else
            EXPECT_TRUE(info.contains("Pages:")) << c.width << ": " << info.toStdString();
    }
}

TEST_F(PdfOutput, TrackTextIsTextInThePdf)
{
    WriteLayout(dir, "tracks.kvb",
                {"typcsz\twid86\thei54\tmt1!!special:ft\"B\"!kd\"Number\"!ft\"^NAME\"!\tmt3!!special:"
                 "kd\"Number\"!\t"});
    layout::ClearFieldTable();
    layout::AddFieldValue("Number", "4711");
    Engine().prefixList = QStringList{"%", ";", ";", "?"};
    ASSERT_TRUE(Print(dir.filePath("tracks.kvb")));
    Engine().prefixList.clear();
    const QString text = RunTool("pdftotext", {"-layout", pdf, "-"});
    EXPECT_TRUE(text.contains("%B4711^NAME?")) << text.toStdString();
    EXPECT_TRUE(text.contains(";4711?")) << text.toStdString();
    // The second track is empty: two lines, the first above the other.
    EXPECT_LT(text.indexOf("%B4711"), text.indexOf(";4711?"));
}

TEST_F(PdfOutput, FailedSaveIsReported)
{
    const TestCard card = WriteStandardCard(dir, false);
    ASSERT_TRUE(QDir(dir.path()).mkpath("going/folder"));
    PdfSettings() = SetPropValue("Filename", dir.filePath("going/folder/out.pdf"), QString());
    ScriptedMessages messages;
    TakeWrittenPdfFiles();
    ASSERT_TRUE(StartPdfDocument(card.front));
    ASSERT_TRUE(QDir(dir.filePath("going")).removeRecursively());
    EXPECT_FALSE(FinishPdfDocument(true));
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_TRUE(messages.lastText().contains("going/folder/out.pdf"));
    EXPECT_TRUE(TakeWrittenPdfFiles().isEmpty());
}

// The folder of the last file removed: the next job asks for its file as
// the first job does, rather than failing every job until a restart.
TEST_F(PdfOutput, AFileWhoseFolderHasGoneIsAskedForAnew)
{
    const TestCard card = WriteStandardCard(dir, false);
    FillCardRecord(StandardRecord(card));
    FormatSettings settings = CurrentFormat();
    ScopedFormat clock(settings, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    const struct
    {
        const char *remembered;
        bool asked;
    } cases[] = {{"gone/a.pdf", true}, {"gone/deeper/a.pdf", true}, {"here/a.pdf", false}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.remembered);
        ASSERT_TRUE(QDir(dir.path()).mkpath("here"));
        PdfSettings() = SetPropValue("Filename", dir.filePath(k.remembered), QString());
        proposals.clear();
        folders.clear();
        chosen = dir.filePath("chosen.pdf");
        QFile::remove(chosen);
        ScriptedMessages messages;
        TakeWrittenPdfFiles();
        ASSERT_TRUE(Print(card.front)) << messages.lastText().toStdString();
        EXPECT_TRUE(messages.shown().empty()) << messages.lastText().toStdString();
        if (k.asked) {
            EXPECT_EQ(proposals, QStringList{"20240305 140709.pdf"});
            EXPECT_EQ(folders, QStringList{GetAppFolder()});
            EXPECT_EQ(TakeWrittenPdfFiles(), QStringList{chosen});
            // Kept for the jobs after it.
            EXPECT_EQ(GetPropValue("Filename", PdfSettings()), chosen);
        } else {
            EXPECT_TRUE(proposals.isEmpty());
            EXPECT_EQ(TakeWrittenPdfFiles(), QStringList{dir.filePath(k.remembered)});
        }
    }
}

// "Avbryt" in the file dialog of a run ends the run: no later job asks.
TEST_F(PdfOutput, ACancelledFileDialogEndsTheRunAndTheNextRunAsksAgain)
{
    const TestCard card = WriteStandardCard(dir, false);
    FillCardRecord(StandardRecord(card));
    PdfSettings().clear();
    {
        PdfRun run;
        for (int job = 0; job < 4; ++job)
            EXPECT_FALSE(Print(card.front)) << job;
        EXPECT_TRUE(PdfRunStopped());
        EXPECT_EQ(proposals.size(), 1);
        EXPECT_TRUE(run.end());
    }
    EXPECT_FALSE(PdfRunStopped());
    chosen = pdf;
    {
        PdfRun run;
        for (int job = 0; job < 2; ++job)
            EXPECT_TRUE(Print(card.front)) << job;
        EXPECT_TRUE(run.end());
    }
    EXPECT_EQ(proposals.size(), 2);
    EXPECT_EQ(PdfPageCount(pdf), 2);
}

// A run's end says whether its file was written: the caller marks its
// cards printed only then. When it could not be, the message says that
// the cards stay as they were.
TEST_F(PdfOutput, ARunsEndSaysWhetherItsFileWasWritten)
{
    const TestCard card = WriteStandardCard(dir, false);
    FillCardRecord(StandardRecord(card));
    for (const bool folderStays : {true, false}) {
        SCOPED_TRACE(folderStays ? "written" : "folder gone");
        const QString folder = folderStays ? "run" : "gone";
        ASSERT_TRUE(QDir(dir.path()).mkpath(folder));
        PdfSettings() = SetPropValue("Filename", dir.filePath(folder + "/cards.pdf"), QString());
        ScriptedMessages messages;
        bool written = false;
        {
            PdfRun run;
            for (int job = 0; job < 2; ++job)
                ASSERT_TRUE(Print(card.front));
            EXPECT_EQ(PdfRunJobs(), 2);
            if (!folderStays) {
                ASSERT_TRUE(QDir(dir.filePath(folder)).removeRecursively());
            }
            written = run.end();
        }
        EXPECT_EQ(written, folderStays);
        if (folderStays) {
            EXPECT_EQ(PdfPageCount(dir.filePath("run/cards.pdf")), 2);
            EXPECT_TRUE(messages.shown().empty()) << messages.lastText().toStdString();
        } else {
            ASSERT_EQ(messages.shown().size(), 1u);
            EXPECT_TRUE(messages.lastText().contains("gone/cards.pdf")) << messages.lastText().toStdString();
            EXPECT_TRUE(messages.lastText().contains("Inget av korten är markerat som utskrivet"))
                << messages.lastText().toStdString();
        }
        TakeWrittenPdfFiles();
    }
}

// A file that could not be written (a full disk) is not the next job's:
// that job asks for its file as the first one does, starting in the folder
// that failed, and writes the file chosen; the job after it asks nothing
// and writes a new file beside it.
TEST_F(PdfOutput, AFileThatCouldNotBeWrittenIsAskedForAnewInItsFolder)
{
    const QString full = dir.filePath("full");
    test::FullFolder disk(full);
    if (!disk.problem().isEmpty())
        GTEST_SKIP() << "no full disk to write on: " << disk.problem().toStdString();
    const TestCard card = WriteStandardCard(dir, false);
    FillCardRecord(StandardRecord(card));
    FormatSettings settings = CurrentFormat();
    ScopedFormat clock(settings, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    for (const bool inRun : {false, true}) {
        SCOPED_TRACE(inRun ? "a run of two cards" : "one card");
        const QString elsewhere = inRun ? "run" : "job";
        ASSERT_TRUE(QDir(dir.path()).mkpath(elsewhere));
        PdfSettings() = SetPropValue("Filename", QDir(full).filePath("out.pdf"), QString());
        proposals.clear();
        folders.clear();
        ScriptedMessages messages;
        TakeWrittenPdfFiles();
        if (inRun) {
            PdfRun run;
            for (int job = 0; job < 2; ++job)
                EXPECT_TRUE(Print(card.front)) << job;
            EXPECT_FALSE(run.end());
        } else {
            EXPECT_FALSE(Print(card.front));
        }
        ASSERT_EQ(messages.shown().size(), 1u);
        EXPECT_TRUE(messages.lastText().contains("kunde inte sparas")) << messages.lastText().toStdString();
        EXPECT_TRUE(proposals.isEmpty());

        chosen = dir.filePath(elsewhere + "/chosen.pdf");
        ASSERT_TRUE(Print(card.front)) << messages.lastText().toStdString();
        EXPECT_EQ(proposals, QStringList{"20240305 140709.pdf"});
        EXPECT_EQ(folders, QStringList{full});
        EXPECT_EQ(TakeWrittenPdfFiles(), QStringList{chosen});
        EXPECT_EQ(PdfPageCount(chosen), 1);

        ASSERT_TRUE(Print(card.front));
        EXPECT_EQ(proposals.size(), 1) << "asked once";
        EXPECT_EQ(TakeWrittenPdfFiles(), QStringList{dir.filePath(elsewhere + "/20240305 140709.pdf")});
        EXPECT_EQ(messages.shown().size(), 1u) << messages.lastText().toStdString();
        EXPECT_EQ(QDir(full).entryList(QDir::Files | QDir::Hidden), QStringList{".filler"});
    }
}

// A run whose file cannot be written (a full disk) draws no card after the
// one whose page met the failed write: its later jobs draw nothing and
// say nothing, and its end says once that the file could not be saved.
TEST_F(PdfOutput, ARunStopsDrawingAtItsFirstFailedWrite)
{
    const QString full = dir.filePath("full");
    test::FullFolder disk(full);
    if (!disk.problem().isEmpty())
        GTEST_SKIP() << "no full disk to write on: " << disk.problem().toStdString();
    const QString layout =
        WriteLayout(dir, "photo.kvb", {"typcsz\twid86\thei54\t", "typpho\ttop2\tlft2\twid35\thei45\tknd\t"});
    constexpr int kCards = 30;
    // What a card adds to the file, in a folder with room.
    ASSERT_TRUE(QDir(dir.path()).mkpath("room"));
    const QString roomy = dir.filePath("room/cards.pdf");
    PdfSettings() = SetPropValue("Filename", roomy, QString());
    {
        PdfRun run;
        for (int card = 0; card < kCards; ++card) {
            Engine().photo = NoisePhoto(card);
            ASSERT_TRUE(Print(layout)) << card;
        }
        ASSERT_TRUE(run.end());
    }
    const qint64 perCard = QFileInfo(roomy).size() / kCards;
    // The first write goes out when the cards fill the write buffer.
    const int beforeFirstWrite = int(kPdfWriteBuffer / perCard);
    ASSERT_LT(beforeFirstWrite + 2, kCards) << perCard;

    PdfSettings() = SetPropValue("Filename", QDir(full).filePath("cards.pdf"), QString());
    ScriptedMessages messages;
    int drawn = 0;
    {
        PdfRun run;
        for (int card = 0; card < kCards && !PdfRunStopped(); ++card) {
            Engine().photo = NoisePhoto(card);
            if (Print(layout))
                ++drawn;
        }
        EXPECT_TRUE(PdfRunStopped());
        EXPECT_FALSE(Print(layout)) << "a later job draws nothing";
        EXPECT_TRUE(messages.shown().empty()) << messages.lastText().toStdString();
        EXPECT_FALSE(run.end());
    }
    EXPECT_GE(drawn, 1);
    EXPECT_LE(drawn, beforeFirstWrite + 2) << perCard << " bytes a card";
    ASSERT_EQ(messages.shown().size(), 1u) << messages.lastText().toStdString();
    EXPECT_TRUE(messages.lastText().contains("full/cards.pdf")) << messages.lastText().toStdString();
    EXPECT_TRUE(messages.lastText().contains("Inget av korten är markerat som utskrivet"));
    EXPECT_EQ(QDir(full).entryList(QDir::Files | QDir::Hidden), QStringList{".filler"});
    FreePhotoImages();
}

// A run's document goes to a hidden file of the chosen file's folder while
// its cards are drawn, not into memory, and takes its name once written.
TEST_F(PdfOutput, ARunsDocumentGoesToAFileOfItsFolderAsItIsDrawn)
{
    const QString layout =
        WriteLayout(dir, "photo.kvb", {"typcsz\twid86\thei54\t", "typpho\ttop2\tlft2\twid35\thei45\tknd\t"});
    ASSERT_TRUE(QDir(dir.path()).mkpath("run"));
    const QString folder = dir.filePath("run");
    const QString pdf = dir.filePath("run/cards.pdf");
    PdfSettings() = SetPropValue("Filename", pdf, QString());
    constexpr int kCards = 32;
    qint64 onDisk = 0;
    {
        PdfRun run;
        for (int card = 0; card < kCards; ++card) {
            Engine().photo = NoisePhoto(card);
            ASSERT_TRUE(Print(layout)) << card;
            // No file of the chosen name yet, nor any other visible one: only
            // the writer's hidden file.
            const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden);
            EXPECT_TRUE(entries.size() == 1 && entries.front().startsWith(".~cards.pdf."))
                << card << ": " << entries.join(", ").toStdString();
            const QMap<QString, qint64> open = OpenFilesIn(folder);
            ASSERT_EQ(open.size(), 1) << card;
            onDisk = open.first();
        }
        ASSERT_TRUE(run.end());
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"cards.pdf"});
    EXPECT_TRUE(OpenFilesIn(folder).isEmpty());
    EXPECT_EQ(PdfPageCount(pdf), kCards);
    // What was not yet in the file when the last card was drawn is no more
    // than the write buffer (and the document's closing part).
    EXPECT_GT(onDisk, 0);
    EXPECT_LT(QFileInfo(pdf).size() - onDisk, kPdfWriteBuffer + 64 * 1024) << onDisk;
}

// The save dialog of a run belongs to the run's progress window, which
// stays on top: the dialog stands above it and has the keyboard, so the
// name the user types is the file written.
TEST_F(PdfOutput, TheSaveDialogOfARunStandsAboveItsProgressWindowAndTakesTheTypedName)
{
    const TestCard card = WriteStandardCard(dir, false);
    FillCardRecord(StandardRecord(card));
    PdfSettings().clear();
    SetPdfFileChooser({});
    const QString typed = dir.filePath("typed.pdf");
    StartProgress("Skriver ut...", 3);
    AdvanceProgress();
    TdlgProgress *progress = dlgProgress();
    ASSERT_TRUE(progress && progress->isVisible());
    QWindow *stoodOn = nullptr;
    bool staysOnTop = false;
    QWidget *keys = nullptr;
    bool keysInDialog = false;
    bool completionShown = false;
    test::OnNextModal([&](QDialog *dialog) {
        ASSERT_TRUE(qobject_cast<QFileDialog *>(dialog));
        stoodOn = dialog->windowHandle() ? dialog->windowHandle()->transientParent() : nullptr;
        staysOnTop = dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        // The window system activates a shown window a moment later.
        QDeadlineTimer activation(2000);
        while (!activation.hasExpired() && !(QApplication::focusWidget() && QApplication::activeWindow() == dialog))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        keys = QApplication::focusWidget();
        keysInDialog = keys && keys->window() == dialog;
        // Typed through the window system, as a keyboard types: once the
        // name's completion list shows, the keys go to it.
        QWindow *window = dialog->windowHandle();
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : typed) {
            QTest::keyClick(window, c.toLatin1());
            QCoreApplication::processEvents();
            if (c == QLatin1Char('/') && !completionShown) {
                QDeadlineTimer listed(5000);
                while (!listed.hasExpired() && !QApplication::activePopupWidget())
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                completionShown = completionShown || QApplication::activePopupWidget();
            }
        }
        QTest::keyClick(window, Qt::Key_Return);
        if (dialog->isVisible())
            dialog->reject();
    });
    TakeWrittenPdfFiles();
    const bool printed = Print(card.front);
    CloseProgress();
    EXPECT_EQ(stoodOn, progress->windowHandle());
    EXPECT_TRUE(staysOnTop);
    EXPECT_TRUE(keysInDialog);
    EXPECT_TRUE(completionShown) << "the name's completion list, which takes the keys typed after it";
    ASSERT_TRUE(printed);
    EXPECT_EQ(TakeWrittenPdfFiles(), QStringList{typed});
    EXPECT_EQ(PdfPageCount(typed), 1);
}

TEST_F(PdfOutput, FirstPdfAsksForANameProposedFromTheClock)
{
    const TestCard card = WriteStandardCard(dir, false);
    PdfSettings().clear();
    FormatSettings settings = CurrentFormat();
    ScopedFormat clock(settings, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    // Cancelled: nothing is written.
    EXPECT_FALSE(Print(card.front));
    ASSERT_EQ(proposals.size(), 1);
    EXPECT_EQ(proposals[0], "20240305 140709.pdf");
    // A name without extension gets ".pdf".
    chosen = dir.filePath("cards");
    EXPECT_TRUE(Print(card.front));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("cards.pdf")));
    EXPECT_EQ(proposals.size(), 2);
    // A folder as the name asks again, starting in that folder.
    PdfSettings() = SetPropValue("Filename", dir.path(), QString());
    chosen.clear();
    EXPECT_FALSE(Print(card.front));
    EXPECT_EQ(folders.last(), dir.path());
}

TEST_F(PdfOutput, ManyCardsOnPagesOfOneDocument)
{
    const TestCard card = WriteStandardCard(dir, true, "bakBack\tmalBacksideNewPage\t");
    FillCardRecord(StandardRecord(card));
    ASSERT_TRUE(StartPdfDocument(card.front));
    SetCallerCanvas(PdfPainter(), PdfResolution());
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            PdfWriter()->newPage();
        ASSERT_TRUE(PrintCardJob(card.front, OutputPdfPage, 0, false, SidesFrontThenBack, false, 100, 0, 0));
    }
    SetCallerCanvas(nullptr, 0);
    ASSERT_TRUE(FinishPdfDocument(true));
    EXPECT_EQ(PdfPageCount(pdf), 6);
}

TEST_F(PdfOutput, ARunOfCardsOnOneCanvasShowsTheCallersProgressOnly)
{
    const TestCard card = WriteStandardCard(dir, true, "bakBack\tmalBacksideNewPage\t");
    FillCardRecord(StandardRecord(card));
    StartProgress("Utskrift", 3);
    TdlgProgress *run = dlgProgress();
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(StartPdfDocument(card.front));
    SetCallerCanvas(PdfPainter(), PdfResolution());
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            PdfWriter()->newPage();
        ASSERT_TRUE(PrintCardJob(card.front, OutputPdfPage, 0, false, SidesFrontThenBack, false, 100, 0, 0));
        // The job neither restarted, stepped nor closed the run's window.
        EXPECT_EQ(dlgProgress(), run);
        EXPECT_EQ(run->position(), i);
        EXPECT_EQ(run->windowTitle(), i == 0 ? QString("Utskrift") : QString("Utskrift (%1/3)").arg(i));
        StepProgress(QString("Kort %1").arg(i + 1));
    }
    SetCallerCanvas(nullptr, 0);
    ASSERT_TRUE(FinishPdfDocument(true));
    EXPECT_EQ(run->position(), 3);
    CloseProgress();
    EXPECT_EQ(PdfPageCount(pdf), 6);

    // A job with its own output counts its objects in the progress window,
    // the same one again rather than a new one, and closes it at its end.
    int shown = 0;
    ShowCounter counter(run, shown);
    ASSERT_TRUE(Print(card.front));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(dlgProgress(), nullptr);
    EXPECT_FALSE(run->isVisible());
}

// Later jobs never write over an earlier file: each writes a new file of
// the same folder named by the clock, numbered when that name is taken.
TEST_F(PdfOutput, ALaterJobWritesANewFileBesideTheEarlierOnes)
{
    const TestCard card = WriteStandardCard(dir, false);
    FillCardRecord(StandardRecord(card));
    FormatSettings settings = CurrentFormat();
    ScopedFormat clock(settings, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    dir.write("20240305 140709 (2).pdf", "someone else's");
    TakeWrittenPdfFiles();
    for (int job = 0; job < 3; ++job)
        ASSERT_TRUE(Print(card.front)) << job;
    EXPECT_EQ(TakeWrittenPdfFiles(), (QStringList{pdf, dir.filePath("20240305 140709.pdf"),
                                                  dir.filePath("20240305 140709 (3).pdf")}));
    EXPECT_TRUE(proposals.isEmpty()) << "no question";
    EXPECT_EQ(dir.read("20240305 140709 (2).pdf"), "someone else's");
    for (const QString &file : {pdf, dir.filePath("20240305 140709.pdf")})
        EXPECT_EQ(PdfPageCount(file), 1) << file.toStdString();
    EXPECT_EQ(GetPropValue("Filename", PdfSettings()), dir.filePath("20240305 140709 (3).pdf"));
}

TEST_F(PdfOutput, TheFileGetsTheUsualPermissionsOfANewFile)
{
    const TestCard card = WriteStandardCard(dir, false);
    FillCardRecord(StandardRecord(card));
    const mode_t previous = ::umask(022);
    const bool printed = Print(card.front);
    ::umask(previous);
    ASSERT_TRUE(printed);
    EXPECT_EQ(QFileInfo(pdf).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

TEST_F(PdfOutput, AFileThatAppearsDuringTheJobIsKeptAndOnlyTheDialogsChoiceIsReplaced)
{
    const TestCard card = WriteStandardCard(dir, false);
    FillCardRecord(StandardRecord(card));
    ASSERT_TRUE(StartPdfDocument(card.front));
    dir.write("out.pdf", "meanwhile");
    TakeWrittenPdfFiles();
    ASSERT_TRUE(FinishPdfDocument(true));
    EXPECT_EQ(dir.read("out.pdf"), "meanwhile");
    EXPECT_EQ(TakeWrittenPdfFiles(), QStringList{dir.filePath("out (2).pdf")});
    EXPECT_EQ(PdfPageCount(dir.filePath("out (2).pdf")), 1);

    // A name chosen in the save dialog, which asked before replacing it.
    PdfSettings().clear();
    chosen = pdf;
    ASSERT_TRUE(Print(card.front));
    EXPECT_EQ(PdfPageCount(pdf), 1);
    EXPECT_EQ(TakeWrittenPdfFiles(), QStringList{pdf});
    // No temporary file stays behind.
    const QStringList temporary = QDir(dir.path()).entryList({".*"}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(temporary.isEmpty()) << temporary.join(", ").toStdString();
}

TEST_F(PdfOutput, TheJobsOfARunMakeOneDocumentWrittenWhenTheRunEnds)
{
    const TestCard card = WriteStandardCard(dir, true, "bakBack\tmalBacksideNewPage\t");
    FillCardRecord(StandardRecord(card));
    TakeWrittenPdfFiles();
    {
        PdfRun run;
        for (int job = 0; job < 3; ++job)
            ASSERT_TRUE(Print(card.front)) << job;
        EXPECT_FALSE(QFileInfo::exists(pdf));
        EXPECT_TRUE(TakeWrittenPdfFiles().isEmpty());
        ASSERT_TRUE(run.end());
    }
    EXPECT_EQ(TakeWrittenPdfFiles(), QStringList{pdf});
    EXPECT_EQ(PdfPageCount(pdf), 6);
    const QStringList pages = RunTool("pdftotext", {pdf, "-"}).split('\f');
    ASSERT_GE(pages.size(), 6);
    for (int page = 0; page < 6; ++page)
        EXPECT_EQ(pages[page].contains("BACK SIDE"), page % 2 == 1) << page;

    // A run whose jobs all failed or printed nothing writes no file.
    {
        PdfRun run;
        EXPECT_TRUE(run.end());
    }
    EXPECT_TRUE(TakeWrittenPdfFiles().isEmpty());
}

} // namespace
} // namespace vantix::printing
