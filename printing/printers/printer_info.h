#pragma once

#include <QString>

class QPaintDevice;
class QPrinter;

// Printer diagnostics: the capability report, the printer test and the
// information box, and the raster-printer rule.
namespace vantix::printing {

// What a device reports, in the units the report prints. Values CUPS has
// no counterpart for are fixed: a raster printer of one plane.
struct DeviceCaps
{
    int driverVersion = 0x400;
    int technology = 2; // raster printer
    int logPixelsX = 0;
    int logPixelsY = 0;
    int bitsPixel = 0;
    int planes = 1;
    qint64 numColors = 0;
    int sizePalette = 0;
    int colorRes = 24;
    int rasterCaps = 0x7E99; // bitmaps, stretching and device-independent bits
    int curveCaps = 0x1FF;
    int lineCaps = 0xFE;
    int physicalWidth = 0; // pixels
    int physicalHeight = 0;
    int physicalOffsetX = 0;
    int physicalOffsetY = 0;
    int horzRes = 0; // printable pixels
    int vertRes = 0;
};

DeviceCaps CapsOfPrinter(const QPrinter &printer);
DeviceCaps CapsOfDevice(const QPaintDevice &device);

QString GetDeviceCapsReport(const DeviceCaps &caps);
// The raster rule for a device and the current printer's name.
bool IsRasterPrinter(const DeviceCaps &caps, const QString &printerName);
// The printer information text of the box.
QString PrinterInfoText(const QString &printerName, const DeviceCaps &caps, bool raster);

// Begins a document on the current printer, shows the report, aborts it.
void ShowPrinterTest();
bool WritePrinterCapsFile(const QString &fileName);
void ShowPrinterInfo(const QString &printerName);

} // namespace vantix::printing
