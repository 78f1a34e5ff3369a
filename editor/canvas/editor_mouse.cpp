// Mouse work on the card: tools and placing, the rubber band, clicks on
// objects and the drag through selection markers. Every press on the card
// panel comes here; markers lie above objects, objects above the card.
#include "editor/selection/band_selection.h"
#include "editor/canvas/canvas_geometry.h"
#include "editor/canvas/card_canvas.h"
#include "editor/commands/command_states.h"
#include "editor/window/editor_window.h"
#include "foundation/format_settings.h"
#include "layout/barcodes/barcode_preview.h"
#include "layout/elements/element_controls.h"
#include "layout/images/graphic.h"
#include "layout/layout_units.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleHints>
#include <QToolButton>

namespace vantix::editor {

using namespace vantix::layout;

namespace {

qint64 nowMs()
{
    // Wall-clock milliseconds, used only to time a second click on a text.
    return Now().toMSecsSinceEpoch();
}

bool isPlacing(const LayoutDocument &doc)
{
    // A new object is being carried under the mouse while there is a current object and a tool
    // other than select.
    return doc.CurrentObject && doc.CurrentTool != KindSelect;
}

} // namespace

// ---- routing

QWidget *TMain::objectAt(const QPoint &pos) const
{
    const QList<QWidget *> objects = ElementControls(cardPanel());
    // Scans from the end of the list, so where controls overlap the last one listed is the one
    // hit; hidden controls are skipped.
    for (qsizetype i = objects.size() - 1; i >= 0; --i)
        if (!objects[i]->isHidden() && objects[i]->geometry().contains(pos))
            return objects[i];
    return nullptr;
}

bool TMain::routeMouse(QEvent *event)
{
    auto *me = static_cast<QMouseEvent *>(event);
    const QPoint pos = me->position().toPoint();
    const Qt::KeyboardModifiers mods = me->modifiers();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // Qt sends a double click in place of the second press.
        const int marker = m_selection.markerAt(pos);
        QWidget *object = marker < 0 ? objectAt(pos) : nullptr;
        if (marker >= 0) {
            m_mouseTarget = MouseTarget::Marker;
            m_mouseMarker = marker;
            ShHookMouseDown(marker, me->button(), mods, pos);
        } else if (object) {
            // With Ctrl held, or on a disabled object, the press counts as a card press, so the
            // following moves and the release take the card's path and draw a rubber band.
            const bool toCard = mods.testFlag(Qt::ControlModifier) || !object->isEnabled();
            m_mouseTarget = toCard ? MouseTarget::Card : MouseTarget::Object;
            m_mouseObject = object;
            objectMouseDown(object, me->button(), mods, pos);
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            m_mouseTarget = MouseTarget::Card;
            pCardDblClick();
        } else {
            m_mouseTarget = MouseTarget::Card;
            pCardMouseDown(me->button(), mods, pos);
        }
        // Every press is taken here and never reaches the card panel's own handlers.
        return true;
    }
    case QEvent::MouseMove: {
        // While a button is held after a press, each move goes to the press target even when the
        // pointer has left it, which keeps a drag going.
        if (me->buttons() != Qt::NoButton && m_mouseTarget != MouseTarget::None) {
            if (m_mouseTarget == MouseTarget::Marker)
                ShHookMouseMove(m_mouseMarker, me->buttons(), mods, pos);
            else if (m_mouseTarget == MouseTarget::Object && m_mouseObject)
                objectMouseMove(m_mouseObject, me->buttons(), mods, pos);
            else
                pCardMouseMove(me->buttons(), mods, pos);
            return true;
        }
        // With no button held the target is looked up again under the pointer; the cursor is unset
        // off markers so a handle cursor does not stay behind.
        const int marker = m_selection.markerAt(pos);
        if (marker >= 0) {
            ShHookMouseMove(marker, me->buttons(), mods, pos);
        } else if (QWidget *object = objectAt(pos)) {
            cardPanel()->unsetCursor();
            objectMouseMove(object, me->buttons(), mods, pos);
        } else {
            cardPanel()->unsetCursor();
            pCardMouseMove(me->buttons(), mods, pos);
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        // The press target is read before it is reset, and it is reset only once all buttons are
        // up, so letting go of one of two buttons keeps the target.
        const MouseTarget target = m_mouseTarget;
        if (me->buttons() == Qt::NoButton)
            m_mouseTarget = MouseTarget::None;
        if (target == MouseTarget::Marker)
            ShHookMouseUp(m_mouseMarker, me->button(), mods, pos);
        else if (target == MouseTarget::Object && m_mouseObject)
            objectMouseUp(m_mouseObject, me->button(), mods, pos);
        else
            pCardMouseUp(me->button(), mods, pos);
        return true;
    }
    default:
        return false;
    }
}

