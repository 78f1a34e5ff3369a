/*
 * Converts layout records and millimetre values into pixel rectangles for printing and for the
 * on-screen editor. Printing goes through SideGeometry: sizes scale by per-axis pixels per mm, the
 * box is turned by the card's rotation inside the card's extents, and then it is moved by the
 * side's offsets. Screen placement uses 4 pixels per mm plus the view's offsets, then applies the
 * zoom, and it reads the record from the control's tool tip when none is passed. Every conversion
 * goes through RoundObjectGeometry, which clamps the value and rounds half to even.
 */
#include "printing/engine/object_geometry.h"

#include "foundation/numbers/rounding.h"
#include "foundation/text/text_case.h"
#include "layout/records/layout_record.h"
#include "printing/engine/print_engine.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace vantix::printing {
namespace {

double Number(const QString &key, const QString &record)
{
    return layout::ParseLayoutNumber(layout::GetLayoutValue(key, record)).value;
}

// Pixels are held within this bound: a damaged length (1e28 mm) gives a
// box far off every page instead of a conversion without a defined result,
// and sums of a few such values still fit an int.
constexpr double kMaxObjectPixels = 1 << 24;

int RoundObjectGeometry(double v)
{
    // A NaN gives no ordered result in clamp, so it is mapped to 0 first.
    if (std::isnan(v))
        return 0;
    return int(RoundHalfEven(std::clamp(v, -kMaxObjectPixels, kMaxObjectPixels)));
}

} // namespace

QSize CardExtents(const SideGeometry &side)
{
    return {RoundObjectGeometry(side.cardWidthMm * side.pixelsPerMmX), RoundObjectGeometry(side.cardHeightMm * side.pixelsPerMmY)};
}

QRect ObjectBoxMm(const SideGeometry &side, double topMm, double leftMm, double widthMm, double heightMm)
{
    const QSize extents = CardExtents(side);
    const int H = extents.height();
    const int W = extents.width();
    int top = RoundObjectGeometry(topMm * side.pixelsPerMmY);
    int left = RoundObjectGeometry(leftMm * side.pixelsPerMmX);
    int width = RoundObjectGeometry(widthMm * side.pixelsPerMmX);
    int height = RoundObjectGeometry(heightMm * side.pixelsPerMmY);
    switch (side.rotation) {
    // Rotation maps the unturned box inside the card's W by H. At 90 the old left becomes the top
    // and the new left is measured from the bottom. For example, H 540, top 100, height 50 and
    // left 30 give top 30 and left 390, and width and height are exchanged.
    case 90: {
        const int newTop = left;
        left = H - top - height;
        top = newTop;
        std::swap(width, height);
        break;
    }
    // 180 mirrors both axes within the card; width and height keep their places.
    case 180:
        top = H - top - height;
        left = W - left - width;
        break;
    case 270: {
        const int newTop = W - left - width;
        left = top;
        top = newTop;
        std::swap(width, height);
        break;
    }
    // Any other rotation value leaves the box unturned.
    default:
        break;
    }
    // The offsets are added after turning, so they move the turned box in device pixels.
    top += RoundObjectGeometry(side.offsetYMm * side.pixelsPerMmY);
    left += RoundObjectGeometry(side.offsetXMm * side.pixelsPerMmX);
    return {left, top, width, height};
}

QRect ObjectBox(const SideGeometry &side, const QString &record)
{
    return ObjectBoxMm(side, Number(QStringLiteral("top"), record), Number(QStringLiteral("lft"), record),
                       Number(QStringLiteral("wid"), record), Number(QStringLiteral("hei"), record));
}

