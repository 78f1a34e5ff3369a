/*
 * Holds the installed layout editor entry in a file-level pointer that the free functions forward
 * to, returning false while it is null. The pointer is not owned; setting another entry or nullptr
 * just replaces it.
 */
#include "printing/layouts/layout_editor_entry.h"

namespace vantix::printing {

namespace {

LayoutEditorEntry *g_entry = nullptr;

} // namespace

LayoutEditorEntry *GetLayoutEditorEntry()
{
    return g_entry;
}

void SetLayoutEditorEntry(LayoutEditorEntry *entry)
{
    g_entry = entry;
}

bool LayoutEditorAvailable()
{
    return g_entry != nullptr;
}

bool ManageLayouts(const QString &currentLayoutFile, const QString &fieldNames, const QString &layoutFolder)
{
    // The && stops the call when no entry is installed.
    return g_entry && g_entry->ManageLayouts(currentLayoutFile, fieldNames, layoutFolder);
}

bool EditCardLayout(const QString &layoutFile, const QString &fieldNames)
{
    return g_entry && g_entry->EditCardLayout(layoutFile, fieldNames);
}

} // namespace vantix::printing
