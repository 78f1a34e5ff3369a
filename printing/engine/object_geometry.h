#pragma once

#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

// Where layout objects land: the box of an object in device pixels with the
// card's rotation and offsets, the aspect fit of pictures, and the screen
// placement of the editor's and card display's controls (4 pixels per mm).
namespace vantix::printing {

struct SideGeometry
{
    double pixelsPerMmX = 0;
    double pixelsPerMmY = 0;
    int rotation = 0;        // 0, 90, 180, 270 (a card turned in a print mould)
    double cardHeightMm = 0; // the side's header hei
    double cardWidthMm = 0;  // the side's header wid
    double offsetXMm = 0;
    double offsetYMm = 0;
};

// The card's extents in pixels: (W, H).
QSize CardExtents(const SideGeometry &side);
// The box of a record (top, lft, wid, hei read scaled by GetLayoutValue).
QRect ObjectBox(const SideGeometry &side, const QString &record);
// The same from values in millimetres. Every pixel value is held within
// +-16,777,216, so a damaged length gives a box far off the page.
QRect ObjectBoxMm(const SideGeometry &side, double topMm, double leftMm, double widthMm, double heightMm);

// The rectangle a picture of the size takes in the box: the whole box
// without keepAspect, else fitted by the alignment word ("UpperLeft",
// "UpperRight", "LowerLeft", "LowerRight", "Center", ignoring case).
QRect FitPictureRect(const QSize &picture, const QRect &box, bool keepAspect, const QString &position);

// Screen helpers.
int MmToScreenPixels(const QString &mmText);
struct ScreenView
{
    double zoomPercent = 100; // LayoutViewZoom
    int offsetX = 0;          // ViewOffsetX, screen pixels
    int offsetY = 0;          // ViewOffsetY
};
ScreenView &LayoutView();
// The control's rectangle from its record at the view's zoom and offsets.
QRect ScreenControlRect(const QString &record, const ScreenView &view);
// Places the control from its record (kept in its tool tip when none is given).
void PlaceScreenControl(QWidget &control, const QString &record = {});
// The image control's rectangle with its picture fitted by the record's pos;
// a rotated picture has width and height exchanged; an empty picture keeps
// the whole box.
QRect ScreenImageRect(const QString &record, const QSize &picture, bool rotated, const ScreenView &view);
void PlaceScreenImage(QWidget &control, const QSize &picture, bool rotated, const QString &record = {});
// The control's size narrowed to the picture's ratio within the box ratio.
QSize FitSizeToRatio(const QSize &control, const QSize &picture, double boxRatio);
void FitImageControlToRatio(QWidget &control, const QSize &picture, double boxRatio);

} // namespace vantix::printing
