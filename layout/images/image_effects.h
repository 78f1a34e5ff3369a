#pragma once

#include "layout/images/graphic.h"

#include <QImage>
#include <QString>

#include <cstdint>

// Effects of image elements, read from their layout record: a colour made
// transparent, grey scale or a line raster, and opacity over what lies
// under the element; with a hidden cache ("imCash") of the untouched
// picture so that effects are always computed from it.
namespace vantix::layout {

class ImageHolder;

inline constexpr QRgb kInvalidEdgeColour = 0x1FFFFFFF;

// Every TAB item without "=" gets one after its first three characters.
QString LayoutRecordToProps(const QString &record);

// trp present and not "0", opa present and not "0", or ImFx not empty.
// ";" is accepted as separator.
bool HasImageEffects(const QString &props);
bool ControlHasImageEffects(const ImageHolder &image);

// The picture cache.
ImageHolder *FindCachedPicture(const ImageHolder &image);
bool HasCachedPicture(const ImageHolder &image);
// Without a graphic: the cache (made on first use) takes a copy of the
// picture and is returned. With one: the cache takes it; none is returned.
ImageHolder *CachePicture(ImageHolder &image, const Graphic *graphic = nullptr);
// False without a cache; else puts its picture back when asked and frees it.
bool RestoreCachedPicture(ImageHolder &image, bool putBack);

// Applies the effects of the properties (or of the holder's Hint when
// empty) to its picture. Result: that of the transparency step, false when
// there is none or the edge position is invalid (picture then unchanged).
bool ApplyImageEffects(ImageHolder &image, const QString &props, bool useCache);
// The same for a picture printed at (left, top, width, height) of a canvas
// (none allowed); the holder's picture becomes the composed picture.
bool DrawImageWithEffects(int left, int top, int width, const QImage *canvas, ImageHolder &image, int height);

// Marks the pixels matching the key (each of red, green, blue within the
// tolerance): from a seed by flood fill (widened by spread pixels), or
// everywhere when seedX is -1; they take the key colour, which becomes the
// bitmap's transparent colour.
bool MakeBitmapTransparent(Graphic &bitmap, QRgb key, int tolerance, int spread, int seedY, int seedX);
void ConvertBitmapToGreyScale(Graphic &bitmap);
// Lines every spacing rows; dark pixels get a thick line. Threshold is
// bounded to 0-255 and spacing to 1-255.
void ApplyLineEffect(Graphic &bitmap, int threshold, int spacing, int angle, QRgb colour);
// round(bitmap height / (hei / ImFxLineSpace)), bounded to 1-255.
int LineEffectSpacing(int bitmapHeight, double heightMm, double lineSpaceMm);

// (77 R + 150 G + 29 B) shr 8.
int Luminance(QRgb colour);

// Keypad positions 1-9 over the picture; false for any other.
bool GetEdgePixelPosition(int position, const QSize &graphic, int &x, int &y);
QRgb GetEdgePixelColour(int position, const QImage &graphic);

// What the items drawn before the holder put under its rectangle.
bool ComposeBackgroundUnder(const ImageHolder &image, QImage &out);
bool CaptureEffectBackground(const ImageHolder &image);
void FreeEffectBackground();
const QImage *EffectBackground();

} // namespace vantix::layout
