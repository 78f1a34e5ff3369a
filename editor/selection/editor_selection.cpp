// The window's side of the selection: markers for controls, the overlay
// that draws them, and objects and records taking the markers' bounds.
#include "editor/canvas/card_canvas.h"
#include "editor/window/editor_window.h"
#include "layout/elements/element_controls.h"

namespace vantix::editor {

using namespace vantix::layout;

// 0 stands for a control that is not a layout element, and objectFor turns 0 back into no control.
int TMain::objectIdentity(const QWidget *control) const
{
    const LayoutElement *element = AsElement(control);
    return element ? element->identity() : 0;
}

QWidget *TMain::objectFor(int identity) const
{
    return identity ? FindElementByIdentity(cardPanel(), identity) : nullptr;
}

// Identities whose control can no longer be found are skipped, so the list can be shorter than the
// selection count.
QList<QWidget *> TMain::selectedControls() const
{
    QList<QWidget *> result;
    for (int id : m_selection.objects())
        if (QWidget *w = objectFor(id))
            result.append(w);
    return result;
}

void TMain::ClearSelection()
{
    m_selection.clear();
    // Also ends any running marker drag, so no ghosts or drag index outlive the selection.
    m_drag.end();
    ShHookDragDrop();
}

void TMain::SelectObject(QWidget *control)
{
    // Only direct children of the card panel can be selected.
    if (!control || control->parentWidget() != cardPanel())
        return;
    // When the selection refuses the identity, the overlay is not redrawn.
    if (!m_selection.select(objectIdentity(control), control->geometry()))
        return;
    ShHookDragDrop();
}

void TMain::DeselectObject(QWidget *control)
{
    m_selection.deselect(objectIdentity(control));
    ShHookDragDrop();
}

QWidget *TMain::GetSelectedObject(int index) const
{
    return objectFor(m_selection.object(index));
}

int TMain::SelectedObjectCount() const
{
    return m_selection.count();
}

void TMain::ListSelectedObjects()
{
    // An empty selection empties the list, so a copy then carries nothing.
    QStringList list;
    for (int id : m_selection.objects())
        list.append(QString::number(id));
    document().ClipboardWorkList = list;
}

// Only text records carry a group; other elements and non-elements give an empty one.
QString TMain::groupOf(const QWidget *control) const
{
    const LayoutElement *element = AsElement(control);
    if (!element)
        return {};
    const auto *text = std::get_if<TextRecord>(&element->record);
    return text ? text->group : QString();
}

void TMain::setGroupOf(QWidget *control, const QString &group)
{
    if (LayoutElement *element = AsElement(control))
        if (auto *text = std::get_if<TextRecord>(&element->record))
            text->group = group;
}

bool TMain::HasGroup(const QWidget *control) const
{
    return control && !groupOf(control).isEmpty();
}

void TMain::SelectGroupMembers(QWidget *control)
{
    const QString group = groupOf(control);
    if (group.isEmpty())
        return;
    // Every other control with the same group name is added through SelectObject; the control
    // itself is left as it is.
    for (QWidget *other : ElementControls(cardPanel()))
        if (other != control && groupOf(other) == group)
            SelectObject(other);
}

void TMain::FitMarkersToObjects()
{
    // Markers take their controls' current geometry; a marker whose control cannot be found keeps
    // its bounds.
    for (int i = 0; i < m_selection.count(); ++i)
        if (QWidget *w = objectFor(m_selection.object(i)))
            m_selection.setBounds(i, w->geometry());
    ShHookDragDrop();
}

void TMain::ApplyMarkersToObjects()
{
    // Controls take the markers' bounds first, and FitMarkersToObjects then copies back the
    // geometry the controls hold.
    for (int i = 0; i < m_selection.count(); ++i)
        if (QWidget *w = objectFor(m_selection.object(i)))
            w->setGeometry(m_selection.marker(i)->bounds);
    FitMarkersToObjects();
}

void TMain::MoveSelectionBy(int dx, int dy)
{
    // The markers move first, and then each control follows to its marker's new corner.
    m_selection.moveBy(dx, dy);
    for (int i = 0; i < m_selection.count(); ++i)
        if (QWidget *w = objectFor(m_selection.object(i)))
            w->move(m_selection.marker(i)->bounds.topLeft());
    FitMarkersToObjects();
}

void TMain::ResizeSelectionBy(int dw, int dh)
{
    // The markers resize first, and then each control takes its marker's size.
    m_selection.resizeBy(dw, dh);
    for (int i = 0; i < m_selection.count(); ++i)
        if (QWidget *w = objectFor(m_selection.object(i)))
            w->resize(m_selection.marker(i)->bounds.size());
    FitMarkersToObjects();
}

void TMain::StoreSelectionGeometry()
{
    for (QWidget *w : selectedControls()) {
        LayoutElement *element = AsElement(w);
        // All four lengths turn from pixels into millimetres through the model and overwrite the
        // record's box.
        BoxOf(element->record) = RecordBox{m_model->PixelsToMm(w->x()), m_model->PixelsToMm(w->y()),
                                           m_model->PixelsToMm(w->width()), m_model->PixelsToMm(w->height())};
    }
}

void TMain::StoreChangedSizes()
{
    // Only a length that changed is rewritten: the others keep their
    // millimetres as typed.
    for (QWidget *w : selectedControls())
        BoxOf(AsElement(w)->record) = m_model->WrittenBox(w);
    ShowObjectPosition();
}

void TMain::DeleteSelectedObjects()
{
    const QList<QWidget *> controls = selectedControls();
    // Clearing the selection before deleting keeps the markers from holding identities of controls
    // that are about to go.
    m_selection.clear();
    for (QWidget *w : controls)
        delete w;
}

void TMain::ShHookDragDrop()
{
    // Marker 0 is the primary object and becomes the document's current object; an empty selection
    // leaves the current object as it was.
    if (!m_selection.isEmpty())
        document().CurrentObject = objectFor(m_selection.object(0));
    // The overlay: markers numbered by their object's place on the card.
    OverlayPicture picture;
    const QList<QWidget *> objects = ElementControls(cardPanel());
    for (int i = 0; i < m_selection.count(); ++i) {
        const SelectionMarker *m = m_selection.marker(i);
        // The number is the object's index in ElementControls, or -1 when its control is missing;
        // only the first marker is flagged as primary.
        picture.markers.append({m->bounds, i == 0, int(objects.indexOf(objectFor(m->object)))});
    }
    // Ghost outlines come from the running drag and are empty once it ends; the band is added only
    // while it is visible.
    picture.ghosts = m_drag.ghostOutlines();
    if (m_bandVisible)
        picture.band = m_band;
    m_canvas->overlay()->setPicture(std::move(picture));
    UpdateCommandStates();
}

} // namespace vantix::editor
