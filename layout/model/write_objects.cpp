/*
 * Turns one editor control back into its object record line. ObjectToRecord finds the control's
 * element and copies its stored record. It overwrites the fields that the control's current state
 * decides for that kind and formats the result with WriteObjectRecord. Every failure returns false
 * and appends nothing. A control whose kind doesn't match it, or a text that can't become
 * composite text, also shows a message. Box lengths come from WrittenBox, which keeps the stored
 * millimetre text wherever the pixels still match it. A snapshot line is prefixed with the
 * element's identity and kMarkFF.
 */
#include "foundation/text/ansi_codec.h"
#include "foundation/files/file_names.h"
#include "foundation/messages/message_sink.h"
#include "foundation/numbers/rounding.h"
#include "foundation/text/text_utils.h"
#include "layout/fields/composite_text.h"
#include "layout/elements/element_controls.h"
#include "layout/model/layout_model.h"
#include "layout/layout_units.h"

#include <QCoreApplication>

namespace vantix::layout {

namespace {

// A TAB would end its item early: it is written as a blank.
QString noTab(QString text)
{
    return text.replace(kTab, QChar(' '));
}

// The style code only for exactly bold, italic or both.
int exactStyle(const QFont &font)
{
    // Underline or strike-out forces 0 even on a bold or italic font. Example: bold with underline
    // gives 0, and bold with italic gives 3.
    if (font.underline() || font.strikeOut())
        return 0;
    if (font.bold() && font.italic())
        return 3;
    return font.bold() ? 1 : font.italic() ? 2 : 0;
}

void layoutError()
{
    // Shows the one fixed message with an OK button, titled with the application name.
    ShowMessage({QCoreApplication::applicationName(), QStringLiteral("Lay fel"), MbOk});
}

// A length of the record while the control's pixels still equal it at the
// zoom (as built, or as zoomed from full size); otherwise the pixels' own
// millimetres. An untouched object so keeps its millimetres at any zoom.
QString keptLength(const QString &recorded, int pixels, double zoom)
{
    // An empty or unreadable recorded length always falls through to the pixels. Example: if the
    // recorded text converts to 40 px at this zoom and the control is still 40 px wide, that text
    // is returned unchanged. After a resize to 44 px, PixelsToMm(44, zoom) is returned instead.
    const Converted<int> built = MmToPixels(recorded, zoom);
    // Rescaling from full-size pixels can round differently from a direct conversion at the zoom.
    // Either match keeps the recorded text.
    const int rescaled = static_cast<int>(RoundHalfEven(MmToPixelsAtFullSize(recorded) * zoom));
    if (!recorded.isEmpty() && built.ok && (built.value == pixels || rescaled == pixels))
        return recorded;
    return PixelsToMm(pixels, zoom);
}

bool isSingleReference(const QString &text)
{
    // True for "{abc}" and for "{}". False for "{a}{b}", where a second brace is found, and for
    // "x{a}".
    return text.size() >= 2 && text.startsWith('{') && text.endsWith('}') && text.indexOf('{', 1) < 0;
}

} // namespace

RecordBox LayoutModel::WrittenBox(const QWidget *control)
{
    const LayoutElement *element = AsElement(control);
    // A control with no element gives a default-constructed box.
    if (!element)
        return {};
    const double zoom = document().ZoomFactor;
    const RecordBox &held = BoxOf(element->record);
    // Each of the four lengths is judged on its own. A moved control therefore gets new lft and
    // top values but keeps its stored wid and hei text.
    return {keptLength(held.lft, control->x(), zoom), keptLength(held.top, control->y(), zoom),
            keptLength(held.wid, control->width(), zoom), keptLength(held.hei, control->height(), zoom)};
}

bool LayoutModel::ObjectToRecord(QWidget *control, QStringList &lines, bool snapshot)
{
    LayoutElement *element = AsElement(control);
    if (!element)
        return false;
    const FieldNameMap &map = document().FieldList;
    const RecordBox box = WrittenBox(control);
    const int kind = element->kind();
    // Fields that no branch sets keep the values held in the element's stored record. Each
    // std::get below expects the record to hold that branch's alternative.
    ObjectRecord out = element->record;
    QString line;

    // The branches are tried in order. A TextControl is taken here whatever its kind, and a kind
    // that isn't one of the three text kinds ends in the error message.
    if (auto *text = dynamic_cast<TextControl *>(control)) {
        if (kind != KindFixedText && kind != KindDataText && kind != KindText) {
            layoutError();
            return false;
        }
        TextRecord t = std::get<TextRecord>(out);
        const RotateLabel &label = text->label();
        t.box = box;
        // Any alignment other than right-justify or center is written as Left.
        t.align = label.alignment() == TextAlignment::RightJustify ? TextAlign::Right
                  : label.alignment() == TextAlignment::Center     ? TextAlign::Center
                                                                   : TextAlign::Left;
        t.angle = AngleDegrees(label.angle());
        t.fontName = label.font().family();
        t.fontStyle = exactStyle(label.font());
        t.color = text->colorValue();
        t.enabled = control->isEnabled();
        t.clip = label.clipText();
        // Only KindText keeps its group; fixed and data text have it cleared.
        if (kind != KindText)
            t.group.clear();
        t.extraSpace = label.extraSpace();
        t.opacity = label.opacity();
        t.wordWrap = label.wordWrap();
        t.layout = label.layout() == VerticalLayout::Bottom   ? TextLayout::Bottom
                   : label.layout() == VerticalLayout::Center ? TextLayout::Center
                                                              : TextLayout::Top;
        // Tabs are blanked before the caption is stored, so the caption cannot split the record.
        const QString caption = noTab(label.caption());
        // A text the composite form cannot hold is kept as fixed text.
        if (!SetTextCaption(t, kind, caption, map))
            SetTextCaption(t, KindFixedText, caption, map);
        out = t;
    } else if (kind == KindDataField) {
        auto *field = dynamic_cast<DataFieldControl *>(control);
        if (!field)
            return false;
        DataFieldRecord d = std::get<DataFieldRecord>(out);
        d.box = box;
        d.backColor = field->backColorValue;
        d.fontName = control->font().family();
        const QFont &font = control->font();
        // Uses the font's pixel size when one is set, otherwise the pixel size that QFontInfo
        // reports, taken as an absolute value.
        d.fsz = PixelsToMm(std::abs(font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize()));
        d.fst = QString::number(exactStyle(control->font()));
        d.color = field->colorValue;
        d.enabled = control->isEnabled();
        d.captionText = noTab(d.captionText);
        // The display field name is turned into its stored name first, and then any tab in it is
        // blanked.
        d.dat = noTab(map.DisplayToStoredFieldName(d.dat));
        out = d;
    } else if (auto *bar = dynamic_cast<TwoOfFiveControl *>(control)) {
        TwoOfFiveRecord b = std::get<TwoOfFiveRecord>(out);
        b.box = box;
        b.digits = bar->Barcode().MaxSiffror();
        b.thick = PixelsToMm(bar->Barcode().ThickBar());
        b.thin = PixelsToMm(bar->Barcode().ThinBar());
        b.vertical = bar->Barcode().Orientation() == BarCodeOrientation::bcVertical;
        b.check = bar->Barcode().Check();
        b.dat = noTab(bar->Barcode().Text());
        out = b;
    } else if (kind == KindBarcode) {
        BarcodeRecord b = std::get<BarcodeRecord>(out);
        b.box = box;
        b.enabled = control->isEnabled();
        b.tdt = noTab(b.tdt);
        bool ok = true;
        // Line breaks become the marker and tabs become blanks before the composite conversion. A
        // failed conversion shows the message and returns false.
        b.dat = ToCompositeText(noTab(LineBreaksToMarker(b.dat)), map, &ok);
        if (!ok) {
            layoutError();
            return false;
        }
        // An empty result is stored as the composite prefix alone.
        if (b.dat.isEmpty())
            b.dat = QString::fromLatin1(kCompositePrefix);
        out = b;
    } else if (kind == KindShape) {
        auto *shape = dynamic_cast<ShapeControl *>(control);
        if (!shape)
            return false;
        ShapeRecord s = std::get<ShapeRecord>(out);
        s.box = box;
        // -1 stands for no brush or no pen; otherwise the control's stored value is written.
        s.fill = shape->shape().brushStyle() == Qt::NoBrush ? -1 : shape->fillValue;
        s.line = shape->shape().penStyle() == Qt::NoPen ? -1 : shape->lineValue;
        s.psz = PixelsToMm(shape->shape().penWidth());
        s.opacity = shape->shape().opacity();
        s.kind = ShapeRecordKind(shape->shape().shape());
        s.enabled = control->isEnabled();
        out = s;
    } else if (kind == KindCardObject) {
        CardRecord c = std::get<CardRecord>(out);
        c.box = box;
        c.enabled = control->isEnabled();
        out = c;
    } else if (auto *image = dynamic_cast<ImageControl *>(control)) {
        if (kind != KindFixedImage && kind != KindDynamicImage) {
            layoutError();
            return false;
        }
        ImageRecord i = std::get<ImageRecord>(out);
        i.typ = kind == KindFixedImage ? QStringLiteral("fim") : QStringLiteral("pho");
        i.box = box;
        i.enabled = control->isEnabled();
        i.transparent = image->transparent();
        // A fixed image stores its file path. A dynamic image of knd DB stores a lone {name} as
        // its stored field name without braces, stores any other non-empty text as composite text,
        // and leaves an empty text empty. Any other knd keeps its dat.
        if (kind == KindFixedImage) {
            i.dat = MakeStoredPath(image->fileReference);
        } else if (i.knd == u"DB") {
            const QString dat = noTab(i.dat);
            if (isSingleReference(dat)) {
                i.dat = map.DisplayToStoredFieldName(dat.mid(1, dat.size() - 2));
            } else if (!dat.isEmpty()) {
                bool ok = true;
                i.dat = ToCompositeText(dat, map, &ok);
                if (!ok) {
                    layoutError();
                    return false;
                }
            }
        }
        out = i;
    } else {
        return false;
    }
    line = WriteObjectRecord(out);
    // A record that formats to nothing counts as failure.
    if (line.isEmpty())
        return false;
    if (snapshot)
        line = QString::number(element->identity()) + kMarkFF + line;
    lines.append(line);
    return true;
}

} // namespace vantix::layout
