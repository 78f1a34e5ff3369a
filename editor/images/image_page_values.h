#pragma once

#include <QString>

#include <cstdint>

// What the image page shows and writes, without widgets.
namespace vantix::layout {
class FieldNameMap;
struct ImageRecord;
}

namespace vantix::editor {

// The transparency a record shows: none, an edge position (1, 3, 7, 9), or
// a fixed colour (a stored colour value).
struct TransparencyShown
{
    enum Kind { None, Edge, Colour } kind = None;
    int edge = 0;
    std::int64_t colour = 0;
};
TransparencyShown TransparencyOf(const layout::ImageRecord &record);

// The tolerance a tpt shows (0 when not a number) and the opacity an opa
// shows (100 when absent or not a number).
int ToleranceOf(const QString &tpt);
int OpacityOf(const QString &opa);

// The effect button's image: 38 grey scale, 46 lines, 45 none; and the
// ImFx value an image writes ("" removes it; 46 goes through the dialog).
int EffectImageOf(const QString &imFx);
QString EffectValueOf(int image);

// The position button's image (24 upper left ... 28 lower right) and the
// pos value of each.
int PositionImageOf(const QString &pos);
QString PositionValueOf(int image);

// The type button's tag of a knd (0 photo, 1 signature, 3 data image) and
// the knd of a tag.
int PhotoTypeTagOf(const QString &knd);
QString KindOfPhotoTypeTag(int tag);

// Transparency, effects and opacity apply to dynamic images, to fixed
// images whose file is a ".bmp" or ".jpg", and to every other kind.
bool TakesImageEffects(int kind, const QString &fileReference);

// Whether a data image's text can be stored: a single field token, or a
// text whose fixed parts hold no '"' or '!' when it has data fields.
bool DataImageTextStorable(const QString &data, const layout::FieldNameMap &map);

} // namespace vantix::editor
