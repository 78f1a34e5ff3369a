// The editor's commands on the selection: align, groups, stacking order,
// quarter turns, the move dialog, the position fields, the print flag, the
// keys, and keeping the commands' enabled states in step.
#include "editor/commands/alignment.h"
#include "editor/canvas/canvas_geometry.h"
#include "editor/canvas/card_canvas.h"
#include "editor/commands/command_states.h"
#include "editor/window/editor_window.h"
#include "editor/images/floating_slider.h"
#include "editor/images/image_page_values.h"
#include "editor/commands/move_dialog.h"
#include "editor/property_panel/property_panel.h"
#include "editor/undo/property_snapshot.h"
#include "editor/commands/stacking_order.h"
#include "editor/commands/text_groups.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/numbers/rounding.h"
#include "layout/barcodes/barcode_preview.h"
#include "layout/elements/element_controls.h"
#include "layout/images/graphic.h"
#include "layout/images/image_effects.h"
#include "layout/images/image_rotate.h"
#include "layout/layout_units.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>

namespace vantix::editor {

using namespace vantix::layout;

namespace {

// Fields whose own use of the arrow keys wins over moving objects.
const QStringList kArrowKeyFields{QStringLiteral("cbFontName"), QStringLiteral("cbFontSize"),
                                  QStringLiteral("edExtraSpace"), QStringLiteral("eFileName"),
                                  QStringLiteral("seShapeLine"), QStringLiteral("cbCardType"),
                                  QStringLiteral("cbBarType"), QStringLiteral("reBarData"),
                                  QStringLiteral("rePhotoData"), QStringLiteral("edCombo")};

// Gives 0 when the widget is not a layout element, and ComputeCommandStates reads 0 as having no
// current object.
int kindOf(const QWidget *control)
{
    const LayoutElement *element = AsElement(control);
    return element ? element->kind() : 0;
}

// Empty unless the element's record holds a BarcodeRecord.
QString barcodeTypeOf(const QWidget *control)
{
    const LayoutElement *element = AsElement(control);
    const auto *barcode = element ? std::get_if<BarcodeRecord>(&element->record) : nullptr;
    return barcode ? barcode->btp : QString();
}

} // namespace

// Sets the document's LayoutChanged flag. The commands below call it after they alter objects.
void TMain::markChanged()
{
    document().LayoutChanged = true;
}

// ---- the key handler

// A press on the command bar or the image page closes the floating slider.
void TMain::hideSliderOnPress(QWidget *target)
{
    // Nothing happens for a null target, for a slider that is already hidden, or for a press on
    // the slider or inside it.
    FloatingSlider *slider = m_panel->floatingSlider();
    if (!target || slider->isHidden() || slider == target || slider->isAncestorOf(target))
        return;
    QWidget *imagePage = m_nbObjVal->widget(PageImage);
    if (target == m_toolBar1 || m_toolBar1->isAncestorOf(target) || target == imagePage ||
        imagePage->isAncestorOf(target))
        slider->hideSlider();
}

bool TMain::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *w = qobject_cast<QWidget *>(watched);
        QWidget *focus = QApplication::focusWidget();
        // Once per key: where it is delivered first, inside this window.
        if (!w || w->window() != this || (focus ? w != focus : w != this))
            break;
        auto *key = static_cast<QKeyEvent *>(event);
        // The key is consumed only when eTrapKeyDown acts on it and the receiver is the key trap
        // or the window itself. If a focused field receives the key, the command may still run,
        // but the key also reaches the field.
        if (eTrapKeyDown(key->key(), key->modifiers()) && (w == m_eTrap || w == this))
            return true;
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        // Only presses hide the slider; moves, double clicks and releases leave it alone.
        if (event->type() == QEvent::MouseButtonPress)
            hideSliderOnPress(qobject_cast<QWidget *>(watched));
        // Every mouse event on the card panel goes to routeMouse, and its result decides whether
        // the event is consumed.
        if (watched == cardPanel())
            return routeMouse(event);
        // Beside the card, in the scroll box.
        if ((watched == m_canvas || watched == m_scrollBox->viewport()) && event->type() == QEvent::MouseButtonPress) {
            // Only presses beside the card are consumed. Moves and releases there fall through to
            // QDialog.
            ScrollBox1MouseDown();
            return true;
        }
        break;
    case QEvent::Resize:
        // The rulers reach to the ends of their strips.
        if (watched == m_paTopRuler || watched == m_paLeftRuler || watched == m_scrollBox)
            ScrollBox1CanResize();
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

// Returns true when the key maps to an editor command, even when that command is disabled and
// nothing runs. The tests run in a fixed order: Delete, undo and redo, copy, paste, then the arrow
// keys.
bool TMain::eTrapKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    LayoutDocument &doc = document();
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    if (key == Qt::Key_Delete) {
        // A field that keeps the Delete key gets it untouched.
        if (focusKeepsDeleteKey())
            return false;
        if (doc.CurrentObject && m_actDelete->isEnabled())
            m_actDelete->trigger();
        // Without a current object, Delete is not claimed, so other handlers can still receive it.
        return doc.CurrentObject != nullptr;
    }
    // Ctrl+Z, Ctrl+Y and the platform's own undo and redo keys; a text
    // field with the focus keeps them for its own text.
    const QKeyCombination pressed(modifiers, Qt::Key(key));
    const auto boundTo = [pressed](QKeySequence::StandardKey command) {
        for (const QKeySequence &keys : QKeySequence::keyBindings(command))
            if (keys.count() == 1 && keys[0] == pressed)
                return true;
        return false;
    };
    const bool redo = (ctrl && key == Qt::Key_Y) || boundTo(QKeySequence::Redo);
    // Redo is tested first, so a combination bound to both undo and redo counts as redo.
    const bool undo = !redo && ((ctrl && key == Qt::Key_Z) || boundTo(QKeySequence::Undo));
    // When the focused field keeps its keys, undo and redo are not claimed here and fall through
    // to the tests below.
    if ((undo || redo) && !focusKeepsDeleteKey()) {
        QToolButton *command = undo ? m_btUndo : m_btRedo;
        if (command->isEnabled())
            command->click();
        return true;
    }
    // Ctrl+C is claimed even when the copy action is disabled, and triggering a disabled QAction
    // does nothing.
    if (ctrl && key == Qt::Key_C) {
        m_actCopy->trigger();
        return true;
    }
    if (ctrl && key == Qt::Key_V) {
        if (m_actPaste->isEnabled())
            m_actPaste->trigger();
        return true;
    }
    const std::optional<ArrowStep> step = ArrowKeyStep(key, modifiers);
    // Arrow keys move or resize only when there is a current object; otherwise they are left to
    // the focused widget.
    if (!step || !doc.CurrentObject)
        return false;
    // The listed fields use the arrow keys for their own values, so the objects stay where they
    // are.
    if (const QWidget *focus = QApplication::focusWidget(); focus && kArrowKeyFields.contains(focus->objectName()))
        return false;
    if (step->resize) {
        // The snapshot and the undo entry use the same kind: 2 for a size change and 1 for a move,
        // which matches the PushUndo call below.
        SnapshotBefore(2);
        ResizeSelectionBy(step->dx, step->dy);
    } else {
        SnapshotBefore(1);
        MoveSelectionBy(step->dx, step->dy);
    }
    // The new geometry is stored before the position fields show it, so the fields show where the
    // objects now are.
    StoreSelectionGeometry();
    ShowObjectPosition();
    markChanged();
    PushUndo(step->resize ? 2 : 1);
    ReapplySelectedImageSettings();
    return true;
}

