/*
 * Runs a list print job row by row. start loads the layout and any page layout it names, then
 * opens a preview bitmap, a spooled printer or a PDF document, and works out how many rows fit on
 * a page. Each printRow breaks to a new page when the page is full, sets the page fields and draws
 * one row. end then finishes the target, or abort drops it. All per-job data lives in one State
 * owned by m_state: its presence means the job has a target, and resetting it ends the job. A list
 * layout draws its frame once per page and then table rows; any other layout is drawn whole for
 * each record, in columns and rows under its page layout.
 */
#include "printing/lists_and_labels/list_job.h"

#include "foundation/messages/message_boxes.h"
#include "foundation/graphics/preview_dialog.h"
#include "foundation/numbers/rounding.h"
#include "foundation/files/stored_path.h"
#include "layout/fields/field_table.h"
#include "layout/images/graphic.h"
#include "layout/records/layout_record.h"
#include "printing/card_printing/card_job.h"
#include "printing/layouts/layout_queries.h"
#include "printing/lists_and_labels/list_geometry.h"
#include "printing/printers/pdf_output.h"
#include "printing/printers/printer_info.h"
#include "printing/printers/printer_selection.h"
#include "printing/printers/printer_spool.h"

#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <optional>

namespace vantix::printing {
namespace {

// Read by LastListJobPrintedListLayout; set only when a job ends through end(), never by abort.
bool g_lastJobPrintedListLayout = false;

// Rounds half to even, so 2.5 gives 2 and 3.5 gives 4; used to turn millimetre products into
// device pixels.
int RoundListJob(double value)
{
    return int(RoundHalfEven(value));
}

// Shown with the error icon and a single OK button; callers then mark the failure as told.
void ShowMissingLayout(const QString &layoutFile)
{
    ShowMessageBoxCaption(QStringLiteral("Layout ") + layoutFile + QStringLiteral(" missing."),
                          QStringLiteral("Error"), MbIconError | MbSystemModal, MbOk);
}

// The preview's bitmap as the page shows it; offers the next page when the
// row count says more may follow. Returns the dialog's result.
int ShowPage(const QImage &bitmap, const DrawContext &context, bool offerNext)
{
    // Only the extent reached by drawn records is shown: extents of 600 by 900 show the canvas's
    // top-left 600 by 900 pixels.
    QImage page = bitmap.copy(0, 0, context.pageExtentX, context.pageExtentY);
    PrintEngine &engine = Engine();
    const int result = ShowPreviewDialog(page, engine.previewPrintAllowed, offerNext);
    // Kept on the engine so the choice to print from the preview can be seen later; false whenever
    // the preview may not print.
    engine.previewPrintChosen = engine.previewPrintAllowed && result == kPreviewPrint;
    return result;
}

} // namespace

// Created by start and moved into m_state only after every step succeeded, so a failed start
// leaves no job behind.
struct ListPrintJob::State
{
    // Holds the print engine for the job's life; when held() is false, another job has it and
    // start fails.
    std::optional<EngineJob> hold;
    // Keeps the layout scale at the settings' percentage until the state is destroyed.
    std::optional<layout::ScopedLayoutScale> scale;
    ListPrintSettings settings;
    int outputKind = OutputPreview;

    QString layoutFile;
    bool listStyle = false;
    QString objectLine;
    double pageLayoutHeightMm = 0;
    double recordHeightMm = 0;
    double recordWidthMm = 0;
    // For stacked layouts each row holds extraColumns + 1 records.
    int rowsPerPage = 1;
    StackedColumns across;

    // rowOnPage and column give where the next record goes; pageNumber starts at 1 and newPage
    // raises it.
    int rowOnPage = 0;
    int column = 0;
    int pageNumber = 1;
    QString pendingLayout; // taken at the next page

    // Declared before the painter: the painter ends first.
    std::unique_ptr<SpooledPrinter> printer;
    // The preview's canvas; filled white again between preview pages.
    QImage preview;
    QPainter ownPainter;
    DrawContext context;
    // After openTarget these are zero for the preview, and for a printer the settings' offsets
    // less the printer's unprintable margin.
    double offsetXMm = 0;
    double offsetYMm = 0;

