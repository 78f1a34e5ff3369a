#include "layout/records/label_geometry.h"

#include "foundation/language/language.h"
#include "foundation/numbers/rounding.h"
#include "layout/model/editor_services.h"
#include "layout/records/layout_record.h"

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
    return value.ok && value.value >= 1 ? value.value : 0;
}

// A length of the sheet; a missing one (lft, top) counts as 0.
double Length(const char *key, const QString &record)
{
    return ParseLayoutNumber(Raw(key, record)).valueOr(0);
}

int Round(double value)
{
    return int(RoundHalfEven(value));
}

} // namespace

QPointF LabelGeometry::labelShiftMm(int column, int row) const
{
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

LabelGeometry ComputeLabelGeometry(const LabelSheetSpec &sheet, double pixelsPerMm)
{
    LabelGeometry g;
    const Converted<double> width = ParseLayoutNumber(sheet.width);
    const Converted<double> height = ParseLayoutNumber(sheet.height);
    if (!width.ok || !height.ok) {
        g.error = LabelSheetError::SheetSizeUnreadable;
        return g;
    }
    g.columns = LabelCount(sheet.columns);
    g.rows = LabelCount(sheet.rows);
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
    const Converted<double> left = ParseLayoutNumber(sheet.marginLeft);
    const Converted<double> top = ParseLayoutNumber(sheet.marginTop);
    const Converted<double> right = ParseLayoutNumber(sheet.marginRight);
    const Converted<double> bottom = ParseLayoutNumber(sheet.marginBottom);
    if (!left.ok || !top.ok || !right.ok || !bottom.ok) {
        g.error = LabelSheetError::MarginUnreadable;
        return g;
    }
    const double usableWidth = width.value - left.value - right.value;
    const double usableHeight = height.value - top.value - bottom.value;
    if (usableWidth <= 0 || usableHeight <= 0) {
        g.error = LabelSheetError::MarginsExceedSheet;
        return g;
    }
    g.sheetWidthMm = width.value;
    g.sheetHeightMm = height.value;
    g.marginLeftMm = left.value;
    g.marginTopMm = top.value;
    g.marginRightMm = right.value;
    g.marginBottomMm = bottom.value;
    g.labelWidthMm = usableWidth / g.columns;
    g.labelHeightMm = usableHeight / g.rows;

    // In pixels the left and top margins are whole pixels and the labels
    // share what remains, as the editor's grid draws them.
    const double s = pixelsPerMm;
    g.left = Round(left.value * s);
    g.top = Round(top.value * s);
    g.pitchX = (width.value * s - (right.value * s + g.left)) / g.columns;
    g.pitchY = (height.value * s - (bottom.value * s + g.top)) / g.rows;
    const int cellRight = Round(g.left + g.pitchX);
    const int cellBottom = Round(g.top + g.pitchY);
    g.firstCell = QRect(g.left, g.top, cellRight - g.left, cellBottom - g.top);
    return g;
}

QString LabelSheetErrorText(LabelSheetError error)
{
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
    if (!g.ok()) {
        const double width = ParseLayoutNumber(settings.LabelPageWidth).valueOr(0);
        const double height = ParseLayoutNumber(settings.LabelPageHeight).valueOr(0);
        g.columns = g.rows = 1;
        g.left = g.top = 0;
        g.pitchX = std::max(0.0, width * s);
        g.pitchY = std::max(0.0, height * s);
        g.firstCell = QRect(0, 0, Round(g.pitchX), Round(g.pitchY));
    }
    settings.LabelPitchX = g.pitchX;
    settings.LabelPitchY = g.pitchY;
    settings.LabelFirstCell = g.firstCell;
    return g;
}

void SplitLabelSheet(const QStringList &lines, const LabelGeometry &geometry, QStringList &labelLines,
                     QStringList &sheetLines)
{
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
        const bool inFirstLabel =
            x > left && x < left + geometry.labelWidthMm && y > top && y < top + geometry.labelHeightMm;
        (inFirstLabel ? labelLines : sheetLines).append(line);
    }
}

} // namespace vantix::layout
