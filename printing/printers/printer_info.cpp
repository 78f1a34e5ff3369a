/*
 * Builds printer diagnostics from a Qt printer: a capability record, a tab-separated report of it,
 * a raster guess from its values and name, and a Swedish information text in millimetres. The
 * three public actions each refresh the device mode, make a printer object for the current printer
 * and read its record without starting a document. ShowPrinterTest and ShowPrinterInfo show their
 * text in a message box; WritePrinterCapsFile writes it to a file. When no printer object can be
 * made, the two boxes report that no printer is installed, and the file writer returns false.
 */
#include "printing/printers/printer_info.h"

#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/numbers/number_format.h"
#include "printing/printers/printer_selection.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPrinter>

namespace vantix::printing {
namespace {

const QString kPrinterInfoCrLf = QStringLiteral("\r\n");

// Converts device pixels to millimetres at dpi pixels per inch, so 4961 pixels at 600 dpi give
// 4961 * 25.4 / 600 = 210.0157, formatted "210.02". A dpi of zero or less formats 0.0 rather than
// dividing by zero.
QString PixelsToMm(int pixels, int dpi)
{
    return FormatFloat(QStringLiteral("0.00"), dpi > 0 ? pixels / (dpi / 25.4) : 0.0);
}

} // namespace

// Fills only what any paint device reports; width and height serve as both paper size and
// printable area, and the offsets keep their zero defaults.
DeviceCaps CapsOfDevice(const QPaintDevice &device)
{
    DeviceCaps caps;
    caps.logPixelsX = device.logicalDpiX();
    caps.logPixelsY = device.logicalDpiY();
    caps.bitsPixel = device.depth();
    caps.numColors = device.colorCount();
    caps.physicalWidth = device.width();
    caps.physicalHeight = device.height();
    caps.horzRes = device.width();
    caps.vertRes = device.height();
    return caps;
}

// Overrides the generic values with the page layout at the printer's own resolution. The offsets
// are the paint rectangle's distance from the paper's edge, so a paint rectangle starting at 71 on
// a sheet starting at 0 gives an offset of 71 pixels. horzRes and vertRes are the printable area,
// not the paper.
DeviceCaps CapsOfPrinter(const QPrinter &printer)
{
    DeviceCaps caps = CapsOfDevice(printer);
    const int dpi = printer.resolution();
    caps.logPixelsX = dpi;
    caps.logPixelsY = dpi;
    const QPageLayout layout = printer.pageLayout();
    const QRect full = layout.fullRectPixels(dpi);
    const QRect paint = layout.paintRectPixels(dpi);
    caps.physicalWidth = full.width();
    caps.physicalHeight = full.height();
    caps.physicalOffsetX = paint.left() - full.left();
    caps.physicalOffsetY = paint.top() - full.top();
    caps.horzRes = paint.width();
    caps.vertRes = paint.height();
    return caps;
}

// Each row becomes label, tab, value and CRLF, so the report also ends with a CRLF; the file
// writer drops that last empty piece when it splits.
QString GetDeviceCapsReport(const DeviceCaps &c)
{
    const QList<std::pair<const char *, qint64>> rows = {
        {"Driver     ", c.driverVersion}, {"Technology ", c.technology},  {"LOGPIXELSX ", c.logPixelsX},
        {"LOGPIXELSY ", c.logPixelsY},    {"BITSPIXEL  ", c.bitsPixel},   {"PLANES    ", c.planes},
        {"NUMCOLORS ", c.numColors},      {"SIZEPALETTE", c.sizePalette}, {"COLORRES  ", c.colorRes},
        {"RASTERCAPS", c.rasterCaps},     {"CURVECAPS ", c.curveCaps},    {"LINECAPS  ", c.lineCaps},
        {"RASTERCAPS", c.rasterCaps},     {"RASTERCAPS", c.rasterCaps},
    };
    QString report;
    for (const auto &[label, value] : rows)
        report += QString::fromLatin1(label) + '\t' + QString::number(value) + kPrinterInfoCrLf;
    return report;
}

// A device counts as raster on any one match: one bit per pixel, exactly 600 by 600 dpi, 96 by 96
// dpi with a nonzero paper size, 24 bits with 16777216 colours, or a name with one of the listed
// substrings. The name is lowercased first, so a name ending in "PDF" in any case matches.
bool IsRasterPrinter(const DeviceCaps &c, const QString &printerName)
{
    const QString name = printerName.toLower();
    return c.bitsPixel == 1 || (c.logPixelsX == 600 && c.logPixelsY == 600) ||
           (c.logPixelsX == 96 && c.logPixelsY == 96 && c.physicalWidth > 0 && c.physicalHeight > 0) ||
           name.contains(QLatin1String("acrobat pdf")) || name.right(3) == QLatin1String("pdf") ||
           name.contains(QLatin1String("rimage everest ii")) ||
           (c.numColors == 16777216 && c.bitsPixel == 24);
}

// The empty strings become blank lines, and lines are joined with CRLF and no trailing one.
// Horizontal sizes use the X resolution and vertical sizes the Y resolution.
QString PrinterInfoText(const QString &printerName, const DeviceCaps &c, bool raster)
{
    QStringList lines;
    lines << printerName << QString();
    lines << QStringLiteral("Upplösning X:   \t%1 dpi").arg(c.logPixelsX);
    lines << QStringLiteral("Upplösning Y:   \t%1 dpi").arg(c.logPixelsY);
    lines << QString();
    lines << QStringLiteral("Bitar/pixel:    \t%1").arg(c.bitsPixel);
    lines << QStringLiteral("Antal färger:   \t%1").arg(c.numColors);
    lines << QStringLiteral("Rasterskrivare: \t%1").arg(raster ? 1 : 0);
    lines << QString();
    lines << QStringLiteral("Pappersbredd:  \t%1 mm").arg(PixelsToMm(c.physicalWidth, c.logPixelsX));
    lines << QStringLiteral("Pappershöjd:    \t%1 mm").arg(PixelsToMm(c.physicalHeight, c.logPixelsY));
    lines << QStringLiteral("Marginal X:     \t%1 mm").arg(PixelsToMm(c.physicalOffsetX, c.logPixelsX));
    lines << QStringLiteral("Marginal Y:     \t%1 mm").arg(PixelsToMm(c.physicalOffsetY, c.logPixelsY));
    lines << QStringLiteral("Skrivbar bredd: \t%1 mm").arg(PixelsToMm(c.horzRes, c.logPixelsX));
    lines << QStringLiteral("Skrivbar höjd:  \t%1 mm").arg(PixelsToMm(c.vertRes, c.logPixelsY));
    return lines.join(kPrinterInfoCrLf);
}

void ShowPrinterTest()
{
    RefreshPrinterDeviceMode();
    std::unique_ptr<QPrinter> printer = CreateCurrentPrinter();
    if (!printer) {
        ShowMessageBox(TranslateText("No printer is installed.", "Ingen skrivare är installerad."),
                       MbIconError, MbOk);
        return;
    }
    // Qt's CUPS engine cannot abort a document once begun (ending it spools
    // an empty card), so the report is read without starting one.
    const DeviceCaps caps = CapsOfPrinter(*printer);
    // The page height and width are the printer object's own pixel size, shown after the report.
    ShowMessageBox(GetDeviceCapsReport(caps) + kPrinterInfoCrLf + QStringLiteral("Page Heighty ") +
                       QString::number(printer->height()) + kPrinterInfoCrLf + QStringLiteral("Page Widthx ") +
                       QString::number(printer->width()),
                   MbIconInformation, MbOk);
}

bool WritePrinterCapsFile(const QString &fileName)
{
    RefreshPrinterDeviceMode();
    std::unique_ptr<QPrinter> printer = CreateCurrentPrinter();
    if (!printer)
        return false;
    const QString report = GetDeviceCapsReport(CapsOfPrinter(*printer));
    // The printer name comes first, then one line per report row.
    QStringList lines{printer->printerName()};
    lines += report.split(kPrinterInfoCrLf, Qt::SkipEmptyParts);
    return WriteAnsiLines(fileName, lines);
}

void ShowPrinterInfo(const QString &printerName)
{
    // An empty name keeps the current printer. An unknown name leaves it unchanged, so the box
    // then describes the current printer.
    if (!printerName.isEmpty())
        SelectPrinterByName(printerName);
    // The name is read here so the box and the raster rule use the printer as listed.
    const QString name = GetCurrentPrinterName();
    RefreshPrinterDeviceMode();
    std::unique_ptr<QPrinter> printer = CreateCurrentPrinter();
    if (!printer) {
        ShowMessageBox(TranslateText("No printer is installed.", "Ingen skrivare är installerad."),
                       MbIconError, MbOk);
        return;
    }
    const DeviceCaps caps = CapsOfPrinter(*printer);
    ShowMessageBox(PrinterInfoText(name, caps, IsRasterPrinter(caps, name)), MbIconInformation, MbOk);
}

} // namespace vantix::printing
