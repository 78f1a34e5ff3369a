/*
 * Reads a label sheet's sizes, margins and counts from text and checks them. From them it derives
 * each label's size in millimetres and the first label's pixel cell. The checks run in a fixed
 * order: sheet size, margins, length range, columns, rows, too many labels, and finally margins
 * that leave no room. CheckLabelSheetLengths and ComputeLabelGeometry both use ReadSheetLengths,
 * so they report the same length errors. ApplyLabelGeometry runs the computation at the editor's
 * zoom and writes the pitch and first cell back into the settings, with a one-label fallback.
 * SplitLabelSheet uses the millimetre fields to sort object lines between the label and the sheet.
 */
#include "layout/records/label_geometry.h"

#include "foundation/language/language.h"
#include "foundation/numbers/rounding.h"
#include "layout/model/editor_services.h"
#include "layout/records/layout_record.h"

#include <cmath>

namespace vantix::layout {
namespace {

QString Raw(const char *key, const QString &record)
{
    return GetLayoutValueRaw(QString::fromLatin1(key), record);
}

// A whole label count of at least 1, else 0.
int LabelCount(const QString &text)
{
    const Converted<std::int32_t> value = ToInt32(text);
    // Example: "3" gives 3, while "0", "-2" and any text ToInt32 can't read give 0.
    return value.ok && value.value >= 1 ? value.value : 0;
}

// A length of the sheet; a missing one (lft, top) counts as 0.
double Length(const char *key, const QString &record)
{
    // Anything ParseLayoutNumber can't read also counts as 0.
    return ParseLayoutNumber(Raw(key, record)).valueOr(0);
}

int Round(double value)
{
    // Rounds halves to even: 2.5 gives 2 and 3.5 gives 4.
    return int(RoundHalfEven(value));
}

} // namespace

QPointF LabelGeometry::labelShiftMm(int column, int row) const
{
    // Example: with labels 50 by 30 mm, column 2 and row 1 shift by (100, 30).
    return {column * labelWidthMm, row * labelHeightMm};
}

LabelSheetSpec LabelSheetSpecFromHeader(const QString &header)
{
    LabelSheetSpec sheet;
    sheet.width = Raw("wid", header);
    sheet.height = Raw("hei", header);
    sheet.columns = Raw("etk", header);
    sheet.rows = Raw("etr", header);
    sheet.marginLeft = Raw("eml", header);
    sheet.marginTop = Raw("emt", header);
    sheet.marginRight = Raw("emr", header);
    sheet.marginBottom = Raw("emb", header);
    return sheet;
}

namespace {

// The six lengths of a sheet in millimetres, read and checked.
struct SheetLengths
{
    LabelSheetError error = LabelSheetError::None;
    double width = 0, height = 0, left = 0, top = 0, right = 0, bottom = 0;
};

// Sheet width and height are checked first, and the margins are read only if both are numbers. On
// any error the six lengths stay 0.
SheetLengths ReadSheetLengths(const LabelSheetSpec &sheet)
{
    SheetLengths l;
    const Converted<double> width = ParseLayoutNumber(sheet.width);
    const Converted<double> height = ParseLayoutNumber(sheet.height);
    if (!width.ok || !height.ok) {
        l.error = LabelSheetError::SheetSizeUnreadable;
        return l;
    }
    const Converted<double> left = ParseLayoutNumber(sheet.marginLeft);
    const Converted<double> top = ParseLayoutNumber(sheet.marginTop);
    const Converted<double> right = ParseLayoutNumber(sheet.marginRight);
    const Converted<double> bottom = ParseLayoutNumber(sheet.marginBottom);
    if (!left.ok || !top.ok || !right.ok || !bottom.ok) {
        l.error = LabelSheetError::MarginUnreadable;
        return l;
    }
    for (const double mm : {width.value, height.value, left.value, top.value, right.value, bottom.value})
        if (!(std::abs(mm) <= kMaxLabelSheetLengthMm)) {
            l.error = LabelSheetError::LengthOutOfRange;
            return l;
        }
    l.width = width.value;
    l.height = height.value;
    l.left = left.value;
    l.top = top.value;
    l.right = right.value;
    l.bottom = bottom.value;
    return l;
}

} // namespace

LabelSheetError CheckLabelSheetLengths(const LabelSheetSpec &sheet)
{
    // Only the length errors can come back from here, never a count error.
    return ReadSheetLengths(sheet).error;
}

LabelGeometry ComputeLabelGeometry(const LabelSheetSpec &sheet, double pixelsPerMm)
{
    LabelGeometry g;
    const SheetLengths mm = ReadSheetLengths(sheet);
    if (mm.error != LabelSheetError::None) {
        g.error = mm.error;
        return g;
    }
    g.columns = LabelCount(sheet.columns);
    g.rows = LabelCount(sheet.rows);
    // When both counts are bad, columns are reported. LabelCount left 0 in the bad one, so both
    // are reset to 1 and the failed geometry still holds a 1 by 1 grid.
    if (g.columns < 1 || g.rows < 1) {
        g.error = g.columns < 1 ? LabelSheetError::ColumnsInvalid : LabelSheetError::RowsInvalid;
        g.columns = g.rows = 1;
        return g;
    }
    if (g.columns > kMaxLabelsAcrossOrDown || g.rows > kMaxLabelsAcrossOrDown) {
        g.error = LabelSheetError::TooManyLabels;
        g.columns = g.rows = 1;
        return g;
    }
    const double usableWidth = mm.width - mm.left - mm.right;
    const double usableHeight = mm.height - mm.top - mm.bottom;
    // Example: a width of 100 with margins 60 and 40 leaves 0 mm. The counts stay as read here,
    // but every millimetre field stays 0.
    if (usableWidth <= 0 || usableHeight <= 0) {
        g.error = LabelSheetError::MarginsExceedSheet;
        return g;
    }
    g.sheetWidthMm = mm.width;
    g.sheetHeightMm = mm.height;
    g.marginLeftMm = mm.left;
    g.marginTopMm = mm.top;
    g.marginRightMm = mm.right;
    g.marginBottomMm = mm.bottom;
    // Example: a 210 mm sheet with 5 mm margins and 4 columns gives labels 50 mm wide.
    g.labelWidthMm = usableWidth / g.columns;
    g.labelHeightMm = usableHeight / g.rows;

    // In pixels the left and top margins are whole pixels and the labels
    // share what remains, as the editor's grid draws them.
    const double s = pixelsPerMm;
    // Example at 4 px/mm: a 5.3 mm left margin gives 21 px. With a 210 mm sheet, a 5 mm right
    // margin and 4 columns, pitchX is (840 − 41) / 4 = 199.75. The cell's right edge is
    // round(220.75) = 221, so the cell is 200 px wide.
    g.left = Round(mm.left * s);
    g.top = Round(mm.top * s);
    g.pitchX = (mm.width * s - (mm.right * s + g.left)) / g.columns;
    g.pitchY = (mm.height * s - (mm.bottom * s + g.top)) / g.rows;
    const int cellRight = Round(g.left + g.pitchX);
    const int cellBottom = Round(g.top + g.pitchY);
    g.firstCell = QRect(g.left, g.top, cellRight - g.left, cellBottom - g.top);
    return g;
}

QString LabelSheetErrorText(LabelSheetError error)
{
    // Columns and rows share one message. The too-many and out-of-range messages fill %1 with
    // their bound.
    switch (error) {
    case LabelSheetError::None:
        return {};
    case LabelSheetError::SheetSizeUnreadable:
        return TranslateText("The sheet size of the label layout is not a number.",
                             "Etikettlayoutens arkstorlek är inte ett tal.");
    case LabelSheetError::ColumnsInvalid:
    case LabelSheetError::RowsInvalid:
        return TranslateText("The label layout needs a whole number of at least 1 labels across and down.",
                             "Etikettlayouten behöver ett heltal om minst 1 etiketter i bredd och höjd.");
    case LabelSheetError::MarginUnreadable:
        return TranslateText("A margin of the label layout is not a number.",
                             "En marginal i etikettlayouten är inte ett tal.");
    case LabelSheetError::TooManyLabels:
        return TranslateText("The label layout has more labels across or down than a sheet holds (at most %1).",
                             "Etikettlayouten har fler etiketter i bredd eller höjd än ett ark rymmer (högst %1).")
            .arg(kMaxLabelsAcrossOrDown);
    case LabelSheetError::LengthOutOfRange:
        return TranslateText("The label layout is damaged: a sheet size or margin lies beyond %1 mm.",
                             "Etikettlayouten är skadad: en arkstorlek eller marginal ligger utanför %1 mm.")
            .arg(kMaxLabelSheetLengthMm);
    case LabelSheetError::MarginsExceedSheet:
        return TranslateText("The margins of the label layout leave no room for a label.",
                             "Etikettlayoutens marginaler lämnar ingen plats för en etikett.");
    }
    return {};
}

LabelSheetSpec LabelSheetSpecOf(const LabelSheetSettings &settings)
{
    LabelSheetSpec sheet;
    sheet.width = settings.LabelPageWidth;
    sheet.height = settings.LabelPageHeight;
    // The counts are written back as text so that ComputeLabelGeometry parses them the same way it
    // parses a header.
    sheet.columns = QString::number(settings.LabelColumns);
    sheet.rows = QString::number(settings.LabelRows);
    sheet.marginLeft = settings.LabelMarginLeft;
    sheet.marginTop = settings.LabelMarginTop;
    sheet.marginRight = settings.LabelMarginRight;
    sheet.marginBottom = settings.LabelMarginBottom;
    return sheet;
}

LabelGeometry ApplyLabelGeometry(LabelSheetSettings &settings, double zoom)
{
    const double s = kPixelsPerMm * zoom;
    LabelGeometry g = ComputeLabelGeometry(LabelSheetSpecOf(settings), s);
    // The error stays set in g. A side beyond the bound or unreadable counts as 0, and a negative
    // size is clamped to 0. Example: a 100 mm wide sheet at zoom 1 gives a pitch of 400 px and a
    // first cell 400 px wide at the origin.
    if (!g.ok()) {
        // A size beyond the bound is no size: it would not fit the pixels.
        const auto side = [](const QString &text) {
            const double mm = ParseLayoutNumber(text).valueOr(0);
            return std::abs(mm) <= kMaxLabelSheetLengthMm ? mm : 0.0;
        };
        const double width = side(settings.LabelPageWidth);
        const double height = side(settings.LabelPageHeight);
        g.columns = g.rows = 1;
        g.left = g.top = 0;
        g.pitchX = std::max(0.0, width * s);
        g.pitchY = std::max(0.0, height * s);
        g.firstCell = QRect(0, 0, Round(g.pitchX), Round(g.pitchY));
    }
    // The settings are updated both on success and on the fallback.
    settings.LabelPitchX = g.pitchX;
    settings.LabelPitchY = g.pitchY;
    settings.LabelFirstCell = g.firstCell;
    return g;
}

void SplitLabelSheet(const QStringList &lines, const LabelGeometry &geometry, QStringList &labelLines,
                     QStringList &sheetLines)
{
    // Both outputs are cleared first, so empty input leaves both empty. The header, the first
    // line, goes to both lists.
    labelLines.clear();
    sheetLines.clear();
    if (lines.isEmpty())
        return;
    labelLines.append(lines.first());
    sheetLines.append(lines.first());
    const double left = geometry.marginLeftMm;
    const double top = geometry.marginTopMm;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString &line = lines[i];
        const double x = Length("lft", line);
        const double y = Length("top", line);
        // The bounds are strict, so an object exactly on the margin goes to the sheet. Example: a
        // 5 mm margin and 50 mm labels need 5 < x < 55. A line without lft reads as 0, which falls
        // outside whenever the left margin is 0 or more.
        const bool inFirstLabel =
            x > left && x < left + geometry.labelWidthMm && y > top && y < top + geometry.labelHeightMm;
        (inFirstLabel ? labelLines : sheetLines).append(line);
    }
}

} // namespace vantix::layout
