#pragma once

#include "foundation/numbers/conversion.h"

#include <QColor>
#include <QPainter>
#include <QRect>
#include <QSize>
#include <QString>

// Millimetres, points and the editor's screen pixels (4 per millimetre at
// zoom 1; points = pixels x 72 / 96), and the object list's descriptions.
namespace vantix::layout {

inline constexpr double kPixelsPerMm = 4.0;

// Object kinds kept in each element control (LayoutObjectKind).
enum LayoutObjectKind : int {
    KindSelect = 100,
    KindFixedText = 101,
    KindDataText = 102,
    KindInterleaved2of5 = 103,
    KindFixedImage = 104,
    KindDynamicImage = 105,
    KindShape = 106,
    KindText = 107,
    KindBarcode = 113,
    KindCardObject = 121,
    KindDataField = 131,
    KindListObject = 141,
    KindHeader = 198,
    KindFromCurrentRecord = 199,
};

// pixels / 4 / zoom in the format "0.00".
QString PixelsToMm(int pixels, double zoom);
// mm x 4 x zoom, halves to even. Not a number (or empty): ok false.
Converted<int> MmToPixels(const QString &mmText, double zoom);
int MmToPixelsAtFullSize(const QString &mmText);
// The millimetres on the pixel grid of the 100 % scale: MmToPixelsAtFullSize / 4
// (85,6 gives 85,5; 53,98 gives 54).
double MmOnPixelGrid(const QString &mmText);
// From a font's pixel height (negative for character height).
int FontHeightToPoints(int pixelHeight);
QString PixelsToPointsText(const QString &pixelText);
QString PointsToPixelsText(const QString &pointText);
QString MmToPointsText(const QString &mmText);
QString PixelsToMmText(const QString &pixelText);
QString MmToPixelsText(const QString &mmText);

// What a description reads of an object.
struct ObjectDescriptionInput
{
    int kind = 0;
    QString record;   // the object's record (its hint)
    QString toolHint; // hint of the tool button of that kind; "" for none
    QString text;     // a label's text
    QString fontName;
    int fontPixelHeight = 0;
    QSize pictureSize; // fixed images; empty when no picture
    int boxWidthPixels = 0;
    double zoom = 1.0;
    bool transparent = false;
    bool isLabel = false; // a rotated label of any kind
    QString fontSize;     // a label's or data field's size as the editor shows it; "" to take it from
                          // the record or the font
};

// The default tool hints by kind ("" for kinds without a tool).
QString DefaultToolHint(int kind);
QString DescribeLayoutObject(const ObjectDescriptionInput &object);
QString GetObjectText(const ObjectDescriptionInput &object);
// Whether the object list writes a text for the kind.
bool IsListedObjectKind(int kind);
// Paints one item of the object list: its rectangle (shrunk by 4 at the
// top, 2 left, 41 right, 1 bottom) filled, the text 20 pixels in.
void PaintObjectListItem(QPainter &painter, const QRect &itemRect, const QString &text, int kind,
                         const QColor &background);

} // namespace vantix::layout
