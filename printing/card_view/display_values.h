#pragma once

#include "printing/card_view/layout_view_values.h"

#include <QString>

class QWidget;

namespace vantix::layout {
class ImageControl;
class TextControl;
} // namespace vantix::layout

// Fills the card view's controls with the view's values and keeps them up
// to date while the user edits: data texts take their values, special
// texts are computed again, data pictures load their files, barcode
// pictures are drawn with the value and its check digit, and objects that
// depend on a value appear or disappear.
namespace vantix::printing {

// Nothing while there are no values; otherwise the special objects of
// both panels, then every value on the front and then the back panel.
// Either panel may be absent.
void ApplyLayoutViewValues(QWidget *front, QWidget *back);
void RefreshSpecialObjects(QWidget *panel, const LayoutViewValueList &values);
void ApplyViewValueToPanel(QWidget *panel, const QString &name, const QString &value);
// A special text label computed from the values.
void ShowSpecialLabel(layout::TextControl &label, const LayoutViewValueList &values);

// A value cut to the length when longer, or a whole number padded on the
// left with "0" to it; a length below 0 leaves the value as it is.
QString ApplyFieldLength(const QString &value, int length);
// The value a barcode encodes with the check digit its chk asks for,
// padded to the reference's length. A record value gets neither while it
// is empty.
QString ScreenBarcodeValue(const QString &value, const QString &line, bool specialValue);
// The barcode picture redrawn with a record value or a special text's value.
void SetDataBarcodeValue(layout::ImageControl &image, const QString &value);
void SetSpecialBarcodeValue(layout::ImageControl &image, const QString &value);

} // namespace vantix::printing