// ---- positions

void TMain::showPosition(const QRect &bounds)
{
    // Each pixel value is turned into millimetre text by the model, in the order left, top, width,
    // height, which is the order of m_positionFields.
    const QString values[] = {m_model->PixelsToMm(bounds.left()), m_model->PixelsToMm(bounds.top()),
                              m_model->PixelsToMm(bounds.width()), m_model->PixelsToMm(bounds.height())};
    for (int i = 0; i < 4; ++i)
        m_positionFields[i]->setText(values[i]);
    PlaceRulerMarkers(bounds);
}

void TMain::ShowControlPosition(QWidget *control)
{
    // While a band selection is in progress, the fields and rulers are left as they are.
    if (BandSelecting || !control)
        return;
    // For layout elements, the fields show the record's stored texts instead of a conversion from
    // pixels. The ruler markers still follow the widget's geometry.
    if (const LayoutElement *element = AsElement(control)) {
        const RecordBox &box = BoxOf(element->record);
        const QString values[] = {box.lft, box.top, box.wid, box.hei};
        for (int i = 0; i < 4; ++i)
            m_positionFields[i]->setText(values[i]);
        PlaceRulerMarkers(control->geometry());
        return;
    }
    showPosition(control->geometry());
}

void TMain::ShowObjectPosition()
{
    ShowControlPosition(document().CurrentObject);
}

