/*
 * Pushes the view's values into the controls built on the card panels. ApplyLayoutViewValues takes
 * a copy of the value list and first refreshes each panel's special objects: labels whose dat is a
 * special value, data pictures and bam barcodes. It then walks every name and value pair over both
 * panels, and only controls whose dat reference before "[DB]" equals the name, in any case, take
 * the value. Each control's hint line carries the keys read here (dat, dsp, afs, wwp, grp, chk,
 * btp and others). A data picture keeps the path it last loaded under dsp, so a repeated value
 * does not read the file again.
 */
#include "printing/card_view/display_values.h"

#include "foundation/text/ansi_codec.h"
#include "foundation/numbers/check_digits.h"
#include "foundation/numbers/conversion.h"
#include "foundation/text/placeholders.h"
#include "foundation/text/text_utils.h"
#include "layout/barcodes/barcode_painter.h"
#include "layout/elements/element_controls.h"
#include "layout/images/image_load.h"
#include "layout/records/layout_record.h"
#include "layout/barcodes/plessey.h"
#include "printing/card_view/layout_controls.h"
#include "printing/engine/object_geometry.h"
#include "printing/engine/text_values.h"
#include "printing/card_view/view_labels.h"

#include <QFileInfo>

namespace vantix::printing {
namespace {

// The two-character line break used by multi-line captions; a caption that contains it makes the
// label grow to fit its lines.
const QString kCrLf = QStringLiteral("\r\n");

QString DisplayValue(const char *key, const QString &line)
{
    return layout::GetLayoutValue(QString::fromLatin1(key), line);
}

// True only for a control tagged as a picture whose knd is "db" in any case; ApplyToImage treats
// every other image control as a barcode.
bool IsDataPicture(const QWidget *control, const QString &hint)
{
    return ControlTag(control) == kTagPicture &&
           DisplayValue("knd", hint).compare(QLatin1String("db"), Qt::CaseInsensitive) == 0;
}

// Only the exact strings 90 and 270 count, so "-90" or "450" are placed as unturned.
bool TurnedQuarter(const QString &hint)
{
    const QString ang = DisplayValue("ang", hint);
    return ang == QLatin1String("90") || ang == QLatin1String("270");
}

// A label with a dbl shows only while the value it names is not empty.
bool UpdateConditionalVisibility(layout::TextControl &label, const QString &hint)
{
    // An empty dbl leaves the label's visibility untouched and reports it as shown.
    const QString dbl = DisplayValue("dbl", hint);
    if (dbl.isEmpty())
        return true;
    // The looked-up name is the part before "[db]" in any case, so "Name[db]5" looks up "Name"; a
    // dbl without the marker is looked up whole.
    const qsizetype marker = dbl.indexOf(QLatin1String("[db]"), 0, Qt::CaseInsensitive);
    const bool shown = !LookupLayoutViewValue(marker < 0 ? dbl : dbl.left(marker)).isEmpty();
    label.setVisible(shown);
    return shown;
}

// The value a picture or barcode picture shows for its dat.
QString ImageValue(const QString &dat)
{
    // Special values are computed for the screen and are never looked up by name.
    if (IsSpecialValue(dat))
        return ExpandScreenSpecialText(dat);
    // A dat like "Photo[DB]x" looks up "Photo" and formats the result with "x"; without the marker
    // the whole dat is the name.
    const qsizetype marker = dat.indexOf(layout::kDataMarker, 0, Qt::CaseInsensitive);
    if (marker < 0)
        return LookupLayoutViewValue(dat);
    return ApplyValueFormat(dat.mid(marker + layout::kDataMarker.size()), LookupLayoutViewValue(dat.left(marker)));
}

QString LocatedImage(const QString &value)
{
    // LocateImageFile may change the path in place; the copy leaves the caller's value as it was.
    QString path = value;
    layout::LocateImageFile(path);
    return path;
}

void LoadOrClear(layout::ImageControl &image, const QString &path)
{
    // An empty value or a path that is not an existing file clears the picture rather than keeping
    // the old one.
    if (!path.isEmpty() && QFileInfo(path).isFile())
        LoadImageOrMetafileIntoImage(image, path);
    else
        image.setPicture(layout::Graphic());
}

// A data picture shows the file its value names, placed in its box at the
// current zoom; the file is read again only when the located path changed.
void RefreshDataPicture(layout::ImageControl &image, const QString &value)
{
    // The hint always ends with a tab before dsp is read from it or written into it.
    const QString path = LocatedImage(value);
    QString hint = ControlHint(&image);
    if (!hint.endsWith('\t'))
        hint += '\t';
    SetControlHint(&image, hint);
    // dsp holds the path last loaded, so an unchanged path returns before the control is placed or
    // the file is read again.
    if (path == DisplayValue("dsp", hint))
        return;
    // The box is placed from its hint before loading; after loading, the picture's own size and
    // whether it is turned a quarter decide its final place.
    PlaceScreenControl(image, hint);
    LoadOrClear(image, path);
    // The path is stored even when loading cleared the picture, so the same missing file is not
    // tried again until the value names another path.
    hint = layout::SetLayoutValue(QStringLiteral("dsp"), path, hint);
    SetControlHint(&image, hint);
    PlaceScreenImage(image, image.picture().size(), TurnedQuarter(hint), hint);
}

void RefreshSpecialLabel(layout::TextControl &label, const LayoutViewValueList &values)
{
    // A label hidden by its dbl is not computed again, and a visible label whose dat is not
    // special keeps its text for ApplyToDataText.
    const QString hint = ControlHint(&label);
    if (!UpdateConditionalVisibility(label, hint) || !IsSpecialValue(DisplayValue("dat", hint)))
        return;
    ShowSpecialLabel(label, values);
    // afs 1 fits the font to the box, except when wwp is 1.
    if (DisplayValue("afs", hint) == QLatin1String("1") && DisplayValue("wwp", hint) != QLatin1String("1"))
        FitLabelFont(label);
}

// The name a data reference asks for, "" when it holds no "[DB]".
QString ReferenceName(const QString &dat)
{
    return TextBefore(layout::kDataMarker, dat);
}

// The length after "[DB]" (any case), -1 when none is given.
int ReferenceLength(const QString &dat)
{
    // Example: "Name[DB]8" gives 8, while "Name[DB]" and "Name[DB]x" give -1; a failed conversion
    // also gives -1.
    const qsizetype marker = dat.indexOf(layout::kDataMarker, 0, Qt::CaseInsensitive);
    if (marker < 0)
        return -1;
    const QString suffix = dat.mid(marker + layout::kDataMarker.size());
    return IsInteger(suffix) ? ToInt32(suffix).valueOr(-1) : -1;
}

void ApplyToDataText(layout::TextControl &label, const QWidget *panel, const QString &name, const QString &value)
{
    const QString hint = ControlHint(&label);
    const QString dat = DisplayValue("dat", hint);
    const QString reference = ReferenceName(dat);
    // A dat without "[DB]" gives an empty reference and is skipped, so only labels naming this
    // value take it.
    if (reference.isEmpty() || reference.compare(name, Qt::CaseInsensitive) != 0)
        return;
    // The value is cut or zero-padded to the reference length before it is converted for display.
    const QString text = ShownViewText(ApplyFieldLength(value, ReferenceLength(dat)));
    // Multi-line text resizes the label before the caption is set.
    if (text.contains(kCrLf))
        FitLabelToLines(label, text);
    label.label().setCaption(text);
    // A grouped label is placed again within the panel once its caption has changed.
    if (!DisplayValue("grp", hint).isEmpty())
        PlaceGroupedLabel(label, panel);
    if (DisplayValue("afs", hint) == QLatin1String("1") && DisplayValue("wwp", hint) != QLatin1String("1"))
        FitLabelFont(label);
    label.update();
}

void ApplyToImage(layout::ImageControl &image, const QString &name, const QString &value)
{
    const QString hint = ControlHint(&image);
    const QString dat = DisplayValue("dat", hint);
    const QString reference = ReferenceName(dat);
    if (reference.isEmpty() || reference.compare(name, Qt::CaseInsensitive) != 0)
        return;
    const QString text = ApplyFieldLength(value, ReferenceLength(dat));
    // Every image that is not a data picture gets the value as a barcode; DrawBarcodeValue draws
    // nothing unless the hint's type is bam.
    if (!IsDataPicture(&image, hint)) {
        SetDataBarcodeValue(image, text);
        return;
    }
    const QString path = LocatedImage(text);
    // The path is compared to dsp case-insensitively, so the same file is not read again.
    if (path.compare(DisplayValue("dsp", hint), Qt::CaseInsensitive) == 0)
        return;
    if (!path.isEmpty() && QFileInfo(path).isFile())
        layout::LoadImageFileIntoImage(image, path);
    else
        image.setPicture(layout::Graphic());
    // With a positive hei the control is fitted to the picture at the box's wid/hei ratio, e.g.
    // wid 50 and hei 25 give 2.0; a zero or missing hei skips the fit and its division.
    const double height = layout::ParseLayoutNumber(DisplayValue("hei", hint)).value;
    if (height > 0)
        FitImageControlToRatio(image, image.picture().size(),
                               layout::ParseLayoutNumber(DisplayValue("wid", hint)).value / height);
}

void DrawBarcodeValue(layout::ImageControl &image, const QString &value, bool specialValue)
{
    const QString hint = ControlHint(&image);
    if (layout::RecordType(hint) != QLatin1String("bam"))
        return;
    const int symbology = ScreenSymbology(DisplayValue("btp", hint), specialValue);
    QString text = ScreenBarcodeValue(value, hint, specialValue);
    // Only QR codes get CrLf line breaks; other symbologies take the text as built.
    if (symbology == kScreenQrCode)
        text = WithCrLfLineBreaks(text);
    // An ang that is not a whole number is drawn at 0 degrees.
    DrawBarcodePicture(image, text, symbology, ToInt32(DisplayValue("ang", hint)).valueOr(0), DisplayValue("lbk", hint));
}

} // namespace

// Values are applied in list order, so a later pair with the same name overwrites an earlier one
// on the same control.
void ApplyLayoutViewValues(QWidget *front, QWidget *back)
{
    // A copy: applying a value may not change the list it walks.
    const LayoutViewValueList values = LayoutViewValues();
    if (values.isEmpty())
        return;
    RefreshSpecialObjects(front, values);
    RefreshSpecialObjects(back, values);
    for (const LayoutViewValue &item : values) {
        ApplyViewValueToPanel(front, item.name, item.value);
        ApplyViewValueToPanel(back, item.name, item.value);
    }
}

void RefreshSpecialObjects(QWidget *panel, const LayoutViewValueList &values)
{
    if (!panel)
        return;
    // The group flow is cleared before and after the pass, so each panel's grouped labels flow
    // only among themselves.
    ClearTextGroupFlow();
    for (QWidget *control : PanelControls(panel)) {
        if (auto *label = dynamic_cast<layout::TextControl *>(control)) {
            RefreshSpecialLabel(*label, values);
        } else if (auto *image = dynamic_cast<layout::ImageControl *>(control)) {
            const QString hint = ControlHint(image);
            // The value is computed for every image, but only data pictures and bam barcodes use
            // it.
            const QString value = ImageValue(DisplayValue("dat", hint));
            if (IsDataPicture(image, hint))
                RefreshDataPicture(*image, value);
            else if (layout::RecordType(hint) == QLatin1String("bam"))
                SetSpecialBarcodeValue(*image, value);
        }
    }
    ClearTextGroupFlow();
}

void ApplyViewValueToPanel(QWidget *panel, const QString &name, const QString &value)
{
    if (!panel)
        return;
    for (QWidget *control : PanelControls(panel)) {
        if (auto *label = dynamic_cast<layout::TextControl *>(control)) {
            // Only dtx labels take named values; ftx labels keep their captions.
            if (layout::RecordType(ControlHint(label)) == QLatin1String("dtx"))
                ApplyToDataText(*label, panel, name, value);
        } else if (auto *image = dynamic_cast<layout::ImageControl *>(control)) {
            ApplyToImage(*image, name, value);
        }
    }
}

void ShowSpecialLabel(layout::TextControl &label, const LayoutViewValueList &values)
{
    const QString hint = ControlHint(&label);
    // The special prefix is stripped so FF marks become CrLf in the body only, and it is put back
    // for the expansion.
    QString text = DisplayValue("dat", hint).mid(kSpecialPrefix.size());
    if (DisplayValue("wwp", hint) == QLatin1String("1"))
        text.replace(kMarkFF, kCrLf);
    // Names are looked up in the list passed in, not in the view's own list.
    text = ExpandSpecialValueWith(kSpecialPrefix + text,
                                  [&values](const QString &name) { return LookupViewValue(values, name); });
    // ApplyFunctionMod10 runs on the expanded text, before the screen conversion.
    text = ShownViewText(ApplyFunctionMod10(text));
    if (text.contains(kCrLf)) {
        // The needed height is the line count times one line's height, e.g. 3 lines at 14 pixels
        // need 42; the label grows to it and never shrinks.
        const int need = int(text.split(kCrLf).size()) * layout::MeasureTextHeight(label.label());
        if (label.height() < need)
            SetControlGeometry(&label, QRect(label.pos(), QSize(label.width(), need)));
    }
    label.label().setCaption(text);
    const QString group = DisplayValue("grp", hint);
    if (!group.isEmpty())
        FlowGroupedLabel(label, group);
    label.update();
}

QString ApplyFieldLength(const QString &value, int length)
{
    // Example with length 5: "1234567" becomes "12345", "42" becomes "00042" and "ab" stays "ab";
    // a length of 0 cuts any value to empty.
    if (length < 0)
        return value;
    if (value.size() > length)
        return value.left(length);
    if (IsInteger(value))
        return value.rightJustified(length, QChar('0'));
    return value;
}

QString ScreenBarcodeValue(const QString &value, const QString &line, bool specialValue)
{
    // An empty record value returns without a check digit or padding, while a special value is
    // processed even when empty.
    if (!specialValue && value.isEmpty())
        return value;
    QString result = value;
    const QString chk = DisplayValue("chk", line);
    // chk 1 appends the Plessey check for a Plessey symbology and Mod10CheckDigit with 1
    // otherwise; any other non-zero whole number is passed on as the Mod10 argument.
    if (ScreenSymbology(DisplayValue("btp", line), specialValue) == layout::kPainterPlessey && chk == QLatin1String("1")) {
        QString check;
        layout::GetPlesseyCheck(result, check);
        result += check;
    } else if (chk == QLatin1String("1")) {
        result += Mod10CheckDigit(result, 1);
    } else if (IsInteger(chk) && ToInt32(chk).valueOr(0) != 0) {
        result += Mod10CheckDigit(result, ToInt32(chk).value);
    }
    // Padding uses the dat's [DB] length after the check digit has been added, so the length
    // includes it; it pads but never cuts.
    const int length = ReferenceLength(DisplayValue("dat", line));
    if (length > 0)
        result = result.rightJustified(length, QChar('0'));
    return result;
}

void SetDataBarcodeValue(layout::ImageControl &image, const QString &value)
{
    // false makes ScreenSymbology ignore barcodefile and lets an empty value return unchanged.
    DrawBarcodeValue(image, value, false);
}

void SetSpecialBarcodeValue(layout::ImageControl &image, const QString &value)
{
    // true lets btp barcodefile apply and makes an empty value still get its check digit and
    // padding.
    DrawBarcodeValue(image, value, true);
}

} // namespace vantix::printing
