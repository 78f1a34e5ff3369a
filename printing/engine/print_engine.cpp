/*
 * Keeps one shared print engine and the small helpers used around a job. Engine() creates the
 * PrintEngine on first use and hands the same instance to every caller. EngineJob marks that
 * instance busy for the lifetime of one job. A refused second job never clears the flag of the job
 * that is running. FillCardRecord loads one card record's field values into the layout field
 * tables and its photo and signature into the engine.
 */
#include "printing/engine/print_engine.h"

#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/numbers/rounding.h"
#include "layout/fields/field_table.h"
#include "layout/images/graphic.h"
#include "layout/files/packed_layout_file.h"
#include "printing/card_printing/card_data_source.h"

#include <QFileInfo>

namespace vantix::printing {

bool IsPrinterOutput(int outputKind)
{
    // Only the plain printer and the Datacard page count as printers; preview, thumbnail and both
    // PDF kinds return false.
    return outputKind == OutputPrinter || outputKind == OutputDatacardPage;
}

int ToPixels(double value)
{
    // Rounds ties to the even integer, so 2.5 gives 2 and 3.5 gives 4.
    return int(RoundHalfEven(value));
}

void SetContextResolution(DrawContext &context, double dpiX, double dpiY)
{
    // Font sizes follow the vertical resolution; 25.4 mm per inch means 300 dpi gives about 11.81
    // pixels per mm.
    context.fontResolution = dpiY;
    context.pixelsPerMmX = dpiX / 25.4;
    context.pixelsPerMmY = dpiY / 25.4;
}

PrintEngine &Engine()
{
    // A function-local static, built on the first call and shared by every later call.
    static PrintEngine engine;
    return engine;
}

EngineJob::EngineJob()
{
    PrintEngine &engine = Engine();
    if (engine.busy) {
        ShowMessageBox(TranslateText("A print job is already running.", "En utskrift pågår redan."),
                       MbIconInformation, MbOk);
        // m_held stays false, so this object's destructor leaves the running job's busy flag set.
        return;
    }
    engine.busy = true;
    m_held = true;
}

EngineJob::~EngineJob()
{
    if (m_held)
        Engine().busy = false;
}

void FreePhotoImages()
{
    Engine().photo = QImage();
    Engine().signature = QImage();
}

void FreeLayoutCache()
{
    PrintEngine &engine = Engine();
    engine.frontLines.clear();
    engine.backLines.clear();
    engine.pageLines.clear();
    engine.layoutFileName.clear();
    engine.layoutCacheKey.clear();
    engine.backCacheKey.clear();
    engine.pageCacheKey.clear();
}

QString LayoutCacheKeyOf(const QString &fileName)
{
    // A missing file gives an empty key.
    const QFileInfo info(fileName);
    if (!info.exists())
        return {};
    // Milliseconds: a layout saved twice within one second still reloads.
    return fileName + info.lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

void FillCardRecord(const CardDataSource &source)
{
    using namespace vantix::layout;
    // Both tables are cleared first, so no field from the previous record survives into this one.
    ClearMemoTable();
    ClearFieldTable();
    for (const QString &name : source.ListEditableFields())
        AddFieldValue(name, source.GetFieldText(name));
    QImage photo;
    QImage signature;
    source.LoadPersonImages(photo, signature);
    // A null source image stays null rather than being converted.
    Engine().photo = photo.isNull() ? QImage() : ToBitmap24(photo);
    Engine().signature = signature.isNull() ? QImage() : ToBitmap24(signature);
}

} // namespace vantix::printing
