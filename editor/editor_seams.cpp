// The window's commands whose full behaviour comes with the property panel
// and the page setup. Each holds the interim behaviour the editor has until then.
#include "editor/editor_window.h"
#include "editor/property_panel.h"
#include "editor/text_object_commands.h"

#include "layout/layout_units.h"

#include <QStackedWidget>

namespace vantix::editor {

using namespace vantix::layout;

namespace {

// The size a new card or interface layout gets until its properties
// dialog exists: CR80 lying.
const QString kDefaultCardWidth = QStringLiteral("85,50");
const QString kDefaultCardHeight = QStringLiteral("54,00");

} // namespace

// Encoding dialog: nothing changes; the button still shows the state.
void TMain::btMagClick()
{
    UpdateMagButton();
}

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

// Layout properties: a new card or interface layout takes the default size
// and counts as accepted; an open layout keeps its settings.
void TMain::CardSize1Click()
{
    if (!m_model->NewLayoutPending)
        return;
    LayoutDocument &doc = document();
    doc.cardPixels =
        QSize(m_model->MmToPixels(kDefaultCardWidth).value, m_model->MmToPixels(kDefaultCardHeight).value);
    doc.CardWidthMm = MmOnPixelGrid(kDefaultCardWidth);
    doc.CardHeightMm = MmOnPixelGrid(kDefaultCardHeight);
    cardPanel()->resize(doc.cardPixels);
    SetActiveSz(Ruler::Horizontal, 85.5);
    SetActiveSz(Ruler::Vertical, 54.0);
    ShowEditArea();
    m_model->NewLayoutPending = false;
    PropertiesAccepted = true;
}

// New list and label layouts: not offered yet, so nothing is shown.
void TMain::NyLista1Click()
{
    PropertiesAccepted = false;
}

void TMain::Nyetikettlayout1Click()
{
    PropertiesAccepted = false;
}

// Page background: the name is kept (a stored background travels with the
// layout) but nothing is drawn, neither a picture nor a list or label grid.
void TMain::SetPageBackground(const QString &name)
{
    LayoutDocument &doc = document();
    if (name.isEmpty()) {
        doc.BackgroundName.clear();
        doc.BackgroundHasPicture = false;
        return;
    }
    if (name == u"etik" || name == u"list")
        return;
    doc.BackgroundName = name.startsWith(QStringLiteral("bgb_")) ? name.mid(4) : name;
    doc.BackgroundBox = QRect(QPoint(0, 0), cardPanel()->size());
}

} // namespace vantix::editor