void TMain::SetPositionFieldsEnabled(bool enabled)
{
    for (int i = 0; i < 4; ++i) {
        m_positionFields[i]->setEnabled(enabled);
        m_positionLabels[i]->setEnabled(enabled);
    }
}

// tag picks the field: 1 is left, 2 is top, 3 is width and 4 is height.
void TMain::eLeftExit(int tag)
{
    LayoutDocument &doc = document();
    QWidget *object = doc.CurrentObject;
    QLineEdit *field = m_positionFields[tag - 1];
    if (!object || field->text().isEmpty() || tag < 1 || tag > 4)
        return;
    const Converted<int> pixels = m_model->MmToPixels(field->text());
    if (!pixels.ok) {
        // Not a number: the field shows the object's value again, nothing else happens.
        ShowControlPosition(object);
        return;
    }
    // Moves (tags 1 and 2) and resizes (tags 3 and 4) are recorded as different undo kinds, and
    // the same kind is pushed at the end.
    SnapshotBefore(tag <= 2 ? 1 : 2);
    QRect r = object->geometry();
    const int kind = kindOf(object);
    const auto *image = dynamic_cast<const ImageControl *>(object);
    const LayoutElement *element = AsElement(object);
    const auto *imageRecord = element ? std::get_if<ImageRecord>(&element->record) : nullptr;
    // Dynamic images always keep their proportions. Fixed images keep them only when the record's
    // rat is "1".
    const bool keepsRatio = image && (kind == KindDynamicImage || (imageRecord && imageRecord->rat == u"1"));
    const QSize picture = image ? image->picture().size() : QSize();
    // A picture with zero width or height turns off the ratio, so the divisions below never use
    // zero.
    const bool hasPicture = picture.width() > 0 && picture.height() > 0;
    switch (tag) {
    case 1:
        r.moveLeft(pixels.value);
        break;
    case 2:
        r.moveTop(pixels.value);
        break;
    case 3:
        if (keepsRatio && hasPicture)
            r.setHeight(int(RoundHalfEven(double(pixels.value) * picture.height() / picture.width())));
        r.setWidth(pixels.value);
        break;
    case 4:
        if (keepsRatio && hasPicture)
            r.setWidth(int(RoundHalfEven(double(pixels.value) * picture.width() / picture.height())));
        r.setHeight(pixels.value);
        break;
    }
    object->setGeometry(r);
    // The object is then selected alone, so any other selected objects leave the selection.
    ClearSelection();
    SelectObject(object);
    StoreSelectionGeometry();
    ShowControlPosition(object);
    ReapplySelectedImageSettings();
    RedrawCurrentBarcodeIfResized();
    markChanged();
    PushUndo(tag <= 2 ? 1 : 2);
}

// ---- command states

void TMain::UpdateCommandStates()
{
    QList<SelectedObjectInfo> selected;
    for (QWidget *w : selectedControls())
        selected.append({kindOf(w), HasGroup(w), !IsRecordPrinted(AsElement(w)->record)});
    QWidget *current = document().CurrentObject;
    const CommandStates s = ComputeCommandStates(selected, kindOf(current), barcodeTypeOf(current));
    // While the scroll box is hidden, the card commands (align, rotate, stacking, print flag and
    // opacity) stay disabled whatever the selection is. Copy, delete, the group items and the
    // position fields do not depend on it.
    const bool area = !m_scrollBox->isHidden();
    m_actCopy->setEnabled(s.copy);
    m_actDelete->setEnabled(s.remove);
    m_miGroup->setEnabled(s.group);
    m_miUngroup->setEnabled(s.ungroup);
    m_btAlign->setEnabled(area && s.align);
    m_btRotLeft->setEnabled(area && s.rotate);
    m_btRotRight->setEnabled(area && s.rotate);
    SetPositionFieldsEnabled(s.positionFields);
    m_shToBack->setEnabled(area && s.stacking);
    m_shToFront->setEnabled(area && s.stacking);
    m_ckNotPrint->setEnabled(area && s.printFlag);
    // Fixed images other than ".bmp" and ".jpg" take no opacity.
    auto *image = dynamic_cast<ImageControl *>(current);
    const bool opacity = s.opacity && TakesImageEffects(kindOf(current), image ? image->fileReference : QString());
    m_btOpacity->setEnabled(area && opacity);
    m_laOpacity->setEnabled(area && opacity);
    m_laOpacityLabel->setEnabled(area && opacity);
}

