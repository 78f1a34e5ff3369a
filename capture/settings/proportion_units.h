#pragma once

#include <QRect>
#include <QString>

// The image-size dialog's values: a proportion as width and height in one
// of three units (a ratio, millimetres at a resolution, or pixels), the
// conversion between the units, the text it gives back and the way the
// settings dialog shows a proportion.
namespace vantix::capture {

enum class ProportionUnit { Ratio = 0, Millimetres = 1, Pixels = 2 };

struct ProportionFields
{
    QString width;
    QString height;
    ProportionUnit unit = ProportionUnit::Ratio;
    QString resolution = QStringLiteral("300");
};

// kind 1 is the signature, anything else the photo; an empty proportion
// shows the kind's default ("3:4" or "4:1").
ProportionFields ReadProportionFields(const QString &proportion, int kind);
// Width and height converted to another unit, each rounded to a whole number.
void ConvertProportionUnit(ProportionFields &fields, ProportionUnit to);
// Both numbers readable and not 0: the proportion can be kept.
bool ProportionFieldsUsable(const ProportionFields &fields);
// "W:H", then TAB and the resolution for millimetres or TAB "px"; the
// kind's default comes back as the empty text.
QString ProportionResult(const ProportionFields &fields, int kind);
// The preview shape of a proportion in a square panel: the longer side
// fills the panel less 8 pixels, centred.
QRect ProportionShapeRect(double width, double height, int panelSide);

// How the settings dialog shows a stored proportion; kind 1 the signature.
QString ProportionDisplayText(const QString &proportion, int kind);

} // namespace vantix::capture
