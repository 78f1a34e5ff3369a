/*
 * Runs list, label and card jobs against a table of refusal causes. For each run it checks how
 * many messages were shown and whether the result reports that the user was told why. Each case
 * rewrites the job's layout file and sets or clears the PDF file name. It may also hold an
 * EngineJob open for the run, then runs the job on the PDF printer through the fixture's run
 * method. After every run no PDF may exist and the engine must not be busy. The fixture swaps in a
 * PDF file chooser that returns chosen, and puts back an empty one on teardown.
 */
#include "foundation/messages/message_sink.h"
#include "foundation/text/property_string.h"
#include "layout/fields/field_table.h"
#include "printing/card_printing/card_job.h"
#include "printing/engine/print_engine.h"
#include "printing/lists_and_labels/label_job.h"
#include "printing/lists_and_labels/list_job.h"
#include "printing/printers/pdf_output.h"
#include "printing/printers/printer_selection.h"
#include "tests/common/unreadable_file.h"
#include "tests/printing/card_fixture.h"
#include "tests/printing/label_fixture.h"
#include "tests/printing/list_fixture.h"

#include <QFile>
#include <gtest/gtest.h>

#include <optional>

// A list, label or card job that refuses says through its result whether it
// told the user why, whatever else it showed before: the report that asked
// for it says its own text only when the job told nothing.
namespace vantix::printing {
namespace {

using namespace vantix::printing::testing;

enum class RefusedJob { List, Labels, Card };

// Gives the job's name for the SCOPED_TRACE text; the trailing return covers a value outside the
// three cases.
const char *RefusedJobName(RefusedJob job)
{
    switch (job) {
    case RefusedJob::List:
        return "list";
    case RefusedJob::Labels:
        return "labels";
    case RefusedJob::Card:
        return "card";
    }
    return "";
}

// A logo whose file is gone (the job warns and draws on) and a barcode
// that cannot encode its value (the job refuses), in that order.
const QString kLostLogo = QStringLiteral("typfim\ttop12\tlft7\twid10\thei10\tdat/no/such/logo.png\t");
// The barcode draws the Namn field, which SetUp fills and the list run sets again.
const QString kRefusedBarcode = QStringLiteral("typbam\ttop24\tlft7\twid50\thei8\tbtpCode128\tdatNamn[DB]\t");

// Builds the layout lines in this order: a size header for the kind, then the optional logo and
// barcode, then the drawing object. The logo comes before the barcode so its warning is shown
// before the refusal.
QStringList RefusedJobLayout(RefusedJob job, bool warnThenRefuse)
{
    QStringList lines;
    switch (job) {
    case RefusedJob::List:
        lines << QStringLiteral("typcsz\twid210\thei297\t");
        break;
    case RefusedJob::Labels:
        lines << QStringLiteral("typcsz\twid210\thei297\tetk3\tetr8\teml5\temt10\temr5\temb10\t");
        break;
    case RefusedJob::Card:
        lines << QStringLiteral("typcsz\twid86\thei54\t");
        break;
    }
    if (warnThenRefuse)
        lines << kLostLogo << kRefusedBarcode;
    // Only list layouts get a list object; label and card layouts draw Namn in a text field.
    if (job == RefusedJob::List)
        lines << QStringLiteral("typlob\ttop40\tlft20\twid170\thei200\tfnmDejaVu Sans\tfsp10\tfst0\t"
                                "psz0,25\tron1\tcon1\tbcl16777215\tpcl0\tcol0\t");
    else
        lines << QStringLiteral("typdtx\ttop5\tlft40\twid20\thei5\tfnmDejaVu Sans\tfsz3\tdatNamn[DB]\t");
    return lines;
}

class JobFailureTold : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FreeLayoutCache();
        layout::ClearFieldTable();
        layout::SetFieldValue(QStringLiteral("Namn"), QStringLiteral("Übersicht"));
        SelectPrinterByName(QLatin1String(kPdfPrinterName));
        // The chooser returns chosen on every call; nothing here sets it, so any dialog the job
        // opens reads as cancelled.
        SetPdfFileChooser([this](const QString &, const QString &) { return chosen; });
    }
    void TearDown() override
    {
        // The replacement does not capture this, because the fixture is destroyed after TearDown.
        SetPdfFileChooser([](const QString &, const QString &) { return QString(); });
        PdfSettings().clear();
        SelectPrinterByName({});
        FreeLayoutCache();
        layout::ClearFieldTable();
    }

