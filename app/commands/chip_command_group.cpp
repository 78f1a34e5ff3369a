/*
 * Ties the chip (Mifare) commands to the main window, both for an external reader unit (the
 * pmMifareExternal menu and btMifare) and for a print button's chip station (the print copy menu's
 * "miPrintMifare" submenu). Each card command first reads its card through cardForCommand, then
 * finds the chip layout from the layout on show, and fills the print engine's field table from
 * that card before the device is touched; so a device is not started for a card that could not be
 * read. Chip identifiers read from the device go back into the card's row through storeChipId. The
 * group also opens the workstation's card reader, whose readings either locate a card or write a
 * field; the reader's callback holds this group, so the destructor closes the reader.
 */
#include "app/commands/chip_command_group.h"

#include "app/card_editor/card_editor_dialog.h"
#include "app/card_list/card_list_panel.h"
#include "app/commands/card_events.h"
#include "app/commands/print_command_group.h"
#include "app/commands/print_commands.h"
#include "app/commands/window_context.h"
#include "app/main_window/main_window_ui.h"
#include "app/settings/main_settings.h"
#include "database/card_database.h"
#include "database/cards/record_operations.h"
#include "database/connection/db_connection.h"
#include "database/field_tokens/field_tokens.h"
#include "database/fields/card_fields.h"
#include "database/projects/settings_store.h"
#include "devices/card_reader/card_reader.h"
#include "devices/chip_layout/chip_values.h"
#include "devices/chip_operations/chip_operations.h"
#include "devices/chip_settings/mifare_settings.h"
#include "devices/chip_settings/mifare_settings_dialog.h"
#include "devices/pcsc/external_mifare_unit.h"
#include "devices/printer_chip/datacard_station.h"
#include "devices/printer_chip/fargo_station.h"
#include "devices/printer_chip/printer_chip_reader.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/system/trace_log.h"
#include "foundation/text/property_string.h"
#include "foundation/text/text_case.h"
#include "layout/fields/field_table.h"
#include "printing/card_printing/card_record_fields.h"
#include "printing/card_view/layout_view.h"
#include "printing/layouts/layout_queries.h"
#include "printing/print_buttons/print_button_editor.h"
#include "printing/print_buttons/print_buttons.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QMenu>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QTableView>
#include <QToolButton>

#include <optional>

namespace vantix::app {

namespace {

// Items are found again later by object name (pmMifareExternalPopup, miPrintMifareClick), and the
// tag in their data picks the read/encode variant.
QAction *ChipItem(QMenu *menu, const char *name, const QString &caption, int tag = 0)
{
    QAction *item = menu->addAction(caption);
    item->setObjectName(QLatin1String(name));
    item->setData(tag);
    return item;
}

// Returns the first visible card editor among the top-level windows, or null when none is shown;
// reader data goes into it rather than to the database.
TdlgEditCard *OpenCardEditor()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *editor = qobject_cast<TdlgEditCard *>(w); editor && editor->isVisible())
            return editor;
    return nullptr;
}

// The print button's chip settings, printer and station kind.
struct ButtonChip
{
    QString printer;
    QString settings;
    bool fargo = false;
    bool datacard = false;
};

// Encoder kinds 2 and 3 count as Fargo and 1 as Datacard; any other kind leaves both false, and
// every station command then returns at once.
ButtonChip ButtonChipOf(int button)
{
    const printing::PrintButtonListSet &lists = printing::PrintButtonLists();
    ButtonChip b;
    b.printer = GetItem(button, lists.PrintButtonPrinters);
    b.settings = printing::UnpackSettings(GetItem(button, lists.PrintButtonMifare), printing::kItemTabMarker);
    const int kind = devices::GetMifareEncoderKind(b.settings);
    b.fargo = kind == 2 || kind == 3;
    b.datacard = kind == 1;
    return b;
}

