#include "app/commands/maintenance_command_group.h"

#include "app/commands/window_context.h"
#include "app/main_window/main_window_ui.h"
#include "app/settings/main_settings.h"
#include "database/card_database.h"

#include "app/services/exchange_services.h"
#include "app/settings/common_settings_dialog.h"
#include "database/cards/card_numbers.h"
#include "database/cards/person_match_dialog.h"
#include "database/cards/person_matching.h"
#include "database/connection/db_connection.h"
#include "database/fields/card_fields.h"
#include "database/projects/settings_store.h"
#include "database/tables/database_maintenance.h"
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

void ShowError(const QString &error)
{
    if (!error.isEmpty())
        ShowMessageBoxFlags(error, MbIconError);
}

QAction *MaintenanceMenuItem(QMenu *menu, const char *name, const QString &caption)
{
    QAction *item = menu->addAction(caption);
    item->setObjectName(QLatin1String(name));
    return item;
}

} // namespace

MaintenanceCommandGroup::MaintenanceCommandGroup(WindowContext &window, const MainWindowUi &ui,
                                                 QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_ui(ui)
{
    connect(m_ui.miExportDB, &QAction::triggered, this, &MaintenanceCommandGroup::miExportDBClick);
    connect(m_ui.miDeleteCardDoubles, &QAction::triggered, this,
            &MaintenanceCommandGroup::miDeleteCardDoublesClick);
    connect(m_ui.miSynchronizePersons, &QAction::triggered, this,
            &MaintenanceCommandGroup::miSynchronizePersonsClick);
    connect(m_ui.miViewLog, &QAction::triggered, this, &MaintenanceCommandGroup::miViewLogClick);
    connect(m_ui.miPackDB, &QAction::triggered, this, &MaintenanceCommandGroup::miPackDBClick);
    QAction *deliver =
        MaintenanceMenuItem(m_ui.pmDeliver, "miDeliver", QStringLiteral("Ange poster som levererade..."));
    QAction *deliveredNow = MaintenanceMenuItem(m_ui.pmDeliver, "miDeliveredNow",
                                                QStringLiteral("Ange markerad post som levererad idag"));
    connect(m_ui.btDelivery, &QToolButton::clicked, this, &MaintenanceCommandGroup::btDeliveryClick);
    connect(deliver, &QAction::triggered, this, &MaintenanceCommandGroup::btDeliveryClick);
    connect(deliveredNow, &QAction::triggered, this, &MaintenanceCommandGroup::miDeliveredNowClick);
    connect(m_ui.btInvoice, &QToolButton::clicked, this, &MaintenanceCommandGroup::btInvoiceClick);
    connect(m_ui.miImportApplications, &QAction::triggered, this,
            &MaintenanceCommandGroup::miImportApplicationsClick);
    connect(m_ui.btImport, &QToolButton::clicked, this, &MaintenanceCommandGroup::btImportClick);
    // A right click on "Importera" opens its settings.
    m_ui.btImport->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_ui.btImport, &QWidget::customContextMenuRequested, this,
            &MaintenanceCommandGroup::miImportApplicationsClick);
}