QRect FitPictureRect(const QSize &picture, const QRect &box, bool keepAspect, const QString &position)
{
    // Without aspect keeping, or when any side is zero or negative, the box is returned unchanged.
    if (!keepAspect || picture.width() <= 0 || picture.height() <= 0 || box.width() <= 0 || box.height() <= 0)
        return box;
    QRect r = box;
    const double pw = picture.width();
    const double ph = picture.height();
    const double rw = pw / box.width();
    const double rh = ph / box.height();
    // The picture is relatively wider than the box, so it keeps the full width with a reduced
    // height. That height sits at the bottom for the Lower words, in the middle for Center, and
    // otherwise at the top. For example, 200x100 in a 100x100 box gives rw 2, rh 1, height 50, and
    // a Center top 25 lower.
    if (rw > rh) {
        const int newHeight = RoundObjectGeometry(ph / pw * box.width());
        r.setHeight(newHeight);
        if (SameTextCI(position, QStringLiteral("LowerLeft")) ||
            SameTextCI(position, QStringLiteral("LowerRight")))
            r.moveTop(box.top() + box.height() - newHeight);
        else if (SameTextCI(position, QStringLiteral("Center")))
            r.moveTop(box.top() + RoundObjectGeometry((box.height() - newHeight) / 2.0));
    } else if (rw < rh) {
        const int newWidth = RoundObjectGeometry(pw / ph * box.height());
        r.setWidth(newWidth);
        if (SameTextCI(position, QStringLiteral("UpperRight")) ||
            SameTextCI(position, QStringLiteral("LowerRight")))
            r.moveLeft(box.left() + box.width() - newWidth);
        else if (SameTextCI(position, QStringLiteral("Center")))
            r.moveLeft(box.left() + RoundObjectGeometry((box.width() - newWidth) / 2.0));
    }
    return r;
}

int MmToScreenPixels(const QString &mmText)
{
    // For example, "12.5" gives 50.
    return RoundObjectGeometry(layout::ParseLayoutNumber(mmText).value * 4);
}

ScreenView &LayoutView()
{
    static ScreenView view;
    return view;
}

QRect ScreenControlRect(const QString &record, const ScreenView &view)
{
    const double zoom = view.zoomPercent / 100.0;
    auto mm = [&](const char *key) {
        return MmToScreenPixels(layout::GetLayoutValue(QString::fromLatin1(key), record));
    };
    // The offsets are added before the zoom, so they scale with it. For example, lft 10 mm (40
    // pixels) with offset 20 at zoom 150 gives (40 + 20) * 1.5 = 90.
    return {RoundObjectGeometry((mm("lft") + view.offsetX) * zoom), RoundObjectGeometry((mm("top") + view.offsetY) * zoom),
            RoundObjectGeometry(mm("wid") * zoom), RoundObjectGeometry(mm("hei") * zoom)};
}

void PlaceScreenControl(QWidget &control, const QString &record)
{
    // An empty record falls back to the tool tip, where the control keeps its layout record.
    control.setGeometry(ScreenControlRect(record.isEmpty() ? control.toolTip() : record, LayoutView()));
}

QRect ScreenImageRect(const QString &record, const QSize &picture, bool rotated, const ScreenView &view)
{
    const QRect box = ScreenControlRect(record, view);
    if (picture.isEmpty())
        return box;
    // A picture shown turned by a quarter is fitted with its sides exchanged.
    const QSize shown = rotated ? picture.transposed() : picture;
    return FitPictureRect(shown, box, true, layout::GetLayoutValue(QStringLiteral("pos"), record));
}

void PlaceScreenImage(QWidget &control, const QSize &picture, bool rotated, const QString &record)
{
    control.setGeometry(
        ScreenImageRect(record.isEmpty() ? control.toolTip() : record, picture, rotated, LayoutView()));
}

QSize FitSizeToRatio(const QSize &control, const QSize &picture, double boxRatio)
{
    if (picture.width() <= 0 || picture.height() <= 0)
        return control;
    const double a = double(picture.width()) / picture.height();
    // A box ratio at least the picture's keeps the height and derives the width. For example, a
    // 300x200 picture (a = 1.5) in a 200x100 control with ratio 2 gives 150x100. A smaller ratio
    // keeps the width instead.
    if (boxRatio >= a)
        return {RoundObjectGeometry(a * control.height()), control.height()};
    return {control.width(), RoundObjectGeometry(control.width() / a)};
}

void FitImageControlToRatio(QWidget &control, const QSize &picture, double boxRatio)
{
    control.resize(FitSizeToRatio(control.size(), picture, boxRatio));
}

} // namespace vantix::printing