void TMain::refreshPrintFlag()
{
    QList<SelectedObjectInfo> selected;
    for (QWidget *w : selectedControls())
        selected.append({kindOf(w), false, !IsRecordPrinted(AsElement(w)->record)});
    const Qt::CheckState state = PrintFlagState(selected);
    // Tristate is turned on only when the selection is mixed. ckNotPrintClick turns it off again,
    // so a click gives only ticked or unticked.
    m_ckNotPrint->setTristate(state == Qt::PartiallyChecked);
    m_ckNotPrint->setCheckState(state);
}

void TMain::ckNotPrintClick(bool notPrinted)
{
    m_ckNotPrint->setTristate(false);
    // The changed flag is raised only for objects where SetRecordPrinted returns true.
    for (QWidget *w : selectedControls())
        if (SetRecordPrinted(AsElement(w)->record, !notPrinted))
            markChanged();
}

void TMain::pmObjectPopup()
{
    QList<SelectedObjectInfo> selected;
    // The object menu needs only the kind, so the group and print fields stay false.
    for (QWidget *w : selectedControls())
        selected.append({kindOf(w), false, false});
    const ObjectMenuState s = ComputeObjectMenuState(selected);
    m_exportSeparators.value(0)->setVisible(s.exportImage);
    m_miExportImage->setVisible(s.exportImage);
    m_exportSeparators.value(1)->setVisible(s.labelText);
    m_miLabelText->setVisible(s.labelText);
    m_miObjectAlign->setEnabled(s.align);
}

// ---- align and groups

void TMain::btAlignClick()
{
    // The command number is read from the button's Tag property. AlignTextBottoms takes the
    // font-based path because it needs ascents.
    const int command = m_btAlign->property("Tag").toInt();
    SnapshotBefore(4);
    if (command == AlignTextBottoms) {
        AlignTextBaselines();
        UpdateCommandStates();
    } else {
        AlignSelection(command);
        markChanged();
    }
    // Both paths use undo kind 4, matching the snapshot taken before the change.
    PushUndo(4);
}

void TMain::AlignSelection(int command)
{
    // A single object has nothing to line up with.
    if (m_selection.count() < 2)
        return;
    m_selection.setAllBounds(AlignMarkers(m_selection.bounds(), command));
    ApplyMarkersToObjects();
    StoreSelectionGeometry();
}

void TMain::AlignTextBaselines()
{
    if (m_selection.count() < 2)
        return;
    QList<int> ascents;
    for (QWidget *w : selectedControls()) {
        const auto *text = dynamic_cast<const TextControl *>(w);
        // Texts use their label's font, and other objects fall back to the widget font. This gives
        // exactly one ascent per control, in the order selectedControls returns them.
        ascents.append(QFontMetrics(text ? text->label().font() : w->font()).ascent());
    }
    m_selection.setAllBounds(AlignBaselines(m_selection.bounds(), ascents));
    ApplyMarkersToObjects();
    StoreSelectionGeometry();
}

QList<QWidget *> TMain::groupMembersInOrder(const QString &group) const
{
    QList<GroupMember> members;
    // An empty group name means the current selection. Otherwise every element on the card that
    // carries that group number is gathered.
    const QList<QWidget *> candidates = group.isEmpty() ? selectedControls() : ElementControls(cardPanel());
    for (QWidget *w : candidates)
        if (group.isEmpty() || groupOf(w) == group)
            members.append({objectIdentity(w), BoxOf(AsElement(w)->record).lft});
    QList<QWidget *> result;
    for (int id : OrderGroupMembers(members))
        result.append(objectFor(id));
    return result;
}