// The card leaves the station, whatever happened before.
void ReleaseStationCard(const ButtonChip &b, const QString &printer)
{
    // A Fargo station ejects the card, while a Datacard station has its job aborted; for other
    // kinds nothing is done.
    if (b.fargo)
        devices::EjectFargoCard(printer);
    else if (b.datacard)
        devices::AbortDatacardJob();
}

} // namespace

ChipCommandGroup::ChipCommandGroup(WindowContext &window, const MainWindowUi &ui, PrintCommandGroup &print,
                                   QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_ui(ui)
    , m_print(print)
{
    QMenu *ext = m_ui.pmMifareExternal;
    // Made with no caption: pmMifareExternalPopup sets its text from the settings each time the
    // menu opens, hiding it and its separator while the caption is empty.
    QAction *action = ChipItem(ext, "miMifareExternalAction", QString());
    ext->addSeparator()->setObjectName(QStringLiteral("miMifareExternalActionSep"));
    QAction *read = ChipItem(ext, "miMifareExternalReadChip", QStringLiteral("Läs kort"));
    QAction *clear = ChipItem(ext, "miMifareExternalClearChip", QStringLiteral("Töm kort"));
    QAction *show = ChipItem(ext, "miMifareExternalShowChiplayout", QStringLiteral("Visa chiplayout"));
    QAction *settings = ChipItem(ext, "miMifareExternalSettings", QStringLiteral("Inställningar..."));
    connect(ext, &QMenu::aboutToShow, this, &ChipCommandGroup::pmMifareExternalPopup);
    connect(action, &QAction::triggered, this, &ChipCommandGroup::btMifareClick);
    connect(read, &QAction::triggered, this, &ChipCommandGroup::miMifareExternalReadChipClick);
    connect(clear, &QAction::triggered, this, &ChipCommandGroup::miMifareExternalClearChipClick);
    connect(show, &QAction::triggered, this, &ChipCommandGroup::miMifareExternalShowChiplayoutClick);
    connect(settings, &QAction::triggered, this, &ChipCommandGroup::miMifareExternalClick);
    connect(m_ui.miMifareExternal, &QAction::triggered, this, &ChipCommandGroup::miMifareExternalClick);
    connect(m_ui.btMifare, &QToolButton::clicked, this, &ChipCommandGroup::btMifareClick);
    m_ui.btMifare->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right-click on btMifare opens the external unit's settings, like the settings item.
    connect(m_ui.btMifare, &QWidget::customContextMenuRequested, this,
            &ChipCommandGroup::miMifareExternalClick);

    // The print button editor offers the chip settings through these commands.
    printing::EditMifareSettingsCallback = [this](QString &settings) {
        return EditButtonChipSettings(settings);
    };

    QMenu *chip = m_ui.pmPrintCopy->findChild<QMenu *>(QStringLiteral("miPrintMifare"));
    // Without the "miPrintMifare" submenu only the print chip items are skipped; the external menu
    // above is already built and connected.
    if (!chip)
        return;
    QAction *items[] = {
        ChipItem(chip, "miPrintMifareReadIDEncode", QStringLiteral("Läs mifareID och koda"), 0),
        ChipItem(chip, "miPrintMifareReadID", QStringLiteral("Läs mifareID"), 1),
        ChipItem(chip, "miPrintMifareEncode", QStringLiteral("Koda mifare"), 2)};
    // One slot serves all three items: tag 0 reads the ID and encodes, 1 only reads the ID, 2 only
    // encodes.
    for (QAction *item : items)
        connect(item, &QAction::triggered, this,
                [this, item] { miPrintMifareReadIDEncodeClick(item->data().toInt()); });
    connect(ChipItem(chip, "miPrintMifareReadChip", QStringLiteral("Läs kort")), &QAction::triggered, this,
            &ChipCommandGroup::miPrintMifareReadChipClick);
    connect(ChipItem(chip, "miPrintMifareClearChip", QStringLiteral("Töm kort")), &QAction::triggered, this,
            &ChipCommandGroup::miPrintMifareClearChipClick);
    connect(ChipItem(chip, "miPrintMifareShowChipLayout", QStringLiteral("Visa chiplayout")),
            &QAction::triggered, this, &ChipCommandGroup::miPrintMifareShowChipLayoutClick);
    connect(chip, &QMenu::aboutToShow, this, &ChipCommandGroup::miPrintMifareClick);
}

void ChipCommandGroup::setMifareChoices(const QString &externalTypes, const QString &printers)
{
    // Kept for the settings dialogs: the external types for the external unit, the printers for a
    // print button's chip settings.
    m_mifareExternalTypes = externalTypes;
    m_mifarePrinters = printers;
}

QString ChipCommandGroup::cardColumnList()
{
    // While the database is closed, the dialogs are offered no card columns.
    if (!m_window.cards().isOpen())
        return {};
    database::DbConnection &c = *m_window.cards().connection();
    return m_window.cards().fields().GetFieldLabelList(
        database::CardColumnsOf(c.database().record(QStringLiteral("Data")), c.catalogue()));
}

void ChipCommandGroup::miMifareExternalClick()
{
    QString &settings = m_window.settings().workstation.mifareExternalSettings;
    // Edits the workstation's setting in place; when the dialog is cancelled, the buttons and the
    // stored setting stay as they were.
    if (!devices::EditMifareSettings(settings, m_mifareExternalTypes, cardColumnList()))
        return;
    // btMifare shows only while "Active" is true, and the separator shows while either btMag or
    // btMifare is visible.
    m_ui.btMifare->setVisible(IsPropTrue(QStringLiteral("Active"), settings));
    m_ui.btMagSep->setVisible(!m_ui.btMag->isHidden() || !m_ui.btMifare->isHidden());
    if (!m_window.cards().isOpen())
        return;
    // Written at once, in a batch of its own: no settings group holds it.
    database::SettingsStore store(*m_window.cards().connection());
    store.BeginSettingsBatch();
    store.SetSetting(QStringLiteral("Mifare external"), QStringLiteral("Settings"), settings);
    store.EndSettingsBatch();
}

bool ChipCommandGroup::EditButtonChipSettings(QString &settings)
{
    return devices::EditMifareSettings(settings, m_mifarePrinters, cardColumnList());
}

void ChipCommandGroup::pmMifareExternalPopup()
{
    const QString caption = MifareActionCaption(m_window.settings().workstation.mifareExternalSettings);
    QAction *action = m_ui.pmMifareExternal->findChild<QAction *>(QStringLiteral("miMifareExternalAction"));
    QAction *sep = m_ui.pmMifareExternal->findChild<QAction *>(QStringLiteral("miMifareExternalActionSep"));
    action->setText(caption);
    action->setVisible(!caption.isEmpty());
    sep->setVisible(!caption.isEmpty());
}

// The chip layout named by the layout on show; "" after telling the user.
// Asked of the shown layout's file (the bare name is no file to read); with
// none on show the print engine's last layout, perhaps another card's, is
// not asked either.
QString ChipCommandGroup::chipLayoutOfCurrentCard()
{
    const QString shown = printing::DisplayedLayoutState().DisplayedLayoutFile;
    const QString found =
        shown.isEmpty() ? QStringLiteral("Error: Failed to find layout %1.").arg(printing::DisplayedLayout())
                        : printing::FindChipLayoutFile(shown);
    // Both failures arrive as text starting "Error: "; mid(7) drops that seven-character prefix
    // before it is shown.
    if (found.startsWith(QLatin1String("Error: "))) {
        ShowInfo(found.mid(7));
        return {};
    }
    return found;
}

// The command's card, read before anything else of the command: a card
// that cannot be read is told as that alone (a card deleted meanwhile is
// told as gone and the list searched again), before its chip layout is
// looked up. Then its chip layout, "" after telling the user why there is
// none. The chip values come from the print engine's field table, filled
// from this card by the caller.
std::optional<database::RowBuffer> ChipCommandGroup::cardWithChipLayout(QString &chipLayout)
{
    std::optional<database::RowBuffer> card = m_window.cardForCommand();
    if (card)
        chipLayout = chipLayoutOfCurrentCard();
    return card;
}

// Writes a chip identifier into the column of the card the chip was read
// or encoded for (as read by the command, so that a change made meanwhile
// elsewhere is not overwritten); false when it could not be stored. The
// print button's command writes only an identifier that differs, and logs.
bool ChipCommandGroup::storeChipId(database::RowBuffer card, const QString &field, const QString &uid,
                                   bool logged)
{
    // Only on the print button path: a column that already holds the same identifier counts as
    // stored, with nothing written or logged.
    if (logged && card.hasField(field) && database::GetFieldText(field, card) == uid)
        return true;
    // Short-circuits, so a missing column or a failing edit, setValue or post each gives false.
    const bool ok = card.hasField(field) && card.edit() && card.setValue(field, uid) && card.post();
    if (logged)
        WriteLogIfEnabled(ok ? QStringLiteral("Skriv MifareID OK") : QStringLiteral("Skriv MifareID Fel"),
                          true);
    return ok;
}

void ChipCommandGroup::btMifareClick()
{
    const QString &settings = m_window.settings().workstation.mifareExternalSettings;
    const QString field = GetPropValue(QStringLiteral("MifareID"), settings);
    bool encode = ChipSettingsEncode(settings);
    // With neither a column to take the ID nor encoding on, there is nothing to do, so the
    // settings dialog opens instead.
    if (field.isEmpty() && !encode) {
        miMifareExternalClick();
        return;
    }
    // The card the chip is encoded from and whose row takes its number.
    const std::optional<database::RowBuffer> card = m_window.cardForCommand();
    if (!card)
        return;
    QString chipLayout;
    if (encode) {
        chipLayout = chipLayoutOfCurrentCard();
        // A missing layout turns encoding off after the user was told; the ID may still be read
        // and stored.
        encode = !chipLayout.isEmpty();
    }
    // Checked again because encoding may have just been dropped.
    if (field.isEmpty() && !encode)
        return;
    QString uid;
    // Connecting reads the chip's identifier into uid.
    if (!devices::ConnectExternalMifareUnit(uid, settings))
        return;
    if (encode) {
        printing::FillFieldTable(*card);
        QString values = devices::GetPrintDataValues();
        // The identifier just read replaces the MifareID value in the data written to the chip.
        values = SetPropValue(QStringLiteral("MifareID"), uid, values);
        devices::Chip_Write(
            values, chipLayout,
            !SameTextCI(GetPropValue(QStringLiteral("EncodeMethod"), settings), QStringLiteral("NoPreview")),
            false);
    }
    devices::DisconnectExternalMifareUnit();
    // The unit is disconnected before the ID is stored; an empty uid stores nothing and shows
    // nothing.
    if (!field.isEmpty() && !uid.isEmpty() && !storeChipId(*card, field, uid, false))
        ShowInfo(QStringLiteral("Misslyckades att spara MifareID."));
}

void ChipCommandGroup::miMifareExternalReadChipClick()
{
    const QString &settings = m_window.settings().workstation.mifareExternalSettings;
    QString chipLayout;
    const std::optional<database::RowBuffer> card = cardWithChipLayout(chipLayout);
    if (!card || chipLayout.isEmpty())
        return;
    printing::FillFieldTable(*card);
    SetSystemModalMessages(true);
    // With encoding off, the settings dialog opens instead, after the card and layout were already
    // looked up and the field table filled.
    if (!ChipSettingsEncode(settings)) {
        miMifareExternalClick();
        return;
    }
    QString uid;
    if (!devices::ConnectExternalMifareUnit(uid, settings))
        return;
    // The identifier read when connecting is not used by this command.
    devices::ReadChip(QString(), chipLayout);
    devices::DisconnectExternalMifareUnit();
}

void ChipCommandGroup::miMifareExternalClearChipClick()
{
    const QString &settings = m_window.settings().workstation.mifareExternalSettings;
    QString chipLayout;
    const std::optional<database::RowBuffer> card = cardWithChipLayout(chipLayout);
    if (!card || chipLayout.isEmpty())
        return;
    printing::FillFieldTable(*card);
    if (!ChipSettingsEncode(settings)) {
        miMifareExternalClick();
        return;
    }
    QString uid;
    if (!devices::ConnectExternalMifareUnit(uid, settings))
        return;
    devices::ClearChip(QString(), chipLayout, true, true);
    devices::DisconnectExternalMifareUnit();
}

void ChipCommandGroup::miMifareExternalShowChiplayoutClick()
{
    QString chipLayout;
    const std::optional<database::RowBuffer> card = cardWithChipLayout(chipLayout);
    if (!card || chipLayout.isEmpty())
        return;
    printing::FillFieldTable(*card);
    devices::ShowChipLayout(QString(), chipLayout, false);
}

void ChipCommandGroup::miPrintMifareClick()
{
    // A menu button below 0 is taken as button 0.
    const ButtonChip b = ButtonChipOf(qMax(0, m_print.printButtonForMenu()));
    const ChipMenuState state = PrintChipMenuFor(b.settings, devices::GetMifareEncoderKind(b.settings));
    QMenu *chip = m_ui.pmPrintCopy->findChild<QMenu *>(QStringLiteral("miPrintMifare"));
    const auto enable = [chip](const char *name, bool on) {
        chip->findChild<QAction *>(QLatin1String(name))->setEnabled(on);
    };
    enable("miPrintMifareReadIDEncode", state.readIdEncode);
    enable("miPrintMifareReadID", state.readId);
    enable("miPrintMifareEncode", state.encode);
    enable("miPrintMifareReadChip", state.stationCommands);
    enable("miPrintMifareClearChip", state.stationCommands);
    enable("miPrintMifareShowChipLayout", state.stationCommands);
}

void ChipCommandGroup::miPrintMifareReadIDEncodeClick(int tag)
{
    const ButtonChip b = ButtonChipOf(qMax(0, m_print.printButtonForMenu()));
    if (!b.fargo && !b.datacard)
        return;
    const QString field = GetPropValue(QStringLiteral("MifareID"), b.settings);
    bool encode = ChipSettingsEncode(b.settings);
    QString text;
    // Read-only case (tag 1, or tag 0 with encoding off) with no column to store into: the ID is
    // only shown, no card is read, and the card is released.
    if ((tag == 1 || (tag == 0 && !encode)) && field.isEmpty()) {
        if (b.fargo) {
            devices::GetFargoMifareID(text, b.printer, b.settings, QString());
            ShowInfo(text);
            devices::EjectFargoCard(QString());
        } else {
            devices::ReadAndEncodeDatacardChip(text, b.printer, b.settings, QString(), false, true);
            ShowInfo(text);
            devices::AbortDatacardJob();
        }
        return;
    }
    // The card the chip is encoded from and whose row takes its number:
    // one card for both, read before the printer takes a card.
    const std::optional<database::RowBuffer> card = m_window.cardForCommand();
    if (!card)
        return;
    QString chipLayout;
    // Only tags 0 and 2 encode, so tag 1 never looks up a layout.
    if ((tag == 0 || tag == 2) && encode) {
        chipLayout = chipLayoutOfCurrentCard();
        encode = !chipLayout.isEmpty();
    }
    // An encoding tag with no column and no usable layout returns here, before the printer takes a
    // card.
    if ((tag == 0 || tag == 2) && field.isEmpty() && !encode)
        return;
    printing::FillFieldTable(*card);
    const bool ok =
        b.fargo ? devices::GetFargoMifareID(text, b.printer, b.settings, chipLayout)
                : devices::ReadAndEncodeDatacardChip(text, b.printer, b.settings, chipLayout, false, true);
    // A failed device call shows its text with each TAB turned into a line break.
    if (!ok && !text.isEmpty())
        ShowInfo(QString(text).replace(QLatin1Char('\t'), QStringLiteral("\r\n")));
    // True whenever nothing was to be stored: the device failed, the tag was 2, or there is no
    // column. Only tags 0 and 1 write the ID, through storeChipId with logging.
    const bool stored =
        !ok || (tag != 0 && tag != 1) || field.isEmpty() || storeChipId(*card, field, text, true);
    // The card leaves the station before any message about storing is shown.
    ReleaseStationCard(b, QString());
    // An identifier that was read but not stored is lost: said, not only logged.
    if (!stored)
        ShowInfo(QStringLiteral("Misslyckades att spara MifareID."));
}

void ChipCommandGroup::miPrintMifareReadChipClick()
{
    printButtonChipStation(false);
}

void ChipCommandGroup::miPrintMifareClearChipClick()
{
    printButtonChipStation(true);
}

// "Läs kort" and "Töm kort" on a print button's chip station. The card
// leaves the station in every case, also when the reader could not be
// reached, so that no card is left inside the printer.
void ChipCommandGroup::printButtonChipStation(bool clear)
{
    const ButtonChip b = ButtonChipOf(qMax(0, m_print.printButtonForMenu()));
    if (!b.fargo && !b.datacard)
        return;
    QString chipLayout;
    const std::optional<database::RowBuffer> card = cardWithChipLayout(chipLayout);
    if (!card || chipLayout.isEmpty())
        return;
    printing::FillFieldTable(*card);
    SetSystemModalMessages(true);
    const bool encode = ChipSettingsEncode(b.settings);
    // A Fargo printer feeds the card to its chip station, while a Datacard printer reaches it
    // through GetDatacardMifareID; when this fails, the command ends here.
    const bool fed = b.fargo ? devices::FeedFargoCardToChipStation(b.printer, b.settings)
                             : devices::GetDatacardMifareID(b.printer, b.settings, false, false);
    if (!fed)
        return;
    const bool connected = devices::ConnectPrinterMifareReader(b.settings);
    // With the reader unreachable or encoding off nothing is read or cleared, but the reader and
    // the card are still released below.
    if (connected && encode) {
        devices::ReadPrinterChip(chipLayout);
        if (clear)
            devices::ClearChip(QString(), chipLayout, true, true);
    }
    devices::ReleasePrinterMifareReader();
    // Reading passes the printer to the Fargo eject and clearing passes ""; the Datacard abort
    // takes no printer.
    ReleaseStationCard(b, clear ? QString() : b.printer);
}

void ChipCommandGroup::miPrintMifareShowChipLayoutClick()
{
    // Shows the layout exactly as the external command does: from the card and the layout on show,
    // with no station involved.
    miMifareExternalShowChiplayoutClick();
}

// The reader's callback reaches this group and the window: the reader is
// closed with them.
ChipCommandGroup::~ChipCommandGroup()
{
    // Closed only when OpenReader got as far as opening it.
    if (m_readerOpened)
        devices::CloseReader();
}

void ChipCommandGroup::OpenReader()
{
    const ReaderSettings &r = m_window.settings().workstation.reader;
    // With no interface configured no reader is opened and the flag stays false.
    if (r.interfaceName.isEmpty())
        return;
    m_readerOpened = true;
    devices::OpenReader(r.interfaceName, r.comPort,
                        [this](const QString &text) { ReaderDataReceived(text); });
}

void ChipCommandGroup::ReaderDataReceived(const QString &reading)
{
    const ReaderSettings &r = m_window.settings().workstation.reader;
    // The raw reading is first shaped by the search format; a reading that is empty after that is
    // ignored.
    QString text = database::ApplyFieldFormat(r.searchFormat, reading);
    if (ReaderReadingIsEmpty(text))
        return;
    // With a search field, the reading locates a card, and writeField, when set, is stamped with
    // writeData for the current moment; without one, the reading goes to the open editor or the
    // selected card.
    if (!r.searchField.isEmpty()) {
        if (!m_window.cards().LocateCard(r.searchField, text)) {
            ShowInfo(QStringLiteral("Kunde inte hitta ") + r.searchField + QStringLiteral(" \"") + text +
                     QLatin1Char('"'));
            return;
        }
        // The located row is shown before anything is written to it.
        emit currentListRowToShow();
        if (r.writeField.isEmpty() || !m_window.cards().connection())
            return;
        database::RowBuffer card(*m_window.cards().connection());
        // The located card is read again by the main list's CardID, so the value goes onto the
        // stored row; any failure up to setValue ends silently.
        if (!database::OpenCardQuery(*m_window.cards().connection(),
                                     m_window.mainListRecord().value(QStringLiteral("CardID")).toLongLong(),
                                     card) ||
            card.isEmpty() || !card.edit() ||
            !card.setValue(r.writeField, ReaderWriteValue(r.writeData, QDateTime::currentDateTime())))
            return;
        if (!card.post()) {
            ShowMessageBoxFlags(database::LastDbErrorTold(*m_window.cards().connection()), MbIconWarning);
            return;
        }
        emit groupListOutdated();
        return;
    }
    // No search field and no write field: the reading is only shown.
    if (r.writeField.isEmpty()) {
        ShowInfo(text);
        return;
    }
    // Here writeData shapes the reading itself, while the search branch above builds the value
    // from writeData and the current time.
    text = database::ApplyFieldFormat(r.writeData, text);
    const QString notFound = QStringLiteral("Kunde inte hitta fältet %1 för att skriva värdet %2");
    // An open editor takes the value into its input; nothing is stored until the editor itself is
    // saved.
    if (TdlgEditCard *editor = OpenCardEditor()) {
        if (!editor->SetFieldInputText(r.writeField, text))
            ShowInfo(notFound.arg(r.writeField, text));
        return;
    }
    // A disabled btEdit means cards cannot be edited now, so the user is told and nothing is
    // written.
    if (!m_ui.btEdit->isEnabled()) {
        ShowInfo(QStringLiteral("Databasen är inte i läge för att skriva värdet %1 i fältet %2.")
                     .arg(text, r.writeField));
        return;
    }
    const QSqlRecord selected = m_window.GetSelectedCardDataSet();
    if (selected.isEmpty() || !m_window.cards().connection())
        return;
    // When the selected CardID differs from the main list's current one, the selection came from
    // the other list, which is then searched again.
    const bool fromPersonCards =
        selected.value(QStringLiteral("CardID")) != m_window.mainListRecord().value(QStringLiteral("CardID"));
    database::RowBuffer card(*m_window.cards().connection());
    if (!database::OpenCardQuery(*m_window.cards().connection(),
                                 selected.value(QStringLiteral("CardID")).toLongLong(), card) ||
        card.isEmpty())
        return;
    // A column missing from the card's row is told, with the same text as the editor's miss.
    if (!card.hasField(r.writeField)) {
        ShowInfo(notFound.arg(r.writeField, text));
        return;
    }
    if (!(card.edit() && card.setValue(r.writeField, text)))
        return;
    if (!card.post()) {
        ShowMessageBoxFlags(database::LastDbErrorTold(*m_window.cards().connection()), MbIconWarning);
        return;
    }
    // After the store: groups are marked outdated, the other list is searched again, an Edit event
    // is raised with the stored row, and the card is shown anew.
    emit groupListOutdated();
    m_print.requeryOtherList(fromPersonCards);
    const QSqlRecord record = RecordOfBuffer(card);
    m_window.RaiseCardEvent(CardEventEdit, &record);
    m_window.ShowCurrentCard();
}

} // namespace vantix::app
