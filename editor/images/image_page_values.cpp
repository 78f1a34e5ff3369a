/*
 * Turns stored image record values into what the image page's buttons and fields show, and turns
 * button choices back into stored values. Transparency, tolerance and opacity are read with
 * fallbacks when a value is absent or not a number. Effect, position and photo type each have a
 * pair of functions: one maps a stored value to a button image or tag, the other maps it back. Two
 * checks decide whether effects apply to an image kind and file, and whether a data image text can
 * be stored.
 */
#include "editor/images/image_page_values.h"

#include "editor/property_panel/property_panel_values.h"
#include "foundation/files/file_names.h"
#include "foundation/graphics/hex_color.h"
#include "foundation/text/text_utils.h"
#include "layout/fields/composite_text.h"
#include "layout/layout_units.h"
#include "layout/records/object_record.h"

namespace vantix::editor {

using namespace vantix::layout;

TransparencyShown TransparencyOf(const ImageRecord &record)
{
    TransparencyShown shown;
    // The trp value counts only when the transparent flag is set; otherwise the result is None, as
    // it is for "0".
    const QString trp = record.transparent ? record.trp : QString();
    if (trp.isEmpty() || trp == u"0")
        return shown;
    // A one or two digit integer is an edge position, for example "7" gives Edge with edge 7;
    // anything longer is tried as a hex colour.
    if (trp.size() <= 2 && IsInteger(trp)) {
        shown.kind = TransparencyShown::Edge;
        shown.edge = trp.toInt();
        return shown;
    }
    const std::int32_t colour = HexToColor(trp);
    // A negative result from HexToColor is taken as not a colour and leaves the kind None.
    if (colour >= 0) {
        shown.kind = TransparencyShown::Colour;
        shown.colour = colour;
    }
    return shown;
}

int ToleranceOf(const QString &tpt)
{
    return IsInteger(tpt) ? tpt.toInt() : 0;
}

int OpacityOf(const QString &opa)
{
    return IsInteger(opa) ? opa.toInt() : 100;
}

int EffectImageOf(const QString &imFx)
{
    if (imFx.compare(QStringLiteral("GrayScale"), Qt::CaseInsensitive) == 0)
        return 38;
    if (imFx.compare(QStringLiteral("Line"), Qt::CaseInsensitive) == 0)
        return 46;
    return 45;
}

QString EffectValueOf(int image)
{
    // Any image other than 38 or 46 gives an empty value.
    return image == 38 ? QStringLiteral("Grayscale") : image == 46 ? QStringLiteral("Line") : QString();
}

int PositionImageOf(const QString &pos)
{
    if (pos == u"UpperRight")
        return 25;
    if (pos == u"Center")
        return 26;
    if (pos == u"LowerLeft")
        return 27;
    if (pos == u"LowerRight")
        return 28;
    return 24;
}

QString PositionValueOf(int image)
{
    switch (image) {
    case 25:
        return QStringLiteral("UpperRight");
    case 26:
        return QStringLiteral("Center");
    case 27:
        return QStringLiteral("LowerLeft");
    case 28:
        return QStringLiteral("LowerRight");
    default:
        // Any unknown image falls back to upper left, matching PositionImageOf's default of 24.
        return QStringLiteral("UpperLeft");
    }
}

int PhotoTypeTagOf(const QString &knd)
{
    if (knd == u"41")
        return 1;
    if (knd.compare(QStringLiteral("DB"), Qt::CaseInsensitive) == 0)
        return 3;
    return 0;
}

QString KindOfPhotoTypeTag(int tag)
{
    // Any tag other than 1 or 3 maps back to "34".
    return tag == 1 ? QStringLiteral("41") : tag == 3 ? QStringLiteral("DB") : QStringLiteral("34");
}

bool TakesImageEffects(int kind, const QString &fileReference)
{
    // Only fixed images depend on their file; the extension is lowered first, so ".JPG" also
    // qualifies.
    if (kind != KindFixedImage)
        return true;
    const QString ext = ExtractExtNoDot(fileReference).toLower();
    return ext == u"bmp" || ext == u"jpg";
}

bool DataImageTextStorable(const QString &data, const FieldNameMap &map)
{
    // A single token is text that opens with '{', closes with '}' and holds no other '{', for
    // example "{Name}".
    const bool single = data.size() >= 2 && data.startsWith(u'{') && data.endsWith(u'}') && data.indexOf(u'{', 1) < 0;
    if (single || data.isEmpty())
        return true;
    bool ok = true;
    // Other text is storable only when the composite text conversion reports success.
    ToCompositeText(data, map, &ok);
    return ok;
}

} // namespace vantix::editor