void TMain::reflowGroup(const QString &group)
{
    // Without a group name, at least two selected objects are needed.
    if (group.isEmpty() && m_selection.count() < 2)
        return;
    QList<QWidget *> members = groupMembersInOrder(group);
    if (members.isEmpty())
        return;
    const auto *firstText = dynamic_cast<const TextControl *>(members.first());
    const bool rightAligned = firstText && firstText->label().alignment() == TextAlignment::RightJustify;
    // In a right-aligned group the members are reversed, so the reflow runs from the other end.
    if (rightAligned)
        std::reverse(members.begin(), members.end());
    QList<QRect> bounds;
    QList<int> widths;
    for (QWidget *w : members) {
        bounds.append(w->geometry());
        const auto *text = dynamic_cast<const TextControl *>(w);
        // Texts are measured by the advance of their caption in the label font, not by the
        // widget's width.
        widths.append(text ? QFontMetrics(text->label().font()).horizontalAdvance(text->label().caption())
                           : w->width());
    }
    // Members that are not selected move with the others.
    const QList<QRect> placed = ReflowGroupBounds(bounds, widths, rightAligned);
    for (qsizetype i = 0; i < members.size(); ++i) {
        members[i]->setGeometry(placed[i]);
        // The record box is rewritten in millimetres from the new pixel geometry, so the stored
        // values follow the widgets.
        BoxOf(AsElement(members[i])->record) =
            RecordBox{m_model->PixelsToMm(placed[i].x()), m_model->PixelsToMm(placed[i].y()),
                      m_model->PixelsToMm(placed[i].width()), m_model->PixelsToMm(placed[i].height())};
    }
    FitMarkersToObjects();
}

void TMain::GroupSelection(int mode)
{
    const QList<QWidget *> selected = selectedControls();
    // Mode 1 makes a group and needs two or more objects. Any other mode only clears the group
    // numbers of the selection.
    if (mode == 1 && selected.size() < 2)
        return;
    // Old group numbers are cleared first, so grouping objects that are already grouped takes them
    // out of their old groups.
    for (QWidget *w : selected)
        setGroupOf(w, QString());
    if (mode == 1) {
        // NextGroupNumber is given every group value on the card, including the empty values of
        // ungrouped objects.
        const QString group = NextGroupNumber(groupValues());
        for (QWidget *w : selected)
            setGroupOf(w, group);
        // The steps run in order: stack the members together, reflow their positions, then line up
        // their baselines.
        keepGroupTogether(group);
        reflowGroup(group);
        AlignTextBaselines();
    }
    markChanged();
    UpdateCommandStates();
}

void TMain::ReflowGroupOf(QWidget *control)
{
    if (const QString group = groupOf(control); !group.isEmpty())
        reflowGroup(group);
}

QStringList TMain::groupValues() const
{
    QStringList values;
    for (QWidget *w : ElementControls(cardPanel()))
        values.append(groupOf(w));
    return values;
}

void TMain::keepGroupTogether(const QString &group)
{
    QList<int> order = stackingOrder();
    QList<int> members;
    for (QWidget *w : groupMembersInOrder(group))
        members.append(objectIdentity(w));
    // KeepGroupTogether rearranges the identity list in place, and restack then applies it to the
    // widgets.
    KeepGroupTogether(order, members);
    restack(order);
}

void TMain::KeepGroupOfTogether(QWidget *control)
{
    if (const QString group = groupOf(control); !group.isEmpty())
        keepGroupTogether(group);
}

void TMain::ApplyAlignmentToGroup(QWidget *label)
{
    const auto *source = dynamic_cast<const TextControl *>(label);
    const QString group = groupOf(label);
    if (!source || group.isEmpty())
        return;
    for (QWidget *w : ElementControls(cardPanel()))
        if (auto *text = dynamic_cast<TextControl *>(w); text && w != label && groupOf(w) == group) {
            text->label().setAlignment(source->label().alignment());
            text->update();
        }
}

// ---- stacking order

QList<int> TMain::stackingOrder() const
{
    QList<int> order;
    for (QWidget *w : ElementControls(cardPanel()))
        order.append(objectIdentity(w));
    return order;
}

