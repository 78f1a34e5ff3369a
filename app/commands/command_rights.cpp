/*
 * Holds the main window's table of command rules and applies them to menu items and tool buttons.
 * Each rule ties an object name to a right, and may also require cards to be listed, the item to
 * be visible, or an exchange entry to be offered. CommandRightsTable keeps the registered items
 * with pointers into that static table and remembers the last CommandState. It sets each item's
 * enabled flag through CommandEnabled. Items added before the first apply wait for it; items added
 * later, or re-added under another rule, take their state at once.
 */
#include "app/commands/command_rights.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace vantix::app {

namespace {

// Named so that a rule's third argument reads as "needs cards" rather than a bare true.
constexpr bool kCards = true;

// With the defaults, a rule needs only its right; entry names the exchange service that the
// command also needs to be offered.
CommandRule Rule(const char *item, const char *right, bool needsCards = false, bool needsVisible = false,
                 std::optional<ExchangeEntry> entry = std::nullopt)
{
    return {item, right, needsCards, needsVisible, entry};
}

} // namespace

const std::vector<CommandRule> &MainWindowCommandRules()
{
    using E = ExchangeEntry;
    // Built once, on the first call, and kept for the program's run, so the CommandRule pointers
    // that FindCommandRule returns and the table entries hold stay valid. Several items share one
    // right; for example, miUsers and miRights both ask for "Användare".
    static const std::vector<CommandRule> rules{
        // Menu items by right alone.
        Rule("miCommonSettings", "Inställningar"),
        // The print buttons' settings have a right of their own, as replacing has.
        Rule("miPrinterSettings", "Utskriftsinställningar"),
        Rule("miImageSettings", "Foto & signatur"),
        Rule("miUsers", "Användare"),
        Rule("miRights", "Användare"),
        Rule("miReader", "Läsare"),
        Rule("miCoder", "Magnetkodning"),
        Rule("miMifareExternal", "Mifare"),
        Rule("miDataFields", "Datafält"),
        Rule("miDataFieldsClient", "Datafält"),
        Rule("miDataFieldsPermit", "Datafält"),
        Rule("miImportApplications", "Importera ansökningar inställningar", false, false, E::ApplicationImport),
        Rule("miDataBase", "Databas", false, false, E::ConnectionChooser),
        Rule("miPackDB", "Packa & reparera"),
        Rule("miLayoutEditor", "Layouteditor"),
        Rule("miEditLayout", "Layouteditor"),
        Rule("btEditLayout", "Layouteditor"),
        Rule("miReports", "Rapporteditor", false, false, E::Reports),
        Rule("miReportManager", "Rapporteditor", false, false, E::ReportEditor),
        Rule("miExportImages", "Exportera bild"),
        Rule("miEventExportSettings", "Exportfiler", false, false, E::EventExport),
        Rule("miViewLog", "Visa logg", false, false, E::EventLog),
        Rule("miImportData", "Importera data", false, false, E::ImportWizard),
        Rule("miSynchronizePersons", "Synkronisera personer"),
        Rule("miReplace", "Ersätt"),
        Rule("miOnlineUpdate", "Uppdatera online", false, false, E::OnlineUpdate),
        Rule("miExportDB", "Exportera databas", false, true),
        Rule("miDeleteCardDoubles", "Ta bort kortdubletter"),
        // Tool buttons, and the menu items that follow them.
        Rule("btImport", "Importera ansökningar", false, false, E::ApplicationImport),
        Rule("btNew", "Nytt, ändra kort"),
        Rule("miNewSelectedMain", "Nytt, ändra kort"),
        Rule("miNewNewMain", "Nytt, ändra kort"),
        Rule("miNewSelected", "Nytt, ändra kort"),
        Rule("miNewNew", "Nytt, ändra kort"),
        Rule("btEdit", "Nytt, ändra kort", kCards),
        Rule("miEditCard", "Nytt, ändra kort", kCards),
        Rule("miPopupEdit", "Nytt, ändra kort", kCards),
        Rule("miEditStatus", "Nytt, ändra kort", kCards),
        Rule("miEditProdStatus", "Nytt, ändra kort", kCards),
        Rule("miMoveCard", "Nytt, ändra kort", kCards),
        Rule("btNotePerson", "Nytt, ändra kort", kCards),
        Rule("btNoteCard", "Nytt, ändra kort", kCards),
        Rule("btCopy", "Nytt, ändra kort", kCards),
        Rule("miCopyCard", "Nytt, ändra kort", kCards),
        Rule("miPopupCopy", "Nytt, ändra kort", kCards),
        Rule("btDelete", "Ta bort kort", kCards),
        Rule("miDeleteCard", "Ta bort kort", kCards),
        Rule("miPopupDelete", "Ta bort kort", kCards),
        Rule("btPrint", "Skriva ut kort", kCards),
        Rule("btMag", "Koda kort", kCards),
        Rule("miMagEncode", "Koda kort", kCards),
        Rule("btEx", "Exportknapp", kCards, false, E::EventExport),
        Rule("btAdjustImage", "Nytt, ändra kort", kCards),
        Rule("btSaveImage", "Exportera bild", kCards),
        // Printing, chip and picture commands.
        Rule("btPreview", "Skriva ut kort", kCards),
        Rule("miPrintCardCopy", "Skriva ut kort", kCards),
        Rule("miPrintCardOnly", "Skriva ut kort", kCards),
        Rule("miPrintCopyOnly", "Skriva ut kort", kCards),
        Rule("miPrintCard", "Skriva ut kort", kCards),
        Rule("miPrintPreviewEx", "Skriva ut kort", kCards),
        Rule("miPrint", "Skriva ut kort", kCards),
        Rule("miPreview", "Skriva ut kort", kCards),
        Rule("miPrintPreview", "Skriva ut kort", kCards),
        Rule("miPrintAll", "Skriva ut kort", kCards, false, E::PrintAll),
        Rule("miPrintAllReadyForPrint", "Skriva ut kort", false, false, E::PrintAll),
        Rule("miPrintSettings", "Utskriftsinställningar"),
        Rule("miPrintMifare", "Mifare", kCards),
        Rule("btMifare", "Mifare", kCards),
        Rule("miMifareExternalReadChip", "Mifare"),
        Rule("miMifareExternalClearChip", "Mifare"),
        Rule("miMifareExternalShowChiplayout", "Mifare", kCards),
        Rule("miMifareExternalSettings", "Mifare"),
        Rule("miAdjustPhoto", "Nytt, ändra kort", kCards),
        Rule("miAdjustSignature", "Nytt, ändra kort", kCards),
        Rule("miDeletePhoto", "Nytt, ändra kort", kCards),
        Rule("miDeleteSignature", "Nytt, ändra kort", kCards),
        Rule("miExportPhoto", "Exportera bild", kCards),
        Rule("miExportSignature", "Exportera bild", kCards),
        Rule("miSaveImageSettings", "Exportera bild"),
    };
    return rules;
}

