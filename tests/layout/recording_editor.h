/*
 * Implements the editor services for tests by keeping the selection in a plain list. Most service
 * calls append their name, and any argument passed, to calls. GetSelectedObject,
 * SelectedObjectCount, AttachObjectMouseHandlers and state add nothing to calls, so tests check
 * the selection, the handler list and the shared EditorState directly.
 */
#pragma once

#include "layout/model/editor_services.h"

#include <QStringList>
#include <QWidget>

// An editor window stand-in that records every service call in order.
namespace vantix::layout::test {

class RecordingEditor : public LayoutEditorServices
{
public:
    QStringList calls;
    QList<QWidget *> selection;
    QList<QWidget *> withHandlers;
    EditorState editorState;

    void ClearSelection() override
    {
        calls << "ClearSelection";
        selection.clear();
    }
    void SelectObject(QWidget *control) override
    {
        calls << "SelectObject";
        // Selecting an object twice keeps one entry; ClearSelection empties the list.
        if (!selection.contains(control))
            selection.append(control);
    }
    // An index past the end gives a null pointer through QList::value.
    QWidget *GetSelectedObject(int index) const override { return selection.value(index); }
    int SelectedObjectCount() const override { return int(selection.size()); }
    void ListSelectedObjects() override { calls << "ListSelectedObjects"; }
    void ClearSideMenu() override { calls << "ClearSideMenu"; }
    void UpdateSideMenu() override { calls << "UpdateSideMenu"; }
    void ShowEditArea() override { calls << "ShowEditArea"; }
    void AddRecentFile(const QString &path) override { calls << "AddRecentFile " + path; }
    void ShowToolsForLayoutKind() override { calls << "ShowToolsForLayoutKind"; }
    void UpdateMagButton() override { calls << "UpdateMagButton"; }
    void ShowPropertyPage() override { calls << "ShowPropertyPage"; }
    void Save1Click() override { calls << "Save1Click"; }
    void SetPageBackground(const QString &name) override { calls << "SetPageBackground " + name; }
    void ReapplyImageSettings() override { calls << "ReapplyImageSettings"; }
    void SetActiveSz(Ruler ruler, double mm) override
    {
        // The ruler becomes h or v and the millimetres follow as QString::arg formats a double, so
        // 12.5 on the horizontal ruler gives "SetActiveSz h 12.5".
        calls << QString("SetActiveSz %1 %2").arg(ruler == Ruler::Horizontal ? "h" : "v").arg(mm);
    }
    void ObjectMouseDown(QWidget *, QMouseEvent *) override { calls << "ObjectMouseDown"; }
    void ObjectMouseMove(QWidget *, QMouseEvent *) override { calls << "ObjectMouseMove"; }
    void ObjectMouseUp(QWidget *, QMouseEvent *) override { calls << "ObjectMouseUp"; }
    // Controls are only collected here, with no duplicate check and no entry in calls.
    void AttachObjectMouseHandlers(QWidget *control) override { withHandlers.append(control); }
    EditorState &state() override { return editorState; }
};

} // namespace vantix::layout::test
