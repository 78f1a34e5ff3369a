#pragma once

#include "layout/images/image_holder.h"
#include "printing/engine/object_geometry.h"
#include "printing/engine/print_engine.h"

#include <QString>
#include <QStringList>

class QPainter;

// One layout line drawn in device pixels: the dispatcher and the shapes,
// images, barcodes and mould placeholders.
namespace vantix::printing {

// Draws line index of lines. False when the object could not be drawn as it
// must be (a barcode its painter refuses); context.failure then names it.
bool DrawLayoutObject(DrawContext &context, int index, const QStringList &lines, int rotation,
                      double cardHeightMm, double cardWidthMm, double offsetXMm, double offsetYMm);

// Decodes the engine's image stream (the last embedded file found) into
// the holder's picture by the name's extension.
bool LoadEmbeddedImage(layout::ImageHolder &image, const QString &fileName);

// The same for an on-screen image control: metafiles are fitted into its frame.
void LoadEmbeddedImageToControl(layout::ImageHolder &image, const QString &fileName);

// Fits the graphic into the box (keepAspect, alignment) and draws it
// stretched there; false when nothing could be drawn. QPainter hands every
// device (printer, PDF, bitmap) device-independent pixels, so this is also
// the transfer to raster printers.
bool DrawGraphicFit(int x, int y, int boxWidth, bool keepAspect, const QString &position, QPainter &painter,
                    const layout::Graphic &graphic, int boxHeight);

// The symbology code of a btp name (-1 QR code, -2 DataMatrix).
inline constexpr int kSymbologyQr = -1;
inline constexpr int kSymbologyDataMatrix = -2;
int BarcodeSymbologyOf(const QString &btp);
// The value a barcode record encodes, with check digit and padding.
QString BarcodeValue(const QString &record, int symbology, bool thumbnail);
// Upper case, every Å, Ä and Ö replaced for the linear painters.
QString LinearBarcodeText(const QString &value);

// The magnetic track texts of a side header.
void DrawMagneticTrackText(DrawContext &context, const QString &header, double offsetXMm, double offsetYMm);

} // namespace vantix::printing
