#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// The arithmetic of the capture dialog: the crop frame's size, the camera
// angle rule, the split of one scan into photo and signature, and where the
// picture lies under the frame (fit, place, move, zoom, the cut and result
// rectangles). Sizes are screen pixels unless they say picture pixels.
namespace vantix::capture {

inline constexpr int kPhotoKind = 1;
inline constexpr int kSignatureKind = 2;

// The frame of the kind for the method; ratio 0 keeps the default shape.
// livePaintHeight is the height of the live camera picture (method 61).
QSize CaptureFrameSize(int kind, int method, double ratio, int livePaintHeight);

// The turn to apply to a camera's picture that reports its own angle,
// given the kind's angle setting: one of 0, 90, 180, 270 for such inputs.
int CameraTurnAngle(int reportedAngle, int settingAngle);

enum class SplitStep { None, Photo, Signature };

// The part of a split scan that the current step works on.
struct SplitLayout
{
    SplitStep step = SplitStep::None;
    bool vertical = false; // photo left, signature right; else photo on top
    QSize region;          // in picture pixels
};

// The photo takes percent of the scan from the left or top edge.
QSize SplitPhotoRegion(const QSize &scan, int percent, bool vertical);
// The rest of the scan beside or below the photo's region.
QSize SplitSignatureRegion(const QSize &scan, const QSize &photoRegion, bool vertical);

// The shown picture under the frame: display.topLeft() is its offset in the
// frame (never positive while it covers the frame), display.size() its
// size on screen; the picture keeps its proportions.
class CropView
{
public:
    QSize frame;
    QSize picture;
    QRect display;
    SplitLayout split;

    bool hasPicture() const { return picture.width() > 0 && picture.height() > 0 && display.width() > 0; }
    // Picture pixels per screen pixel.
    double scale() const;

    // The picture (or the split step's region) made just to cover the frame.
    void fit();
    // Centred in the frame, or against the frame's edge for a split step.
    void place();
    // Moved, but never so far that the frame shows beyond the picture.
    void move(int left, int top);
    // The picture point at the frame's centre, and back.
    QPoint centrePoint() const;
    void centreOn(const QPoint &point);

    // Zooms the display by factor (divide: by 1/factor) about the frame
    // centre. When the display would no longer cover the frame it stays as
    // it is and the picture must grow instead: the new picture size is
    // returned (the old picture centred on white); else an empty size.
    QSize zoomBy(double factor, bool divide);
    // After the picture grew around its centre.
    void pictureGrew(const QSize &grown);

    // A rectangle of the frame in picture pixels, by the rule of the cut tools.
    QRect pictureRect(const QRect &frameRect) const;
    // What the frame shows, in picture pixels, and the size of the cut.
    QRect resultSource() const;
    QSize resultSize() const;
    // The dots per inch at which the cut fills the printed width.
    int resultDpi(double printWidthMm) const;
    // The zoom in percent of the picture's own size.
    int zoomPercent() const;
    // The display after a turn: square for any angle but 0, else the
    // picture's own proportions keeping the longer direction.
    void turned(const QSize &newPicture, bool square);
};

// Where the review box lies in a frame for the stored preview area: empty
// for the whole frame, "Half" = Left/Right/Top/Bottom/Center, or the items
// Left, Top, Width and Height.
QRect ReviewBoxRect(const QString &previewArea, const QSize &frame);
// The preview area for a box the user placed: empty for the whole frame.
QString ReviewAreaText(const QRect &box, const QSize &frame);
// The preview area of a preset ("" for the whole frame).
QString ReviewPresetText(const QString &half);

// The rotation value text: "" and "-" do nothing (false); other numbers
// outside -180..180 are brought inside by steps of 360, and rewrite says
// the text must be written back.
bool ReadRotationValue(const QString &text, int &value, bool &rewrite);

} // namespace vantix::capture
