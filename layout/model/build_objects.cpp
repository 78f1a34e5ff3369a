/*
 * Turns stored layout records into element controls on the card panel, and creates default
 * controls when a drawing tool is used. ReadObjectRecord parses and checks a record as a whole
 * before any control is made or changed. Header and list records update the document and editor
 * state instead of making a control. While the document is restoring, the control in
 * ObjectToUpdate is filled again instead of a new one being made, and it must be of the class the
 * record needs. Each control then passes through finishControl, which parents it to the card
 * panel, stores its kind and attaches the editor's mouse handlers.
 */
#include "foundation/text/ansi_codec.h"
#include "foundation/files/file_names.h"
#include "foundation/numbers/number_format.h"
#include "foundation/numbers/number_text.h"
#include "foundation/text/property_string.h"
#include "foundation/numbers/rounding.h"
#include "foundation/text/text_utils.h"
#include "foundation/graphics/win_color.h"
#include "layout/barcodes/barcode_preview.h"
#include "layout/fields/composite_text.h"
#include "layout/elements/element_controls.h"
#include "layout/images/image_rotate.h"
#include "layout/records/label_geometry.h"
#include "layout/model/layout_model.h"
#include "layout/records/layout_record.h"
#include "layout/layout_units.h"

#include <QFileInfo>
#include <QGuiApplication>

#include <optional>

