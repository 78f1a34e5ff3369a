#pragma once

#include <QString>

// What the print side and the main window ask of the layout editor: its
// layout manager and the editor itself, both modal. The layout editor
// implements it and the main window installs it at start; while nothing is
// installed both answer "not available" (false) and callers disable the
// commands that lead there.
namespace vantix::printing {

class LayoutEditorEntry
{
public:
    virtual ~LayoutEditorEntry() = default;
    // The layout manager, with currentLayoutFile selected. fieldNames is a
    // property string of field name = display name items; layoutFolder ends
    // with a separator. True when a layout was created or changed.
    virtual bool ManageLayouts(const QString &currentLayoutFile, const QString &fieldNames,
                               const QString &layoutFolder) = 0;
    // Opens the file in the layout editor; true when it was saved.
    virtual bool EditCardLayout(const QString &layoutFile, const QString &fieldNames) = 0;
};

LayoutEditorEntry *GetLayoutEditorEntry();
void SetLayoutEditorEntry(LayoutEditorEntry *entry);
bool LayoutEditorAvailable();

// The installed entry's answer; false while nothing is installed.
bool ManageLayouts(const QString &currentLayoutFile, const QString &fieldNames, const QString &layoutFolder);
bool EditCardLayout(const QString &layoutFile, const QString &fieldNames);

} // namespace vantix::printing
