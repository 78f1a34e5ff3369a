// The window's commands whose full behaviour comes with the property panel
// and the page setup. Each holds the interim behaviour the editor has until then.
#include "editor/editor_window.h"
#include "editor/property_panel.h"
#include "editor/text_object_commands.h"

#include "layout/layout_units.h"

#include <QStackedWidget>

namespace vantix::editor {

using namespace vantix::layout;

bool TMain::EditTextObject(QWidget *text, bool selectAll)
{
    return EditTextObjectChecked(*this, text, selectAll);
}

// Image settings (transparency, effects, opacity): the pictures stay as loaded.
void TMain::ReapplyImageSettings() {}
void TMain::ReapplySelectedImageSettings() {}

// Object menu items and the opacity button of the property panel's commands.
void TMain::ExportFixedImage1Click() {}
void TMain::SetAsLabelText1Click()
{
    SetAsLabelText(*this);
}
void TMain::btOpacityClick() {}

void TMain::ShowPropertyPage()
{
    m_panel->ShowPropertyPage();
}

} // namespace vantix::editor
