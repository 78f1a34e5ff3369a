/*
 * Converts between label-sheet settings and the sheet dialog's texts. Typed texts are checked
 * through ComputeLabelGeometry before any setting changes. The sheet preview is drawn from the
 * geometry ApplyLabelGeometry computes and stores back into the settings.
 */
#include "editor/page_setup/label_sheet.h"

#include "foundation/numbers/conversion.h"
#include "foundation/numbers/rounding.h"
#include "layout/records/label_geometry.h"
#include "layout/layout_units.h"

#include <QPainter>

namespace vantix::editor {

using namespace vantix::layout;

namespace {

// Rounds halves to even, so 2.5 gives 2 and 3.5 gives 4; the grid positions use this.
int round(double value)
{
    return int(RoundHalfEven(value));
}

} // namespace

int LabelSheetA4Choice(const QString &width, const QString &height)
{
    // Plain text comparison, so "210.0" or " 210" falls through to 2.
    if (width == u"210" && height == u"297")
        return 0;
    if (width == u"297" && height == u"210")
        return 1;
    return 2;
}

LabelSheetInput LabelSheetInputOf(const LabelSheetSettings &s)
{
    // Columns and rows become text, so the dialog edits every value the same way.
    return {s.LabelPageWidth,   s.LabelPageHeight,  QString::number(s.LabelColumns), QString::number(s.LabelRows),
            s.LabelMarginTop,   s.LabelMarginLeft,  s.LabelMarginBottom,             s.LabelMarginRight,
            s.LabelTableName};
}

QString ApplyLabelSheetInput(const LabelSheetInput &input, LabelSheetSettings &settings)
{
    const auto margin = [](const QString &text) { return text.trimmed().isEmpty() ? QStringLiteral("0") : text; };
    LabelSheetSpec sheet;
    sheet.width = input.width;
    sheet.height = input.height;
    sheet.columns = input.columns.trimmed();
    // Columns and rows are trimmed before the geometry reads them; width and height go in as
    // typed.
    sheet.rows = input.rows.trimmed();
    sheet.marginTop = margin(input.top);
    sheet.marginLeft = margin(input.left);
    sheet.marginBottom = margin(input.bottom);
    sheet.marginRight = margin(input.right);
    // Computed first, but an empty width or height is reported ahead of any geometry error.
    const LabelGeometry g = ComputeLabelGeometry(sheet);
    // An empty size would read as 0 and leave no room for a label.
    if (input.width.trimmed().isEmpty() || input.height.trimmed().isEmpty())
        return LabelSheetErrorText(LabelSheetError::SheetSizeUnreadable);
    if (!g.ok())
        return LabelSheetErrorText(g.error);
    // Reached only when both checks pass, so refused input changes nothing.
    settings.LabelPageWidth = input.width;
    settings.LabelPageHeight = input.height;
    settings.LabelMarginTop = sheet.marginTop;
    settings.LabelMarginLeft = sheet.marginLeft;
    settings.LabelMarginBottom = sheet.marginBottom;
    settings.LabelMarginRight = sheet.marginRight;
    // Columns and rows come from the computed geometry, not from the typed text.
    settings.LabelColumns = g.columns;
    settings.LabelRows = g.rows;
    settings.LabelTableName = input.table;
    return {};
}

QImage DrawLabelSheetGrid(LabelSheetSettings &settings, const QSize &size, double zoom)
{
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    // Also writes the pitch and first label into settings, so callers see them updated after
    // drawing.
    const LabelGeometry g = ApplyLabelGeometry(settings, zoom);
    const int w = image.width(), h = image.height();
    const auto margin = [&](const QString &text) {
        // Right and bottom margins are converted here, clamped at 0, and taken as 0 when the
        // geometry failed.
        return g.ok() ? std::max(0, layout::MmToPixels(text, zoom).valueOr(0)) : 0;
    };
    const int left = g.left, top = g.top;
    const int right = margin(settings.LabelMarginRight), bottom = margin(settings.LabelMarginBottom);
    const QColor light(192, 192, 192);
    QPainter painter(&image);
    image.fill(QColor(128, 128, 128));
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, w - 1, h - 1);
    painter.setPen(QPen(Qt::black, 0, Qt::DotLine));
    // columns + 1 lines bound that many labels. Example: left 10, pitch 50.5, two columns give x =
    // 10, 10 + round(50.5) = 60 and 10 + round(101) = 111.
    for (int d = 0; d <= g.columns; ++d) {
        const int x = left + round(d * g.pitchX);
        painter.drawLine(x, top, x, h - bottom);
    }
    for (int d = 0; d <= g.rows; ++d) {
        const int y = top + round(d * g.pitchY);
        painter.drawLine(left, y, w - right, y);
    }
    // Margins are painted over the dotted lines and stay inside the one-pixel border.
    if (left > 0)
        painter.fillRect(QRect(QPoint(1, 1), QPoint(left, h - 2)), light);
    if (right > 0)
        painter.fillRect(QRect(QPoint(w - right + 1, 1), QPoint(w - 2, h - 2)), light);
    if (top > 0)
        painter.fillRect(QRect(QPoint(1, 1), QPoint(w - 2, top)), light);
    if (bottom > 0)
        painter.fillRect(QRect(QPoint(1, h - bottom + 1), QPoint(w - 2, h - 2)), light);
    // The first label, where its objects are designed: outline from (left,
    // top) up to but not including the far corner.
    const int x2 = left + round(g.pitchX) + 1, y2 = top + round(g.pitchY) + 1;
    // Example: left 10 and pitch 50 give x2 = 61, so the rectangle runs from x 10 to 59, one pixel
    // before the next dotted line at 60.
    painter.setPen(Qt::black);
    painter.setBrush(light);
    painter.drawRect(QRect(QPoint(left, top), QPoint(x2 - 2, y2 - 2)));
    return image;
}

} // namespace vantix::editor