// ---- the card

void TMain::selectTool(int tag)
{
    // A tag with no button gets a null pointer from value(), and nothing is checked.
    if (QToolButton *b = m_toolButtons.value(tag))
        b->setChecked(true);
}

void TMain::ToolButton1Click(int tag)
{
    LayoutDocument &doc = document();
    // A carried object that was never dropped is deleted, after the tool is reset and the
    // selection cleared.
    if (isPlacing(doc)) {
        // A new object not yet dropped goes away.
        QWidget *placed = doc.CurrentObject;
        doc.CurrentTool = KindSelect;
        ClearSelection();
        delete placed;
    }
    // Every tool change clears the current object and record and the selection, whatever was
    // there.
    doc.CurrentObject = nullptr;
    doc.CurrentRecord.clear();
    ClearSelection();
    doc.CurrentTool = tag;
    selectTool(tag);
    // The select tool has nothing to build, so only the ruler markers are hidden.
    if (tag == KindSelect) {
        HideRulerMarkers();
        return;
    }
    // Shown when the mouse next moves over the card; a fixed image asks for
    // its file first and is placed at once.
    m_model->BuildObjects(tag);
    // Building may already have set the tool back to select; the select button is then checked
    // again so the toolbar matches the document.
    if (doc.CurrentTool == KindSelect)
        selectTool(KindSelect);
}

void TMain::ToolRightClick(int tag)
{
    // A right click on the select tool clears the selection; on another tool it adds every object
    // of that kind to the selection without clearing it.
    if (tag == KindSelect) {
        ClearSelection();
    } else {
        for (QWidget *control : ElementControls(cardPanel()))
            if (AsElement(control)->kind() == tag)
                SelectObject(control);
    }
    ShowPropertyPage();
}

void TMain::pCardMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos)
{
    LayoutDocument &doc = document();
    // Set by a double click on the card: presses are ignored until the next move clears the flag.
    if (SwallowNextMouseDown)
        return;
    // A right press starts drag-scrolling; pCardMouseMove scrolls from PressPoint and pCardMouseUp
    // ends it and shows the background menu.
    if (button == Qt::RightButton) {
        cardPanel()->setCursor(Qt::PointingHandCursor);
        DragScrolling = true;
        PressPoint = pos;
        return;
    }
    if (isPlacing(doc)) {
        // The new object stays where it is, unselected.
        doc.CurrentTool = KindSelect;
        ClearSelection();
        selectTool(KindSelect);
        return;
    }
    // Shift keeps the current selection, so the band adds to it.
    if (!modifiers.testFlag(Qt::ShiftModifier)) {
        ClearSelection();
        doc.CurrentObject = nullptr;
        selectTool(KindSelect);
    }
    PressPoint = pos;
    // The band starts empty at the press point and is rebuilt from it on each move.
    m_band = QRect(pos, QSize(0, 0));
    m_bandVisible = true;
    HideRulerMarkers();
    ShowPropertyPage();
    ShHookDragDrop();
    m_eTrap->setFocus();
}

