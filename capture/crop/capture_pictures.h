#pragma once

#include "capture/adjust/adjust_engine.h"
#include "capture/crop/crop_geometry.h"

#include <QImage>

#include <optional>

// The pictures of one capture dialog and what the user does to them under
// the crop frame: a new picture, zoom, rotation, the cut tools with one
// level of undo, the colour operations and the result. No display needed.
namespace vantix::capture {

class CapturePictures
{
public:
    QImage shown;     // what the frame shows: base with the slider values applied
    QImage base;      // after rotation, cuts and one-off colour operations
    QImage unrotated; // every rotation starts from it
    QImage kept;      // the whole scan, kept in the photo step of a split
    QImage coloursBefore; // before the first gray or stretch; null when not remembered
    CropView view;

    // 0 no split; 1..99 the photo step (the photo's percent of the scan);
    // 100 the signature step, which works on the kept scan.
    int splitPosition = 0;
    bool splitVertical = false;
    QSize splitRegion; // the photo's region, set in the photo step

    bool hasPicture() const { return !shown.isNull() && shown.width() > 0; }

    // A new picture (made 24-bit): kept whole in the photo step of a split,
    // fitted to the frame when asked (else shown at displaySize, or at its
    // own size), placed; base and unrotated take copies.
    void setPicture(const QImage &picture, bool fit, const QSize &displaySize = {});
    // The signature step: the kept scan, with the signature's region.
    void useKeptScan();
    // Places the picture again after the frame changed size.
    void setFrame(const QSize &frame);

    // A zoom step about the frame centre: a click zooms by 1.1 (1.01 when
    // fine), out divides; the buttons multiply by 1.1 or 1/1.1 (1.01, 1/1.01).
    void zoomClick(bool in, bool fine);
    void zoomButton(bool in, bool fine);
    // Zooms so that the mark's height fills the frame and its middle is
    // centred; false (nothing done) for a mark under 8 x 8.
    bool zoomToMark(const QRect &mark);
    // Fits and places the picture; with a caller's picture narrower than
    // base (a zoom-out margin was added) base first takes it back: true then,
    // and the colour values must be applied again.
    bool resetZoom(const QImage *callerPicture);

    // Turns the unrotated picture by whole degrees (-180..180): any angle
    // but 0 makes the display square. The values must be applied again.
    void rotate(int angle);
    int angle() const { return m_angle; }

    // Blanks the marked part (or everything else) white. The picture before
    // is kept for one undo; base takes the result.
    void cut(const QRect &mark, bool outside);
    bool canUndoCut() const { return m_cutUndo.has_value(); }
    // The picture before the cut back into shown and base; the values must be
    // applied again. False when there is nothing to undo.
    bool undoCut();
    void dropCutUndo() { m_cutUndo.reset(); }

    // base drawn into shown with the values.
    void applyValues(const AdjustValues &values);
    // One-off operations on base (remembering the colours before the first
    // gray or stretch); the values must be applied again.
    void grayscale();
    void stretch();
    // base takes the remembered colours; false when none are remembered.
    bool restoreColours();
    // A quick step on shown and base.
    void quickAdjust(const AdjustValues &values, bool gray, bool stretch);

    // The part of the picture that the frame shows, cut at the picture's
    // resolution, then stretched to the target size when that is narrower
    // (a smaller cut is never enlarged). Null without a picture.
    QImage takeResult(int targetWidth, int targetHeight) const;
    // The part of base under a box of the frame, at the box's size.
    QImage reviewSource(const QRect &box) const;

private:
    void zoomStep(double factor, bool divide, QPoint centre);
    void grow(const QSize &grown);

    int m_angle = 0;
    std::optional<QImage> m_cutUndo;
};

} // namespace vantix::capture
