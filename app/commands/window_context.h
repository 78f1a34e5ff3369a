#pragma once

#include "database/cards/record_operations.h"

#include <QSqlRecord>
#include <QString>

#include <optional>

class QObject;
class QWidget;

namespace vantix::database {
class CardDatabase;
}
namespace vantix::layout {
class Graphic;
}

// What the main window's command groups need of the window: the open card
// database, the settings, the selected record and a few shared steps. The
// main window implements it; the groups never see the window itself.
namespace vantix::app {

struct MainSettings;

class WindowContext
{
public:
    virtual ~WindowContext() = default;

    // The parent of the commands' dialogs.
    virtual QWidget *dialogParent() = 0;
    virtual database::CardDatabase &cards() = 0;
    virtual MainSettings &settings() = 0;
    virtual const QString &projectPath() const = 0;

    // -- The one gate of every command that works on the card database or
    // on a card's data (command_gate.cpp). A command asks here first and
    // stops when it gets nothing; whatever stopped it has been told.
    // The open database, ready for the command; null when none is open or
    // its server connection is gone (told, with the way back).
    database::CardDatabase *readyCards();
    // Which card a command works on: the selected one (GetSelectedCardDataSet's
    // rule) or the main list's current row.
    enum class CommandCard { Selected, MainList };
    // The card, read afresh after readyCards(): a command prints, encodes
    // or changes the card as it is stored, never what a list or the print
    // engine still holds from another card. Nothing, without a word, when
    // no card is listed; nothing, after "Kortet kunde inte läsas." and the
    // reason, when its row cannot be read or is gone (another workstation
    // deleted it: the list is then searched again).
    std::optional<database::RowBuffer> cardForCommand(CommandCard which = CommandCard::Selected);

    // The rows below are as the lists hold them (positions, ids, events); a
    // command takes a card's data from cardForCommand.
    // The main list's current row; empty when the list has none.
    virtual QSqlRecord mainListRecord() = 0;
    // The record the card commands act on: the main list's current row, or
    // the person's-cards row when that grid has the focus and shows another
    // card. Empty when there is none.
    virtual QSqlRecord GetSelectedCardDataSet() = 0;
    // The person's-cards grid's current row (0 when it has none).
    virtual int personCardRow() const = 0;

    // The list searched again with the search panel as it stands.
    virtual void btGetClick() = 0;
    // Nothing of the list shown stays on show or in a command's reach: the
    // user changed, and the next search may be refused.
    virtual void LetGoOfShownCards() = 0;
    // The card view and the commands' states for the current card.
    virtual void ShowCurrentCard() = 0;
    // Logs the event and hands the record to the event export; true when
    // logged and exported without error (see MainWindow::RaiseCardEvent).
    virtual bool RaiseCardEvent(int code, const QSqlRecord *dataset = nullptr, bool manual = false,
                                const layout::Graphic *signature = nullptr,
                                const layout::Graphic *photo = nullptr) = 0;
    // A command created after the window was built takes its rights.
    virtual bool RegisterCommandItem(QObject *item, const QString &ruleName = {}) = 0;
    // Writes one group of settings (MainSettings' groups); false when told.
    virtual bool SaveSettingsGroup(int group) = 0;

protected:
    WindowContext() = default;
    WindowContext(const WindowContext &) = default;
    WindowContext &operator=(const WindowContext &) = default;
};

} // namespace vantix::app
