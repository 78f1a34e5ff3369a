/*
 * Runs the card commands of the main window: it builds the list's popup menu with its status,
 * production-status and move-to-group submenus, and connects buttons, menu items, grid double
 * clicks and the two note fields to the methods below. New, edit and copy open the card editor
 * through EditCardRecord, with a context holding the current card id. After a save they reload the
 * list through btGetClick or RequeryKeepingPosition, raise a card event with the card's record,
 * and show the card. Status and group changes write one column through changeCurrentCard. Each
 * editing command first invalidates the list's group list, so that the group combo and move menu
 * are refilled before they are next used.
 */
#include "app/main_window/main_window.h"

#include "app/card_list/card_list_panel.h"
#include "app/card_view/card_view_ui.h"
#include "app/card_list/card_delete.h"
#include "app/card_editor/card_editor_context.h"
#include "app/card_editor/card_editor_dialog.h"
#include "app/commands/card_events.h"
#include "app/image_lists.h"
#include "database/tables/card_schema.h"
#include "database/cards/notes.h"
#include "database/cards/record_operations.h"
#include "database/windows/text_edit_dialog.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/messages/message_sink.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

// The commands that create, copy, change and delete cards from the main
// window, the status, production-status and group menus of the list, and
// the two note fields.
namespace vantix::app {

namespace {

// Read by CardIdOf; a record without this column counts as no card.
const QString kCardId = QStringLiteral("CardID");

// Runs a function on a double click of a widget.
class DoubleClickFilter : public QObject
{
public:
    // The filter's parent is the text edit whose viewport it watches, so it is destroyed along
    // with that widget.
    DoubleClickFilter(QObject *parent, std::function<void()> clicked)
        : QObject(parent)
        , m_clicked(std::move(clicked))
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Returning true consumes the double click, so the viewport does not also act on it (a
        // plain text edit would otherwise select a word).
        if (event->type() == QEvent::MouseButtonDblClick) {
            m_clicked();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_clicked;
};

// The object name lets connectCardCommands find the item in the menu again; the default image of
// -1 leaves the item without an icon.
QAction *MenuItem(QMenu *menu, const char *name, const QString &caption, int image = -1)
{
    QAction *item = menu->addAction(caption);
    item->setObjectName(QLatin1String(name));
    if (image >= 0)
        item->setIcon(ListImage(ImageList::Menu, image));
    return item;
}

// The submenu is parented to its menu and named, so that findChild can find "miMoveCard" from the
// window later.
QMenu *SubMenu(QMenu *parent, const char *name, const QString &caption)
{
    auto *menu = new QMenu(caption, parent);
    menu->setObjectName(QLatin1String(name));
    parent->addMenu(menu);
    return menu;
}

// Returns -1 when the column is absent or null, for instance for the empty record of an empty
// list; callers treat any negative id as "no card" and stop.
qint64 CardIdOf(const QSqlRecord &record)
{
    return record.indexOf(kCardId) >= 0 && !record.value(kCardId).isNull()
               ? record.value(kCardId).toLongLong()
               : -1;
}

} // namespace

// The menu's layout is relied on elsewhere: the status items carry their status code as data for
// miStatusClick, and the move submenu has "(Ingenting)" at index 0 and a separator at index 1,
// which pmListPopup skips and FillGroupList keeps when it replaces the groups.
void MainWindow::buildListMenu()
{
    QMenu *list = ui.pmList;
    MenuItem(list, "miPopupEdit", QStringLiteral("Ändra kort"), ImageEdit);
    MenuItem(list, "miPopupCopy", QStringLiteral("Kopiera kort"), ImageCopy);
    MenuItem(list, "miPopupDelete", QStringLiteral("Ta bort kort"), ImageDelete);
    list->addSeparator();
    QMenu *status = SubMenu(list, "miEditStatus", QStringLiteral("Ändra kortstatus"));
    const std::pair<const char *, int> statuses[] = {
        {"Ansökan", database::CardApplication}, {"Klart för utskrift", database::CardReadyToPrint},
        {"Aktivt", database::CardActive},       {"Avslag", database::CardRejected},
        {"Spärrat", database::CardBlocked},     {"Utskrivet", database::CardPrinted},
        {"Makulerat", database::CardCancelled}};
    for (const auto &[caption, code] : statuses) {
        // The icon comes from the status image list at the status's own code, and the code is kept
        // as the item's data.
        QAction *item = status->addAction(ListImage(ImageList::Status, code), QString::fromUtf8(caption));
        item->setData(code);
        // Printed is set by printing, never by hand.
        item->setVisible(code != database::CardPrinted);
    }
    QMenu *prod = SubMenu(list, "miEditProdStatus", QStringLiteral("Ändra produktionstatus"));
    const std::pair<const char *, int> prodStatuses[] = {
        {"Ej klart", database::ProdNotReady},   {"Klart för utskrift", database::ProdReadyToPrint},
        {"Utskrivet", database::ProdPrinted},   {"Levererat", database::ProdDelivered},
        {"Fakturerat", database::ProdInvoiced}, {"Spärrat", database::ProdBlocked},
        {"Makulerat", database::ProdCancelled}};
    for (const auto &[caption, code] : prodStatuses)
        prod->addAction(QString::fromUtf8(caption))->setData(code);
    // The production-status submenu, its separator and the move submenu all start hidden.
    prod->menuAction()->setVisible(false);
    QAction *moveSeparator = list->addSeparator();
    moveSeparator->setVisible(false);
    QMenu *move = SubMenu(list, "miMoveCard", QStringLiteral("Flytta kort"));
    QAction *nothing = move->addAction(QStringLiteral("(Ingenting)"));
    nothing->setObjectName(QStringLiteral("miMoveToNothing"));
    // An empty name, so choosing this item clears the card's Group, and pmListPopup checks it for
    // a card that has no group.
    nothing->setData(QString());
    nothing->setCheckable(true);
    move->addSeparator();
    move->menuAction()->setVisible(false);

    // Each submenu reports the chosen action, and the handlers write that action's data to the
    // current card.
    connect(status, &QMenu::triggered, this, &MainWindow::miStatusClick);
    connect(prod, &QMenu::triggered, this, &MainWindow::miProdStatusClick);
    connect(move, &QMenu::triggered, this, &MainWindow::miMoveToGroupClick);
    // Before each popup the group list is refreshed and the move item of the card's group is
    // checked.
    connect(list, &QMenu::aboutToShow, this, &MainWindow::pmListPopup);
}

void MainWindow::connectCardCommands()
{
    // Must run before the loop over pmList's actions, which finds the popup items by the names the
    // menu builder gives them.
    buildListMenu();
    // The button passes no action, so btNewClick follows the default action of the new menu.
    connect(ui.btNew, &QToolButton::clicked, this, [this] { btNewClick(nullptr); });
    for (QAction *item : {ui.miNewSelected, ui.miNewNew, ui.miNewSelectedMain, ui.miNewNewMain})
        connect(item, &QAction::triggered, this, [this, item] { btNewClick(item); });
    for (QAction *item : {ui.miNewDefaultLast, ui.miNewDefaultSelected, ui.miNewDefaultNew})
        connect(item, &QAction::triggered, this, [this, item] { UpdateNewButtonDefault(item); });
    connect(ui.btEdit, &QToolButton::clicked, this, &MainWindow::btEditClick);
    connect(ui.miEditCard, &QAction::triggered, this, &MainWindow::btEditClick);
    connect(ui.btCopy, &QToolButton::clicked, this, &MainWindow::btCopyClick);
    connect(ui.miCopyCard, &QAction::triggered, this, &MainWindow::btCopyClick);
    connect(ui.btDelete, &QToolButton::clicked, this, &MainWindow::btDeleteClick);
    connect(ui.miDeleteCard, &QAction::triggered, this, &MainWindow::btDeleteClick);
    for (QAction *item : ui.pmList->actions()) {
        if (item->objectName() == QLatin1String("miPopupEdit"))
            connect(item, &QAction::triggered, this, &MainWindow::btEditClick);
        else if (item->objectName() == QLatin1String("miPopupCopy"))
            connect(item, &QAction::triggered, this, &MainWindow::btCopyClick);
        else if (item->objectName() == QLatin1String("miPopupDelete"))
            connect(item, &QAction::triggered, this, &MainWindow::btDeleteClick);
    }
    for (QTableView *grid : {listUi().DBGrid1, listUi().DBGrid2})
        connect(grid, &QTableView::doubleClicked, this, &MainWindow::btEditClick);
    // Only the main grid gets the popup; the position comes in viewport coordinates, hence the
    // mapping through the viewport.
    listUi().DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(listUi().DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { ui.pmList->popup(listUi().DBGrid1->viewport()->mapToGlobal(at)); });

    connect(viewUi().btNotePerson, &QToolButton::clicked, this, &MainWindow::mAntPersDblClick);
    connect(viewUi().btNoteCard, &QToolButton::clicked, this, &MainWindow::mAntKortDblClick);
    // Mouse events of a plain text edit reach its viewport, not the edit itself, so the filter is
    // installed there.
    viewUi().mAntPers->viewport()->installEventFilter(
        new DoubleClickFilter(viewUi().mAntPers, [this] { mAntPersDblClick(); }));
    viewUi().mAntKort->viewport()->installEventFilter(
        new DoubleClickFilter(viewUi().mAntKort, [this] { mAntKortDblClick(); }));
}

// The "Standard" choice decides which item the button stands for; with
// "Senast använd" it is the item last used.
void MainWindow::UpdateNewButtonDefault(QAction *chosen)
{
    // Only these three items act as a radio group; a call with any other action leaves their
    // checks unchanged.
    const std::initializer_list<QAction *> standard{ui.miNewDefaultLast, ui.miNewDefaultSelected,
                                                    ui.miNewDefaultNew};
    if (chosen && std::find(standard.begin(), standard.end(), chosen) != standard.end())
        for (QAction *item : standard)
            item->setChecked(item == chosen);
    // In the "last used" mode a used item becomes the default, but only miNewSelected or miNewNew;
    // the two Main variants never do.
    if ((chosen == ui.miNewSelected || chosen == ui.miNewNew) && ui.miNewDefaultLast->isChecked())
        ui.pmNew->setDefaultAction(chosen);
    // The fixed modes always win over the item just used.
    if (ui.miNewDefaultSelected->isChecked())
        ui.pmNew->setDefaultAction(ui.miNewSelected);
    else if (ui.miNewDefaultNew->isChecked())
        ui.pmNew->setDefaultAction(ui.miNewNew);
    UpdateNewButtonDefault();
}

// Returns the main list's current record when it is the wanted card; otherwise it reads the card's
// row through a RowBuffer. For a negative id or a failed or empty read it falls back to the list's
// current record, so callers always get a record to pass with the event.
QSqlRecord MainWindow::cardRecord(qint64 cardId)
{
    const QSqlRecord listed = mainListRecord();
    if (cardId >= 0 && CardIdOf(listed) == cardId)
        return listed;
    database::RowBuffer buffer(*m_cards.connection());
    if (cardId < 0 || !buffer.open(cardId) || buffer.isEmpty())
        return listed;
    return RecordOfBuffer(buffer);
}

void MainWindow::btNewClick(QAction *from)
{
    if (!m_cards.isOpen())
        return;
    // Without a chosen item, only a default of miNewNew makes a card with a new person; any other
    // default, or none, is for the selected person.
    bool forSelectedPerson = ui.pmNew->defaultAction() != ui.miNewNew;
    if (from) {
        forSelectedPerson = from == ui.miNewSelected || from == ui.miNewSelectedMain;
        UpdateNewButtonDefault(from);
    }
    CardEditorContext context = CardEditorContextOf(*this);
    // The main list's current card, or -1 when the list is empty.
    context.currentCardId = CardIdOf(mainListRecord());
    // False when the editor was cancelled or did not save; then nothing is reloaded and no event
    // is raised.
    if (!EditCardRecord(CardEditMode::New, nullptr, forSelectedPerson, context))
        return;
    m_cardList->invalidateGroupList();
    // Read before btGetClick, which consumes the card to select and resets it to -1.
    const qint64 saved = CardToSelect();
    // The new card is looked for among the list's cards and shown.
    btGetClick();
    const QSqlRecord record = cardRecord(saved);
    RaiseCardEvent(CardEventNewPerson, &record);
    ShowCurrentCard();
}

void MainWindow::btEditClick()
{
    // The disabled edit button also blocks the grid double click and popup item that lead here.
    if (!ui.btEdit->isEnabled() || !m_cards.isOpen())
        return;
    const QSqlRecord selected = GetSelectedCardDataSet();
    const qint64 cardId = CardIdOf(selected);
    if (cardId < 0)
        return;
    CardEditorContext context = CardEditorContextOf(*this);
    context.currentCardId = cardId;
    if (!EditCardRecord(CardEditMode::Edit, nullptr, false, context))
        return;
    m_cardList->invalidateGroupList();
    // When the editor reopened the list, rows may have moved, so the card is looked for by id;
    // otherwise a requery keeps the row position.
    if (EditorReloadedList()) {
        CardToSelect() = cardId;
        btGetClick();
    } else {
        m_cardList->RequeryKeepingPosition();
    }
    // Taken after the reload so that the event carries the saved values.
    const QSqlRecord record = cardRecord(cardId);
    RaiseCardEvent(CardEventEdit, &record);
    ShowCurrentCard();
}

void MainWindow::btCopyClick()
{
    if (!m_cards.isOpen())
        return;
    const QSqlRecord selected = GetSelectedCardDataSet();
    const qint64 cardId = CardIdOf(selected);
    if (cardId < 0)
        return;
    CardEditorContext context = CardEditorContextOf(*this);
    context.currentCardId = cardId;
    if (!EditCardRecord(CardEditMode::Copy, nullptr, false, context))
        return;
    m_cardList->invalidateGroupList();
    // As for a new card, the card to select must be read before btGetClick resets it.
    const qint64 saved = CardToSelect();
    btGetClick();
    const QSqlRecord record = cardRecord(saved);
    RaiseCardEvent(CardEventNewCard, &record);
    ShowCurrentCard();
}

// The event goes first, outside the delete, so that export gets the card's
// last values; the card, and the person's pictures and note when it was the
// person's last card, then go together or not at all.
void MainWindow::btDeleteClick()
{
    if (!m_cards.isOpen())
        return;
    if (ShowMessageBox(
            TranslateText(QStringLiteral("Are you sure you want to delete this record?"),
                          QStringLiteral("Är du säker på att du vill ta bort den markerade posten?")),
            MbIconQuestion, MbYesNo) != IdYes)
        return;
    // The group list is invalidated even when no card turns out to be selected.
    m_cardList->invalidateGroupList();
    const QSqlRecord record = GetSelectedCardDataSet();
    const qint64 cardId = CardIdOf(record);
    if (cardId < 0)
        return;
    // -1 when the card has no person; the value is passed on to DeleteCardRecord.
    const qint64 personId = record.value(QStringLiteral("PersonID")).isNull()
                                ? -1
                                : record.value(QStringLiteral("PersonID")).toLongLong();
    RaiseCardEvent(CardEventDeleteCard, &record);
    const CardDeleteResult result = DeleteCardRecord(*m_cards.connection(), cardId, personId);
    if (!result.ok)
        ShowMessageBoxFlags(result.error, MbIconError);
    btGetClick();
}

// Writes one column of the main list's current card, read afresh through a RowBuffer. Strings are
// compared as text and other values as integers, and a null stored value always counts as
// different. For example, a Status of 3 and a chosen code 3 give "same": nothing is written, no
// event is raised, and the result is false. The result is true only after the post succeeded, the
// edit event was raised and the list was requeried at its position.
bool MainWindow::changeCurrentCard(const QString &column, const QVariant &value)
{
    const qint64 cardId = CardIdOf(mainListRecord());
    if (cardId < 0 || !m_cards.isOpen())
        return false;
    database::RowBuffer buffer(*m_cards.connection());
    if (!buffer.open(cardId) || buffer.isEmpty() || !buffer.hasField(column))
        return false;
    const QVariant current = buffer.value(column);
    const bool same = value.typeId() == QMetaType::QString
                          ? current.toString() == value.toString()
                          : !current.isNull() && current.toInt() == value.toInt();
    if (same)
        return false;
    // A change that cannot be stored is dropped without a word.
    if (!buffer.edit() || !buffer.setValue(column, value) || !buffer.post()) {
        // Drops whatever part of the edit was made before the failing step.
        buffer.cancel();
        return false;
    }
    const QSqlRecord record = RecordOfBuffer(buffer);
    RaiseCardEvent(CardEventEdit, &record);
    m_cardList->RequeryKeepingPosition();
    return true;
}

void MainWindow::miStatusClick(QAction *item)
{
    // The data is the status code set when the menu was built; separators and entries without data
    // do nothing.
    if (item && item->data().isValid())
        changeCurrentCard(QStringLiteral("Status"), item->data().toInt());
}

void MainWindow::miProdStatusClick(QAction *item)
{
    if (item && item->data().isValid())
        changeCurrentCard(QStringLiteral("ProdStatus"), item->data().toInt());
}

// The archive item stores the archive group's plain name.
void MainWindow::miMoveToGroupClick(QAction *item)
{
    // The "(Ingenting)" item's empty string is still valid data, so it clears the Group column.
    if (item && item->data().isValid())
        changeCurrentCard(QStringLiteral("Group"), item->data().toString());
}

void MainWindow::pmListPopup()
{
    // The group list is filled lazily, only when a command has invalidated it.
    if (!m_cardList->groupListFilled())
        m_cardList->FillGroupList();
    QMenu *move = findChild<QMenu *>(QStringLiteral("miMoveCard"));
    if (!move)
        return;
    const QString group = mainListRecord().value(QStringLiteral("Group")).toString();
    const QList<QAction *> items = move->actions();
    // Index 1 is the separator after "(Ingenting)". A card with an empty group checks
    // "(Ingenting)", whose data is an empty string.
    for (int i = 0; i < items.size(); ++i)
        if (i != 1)
            items[i]->setChecked(items[i]->data().toString() == group);
}

void MainWindow::updateNotesTabImage()
{
    const bool written = !viewUi().mAntPers->toPlainText().isEmpty() || !viewUi().mAntKort->toPlainText().isEmpty();
    // One Info image marks that either note has text and another that both are empty.
    viewUi().pcInfo->setTabIcon(viewUi().pcInfo->indexOf(viewUi().tsAnt), ListImage(ImageList::Info, written ? 2 : 3));
}

// Notes are stored at once under the person's-cards list's current card; an
// unchanged text stores nothing.
void MainWindow::mAntPersDblClick()
{
    if (!ui.btEdit->isEnabled() || !m_cards.isOpen())
        return;
    // The note belongs to the person of the person's-cards grid's current row, not the main list's
    // row.
    const int row = personCardRow();
    QSqlQueryModel &cards = m_cards.personCards();
    if (row < 0 || row >= cards.rowCount())
        return;
    const QVariant person = cards.record(row).value(QStringLiteral("PersonID"));
    // A row without a person has no person note to edit.
    if (person.isNull())
        return;
    QString result;
    database::EditText(
        viewUi().mAntPers->toPlainText(),
        TranslateText(QStringLiteral("Edit person notes"), QStringLiteral("Ändra personens anteckningar")),
        result);
    if (result == viewUi().mAntPers->toPlainText())
        return;
    // The shown text changes only after the database write succeeded, so a failed store leaves the
    // old text.
    if (!database::SetPersonNote(*m_cards.connection(), person.toLongLong(), result)) {
        ShowMessageBoxFlags(database::LastDbError(), MbIconError);
        return;
    }
    viewUi().mAntPers->setPlainText(result);
    updateNotesTabImage();
}

void MainWindow::mAntKortDblClick()
{
    if (!ui.btEdit->isEnabled() || !m_cards.isOpen())
        return;
    const int row = personCardRow();
    QSqlQueryModel &cards = m_cards.personCards();
    if (row < 0 || row >= cards.rowCount())
        return;
    // Keyed by the card of the person's-cards row, which may differ from the main list's current
    // card.
    const qint64 cardId = CardIdOf(cards.record(row));
    if (cardId < 0)
        return;
    QString result;
    database::EditText(
        viewUi().mAntKort->toPlainText(),
        TranslateText(QStringLiteral("Edit card notes"), QStringLiteral("Ändra kortets anteckningar")),
        result);
    if (result == viewUi().mAntKort->toPlainText())
        return;
    // As with the person note, the field is updated only once the store has succeeded.
    if (!database::SetCardNote(*m_cards.connection(), cardId, result)) {
        ShowMessageBoxFlags(database::LastDbError(), MbIconError);
        return;
    }
    viewUi().mAntKort->setPlainText(result);
    updateNotesTabImage();
}

} // namespace vantix::app
