/*
 * Moves the window's state between the widgets and MainSettings in both directions.
 * applyWindowSettings and applyProjectSwitches push the stored workstation and project values into
 * geometry, menus, buttons and panels, and collectWindowSettings reads the same values back into
 * m_settings.workstation. Splitter sizes are set in two steps: applyWindowSettings sets
 * m_splitterSizesPending, and applySplitterSizes does the work only once the window is visible,
 * because hidden splitters have no real width or height. SecondPartSizes keeps either part of a
 * splitter from starting below its least size.
 */
#include "app/main_window/main_window.h"
#include "app/card_list/card_list_panel.h"
#include "app/card_list/card_list_ui.h"
#include "app/card_view/card_view_panel.h"
#include "app/card_view/card_view_ui.h"
#include "app/commands/card_command_group.h"
#include "app/commands/chip_command_group.h"
#include "app/commands/replace_value_logic.h"

#include "capture/settings/capture_settings.h"
#include "database/images/image_export.h"
#include "devices/mag_encoder/mag_encoder.h"
#include "foundation/system/app_folders.h"
#include "foundation/text/property_string.h"
#include "printing/card_view/layout_controls.h"
#include "printing/layouts/layout_queries.h"

#include <QAction>
#include <QFrame>
#include <QLayout>
#include <QMenu>
#include <QSplitter>
#include <QToolButton>