    // The job run to its end or its refusal on the PDF printer, the output
    // kind given: whether it printed, and whether it says it told why not.
    std::pair<bool, bool> run(RefusedJob job, const QString &layoutFile, int outputKind = OutputPrinter)
    {
        bool told = false;
        switch (job) {
        case RefusedJob::List: {
            ListPrintJob list;
            ListPrintSettings settings;
            settings.outputKind = outputKind;
            settings.rowCount = 1;
            bool ok = list.start(layoutFile, settings);
            if (ok) {
                SetNameAmountColumns(list);
                FillRow(1);
                // FillRow clears the field table, so Namn must be set again or the barcode and
                // text would read it as empty.
                layout::SetFieldValue(QStringLiteral("Namn"), QStringLiteral("Übersicht"));
                // printRow runs only if start succeeded, and end only if printRow did; a refusal
                // at any step leaves ok false.
                ok = list.printRow() && list.end();
            }
            // failureTold is counted only after a failure, so a list that printed reports told as
            // false.
            return {ok, !ok && list.failureTold()};
        }
        case RefusedJob::Labels: {
            LabelFeed feed(1);
            // Label and card jobs report told through the out pointer, not through a member.
            const bool ok = PrintLabelSheet(layoutFile, outputKind, 0, feed.callback(), 0, 0, &told);
            return {ok, told};
        }
        case RefusedJob::Card: {
            const bool ok = PrintCardLayout(layoutFile, outputKind, 0, false, 100, 0, 0, &told);
            return {ok, told};
        }
        }
        return {false, false};
    }

    test::TempDir dir;
    QString chosen; // the PDF file dialog's answer: "" cancels
};

// What each job shows of a refusal: how many messages (the last of them
// the refusal's own), and whether its result says it told the user.
struct RefusalShown
{
    // Counts every message shown during the run, warnings included.
    int messages;
    bool told;
};

struct Refusal
{
    const char *cause;
    // Sound writes the layout whole; each other value picks one way the loop below damages or
    // leaves out the file.
    enum Layout { Sound, Gone, Cut, Unreadable, SizesNoNumbers, WarnThenRefuse } layout = Sound;
    bool engineBusy = false;
    bool dialogCancelled = false;
    // 99 is an output kind that none of the jobs accepts.
    int outputKind = OutputPrinter;
    RefusalShown list, labels, card;
};

