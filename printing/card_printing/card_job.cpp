/*
 * Runs the card print job and draws card thumbnails. LoadSides reads a layout's front, the back
 * named by the front header's "bak" and the mould named by "mal", all through a file-keyed cache,
 * and both PrintCardJob and LoadCardSides use it. PrintCardJob picks its target by output kind
 * (printer spool, preview bitmap, PDF document or a painter the caller prepared) and preflights
 * the barcodes before a printer or PDF document begins. It then either draws the mould and places
 * fronts and backs at its "crd" records, or draws the front and, optionally, the back. The loaded
 * lines and cache keys are shared through Engine(); file statics hold the caller's canvas, the
 * preview shower and the left-out side set that a LeftOutSides holder enables.
 */
#include "printing/card_printing/card_job.h"

#include "foundation/files/stored_path.h"
#include "foundation/graphics/preview_dialog.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/numbers/number_format.h"
#include "foundation/numbers/rounding.h"
#include "foundation/progress/progress_dialog.h"
#include "layout/fields/field_table.h"
#include "layout/files/packed_layout_file.h"
#include "layout/images/graphic.h"
#include "layout/images/image_effects.h"
#include "layout/records/layout_record.h"
#include "printing/card_printing/card_print_definition.h"
#include "printing/engine/object_geometry.h"
#include "printing/engine/object_renderer.h"
#include "printing/layouts/layout_queries.h"
#include "printing/printers/pdf_output.h"
#include "printing/printers/printer_info.h"
#include "printing/printers/printer_selection.h"
#include "printing/printers/printer_spool.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>

