/*
 * Converts between a proportion text and the dialog's three field texts plus one unit, and renders
 * the text for display. ReadProportionFields parses the text. ConvertProportionUnit rewrites width
 * and height when the unit changes. ProportionFieldsUsable decides whether OK is allowed.
 * ProportionResult writes the text back with a tab before the dpi or "px", and ProportionShapeRect
 * fits the preview. When converting, one ratio unit counts as 10 mm.
 */
#include "capture/settings/proportion_units.h"

#include "foundation/numbers/conversion.h"
#include "foundation/text/property_string.h"
#include "foundation/numbers/rounding.h"
#include "foundation/text/text_utils.h"

namespace vantix::capture {
namespace {

QString DefaultOf(int kind)
{
    // The text forms of kDefaultSignatureRatio and kDefaultPhotoRatio; kind 1 is the signature and
    // any other kind the photo.
    return kind == 1 ? QStringLiteral("4:1") : QStringLiteral("3:4");
}

double Number(const QString &text)
{
    return ToDouble(text).valueOr(0.0);
}

QString Whole(double value)
{
    // Every converted number is written as a whole number.
    return QString::number(RoundHalfEven(value));
}

void SplitRatio(const QString &item, QString &width, QString &height)
{
    const qsizetype colon = item.indexOf(':');
    width = colon < 0 ? item : item.left(colon);
    height = colon < 0 ? QString() : item.mid(colon + 1);
}

} // namespace

ProportionFields ReadProportionFields(const QString &proportion, int kind)
{
    // An empty text reads as the kind's default ratio, with no second item.
    const QString list = proportion.isEmpty() ? DefaultOf(kind) : SemicolonToTab(proportion);
    ProportionFields fields;
    SplitRatio(GetItem(0, list), fields.width, fields.height);
    const QString unit = GetItem(1, list);
    if (unit.compare(QLatin1String("px"), Qt::CaseInsensitive) == 0) {
        fields.unit = ProportionUnit::Pixels;
    } else if (IsInteger(unit)) {
        fields.unit = ProportionUnit::Millimetres;
        fields.resolution = unit; // kept as written even when it does not convert
    }
    return fields;
}

void ConvertProportionUnit(ProportionFields &fields, ProportionUnit to)
{
    const ProportionUnit from = fields.unit;
    fields.unit = to;
    // The unit is replaced even when no conversion follows.
    if (from == to)
        return;
    const double dpi = ToInt32(fields.resolution).valueOr(0);
    const double w = Number(fields.width);
    const double h = Number(fields.height);
    const auto set = [&](double nw, double nh) {
        fields.width = Whole(nw);
        fields.height = Whole(nh);
    };
    switch (from) {
    case ProportionUnit::Ratio:
        // Example: 3:4 becomes 30 x 40 mm, or at 300 dpi 354.3 and 472.4, written 354 x 472 px.
        // Without a readable resolution the dpi is 0, and a conversion to pixels gives 0 x 0.
        if (to == ProportionUnit::Millimetres)
            set(w * 10, h * 10);
        else
            set(w * dpi * 10 / 25.4, h * dpi * 10 / 25.4);
        break;
    case ProportionUnit::Millimetres:
        if (to == ProportionUnit::Ratio) {
            // Divides by 10 only when both numbers are at least 10: 30 x 40 mm gives 3:4, while 5
            // x 8 mm stays 5:8.
            if (w >= 10 && h >= 10)
                set(w / 10, h / 10);
            else
                set(w, h);
        } else {
            set(w * dpi / 25.4, h * dpi / 25.4);
        }
        break;
    case ProportionUnit::Pixels:
        if (dpi <= 0)
            break; // no resolution to convert with: the numbers stay
        if (to == ProportionUnit::Millimetres) {
            set(w / dpi * 25.4, h / dpi * 25.4);
        } else {
            // Becomes a ratio only when both results are 1 or more; otherwise the pixel numbers
            // stay while the unit turns to Ratio. Example: 354 x 472 px at 300 dpi gives 2.997 and
            // 3.996, written 3:4.
            const double rw = w / dpi * 25.4 / 10;
            const double rh = h / dpi * 25.4 / 10;
            if (rw >= 1 && rh >= 1)
                set(rw, rh);
        }
        break;
    }
}

bool ProportionFieldsUsable(const ProportionFields &fields)
{
    if (fields.width.isEmpty() || fields.height.isEmpty())
        return false;
    // Unreadable text counts as 0 and so makes the fields unusable; negative numbers still pass.
    return Number(fields.width) != 0 && Number(fields.height) != 0;
}

QString ProportionResult(const ProportionFields &fields, int kind)
{
    QString result = fields.width + QLatin1Char(':') + fields.height;
    if (fields.unit == ProportionUnit::Millimetres)
        result += QLatin1Char('\t') + fields.resolution;
    else if (fields.unit == ProportionUnit::Pixels)
        result += QStringLiteral("\tpx");
    // A result equal to the kind's default is returned empty, so "3:4" for the photo and "4:1" for
    // the signature never come back as text.
    return result == DefaultOf(kind) ? QString() : result;
}

QRect ProportionShapeRect(double width, double height, int panelSide)
{
    // Example in the 109-pixel panel: side 101, so 3:4 gives height 101 and width 75.75, rounded
    // to 76, placed at (16, 4).
    const int side = panelSide - 8;
    if (width <= 0 || height <= 0 || side <= 0)
        return {};
    int w = side;
    int h = side;
    if (width >= height)
        h = int(RoundHalfEven(side * height / width));
    else
        w = int(RoundHalfEven(side * width / height));
    return {(panelSide - w) / 2, (panelSide - h) / 2, w, h};
}

QString ProportionDisplayText(const QString &proportion, int kind)
{
    // Renders "W x H px" for pixels, "W x H mm  D dpi" for millimetres, and otherwise the ratio
    // item as written.
    if (proportion.isEmpty())
        return DefaultOf(kind);
    const QString list = SemicolonToTab(proportion);
    const QString item = GetItem(0, list);
    const QString unit = GetItem(1, list);
    QString w;
    QString h;
    SplitRatio(item, w, h);
    if (unit.compare(QLatin1String("px"), Qt::CaseInsensitive) == 0)
        return w + QStringLiteral(" x ") + h + QStringLiteral(" px");
    if (IsInteger(unit))
        return w + QStringLiteral(" x ") + h + QStringLiteral(" mm  ") + unit + QStringLiteral(" dpi");
    return item;
}

} // namespace vantix::capture