void TMain::restack(const QList<int> &order)
{
    // Each widget is raised in list order, so the last one ends on top and the list runs from back
    // to front.
    for (int id : order)
        if (QWidget *w = objectFor(id))
            w->raise();
    ShHookDragDrop();
}

void TMain::keepAllGroupsTogether()
{
    QStringList groups;
    // Each distinct non-empty group is kept once, in the order it is first met.
    for (const QString &g : groupValues())
        if (!g.isEmpty() && !groups.contains(g))
            groups.append(g);
    for (const QString &g : std::as_const(groups))
        keepGroupTogether(g);
}

void TMain::restackSelection(const std::function<void(QList<int> &, const QList<int> &)> &step, bool keepGroups)
{
    // Without a current object, no restacking happens, whatever the selection holds.
    if (!document().CurrentObject)
        return;
    QList<int> order = stackingOrder();
    step(order, m_selection.objects());
    restack(order);
    // Only bringing to the front passes true and regathers every group afterwards; the other three
    // steps pass false.
    if (keepGroups)
        keepAllGroupsTogether();
    markChanged();
}

void TMain::SendSelectionToBack()
{
    restackSelection([](QList<int> &order, const QList<int> &selection) { editor::SendSelectionToBack(order, selection); },
                     false);
}

void TMain::SendSelectionBackOneStep()
{
    restackSelection(
        [](QList<int> &order, const QList<int> &selection) {
            // The one-step moves take the selection as a set, while to-back and to-front take it
            // as an ordered list.
            editor::SendSelectionBackOneStep(order, QSet<int>(selection.begin(), selection.end()));
        },
        false);
}

void TMain::BringSelectionToFront()
{
    restackSelection(
        [](QList<int> &order, const QList<int> &selection) { editor::BringSelectionToFront(order, selection); }, true);
}

void TMain::BringSelectionForwardOneStep()
{
    restackSelection(
        [](QList<int> &order, const QList<int> &selection) {
            editor::BringSelectionForwardOneStep(order, QSet<int>(selection.begin(), selection.end()));
        },
        false);
}

// ---- quarter turns

void TMain::turnControl(QWidget *object, int turn)
{
    LayoutElement *element = AsElement(object);
    if (!element)
        return;
    if (auto *text = dynamic_cast<TextControl *>(object)) {
        // Texts turn by angle. The widget then moves so that it turns in place around the
        // rectangle it had before.
        const int angle = TurnedTextAngle(AngleDegrees(text->label().angle()), turn);
        const QRect before = text->geometry();
        text->setAngle(AngleFromDegrees(angle)); // swaps width and height
        text->text().angle = angle;
        text->move(TurnedInPlace(before).topLeft());
        return;
    }
    if (auto *image = dynamic_cast<ImageControl *>(object); image && IsImageKind(element->kind())) {
        const QRect turned = TurnedInPlace(image->geometry());
        // Barcodes are not rotated as pictures. The new angle is stored, and the barcode is drawn
        // again at the turned size.
        if (auto *barcode = std::get_if<BarcodeRecord>(&element->record)) {
            barcode->ang = QString::number(TurnedImageAngle(barcode->ang.toInt(), turn));
            image->setGeometry(turned);
            image->setPicture(Graphic::FromPng(DrawBarcodeObject(ElementHint(image), image->size())));
            return;
        }
        // A picture with image effects is first restored from its cache, before the turn is
        // applied.
        if (ControlHasImageEffects(*image))
            RestoreCachedPicture(*image, true);
        // std::get throws bad_variant_access if the record holds any other type.
        auto &record = std::get<ImageRecord>(element->record);
        record.ang = QString::number(TurnedImageAngle(record.ang.toInt(), turn));
        RotateImagePicture(PictureTurnAngle(turn), *image);
        image->setGeometry(turned);
        return;
    }
    if (auto *shape = dynamic_cast<ShapeControl *>(object)) {
        // Shapes turn by changing their shape kind, the record's kind is set to match, and then
        // the rectangle is turned in place.
        shape->shape().setShape(TurnedShapeKind(shape->shape().shape()));
        std::get<ShapeRecord>(element->record).kind = ShapeRecordKind(shape->shape().shape());
        shape->setGeometry(TurnedInPlace(shape->geometry()));
        shape->update();
        return;
    }
    // Card objects only have their rectangle turned.
    if (element->kind() == KindCardObject)
        object->setGeometry(TurnedInPlace(object->geometry()));
}