// The new database is an SQLite file made from the schema scripts with
// this project's own columns; there is no Access template to copy.
void MaintenanceCommandGroup::miExportDBClick()
{
    if (!m_window.readyCards())
        return;
    QFileDialog dialog(m_window.dialogParent(), QString(), m_window.projectPath(),
                       QStringLiteral("SQLite databas (*.sqlite)"));
    dialog.setObjectName(QStringLiteral("sdExportDatabase"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("sqlite"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    database::CreateEmptyDatabase(dialog.selectedFiles().constFirst(), *m_window.cards().connection());
}

void MaintenanceCommandGroup::miDeleteCardDoublesClick()
{
    if (!m_window.readyCards())
        return;
    if (database::RemoveDuplicateCardNumbers(*m_window.cards().connection(), m_window.cards().userDbRules) > 0)
        m_window.btGetClick();
}

// The choice made here is for this run only; the project keeps its own.
void MaintenanceCommandGroup::miSynchronizePersonsClick()
{
    if (!m_window.readyCards())
        return;
    database::DbConnection &connection = *m_window.cards().connection();
    PersonWord() = QStringLiteral("kund");
    QString fields = m_window.settings().project.common.PersonCheckFields;
    int resultType = m_window.settings().project.common.PersonCheckType;
    const QString fieldList = m_window.cards().fields().ListClientFields(connection, true, true, true);
    if (!SetFindPerson(fields, resultType, fieldList))
        return;
    if (CountItems(fields) == 0) {
        ShowInfo(TranslateText(
            QStringLiteral("At least one control needed."),
            QStringLiteral("Minst ett kontrollfält måste väljas. Ingen synkronisering gjord.")));
        return;
    }
    // The synchronisation reports its merges and failures itself.
    const int merged = database::SyncUniquePersons(
        connection, fields, resultType,
        [this, &connection](const QString &personIds, qint64 &choice) {
            return database::ConfirmSamePerson(connection, m_window.cards().fields(), personIds, choice);
        });
    if (merged > 0)
        m_window.btGetClick();
}

void MaintenanceCommandGroup::miViewLogClick()
{
    if (!m_window.readyCards())
        return;
    QString error;
    Exchange().ShowEventLog(*m_window.cards().connection(), error);
    ShowError(error);
}

// The search runs again after a compaction; one refused (told by the
// compaction) changed nothing, and the list keeps what it showed rather
// than wait for the same lock a second time.
void MaintenanceCommandGroup::miPackDBClick()
{
    if (!m_window.readyCards() ||
        m_window.cards().connection()->dialect().kind() != database::DialectKind::Sqlite)
        return;
    if (database::CompactDatabase(m_window.cards()))
        m_window.btGetClick();
}

void MaintenanceCommandGroup::btDeliveryClick()
{
    if (!m_window.readyCards())
        return;
    QString error;
    const bool changed = Exchange().ShowDeliveryDialog(error);
    ShowError(error);
    if (changed)
        m_window.btGetClick();
}

// No event is raised for the delivery date; a failed write is told.
void MaintenanceCommandGroup::miDeliveredNowClick()
{
    if (!m_window.readyCards())
        return;
    auto &cards = m_window.cards().personCards();
    const int row = m_window.personCardRow();
    if (row < 0 || row >= cards.rowCount()) {
        // Never silent: the person's cards could not be read (another
        // workstation's lock), or there is no card to mark.
        exchange::CardWriteResult unread;
        unread.lastError = m_window.cards().currentCardUnreadReason();
        ShowMessageBoxFlags(m_window.cards().currentCardUnread()
                                ? exchange::CardDeliveryFailureText(unread)
                                : TranslateText(QStringLiteral("No card is selected."),
                                                QStringLiteral("Inget kort är markerat.")),
                            MbIconWarning);
        return;
    }
    const qint64 cardId = cards.record(row).value(QStringLiteral("CardID")).toLongLong();
    const exchange::CardWriteResult result =
        exchange::MarkCardsDelivered(*m_window.cards().connection(), {cardId}, QDate::currentDate());
    if (result.failed > 0)
        ShowMessageBoxFlags(exchange::CardDeliveryFailureText(result), MbIconWarning);
    // A card not written (another workstation's lock, a lost server) left
    // the list as it was: read again, it would wait out the same lock a
    // second time. A card gone leaves the list.
    if (result.written == 0 && result.gone == 0)
        return;
    m_window.btGetClick();
}

void MaintenanceCommandGroup::btInvoiceClick()
{
    if (!m_window.readyCards())
        return;
    Exchange().SetInvoicingContext(&m_window.cards(), m_window.projectPath());
    QString error;
    Exchange().ShowInvoicingBasis(error);
    ShowError(error);
}

// After OK the settings are the project's: the button follows them and
// they are written to "System" at once.
void MaintenanceCommandGroup::miImportApplicationsClick()
{
    if (!m_window.readyCards())
        return;
    emit batchWorkNeedsProject();
    QString error;
    const bool changed = Exchange().EditImportPermitSettings(error);
    ShowError(error);
    if (!changed)
        return;
    const exchange::PermitImportSettings &chosen = exchange::CurrentPermitImportSettings();
    PermitImportSettings &own = m_window.settings().project.permitImport;
    own = PermitImportSettings{
        chosen.enabled,        chosen.type,          chosen.directory,          chosen.fileType,
        chosen.fieldDelimiter, chosen.textDelimiter, chosen.fieldNamesIncluded, chosen.formatData};
    // The button stands first on the tool bar, its separator right after it.
    m_ui.btImport->setVisible(own.enabled);
    m_ui.btImportSep->setVisible(own.enabled);
    database::SettingsStore store(*m_window.cards().connection());
    if (!WritePermitImportSettings(store, own, m_window.projectPath()))
        ShowMessageBoxFlags(TranslateText(QStringLiteral("The import settings could not be saved."),
                                          QStringLiteral("Importinställningarna kunde inte sparas.")),
                            MbIconWarning);
    m_window.RegisterCommandItem(m_ui.btImport);
}

void MaintenanceCommandGroup::btImportClick()
{
    if (!m_window.readyCards())
        return;
    QString error;
    const bool imported = Exchange().ImportPermitFiles(m_window.cards(), error);
    ShowError(error);
    if (imported)
        m_window.btGetClick();
}

} // namespace vantix::app