// Each of these rights appears among the rules above; for example, "Mifare" guards the chip
// commands and "Koda kort" guards btMag and miMagEncode.
const std::vector<const char *> &AdministratorOnlyRights()
{
    static const std::vector<const char *> rights{
        "Foto & signatur", "Läsare",      "Magnetkodning", "Mifare",      "Importera ansökningar inställningar",
        "Exportera bild",  "Exportfiler", "Koda kort",     "Exportknapp",
    };
    return rights;
}

// A linear search by object name: the first rule with that name wins, and nullptr means the name
// has no rule.
const CommandRule *FindCommandRule(const QString &itemName)
{
    for (const CommandRule &rule : MainWindowCommandRules())
        if (itemName == QLatin1String(rule.item))
            return &rule;
    return nullptr;
}

// The checks run in order and any failing one disables the item: a needsVisible rule on a hidden
// item, a needsCards rule with no cards listed, an entry the exchange does not offer, and then the
// right itself. A CommandState without a hasRight function disables everything. For example,
// btEdit stays disabled while cardsListed is false, even for a user holding "Nytt, ändra kort".
bool CommandEnabled(const CommandRule &rule, const CommandState &state, bool itemVisible)
{
    if (rule.needsVisible && !itemVisible)
        return false;
    if (rule.needsCards && !state.cardsListed)
        return false;
    if (rule.entry && !Exchange().Offers(*rule.entry))
        return false;
    return state.hasRight && state.hasRight(QString::fromUtf8(rule.right));
}

// A null item, or a name with no rule, is refused with false and nothing is registered.
bool CommandRightsTable::add(QObject *item, const QString &ruleName)
{
    if (!item)
        return false;
    const CommandRule *rule = FindCommandRule(ruleName.isEmpty() ? item->objectName() : ruleName);
    if (!rule)
        return false;
    // An item that is already registered keeps its slot and only its rule is replaced, so one item
    // never has two entries that could set it differently.
    for (Entry &entry : m_entries)
        if (entry.item == item) {
            entry.rule = rule;
            applyTo(entry);
            return true;
        }
    // When apply has not run yet, applyTo leaves the new item as it is.
    m_entries.push_back({item, rule});
    applyTo(m_entries.back());
    return true;
}

void CommandRightsTable::apply(const CommandState &state)
{
    // Stored first, so that items added after this call are judged by the same state.
    m_state = state;
    // A QPointer becomes null once its item is destroyed; dropping those entries keeps deleted
    // widgets from piling up in the table.
    std::erase_if(m_entries, [](const Entry &entry) { return entry.item.isNull(); });
    for (const Entry &entry : m_entries)
        applyTo(entry);
}

void CommandRightsTable::applyTo(const Entry &entry) const
{
    // Before the first apply there is no state to judge by, so the items keep their own enabled
    // flag.
    if (!m_state || entry.item.isNull())
        return;
    QObject *item = entry.item.data();
    // A sub-menu is enabled through the item that opens it.
    if (auto *menu = qobject_cast<QMenu *>(item)) {
        // Visibility is read from the menu's action, not from the menu widget, which stays hidden
        // until it is opened.
        QAction *action = menu->menuAction();
        action->setEnabled(CommandEnabled(*entry.rule, *m_state, action->isVisible()));
    } else if (auto *action = qobject_cast<QAction *>(item)) {
        action->setEnabled(CommandEnabled(*entry.rule, *m_state, action->isVisible()));
    } else if (auto *widget = qobject_cast<QWidget *>(item)) {
        // isHidden reflects only the widget's own hide, whereas isVisible is false whenever an
        // ancestor is not shown, for example before the window first appears.
        widget->setEnabled(CommandEnabled(*entry.rule, *m_state, !widget->isHidden()));
    }
}

} // namespace vantix::app