void TMain::RotateObject(QWidget *object, int turn)
{
    turnControl(object, turn);
    if (object)
        object->update();
}

void TMain::spRot90LeftClick(int turn)
{
    const QList<QWidget *> selected = selectedControls();
    // With one object or none selected, only the current object turns, and it is then selected
    // alone.
    if (selected.size() < 2) {
        QWidget *current = document().CurrentObject;
        if (!current)
            return;
        RotateObject(current, turn);
        ClearSelection();
        SelectObject(current);
    } else {
        // The rectangles from before the turn and the sizes from after it let TurnedGroup place
        // the turned objects relative to each other.
        QList<QRect> before;
        for (QWidget *w : selected)
            before.append(w->geometry());
        QList<QSize> sizes;
        for (QWidget *w : selected) {
            RotateObject(w, turn);
            sizes.append(w->size());
        }
        const QList<QRect> placed = TurnedGroup(before, sizes, turn);
        for (qsizetype i = 0; i < selected.size(); ++i)
            selected[i]->setGeometry(placed[i]);
        FitMarkersToObjects();
    }
    StoreSelectionGeometry();
    markChanged();
    ShowPropertyPage();
    ReapplySelectedImageSettings();
}

// ---- the move dialog

void TMain::miMoveClick()
{
    // No request means nothing moves.
    const std::optional<MoveRequest> request = ParseMoveDialogResult(MoveDialog(this));
    if (request)
        MoveSelectionByMm(request->x, request->y, request->copy);
}

bool TMain::MoveSelectionByMm(const QString &x, const QString &y, bool copy)
{
    const Converted<int> dx = m_model->MmToPixels(x), dy = m_model->MmToPixels(y);
    // The message names the value that failed, and names x when both fail.
    if (!dx.ok || !dy.ok) {
        ShowMessageBoxFlags(TranslateFmt(QStringLiteral("%s is not a valid number."),
                                         QStringLiteral("%s är inte ett giltigt tal."), {dx.ok ? y : x}),
                            MbIconError);
        return false;
    }
    // With copy set, the copies become the selection and are what moves, while the originals stay
    // in place. A failed copy moves nothing.
    if (m_selection.isEmpty() || (copy && !copySelection()))
        return false;
    SnapshotBefore(1);
    MoveSelectionBy(dx.value, dy.value);
    StoreSelectionGeometry();
    markChanged();
    ShowObjectPosition();
    PushUndo(1);
    return true;
}

bool TMain::copySelection()
{
    LayoutDocument &doc = document();
    // Copied groups get numbers of their own, so the copies do not join the originals.
    QStringList values = groupValues();
    // Maps each original group number to its new number, so members of one group land together in
    // one new group.
    QHash<QString, QString> newGroups;
    QList<QWidget *> copies;
    for (QWidget *original : selectedControls()) {
        QStringList lines;
        if (!m_model->ObjectToRecord(original, lines))
            continue;
        // BuildObjects builds from doc.CurrentRecord, so only the first record line of each object
        // is used.
        doc.CurrentRecord = lines.first();
        const BuildResult built = m_model->BuildObjects(KindFromCurrentRecord);
        // An object that fails to convert or build is skipped, and the others are still copied.
        if (!built.ok || !built.control)
            continue;
        if (const QString group = groupOf(original); !group.isEmpty()) {
            if (!newGroups.contains(group)) {
                newGroups.insert(group, NextGroupNumber(values));
                // The new number is added to the list, so the next NextGroupNumber call sees it as
                // taken.
                values.append(newGroups.value(group));
            }
            setGroupOf(built.control, newGroups.value(group));
        }
        copies.append(built.control);
    }
    // CurrentRecord is cleared after the loop, so it does not keep the last copied record.
    doc.CurrentRecord.clear();
    // When nothing could be copied, the selection stays as it was and false is returned.
    if (copies.isEmpty())
        return false;
    ClearSelection();
    for (QWidget *copy : std::as_const(copies))
        SelectObject(copy);
    markChanged();
    return true;
}

} // namespace vantix::editor
