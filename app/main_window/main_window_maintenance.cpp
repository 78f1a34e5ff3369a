/*
 * Connects and runs the system maintenance commands, delivery, invoicing and the permit file
 * import. Most handlers return at once when no database is open. They then call into the database
 * layer or the exchange services and show any returned error text in an error box. When something
 * changed, they run the search again through btGetClick. The permit import settings chosen in the
 * exchange dialog are copied into the project's settings, shown on the tool bar and written to the
 * settings store.
 */
#include "app/main_window/main_window.h"

#include "app/settings/common_settings_dialog.h"
#include "app/services/exchange_services.h"
#include "database/fields/card_fields.h"
#include "database/cards/card_numbers.h"
#include "database/tables/database_maintenance.h"
#include "database/connection/db_connection.h"
#include "database/cards/person_match_dialog.h"
#include "database/cards/person_matching.h"
#include "database/projects/settings_store.h"
#include "exchange/batch/card_batch.h"
#include "exchange/permit_import/permit_import_files.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/text/property_string.h"

#include <QAction>
#include <QDate>
#include <QFileDialog>
#include <QFrame>
#include <QMenu>
#include <QSqlRecord>
#include <QTableView>
#include <QToolButton>

// System maintenance (empty database, duplicate card numbers, persons,
// log, packing), delivery and invoicing, and the application import.
namespace vantix::app {

namespace {

// An empty error text means success, so no box is shown.
void ShowError(const QString &error)
{
    if (!error.isEmpty())
        ShowMessageBoxFlags(error, MbIconError);
}

// Appends an item to the menu and gives it the object name its command is known by.
QAction *MaintenanceMenuItem(QMenu *menu, const char *name, const QString &caption)
{
    QAction *item = menu->addAction(caption);
    item->setObjectName(QLatin1String(name));
    return item;
}

} // namespace

void MainWindow::connectMaintenanceCommands()
{
    connect(ui.miExportDB, &QAction::triggered, this, &MainWindow::miExportDBClick);
    connect(ui.miDeleteCardDoubles, &QAction::triggered, this, &MainWindow::miDeleteCardDoublesClick);
    connect(ui.miSynchronizePersons, &QAction::triggered, this, &MainWindow::miSynchronizePersonsClick);
    connect(ui.miViewLog, &QAction::triggered, this, &MainWindow::miViewLogClick);
    connect(ui.miPackDB, &QAction::triggered, this, &MainWindow::miPackDBClick);
    // The two delivery items are added to pmDeliver here, so pmDeliver must already have been made
    // by buildMenus.
    QAction *deliver = MaintenanceMenuItem(ui.pmDeliver, "miDeliver", QStringLiteral("Ange poster som levererade..."));
    QAction *deliveredNow =
        MaintenanceMenuItem(ui.pmDeliver, "miDeliveredNow", QStringLiteral("Ange markerad post som levererad idag"));
    connect(ui.btDelivery, &QToolButton::clicked, this, &MainWindow::btDeliveryClick);
    // The delivery button and this menu item open the same delivery dialog.
    connect(deliver, &QAction::triggered, this, &MainWindow::btDeliveryClick);
    connect(deliveredNow, &QAction::triggered, this, &MainWindow::miDeliveredNowClick);
    connect(ui.btInvoice, &QToolButton::clicked, this, &MainWindow::btInvoiceClick);
    connect(ui.miImportApplications, &QAction::triggered, this, &MainWindow::miImportApplicationsClick);
    connect(ui.btImport, &QToolButton::clicked, this, &MainWindow::btImportClick);
    // A right click on "Importera" opens its settings.
    ui.btImport->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position passed with the request is dropped, because the slot takes no arguments. The
    // settings dialog opens directly, not a context menu.
    connect(ui.btImport, &QWidget::customContextMenuRequested, this, &MainWindow::miImportApplicationsClick);
}

// The new database is an SQLite file made from the schema scripts with
// this project's own columns; there is no Access template to copy.
void MainWindow::miExportDBClick()
{
    if (!m_cards.isOpen())
        return;
    QFileDialog dialog(this, QString(), m_projectPath, QStringLiteral("SQLite databas (*.sqlite)"));
    dialog.setObjectName(QStringLiteral("sdExportDatabase"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("sqlite"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // A cancelled dialog or an empty selection creates no file; otherwise only the first selected
    // path is used.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    database::CreateEmptyDatabase(dialog.selectedFiles().constFirst(), *m_cards.connection());
}

void MainWindow::miDeleteCardDoublesClick()
{
    if (!m_cards.isOpen())
        return;
    // The search runs again only when at least one duplicate card number was removed.
    if (database::RemoveDuplicateCardNumbers(*m_cards.connection()) > 0)
        btGetClick();
}

// The choice made here is for this run only; the project keeps its own.
void MainWindow::miSynchronizePersonsClick()
{
    if (!m_cards.isOpen())
        return;
    database::DbConnection &connection = *m_cards.connection();
    PersonWord() = QStringLiteral("kund");
    // fields and resultType are copies, so the find dialog changes only what this run uses.
    QString fields = m_settings.project.common.PersonCheckFields;
    int resultType = m_settings.project.common.PersonCheckType;
    const QString fieldList = m_cards.fields().ListClientFields(connection, true, true, true);
    if (!SetFindPerson(fields, resultType, fieldList))
        return;
    // A chosen list with no items stops here, before any sync query runs.
    if (CountItems(fields) == 0) {
        ShowInfo(TranslateText(
            QStringLiteral("At least one control needed."),
            QStringLiteral("Minst ett kontrollfält måste väljas. Ingen synkronisering gjord.")));
        return;
    }
    QStringList failures;
    const int merged = database::SyncUniquePersons(
        connection, fields, resultType,
        [this, &connection](const QString &personIds, qint64 &choice) {
            return database::ConfirmSamePerson(connection, m_cards.fields(), personIds, choice);
        },
        &failures);
    // All failures are joined with CRLF into one error box.
    if (!failures.isEmpty())
        ShowMessageBoxFlags(failures.join(QStringLiteral("\r\n")), MbIconError);
    // A new search runs only when at least one person was merged.
    if (merged > 0)
        btGetClick();
}

void MainWindow::miViewLogClick()
{
    if (!m_cards.isOpen())
        return;
    QString error;
    Exchange().ShowEventLog(*m_cards.connection(), error);
    ShowError(error);
}

// The compaction leaves the lists closed; the search fills them again.
void MainWindow::miPackDBClick()
{
    // Compaction runs only on SQLite connections, which matches miDataClick hiding the item for
    // other dialects.
    if (!m_cards.isOpen() || m_cards.connection()->dialect().kind() != database::DialectKind::Sqlite)
        return;
    database::CompactDatabase(m_cards);
    btGetClick();
}

void MainWindow::btDeliveryClick()
{
    QString error;
    const bool changed = Exchange().ShowDeliveryDialog(error);
    ShowError(error);
    if (changed)
        btGetClick();
}

// No event is raised for the delivery date; a failed write is told.
void MainWindow::miDeliveredNowClick()
{
    if (!m_cards.isOpen())
        return;
    auto &cards = m_cards.personCards();
    const int row = personCardRow();
    // Row numbers outside 0 to rowCount - 1, such as -1, are rejected before the record is read.
    if (row < 0 || row >= cards.rowCount())
        return;
    const qint64 cardId = cards.record(row).value(QStringLiteral("CardID")).toLongLong();
    const exchange::CardWriteResult result =
        exchange::MarkCardsDelivered(*m_cards.connection(), {cardId}, QDate::currentDate());
    if (result.failed > 0)
        ShowMessageBoxFlags(result.lastError, MbIconError);
    // The search runs even after a failed write, so the list shows what the database holds.
    btGetClick();
}

void MainWindow::btInvoiceClick()
{
    // The exchange services get the card database and the project path before the invoicing dialog
    // opens.
    Exchange().SetInvoicingContext(&m_cards, m_projectPath);
    QString error;
    Exchange().ShowInvoicingBasis(error);
    ShowError(error);
}

// After OK the settings are the project's: the button follows them and
// they are written to "System" at once.
void MainWindow::miImportApplicationsClick()
{
    if (!m_cards.isOpen())
        return;
    handProjectToBatchWork();
    QString error;
    const bool changed = Exchange().EditImportPermitSettings(error);
    ShowError(error);
    // A cancelled dialog leaves the project's settings and the buttons as they were.
    if (!changed)
        return;
    const exchange::PermitImportSettings &chosen = exchange::CurrentPermitImportSettings();
    PermitImportSettings &own = m_settings.project.permitImport;
    // The exchange type and the project's type are distinct, so the chosen values are copied
    // member by member, in this order.
    own = PermitImportSettings{
        chosen.enabled,        chosen.type,          chosen.directory,          chosen.fileType,
        chosen.fieldDelimiter, chosen.textDelimiter, chosen.fieldNamesIncluded, chosen.formatData};
    // The button stands first on the tool bar, its separator right after it.
    ui.btImport->setVisible(own.enabled);
    ui.btImportSep->setVisible(own.enabled);
    database::SettingsStore store(*m_cards.connection());
    // A failed write only shows a message. The in-memory settings and the button visibility stay
    // changed.
    if (!WritePermitImportSettings(store, own, m_projectPath))
        ShowMessageBoxFlags(TranslateText(QStringLiteral("The import settings could not be saved."),
                                          QStringLiteral("Importinställningarna kunde inte sparas.")),
                            MbIconError);
    RegisterCommandItem(ui.btImport);
}

void MainWindow::btImportClick()
{
    if (!m_cards.isOpen())
        return;
    QString error;
    // A new search follows only when files were imported.
    const bool imported = Exchange().ImportPermitFiles(m_cards, error);
    ShowError(error);
    if (imported)
        btGetClick();
}

} // namespace vantix::app
