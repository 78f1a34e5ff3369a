/*
 * Registers the layout editor with the printing layer and stores the given new-password prompt
 * through SetNewPasswordPrompt; the printing layer reaches the editor only through the adapter it
 * is handed here.
 */
#include "editor/window/install_editor_services.h"

#include "editor/window/layout_entries.h"
#include "editor/layout_library/layout_manager_dialog.h"
#include "printing/layouts/layout_editor_entry.h"

namespace vantix::editor {

namespace {

// Forwards each call unchanged to the editor function of the same name and returns its result.
class EditorLayoutEntry final : public printing::LayoutEditorEntry
{
public:
    bool ManageLayouts(const QString &currentLayoutFile, const QString &fieldNames,
                       const QString &layoutFolder) override
    {
        return editor::ManageLayouts(currentLayoutFile, fieldNames, layoutFolder);
    }
    bool EditCardLayout(const QString &layoutFile, const QString &fieldNames) override
    {
        return editor::EditCardLayout(layoutFile, fieldNames);
    }
};

} // namespace

void InstallLayoutEditorServices(NewPasswordPrompt askNewPassword)
{
    // A function-local static, so the pointer given to printing stays valid for the rest of the
    // program; a second call registers the same object again.
    static EditorLayoutEntry entry;
    printing::SetLayoutEditorEntry(&entry);
    SetNewPasswordPrompt(std::move(askNewPassword));
}

} // namespace vantix::editor
