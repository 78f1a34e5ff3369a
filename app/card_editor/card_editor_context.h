#pragma once

#include "app/card_editor/card_editor_dialog.h"

// What the card editor takes from the main window, read from it when a
// card command opens the editor.
namespace vantix::app {

class CardListPanel;
class CardViewPanel;
class WindowContext;

// The cards, settings and capture settings' store of the window, the
// person's-cards grid of the list, the zoom and signature panel of the view.
CardEditorContext CardEditorContextOf(WindowContext &window, const CardListPanel &list,
                                      const CardViewPanel &view);

} // namespace vantix::app
