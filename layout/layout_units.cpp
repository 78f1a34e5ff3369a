/*
 * Converts lengths between millimetres, pixels and points, and builds the texts that name and
 * describe layout objects. DescribeLayoutObject reads tags from an object's record string and uses
 * the converters for font sizes and picture resolution. PaintObjectListItem draws one row of the
 * object list.
 */
#include "layout/layout_units.h"

#include "foundation/numbers/number_format.h"
#include "foundation/text/property_string.h"
#include "foundation/numbers/rounding.h"
#include "layout/layout_texts.h"

#include <cmath>
#include <limits>

namespace vantix::layout {

namespace {

double anyNumber(const QString &text)
{
    // Text that does not parse counts as 0.
    return ToDouble(text).valueOr(0.0);
}

QString kPart(const QString &hint)
{
    // An empty hint gives no prefix at all, not empty brackets.
    return hint.isEmpty() ? QString() : "[ " + hint + " ] ";
}

} // namespace

QString PixelsToMm(int pixels, double zoom)
{
    return FormatFloat(QStringLiteral("0.00"), pixels / kPixelsPerMm / zoom);
}

Converted<int> MmToPixels(const QString &mmText, double zoom)
{
    const auto mm = ToDouble(mmText);
    if (!mm.ok)
        return {};
    const double pixels = mm.value * kPixelsPerMm * zoom;
    // Non-finite results and ones beyond int range are refused rather than overflowing in the
    // cast.
    if (!std::isfinite(pixels) || std::fabs(pixels) > std::numeric_limits<int>::max())
        return {};
    return {static_cast<int>(RoundHalfEven(pixels)), true};
}

int MmToPixelsAtFullSize(const QString &mmText)
{
    const double pixels = anyNumber(mmText) * kPixelsPerMm;
    // Unlike MmToPixels, failures give 0, with no way to tell them from a real 0 mm.
    if (!std::isfinite(pixels) || std::fabs(pixels) > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(RoundHalfEven(pixels));
}

double MmOnPixelGrid(const QString &mmText)
{
    // Snaps the length to the nearest whole pixel at full size and converts it back to
    // millimetres.
    return MmToPixelsAtFullSize(mmText) / kPixelsPerMm;
}

int FontHeightToPoints(int pixelHeight)
{
    // Negated, so a negative font pixel height gives positive points: -16 at 72 per 96 is 12
    // points.
    return static_cast<int>(RoundHalfEven(-pixelHeight * 72.0 / 96.0));
}

QString PixelsToPointsText(const QString &pixelText)
{
    return FloatToStr(anyNumber(pixelText) * 72.0 / 96.0);
}

QString PointsToPixelsText(const QString &pointText)
{
    return FloatToStr(anyNumber(pointText) * 96.0 / 72.0);
}

QString MmToPointsText(const QString &mmText)
{
    return FormatFloat(QStringLiteral("#.##"), anyNumber(mmText) * kPixelsPerMm * 72.0 / 96.0);
}

QString PixelsToMmText(const QString &pixelText)
{
    return FormatFloat(QStringLiteral("#.##"), anyNumber(pixelText) / kPixelsPerMm);
}

QString MmToPixelsText(const QString &mmText)
{
    return FormatFloat(QStringLiteral("#.##"), anyNumber(mmText) * kPixelsPerMm);
}

QString DefaultToolHint(int kind)
{
    switch (kind) {
    // The three text kinds share one hint; an unknown kind gives an empty string.
    case KindFixedText:
    case KindDataText:
    case KindText:
        return LayoutText(QStringLiteral("Fixed text"), QStringLiteral("Fast text"));
    case KindFixedImage:
        return LayoutText(QStringLiteral("Fixed image"), QStringLiteral("Fast bild"));
    case KindDynamicImage:
        return LayoutText(QStringLiteral("Dynamic image"), QStringLiteral("Dynamisk bild"));
    case KindShape:
        return LayoutText(QStringLiteral("Shape"), QStringLiteral("Figur"));
    case KindBarcode:
        return LayoutText(QStringLiteral("Barcode"), QStringLiteral("Streckkod"));
    case KindCardObject:
        return LayoutText(QStringLiteral("Card object"), QStringLiteral("Kortobjekt"));
    case KindDataField:
        return LayoutText(QStringLiteral("Data field"), QString::fromUtf8("Data fält"));
    case KindListObject:
        return LayoutText(QStringLiteral("List object"), QStringLiteral("Listobjekt"));
    default:
        return {};
    }
}

QString DescribeLayoutObject(const ObjectDescriptionInput &o)
{
    const QString &rec = o.record;
    if (o.isLabel) {
        const bool textKind = o.kind == KindFixedText || o.kind == KindDataText || o.kind == KindText;
        const QString fsz = GetTaggedValueCS(QStringLiteral("fsz"), rec);
        // Font size order: an explicit size, else the record's fsz tag taken as millimetres, else
        // the font's pixel height; only text kinds get the hint prefix.
        const QString size = !o.fontSize.isEmpty() ? o.fontSize
                             : !fsz.isEmpty()      ? MmToPointsText(fsz)
                                                   : QString::number(FontHeightToPoints(o.fontPixelHeight));
        return (textKind ? kPart(o.toolHint) : QString()) + o.fontName + u' ' + size;
    }
    const QString k = kPart(o.toolHint);
    switch (o.kind) {
    case KindFixedImage: {
        const QString fln = GetTaggedValueCS(QStringLiteral("fln"), rec);
        QString flags;
        if (GetTaggedValueCS(QStringLiteral("rat"), rec) == "1")
            flags += "Propotionel ";
        if (o.transparent)
            flags += "Transparent ";
        const QString size = " (" + QString::number(std::max(0, o.pictureSize.width())) + u'x' +
                             QString::number(std::max(0, o.pictureSize.height())) + ") ";
        // Without a picture size or a positive box width no resolution is shown, which also keeps
        // the division below off zero.
        if (o.pictureSize.isEmpty() || o.boxWidthPixels <= 0)
            return k + fln + size + flags;
        // Box width goes to inches, then picture pixels per inch: a box that comes to 2 inches
        // holding a 600-pixel-wide picture shows 300 dpi.
        const double inches = o.boxWidthPixels / kPixelsPerMm / o.zoom / 25.4;
        const auto dpi = RoundHalfEven(o.pictureSize.width() / inches);
        return k + fln + size + u'(' + QString::number(dpi) + " dpi) " + flags;
    }
    case KindDynamicImage:
    case KindShape:
        return k;
    case KindBarcode: {
        QString text = k;
        // Each tag is added only when present, as label, value and two spaces, in this fixed
        // order.
        const auto part = [&](const char *label, const char *key) {
            const QString v = GetTaggedValueCS(QString::fromLatin1(key), rec);
            if (!v.isEmpty())
                text += QString::fromLatin1(label) + v + "  ";
        };
        part("Type ", "btp");
        part("Field ", "dat");
        part("Value ", "tdt");
        part("Angle ", "ang");
        return text;
    }
    case KindCardObject:
        // Only a record of exactly "b" adds the backside text.
        return k +
               (rec == "b" ? LayoutText(QStringLiteral("Backside"), QStringLiteral("Baksida")) : QString());
    case KindDataField:
    case KindListObject:
        // The record's dat tag in brackets, then font name and size; unlike labels, the fsz tag is
        // not consulted here.
        return k + u'(' + GetTaggedValueCS(QStringLiteral("dat"), rec) + u')' + o.fontName + u' ' +
               (!o.fontSize.isEmpty() ? o.fontSize : QString::number(FontHeightToPoints(o.fontPixelHeight)));
    default:
        return {};
    }
}

QString GetObjectText(const ObjectDescriptionInput &o)
{
    // Labels give their own text, fixed images their fln tag, barcodes their tdt tag, and anything
    // else an empty string.
    if (o.isLabel)
        return o.text;
    if (o.kind == KindFixedImage)
        return GetTaggedValueCS(QStringLiteral("fln"), o.record);
    if (o.kind == KindBarcode)
        return GetTaggedValueCS(QStringLiteral("tdt"), o.record);
    return {};
}

bool IsListedObjectKind(int kind)
{
    switch (kind) {
    case 101:
    case 102:
    case 103:
    case 104:
    case 105:
    case 106:
    case 107:
    case 113:
    case 121:
    case 131:
    case 141:
        return true;
    default:
        return false;
    }
}

void PaintObjectListItem(QPainter &painter, const QRect &itemRect, const QString &text, int kind,
                         const QColor &background)
{
    // Insets the row by 2 left, 4 top, 41 right and 1 bottom; the background is filled for every
    // kind.
    const QRect rect = itemRect.adjusted(2, 4, -41, -1);
    painter.fillRect(rect, background);
    if (!IsListedObjectKind(kind))
        return;
    // Text starts 20 pixels in and 1 down, on one line, and is drawn only for listed kinds.
    const QRect textRect = rect.adjusted(20, 1, 0, 0);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

} // namespace vantix::layout