void TMain::pCardMouseMove(Qt::MouseButtons, Qt::KeyboardModifiers, const QPoint &pos)
{
    LayoutDocument &doc = document();
    // The first move after a double click clears the flag and hides the band.
    if (SwallowNextMouseDown) {
        SwallowNextMouseDown = false;
        m_bandVisible = false;
        ShHookDragDrop();
        return;
    }
    if (DragScrolling) {
        QScrollBar *h = m_scrollBox->horizontalScrollBar();
        QScrollBar *v = m_scrollBox->verticalScrollBar();
        // Scrolls by the distance from the press point: pressed at x = 100 and now at x = 90, the
        // horizontal scroll value grows by 10.
        h->setValue(h->value() + PressPoint.x() - pos.x());
        v->setValue(v->value() + PressPoint.y() - pos.y());
    }
    // The ruler mouse markers follow every move over the card.
    MoveMouseMarkers(pos);
    if (isPlacing(doc)) {
        QWidget *placed = doc.CurrentObject;
        placed->setVisible(true);
        // The carried object stays centred under the pointer, snapped to grid steps that are
        // converted from millimetres at the current zoom.
        placed->move(PlacedObjectPosition(pos, placed->size(), GridStepPixels(m_state.EditorGridX, doc.ZoomFactor),
                                          GridStepPixels(m_state.EditorGridY, doc.ZoomFactor)));
        RecordBox &box = BoxOf(AsElement(placed)->record);
        // The record's position is kept in millimetres while the object is carried, so it already
        // matches when the object is dropped.
        box.lft = m_model->PixelsToMm(placed->x());
        box.top = m_model->PixelsToMm(placed->y());
        ShowControlPosition(placed);
    }
    if (m_bandVisible) {
        m_band = BandBetween(PressPoint, pos);
        ShHookDragDrop();
    }
}

void TMain::pCardMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &)
{
    if (DragScrolling) {
        DragScrolling = false;
        cardPanel()->unsetCursor();
    }
    // Any right release on the card shows the background menu at the cursor, also at the end of
    // drag-scrolling.
    if (button == Qt::RightButton)
        m_pmBg->popup(QCursor::pos());
    if (m_bandVisible) {
        m_bandVisible = false;
        // Without Shift the band replaces the selection; Ctrl picks ObjectsInsideBand, otherwise
        // ObjectsTouchingBand.
        if (!modifiers.testFlag(Qt::ShiftModifier))
            ClearSelection();
        selectBand(modifiers.testFlag(Qt::ControlModifier));
        ShowPropertyPage();
    }
    // Each release on the card leaves the select tool current.
    document().CurrentTool = KindSelect;
}

void TMain::selectBand(bool inside)
{
    BandSelecting = true;
    QList<BandCandidate> candidates;
    for (QWidget *control : ElementControls(cardPanel()))
        candidates.append({objectIdentity(control), control->geometry(), control->isEnabled()});
    const QList<int> taken = inside ? ObjectsInsideBand(candidates, m_band) : ObjectsTouchingBand(candidates, m_band);
    for (int id : taken)
        SelectObject(objectFor(id));
    BandSelecting = false;
    ShHookDragDrop();
}

void TMain::pCardDblClick()
{
    // The next press is swallowed unless a move comes first; the band is hidden both before and
    // after CardSize1Click.
    SwallowNextMouseDown = true;
    m_bandVisible = false;
    document().CurrentTool = KindSelect;
    CardSize1Click();
    m_bandVisible = false;
    ShHookDragDrop();
}

void TMain::ScrollBox1MouseDown()
{
    // A press in the scroll area outside the card deselects everything and returns to the select
    // tool.
    ClearSelection();
    document().CurrentObject = nullptr;
    selectTool(KindSelect);
    HideRulerMarkers();
    ShowPropertyPage();
    m_eTrap->setFocus();
}

// ---- objects

void TMain::dropPlacedObject(QWidget *object)
{
    LayoutDocument &doc = document();
    // The tool is read before it is reset; only a new text placed with the text tool goes on to
    // editing and sizing.
    const int tool = doc.CurrentTool;
    doc.CurrentTool = KindSelect;
    ClearSelection();
    selectTool(KindSelect);
    SelectObject(object);
    markChanged();
    if (tool != KindText || !EditTextObject(object, true))
        return;
    auto *text = dynamic_cast<TextControl *>(object);
    if (!text)
        return;
    // Made current so FitCurrentTextSize acts on this text.
    doc.CurrentObject = text;
    m_model->FitCurrentTextSize();
    const QFontMetrics metrics(text->label().font());
    // A character of room after the text: the last glyph's overhang and the
    // selection handles would otherwise hide its last letter.
    text->resize(metrics.horizontalAdvance(text->label().caption()) + metrics.averageCharWidth(), text->height());
    // Markers are fitted after the resize, then the new size is stored.
    FitMarkersToObjects();
    StoreChangedSizes();
    text->update();
}

