// The window's commands whose full behaviour comes with the property panel
// and the page setup. Each holds the interim behaviour the editor has until then.
#include "editor/editor_window.h"

#include "layout/layout_units.h"

#include <QStackedWidget>

namespace vantix::editor {

using namespace vantix::layout;

// Text dialog on a dropped text: the text keeps its default caption.
bool TMain::EditTextObject(QWidget *)
{
    return false;
}

// Image settings (transparency, effects, opacity): the pictures stay as loaded.
void TMain::ReapplyImageSettings() {}
void TMain::ReapplySelectedImageSettings() {}

// Object menu items and the opacity button of the property panel's commands.
void TMain::ExportFixedImage1Click() {}
void TMain::SetAsLabelText1Click() {}
void TMain::btOpacityClick() {}

// Property panel: the empty page; the print check box shows the selection.
void TMain::ShowPropertyPage()
{
    m_nbObjVal->setCurrentIndex(0);
    refreshPrintFlag();
}

} // namespace vantix::editor