    // Feeds the PageCount text: 10 rows with 2 extra columns give 30 records per page for a
    // stacked layout, and 10 for a list layout.
    int recordsPerPage() const { return listStyle ? rowsPerPage : rowsPerPage * (across.extraColumns + 1); }
};

ListPrintJob::ListPrintJob() = default;

ListPrintJob::~ListPrintJob()
{
    // A job that was started and not ended drops its output instead of finishing it.
    abort();
}

QString ListPrintJob::printListObjectLine() const
{
    return m_state ? m_state->objectLine : QString();
}

int ListPrintJob::pageNumber() const
{
    return m_state ? m_state->pageNumber : 0;
}

bool ListPrintJob::loadLayout(State &state, const QString &layoutFile)
{
    PrintEngine &engine = Engine();
    layout::LayoutLoad load = layout::LayoutLoad::Loaded;
    // Whether this load reloaded the layout is passed on to the page layout's load.
    const bool reloaded =
        LoadCachedLayout(layoutFile, engine.frontLines, engine.layoutCacheKey, false, true, &load);
    if (load != layout::LayoutLoad::Loaded) {
        TellLayoutNotLoaded(load, layoutFile);
        return false;
    }
    engine.layoutFileName = layoutFile;
    state.layoutFile = layoutFile;
    // The suffix alone decides the list style, compared without case, so "a.KVL" is a list layout
    // too.
    state.listStyle = QFileInfo(layoutFile).suffix().compare(QLatin1String("kvl"), Qt::CaseInsensitive) == 0;
    state.objectLine = FindListObjectLine(engine.frontLines);
    state.recordHeightMm = GetHeaderHeight(engine.frontLines);
    state.recordWidthMm = GetHeaderWidth(engine.frontLines);

    const QString mould = layout::GetLayoutValue(QStringLiteral("mal"), engine.frontLines.value(0));
    state.pageLayoutHeightMm = 0;
    if (!mould.isEmpty() && mould != QLatin1String("BacksideNewPage")) {
        const QString mouldFile =
            FindPathIgnoringCase(layout::GetFileFolder(layoutFile) + mould + QStringLiteral(".kvm"));
        if (QFileInfo(mouldFile).isFile()) {
            LoadCachedLayout(mouldFile, engine.pageLines, engine.pageCacheKey, reloaded, false, &load);
            state.pageLayoutHeightMm = GetHeaderHeight(engine.pageLines);
            // The list's page is its mould: without it the list is not printed.
            TellLayoutNotLoaded(load, mouldFile);
            return load == layout::LayoutLoad::Loaded;
        }
    }
    // Without a page layout the height stays 0, which also keeps drawRow from drawing one.
    engine.pageLines.clear();
    engine.pageCacheKey.clear();
    return true;
}

// Opens the output and fills the draw context's painter, resolution and offsets. On a false return
// the state is not yet in m_state, so start's local state takes whatever was opened with it.
bool ListPrintJob::openTarget(State &state, const QString &layoutFile)
{
    PrintEngine &engine = Engine();
    double dpiX = 0;
    double dpiY = 0;
    QPainter *painter = &state.ownPainter;
    state.offsetXMm = state.settings.offsetXMm;
    state.offsetYMm = state.settings.offsetYMm;
    switch (state.outputKind) {
    case OutputPreview:
        // The preview draws at the bitmap's own logical DPI and ignores the offsets, so records
        // start at the canvas corner.
        state.preview = layout::NewBitmap(1188, 1188);
        state.ownPainter.begin(&state.preview);
        dpiX = state.preview.logicalDpiX();
        dpiY = state.preview.logicalDpiY();
        state.offsetXMm = 0;
        state.offsetYMm = 0;
        break;
    case OutputPrinter: {
        state.printer = std::make_unique<SpooledPrinter>();
        if (!state.printer->open())
            return told();
        QPrinter &printer = state.printer->printer();
        // The orientation is known before the document begins, so nothing
        // is begun twice.
        printer.setPageOrientation(ListPageOrientation(state.settings.orientation, engine.frontLines.value(0),
                                                       engine.pageLines.value(0)));
        printer.setDocName(ApplicationTitle());
        if (!state.printer->begin(state.ownPainter))
            return told();
        // A printer has one resolution for both axes.
        dpiX = dpiY = printer.resolution();
        state.context.rasterPrinter = IsRasterPrinter(CapsOfPrinter(printer), printer.printerName());
        break;
    }
    case OutputPdfFile:
        if (!StartPdfDocument(layoutFile, &m_failureTold))
            return false;
        // This painter belongs to the PDF output, so ownPainter stays inactive for PDF jobs.
        painter = PdfPainter();
        dpiX = dpiY = PdfResolution();
        break;
    default:
        // An unknown output kind fails silently: failureTold stays false.
        return false;
    }
    state.context.outputKind = state.outputKind;
    state.context.painter = painter;
    state.context.prefixList = engine.prefixList;
    state.context.photo = &engine.photo;
    state.context.signature = &engine.signature;
    SetContextResolution(state.context, dpiX, dpiY);
    // Printer coordinates start at the printable area. Subtracting its physical offset places
    // records from the paper edge: a 50 px offset at 600 dpi (about 23.6 px/mm) moves them back
    // about 2.1 mm.
    if (state.printer) {
        const DeviceCaps caps = CapsOfPrinter(state.printer->printer());
        state.offsetXMm -= caps.physicalOffsetX / state.context.pixelsPerMmX;
        state.offsetYMm -= caps.physicalOffsetY / state.context.pixelsPerMmY;
    }
    return true;
}

// List layouts take their row count from the settings or the list object's rco and have no extra
// columns. Stacked layouts fit records under the page layout within the page height in pixels, and
// take their columns from the settings and the record width.
void ListPrintJob::computePaging(State &state)
{
    const DrawContext &context = state.context;
    if (state.listStyle) {
        state.rowsPerPage = ListStyleRowsPerPage(
            state.settings.rowsPerPage, layout::GetLayoutValue(QStringLiteral("rco"), state.objectLine));
        state.across = {};
        return;
    }
    // The preview's page height in pixels; a printer gives its vertRes capability instead and a
    // PDF its device height.
    int pageHeight = 1128;
    if (state.printer)
        pageHeight = CapsOfPrinter(state.printer->printer()).vertRes;
    else if (state.outputKind == OutputPdfFile && context.painter)
        pageHeight = context.painter->device()->height();
    state.rowsPerPage =
        StackedRowsPerPage(state.settings.rowsPerPage, pageHeight, state.settings.scalePercent,
                           RoundListJob(state.pageLayoutHeightMm * context.pixelsPerMmY),
                           RoundListJob(state.recordHeightMm * context.pixelsPerMmY));
    state.across = StackedColumnsFor(state.settings.columns, state.recordWidthMm);
}

bool ListPrintJob::start(const QString &layoutFile, const ListPrintSettings &settings)
{
    // Any earlier job is dropped first, and the flags are reset so they speak only of this start.
    abort();
    m_previewDone = false;
    m_failureTold = false;
    // An empty name fails silently, leaving failureTold false.
    if (layoutFile.isEmpty())
        return false;
    if (!QFileInfo(layoutFile).isFile()) {
        ShowMissingLayout(layoutFile);
        return told();
    }
    auto state = std::make_unique<State>();
    state->hold.emplace();
    if (!state->hold->held())
        return told();
    state->settings = settings;
    state->outputKind = settings.outputKind;
    // Choosing the PDF printer turns a printer job into a PDF file job.
    if (state->outputKind == OutputPrinter && PdfPrinterChosen())
        state->outputKind = OutputPdfFile;
    state->scale.emplace(settings.scalePercent);
    if (!loadLayout(*state, layoutFile))
        return told();
    // openTarget marks its own told failures, so nothing is marked here.
    if (!openTarget(*state, layoutFile))
        return false;
    computePaging(*state);
    // Only a fully started job becomes m_state; on every earlier return the local state and what
    // it opened are destroyed.
    m_state = std::move(state);
    return true;
}

// Resets the position, counts the page and advances the target. The preview shows the full page
// and stops unless next page is chosen, then sets m_previewDone. A pending layout is loaded only
// here, so one page never mixes layouts, and paging is recomputed for it.
bool ListPrintJob::newPage(State &state)
{
    state.rowOnPage = 0;
    state.column = 0;
    ++state.pageNumber;
    switch (state.outputKind) {
    case OutputPrinter:
        state.printer->printer().newPage();
        break;
    case OutputPdfFile:
        PdfWriter()->newPage();
        break;
    case OutputPreview: {
        // Next page is offered only when the caller gave a row count.
        const int result = ShowPage(state.preview, state.context, state.settings.rowCount >= 0);
        if (result != kPreviewNextPage) {
            m_previewDone = true;
            return false;
        }
        state.preview.fill(Qt::white);
        break;
    }
    default:
        break;
    }
    if (!state.pendingLayout.isEmpty() && state.pendingLayout != state.layoutFile) {
        if (!loadLayout(state, state.pendingLayout))
            return told();
        computePaging(state);
    }
    // Cleared even when it named the current layout, so it never carries into a later page.
    state.pendingLayout.clear();
    return true;
}

// A list layout draws, at page start, the layout and then the table frame (row -1), then the row
// at rowOnPage. A stacked layout draws the page layout at page start, then the record in its cell,
// filling columns across before moving down.
bool ListPrintJob::drawRow(State &state)
{
    PrintEngine &engine = Engine();
    DrawContext &context = state.context;
    const bool pageStart = state.rowOnPage == 0 && state.column == 0;
    if (state.listStyle) {
        if (pageStart) {
            if (!DrawCardSide(context, engine.frontLines, 0, false, state.offsetXMm, state.offsetYMm,
                              engine.imagesFirst))
                return false;
            if (!DrawListTable(context, state.objectLine, *this, -1, state.offsetXMm, state.offsetYMm))
                return false;
        }
        if (!DrawListTable(context, state.objectLine, *this, state.rowOnPage, state.offsetXMm, state.offsetYMm))
            return false;
        ++state.rowOnPage;
        return true;
    }
    if (pageStart && state.pageLayoutHeightMm > 0 &&
        !DrawCardSide(context, engine.pageLines, 0, false, state.offsetXMm, state.offsetYMm,
                      engine.imagesFirst))
        return false;
    // With offsets 5 mm, column 2, step 60 mm, page layout 20 mm, row 3 and records 30 mm high: x
    // = 5 + 120 = 125 and y = 5 + 20 + 90 = 115.
    const double x = state.offsetXMm + state.column * state.across.stepMm;
    const double y = state.offsetYMm + state.pageLayoutHeightMm + state.rowOnPage * state.recordHeightMm;
    if (!DrawCardSide(context, engine.frontLines, 0, false, x, y, engine.imagesFirst))
        return false;
    // The preview page reaches as far as the records drawn on it.
    context.pageExtentX = qMax(context.pageExtentX, RoundListJob((x + state.recordWidthMm) * context.pixelsPerMmX));
    context.pageExtentY = qMax(context.pageExtentY, RoundListJob((y + state.recordHeightMm) * context.pixelsPerMmY));
    // With extraColumns 2, columns 0, 1 and 2 are filled before rowOnPage moves on.
    if (++state.column > state.across.extraColumns) {
        state.column = 0;
        ++state.rowOnPage;
    }
    return true;
}

bool ListPrintJob::printRow(const QString &layoutFile)
{
    if (!m_state || m_previewDone)
        return false;
    State &state = *m_state;
    // Nothing drawn after a failed write of the PDF file reaches it: the
    // job ends here, and its end says once that the file was not saved.
    if (state.outputKind == OutputPdfFile && PdfWriteFailed()) {
        end();
        return false;
    }
    // A different layout is checked now but only loaded at the next page.
    if (!layoutFile.isEmpty() && layoutFile != state.layoutFile) {
        if (!QFileInfo(layoutFile).isFile()) {
            ShowMissingLayout(layoutFile);
            return told();
        }
        state.pendingLayout = layoutFile;
    }
    // A false newPage means the preview was closed or the next layout failed to load.
    if (state.rowOnPage >= state.rowsPerPage && !newPage(state))
        return false;
    // Set after the page break, so the page objects of a new page show its number.
    layout::SetFieldValue(
        QStringLiteral("PageCount"),
        ListPageCountText(state.settings.pageCount, state.settings.rowCount, state.recordsPerPage()));
    layout::SetFieldValue(
        QStringLiteral("PageNo"),
        QString::number(state.settings.pageNumber >= 0 ? state.settings.pageNumber : state.pageNumber));
    if (!drawRow(state)) {
        // fail aborts the job and shows the reason the drawing left in the context.
        fail(state.context.failure);
        return false;
    }
    return true;
}

// Finishes the target by kind; the preview shows its last page unless the user already closed it.
// The page extents are copied to the engine and the list style is recorded before the state is
// dropped.
bool ListPrintJob::end()
{
    if (!m_state)
        return false;
    State &state = *m_state;
    PrintEngine &engine = Engine();
    bool ok = true;
    switch (state.outputKind) {
    case OutputPrinter:
        ok = state.printer->finish(state.ownPainter);
        break;
    case OutputPreview:
        state.ownPainter.end();
        if (!m_previewDone) {
            // The last page offers no next page.
            ShowPage(state.preview, state.context, false);
            m_previewDone = true;
        }
        break;
    case OutputPdfFile:
        ok = FinishPdfDocument(true);
        break;
    default:
        break;
    }
    engine.pageExtentX = state.context.pageExtentX;
    engine.pageExtentY = state.context.pageExtentY;
    g_lastJobPrintedListLayout = state.listStyle;
    m_state.reset();
    // The printer and the PDF file say why they could not finish.
    return ok || told();
}

void ListPrintJob::abort()
{
    if (!m_state)
        return;
    State &state = *m_state;
    // The spool file goes with the state: nothing reaches the queue.
    if (state.ownPainter.isActive())
        state.ownPainter.end();
    // Passing false drops the PDF document instead of saving it.
    if (state.outputKind == OutputPdfFile)
        FinishPdfDocument(false);
    m_state.reset();
}

void ListPrintJob::fail(const QString &message)
{
    // The message may be the job's own (its context's failure): kept
    // before abort() frees the job's state.
    const QString text = message;
    abort();
    if (!text.isEmpty()) {
        ShowMessageBox(text, MbIconError, MbOk);
        // Marked told only when a message was actually shown.
        told();
    }
}

bool ListPrintJob::told()
{
    m_failureTold = true;
    return false;
}

bool LastListJobPrintedListLayout()
{
    return g_lastJobPrintedListLayout;
}

} // namespace vantix::printing
