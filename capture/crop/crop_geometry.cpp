/*
 * Computes the capture dialog's geometry. Free functions give the frame size, the camera turn, the
 * split regions, the review box and the parsed rotation text. CropView keeps the frame, the
 * picture and the display rectangle, and changes that rectangle as the user fits, places, moves,
 * zooms or turns. fit sets only the display's size, so place or move must follow to position it.
 * scale() turns screen pixels into picture pixels for the cut rectangles, and every value is
 * rounded through RoundCrop.
 */
#include "capture/crop/crop_geometry.h"

#include "capture/settings/capture_settings.h"
#include "foundation/numbers/conversion.h"
#include "foundation/text/property_string.h"
#include "foundation/numbers/rounding.h"

#include <algorithm>

namespace vantix::capture {
namespace {

int RoundCrop(double value)
{
    // All geometry rounds through this one helper, so the same value rounds the same way in every
    // method.
    return int(RoundHalfEven(value));
}

constexpr int kMaxFrameWidth = 720;
constexpr int kMaxSignatureHeight = 480;

} // namespace

QSize CaptureFrameSize(int kind, int method, double ratio, int livePaintHeight)
{
    int width = 0;
    int height = 0;
    // Derives the width from the current height. If that width passes 720, the width is capped
    // instead and the height is taken from the ratio: for height 480 and ratio 2 the width would
    // be 960, so the result is 720 by 360.
    const auto widthFromRatio = [&] {
        if (ratio == 0)
            return;
        const int w = RoundCrop(ratio * height);
        if (w <= kMaxFrameWidth) {
            width = w;
        } else {
            width = kMaxFrameWidth;
            height = RoundCrop(kMaxFrameWidth / ratio);
        }
    };
    if (kind != kSignatureKind) {
        if (method == MethodCamera) {
            // Camera frames follow the live picture: a live height of 550 gives 500 high and 375
            // wide (3:4), before any ratio is applied.
            height = RoundCrop(livePaintHeight / 1.1);
            width = RoundCrop(height * 0.75);
        } else {
            width = 360;
            height = 480;
        }
        widthFromRatio();
    } else if (method == MethodVideo) {
        width = 720;
        height = 180;
        widthFromRatio();
    } else {
        width = 360;
        height = 90;
        // Here the width is fixed and the height is derived from it: ratio 0.5 gives 720, which is
        // over 480, so the frame becomes 240 by 480.
        if (ratio != 0) {
            const int h = RoundCrop(360 / ratio);
            if (h <= kMaxSignatureHeight) {
                height = h;
            } else {
                height = kMaxSignatureHeight;
                width = RoundCrop(kMaxSignatureHeight * ratio);
            }
        }
    }
    return {width, height};
}

int CameraTurnAngle(int reportedAngle, int settingAngle)
{
    // Wraps the difference into -89..270: reported 90 with setting 180 gives -90, then 270;
    // reported 0 with setting 0 stays 0.
    int a = reportedAngle - settingAngle;
    if (a < 0)
        a += 360;
    else if (a > 270)
        a -= 360;
    return a;
}

QSize SplitPhotoRegion(const QSize &scan, int percent, bool vertical)
{
    // A 1000 by 800 scan at 40 percent, vertical, gives a photo region of 400 by 800; the
    // signature then gets the remaining 600 by 800.
    if (vertical)
        return {RoundCrop(scan.width() * percent / 100.0), scan.height()};
    return {scan.width(), RoundCrop(scan.height() * percent / 100.0)};
}

QSize SplitSignatureRegion(const QSize &scan, const QSize &photoRegion, bool vertical)
{
    if (vertical)
        return {scan.width() - photoRegion.width(), photoRegion.height()};
    return {photoRegion.width(), scan.height() - photoRegion.height()};
}

double CropView::scale() const
{
    // Picture 2000 wide shown 500 wide gives 4. A display of zero width gives 1 rather than a
    // division by zero.
    return display.width() > 0 ? double(picture.width()) / display.width() : 1.0;
}

void CropView::fit()
{
    if (picture.isEmpty() || frame.isEmpty())
        return;
    QSize region = picture;
    // A split step works on its region only when that region has a positive size; otherwise the
    // whole picture is used.
    if (split.step != SplitStep::None && split.region.width() > 0 && split.region.height() > 0)
        region = split.region;
    const double c = double(region.width()) / frame.width();
    const double b = double(region.height()) / frame.height();
    // The smaller ratio makes the tighter side just fill the frame: a region of 2000 by 1500 in a
    // 400 by 400 frame gives e = 3.75 and a display of 533 by 400.
    const double e = std::min(b, c);
    display.setSize({RoundCrop(picture.width() / e), RoundCrop(picture.height() / e)});
}

void CropView::place()
{
    // Centred offsets are negative when the display is larger than the frame.
    int left = (frame.width() - display.width()) / 2;
    int top = (frame.height() - display.height()) / 2;
    // The photo region lies at the picture's left or top, so the photo step aligns that edge; the
    // signature step aligns the opposite edge.
    if (split.step == SplitStep::Photo) {
        if (split.vertical)
            left = 0;
        else
            top = 0;
    } else if (split.step == SplitStep::Signature) {
        if (split.vertical)
            left = frame.width() - display.width();
        else
            top = frame.height() - display.height();
    }
    display.moveTopLeft({left, top});
}

void CropView::move(int left, int top)
{
    // Clamps each offset between frame minus display and 0. With frame 400 and display 600, a left
    // of -250 becomes -200.
    if (left > 0)
        left = 0;
    if (left < frame.width() - display.width())
        left = frame.width() - display.width();
    if (top > 0)
        top = 0;
    if (top < frame.height() - display.height())
        top = frame.height() - display.height();
    display.moveTopLeft({left, top});
}

QPoint CropView::centrePoint() const
{
    const double s = scale();
    // Frame centre minus the display offset, in picture pixels; centreOn inverts this and lets
    // move clamp the result.
    return {RoundCrop((frame.width() / 2.0 - display.left()) * s), RoundCrop((frame.height() / 2.0 - display.top()) * s)};
}

void CropView::centreOn(const QPoint &point)
{
    const double s = scale();
    move(RoundCrop(-point.x() / s + frame.width() / 2), RoundCrop(-point.y() / s + frame.height() / 2));
}

QSize CropView::zoomBy(double factor, bool divide)
{
    if (!hasPicture() || factor <= 0)
        return {};
    // divide shrinks the display by factor; otherwise it is multiplied.
    const int h = divide ? RoundCrop(display.height() / factor) : RoundCrop(display.height() * factor);
    const double d = double(picture.width()) / picture.height();
    // growth above 1 means zooming out.
    const double growth = divide ? factor : 1.0 / factor;
    // Zooming out past the frame leaves the display as it is and asks for a larger picture
    // instead. A display 500 high, a frame 400 high and factor 2 with divide give h = 250, so a
    // 2000 by 1500 picture is asked to become 4000 by 3000. Zooming in never takes this branch.
    if ((h < frame.height() || h * d < frame.width()) && growth > 1.0)
        return {RoundCrop(picture.width() * growth), RoundCrop(picture.height() * growth)};
    const int w = RoundCrop(h * d);
    // Moving back by half the size change keeps the display's centre in place; move then
    // re-clamps.
    const int dx = (w - display.width()) / 2;
    const int dy = (h - display.height()) / 2;
    const QPoint at = display.topLeft();
    display.setSize({w, h});
    move(at.x() - dx, at.y() - dy);
    return {};
}

void CropView::pictureGrew(const QSize &grown)
{
    // The display size is kept, so scale() rises with the larger picture.
    picture = grown;
}

QRect CropView::pictureRect(const QRect &frameRect) const
{
    const double s = scale();
    const int left = RoundCrop(s * (frameRect.left() - display.left()));
    const int top = RoundCrop(s * (frameRect.top() - display.top()));
    return {left, top, RoundCrop(s * frameRect.width()), RoundCrop(s * frameRect.height())};
}

QRect CropView::resultSource() const
{
    const double s = scale();
    const int left = RoundCrop(-display.left() * s);
    const int top = RoundCrop(-display.top() * s);
    // Right and bottom are rounded on their own, and the width and height are taken as
    // differences. This keeps the edges consistent, though the size may differ by one from
    // resultSize.
    const int right = RoundCrop(-display.left() * s + frame.width() * s);
    const int bottom = RoundCrop(-display.top() * s + frame.height() * s);
    return {left, top, right - left, bottom - top};
}

QSize CropView::resultSize() const
{
    const double s = scale();
    return {RoundCrop(frame.width() * s), RoundCrop(frame.height() * s)};
}

int CropView::resultDpi(double printWidthMm) const
{
    if (printWidthMm <= 0)
        return 0;
    // Frame pixels in picture pixels over the print width in inches: 400 times scale 3 is 1200
    // pixels; 50.8 mm is 2 inches, so 600 dpi.
    return RoundCrop(frame.width() * scale() / (printWidthMm / 25.4));
}

int CropView::zoomPercent() const
{
    if (picture.height() <= 0)
        return 0;
    // A display 500 high over a picture 2000 high gives 25.
    return RoundCrop(double(display.height()) / picture.height() * 100);
}

void CropView::turned(const QSize &newPicture, bool square)
{
    picture = newPicture;
    if (square) {
        // Square takes the longer side: 300 by 400 becomes 400 by 400. Otherwise a portrait
        // picture keeps the display's height and a landscape one keeps its width.
        const int side = std::max(display.width(), display.height());
        display.setSize({side, side});
    } else if (picture.height() >= picture.width()) {
        display.setWidth(RoundCrop(double(display.height()) * picture.width() / picture.height()));
    } else {
        display.setHeight(RoundCrop(double(display.width()) * picture.height() / picture.width()));
    }
}

QRect ReviewBoxRect(const QString &previewArea, const QSize &frame)
{
    const int w = frame.width();
    const int h = frame.height();
    const QRect whole(0, 0, w, h);
    if (previewArea.isEmpty())
        return whole;
    // Presets are matched without regard to case; the halves use integer division of the frame
    // size.
    const QString half = GetPropValue(QStringLiteral("Half"), previewArea);
    if (half.compare(QLatin1String("Left"), Qt::CaseInsensitive) == 0)
        return {0, 0, w / 2, h};
    if (half.compare(QLatin1String("Right"), Qt::CaseInsensitive) == 0)
        return {w / 2, 0, w / 2, h};
    if (half.compare(QLatin1String("Top"), Qt::CaseInsensitive) == 0)
        return {0, 0, w, h / 2};
    if (half.compare(QLatin1String("Bottom"), Qt::CaseInsensitive) == 0)
        return {0, h / 2, w, h / 2};
    if (half.compare(QLatin1String("Center"), Qt::CaseInsensitive) == 0)
        return {w / 4, h / 4, w / 2, h / 2};
    // Each missing item reads as -1, so the check below sends the box back to the whole frame.
    const QRect box(GetPropInt(QStringLiteral("Left"), previewArea, -1), GetPropInt(QStringLiteral("Top"), previewArea, -1),
                    GetPropInt(QStringLiteral("Width"), previewArea, -1),
                    GetPropInt(QStringLiteral("Height"), previewArea, -1));
    // A box that lacks an item or lies wholly outside cannot be shown.
    if (box.width() <= 0 || box.height() <= 0 || box.left() < 0 || box.top() < 0 || !box.intersects(whole))
        return whole;
    // The box may run past the frame's edge, as long as it overlaps the frame.
    return box;
}

QString ReviewAreaText(const QRect &box, const QSize &frame)
{
    // The whole frame is stored as empty text, which ReviewBoxRect reads back as the whole frame.
    if (box == QRect(QPoint(0, 0), frame))
        return {};
    QString text = SetPropInt(QStringLiteral("Width"), QString(), box.width());
    text = SetPropInt(QStringLiteral("Height"), text, box.height());
    text = SetPropInt(QStringLiteral("Left"), text, box.left());
    return SetPropInt(QStringLiteral("Top"), text, box.top());
}

QString ReviewPresetText(const QString &half)
{
    if (half.isEmpty())
        return {};
    return SetPropValue(QStringLiteral("Half"), half, QString());
}

bool ReadRotationValue(const QString &text, int &value, bool &rewrite)
{
    rewrite = false;
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String("-"))
        return false;
    const Converted<std::int32_t> number = ToInt32(t);
    if (!number)
        return false;
    // % keeps the sign of the number: 450 gives 90, -450 gives -90, and 270 becomes -90 below,
    // while 180 and -180 stay.
    int v = number.value % 360;
    if (v > 180)
        v -= 360;
    else if (v < -180)
        v += 360;
    // For example, 270 read as -90 sets rewrite so the text can be corrected.
    rewrite = v != number.value;
    value = v;
    return true;
}

} // namespace vantix::capture