void TMain::objectMouseDown(QWidget *object, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                            const QPoint &pos)
{
    LayoutDocument &doc = document();
    // Reset on every object press and set again only for a plain left click on a text;
    // ShHookMouseUp opens editing when the next release on a text comes within the double-click
    // interval.
    LastTextClick = 0;
    if (modifiers.testFlag(Qt::ControlModifier) || !object->isEnabled()) {
        pCardMouseDown(button, modifiers, pos);
        return;
    }
    // Only Shift, Ctrl and Alt are kept, so other modifier flags do not spoil the test for Shift
    // alone.
    const Qt::KeyboardModifiers held = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // A press on any object while carrying drops the carried object, not the one under the
    // pointer.
    if (isPlacing(doc)) {
        dropPlacedObject(doc.CurrentObject);
    } else if (held == Qt::ShiftModifier && button == Qt::LeftButton) {
        doc.CurrentObject = object;
        SelectObject(object);
    } else if (button == Qt::LeftButton) {
        LastTextClick = IsTextKind(AsElement(object)->kind()) ? nowMs() : 0;
        ClearSelection();
        selectTool(KindSelect);
        doc.CurrentObject = object;
        ShowControlPosition(object);
        SelectObject(object);
        // A plain left click selects only this object, then adds its group's members.
        SelectGroupMembers(object);
    }
    ShowPropertyPage();
    m_eTrap->setFocus();
}

void TMain::objectMouseMove(QWidget *, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, const QPoint &pos)
{
    // Moves over an object do the same as moves over the card: ruler markers, carrying and band.
    pCardMouseMove(buttons, modifiers, pos);
}

void TMain::objectMouseUp(QWidget *object, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                          const QPoint &pos)
{
    // Only presses that were passed to the card's path get the card's release.
    if (modifiers.testFlag(Qt::ControlModifier) || !object->isEnabled())
        pCardMouseUp(button, modifiers, pos);
}

void TMain::ObjectMouseDown(QWidget *control, QMouseEvent *event)
{
    // Positions are mapped from the control to the card panel, because every handler here works in
    // card coordinates.
    objectMouseDown(control, event->button(), event->modifiers(),
                    control->mapTo(cardPanel(), event->position().toPoint()));
}

void TMain::ObjectMouseMove(QWidget *control, QMouseEvent *event)
{
    objectMouseMove(control, event->buttons(), event->modifiers(),
                    control->mapTo(cardPanel(), event->position().toPoint()));
}

void TMain::ObjectMouseUp(QWidget *control, QMouseEvent *event)
{
    objectMouseUp(control, event->button(), event->modifiers(),
                  control->mapTo(cardPanel(), event->position().toPoint()));
}

