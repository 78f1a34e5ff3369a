#include "printing/printers/pdf_output.h"

#include "foundation/system/app_folders.h"
#include "foundation/format_settings.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/text/property_string.h"
#include "foundation/numbers/rounding.h"
#include "layout/records/layout_record.h"
#include "printing/layouts/layout_queries.h"

#include <QBuffer>
#include <QFileDialog>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <cmath>
#include <memory>

namespace vantix::printing {
namespace {

struct PdfDocument
{
    QByteArray bytes;
    std::unique_ptr<QBuffer> buffer;
    std::unique_ptr<QPdfWriter> writer;
    std::unique_ptr<QPainter> painter;
};

std::unique_ptr<PdfDocument> &Document()
{
    static std::unique_ptr<PdfDocument> document;
    return document;
}

int g_resolution = 300;

PdfFileChooser &Chooser()
{
    static PdfFileChooser chooser = [](const QString &proposed, const QString &folder) {
        return QFileDialog::getSaveFileName(nullptr, QString(), QDir(folder).filePath(proposed),
                                            QStringLiteral("PDF files (*.pdf)"));
    };
    return chooser;
}

QString Setting(const char *name, const QString &defaultValue)
{
    return GetPropValueDef(QString::fromLatin1(name), PdfSettings(), defaultValue);
}

} // namespace

QString &PdfSettings()
{
    static QString settings;
    return settings;
}

int PdfResolution()
{
    return g_resolution;
}

void SetPdfFileChooser(PdfFileChooser chooser)
{
    Chooser() = std::move(chooser);
}

bool GetLayoutPageSize(const QString &layoutFile, double &widthMm, double &heightMm)
{
    layout::ScopedLayoutScale unscaled(0);
    const QString header = GetLayoutHeaderLine(layoutFile);
    if (header.isEmpty())
        return false;
    widthMm = layout::ParseLayoutNumber(layout::GetLayoutValue(QStringLiteral("wid"), header)).value;
    heightMm = layout::ParseLayoutNumber(layout::GetLayoutValue(QStringLiteral("hei"), header)).value;
    const QString mould = layout::GetLayoutValue(QStringLiteral("mal"), header);
    if (!mould.isEmpty() && mould != QLatin1String("BacksideNewPage")) {
        const QString mouldFile = layout::GetFileFolder(layoutFile) + mould + QStringLiteral(".kvm");
        if (QFileInfo::exists(mouldFile))
            return GetLayoutPageSize(mouldFile, widthMm, heightMm);
    }
    return true;
}

bool StartPdfDocument(const QString &layoutFile)
{
    const QDateTime now = Now();
    QString fileName = Setting("Filename", QString());
    if (fileName.isEmpty() || QFileInfo(fileName).isDir()) {
        const QString folder = fileName.isEmpty() ? GetAppFolder() : fileName;
        // "yyyymmdd hhmmss" in the program's pattern language.
        const QString proposed = now.toString(QStringLiteral("yyyyMMdd HHmmss")) + QStringLiteral(".pdf");
        fileName = Chooser()(proposed, folder);
        if (fileName.isEmpty())
            return false;
        if (QFileInfo(fileName).suffix().isEmpty())
            fileName += QStringLiteral(".pdf");
    }
    PdfSettings() = SetPropValue(QStringLiteral("Filename"), fileName, PdfSettings());

    auto document = std::make_unique<PdfDocument>();
    document->buffer = std::make_unique<QBuffer>(&document->bytes);
    document->buffer->open(QIODevice::WriteOnly);
    document->writer = std::make_unique<QPdfWriter>(document->buffer.get());
    QPdfWriter &writer = *document->writer;
    writer.setCreator(Setting("Creator", QString()));
    writer.setTitle(Setting("Title", QFileInfo(fileName).completeBaseName()));
    g_resolution = Setting("Resolution", QStringLiteral("300")).toInt();
    if (g_resolution <= 0)
        g_resolution = 300;
    writer.setResolution(g_resolution);
    double widthMm = 0;
    double heightMm = 0;
    GetLayoutPageSize(layoutFile, widthMm, heightMm);
    // A PDF page is at most 14,400 points a side; a layout stating more (a
    // damaged size, 1e28 mm) keeps the writer's own page.
    const auto pagePoints = [](double mm) {
        const double points = mm * 72 / 25.4;
        return std::isfinite(points) && points > 0 && points <= 14400 ? int(RoundHalfEven(points)) : 0;
    };
    const QSize points(pagePoints(widthMm), pagePoints(heightMm));
    if (points.width() > 0 && points.height() > 0)
        writer.setPageSize(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    document->painter = std::make_unique<QPainter>();
    if (!document->painter->begin(&writer)) {
        ShowMessageBox(
            TranslateText("The PDF document could not be started.", "PDF-dokumentet kunde inte startas."),
            MbIconError, MbOk);
        return false;
    }
    Document() = std::move(document);
    return true;
}

QPainter *PdfPainter()
{
    return Document() ? Document()->painter.get() : nullptr;
}

QPdfWriter *PdfWriter()
{
    return Document() ? Document()->writer.get() : nullptr;
}

bool FinishPdfDocument(bool save)
{
    std::unique_ptr<PdfDocument> document = std::move(Document());
    if (!document)
        return !save;
    document->painter->end();
    if (!save)
        return true;
    const QString fileName = Setting("Filename", QString());
    QSaveFile file(fileName);
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.write(document->bytes) == document->bytes.size() && file.commit();
    if (!written)
        ShowMessageBox(TranslateText("The PDF file %1 could not be saved.", "PDF-filen %1 kunde inte sparas.")
                           .arg(fileName),
                       MbIconError, MbOk);
    return written;
}

} // namespace vantix::printing
