#include "app/main_window.h"

#include "app/card_view_widgets.h"
#include "app/image_lists.h"
#include "app/rights.h"
#include "capture/capture_plugins.h"
#include "database/card_fields.h"
#include "database/person_images.h"
#include "database/record_operations.h"
#include "exchange/connection_dialog.h"
#include "foundation/language.h"
#include "foundation/operation_guard.h"
#include "foundation/panel_controls.h"
#include "layout/element_controls.h"
#include "layout/graphic.h"
#include "printing/card_record_source.h"
#include "printing/layout_view.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QSqlRecord>
#include <QTableView>
#include <QToolButton>

// Steps of the window that other parts of the program carry out in full.
// Each does here what the window needs to start and show a project, and
// says what it leaves to them:
//   the card list (btGetClick, SetFilterColumn, UpdateGroupPanel,
//   BuildFilterMenu), the print buttons and readers (RebuildPrintButtons,
//   OpenReader), reports (BuildReportMenu), record events, rights and the
//   card panel (ApplyUserDbRules, BuildRightsCatalogue, ApplyUserRights,
//   ShowCardInfo, UpdateExportButton).
namespace vantix::app {

namespace {

const char kFilterColumn[] = "filterColumn";

} // namespace

// The search: the filter fields' texts and columns and the view make the
// card list; the first card becomes the current one. The group selector,
// the drop-down lists and the automatic search come with the card list.
void MainWindow::btGetClick()
{
    if (!CommandAllowed() || !m_cards.isOpen())
        return;
    database::CardDatabase::CardListControls &controls = m_cards.listControls;
    controls.view = qMax(0, ui.cbShow->currentIndex());
    controls.groupIndex = 0;
    controls.groupText.clear();
    controls.filters.clear();
    for (int i = 0; i < 3; ++i)
        controls.filters.push_back({FilterColumn(i), ui.cbFilter[std::size_t(i)]->currentText()});
    m_cards.RefreshCardList();
    m_cards.fields().SetupGridColumns(ui.DBGrid1);
    m_cards.fields().SetupGridColumns(ui.DBGrid2);
    if (m_cards.cardList().rowCount() > 0)
        ui.DBGrid1->setCurrentIndex(m_cards.cardList().index(0, 0));
}

// Binds a filter field to its column; the label shows the column's label
// ("Alla fält" for every field).
void MainWindow::SetFilterColumn(int filter, const QString &column)
{
    if (filter < 0 || filter > 2)
        return;
    QComboBox *combo = ui.cbFilter[std::size_t(filter)];
    combo->setProperty(kFilterColumn, column);
    QString caption;
    if (column.isEmpty())
        caption = QStringLiteral("Alla fält");
    else if (column.startsWith(QLatin1String("Period:"), Qt::CaseInsensitive))
        caption = QStringLiteral("Period - ") + m_cards.fields().GetFieldLabel(column.mid(7));
    else
        caption = m_cards.fields().GetFieldLabel(column);
    ui.plFilter[std::size_t(filter)]->setText(caption.remove(QLatin1Char('&')));
}

QString MainWindow::FilterColumn(int filter) const
{
    if (filter < 0 || filter > 2)
        return {};
    return ui.cbFilter[std::size_t(filter)]->property(kFilterColumn).toString();
}

// The group selector shows with the list's group commands; until then it
// stays hidden.
void MainWindow::UpdateGroupPanel() {}

// The column menu of the filter labels comes with the card list; until
// then it has no items.
void MainWindow::BuildFilterMenu() {}

// One tool button per print button comes with printing from the window;
// until then btPrint alone stands there.
void MainWindow::RebuildPrintButtons() {}

// The report items come with the reports; until then the menu is empty.
void MainWindow::BuildReportMenu() {}

// The card reader is opened by the device commands; until then the reader
// settings are kept and no reader is opened.
void MainWindow::OpenReader() {}

// The user type's record restriction comes with the rights on this
// window; until then the list is not restricted.
void MainWindow::ApplyUserDbRules() {}

// Registers the window's rights and loads the rights table, so that
// HasRight answers; enabling each command by its right comes with the
// rights-based menus.
void MainWindow::BuildRightsCatalogue()
{
    const capture::CapturePluginState &plugins = capture::CapturePlugins();
    if (!RightsTableLoaded()) {
        const QStringList registrations =
            RegisterMainWindowRights(ui.miExportDB->isVisible(), plugins.CanonEosPluginFound);
        if (!LoadRightsWithDefaults(registrations))
            UserTypeNames() = FallbackUserTypeNames();
    }
    if (plugins.CanonEosPluginFound) {
        QString &settings = capture::CapturePlugins().CanonEosSettings;
        settings.clear();
        if (!HasRight(QStringLiteral("Canon EOS - Inställningar")))
            settings = QStringLiteral("CanSettings=0");
    }
    ApplyUserRights();
}

// The commands enabled by the user's rights and the current card come with
// the rights-based menus; until then they keep their state.
void MainWindow::ApplyUserRights() {}

// The card panel: the current card's layout with its values and the
// person's photo and signature. The notes, the list lines and the stripe
// mark come with the card panel in full.
void MainWindow::ShowCardInfo()
{
    if (!m_cards.isOpen())
        return;
    QSqlQueryModel &cards = m_cards.personCards();
    const int row = ui.DBGrid2->currentIndex().isValid() ? ui.DBGrid2->currentIndex().row() : 0;
    if (row < 0 || row >= cards.rowCount())
        return;
    const QSqlRecord record = cards.record(row);
    database::RowBuffer buffer(*m_cards.connection());
    if (!buffer.open(record.value(QStringLiteral("CardID")).toLongLong()) || buffer.isEmpty())
        return;
    QImage photo;
    QImage signature;
    database::LoadPersonImages(*m_cards.connection(), buffer.value(QStringLiteral("PersonID")).toLongLong(), &photo,
                               &signature);
    ui.imFoto->setPicture(photo.isNull() ? layout::Graphic() : layout::Graphic::FromJpeg(photo));
    ui.imSign->setPicture(signature.isNull() ? layout::Graphic() : layout::Graphic::FromJpeg(signature));
    ui.pbFoto->update();
    ui.pbSign->update();
    const auto host = layoutViewHost();
    if (!host)
        return;
    const QString layoutName = buffer.value(QStringLiteral("Layout")).toString();
    printing::ShowLayoutOnForm(layoutName, *host, false);
    ui.statusPanels[1]->setText(layoutName);
    const printing::CardRecordSource source(buffer);
    printing::ShowRecordInLayoutView(source, m_cards.connection(), *host);
    printing::ArrangeLayoutView(*host);
}

// btNew takes the hint and picture of the drop-down's default item.
void MainWindow::UpdateNewButtonDefault()
{
    const bool forNewPerson = ui.pmNew->defaultAction() == ui.miNewNew;
    ui.btNew->setToolTip((forNewPerson ? ui.miNewNew : ui.miNewSelected)->toolTip());
    ui.btNew->setIcon(ListImage(ImageList::Menu, forNewPerson ? ImageNewPerson : ImageNewCard));
}

// The export button shows when an event-export layout asks for it; the
// layouts come with the event export, so until then it stays hidden.
void MainWindow::UpdateExportButton()
{
    ui.btEx->hide();
    ui.sepEx->hide();
}

// The connection chooser of the data exchange; Cancel ends the start.
bool MainWindow::SelectDatabaseConnection(const QString &connection, const QString &user, const QString &password,
                                          QString &answer)
{
    answer.clear();
    exchange::SelectDatabaseConnection(connection, user, password, answer);
    return !answer.isEmpty();
}

} // namespace vantix::app
