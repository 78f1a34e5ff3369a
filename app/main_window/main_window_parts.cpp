#include "app/main_window/main_window.h"

#include "app/card_editor/field_layout_dialog.h"
#include "app/card_list/card_list_panel.h"
#include "app/card_view/card_view_panel.h"
#include "app/commands/card_command_group.h"
#include "app/commands/chip_command_group.h"
#include "app/commands/device_command_group.h"
#include "app/commands/export_command_group.h"
#include "app/commands/import_command_group.h"
#include "app/commands/maintenance_command_group.h"
#include "app/commands/option_command_group.h"
#include "app/commands/picture_command_group.h"
#include "app/commands/print_command_group.h"
#include "app/commands/tool_command_group.h"
#include "printing/card_view/layout_view.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

// The window's parts: creating them, wiring their signals to each other,
// and what the card database asks of the window.
namespace vantix::app {

// The groups are created in this order on purpose: the chip commands fill
// the print buttons' "Mifare" sub-menu, and each group's menu items take
// their place in the order they are added.
void MainWindow::connectFrame()
{
    // The card list and what it asks of the window and the card commands.
    connect(m_cardList, &CardListPanel::currentCardChanged, this, &MainWindow::ShowCurrentCard);
    connect(m_cardList, &CardListPanel::cardShown, this, &MainWindow::ShowShownCard);
    m_cardList->connectCardList(ui.pmFilter);
    m_cardCommands = new CardCommandGroup(*this, ui, cardList(), cardView(), this);
    connect(m_cardCommands, &CardCommandGroup::groupListOutdated, m_cardList,
            &CardListPanel::invalidateGroupList);
    connect(m_cardCommands, &CardCommandGroup::groupListNeeded, this, [this] {
        if (!m_cardList->groupListFilled())
            m_cardList->FillGroupList();
    });
    connect(m_cardCommands, &CardCommandGroup::requeryKeepingPosition, m_cardList,
            &CardListPanel::RequeryKeepingPosition);

    // What the card view shows of a card on the frame.
    connect(m_cardView, &CardViewPanel::magTrackHintChanged, ui.btMag, &QToolButton::setToolTip);
    connect(m_cardView, &CardViewPanel::layoutShown, ui.statusPanels[1], &QLabel::setText);

    connect(ui.miSelectProject, &QAction::triggered, this, &MainWindow::miSelectProjectClick);
    connect(ui.miClose, &QAction::triggered, this, &QWidget::close);
    connect(ui.pmLaySize, &QMenu::triggered, this,
            [this](QAction *item) { m_cardView->setLayoutZoom(item->data().toInt()); });
    m_exportCommands = new ExportCommandGroup(*this, ui, this);

    m_printCommands = new PrintCommandGroup(*this, ui, *m_cardList, *m_cardView, this);
    connect(m_printCommands, &PrintCommandGroup::rightsToApply, this, &MainWindow::ApplyUserRights);
    m_chipCommands = new ChipCommandGroup(*this, ui, *m_printCommands, this);
    connect(m_chipCommands, &ChipCommandGroup::currentListRowToShow, m_cardList,
            &CardListPanel::showCurrentListRow);
    connect(m_chipCommands, &ChipCommandGroup::groupListOutdated, m_cardList,
            &CardListPanel::invalidateGroupList);

    m_pictureCommands = new PictureCommandGroup(
        *this, ui, *m_cardList, *m_cardView, [this] { return m_chipCommands->cardColumnList(); }, this);
    // The pictures of the card view are drawn once the window shows.
    connect(ui.timStart, &QTimer::timeout, this, [this] {
        if (const auto host = m_cardView->layoutViewHost())
            printing::RefreshLayoutViewImages(*host, true, true);
    });

    m_optionCommands = new OptionCommandGroup(
        *this, ui,
        OptionWindowTexts{[this] { return m_aboutWeb; }, [this] { return m_aboutMail; },
                          [this] { return m_aboutSupport; }, [this] { return m_manualFile; }},
        this);
    connect(m_optionCommands, &OptionCommandGroup::automaticSearchChanged, this,
            [this](bool enabled) { m_cardList->autoSearch().enabled = enabled; });
    connect(m_optionCommands, &OptionCommandGroup::batchWorkNeedsProject, this,
            &MainWindow::handProjectToBatchWork);
    connect(m_optionCommands, &OptionCommandGroup::reportMenuOutdated, this,
            [this] { m_toolCommands->BuildReportMenu(); });
    connect(m_optionCommands, &OptionCommandGroup::groupListOutdated, m_cardList,
            &CardListPanel::invalidateGroupList);
    connect(m_optionCommands, &OptionCommandGroup::groupPanelOutdated, m_cardList,
            &CardListPanel::UpdateGroupPanel);
    connect(m_optionCommands, &OptionCommandGroup::rightsCatalogueOutdated, this,
            &MainWindow::BuildRightsCatalogue);
    connect(m_optionCommands, &OptionCommandGroup::userDbRulesOutdated, this, &MainWindow::ApplyUserDbRules);
    connect(m_optionCommands, &OptionCommandGroup::closingWithoutLogin, this, &MainWindow::FormClose);
    connect(m_optionCommands, &OptionCommandGroup::loginLineChanged, this, [this](const QString &line) {
        m_loginLine = line;
        UpdateCaption();
        // Another user: the search typed before is not this user's, and the
        // search run at the login must not run with it.
        for (QComboBox *filter : m_cardList->ui().cbFilter)
            filter->setEditText(QString());
    });
    connect(m_optionCommands, &OptionCommandGroup::manualFileChanged, this,
            [this](const QString &file) { m_manualFile = file; });
    connect(ui.miDataBase, &QAction::triggered, this, &MainWindow::miDataBaseClick);

    m_maintenanceCommands = new MaintenanceCommandGroup(*this, ui, this);
    connect(m_maintenanceCommands, &MaintenanceCommandGroup::batchWorkNeedsProject, this,
            &MainWindow::handProjectToBatchWork);
    m_toolCommands = new ToolCommandGroup(*this, ui, *m_cardView, this);
    m_importCommands = new ImportCommandGroup(*this, ui, *m_cardView, this);
    m_deviceCommands = new DeviceCommandGroup(
        *this, ui, [this] { return m_cardView->magTrackTexts(); }, this);
    connect(m_deviceCommands, &DeviceCommandGroup::readerToOpen, m_chipCommands,
            &ChipCommandGroup::OpenReader);
}

void MainWindow::ShowCurrentCard()
{
    // A reload ends with one explicit refresh.
    if (m_cardList->listReloading())
        return;
    ShowCardInfo();
    ApplyUserRights();
}

// The client line shows nothing more than a cleared stripe hint.
void MainWindow::ShowCurrentClient()
{
    if (m_cards.isOpen())
        m_cardView->ClearMagTrackInfo();
    ApplyUserRights();
}

// The data-field dialog reaches the card editor's input-field layout chooser here.
bool MainWindow::ChooseFieldLayout(int &layoutMode, QString &fieldOrder)
{
    return app::ChooseFieldLayout(layoutMode, fieldOrder);
}

} // namespace vantix::app