// The window's own state to and from MainSettings: what a project opening
// applies and what the window and list group saves.
namespace vantix::app {

namespace {

// The sizes of a two-part splitter that give the second part its size.
// A size that would leave either part below its least size falls back to
// the default size of the second part, so that no panel starts collapsed.
QList<int> SecondPartSizes(const QSplitter *splitter, int second, int fallback, int leastFirst, int leastSecond)
{
    // The length along the splitter's own direction: width for a horizontal splitter, height for a
    // vertical one.
    const int total = splitter->orientation() == Qt::Horizontal ? splitter->width() : splitter->height();
    // When the splitter is too short for both least sizes, it is simply halved. For example, a
    // total of 300 with least sizes 240 and 160 gives {150, 150}.
    if (total < leastFirst + leastSecond)
        return {total - total / 2, total / 2};
    // Because the branch above has returned, total - leastFirst is at least leastSecond here, so
    // qBound always gets a valid range. For example, with a total of 600, least sizes 240 and 160,
    // a saved 100 and a fallback of 300, the result is {300, 300}.
    if (second < leastSecond || total - second < leastFirst)
        second = qBound(leastSecond, fallback, total - leastFirst);
    return {total - second, second};
}

} // namespace

void MainWindow::applyWindowSettings()
{
    const WorkstationSettings &w = m_settings.workstation;
    // The state is reset before setGeometry so that the stored rectangle becomes the normal
    // geometry. Maximising afterwards then still un-maximises back to that rectangle.
    setWindowState(Qt::WindowNoState);
    setGeometry(w.window.left, w.window.top, w.window.width, w.window.height);
    if (w.window.state == StoredMaximised)
        setWindowState(Qt::WindowMaximized);
    else if (w.window.state == StoredMinimised)
        setWindowState(Qt::WindowMinimized);
    // If the window is not yet visible, applySplitterSizes returns at once and the flag stays set,
    // so a later call can apply the sizes.
    m_splitterSizesPending = true;
    applySplitterSizes();
    m_cardView->setLayoutZoom(w.layoutSize);

    // The stored item picks which of the two "new" actions the pmNew button fires by default.
    ui.pmNew->setDefaultAction(w.newButton.item == NewDefaultItem::ForNewPerson ? ui.miNewNew
                                                                                 : ui.miNewSelected);
    switch (w.newButton.choice) {
    case NewDefaultChoice::LastUsed:
        ui.miNewDefaultLast->setChecked(true);
        break;
    case NewDefaultChoice::SelectedPerson:
        ui.miNewDefaultSelected->setChecked(true);
        break;
    case NewDefaultChoice::NewPerson:
        ui.miNewDefaultNew->setChecked(true);
        break;
    }
    // Runs only after the default action and the checked choice are both set, so the button is
    // updated from the final menu state.
    m_cardCommands->UpdateNewButtonDefault();
    // Three filter columns, one for each entry of searchFields. collectWindowSettings reads them
    // back in the same order.
    for (int i = 0; i < 3; ++i)
        m_cardList->SetFilterColumn(i, w.searchFields[std::size_t(i)]);
    ReplaceLastField() = w.replaceField;
    // A reader is opened only when an interface name is stored.
    if (!w.reader.interfaceName.isEmpty())
        m_chipCommands->OpenReader();

    devices::EncoderDirectory = GetAppFolder() + QStringLiteral("Encoder/");
    ui.btMag->setVisible(!w.coder.magEncoderName.isEmpty());
    ui.btMifare->setVisible(IsPropTrue(QStringLiteral("Active"), w.mifareExternalSettings));
    // isHidden is used rather than isVisible because isVisible stays false for every child until
    // the window itself is shown. The separator shows when either button is shown.
    ui.btMagSep->setVisible(!ui.btMag->isHidden() || !ui.btMifare->isHidden());
}

void MainWindow::applySplitterSizes()
{
    // Before the window is shown the splitters have no size of their own.
    if (!m_splitterSizesPending || !isVisible())
        return;
    // The flag is cleared first, so the saved sizes are applied once per applyWindowSettings.
    m_splitterSizesPending = false;
    // Activating the layout first brings the splitters' geometry up to date before SecondPartSizes
    // reads it.
    if (layout())
        layout()->activate();
    // A default-built placement supplies the fallback sizes used when a saved size would collapse
    // a panel.
    const MainWindowPlacement defaults;
    const MainWindowPlacement &saved = m_settings.workstation.window;
    ui.Splitter1->setSizes(SecondPartSizes(ui.Splitter1, saved.rightPanelWidth, defaults.rightPanelWidth, 240, 160));
    listUi().listSplitter->setSizes(
        SecondPartSizes(listUi().listSplitter, saved.personCardListHeight, defaults.personCardListHeight, 120, 40));
}

void MainWindow::applyProjectSwitches()
{
    const ProjectSettings &p = m_settings.project;
    printing::LayoutDirectory() = p.common.LayoutDirectory;
    m_cards.archiveGroup = p.archiveGroup;
    m_cards.showAllRecords = p.common.ShowAllRecords;
    m_cardList->autoSearch().enabled = p.common.AutomaticSearch;
    ui.btImport->setVisible(p.permitImport.enabled);
    ui.btImportSep->setVisible(p.permitImport.enabled);
    ui.miViewLog->setVisible(p.common.LogEventsEnabled);
    ui.miViewLogSep->setVisible(p.common.LogEventsEnabled);
    ui.btDelivery->setVisible(p.common.DeliveryEnabled);
    ui.btDeliverySep->setVisible(p.common.DeliveryEnabled || p.common.InvoiceEnabled);
    ui.btInvoice->setVisible(p.common.InvoiceEnabled);
    // The same flag goes to the card view and to the image export, so both agree on whether the
    // signature is part of the card.
    const bool signature = capture::CurrentCaptureSettings().SignatureCaptureMethod != 4;
    m_cardView->showSignaturePanel(signature);
    database::ImageExport.signatureShown = signature;
}

void MainWindow::collectWindowSettings()
{
    WorkstationSettings &w = m_settings.workstation;
    w.window.state = isMaximized() ? StoredMaximised : isMinimized() ? StoredMinimised : StoredNormal;
    // While the window is maximised, minimised or full screen, geometry() is not the rectangle to
    // restore, so normalGeometry is stored instead.
    const QRect normal = isMaximized() || isMinimized() || isFullScreen() ? normalGeometry() : geometry();
    // An invalid rectangle leaves the previously stored position and size in place.
    if (normal.isValid()) {
        w.window.left = normal.x();
        w.window.top = normal.y();
        w.window.width = normal.width();
        w.window.height = normal.height();
    }
    // value(1, old) keeps the stored size when a splitter has fewer than two parts.
    w.window.rightPanelWidth = ui.Splitter1->sizes().value(1, w.window.rightPanelWidth);
    w.window.personCardListHeight = listUi().listSplitter->sizes().value(1, w.window.personCardListHeight);
    w.layoutSize = printing::ControlTag(viewUi().btLaySize);
    w.newButton.item = ui.pmNew->defaultAction() == ui.miNewNew ? NewDefaultItem::ForNewPerson
                                                                  : NewDefaultItem::ForSelectedPerson;
    // LastUsed is stored whenever neither of the other two choices is checked.
    w.newButton.choice = ui.miNewDefaultSelected->isChecked() ? NewDefaultChoice::SelectedPerson
                         : ui.miNewDefaultNew->isChecked()    ? NewDefaultChoice::NewPerson
                                                              : NewDefaultChoice::LastUsed;
    for (int i = 0; i < 3; ++i)
        w.searchFields[std::size_t(i)] = m_cardList->FilterColumn(i);
    w.replaceField = ReplaceLastField();
}

} // namespace vantix::app
