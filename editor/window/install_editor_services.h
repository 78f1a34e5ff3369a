#pragma once

#include "editor/mifare_fields/password_hook.h"

// What the layout editor lends the rest of the program: the layout manager
// and the card-layout editor behind printing/layouts/layout_editor_entry.h. The
// main window calls this once at start and hands over its new-password
// dialog, which the chip field editor borrows.
namespace vantix::editor {

void InstallLayoutEditorServices(NewPasswordPrompt askNewPassword);

} // namespace vantix::editor
