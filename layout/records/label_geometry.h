#pragma once

#include "layout/layout_units.h"

#include <QPointF>
#include <QRect>
#include <QString>
#include <QStringList>

// The geometry of a label sheet: equal labels edge to edge inside the four
// margins, so many across and so many down. The print job and the editor
// both compute it here, and both refuse a sheet this function refuses.
namespace vantix::layout {

struct LabelSheetSettings;

// A sheet as its header stores it: lengths in millimetres (either decimal
// separator, an empty margin counts as 0) and whole label counts.
struct LabelSheetSpec
{
    QString width, height; // wid, hei
    QString columns, rows; // etk, etr
    QString marginLeft;    // eml
    QString marginTop;     // emt
    QString marginRight;   // emr
    QString marginBottom;  // emb
};

// The sheet keys of a header record, read unscaled.
LabelSheetSpec LabelSheetSpecFromHeader(const QString &header);

// The most labels across or down a sheet holds: a 1,000 mm sheet of 1 mm
// labels. The counts and their product stay far inside an int.
inline constexpr int kMaxLabelsAcrossOrDown = 1000;
// The longest sheet side or margin (10 m, either sign): pixels computed
// from a longer one would not fit an int at any printer's resolution.
inline constexpr double kMaxLabelSheetLengthMm = 10000;

enum class LabelSheetError {
    None,
    SheetSizeUnreadable, // wid or hei is no number
    ColumnsInvalid,      // etk no whole number or below 1
    RowsInvalid,         // etr no whole number or below 1
    MarginUnreadable,    // a margin is no number
    MarginsExceedSheet,  // no room is left for a label across or down
    TooManyLabels,       // etk or etr beyond kMaxLabelsAcrossOrDown
    LengthOutOfRange,    // a size or margin beyond kMaxLabelSheetLengthMm
};

struct LabelGeometry
{
    LabelSheetError error = LabelSheetError::None;
    int columns = 1;
    int rows = 1;
    double sheetWidthMm = 0;
    double sheetHeightMm = 0;
    double marginLeftMm = 0;
    double marginTopMm = 0;
    double marginRightMm = 0;
    double marginBottomMm = 0;
    // One label in millimetres, not rounded.
    double labelWidthMm = 0;
    double labelHeightMm = 0;
    // At the pixels per millimetre asked for: the left and top margins
    // rounded to whole pixels, the pitch of one label from there, and the
    // first label's cell (its right and bottom edges rounded, exclusive).
    int left = 0;
    int top = 0;
    double pitchX = 0;
    double pitchY = 0;
    QRect firstCell;

    bool ok() const { return error == LabelSheetError::None; }
    // Where the objects of label (column, row) move to, in millimetres from
    // the first label's place: column x label width, row x label height.
    QPointF labelShiftMm(int column, int row) const;
};

// The sheet's sizes and margins alone: SheetSizeUnreadable,
// MarginUnreadable, LengthOutOfRange or None. The editor refuses a header
// for these and opens any other refused sheet as one label.
LabelSheetError CheckLabelSheetLengths(const LabelSheetSpec &sheet);
// Every value checked before any division; on an error only error is set.
LabelGeometry ComputeLabelGeometry(const LabelSheetSpec &sheet, double pixelsPerMm = kPixelsPerMm);
// The message for an error, "" for none.
QString LabelSheetErrorText(LabelSheetError error);

// The editor's label-sheet settings as a sheet.
LabelSheetSpec LabelSheetSpecOf(const LabelSheetSettings &settings);
// The editor's label pitch and first label at the zoom (4 x zoom pixels per
// millimetre). A sheet the geometry refuses (no label across or down,
// margins that leave no room) is held as one label covering the sheet.
LabelGeometry ApplyLabelGeometry(LabelSheetSettings &settings, double zoom);

// Splits the lines of a sheet (header first): the header and every object
// whose lft and top lie strictly inside the first label go to labelLines,
// in file order; the header and every other object to sheetLines.
void SplitLabelSheet(const QStringList &lines, const LabelGeometry &geometry, QStringList &labelLines,
                     QStringList &sheetLines);

} // namespace vantix::layout
