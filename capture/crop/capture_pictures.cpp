/*
 * Keeps the capture dialog's pictures and their CropView in step. unrotated is where every
 * rotation starts, base holds rotation, cuts and one-off colour operations, and shown is base with
 * the slider values applied. Zooming out grows all three on a white margin and re-centres the
 * view. rotate() rebuilds base from unrotated, and cut() blanks part of the picture while keeping
 * one undo. Operations that reset shown from base leave the caller to apply the values again.
 * takeResult() cuts out the part that the frame shows.
 */
#include "capture/crop/capture_pictures.h"

#include "foundation/graphics/image_resample.h"
#include "foundation/numbers/rounding.h"
#include "layout/images/graphic.h"
#include "layout/images/image_rotate.h"

#include <QPainter>

namespace vantix::capture {
namespace {

// The smallest mark side in frame pixels that zoomToMark accepts.
constexpr int kMinMark = 8;

int Round(double value)
{
    // Rounds half to even: 2.5 gives 2 and 3.5 gives 4.
    return int(RoundHalfEven(value));
}

// The picture centred on a white bitmap grown by the factor.
QImage GrownOnWhite(const QImage &picture, double growth)
{
    if (picture.isNull())
        return picture;
    // A 200 x 100 picture grown by 1.1 becomes 220 x 110, with the picture drawn at (10, 5).
    QImage canvas = layout::NewBitmap(Round(picture.width() * growth), Round(picture.height() * growth));
    QPainter p(&canvas);
    p.drawImage((canvas.width() - picture.width()) / 2, (canvas.height() - picture.height()) / 2, picture);
    return canvas;
}

} // namespace

void CapturePictures::setPicture(const QImage &picture, bool fit, const QSize &displaySize)
{
    shown = layout::ToBitmap24(picture);
    // shown already holds the conversion here, so hasPicture() turns false while view and the
    // other images keep their old values.
    if (shown.isNull() || shown.width() == 0)
        return;
    view.picture = shown.size();
    view.split = {};
    // The photo step keeps a copy of the whole scan for the signature step. Position 100 uses the
    // splitRegion saved by an earlier photo step.
    if (splitPosition >= 1 && splitPosition <= 99) {
        kept = shown.copy();
        splitRegion = SplitPhotoRegion(shown.size(), splitPosition, splitVertical);
        view.split = {SplitStep::Photo, splitVertical, splitRegion};
    } else if (splitPosition == 100) {
        view.split = {SplitStep::Signature, splitVertical,
                      SplitSignatureRegion(shown.size(), splitRegion, splitVertical)};
    }
    // Without fitting, an empty displaySize shows the picture at its own size.
    if (fit)
        view.fit();
    else
        view.display.setSize(displaySize.isEmpty() ? shown.size() : displaySize);
    view.place();
    // base and unrotated start equal to the new picture, and the rotation angle is reset.
    base = shown;
    unrotated = shown;
    m_angle = 0;
}

void CapturePictures::useKeptScan()
{
    setPicture(kept, true);
}

void CapturePictures::setFrame(const QSize &frame)
{
    view.frame = frame;
}

void CapturePictures::grow(const QSize &grown)
{
    // The factor comes from the widths and is applied to both sides. kept and coloursBefore are
    // not grown.
    const double growth = double(grown.width()) / view.picture.width();
    shown = GrownOnWhite(shown, growth);
    base = GrownOnWhite(base, growth);
    unrotated = GrownOnWhite(unrotated, growth);
    view.pictureGrew(shown.size());
}

void CapturePictures::zoomStep(double factor, bool divide, QPoint centre)
{
    if (!hasPicture())
        return;
    const QSize before = view.picture;
    // Only a valid, non-empty size from zoomBy grows the pictures with a margin; otherwise only
    // the view changes.
    const QSize grown = view.zoomBy(factor, divide);
    if (grown.isValid() && !grown.isEmpty()) {
        grow(grown);
        // The same point of the picture, now inside the white margin.
        centre += QPoint((view.picture.width() - before.width()) / 2, (view.picture.height() - before.height()) / 2);
    }
    view.centreOn(centre);
}

void CapturePictures::zoomClick(bool in, bool fine)
{
    // A click out keeps the factor and divides by it; zoomButton instead multiplies by the
    // reciprocal (0.909... is about 1/1.1).
    zoomStep(fine ? 1.01 : 1.1, !in, view.centrePoint());
}

void CapturePictures::zoomButton(bool in, bool fine)
{
    const double factor = in ? (fine ? 1.01 : 1.1) : (fine ? 0.9900990099 : 0.9090909091);
    zoomStep(factor, false, view.centrePoint());
}

bool CapturePictures::zoomToMark(const QRect &mark)
{
    if (!hasPicture() || view.frame.height() <= 0 || mark.width() < kMinMark || mark.height() < kMinMark)
        return false;
    const double s = view.scale();
    // The mark's middle in picture pixels. With scale 2, display left 10, mark left 30 and width
    // 40: 2 * 20 + 80 / 2 = 80.
    const QPoint centre(Round(s * (mark.left() - view.display.left())) + Round(s * mark.width()) / 2,
                        Round(s * (mark.top() - view.display.top())) + Round(s * mark.height()) / 2);
    // A frame 300 high and a mark 60 high give a factor of 5.
    zoomStep(double(view.frame.height()) / mark.height(), false, centre);
    return true;
}

bool CapturePictures::resetZoom(const QImage *callerPicture)
{
    bool replaced = false;
    // Only a narrower caller picture replaces the pictures; an equal or wider one is ignored. The
    // replacement also resets the rotation.
    if (callerPicture && !callerPicture->isNull() && callerPicture->width() < base.width()) {
        base = layout::ToBitmap24(*callerPicture);
        unrotated = base;
        shown = base;
        view.picture = base.size();
        m_angle = 0;
        replaced = true;
    }
    if (!hasPicture())
        return replaced;
    view.fit();
    view.place();
    return replaced;
}

void CapturePictures::rotate(int angle)
{
    if (unrotated.isNull())
        return;
    m_angle = angle;
    // Every turn starts from unrotated, so angles do not add up: rotate(10) then rotate(20) turns
    // by 20. This also drops cuts and colour operations made on base.
    base = unrotated;
    if (angle != 0) {
        QImage turned = base.copy();
        // The corners uncovered by the turn are filled white.
        layout::RotateBitmapByAngle(angle, turned, -1, qRgb(255, 255, 255), -1);
        shown = layout::ToBitmap24(turned);
        view.turned(shown.size(), true);
    } else {
        shown = base;
        view.turned(shown.size(), false);
    }
    base = shown;
    view.place();
}

void CapturePictures::cut(const QRect &mark, bool outside)
{
    if (!hasPicture())
        return;
    // The mark is mapped into picture pixels and clipped to the picture.
    const QRect area = view.pictureRect(mark).intersected(shown.rect());
    // Only one undo is kept; a second cut overwrites the first.
    m_cutUndo = shown.copy();
    QImage result = shown.copy();
    QPainter p(&result);
    if (outside) {
        // Outside mode keeps only the marked part and whitens everything else.
        const QImage inside = shown.copy(area);
        p.fillRect(result.rect(), Qt::white);
        p.drawImage(area.topLeft(), inside);
    } else {
        p.fillRect(area, Qt::white);
    }
    p.end();
    shown = result;
    base = result; // what is shown now becomes the base, adjustments included
}

bool CapturePictures::undoCut()
{
    if (!m_cutUndo)
        return false;
    shown = *m_cutUndo;
    base = *m_cutUndo;
    m_cutUndo.reset();
    return true;
}

void CapturePictures::applyValues(const AdjustValues &values)
{
    if (base.isNull())
        return;
    // AdjustColours reads base and writes shown, so base is unchanged and the values can be
    // applied again.
    AdjustColours(base, shown, values);
}

void CapturePictures::grayscale()
{
    if (base.isNull())
        return;
    // Only the first gray or stretch remembers base, so restoreColours() goes back to before the
    // whole series.
    if (coloursBefore.isNull())
        coloursBefore = base;
    MakeGrayscale(base);
}

void CapturePictures::stretch()
{
    if (base.isNull())
        return;
    if (coloursBefore.isNull())
        coloursBefore = base;
    StretchHistogram(base);
}

bool CapturePictures::restoreColours()
{
    if (coloursBefore.isNull())
        return false;
    base = coloursBefore;
    shown = base;
    coloursBefore = QImage();
    // The remembered picture is not grown by zooming, so its size can differ from the view's; the
    // view is then fitted and placed again.
    if (view.picture != base.size()) {
        view.picture = base.size();
        view.fit();
        view.place();
    }
    return true;
}

void CapturePictures::quickAdjust(const AdjustValues &values, bool gray, bool stretch)
{
    if (!hasPicture())
        return;
    // Unlike applyValues, the quick step changes both images, so later value changes start from
    // the adjusted base.
    QuickAdjust(shown, values, gray, stretch);
    QuickAdjust(base, values, gray, stretch);
}

QImage CapturePictures::takeResult(int targetWidth, int targetHeight) const
{
    if (!hasPicture())
        return {};
    const QSize size = view.resultSize();
    QImage cut = layout::NewBitmap(size.width(), size.height());
    if (cut.isNull())
        return {};
    {
        QPainter p(&cut);
        p.drawImage(cut.rect(), shown, view.resultSource());
    }
    // The result is only made smaller. A 800 x 600 cut with target 400 x 300 is resampled; a
    // target width of 1000, or a target width or height of 0, returns the cut at its own size.
    if (targetWidth != 0 && targetWidth < cut.width() && targetHeight > 0) {
        QImage target = layout::NewBitmap(targetWidth, targetHeight);
        ResampleBitmap(cut, target, -1);
        return target;
    }
    return cut;
}

QImage CapturePictures::reviewSource(const QRect &box) const
{
    if (base.isNull() || box.isEmpty())
        return {};
    QImage source = layout::NewBitmap(box.width(), box.height());
    QPainter p(&source);
    // The box is mapped into picture pixels and that part of base is drawn at the box's size.
    p.drawImage(source.rect(), base, view.pictureRect(box));
    return source;
}

} // namespace vantix::capture