void TMain::AttachObjectMouseHandlers(QWidget *control)
{
    // The card panel receives every press and hands it to the object under it.
    control->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// ---- selection markers

void TMain::ShHookMouseDown(int marker, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos)
{
    // A right press on a marker only shows the object menu; nothing is recorded or dragged.
    if (button == Qt::RightButton) {
        m_pmObject->popup(QCursor::pos());
        return;
    }
    // The state before any change is taken here; ShHookMouseUp pushes undo only when bounds
    // changed.
    SnapshotBefore(1);
    const SelectionMarker *m = m_selection.marker(marker);
    if (!m)
        return;
    if (modifiers.testFlag(Qt::ShiftModifier)) {
        const int object = m->object;
        DeselectObject(objectFor(object));
        m_selection.skipOnce(object);
        return;
    }
    // The handle comes from the press point relative to the marker's top-left; any handle but the
    // body means a resize, which decides at release between undo by size or by move and whether an
    // image keeps its aspect.
    m_drag.setHandle(HitTestMarker(m->bounds.size(), pos - m->bounds.topLeft(), m_selection.count()));
    m_resizedByHandle = m_drag.handle() != MarkerHandle::Body;
    m_drag.begin(m_selection, marker, pos);
    ShHookDragDrop();
}

void TMain::ShHookMouseMove(int marker, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, const QPoint &pos)
{
    // With Ctrl held there is no hover cursor and no drag step; the move only goes on to the card.
    if (!modifiers.testFlag(Qt::ControlModifier)) {
        if (!m_drag.inProgress()) {
            if (const SelectionMarker *m = m_selection.marker(marker)) {
                m_drag.setHandle(HitTestMarker(m->bounds.size(), pos - m->bounds.topLeft(), m_selection.count()));
                cardPanel()->setCursor(CursorForHandle(m_drag.handle()));
            }
        } else {
            const DragGrid grid{m_state.EditorGridX, m_state.EditorGridY, m_state.EditorZoom};
            m_drag.step(m_selection, pos, grid);
            // With MoveDirect the objects follow the markers on every step; otherwise they take
            // the marker bounds only at release.
            if (m_state.MoveDirect)
                commitDraggedMarkers();
            ShHookDragDrop();
            if (const SelectionMarker *m = m_selection.marker(m_drag.draggedIndex()))
                showPosition(m->bounds);
        }
    }
    // Always passed on to the card, so the ruler markers and any band follow too.
    pCardMouseMove(buttons, modifiers, pos);
}

void TMain::commitDraggedMarkers()
{
    const int count = m_selection.count();
    for (int i = 0; i < count; ++i)
        if (QWidget *w = objectFor(m_selection.object(i)))
            w->setGeometry(CommittedBounds(w->geometry(), m_selection.marker(i)->bounds, count));
}

void TMain::ShHookMouseUp(int, Qt::MouseButton button, Qt::KeyboardModifiers, const QPoint &)
{
    LayoutDocument &doc = document();
    // Bounds before and after the commit are compared; only a real change marks the layout changed
    // and pushes undo.
    QList<QRect> before;
    for (QWidget *w : selectedControls())
        before.append(w->geometry());
    const bool dragged = m_drag.inProgress();
    m_drag.end();
    if (dragged)
        commitDraggedMarkers();
    StoreSelectionGeometry();
    QList<QRect> after;
    for (QWidget *w : selectedControls())
        after.append(w->geometry());
    const bool moved = before != after;

    // With one object selected its kind gets a fix-up, the new bounds are stored again and the
    // object is selected afresh so its marker matches.
    if (m_selection.count() == 1 && doc.CurrentObject) {
        QWidget *current = doc.CurrentObject;
        const int kind = AsElement(current)->kind();
        if (kind == KindBarcode)
            RedrawCurrentBarcodeIfResized();
        else if ((kind == KindFixedImage || kind == KindDynamicImage) && m_resizedByHandle && moved)
            m_model->KeepCurrentImageAspect();
        else if (IsTextKind(kind))
            m_model->FitCurrentTextSize();
        StoreSelectionGeometry();
        ClearSelection();
        SelectObject(current);
        ShowControlPosition(current);
    }
    FitMarkersToObjects();
    ReapplySelectedImageSettings();
    m_eTrap->setFocus();
    UpdateCommandStates();
    // The property page is refreshed when the one selected object is an image.
    if (const QWidget *only = m_selection.count() == 1 ? GetSelectedObject(0) : nullptr;
        only && IsImageKind(AsElement(only)->kind()))
        ShowPropertyPage();
    if (moved) {
        markChanged();
        // A handle changes the size (and with some handles the position).
        PushUndo(m_resizedByHandle ? UndoSize : UndoMove);
    }
    // Cleared so the next press starts as a move.
    m_resizedByHandle = false;

    QWidget *current = doc.CurrentObject;
    if (button == Qt::LeftButton && current && AsElement(current) && IsTextKind(AsElement(current)->kind())) {
        const qint64 now = nowMs();
        // With a 400 ms interval, a first press at 1000 and this release at 1300 open editing; a
        // release at 1500 instead becomes the new first click.
        if (LastTextClick != 0 && now < LastTextClick + QGuiApplication::styleHints()->mouseDoubleClickInterval())
            EditTextObject(current);
        else
            LastTextClick = now;
    }
}

void TMain::RedrawCurrentBarcodeIfResized()
{
    auto *image = dynamic_cast<ImageControl *>(document().CurrentObject.data());
    // Only a current barcode control is redrawn.
    if (!image || AsElement(image)->kind() != KindBarcode)
        return;
    // The barcode is drawn again, at the control's size, only when its picture no longer fits that
    // size.
    if (BarcodePictureOutdated(image->picture().size(), image->size()))
        image->setPicture(Graphic::FromPng(DrawBarcodeObject(ElementHint(image), image->size())));
}

} // namespace vantix::editor