namespace vantix::printing {
namespace {

using layout::GetLayoutValue;

// Set by SetCallerCanvas and read only for OutputPdfPage and OutputDatacardPage; with a null
// painter those jobs return false without telling anything, and a DPI of 0 or below falls back to
// the device's logical vertical DPI.
QPainter *g_callerPainter = nullptr;
double g_callerDpi = 0;

PreviewShower &Shower()
{
    // A function-local static, so the preview dialog is the default from the first use on, and
    // SetPreviewShower replaces it for every later preview job.
    static PreviewShower shower = [](QImage &bitmap, bool offerPrint, bool offerNext) {
        return ShowPreviewAskPrint(bitmap, offerPrint, offerNext);
    };
    return shower;
}

QString CardJobValue(const char *key, const QString &record)
{
    return GetLayoutValue(QString::fromLatin1(key), record);
}

double Mm(const char *key, const QString &record)
{
    // Only the parsed value is used, whatever else the parse reports.
    return layout::ParseLayoutNumber(CardJobValue(key, record)).value;
}

// Held within +-16,777,216 pixels (as object boxes are): a damaged side
// size (1e28 mm) converts with a defined result and makes no bitmap.
int Round(double v)
{
    // NaN is mapped to 0 before the clamp, because clamping a NaN would give no defined bound; a
    // finite 1e28 clamps to 16,777,216.
    if (std::isnan(v))
        return 0;
    return int(RoundHalfEven(std::clamp(v, -double(1 << 24), double(1 << 24))));
}

bool IsImageLine(const QString &line)
{
    const QString type = layout::RecordType(line);
    // These three record types go onto the separate image layer when a side is drawn images first.
    return type == QLatin1String("shp") || type == QLatin1String("fim") || type == QLatin1String("pho");
}

// Only image effects read back what lies under an object; other
// see-through objects blend on the device itself.
bool NeedsMirror(const QStringList &lines)
{
    // Returns at the first image or photo record that carries effects; "shp" records never ask for
    // a mirror here, even though IsImageLine counts them as images.
    for (const QString &line : lines) {
        const QString type = layout::RecordType(line);
        if ((type == QLatin1String("fim") || type == QLatin1String("pho")) &&
            layout::HasImageEffects(layout::LayoutRecordToProps(line)))
            return true;
    }
    return false;
}

bool In(int value, std::initializer_list<int> set)
{
    return std::find(set.begin(), set.end(), value) != set.end();
}

// Side and table files sit in the layout file's folder. The extension is appended to the bare name
// from the header, and the name is matched ignoring case.
QString SideFile(const QString &layoutFile, const QString &name, const char *extension)
{
    return FindPathIgnoringCase(layout::GetFileFolder(layoutFile) + name + QString::fromLatin1(extension));
}

bool IsPlaceholderBack(const QString &line)
{
    // A mould "crd" record is a back slot when its tpe is "b" or its bak is "1"; every other "crd"
    // record takes a front.
    return CardJobValue("tpe", line) == QLatin1String("b") || CardJobValue("bak", line) == QLatin1String("1");
}

void NewPage(QPainter &painter, QPrinter *printer, int outputKind)
{
    // The DataCard page callback comes first, then the printer. Otherwise only a paged device,
    // such as the PDF painter's, gets a new page; a plain bitmap gets none.
    PrintEngine &engine = Engine();
    if (outputKind == OutputDatacardPage && engine.datacardPageCallback) {
        engine.datacardPageCallback(1);
        return;
    }
    if (printer) {
        printer->newPage();
        return;
    }
    if (auto *paged = dynamic_cast<QPagedPaintDevice *>(painter.device()))
        paged->newPage();
}

// Draws every barcode of the sides onto a one-pixel bitmap: a value its
// painter refuses is found before a document begins, as a begun page of a
// run's PDF document cannot be taken back.
bool PreflightBarcodes(const DrawContext &context, const QList<const QStringList *> &sides, QString &failure)
{
    // Whatever lands on the one-pixel probe is thrown away; only whether DrawLayoutObject succeeds
    // counts.
    QImage probe(1, 1, QImage::Format_RGB32);
    QPainter painter(&probe);
    DrawContext check = context;
    check.painter = &painter;
    // No background, no progress steps, and the magnetic-track text marked as drawn, so the probe
    // touches nothing of the real job.
    check.background = nullptr;
    check.advanceProgress = false;
    check.magneticTextDrawn = true;
    for (const QStringList *lines : sides) {
        if (lines->isEmpty())
            continue;
        const double width = Mm("wid", lines->first());
        const double height = Mm("hei", lines->first());
        // Index 0 is the side's header, so objects start at 1. Rotation and offsets are 0 because
        // only whether the painter accepts the value matters.
        for (int i = 1; i < lines->size(); ++i) {
            if (layout::RecordType(lines->at(i)) != QLatin1String("bam"))
                continue;
            if (!DrawLayoutObject(check, i, *lines, 0, height, width, 0, 0)) {
                failure = check.failure;
                return false;
            }
        }
    }
    return true;
}

// The sides left out while a holder lives, by their file names.
std::optional<QSet<QString>> &LeftOutSideFiles()
{
    // An empty optional means no holder lives. An engaged but empty set means a holder lives and
    // nothing is left out yet.
    static std::optional<QSet<QString>> files;
    return files;
}

bool SideLeftOut(const QString &sideFile)
{
    // Checks that the optional is engaged before looking in the set.
    return LeftOutSideFiles() && LeftOutSideFiles()->contains(sideFile);
}

// The sides of a card layout as the job reads them: the front, the back
// named by bak and the mould named by mal, each through the cache; a side
// left out is not read.
struct CardSideFiles
{
    layout::LayoutLoad front = layout::LayoutLoad::Loaded;
    // True when the front was read rather than served from the cache; back and mould are then
    // reloaded with force so they cannot stay stale against a new front.
    bool frontReloaded = false;
    QString backFile;
    bool backExists = false;
    bool backBroken = false; // exists and could not be loaded
    bool backLeftOut = false;
    // Set when "mal" holds the BacksideNewPage marker: no mould file is looked for, and the back
    // goes on its own page.
    bool backsideNewPage = false;
    QString mouldFile;
    bool mouldExists = false;
    bool mouldBroken = false;
};

CardSideFiles LoadSides(const QString &layoutFile)
{
    PrintEngine &engine = Engine();
    CardSideFiles sides;
    // The front passes clearStore, so the embedded-file store is emptied only when the front is
    // actually read; back and mould then add to it.
    sides.frontReloaded =
        LoadCachedLayout(layoutFile, engine.frontLines, engine.layoutCacheKey, false, true, &sides.front);
    // A front without a single record is no card: nothing could be drawn.
    if (sides.front == layout::LayoutLoad::Loaded && engine.frontLines.isEmpty())
        sides.front = layout::LayoutLoad::Unreadable;
    // On a failed front, all back and mould fields keep their false or empty defaults.
    if (sides.front != layout::LayoutLoad::Loaded)
        return sides;
    const QString header = engine.frontLines.value(0);
    const QString backName = CardJobValue("bak", header);
    sides.backFile = backName.isEmpty() ? QString() : SideFile(layoutFile, backName, ".kvc");
    sides.backLeftOut = !sides.backFile.isEmpty() && SideLeftOut(sides.backFile);
    // A left-out back is neither checked on disk nor read, so backBroken stays false for it.
    sides.backExists = !sides.backFile.isEmpty() && !sides.backLeftOut && QFileInfo(sides.backFile).isFile();
    // Starts as Loaded, so a back that does not exist or is not read is never counted as broken.
    layout::LayoutLoad load = layout::LayoutLoad::Loaded;
    if (sides.backExists)
        LoadCachedLayout(sides.backFile, engine.backLines, engine.backCacheKey, sides.frontReloaded, false,
                         &load);
    sides.backBroken = load != layout::LayoutLoad::Loaded;
    const QString mouldName = CardJobValue("mal", header);
    sides.backsideNewPage = mouldName == QLatin1String("BacksideNewPage");
    sides.mouldFile =
        mouldName.isEmpty() || sides.backsideNewPage ? QString() : SideFile(layoutFile, mouldName, ".kvm");
    sides.mouldExists =
        !sides.mouldFile.isEmpty() && !SideLeftOut(sides.mouldFile) && QFileInfo(sides.mouldFile).isFile();
    load = layout::LayoutLoad::Loaded;
    if (sides.mouldExists)
        LoadCachedLayout(sides.mouldFile, engine.pageLines, engine.pageCacheKey, sides.frontReloaded, false,
                         &load);
    sides.mouldBroken = load != layout::LayoutLoad::Loaded;
    return sides;
}

} // namespace

bool LoadCachedLayout(const QString &fileName, QStringList &lines, QString &cacheKey, bool force,
                      bool clearStore, layout::LayoutLoad *outcome)
{
    if (outcome)
        *outcome = layout::LayoutLoad::Loaded;
    // An empty key never matches the stored one, so a file without a key is read on every call.
    const QString key = LayoutCacheKeyOf(fileName);
    if (!force && !key.isEmpty() && key == cacheKey)
        return false;
    // Cleared before the read because ReadLayoutLines adds into the store.
    if (clearStore)
        layout::EmbeddedFiles().clear();
    lines.clear();
    const layout::LayoutLoad load = layout::ReadLayoutLines(fileName, lines, layout::EmbeddedFiles());
    if (outcome)
        *outcome = load;
    // A file that could not be loaded is read anew next time, never taken
    // from the cache as an empty layout: mended with its time unchanged (its
    // rights given back), it prints.
    if (load != layout::LayoutLoad::Loaded)
        lines.clear();
    cacheKey = load == layout::LayoutLoad::Loaded ? key : QString();
    // Counts actual reads only; a cache hit returns earlier.
    ++Engine().layoutLoads;
    return true;
}

void TellLayoutNotLoaded(layout::LayoutLoad load, const QString &fileName, const QString &name)
{
    switch (load) {
    case layout::LayoutLoad::Loaded:
        return;
    case layout::LayoutLoad::Missing:
        // A missing file gets an information icon and a translated "Failed to open" text. Damaged
        // and unreadable files get error icons.
        ShowMessageBox(TranslateText("Failed to open ", "Kunde inte öppna ") + fileName, MbIconInformation,
                       MbOk);
        return;
    case layout::LayoutLoad::Damaged:
        ShowMessageBox(layout::DamagedLayoutText(fileName), MbIconError, MbOk);
        return;
    case layout::LayoutLoad::Unreadable:
        ShowMessageBox(
            LayoutCheckText(LayoutUnreadable, name.isEmpty() ? QFileInfo(fileName).completeBaseName() : name),
            MbIconError, MbOk);
        return;
    }
}

CardSidesLoad LoadCardSides(const QString &layoutFile)
{
    CardSidesLoad result;
    // While a job holds the engine, the default result comes back: front Loaded and no broken
    // side.
    if (Engine().busy)
        return result;
    const CardSideFiles sides = LoadSides(layoutFile);
    result.front = sides.front;
    result.backLeftOut = sides.backLeftOut;
    // A broken back is named before a broken mould; only one side is reported.
    if (sides.backBroken)
        result.brokenSide = sides.backFile;
    else if (sides.mouldBroken)
        result.brokenSide = sides.mouldFile;
    return result;
}

LeftOutSides::LeftOutSides()
    : m_outer(!LeftOutSideFiles())
{
    if (m_outer)
        LeftOutSideFiles().emplace();
}

LeftOutSides::~LeftOutSides()
{
    if (m_outer)
        LeftOutSideFiles().reset();
}

void LeaveSideOut(const QString &sideFile)
{
    // Ignored while no holder lives.
    if (LeftOutSideFiles())
        LeftOutSideFiles()->insert(sideFile);
}

bool LoadFieldTableFile(const QString &fileName)
{
    const std::optional<QStringList> lines = ReadAnsiLines(fileName);
    // An unreadable file returns false and leaves the current table untouched.
    if (!lines)
        return false;
    layout::ClearFieldTable();
    for (const QString &line : *lines) {
        // The line is split at its first tab only: "col\tA\tB" gives field "col" with value
        // "A\tB", and a line with no tab gives an empty value.
        const qsizetype tab = line.indexOf('\t');
        layout::AddFieldValue(tab < 0 ? line : line.left(tab), tab < 0 ? QString() : line.mid(tab + 1));
    }
    return true;
}

void TurnCardPage(QPrinter &printer, int orientation, const QString &pageHeader)
{
    // Example: button orientation 2 with the page header's ori "1" gives portrait. Orientation 0
    // with no ori leaves the printer's own setting.
    QString ori = orientation == 1 ? QStringLiteral("1") : orientation == 2 ? QStringLiteral("2") : QString();
    const QString ownOri = CardJobValue("ori", pageHeader);
    if (!ownOri.isEmpty())
        ori = ownOri;
    if (ori == QLatin1String("1"))
        printer.setPageOrientation(QPageLayout::Portrait);
    else if (ori == QLatin1String("2"))
        printer.setPageOrientation(QPageLayout::Landscape);
}

void SetCallerCanvas(QPainter *painter, double dpi)
{
    g_callerPainter = painter;
    g_callerDpi = dpi;
}

void SetPreviewShower(PreviewShower shower)
{
    Shower() = std::move(shower);
}

bool DrawCardSide(DrawContext &context, const QStringList &lines, int rotation, bool /*drawCards*/,
                  double offsetXMm, double offsetYMm, bool imagesFirst)
{
    if (lines.isEmpty())
        return true;
    const QString &header = lines.first();
    const double width = Mm("wid", header);
    const double height = Mm("hei", header);
    // Header size plus offsets, in device pixels. Example: 85.6 mm wide with a 10 mm offset at
    // 11.811 pixels per mm gives 95.6 × 11.811 = 1129.1, so 1129.
    const QSize sideSize(Round((width + offsetXMm) * context.pixelsPerMmX),
                         Round((height + offsetYMm) * context.pixelsPerMmY));

    auto *targetImage = dynamic_cast<QImage *>(context.painter->device());
    // A bitmap painted without a transform can be read back directly as the background, so it
    // needs no mirror.
    const bool bitmapTarget = targetImage && context.painter->transform().isIdentity();
    // Image effects need the pixels beneath them; a printer, a PDF or a transformed painter cannot
    // give them, so a mirror bitmap records the same drawing. An empty side size makes no mirror.
    const bool useMirror = !bitmapTarget && (NeedsMirror(lines) || imagesFirst) && !sideSize.isEmpty();
    QImage mirror;
    QPainter mirrorPainter;
    DrawContext mirrorContext = context;
    if (useMirror) {
        mirror = layout::NewBitmap(sideSize.width(), sideSize.height());
        mirrorPainter.begin(&mirror);
        mirrorContext.painter = &mirrorPainter;
        mirrorContext.background = &mirror;
        // The primary draw also reads its background from the mirror.
        context.background = &mirror;
    } else {
        context.background = bitmapTarget ? targetImage : nullptr;
    }

    auto draw = [&](DrawContext &primary, int index) {
        if (context.advanceProgress)
            AdvanceProgress();
        if (!DrawLayoutObject(primary, index, lines, rotation, height, width, offsetXMm, offsetYMm))
            return false;
        // The header is drawn only on the primary. Failures on the mirror are ignored; the
        // primary's result decides.
        if (useMirror && index > 0) {
            mirrorContext.magneticTextDrawn = true; // the track text is no background
            DrawLayoutObject(mirrorContext, index, lines, rotation, height, width, offsetXMm, offsetYMm);
        }
        return true;
    };

    bool ok = true;
    // The normal order: header, then every object in record order, stopping at the first failure.
    if (!imagesFirst) {
        for (int i = 0; i < lines.size() && ok; ++i)
            ok = draw(context, i);
    } else {
        // Images first: the header, then all images composed on their own layer, then every other
        // object except "crd" records on top of it.
        ok = draw(context, 0);
        // At least 1×1, so the layer painter always has a valid device even for an empty side
        // size.
        QImage imageLayer = layout::NewBitmap(qMax(1, sideSize.width()), qMax(1, sideSize.height()));
        {
            QPainter layerPainter(&imageLayer);
            DrawContext layerContext = context;
            layerContext.painter = &layerPainter;
            layerContext.advanceProgress = false;
            for (int i = 1; i < lines.size() && ok; ++i) {
                if (!IsImageLine(lines[i]))
                    continue;
                // Each image reads the layer itself as its background, so effects see only the
                // images drawn before it.
                layerContext.background = &imageLayer;
                ok = DrawLayoutObject(layerContext, i, lines, rotation, height, width, offsetXMm, offsetYMm);
                if (useMirror)
                    DrawLayoutObject(mirrorContext, i, lines, rotation, height, width, offsetXMm, offsetYMm);
            }
            // The failure is copied out before the layer context goes out of scope.
            context.failure = layerContext.failure;
        }
        if (ok)
            context.painter->drawImage(QRect(QPoint(0, 0), imageLayer.size()), imageLayer);
        for (int i = 1; i < lines.size() && ok; ++i) {
            const QString type = layout::RecordType(lines[i]);
            if (!IsImageLine(lines[i]) && type != QLatin1String("crd"))
                ok = draw(context, i);
        }
    }
    if (useMirror)
        mirrorPainter.end();
    // Cleared because it may point at the local mirror, which is destroyed on return.
    context.background = nullptr;
    return ok;
}

bool PrintCardJob(const QString &layoutFile, int outputKind, int orientation, bool showNextButton,
                  int sideSelection, bool subtractPhysicalOffsets, double scalePercent, double offsetXMm,
                  double offsetYMm, PrinterFault *printerFault, bool *failureTold)
{
    bool toldNothing = false;
    // Callers may pass no failureTold; a local flag then takes the writes.
    if (!failureTold)
        failureTold = &toldNothing;
    *failureTold = false;
    const auto told = [failureTold] {
        *failureTold = true;
        return false;
    };
    if (printerFault)
        *printerFault = PrinterFault::None;
    std::unique_ptr<SpooledPrinter> spool;
    // The printer said why it took no document, or is the caller's to ask
    // about.
    const auto failedOnPrinter = [printerFault, &spool, &told] {
        const bool missing = spool && spool->printerMissing();
        if (printerFault)
            *printerFault = missing ? PrinterFault::Missing : PrinterFault::NoDocument;
        if (missing && printerFault)
            return false;
        return told();
    };
    EngineJob job;
    if (!job.held())
        return told();
    PrintEngine &engine = Engine();
    // For printer output, an X offset that formats like 0.99 shows the printer information and
    // returns true without printing.
    if (IsPrinterOutput(outputKind) && FloatToStr(offsetXMm) == FloatToStr(0.99)) {
        ShowPrinterInfo(QString());
        return true;
    }
    QCoreApplication::processEvents();
    if (!QFileInfo(layoutFile).isFile()) {
        ShowMessageBox(TranslateText("Failed to open ", "Kunde inte öppna ") + layoutFile, MbIconInformation,
                       MbOk);
        return told();
    }
    layout::ScopedLayoutScale scale(scalePercent);
    // The program's PDF printer writes the card to a PDF file.
    if (outputKind == OutputPrinter && CurrentPrinterIsPdf())
        outputKind = OutputPdfFile;

    // Every side is read before the output starts, so that the page
    // orientation is known before the document begins.
    CardSideFiles sides = LoadSides(layoutFile);
    if (sides.front != layout::LayoutLoad::Loaded) {
        TellLayoutNotLoaded(sides.front, layoutFile);
        return told();
    }
    engine.layoutFileName = layoutFile;
    const QString header = engine.frontLines.value(0);
    const QString table = CardJobValue("tbl", header);
    // A table named in the header but missing on disk, or unreadable, is skipped without a word.
    if (!table.isEmpty()) {
        const QString tableFile = SideFile(layoutFile, table, ".dat");
        if (QFileInfo(tableFile).isFile())
            LoadFieldTableFile(tableFile);
    }
    // A back or mould that cannot be loaded is left out only when the user
    // would print the card without it.
    if (sides.backBroken || sides.mouldBroken) {
        const QString question = LayoutCheckText(BackUnreadable, QFileInfo(layoutFile).completeBaseName());
        // When brokenSidesAccepted is set, no question is asked. With Yes, the broken sides are
        // dropped for the rest of the job, and the job goes on.
        if (!engine.brokenSidesAccepted && ShowMessageBox(question, MbIconQuestion, MbYesNo) != IdYes)
            return told();
        sides.backExists = sides.backExists && !sides.backBroken;
        sides.mouldExists = sides.mouldExists && !sides.mouldBroken;
    }
    const bool backExists = sides.backExists;
    const bool mouldExists = sides.mouldExists;
    const bool backsideNewPage = sides.backsideNewPage;

    DrawContext context;
    context.outputKind = outputKind;
    context.prefixList = engine.prefixList;
    context.photo = &engine.photo;
    context.signature = &engine.signature;

    const auto preflight = [&](int dpi) {
        DrawContext check = context;
        SetContextResolution(check, dpi, dpi);
        // The back is checked only when it will be drawn (placed by a mould or put on a new page),
        // and the mould only when one loaded, matching the drawing branches below.
        QList<const QStringList *> sides{&engine.frontLines};
        if (backExists && (mouldExists || backsideNewPage))
            sides.append(&engine.backLines);
        if (mouldExists)
            sides.append(&engine.pageLines);
        QString failure;
        if (PreflightBarcodes(check, sides, failure))
            return true;
        ShowMessageBox(failure, MbIconError, MbOk);
        return false;
    };

    // The card reaches the printer's queue only once it is whole, so that a
    // queue that refuses it is told as a failure. The painter ends before
    // the spool goes.
    QPrinter *printer = nullptr;
    QImage preview;
    QPainter ownPainter;
    QPainter *painter = &ownPainter;
    double dpiX = 0;
    double dpiY = 0;
    switch (outputKind) {
    case OutputPreview:
        preview = layout::NewBitmap(1188, 1188);
        // Offsets are zeroed, so the card starts at the bitmap's corner and the crop at (0, 0)
        // below takes it whole.
        offsetXMm = 0;
        offsetYMm = 0;
        ownPainter.begin(&preview);
        dpiX = preview.logicalDpiX();
        dpiY = preview.logicalDpiY();
        break;
    case OutputPrinter: {
        spool = std::make_unique<SpooledPrinter>();
        // Only a caller that gave printerFault takes over the missing-printer case.
        if (printerFault)
            spool->leaveMissingPrinterToCaller();
        if (!spool->open())
            return failedOnPrinter();
        printer = &spool->printer();
        // Turned before the document begins, taking the mould's header when a mould is the page.
        TurnCardPage(*printer, orientation, mouldExists ? engine.pageLines.value(0) : header);
        printer->setDocName(ApplicationTitle());
        // Preflight runs after the printer opens but before the document begins, so a refused
        // barcode leaves nothing in the queue.
        if (!preflight(printer->resolution()))
            return told();
        if (!spool->begin(ownPainter))
            return failedOnPrinter();
        dpiX = dpiY = printer->resolution();
        context.rasterPrinter = IsRasterPrinter(CapsOfPrinter(*printer), printer->printerName());
        break;
    }
    case OutputPdfFile:
        // A page of a run's PDF document cannot be taken back either.
        if (!preflight(PdfResolution()))
            return told();
        // StartPdfDocument sets failureTold itself, so its false is returned as it is.
        if (!StartPdfDocument(layoutFile, failureTold))
            return false;
        painter = PdfPainter();
        dpiX = dpiY = PdfResolution();
        break;
    case OutputPdfPage:
    case OutputDatacardPage:
        if (!g_callerPainter)
            return false;
        painter = g_callerPainter;
        dpiX = dpiY = g_callerDpi > 0 ? g_callerDpi : painter->device()->logicalDpiY();
        break;
    default:
        return false;
    }
    context.painter = painter;
    SetContextResolution(context, dpiX, dpiY);

    if (outputKind == OutputPrinter) {
        const DeviceCaps caps = CapsOfPrinter(*printer);
        const double physicalX = caps.physicalOffsetX / context.pixelsPerMmX;
        const double physicalY = caps.physicalOffsetY / context.pixelsPerMmY;
        // kPaperEdgeOffset in Y puts the card at the paper edge. On a printer, the negative
        // physical offset cancels the unprintable margin: 50 pixels at 11.811 pixels per mm gives
        // -4.23 mm. Elsewhere both offsets become 0.
        if (offsetYMm == kPaperEdgeOffset) {
            offsetXMm = -physicalX;
            offsetYMm = -physicalY;
        } else if (subtractPhysicalOffsets) {
            offsetXMm -= physicalX;
            offsetYMm -= physicalY;
        }
    } else if (offsetYMm == kPaperEdgeOffset) {
        offsetXMm = 0;
        offsetYMm = 0;
    }
    // Applied after the physical correction, so the offsets scale with the card: 10 mm at 150 %
    // gives 15 mm.
    offsetXMm *= scalePercent / 100.0;
    offsetYMm *= scalePercent / 100.0;

    bool ok = true;
    const QString caption = QFileInfo(layoutFile).fileName();
    // A job that draws on a caller's canvas is one card of the caller's
    // run: the caller's progress window counts cards, so the job opens none.
    const bool ownProgress = outputKind != OutputPdfPage && outputKind != OutputDatacardPage;
    if (mouldExists) {
        // The progress maximum counts the mould's records plus the records of every side placed.
        int maximum = int(engine.pageLines.size());
        for (const QString &line : engine.pageLines) {
            if (layout::RecordType(line) != QLatin1String("crd"))
                continue;
            // Selections 0, 1, 3 and 4 place fronts, and 0, 2, 3 and 4 place backs; 22 draws the
            // mould alone.
            if (!IsPlaceholderBack(line) && In(sideSelection, {0, 1, 3, 4}))
                maximum += int(engine.frontLines.size());
            else if (IsPlaceholderBack(line) && backExists && In(sideSelection, {0, 2, 3, 4}))
                maximum += int(engine.backLines.size());
        }
        if (ownProgress)
            StartProgress(caption, maximum);
        context.advanceProgress = ownProgress;
        ok = DrawCardSide(context, engine.pageLines, 0, false, offsetXMm, offsetYMm, engine.imagesFirst);
        for (int i = 1; i < engine.pageLines.size() && ok; ++i) {
            const QString &line = engine.pageLines[i];
            if (layout::RecordType(line) != QLatin1String("crd"))
                continue;
            QCoreApplication::processEvents();
            // The "crd" record's lft and top, plus the job offset, position the side, and its ang
            // gives the rotation.
            const int angle = CardJobValue("ang", line).toInt();
            const double x = Mm("lft", line) + offsetXMm;
            const double y = Mm("top", line) + offsetYMm;
            if (!IsPlaceholderBack(line) && In(sideSelection, {0, 1, 3, 4}))
                ok = DrawCardSide(context, engine.frontLines, angle, false, x, y, engine.imagesFirst);
            else if (IsPlaceholderBack(line) && backExists && In(sideSelection, {0, 2, 3, 4}))
                ok = DrawCardSide(context, engine.backLines, angle, false, x, y, engine.imagesFirst);
        }
        if (ownProgress)
            CloseProgress();
    } else {
        const bool withBack = backExists && backsideNewPage;
        int maximum = int(engine.frontLines.size());
        // Without a mould, the front is drawn for 0, 1 and 3 and the back for 0, 2, 4 and 22; only
        // BacksideNewPage brings a back here.
        if (withBack && In(sideSelection, {0, 2, 4, 22}))
            maximum += int(engine.backLines.size());
        if (ownProgress)
            StartProgress(caption, maximum);
        context.advanceProgress = ownProgress;
        if (In(sideSelection, {0, 1, 3}))
            ok = DrawCardSide(context, engine.frontLines, 0, false, offsetXMm, offsetYMm, engine.imagesFirst);
        if (ok && withBack) {
            // A preview or thumbnail is not paged, so there the back is drawn onto the same
            // bitmap.
            const bool pagedOutput =
                IsPrinterOutput(outputKind) || outputKind == OutputPdfFile || outputKind == OutputPdfPage;
            // PDF output takes the back on a page of its own, as a printer does.
            if (sideSelection != SideBackSamePage && pagedOutput)
                NewPage(*painter, printer, outputKind);
            QCoreApplication::processEvents();
            if (In(sideSelection, {0, 2, 4, 22}))
                ok = DrawCardSide(context, engine.backLines, 0, false, offsetXMm, offsetYMm,
                                  engine.imagesFirst);
        }
        if (ownProgress)
            CloseProgress();
    }
    // The extent the drawing reached; the preview crops to it.
    engine.pageExtentX = context.pageExtentX;
    engine.pageExtentY = context.pageExtentY;

    if (!ok) {
        // Never a card without the object it must carry: the spool is not
        // queued.
        if (ownPainter.isActive())
            ownPainter.end();
        // false: the PDF document is closed without being saved.
        if (outputKind == OutputPdfFile)
            FinishPdfDocument(false);
        ShowMessageBox(context.failure, MbIconError, MbOk);
        return told();
    }
    switch (outputKind) {
    case OutputPrinter:
        // The card is queued only here; a refused queue goes through the same printer-fault
        // reporting.
        return spool->finish(ownPainter) || failedOnPrinter();
    case OutputPreview: {
        ownPainter.end();
        QImage cropped = preview.copy(0, 0, context.pageExtentX, context.pageExtentY);
        // Print counts as chosen only when the engine allows printing from the preview.
        engine.previewPrintChosen =
            Shower()(cropped, engine.previewPrintAllowed, showNextButton) && engine.previewPrintAllowed;
        return true;
    }
    case OutputPdfFile:
        // The file says why it could not be saved.
        return FinishPdfDocument(true) || told();
    default:
        return true;
    }
}

bool PrintCardLayout(const QString &layoutFile, int outputKind, int orientation, bool subtractPhysicalOffsets,
                     double scalePercent, double offsetXMm, double offsetYMm, bool *failureTold)
{
    // Always front then back, with no Next button and no printerFault, so a missing printer is
    // told to the user.
    return PrintCardJob(layoutFile, outputKind, orientation, false, SidesFrontThenBack,
                        subtractPhysicalOffsets, scalePercent, offsetXMm, offsetYMm, nullptr, failureTold);
}

void RenderLayoutThumbnail(const QString &layoutFile, QImage &bitmap)
{
    EngineJob job;
    if (!job.held())
        return;
    PrintEngine &engine = Engine();
    if (!QFileInfo(layoutFile).isFile()) {
        ShowMessageBox(QStringLiteral("Failed to open ") + layoutFile, MbIconInformation, MbOk);
        return;
    }
    // Reset first, so loading runs at 100 %; the fitted scale is set once the card size is known.
    layout::SetLayoutScalePercent(100);
    engine.frontLines.clear();
    layout::EmbeddedFiles().clear();
    layout::ClearFieldTable();
    layout::ClearMemoTable();
    // Read directly, bypassing the cache; the cache key is cleared at the end so the next card job
    // reads the front anew.
    layout::LoadLayoutLines(layoutFile, engine.frontLines, layout::EmbeddedFiles());
    ++engine.layoutLoads;
    if (engine.frontLines.isEmpty()) {
        ShowMessageBox(QStringLiteral("fel på lay"), MbOk, MbOk);
        return;
    }
    QString header = engine.frontLines.first();
    // Anything up to a 0xFE character is cut off before the header's record type is checked.
    if (const qsizetype marker = header.indexOf(QChar(0xFE)); marker >= 0)
        header = header.mid(marker + 1);
    if (layout::RecordType(header) != QLatin1String("csz")) {
        ShowMessageBox(QStringLiteral("fel på csz ") + engine.frontLines.first(), MbOk, MbOk);
        return;
    }
    const double w = MmToScreenPixels(CardJobValue("wid", header));
    const double h = MmToScreenPixels(CardJobValue("hei", header));
    if (w <= 0 || h <= 0)
        return;
    double offsetX = 0;
    double offsetY = 0;
    // Example: a 400×250 bitmap with w 200 and h 100 gives scale 200 % and k = 2; the card is 200
    // pixels tall, so offsetY = (250 − 200) / 2 / 4 = 6.25 mm, centring it.
    if (w / h > 1) {
        layout::SetLayoutScalePercent(Round(bitmap.width() / w * 100));
        const double k = bitmap.width() / w;
        offsetY = (bitmap.height() - h * k) / 2 / 4;
    } else {
        layout::SetLayoutScalePercent(Round(bitmap.height() / h * 100));
        const double k = bitmap.height() / h;
        offsetX = (bitmap.width() - w * k) / 2 / 4;
    }
    const QString table = CardJobValue("tbl", header);
    if (!table.isEmpty()) {
        const QString tableFile = SideFile(layoutFile, table, ".dat");
        if (QFileInfo(tableFile).isFile())
            LoadFieldTableFile(tableFile);
    }
    {
        QPainter painter(&bitmap);
        DrawContext context;
        context.painter = &painter;
        context.outputKind = OutputThumbnail;
        context.photo = &engine.photo;
        context.signature = &engine.signature;
        // The fit is made at 4 pixels per millimetre, so the card is drawn at it too.
        SetContextResolution(context, 4 * 25.4, 4 * 25.4);
        DrawCardSide(context, engine.frontLines, 0, false, offsetX, offsetY);
        painter.setPen(QPen(Qt::black, 0));
        painter.setBrush(Qt::NoBrush);
        // The offsets go back to pixels at the same 4 per mm; the size is one less than the extent
        // so the outline stays within the card.
        const int x1 = Round(offsetX * 4);
        const int y1 = Round(offsetY * 4);
        painter.drawRect(QRect(x1, y1, context.pageExtentX - 1, context.pageExtentY - 1));
        engine.pageExtentX = context.pageExtentX;
        engine.pageExtentY = context.pageExtentY;
    }
    engine.layoutFileName.clear();
    // Emptied so no later LoadCachedLayout mistakes the thumbnail's lines for a cached front.
    engine.layoutCacheKey.clear();
}

} // namespace vantix::printing
