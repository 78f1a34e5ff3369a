// The property panel's edits: each page writes the selected objects and
// records one undo step of the window.
#include "editor/property_panel/color_combo.h"
#include "editor/commands/command_states.h"
#include "editor/window/editor_window.h"
#include "editor/property_panel/property_panel.h"
#include "editor/property_panel/property_panel_values.h"
#include "editor/undo/property_snapshot.h"
#include "editor/property_panel/text_object_commands.h"
#include "editor/property_panel/text_object_dialogs.h"
#include "foundation/numbers/conversion.h"
#include "foundation/controls/form_controls.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/graphics/win_color.h"
#include "layout/barcodes/barcode_preview.h"
#include "layout/fields/composite_text.h"
#include "layout/fields/field_name_map.h"
#include "layout/records/object_record.h"
#include "layout/elements/element_controls.h"
#include "layout/images/graphic.h"
#include "layout/images/image_fit.h"
#include "layout/layout_units.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <QStackedWidget>
#include <QToolButton>

#include <cmath>

namespace vantix::editor {

using namespace vantix::layout;

namespace {

// Tags 0 to 15 index StandardColorTable and tag 16 gives kColorWindowText. Any other tag goes to
// AskColor with the caller's current colour. For example, tag 3 returns StandardColorTable[3],
// while tag 17 asks for a colour.
qint64 menuColor(int tag, qint64 current)
{
    if (tag >= 0 && tag < 16)
        return StandardColorTable[size_t(tag)];
    if (tag == 16)
        return kColorWindowText;
    return AskColor(current);
}

// Barcode data is always stored in the composite form, which cannot hold
// '"' or '!' in its fixed parts.
bool barcodeDataStorable(const QString &data, const FieldNameMap &map)
{
    // Only the ok flag matters here; the converted text is thrown away. Line breaks become the
    // marker first, so multi-line data is tested in the same form in which it would be stored.
    bool ok = true;
    ToCompositeText(LineBreaksToMarker(data), map, &ok);
    return ok;
}

// Only ImageControl objects are redrawn; any other control passes through unchanged. The barcode
// is drawn at the control's current size and set as a PNG picture, so a resize needs another call
// to match.
void redrawBarcode(QWidget *control)
{
    if (auto *image = dynamic_cast<ImageControl *>(control))
        image->setPicture(Graphic::FromPng(DrawBarcodeObject(ElementHint(image), image->size())));
}


} // namespace

// ---- text page

void PropertyPanel::cbFontNameChange(TextSender sender)
{
    // While the panel fills its controls from the selection, their change signals must not write
    // back into the objects.
    if (m_updating)
        return;
    QWidget *current = m_window.document().CurrentObject;
    if (!current)
        return;
    // The new state is the opposite of the current object's style, not of the button, so a mixed
    // selection all takes the flipped style of the primary object. Clearing "indeterminate" drops
    // the mixed look.
    if (sender == TextSender::Bold || sender == TextSender::Italic) {
        // The button takes the opposite of the current object's style.
        auto *text = dynamic_cast<TextControl *>(current);
        if (!text)
            return;
        const QFont font = text->label().font();
        auto *button = m_notebook->widget(PageText)->findChild<QToolButton *>(
            sender == TextSender::Bold ? QStringLiteral("toBold") : QStringLiteral("toItalic"));
        button->setChecked(!(sender == TextSender::Bold ? font.bold() : font.italic()));
        button->setProperty("indeterminate", false);
    } else if (sender == TextSender::JustifyLeft || sender == TextSender::JustifyCenter ||
               sender == TextSender::JustifyRight) {
        // The three buttons act as one radio group; chosen is 0, 1 or 2, and only that button
        // stays checked.
        const char *names[] = {"toJustifyLeft", "toJustifyCenter", "toJustifyRight"};
        const int chosen = sender == TextSender::JustifyLeft ? 0 : sender == TextSender::JustifyCenter ? 1 : 2;
        for (int i = 0; i < 3; ++i) {
            auto *b = m_notebook->widget(PageText)->findChild<QToolButton *>(QString::fromLatin1(names[i]));
            b->setChecked(i == chosen);
            b->setProperty("indeterminate", false);
        }
    }
    // Each text gets its own snapshot, but the changed mark and undo step follow only when
    // ApplyTextProperty accepts, so a declined dialog records nothing for that text.
    if (sender == TextSender::TextButton) {
        // The dialog opens once for the current text or each ungrouped text.
        const QList<QWidget *> texts = m_window.HasGroup(current) ? QList<QWidget *>{current} : selectedOfKind(KindFixedText);
        for (QWidget *text : texts) {
            m_window.SnapshotBefore(UndoEdit);
            if (ApplyTextProperty(sender, text)) {
                m_window.markChanged();
                m_window.StoreChangedSizes();
                m_window.PushUndo(UndoEdit);
            }
        }
        RefreshPropertyPanel();
        return;
    }
    // Every other sender makes one undo step for the whole selection, and the changed mark is set
    // even when a text refuses the value.
    m_window.SnapshotBefore(UndoEdit);
    m_window.markChanged();
    bool applied = true;
    // For a grouped current object only that text is written; the group is then kept together,
    // reflowed and baseline-aligned, in that order, after the new font or size is in place.
    if (m_window.HasGroup(current)) {
        applied = ApplyTextProperty(sender, current);
        m_window.KeepGroupOfTogether(current);
        m_window.ReflowGroupOf(current);
        m_window.AlignTextBaselines();
    } else {
        // The call comes before && so that each text is still applied after an earlier one
        // refused; with applied first, short-circuiting would skip the rest.
        for (QWidget *text : m_window.selectedControls())
            applied = ApplyTextProperty(sender, text) && applied;
    }
    m_window.FitMarkersToObjects();
    m_window.StoreChangedSizes();
    m_window.PushUndo(UndoEdit);
    // A refusal leaves the controls showing a value that some text does not have, so the panel is
    // read back from the selection.
    if (!applied)
        RefreshPropertyPanel();
}

bool PropertyPanel::ApplyTextProperty(TextSender sender, QWidget *object)
{
    // A null object means the document's current object.
    if (!object)
        object = m_window.document().CurrentObject;
    auto *text = dynamic_cast<TextControl *>(object);
    // The cast alone is not enough: the element's kind must also be a text kind.
    if (!text || !IsTextKind(AsElement(text)->kind()))
        return false;
    QWidget *page = m_notebook->widget(PageText);
    RotateLabel &label = text->label();
    QFont font = label.font();
    LayoutModel &model = m_window.model();
    switch (sender) {
    // The height fit runs before the width fit for the new family.
    case TextSender::FontName:
        font.setFamily(page->findChild<QComboBox *>(QStringLiteral("cbFontName"))->currentText());
        label.setFont(font);
        model.FitTextHeight(text, nullptr);
        model.FitTextWidth(text, nullptr);
        break;
    case TextSender::FontSize: {
        // A text that is not a number never reaches here: the field keeps it.
        const QString typed = page->findChild<QComboBox *>(QStringLiteral("cbFontSize"))->currentText().trimmed();
        // The value is rounded before the check, so "0.4" rounds to 0 and is refused, while "0.5"
        // rounds to 1 and is taken. The typed text is kept in fsp as written, but the rounded size
        // is applied, so "10.6" stores "10.6" and sets 11.
        const std::optional<double> points = PanelNumber(typed);
        if (!points || std::round(*points) < 1)
            return false;
        text->text().fsp = typed;
        m_window.setTextFontSize(text, std::round(*points));
        model.FitTextHeight(text, nullptr);
        model.FitTextWidth(text, nullptr);
        break;
    }
    case TextSender::Bold:
        font.setBold(page->findChild<QToolButton *>(QStringLiteral("toBold"))->isChecked());
        label.setFont(font);
        break;
    case TextSender::Italic:
        font.setItalic(page->findChild<QToolButton *>(QStringLiteral("toItalic"))->isChecked());
        label.setFont(font);
        break;
    case TextSender::JustifyLeft:
    case TextSender::JustifyCenter:
    case TextSender::JustifyRight:
        label.setAlignment(sender == TextSender::JustifyLeft     ? TextAlignment::LeftJustify
                           : sender == TextSender::JustifyCenter ? TextAlignment::Center
                                                                 : TextAlignment::RightJustify);
        m_window.ApplyAlignmentToGroup(text);
        break;
    case TextSender::Caption: {
        auto *edit = page->findChild<QLineEdit *>(QStringLiteral("edCombo"));
        // SetTextCaption runs on a copy, so a refused caption leaves the object's record
        // untouched. The edit then gets the label's caption back.
        TextRecord check = text->text();
        // Refused at input what the save could not store.
        if (!SetTextCaption(check, AsElement(text)->kind(), edit->text(), m_window.document().FieldList)) {
            ShowCompositeTextRefused();
            edit->setText(label.caption());
            return false;
        }
        label.setCaption(edit->text());
        // Only an unrotated label that does not wrap widens to the caption's advance, and it never
        // shrinks; the height stays as it was.
        const int textWidth = QFontMetrics(label.font()).horizontalAdvance(label.caption());
        if (AngleDegrees(label.angle()) == 0 && !label.wordWrap() && text->width() < textWidth)
            text->resize(textWidth, text->height());
        break;
    }
    // Nothing to apply here; font colours come through fontColorChosen.
    case TextSender::FontColor:
        break;
    case TextSender::ExtraSpace:
        // A text that is not a number sets an extra space of 0.
        label.setExtraSpace(int(
            ToInt64(page->findChild<QLineEdit *>(QStringLiteral("edExtraSpace"))->text()).valueOr(0)));
        break;
    case TextSender::TextButton:
        // False when the text dialog is declined, so the caller pushes no undo step.
        if (!m_window.EditTextObject(text))
            return false;
        model.FitTextHeight(text, nullptr);
        break;
    }
    text->update();
    return true;
}

void PropertyPanel::fontColorChosen(int tag)
{
    // The colour menu is shared with the interface-field page. The flag is cleared at once, so the
    // next use goes to texts again. m_ifFillColor picks back colour or text colour. Like the rest
    // of that page, no undo step is recorded.
    if (m_menuForInterfaceField) {
        m_menuForInterfaceField = false;
        m_window.markChanged();
        for (QWidget *w : selectedOfKind(KindDataField)) {
            auto *field = dynamic_cast<DataFieldControl *>(w);
            if (!field)
                continue;
            // menuColor runs once per field with that field's own colour, so a tag outside 0 to 16
            // asks for a colour once for each selected field.
            if (m_ifFillColor)
                field->backColorValue = menuColor(tag, field->backColorValue);
            else
                field->colorValue = menuColor(tag, field->colorValue);
            field->update();
        }
        m_window.FitMarkersToObjects();
        return;
    }
    auto *current = dynamic_cast<TextControl *>(m_window.document().CurrentObject.data());
    if (!current)
        return;
    // The colour is worked out once from the current text, then written to every text.
    const qint64 colour = menuColor(tag, current->colorValue());
    m_window.SnapshotBefore(UndoEdit);
    m_window.markChanged();
    // Grouped: only the current text; otherwise the whole selection, with non-text controls
    // skipped by the cast.
    const QList<QWidget *> texts =
        m_window.HasGroup(current) ? QList<QWidget *>{current} : m_window.selectedControls();
    for (QWidget *w : texts)
        if (auto *text = dynamic_cast<TextControl *>(w)) {
            text->setColorValue(colour);
            text->update();
        }
    m_window.PushUndo(UndoEdit);
}

// ---- shape page

void PropertyPanel::seShapeLineChange(const QString &control)
{
    if (m_updating || !m_window.document().CurrentObject)
        return;
    QWidget *page = m_notebook->widget(PageShape);
    // The button order maps to shape kinds: rectangle 0, ellipse 4, horizontal 1, vertical 5,
    // first diagonal 3, second diagonal 2. For example, "tShapeEllips" is index 1, so shapeKind
    // becomes 4 and only that button stays checked.
    const char *names[] = {"tShapeRect", "tShapeEllips", "tShapeHorz", "tShapeVert", "tShapeDiag1", "tShapeDiag2"};
    const int buttonKinds[] = {0, 4, 1, 5, 3, 2};
    int shapeKind = -1;
    for (int i = 0; i < 6; ++i) {
        auto *b = page->findChild<QToolButton *>(QString::fromLatin1(names[i]));
        if (control == b->objectName()) {
            shapeKind = buttonKinds[i];
            for (int j = 0; j < 6; ++j) {
                auto *other = page->findChild<QToolButton *>(QString::fromLatin1(names[j]));
                other->setChecked(j == i);
                other->setProperty("indeterminate", false);
            }
        }
    }
    std::optional<double> width;
    QString typed;
    if (control == u"seShapeLine") {
        typed = page->findChild<QLineEdit *>(QStringLiteral("seShapeLine"))->text().trimmed();
        // A negative or non-numeric width returns before any snapshot or changed mark.
        width = PanelNumber(typed);
        if (!width || *width < 0)
            return; // the field keeps the text until it is left
    }
    std::optional<qint64> pen, brush;
    if (control == u"cbShapePenColor") {
        auto *combo = page->findChild<QComboBox *>(control);
        auto *current = dynamic_cast<ShapeControl *>(m_window.document().CurrentObject.data());
        // The current shape's stored colour is the fallback. If the current object is not a shape,
        // the fallback is 0.
        pen = comboColor(combo, current ? current->lineValue : 0);
    } else if (control == u"cbShapeBrushColor") {
        auto *combo = page->findChild<QComboBox *>(control);
        auto *current = dynamic_cast<ShapeControl *>(m_window.document().CurrentObject.data());
        brush = comboColor(combo, current ? current->fillValue : 0);
    }
    m_window.SnapshotBefore(UndoEdit);
    m_window.markChanged();
    for (QWidget *w : selectedOfKind(KindShape)) {
        auto *shape = dynamic_cast<ShapeControl *>(w);
        if (!shape)
            continue;
        ExShape &s = shape->shape();
        // The branches exclude each other, so one call changes one property. The typed width text
        // is stored in psz. A positive width that converts to under one pixel is drawn 1 pixel
        // wide, and a width of 0 gives no pen width.
        if (width) {
            std::get<ShapeRecord>(AsElement(shape)->record).psz = typed;
            const int pixels = m_window.model().MmToPixels(typed).value;
            s.setPenWidth(*width > 0 ? std::max(1, pixels) : 0);
        } else if (shapeKind >= 0) {
            s.setShape(shapeKind);
        } else if (pen) {
            // kNoColor switches the pen off but leaves lineValue and the pen colour as they were;
            // the brush below works the same way.
            s.setPenStyle(*pen == kNoColor ? Qt::NoPen : Qt::SolidLine);
            if (*pen != kNoColor) {
                shape->lineValue = *pen;
                s.setPenColor(ColorFromWin(static_cast<std::int32_t>(*pen)));
            }
        } else if (brush) {
            s.setBrushStyle(*brush == kNoColor ? Qt::NoBrush : Qt::SolidPattern);
            if (*brush != kNoColor) {
                shape->fillValue = *brush;
                s.setBrushColor(ColorFromWin(static_cast<std::int32_t>(*brush)));
            }
        }
        shape->update();
    }
    m_window.PushUndo(UndoEdit);
}

// Kept as a member so the pages call a single entry point for reading a colour combo.
qint64 PropertyPanel::comboColor(QComboBox *combo, qint64 current)
{
    return GetComboColor(combo, current);
}

// ---- card page

void PropertyPanel::cbCardTypeChange(const QString &control)
{
    if (m_updating || !m_window.document().CurrentObject)
        return;
    QWidget *page = m_notebook->widget(PageCard);
    // Any sender other than the size combo is a tool button and is shown checked.
    if (control != u"cbCardType")
        if (auto *b = page->findChild<QToolButton *>(control))
            b->setChecked(true);
    m_window.SnapshotBefore(UndoEdit);
    m_window.markChanged();
    // The size entry is read once and used for every selected card.
    const int entry = page->findChild<QComboBox *>(QStringLiteral("cbCardType"))->currentIndex();
    for (QWidget *w : selectedOfKind(KindCardObject)) {
        auto *card = std::get_if<CardRecord>(&AsElement(w)->record);
        if (!card)
            continue;
        if (control == u"cbCardType") {
            // An index out of range, such as -1 with nothing chosen, leaves the card's size as it
            // is.
            if (entry >= 0 && entry < CardSizes().size()) {
                const CardSizeMm &size = CardSizes().at(entry);
                w->resize(m_window.model().MmToPixels(size.width).value,
                          m_window.model().MmToPixels(size.height).value);
            }
        } else if (control == u"btCardFront" || control == u"btCardBack") {
            // The back button sets backSide and the front button clears it.
            card->backSide = control == u"btCardBack";
        } else if (auto *b = page->findChild<QToolButton *>(control)) {
            // Any other button stores its "Tag" number as the text of ang.
            card->ang = QString::number(b->property("Tag").toInt());
        }
        w->update();
    }
    m_window.FitMarkersToObjects();
    // The geometry is stored after the resize, so the sizes just set are the ones saved; the panel
    // is then read back.
    m_window.StoreSelectionGeometry();
    m_window.PushUndo(UndoEdit);
    RefreshPropertyPanel();
}

// ---- barcode page

void PropertyPanel::cbBarTypeChange(const QString &control)
{
    if (m_updating || !m_window.document().CurrentObject)
        return;
    QWidget *page = m_notebook->widget(PageBarcode);
    auto *type = page->findChild<QComboBox *>(QStringLiteral("cbBarType"));
    auto *check = page->findChild<QCheckBox *>(QStringLiteral("ckBarCheck"));
    auto *checkType = page->findChild<QComboBox *>(QStringLiteral("cbBarCheckType"));
    // Once the user clicks, the box cannot go back to the mixed state.
    if (control == u"ckBarCheck")
        check->setTristate(false);
    if (control == u"reBarData") {
        auto *data = page->findChild<QLineEdit *>(control);
        // Refused data returns before the snapshot, and the refresh puts the stored data back in
        // the field.
        if (!barcodeDataStorable(data->text(), m_window.document().FieldList)) {
            ShowCompositeTextRefused();
            RefreshPropertyPanel();
            return;
        }
    }
    m_window.SnapshotBefore(UndoEdit);
    m_window.markChanged();
    for (QWidget *w : selectedOfKind(KindBarcode)) {
        auto *barcode = std::get_if<BarcodeRecord>(&AsElement(w)->record);
        if (!barcode)
            continue;
        if (control == u"cbBarType")
            barcode->btp = BarcodeTypeForEntry(type->currentIndex(), type->currentText());
        else if (control == u"ckBarCheck" || control == u"cbBarCheckType")
            barcode->chk = CheckDigitValue(check->isChecked(), checkType->currentIndex());
        else if (control == u"reBarData")
            barcode->dat = page->findChild<QLineEdit *>(control)->text();
        else if (control == u"edBarTestData")
            barcode->tdt = page->findChild<QLineEdit *>(control)->text();
        // Each selected barcode is redrawn, even when the changed value is only its test data.
        redrawBarcode(w);
    }
    // The check-digit type can be chosen only with the check box on and exactly one control
    // selected.
    SetComboEnabled(checkType, check->isChecked() && m_window.selectedControls().size() == 1);
    m_window.PushUndo(UndoEdit);
    // Only a type change refreshes the whole page.
    if (control == u"cbBarType")
        RefreshPropertyPanel();
}

void PropertyPanel::barcodeOptionChange(const QString &control)
{
    QWidget *current = m_window.document().CurrentObject;
    if (m_updating || !current)
        return;
    // Only the current object is changed, not the rest of the selection.
    auto *barcode = std::get_if<BarcodeRecord>(&AsElement(current)->record);
    if (!barcode)
        return;
    auto *combo = m_notebook->widget(PageBarcode)->findChild<QComboBox *>(control);
    // An edit like every other: one undo step, the changed mark, the redraw.
    m_window.SnapshotBefore(UndoEdit);
    m_window.markChanged();
    if (control == u"cbDmType") {
        // The combo's index is stored as text.
        barcode->dxt = QString::number(combo->currentIndex());
    } else if (control == u"cbDmSize") {
        // The size text is parsed into the width and height values stored in dxw and dxh.
        const DataMatrixSize size = DataMatrixSizeFromText(combo->currentText());
        barcode->dxw = size.dxw;
        barcode->dxh = size.dxh;
    } else if (control == u"cbQrLineBreak") {
        barcode->lbk = QrLineBreakValue(combo->currentIndex());
    }
    redrawBarcode(current);
    m_window.PushUndo(UndoEdit);
}

void PropertyPanel::btBarcodeTextClick()
{
    QWidget *current = m_window.document().CurrentObject;
    auto *barcode = current ? std::get_if<BarcodeRecord>(&AsElement(current)->record) : nullptr;
    if (!barcode)
        return;
    // The dialog works on a copy, so cancelling or a refused result leaves dat untouched. Only
    // DataMatrix and QrCode types allow several lines.
    QString data = barcode->dat;
    const bool multiLine = barcode->btp == u"DataMatrix" || barcode->btp == u"QrCode";
    if (!EditDataText(data, m_window.document().FieldList.GetFieldNameList(), multiLine, false, &m_window))
        return;
    if (!barcodeDataStorable(data, m_window.document().FieldList)) {
        ShowCompositeTextRefused();
        return;
    }
    m_window.SnapshotBefore(UndoEdit);
    m_window.markChanged();
    barcode->dat = data;
    redrawBarcode(current);
    m_window.PushUndo(UndoEdit);
    RefreshPropertyPanel();
}

// ---- interface-field page

void PropertyPanel::cbIFFontNameChange(const QString &control)
{
    QWidget *current = m_window.document().CurrentObject;
    if (m_updating || !current)
        return;
    QWidget *page = m_notebook->widget(PageInterfaceField);
    if (control == u"btIFBold" || control == u"btIFItalic") {
        auto *button = page->findChild<QToolButton *>(control);
        // As on the text page, the new state is the opposite of the current object's font style.
        button->setChecked(!(control == u"btIFBold" ? current->font().bold() : current->font().italic()));
        button->setProperty("indeterminate", false);
    }
    // A font size that is not a number returns before the changed mark. A rounded size below 1 is
    // refused later, in applyInterfaceField, after the mark has been set.
    if (control == u"cbIFFontSize" &&
        !PanelNumber(page->findChild<QComboBox *>(QStringLiteral("cbIFFontSize"))->currentText()))
        return;
    // This page takes no undo steps.
    m_window.markChanged();
    // Each selected field is written on its own; the result of applyInterfaceField is not used.
    for (QWidget *w : selectedOfKind(KindDataField)) {
        applyInterfaceField(control, w);
        w->update();
    }
    m_window.FitMarkersToObjects();
}

bool PropertyPanel::applyInterfaceField(const QString &control, QWidget *w)
{
    auto *record = std::get_if<DataFieldRecord>(&AsElement(w)->record);
    auto *field = dynamic_cast<DataFieldControl *>(w);
    // Both the record type and the control type are needed; a mismatch changes nothing.
    if (!record || !field)
        return false;
    QWidget *page = m_notebook->widget(PageInterfaceField);
    // The font is always set back and the box refitted, even when only a record field such as dat
    // or captionText changed.
    QFont font = w->font();
    if (control == u"cbIFFontName") {
        font.setFamily(page->findChild<QComboBox *>(control)->currentText());
    } else if (control == u"cbIFFontSize") {
        const std::optional<double> points = PanelNumber(page->findChild<QComboBox *>(control)->currentText());
        if (!points || std::round(*points) < 1)
            return false;
        font.setPointSize(int(std::round(*points)));
    } else if (control == u"btIFBold") {
        font.setBold(page->findChild<QToolButton *>(control)->isChecked());
    } else if (control == u"btIFItalic") {
        font.setItalic(page->findChild<QToolButton *>(control)->isChecked());
    } else if (control == u"cbIFData") {
        record->dat = page->findChild<QComboBox *>(control)->currentText();
    } else if (control == u"ckIFLabel") {
        // caption, multiLine and captionText go into the record only; the control takes them up
        // when fitBox runs below.
        record->caption = page->findChild<QCheckBox *>(control)->isChecked();
    } else if (control == u"ckIFMultiLine") {
        record->multiLine = page->findChild<QCheckBox *>(control)->isChecked();
    } else if (control == u"edIFFixedText") {
        record->captionText = page->findChild<QLineEdit *>(control)->text();
    }
    w->setFont(font);
    field->fitBox();
    return true;
}

} // namespace vantix::editor