TEST_F(JobFailureTold, ARefusedJobSaysWhetherItToldTheUserWhateverItShowedBefore)
{
    // Expectations are kept per job kind because the kinds react differently to the same cause, as
    // the Gone and WarnThenRefuse rows show.
    const Refusal refusals[] = {
        // The label job refuses a missing sheet without a word.
        {.cause = "a layout that is gone",
         .layout = Refusal::Gone,
         .list = {1, true},
         .labels = {0, false},
         .card = {1, true}},
        {.cause = "a layout cut short",
         .layout = Refusal::Cut,
         .list = {1, true},
         .labels = {1, true},
         .card = {1, true}},
        {.cause = "a layout whose read fails",
         .layout = Refusal::Unreadable,
         .list = {1, true},
         .labels = {1, true},
         .card = {1, true}},
        {.cause = "a layout whose sizes are no numbers",
         .layout = Refusal::SizesNoNumbers,
         .list = {1, true},
         .labels = {1, true},
         .card = {1, true}},
        {.cause = "another print job running",
         .engineBusy = true,
         .list = {1, true},
         .labels = {1, true},
         .card = {1, true}},
        // The card job checks its barcodes before it draws anything.
        {.cause = "a lost logo, then a barcode that cannot be drawn",
         .layout = Refusal::WarnThenRefuse,
         .list = {2, true},
         .labels = {2, true},
         .card = {1, true}},
        {.cause = "a cancelled PDF file dialog",
         .dialogCancelled = true,
         .list = {0, false},
         .labels = {0, false},
         .card = {0, false}},
        {.cause = "an output kind without a target",
         .outputKind = 99,
         .list = {0, false},
         .labels = {0, false},
         .card = {0, false}},
    };
    // Every cause runs against every kind: eight causes times three kinds gives 24 runs in one
    // test.
    for (const Refusal &refusal : refusals) {
        for (const RefusedJob job : {RefusedJob::List, RefusedJob::Labels, RefusedJob::Card}) {
            SCOPED_TRACE(std::string(refusal.cause) + ", " + RefusedJobName(job));
            const RefusalShown expected = job == RefusedJob::List     ? refusal.list
                                          : job == RefusedJob::Labels ? refusal.labels
                                                                      : refusal.card;
            // Each kind gets its own file extension: kvl for lists, kve for labels, kvb for cards.
            const QString name =
                QStringLiteral("layout.") + (job == RefusedJob::List     ? QStringLiteral("kvl")
                                             : job == RefusedJob::Labels ? QStringLiteral("kve")
                                                                         : QStringLiteral("kvb"));
            const QString layoutFile = dir.filePath(name);
            // Removing first stops a file left by the previous case from standing in for a Gone
            // layout.
            QFile::remove(layoutFile);
            if (refusal.layout != Refusal::Gone) {
                WriteLayout(dir, name, RefusedJobLayout(job, refusal.layout == Refusal::WarnThenRefuse));
                if (refusal.layout == Refusal::Cut)
                    dir.write(name, dir.read(name).chopped(2));
                if (refusal.layout == Refusal::SizesNoNumbers)
                    dir.write(name, test::LayoutWithBrokenSizeHeader(dir.read(name)));
                if (refusal.layout == Refusal::Unreadable) {
                    // If MakeUnreadable gives a reason, GTEST_SKIP ends the whole test, not just
                    // this case.
                    if (const QString why = test::MakeUnreadable(layoutFile); !why.isEmpty())
                        GTEST_SKIP() << why.toStdString();
                }
            }
            const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
            // An empty PdfSettings leaves no file name, so the job turns to the chooser, which
            // cancels; otherwise the Filename points at out.pdf.
            PdfSettings() = refusal.dialogCancelled ? QString() : SetPropValue("Filename", pdf, QString());
            // The same file name is rewritten with new content in each case, so the cache is freed
            // before every run.
            FreeLayoutCache();
            ScriptedMessages messages;
            std::pair<bool, bool> outcome;
            {
                std::optional<EngineJob> otherJob;
                if (refusal.engineBusy)
                    otherJob.emplace();
                outcome = run(job, layoutFile, refusal.outputKind);
            }
            // Taking the cancel flag after each run keeps one case's cancelled dialog from being
            // seen by the next.
            TakePdfFileChoiceCancelled();
            EXPECT_FALSE(outcome.first);
            EXPECT_EQ(outcome.second, expected.told);
            QStringList said;
            for (const MessageRequest &m : messages.shown())
                said << m.text;
            EXPECT_EQ(int(said.size()), expected.messages) << said.join(QStringLiteral(" | ")).toStdString();
            // For warn-then-refuse, the refusal, which names the Namn value, must come last; when
            // two messages were shown, the missing logo's path must come first.
            if (refusal.layout == Refusal::WarnThenRefuse && !said.isEmpty()) {
                EXPECT_TRUE(said.last().contains(QStringLiteral("Übersicht"))) << "the refusal is said last";
                if (said.size() > 1) {
                    EXPECT_TRUE(said.first().contains(QStringLiteral("/no/such/logo.png")))
                        << "the warning first";
                }
            }
            // No case may leave out.pdf behind, including cases that got as far as a file name.
            EXPECT_FALSE(QFile::exists(pdf));
            EXPECT_FALSE(Engine().busy);
        }
    }
}

} // namespace
} // namespace vantix::printing
