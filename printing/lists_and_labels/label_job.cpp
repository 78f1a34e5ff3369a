#include "printing/lists_and_labels/label_job.h"

#include "foundation/messages/message_boxes.h"
#include "foundation/graphics/preview_dialog.h"
#include "layout/fields/field_table.h"
#include "layout/images/graphic.h"
#include "layout/records/label_geometry.h"
#include "layout/records/layout_record.h"
#include "printing/card_printing/card_job.h"
#include "printing/layouts/layout_queries.h"
#include "printing/lists_and_labels/list_job.h"
#include "printing/printers/pdf_output.h"
#include "printing/printers/printer_info.h"
#include "printing/printers/printer_selection.h"
#include "printing/printers/printer_spool.h"

#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QPrinter>
#include <QPushButton>

namespace vantix::printing {
namespace {

// Reads the sheet anew (never from the cache) and splits it into the
// label's lines and the sheet's; load says what became of the read.
layout::LabelGeometry LoadSheet(const QString &layoutFile, layout::LayoutLoad &load)
{
    PrintEngine &engine = Engine();
    QStringList lines;
    engine.frontLines.clear();
    engine.pageLines.clear();
    engine.pageCacheKey.clear();
    LoadCachedLayout(layoutFile, lines, engine.layoutCacheKey, true, true, &load);
    engine.layoutFileName = layoutFile;
    const layout::LabelGeometry geometry =
        layout::ComputeLabelGeometry(layout::LabelSheetSpecFromHeader(lines.value(0)));
    if (geometry.ok())
        layout::SplitLabelSheet(lines, geometry, engine.frontLines, engine.pageLines);
    return geometry;
}

void ShowSheet(const QImage &bitmap, const DrawContext &context)
{
    PrintEngine &engine = Engine();
    engine.previewPrintChosen = false;
    // The sheet's own size after a list job that printed a list layout.
    QSize size(840, 1188);
    if (LastListJobPrintedListLayout() && context.pageExtentX > 0 && context.pageExtentY > 0)
        size = QSize(context.pageExtentX, context.pageExtentY);
    size = size.boundedTo(bitmap.size());
    const QImage sheet = bitmap.copy(QRect(QPoint(0, 0), size));
    TdlgPreview dialog;
    dialog.btPrint->setVisible(engine.previewPrintAllowed);
    dialog.Bevel2->setVisible(engine.previewPrintAllowed);
    dialog.SetImageSize(size.height(), size.width());
    dialog.Image1->setPixmap(QPixmap::fromImage(sheet));
    const int result = dialog.exec();
    engine.previewPrintChosen = engine.previewPrintAllowed && result == kPreviewPrint;
}

struct LabelCounters
{
    int row = 0;
    int column = 0;
    int page = 0;
    int label = 0;
    int printed = 0; // labels of this run
    bool sheetStart() const { return row == 0 && column == 0; }
};

} // namespace

bool PrintLabelSheet(const QString &layoutFile, int outputKind, int orientation,
                     const NextLabelRecord &nextRecord, int totalCount, int labelsDone, bool *failureTold,
                     const std::function<bool()> &stopped)
{
    bool toldNothing = false;
    if (!failureTold)
        failureTold = &toldNothing;
    *failureTold = false;
    const auto told = [failureTold] {
        *failureTold = true;
        return false;
    };
    if (!QFileInfo(layoutFile).isFile() || (outputKind != OutputPreview && outputKind != OutputPrinter))
        return false;
    EngineJob job;
    if (!job.held())
        return told();
    PrintEngine &engine = Engine();
    layout::ScopedLayoutScale scale(100);
    layout::LayoutLoad load = layout::LayoutLoad::Loaded;
    const layout::LabelGeometry geometry = LoadSheet(layoutFile, load);
    if (load != layout::LayoutLoad::Loaded) {
        TellLayoutNotLoaded(load, layoutFile);
        return told();
    }
    if (!geometry.ok()) {
        ShowMessageBox(layoutFile + QStringLiteral("\n") + layout::LabelSheetErrorText(geometry.error),
                       MbIconError, MbOk);
        return told();
    }
    const bool noPhotoObject = !LayoutLinesHavePhoto(engine.frontLines);

    DrawContext context;
    context.outputKind = outputKind;
    context.prefixList = engine.prefixList;
    context.photo = &engine.photo;
    context.signature = &engine.signature;
    // On the PDF printer the sheets make one PDF document, as a list does.
    const bool toPdf = outputKind == OutputPrinter && PdfPrinterChosen();
    // The painter ends before the spool and the printer go.
    std::unique_ptr<SpooledPrinter> printer;
    QImage preview;
    QPainter ownPainter;
    QPainter *painter = &ownPainter;
    double offsetXMm = 0;
    double offsetYMm = 0;
    if (outputKind == OutputPreview) {
        preview = layout::NewBitmap(1188, 1188);
        ownPainter.begin(&preview);
        SetContextResolution(context, preview.logicalDpiX(), preview.logicalDpiY());
    } else if (toPdf) {
        if (!StartPdfDocument(layoutFile, failureTold))
            return false;
        painter = PdfPainter();
        SetContextResolution(context, PdfResolution(), PdfResolution());
    } else {
        printer = std::make_unique<SpooledPrinter>();
        if (!printer->open())
            return told();
        QPrinter &device = printer->printer();
        // Set on this job's own printer object before the document begins:
        // later jobs start from the printer's own orientation.
        QString ori = orientation == 1   ? QStringLiteral("1")
                      : orientation == 2 ? QStringLiteral("2")
                                         : QString();
        const QString ownOri = layout::GetLayoutValue(QStringLiteral("ori"), engine.frontLines.value(0));
        if (ownOri == QLatin1String("1") || ownOri == QLatin1String("2"))
            ori = ownOri;
        if (!ori.isEmpty())
            device.setPageOrientation(ori == QLatin1String("2") ? QPageLayout::Landscape
                                                                : QPageLayout::Portrait);
        device.setDocName(ApplicationTitle());
        if (!printer->begin(ownPainter))
            return told();
        SetContextResolution(context, device.resolution(), device.resolution());
        const DeviceCaps caps = CapsOfPrinter(device);
        context.rasterPrinter = IsRasterPrinter(caps, device.printerName());
        offsetXMm = -caps.physicalOffsetX / context.pixelsPerMmX;
        offsetYMm = -caps.physicalOffsetY / context.pixelsPerMmY;
    }
    context.painter = painter;
    engine.pageExtentX = 0;
    engine.pageExtentY = 0;

    // Both counts are bounded by the geometry, so the product fits.
    const int perSheet = geometry.columns * geometry.rows;
    LabelCounters at;
    if (labelsDone > 0) {
        at.page = labelsDone / perSheet;
        at.label = labelsDone;
    }
    bool ok = true;
    // Nothing drawn after a failed write of the PDF file reaches it: no
    // further label is read or drawn.
    while (ok && !(toPdf && PdfWriteFailed()) && nextRecord(noPhotoObject)) {
        if (at.sheetStart()) {
            if (printer && at.printed > 0)
                printer->printer().newPage();
            if (toPdf && at.printed > 0)
                PdfWriter()->newPage();
            ++at.page;
            layout::SetFieldValue(QStringLiteral("Sida"), QString::number(at.page));
            if (totalCount > 0)
                layout::SetFieldValue(QStringLiteral("Sidor totalt"),
                                      QString::number((qint64(totalCount) + perSheet - 1) / perSheet));
            ok = DrawCardSide(context, engine.pageLines, 0, false, offsetXMm, offsetYMm);
        }
        layout::SetFieldValue(QStringLiteral("Rad"), QString::number(at.row + 1));
        layout::SetFieldValue(QStringLiteral("EtNr"), QString::number(++at.label));
        ++at.printed;
        const QPointF shift = geometry.labelShiftMm(at.column, at.row);
        ok = ok &&
             DrawCardSide(context, engine.frontLines, 0, false, offsetXMm + shift.x(), offsetYMm + shift.y());
        if (++at.column == geometry.columns) {
            at.column = 0;
            if (++at.row == geometry.rows)
                at.row = 0;
        }
        if (outputKind == OutputPreview && at.sheetStart())
            break; // the preview shows the first sheet only
    }
    engine.pageExtentX = context.pageExtentX;
    engine.pageExtentY = context.pageExtentY;

    // Records that stopped on a failure of their own leave no part of the
    // run behind: no file, nothing sent, no preview.
    if (stopped && stopped()) {
        if (toPdf)
            FinishPdfDocument(false);
        else
            ownPainter.end();
        return false;
    }

    // The PDF file and the printer say why they could not finish.
    if (toPdf) {
        // A failed write says once that the file could not be saved.
        if (ok && PdfWriteFailed())
            return FinishPdfDocument(true) || told();
        // A failed label, or no label at all, writes no file.
        if (!ok || at.printed == 0) {
            FinishPdfDocument(false);
            if (!ok) {
                ShowMessageBox(context.failure, MbIconError, MbOk);
                return told();
            }
            return true;
        }
        return FinishPdfDocument(true) || told();
    }
    if (printer) {
        // A failed label, or no label at all, sends nothing to the printer.
        if (!ok || at.printed == 0) {
            ownPainter.end();
            if (!ok) {
                ShowMessageBox(context.failure, MbIconError, MbOk);
                return told();
            }
            return true;
        }
        return printer->finish(ownPainter) || told();
    }
    ownPainter.end();
    if (!ok) {
        ShowMessageBox(context.failure, MbIconError, MbOk);
        return told();
    }
    ShowSheet(preview, context);
    return true;
}

} // namespace vantix::printing
