#pragma once

#include "app/card_editor/card_editor_dialog.h"

// What the card editor takes from the main window, read from it when a
// card command opens the editor.
namespace vantix::app {

class MainWindow;

CardEditorContext CardEditorContextOf(MainWindow &window);

} // namespace vantix::app
