#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QPainter;

// The print engine's state: where the current job draws and at which
// resolution, the cached layouts, the photo and signature of the record,
// the selected printer and the magnetic-track state. One job holds it at a
// time; screen drawing uses its own DrawContext.
namespace vantix::printing {

enum PrintOutputKind : int {
    OutputPreview = 1,
    OutputPrinter = 2,
    OutputThumbnail = 4,
    OutputPdfPage = 5,
    OutputPdfFile = 6,
    OutputDatacardPage = 25,
};

bool IsPrinterOutput(int outputKind);

// Millimetres (or points) to device pixels: halves to the even neighbour.
int ToPixels(double value);

// Where and how one side is drawn.
struct DrawContext
{
    QPainter *painter = nullptr;
    int outputKind = OutputPreview;
    bool rasterPrinter = false;
    double pixelsPerMmX = 0;
    double pixelsPerMmY = 0;
    double fontResolution = 0;
    int pageExtentX = 0;
    int pageExtentY = 0;
    // What lies under the objects, for image effects: the target itself
    // when it is a bitmap, else the side's mirror bitmap (none: no effects
    // background).
    const QImage *background = nullptr;
    const QImage *photo = nullptr;
    const QImage *signature = nullptr;
    QStringList prefixList; // EnginePrefixList
    bool magneticTextDrawn = false;
    bool advanceProgress = false;
    // The first object that could not be drawn (a refused barcode), "" when none.
    QString failure;
};

// Sets the scaling from the resolution (dots per inch).
void SetContextResolution(DrawContext &context, double dpiX, double dpiY);

class PrintEngine
{
public:
    // Cached layouts (file name + modification time with milliseconds).
    QStringList frontLines;
    QStringList backLines;
    QStringList pageLines;
    QString layoutFileName;
    QString layoutCacheKey;
    QString backCacheKey;
    QString pageCacheKey;
    int layoutLoads = 0; // files read since start, for the cache's callers

    // PhotoImage and SignatureImage: values that always exist (null when
    // empty), so there is nothing to create before a job.
    QImage photo;
    QImage signature;

    QString selectedPrinterName;
    // The printer chosen, by its name as listed when chosen: a queue added or
    // removed later never turns it into another. "": the default printer.
    QString currentPrinterName;
    QString networkPrinterList;

    QStringList prefixList; // EnginePrefixList
    bool imagesFirst = false;
    // Set by the caller around one card job once the user chose to print
    // the card without its back or page layout that cannot be loaded: the
    // job leaves it out without asking again.
    bool brokenSidesAccepted = false;
    std::function<void(int)> datacardPageCallback;
    bool previewPrintAllowed = true;
    bool previewPrintChosen = false;
    int pageExtentX = 0;
    int pageExtentY = 0;

    bool busy = false;
};

PrintEngine &Engine();

// Holds the engine for one job; a second job while one runs is refused
// with a message (held() false).
class EngineJob
{
public:
    EngineJob();
    ~EngineJob();
    EngineJob(const EngineJob &) = delete;
    EngineJob &operator=(const EngineJob &) = delete;
    bool held() const { return m_held; }

private:
    bool m_held = false;
};

void FreePhotoImages();
void FreeLayoutCache();
// The cache key of a file: its name and modification time, "" when missing.
QString LayoutCacheKeyOf(const QString &fileName);

} // namespace vantix::printing
