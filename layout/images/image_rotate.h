#pragma once

#include "layout/images/graphic.h"

#include <QImage>

// Turning pictures: quarter turns of bitmaps, any angle for bitmaps and
// PNG images with alpha. A positive angle turns clockwise on screen.
namespace vantix::layout {

class ImageHolder;

// 90 maps (x, y) to (H - 1 - y, x); 270 maps (x, y) to (y, W - 1 - x).
void RotateBitmap90(QImage &bitmap);
void RotateBitmap180(QImage &bitmap);
void RotateBitmap270(QImage &bitmap);

// Made 24-bit; 90, 180, 270 by quarter turns, any other angle by
// RotateBitmapByAngle about the centre on white.
void RotateBitmap(int angle, QImage &bitmap);

// Rotation onto a square of side max(W, H) holding the picture centred;
// the centre -1 means the picture's middle. Corners may be cut.
void RotateBitmapByAngle(int angle, QImage &bitmap, int centreX, QRgb background, int centreY);

// The source holder's picture turned by the angle about the given centre
// becomes the target's picture; an angle of 0 does nothing.
void RotateImageByAngle(const ImageHolder &source, ImageHolder &target, int angle, int centreY, int centreX);

// Rotation of an RGB or RGBA image onto an enlarged canvas; pixels outside
// the source take its bottom-left colour with alpha 0.
void RotatePngByAngle(const QImage &png, QImage &target, int angle);

// The angle brought into [0, 360).
double NormalizeAngle(double degrees);

// True when the graphic was drawn at (0, 0) into the bitmap, made 24-bit
// and sized like the graphic.
bool DrawGraphicToBitmap(const Graphic *graphic, QImage *bitmap);

// The picture stretched into a 24-bit bitmap of width x height (0 takes the
// holder's own) becomes the picture, transparent on its bottom-left colour.
void ImageToTransparentBitmap(int width, int height, ImageHolder &image);

// Turns the holder's picture: a PNG by any angle, bitmaps by quarter turns.
void RotateImagePicture(int angle, ImageHolder &image);

} // namespace vantix::layout