namespace vantix::layout {

namespace {

// cs and ci each look up one tagged value of a record string; they differ only in calling
// GetTaggedValueCS or GetTaggedValue.
QString cs(const char *key, const QString &record)
{
    return GetTaggedValueCS(QString::fromLatin1(key), record);
}

QString ci(const char *key, const QString &record)
{
    return GetTaggedValue(QString::fromLatin1(key), record);
}

// Style 1 is bold, 2 italic and 3 both; 0 and any other value clear both, so 4 gives a plain font.
void setFontStyle(QFont &font, int style)
{
    font.setBold(style == 1 || style == 3);
    font.setItalic(style == 2 || style == 3);
}

// Returns fallback for text that is not an integer or that ToInt64 gives no value for, e.g.
// intOr("x", 1) is 1.
int intOr(const QString &text, int fallback)
{
    return IsInteger(text) ? static_cast<int>(ToInt64(text).valueOr(fallback)) : fallback;
}

// Compares only the first ten characters with kCompositePrefix, ignoring case; text shorter than
// ten characters is compared whole.
bool startsSpecial(const QString &text)
{
    return text.left(10).compare(QLatin1String(kCompositePrefix), Qt::CaseInsensitive) == 0;
}

} // namespace

// Converts a millimetre string at the document's current zoom; the ok flag of the result tells
// callers whether the text could be converted.
Converted<int> LayoutModel::MmToPixels(const QString &mm) const
{
    return layout::MmToPixels(mm, m_editor.state().document.ZoomFactor);
}

QString LayoutModel::PixelsToMm(int pixels) const
{
    return layout::PixelsToMm(pixels, m_editor.state().document.ZoomFactor);
}

// While restoring, reuses the control to update and returns null when there is none or it is not a
// T, which callers report as a bad "typ". Otherwise it makes a new T on the card panel.
template <class T> T *LayoutModel::controlFor(QWidget *update)
{
    if (document().Restoring)
        return dynamic_cast<T *>(update);
    return new T(m_cardPanel);
}

void LayoutModel::finishControl(QWidget *control, int kind)
{
    control->setParent(m_cardPanel);
    AsElement(control)->setKind(kind);
    m_editor.AttachObjectMouseHandlers(control);
}

// Common end of most builders: finishes the control, shows or hides it, repaints it and, when
// asked, makes it the document's current object.
BuildResult LayoutModel::shown(QWidget *control, int kind, bool makeCurrent, bool visible)
{
    finishControl(control, kind);
    control->setVisible(visible);
    control->update();
    if (makeCurrent)
        document().CurrentObject = control;
    return {true, {}, control};
}

BuildResult LayoutModel::BuildObjects(int kind)
{
    // KindFromCurrentRecord builds from the document's current record; any other kind makes a new
    // default element of that kind.
    if (kind == KindFromCurrentRecord)
        return buildFromRecord(document().CurrentRecord);
    return newObject(kind);
}

BuildResult LayoutModel::buildFromRecord(const QString &record)
{
    LayoutDocument &doc = document();
    const int kind = KindForRecordType(cs("typ", record));
    // An unknown record type maps to kind 0 and gives an empty result with no control.
    if (kind == 0)
        return {};
    // Header and list records change settings rather than make a control; their failures are
    // reported under the keys "csz" and "lob".
    if (kind == KindHeader) {
        BuildResult r;
        r.ok = applyHeader(record);
        if (!r.ok)
            r.badKey = QStringLiteral("csz");
        return r;
    }
    if (kind == KindListObject) {
        BuildResult r;
        r.ok = applyListRecord(record);
        if (!r.ok)
            r.badKey = QStringLiteral("lob");
        return r;
    }
    // The whole record is checked before any control is made or changed.
    const RecordReadResult read = ReadObjectRecord(record);
    // A status other than Ok or Broken ends here as success without a control; only Broken is a
    // failure, named by the key the reader found bad.
    if (read.status != RecordReadStatus::Ok || !read.record)
        return {read.status != RecordReadStatus::Broken, read.badKey, nullptr};
    const FieldNameMap &map = doc.FieldList;
    QWidget *update = doc.Restoring ? doc.ObjectToUpdate.data() : nullptr;
    // Converts a record box to pixels, or to nothing when any side fails; without height the
    // rectangle is zero pixels high.
    const auto bounds = [&](const RecordBox &b, bool withHeight = true) -> std::optional<QRect> {
        const auto l = MmToPixels(b.lft), t = MmToPixels(b.top), w = MmToPixels(b.wid);
        const auto h = withHeight ? MmToPixels(b.hei) : Converted<int>{0, true};
        if (!l.ok || !t.ok || !w.ok || !h.ok)
            return std::nullopt;
        return QRect(l.value, t.value, w.value, h.value);
    };
    const auto broken = [](const char *key) { return BuildResult{false, QString::fromLatin1(key), nullptr}; };
    const auto wrongClass = [] { return BuildResult{false, QStringLiteral("typ"), nullptr}; };

    if (const auto *text = std::get_if<TextRecord>(&*read.record)) {
        const auto box = bounds(text->box);
        // A point size in fsp takes precedence, so fsz is then not converted and cannot fail.
        const auto fszPixels = text->fsp.isEmpty() ? MmToPixels(text->fsz) : Converted<int>{0, true};
        // The box is checked first, so a record that is bad in both places reports "lft".
        if (!box || !fszPixels.ok)
            return broken(box ? "fsz" : "lft");
        auto *c = controlFor<TextControl>(update);
        if (!c)
            return wrongClass();
        c->record = *text;
        c->setAngle(AngleFromDegrees(text->angle));
        c->setGeometry(*box);
        RotateLabel &label = c->label();
        label.setAlignment(text->align == TextAlign::Center  ? TextAlignment::Center
                           : text->align == TextAlign::Right ? TextAlignment::RightJustify
                                                             : TextAlignment::LeftJustify);
        c->setColorValue(text->color);
        QFont font = label.font();
        font.setFamily(text->fontName);
        if (!text->fsp.isEmpty())
            font.setPointSize(static_cast<int>(RoundHalfEven(StrToFloatAny(text->fsp))));
        else
            font.setPixelSize(std::max(1, fszPixels.value));
        setFontStyle(font, text->fontStyle);
        label.setFont(font);
        c->setEnabled(text->enabled);
        label.setClipText(text->clip);
        label.setExtraSpace(text->extraSpace);
        // Opacity is kept within 0 to 100, e.g. 150 becomes 100 and -5 becomes 0.
        label.setOpacity(static_cast<std::uint8_t>(std::clamp(text->opacity, 0, 100)));
        label.setWordWrap(text->wordWrap);
        // Without word wrap the text is always laid out from the top, whatever the record's
        // layout.
        label.setLayout(!text->wordWrap                      ? VerticalLayout::Top
                        : text->layout == TextLayout::Bottom ? VerticalLayout::Bottom
                        : text->layout == TextLayout::Center ? VerticalLayout::Center
                                                             : VerticalLayout::Top);
        label.setCaption(TextCaption(*text, map));
        // Text elements read from a record are not made current.
        return shown(c, KindText, false);
    }

    if (const auto *image = std::get_if<ImageRecord>(&*read.record)) {
        // A fixed image whose data starts with "bgb_" stores the page background; it sets the
        // background flags and makes no control.
        if (image->typ == u"fim" && image->dat.startsWith(QStringLiteral("bgb_"))) {
            doc.BackgroundStored = true;
            doc.BackgroundPrintable = cs("prn", record) == u"1";
            m_editor.SetPageBackground(image->dat);
            return {};
        }
        const auto box = bounds(image->box);
        if (!box)
            return broken("lft");
        // An angle that is set but is not an integer breaks a "pho" image; an empty angle is
        // allowed.
        if (image->typ == u"pho" && !image->ang.isEmpty() && !IsInteger(image->ang))
            return broken("ang");
        auto *c = controlFor<ImageControl>(update);
        if (!c)
            return wrongClass();
        c->record = *image;
        ImageRecord &held = std::get<ImageRecord>(c->record);
        c->setGeometry(*box);
        c->setStretch(true);
        // Only "fim" records are fixed images; every other image type is built as a dynamic image.
        const int kind = image->typ == u"fim" ? KindFixedImage : KindDynamicImage;
        AsElement(c)->setKind(kind);
        if (kind == KindFixedImage) {
            // A non-integer angle is stored back as "0", e.g. "abc" becomes "0" while "90" stays.
            const int angle = intOr(image->ang, 0);
            held.ang = QString::number(angle);
            bool fromFolder = false;
            // With the logo folder as source, the image is read from the folder first, and from
            // the stored path only when that fails.
            if (doc.ImageSource == ImageFromLogoFolder)
                fromFolder = LoadImageFromLogoFolder(*c, image->dat);
            if (!fromFolder)
                LoadImageFileIntoObject(*c, ExpandStoredPath(image->dat));
            // The reference kept is the logo name when the folder supplied the picture, and the
            // expanded path otherwise.
            c->fileReference = fromFolder ? image->dat : ExpandStoredPath(image->dat);
            c->setTransparent(image->transparent);
            if (angle != 0)
                RotateImagePicture(angle, *c);
        } else {
            const QString knd = image->knd;
            // The placeholder is chosen by knd: "41", "11" and "DB" each have their own, and
            // anything else gets ImP34. A null placeholder leaves an empty picture.
            const QImage &placeholder = knd == u"41"   ? ImP41
                                        : knd == u"11" ? ImP11
                                        : knd == u"DB" ? ImDb
                                                       : ImP34;
            c->setPicture(placeholder.isNull() ? Graphic() : Graphic::FromBitmap(placeholder));
            // An empty angle is stored as "0"; otherwise the placeholder is turned by it.
            if (image->ang.isEmpty())
                held.ang = QStringLiteral("0");
            else
                RotateImagePicture(static_cast<int>(ToInt64(image->ang).value), *c);
            c->setTransparent(image->transparent);
            // For database images, composite text is turned into its displayed form, and data
            // containing kDataMarker is shown as the field's display name in braces.
            if (knd == u"DB") {
                if (startsSpecial(image->dat))
                    held.dat = FromCompositeText(image->dat, map);
                else if (image->dat.contains(kDataMarker, Qt::CaseInsensitive))
                    held.dat = '{' + map.StoredToDisplayFieldName(image->dat) + '}';
            }
        }
        c->setEnabled(image->enabled);
        return shown(c, kind, false);
    }

    if (const auto *shape = std::get_if<ShapeRecord>(&*read.record)) {
        const auto box = bounds(shape->box);
        // Without psz the pen is one pixel wide; this default is not converted from millimetres.
        const auto pen = shape->psz.isEmpty() ? Converted<int>{1, true} : MmToPixels(shape->psz);
        if (!box || !pen.ok)
            return broken(box ? "psz" : "lft");
        auto *c = controlFor<ShapeControl>(update);
        if (!c)
            return wrongClass();
        c->record = *shape;
        ExShape &s = c->shape();
        c->fillValue = shape->fill;
        c->lineValue = shape->line;
        // A colour of -1 means no fill or no line; any other value is a Windows colour number.
        s.setBrushStyle(shape->fill == -1 ? Qt::NoBrush : Qt::SolidPattern);
        if (shape->fill != -1)
            s.setBrushColor(ColorFromWin(static_cast<std::int32_t>(shape->fill)));
        s.setPenStyle(shape->line == -1 ? Qt::NoPen : Qt::SolidLine);
        if (shape->line != -1)
            s.setPenColor(ColorFromWin(static_cast<std::int32_t>(shape->line)));
        s.setPenWidth(pen.value);
        s.setShape(ShapeElementKind(shape->kind));
        s.setOpacity(static_cast<std::uint8_t>(std::clamp(shape->opacity, 0, 100)));
        c->setEnabled(shape->enabled);
        c->setGeometry(*box);
        return shown(c, KindShape, true);
    }

    if (const auto *card = std::get_if<CardRecord>(&*read.record)) {
        const auto box = bounds(card->box);
        if (!box)
            return broken("lft");
        auto *c = controlFor<CardControl>(update);
        if (!c)
            return wrongClass();
        c->record = *card;
        c->setGeometry(*box);
        c->setEnabled(card->enabled);
        return shown(c, KindCardObject, true);
    }

    if (const auto *bar = std::get_if<TwoOfFiveRecord>(&*read.record)) {
        const auto box = bounds(bar->box);
        const auto thick = MmToPixels(bar->thick), thin = MmToPixels(bar->thin);
        // A bad thick or thin width is reported under "tic" alike.
        if (!box || !thick.ok || !thin.ok)
            return broken(box ? "tic" : "lft");
        auto *c = controlFor<TwoOfFiveControl>(update);
        if (!c)
            return wrongClass();
        c->record = *bar;
        c->SetReading(true);
        c->SetMaxSiffror(bar->digits);
        c->SetThickBar(thick.value);
        c->SetThinBar(thin.value);
        c->SetCheck(bar->check);
        c->SetOrientation(bar->vertical ? BarCodeOrientation::bcVertical : BarCodeOrientation::bcHorizontal);
        c->SetText(bar->dat, TextOrigin::Stored);
        c->SetReading(false);
        c->setGeometry(*box);
        return shown(c, KindInterleaved2of5, true);
    }

    if (const auto *barcode = std::get_if<BarcodeRecord>(&*read.record)) {
        const auto box = bounds(barcode->box);
        if (!box)
            return broken("lft");
        auto *c = controlFor<ImageControl>(update);
        if (!c)
            return wrongClass();
        c->setParent(m_cardPanel);
        c->record = *barcode;
        BarcodeRecord &held = std::get<BarcodeRecord>(c->record);
        QString dat = barcode->dat;
        // Composite text is turned into its displayed form, and plain data is wrapped in braces,
        // e.g. "name" becomes "{name}"; empty data stays empty. kMarkFF is then replaced by CR LF
        // in either form.
        if (startsSpecial(dat))
            dat = FromCompositeText(dat, map);
        else if (!dat.isEmpty())
            dat = '{' + dat + '}';
        held.dat = dat.replace(kMarkFF, QStringLiteral("\r\n"));
        c->setEnabled(barcode->enabled);
        c->setGeometry(*box);
        c->setStretch(true);
        AsElement(c)->setKind(KindBarcode);
        // The picture is drawn at the control's size, so geometry and kind are set before drawing.
        c->setPicture(Graphic::FromPng(DrawBarcodeObject(ElementHint(c), c->size())));
        return shown(c, KindBarcode, true);
    }

    if (const auto *field = std::get_if<DataFieldRecord>(&*read.record)) {
        // Single-line fields read no height, so a bad hei cannot break them.
        const auto box = bounds(field->box, field->multiLine);
        const auto fsz = field->fsz.isEmpty() ? Converted<int>{0, true} : MmToPixels(field->fsz);
        if (!box || !fsz.ok || (!field->fst.isEmpty() && !IsInteger(field->fst)))
            return broken(!box ? "lft" : !fsz.ok ? "fsz" : "fst");
        auto *c = controlFor<DataFieldControl>(update);
        if (!c)
            return wrongClass();
        c->record = *field;
        DataFieldRecord &held = std::get<DataFieldRecord>(c->record);
        // Record values that are not set leave the matching part of DataFieldFont unchanged.
        QFont font = DataFieldFont;
        if (!field->fontName.isEmpty())
            font.setFamily(field->fontName);
        if (!field->fsz.isEmpty())
            font.setPixelSize(std::max(1, fsz.value));
        if (!field->fst.isEmpty())
            setFontStyle(font, intOr(field->fst, 0));
        c->setFont(font);
        c->backColorValue = field->backColor;
        c->colorValue = field->color;
        c->setEnabled(field->enabled);
        held.dat = map.StoredToDisplayFieldName(field->dat);
        // A single-line field keeps its own height, which fitBox adjusts once the control is
        // finished.
        c->setGeometry(box->left(), box->top(), box->width(), field->multiLine ? box->height() : c->height());
        // Data fields finish here instead of in shown, so they are neither repainted nor made
        // current.
        finishControl(c, KindDataField);
        if (!field->multiLine)
            c->fitBox();
        c->setVisible(true);
        return {true, {}, c};
    }
    // A record variant with no builder above gives an empty result.
    return {};
}

BuildResult LayoutModel::newObject(int kind)
{
    LayoutDocument &doc = document();
    // Converts a control's pixel geometry back to millimetre strings for its record.
    const auto geometryOf = [this](QWidget *c) {
        return RecordBox{PixelsToMm(c->x()), PixelsToMm(c->y()), PixelsToMm(c->width()),
                         PixelsToMm(c->height())};
    };
    switch (kind) {
    case KindFixedText:
    case KindDataText:
    case KindText: {
        auto *c = new TextControl(m_cardPanel);
        c->label().setFont(DefaultTextFont);
        // The caption tells the three text kinds apart, and the control is sized to fit the
        // caption in the default font.
        const QString caption = kind == KindDataText    ? QStringLiteral("Data text[DB]")
                                : kind == KindFixedText ? QStringLiteral("Fixed text")
                                                        : QStringLiteral("Text");
        c->label().setCaption(caption);
        const QFontMetrics metrics(DefaultTextFont);
        c->resize(metrics.horizontalAdvance(caption), metrics.height());
        TextRecord &t = c->text();
        t.box = geometryOf(c);
        // The record keeps the default font's point size, not a pixel size.
        t.fsp = QString::number(DefaultTextFont.pointSize());
        finishControl(c, kind);
        // New text stays hidden and becomes current before FitCurrentTextSize runs.
        c->setVisible(false);
        doc.CurrentObject = c;
        FitCurrentTextSize();
        return {true, {}, c};
    }
    case KindDataField: {
        auto *c = new DataFieldControl(m_cardPanel);
        c->setFont(DefaultTextFont);
        // A new data field is 100 pixels wide and keeps its default height.
        c->resize(100, c->height());
        auto &d = std::get<DataFieldRecord>(c->record);
        d.caption = true;
        d.dat = QStringLiteral("DataField[DB]");
        d.box = geometryOf(c);
        return shown(c, kind, true, false);
    }
    case KindFixedImage: {
        // Without a chooser, or with no file picked, the tool returns to select and nothing is
        // made.
        const QString file = askPictureFile ? askPictureFile() : QString();
        if (file.isEmpty()) {
            doc.CurrentTool = KindSelect;
            return {};
        }
        auto *c = new ImageControl(m_cardPanel);
        c->setTransparent(false);
        // The kind is set before loading and before KeepImageAspect, which does nothing for
        // controls of other kinds.
        AsElement(c)->setKind(kind);
        LoadImageFileIntoObject(*c, file);
        c->resize(c->picture().size());
        // A picture larger than the panel in either direction is first set to the panel size less
        // 16 pixels and then fitted to the picture's aspect: a 500x200 picture on a 400x300 panel
        // becomes 384x284, then 384x154.
        if (c->width() > m_cardPanel->width() || c->height() > m_cardPanel->height())
            c->resize(m_cardPanel->width() - 16, m_cardPanel->height() - 16);
        auto &i = std::get<ImageRecord>(c->record);
        i.rat = QStringLiteral("1");
        // fileReference is set before KeepImageAspect, which reads its extension to reload
        // metafiles at the new size.
        c->fileReference = file;
        KeepImageAspect(c, nullptr);
        // The image is centred on the panel, e.g. a 384x154 image on a 400x300 panel goes to (8,
        // 73).
        c->move((m_cardPanel->width() - c->width()) / 2, (m_cardPanel->height() - c->height()) / 2);
        i.box = geometryOf(c);
        c->setStretch(true);
        finishControl(c, kind);
        c->setVisible(true);
        doc.CurrentTool = KindSelect;
        m_editor.ClearSelection();
        doc.CurrentObject = c;
        m_editor.SelectObject(c);
        m_editor.ShowPropertyPage();
        return {true, {}, c};
    }
    case KindDynamicImage: {
        auto *c = new ImageControl(m_cardPanel);
        auto &i = std::get<ImageRecord>(c->record);
        i.typ = QStringLiteral("pho");
        // A null placeholder gives an empty picture; the control takes the placeholder's size
        // either way.
        c->setPicture(ImP34.isNull() ? Graphic() : Graphic::FromBitmap(ImP34));
        c->resize(ImP34.size());
        i.box = geometryOf(c);
        c->setStretch(true);
        return shown(c, kind, true, false);
    }
    case KindShape: {
        auto *c = new ShapeControl(m_cardPanel);
        c->shape().setBrushStyle(Qt::NoBrush);
        // fillValue -1 means no fill, as it does when a shape record is read.
        c->fillValue = -1;
        auto &s = std::get<ShapeRecord>(c->record);
        s.box = geometryOf(c);
        s.psz = PixelsToMm(c->shape().penWidth());
        return shown(c, kind, true, false);
    }
    case KindCardObject: {
        auto *c = new CardControl(m_cardPanel);
        // A new card is 100 by 82 millimetres at the current zoom.
        c->resize(MmToPixels(QStringLiteral("100")).value, MmToPixels(QStringLiteral("82")).value);
        std::get<CardRecord>(c->record).box = geometryOf(c);
        return shown(c, kind, true, false);
    }
    case KindInterleaved2of5: {
        auto *c = new TwoOfFiveControl(m_cardPanel);
        // The bar code starts with eight zero digits and no box in its record.
        c->SetText(QStringLiteral("00000000"));
        return shown(c, kind, true, false);
    }
    case KindBarcode: {
        auto *c = new ImageControl(m_cardPanel);
        c->record = BarcodeRecord{};
        // A new barcode is 50 by 10 millimetres, code39 with sample data, and is drawn at that
        // size.
        c->resize(MmToPixels(QStringLiteral("50")).value, MmToPixels(QStringLiteral("10")).value);
        auto &b = std::get<BarcodeRecord>(c->record);
        b.box = geometryOf(c);
        b.btp = QStringLiteral("code39");
        b.tdt = QStringLiteral("00000000");
        AsElement(c)->setKind(kind);
        c->setStretch(true);
        c->setPicture(Graphic::FromPng(DrawBarcodeObject(ElementHint(c), c->size())));
        return shown(c, kind, true, false);
    }
    case KindListObject:
        // A list layout applies the document's current record and makes no control.
        return {applyListRecord(doc.CurrentRecord), {}, nullptr};
    default:
        return {};
    }
}

bool LayoutModel::applyHeader(const QString &record)
{
    EditorState &st = state();
    LayoutDocument &doc = st.document;
    const QString wid = cs("wid", record), hei = cs("hei", record);
    const auto w = MmToPixels(wid), h = MmToPixels(hei);
    // Width and height must convert before anything changes.
    if (!w.ok || !h.ok)
        return false;
    const bool label = st.EditingLabelLayout;
    // Label sheets also need integer column and row counts and convertible left and top margins.
    // Every check passes before the document is touched, so a failed header leaves it as it was.
    if (label) {
        if (!IsInteger(ci("etk", record)) || !IsInteger(ci("etr", record)) ||
            !MmToPixels(ci("eml", record)).ok || !MmToPixels(ci("emt", record)).ok)
            return false;
        // Every size and margin within the bound the print job holds them to.
        const LabelSheetSpec sheet{wid,          hei,          ci("etk", record), ci("etr", record),
                                   ci("eml", record), ci("emt", record), ci("emr", record), ci("emb", record)};
        if (CheckLabelSheetLengths(sheet) != LabelSheetError::None)
            return false;
    }
    doc.cardPixels = QSize(w.value, h.value);
    doc.CardWidthMm = MmOnPixelGrid(wid);
    doc.CardHeightMm = MmOnPixelGrid(hei);
    // The card panel is resized only when it exists.
    if (m_cardPanel)
        m_cardPanel->resize(doc.cardPixels);
    m_editor.SetActiveSz(Ruler::Horizontal, StrToFloatAny(wid));
    m_editor.SetActiveSz(Ruler::Vertical, StrToFloatAny(hei));
    doc.Orientation = intOr(cs("ori", record), 0);
    const QString ext = QFileInfo(doc.OpenFileName).suffix().toLower();
    // Mould and back names are read only for files ending in kva or kvb, ignoring case; for other
    // files they are cleared.
    const bool sides = ext == u"kva" || ext == u"kvb";
    doc.MouldName = sides ? cs("mal", record) : QString();
    doc.BackName = sides ? cs("bak", record) : QString();
    doc.TableName = cs("tbl", record);
    // The background flags are reset before the header's background is set; an image record with
    // "bgb_" data sets them again.
    doc.BackgroundStored = false;
    doc.BackgroundPrintable = false;
    m_editor.SetPageBackground(cs("bgb", record));
    if (st.EditingListLayout) {
        st.list.ListPageWidth = wid;
        st.list.ListPageHeight = hei;
        st.list.ListTableName = doc.TableName;
    }
    if (label) {
        LabelSheetSettings &l = st.label;
        l.LabelPageWidth = wid;
        l.LabelPageHeight = hei;
        l.LabelTableName = doc.TableName;
        // Counts fall back to 1, though the checks above already required integers.
        l.LabelColumns = intOr(ci("etk", record), 1);
        l.LabelRows = intOr(ci("etr", record), 1);
        l.LabelMarginLeft = ci("eml", record);
        l.LabelMarginTop = ci("emt", record);
        l.LabelMarginRight = ci("emr", record);
        l.LabelMarginBottom = ci("emb", record);
        // A sheet without room for a label opens drawn as one label.
        ApplyLabelGeometry(l, doc.ZoomFactor);
        // A label sheet always shows the label background, replacing the one set from bgb.
        m_editor.SetPageBackground(QStringLiteral("etik"));
    }
    // The field map is loaded before the three track texts are converted, since FromCompositeText
    // uses it.
    doc.FieldList.LoadFieldNameMap(FindTableFile(doc.TableName));
    st.EditorMagTrack1 = FromCompositeText(cs("mt1", record), doc.FieldList);
    st.EditorMagTrack2 = FromCompositeText(cs("mt2", record), doc.FieldList);
    st.EditorMagTrack3 = FromCompositeText(cs("mt3", record), doc.FieldList);
    st.ChipLayoutName = cs("che", record);
    return true;
}

bool LayoutModel::applyListRecord(const QString &record)
{
    ListLayoutSettings &l = state().list;
    const LayoutDocument &doc = document();
    const QString lft = ci("lft", record), top = ci("top", record);
    const auto left = MmToPixels(lft), topPx = MmToPixels(top);
    const QString fsp = cs("fsp", record), fsz = cs("fsz", record);
    // fsz is converted only when there is no fsp and fsz is set; otherwise it cannot fail.
    const auto fszPx = !fsp.isEmpty() || fsz.isEmpty() ? Converted<int>{0, true} : MmToPixels(fsz);
    if (!left.ok || !topPx.ok || !fszPx.ok)
        return false;
    const double zoom = doc.ZoomFactor;
    const double wid = StrToFloatAny(ci("wid", record)), hei = StrToFloatAny(ci("hei", record));
    l.ListMarginLeft = lft;
    l.ListMarginTop = top;
    const QString twoDecimals = QStringLiteral("0.00");
    // The right and bottom margins are the page size minus offset and size, with two decimals:
    // page width 210, lft 20 and wid 170 give 20.
    l.ListMarginRight = FormatFloat(twoDecimals, StrToFloatAny(l.ListPageWidth) - (StrToFloatAny(lft) + wid));
    l.ListMarginBottom =
        FormatFloat(twoDecimals, StrToFloatAny(l.ListPageHeight) - (StrToFloatAny(top) + hei));
    // The area is wid × 4 × zoom pixels wide from the left edge, rounded half to even: wid 170 at
    // zoom 1.5 gives 1020 pixels.
    const int right = static_cast<int>(RoundHalfEven(wid * 4 * zoom + left.value));
    const int bottom = static_cast<int>(RoundHalfEven(hei * 4 * zoom + topPx.value));
    l.ListArea = QRect(left.value, topPx.value, right - left.value, bottom - topPx.value);
    const QString bcl = cs("bcl", record);
    // A missing or non-integer bcl gives white, 16777215.
    l.ListBackColor = bcl.isEmpty() ? 16777215 : intOr(bcl, 16777215);
    l.ListLineColor = intOr(cs("pcl", record), 0);
    const QString psz = cs("psz", record);
    // Without psz the line width is "0,25", as in NewListLayoutSettings.
    l.ListLineWidth = psz.isEmpty() ? QStringLiteral("0,25") : psz;
    const auto style = [](const QString &fst) { return fst.isEmpty() ? 0 : intOr(fst, 0); };
    QFont &row = l.rowFont();
    l.ListRowFontColor = intOr(cs("col", record), 0);
    row.setFamily(cs("fnm", record));
    // The row font size comes from fsp, else from the fsz pixels converted at 72/96 (16 pixels
    // give 12 points), else "8".
    if (!fsp.isEmpty())
        l.ListRowFontSize = fsp;
    else if (!fsz.isEmpty())
        l.ListRowFontSize = FloatToStr(fszPx.value * 72.0 / 96.0);
    else
        l.ListRowFontSize = QStringLiteral("8");
    setFontStyle(row, style(cs("fst", record)));
    QFont &column = l.columnFont();
    const QString cco = cs("cco", record);
    // Each column setting falls back to the row's when missing: the colour unless cco is an
    // integer, and likewise family, size and style.
    l.ListColumnFontColor = IsInteger(cco) ? intOr(cco, 0) : l.ListRowFontColor;
    const QString cfn = cs("cfn", record);
    column.setFamily(cfn.isEmpty() ? row.family() : cfn);
    const QString cfp = cs("cfp", record);
    l.ListColumnFontSize = cfp.isEmpty() ? l.ListRowFontSize : cfp;
    const QString cft = cs("cft", record);
    setFontStyle(column, style(cft.isEmpty() ? cs("fst", record) : cft));
    l.ListRowLines = cs("ron", record) == u"1";
    l.ListColumnLines = cs("con", record) == u"1";
    l.ListRowHeight = cs("rhe", record);
    // Semicolon lists become TAB lists, and the captions are turned into display field names.
    l.ListColumnCaptions = doc.FieldList.StoredToDisplayFieldList(SemicolonToTab(cs("cnm", record)));
    l.ListColumnWidths = SemicolonToTab(cs("cwd", record));
    m_editor.SetPageBackground(QStringLiteral("list"));
    return true;
}

} // namespace vantix::layout
