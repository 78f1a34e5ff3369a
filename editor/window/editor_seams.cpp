// The window's commands that the property panel and the text dialogs carry out.
#include "editor/window/editor_window.h"
#include "editor/property_panel/property_panel.h"
#include "editor/property_panel/text_object_commands.h"

namespace vantix::editor {

bool TMain::EditTextObject(QWidget *text, bool selectAll)
{
    if (!EditTextObjectChecked(*this, text, selectAll))
        return false;
    // The panel shows the text as the dialog left it.
    ShowPropertyPage();
    return true;
}

void TMain::SetAsLabelText1Click()
{
    SetAsLabelText(*this);
}

void TMain::btOpacityClick()
{
    m_panel->btOpacityClick();
}

void TMain::ShowPropertyPage()
{
    m_panel->ShowPropertyPage();
}

} // namespace vantix::editor
