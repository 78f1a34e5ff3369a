/*
 * Builds the card list's context menu and connects the main window's card commands to handlers
 * that change cards. The commands are new, edit, copy, delete, status, production status, moving
 * to a group, and the two notes. A command gets its card through WindowContext, runs the card
 * editor or a database change, then marks the group list outdated and refreshes the list through
 * btGetClick or a requery. It then raises a card event with the card's record and shows the
 * current card. cardRecord prefers the main list's record when it is the same card and otherwise
 * reads the row.
 */
#include "app/commands/card_command_group.h"

#include "app/card_editor/card_editor_context.h"
#include "app/card_editor/card_editor_dialog.h"
#include "app/card_list/card_delete.h"
#include "app/card_list/card_list_panel.h"
#include "app/card_view/card_view_panel.h"
#include "app/commands/card_events.h"
#include "app/commands/window_context.h"
#include "app/frame_widgets.h"
#include "app/image_lists.h"
#include "app/main_window/main_window_ui.h"
#include "database/card_database.h"
#include "database/cards/notes.h"
#include "database/cards/record_operations.h"
#include "database/tables/card_schema.h"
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

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <optional>

namespace vantix::app {

namespace {

const QString kCardId = QStringLiteral("CardID");

// An image of -1 (the default) leaves the item without an icon.
QAction *MenuItem(QMenu *menu, const char *name, const QString &caption, int image = -1)
{
    QAction *item = menu->addAction(caption);
    item->setObjectName(QLatin1String(name));
    if (image >= 0)
        item->setIcon(ListImage(ImageList::Menu, image));
    return item;
}

QMenu *SubMenu(QMenu *parent, const char *name, const QString &caption)
{
    auto *menu = new QMenu(caption, parent);
    menu->setObjectName(QLatin1String(name));
    parent->addMenu(menu);
    return menu;
}

// Returns -1 when the record has no CardID column or the value is null, which callers treat as no
// card.
qint64 CardIdOf(const QSqlRecord &record)
{
    return record.indexOf(kCardId) >= 0 && !record.value(kCardId).isNull()
               ? record.value(kCardId).toLongLong()
               : -1;
}

// Opens the note's editor on the memo's text and stores a changed text.
// A text that could not be stored is not lost: the reason is shown and
// the editor opens again on what was typed, so that OK tries again and
// Cancel gives it up. True when a text was stored.
bool EditAndStoreNote(database::DbConnection &connection, QPlainTextEdit *memo, const QString &caption,
                      const std::function<bool(const QString &)> &store)
{
    // text carries what was typed from one round to the next, so after a failed store the editor
    // reopens on the typed text, not on the memo's.
    QString text = memo->toPlainText();
    while (database::EditTextWithOptions(caption, text, QString())) {
        // OK with the text unchanged stores nothing and reports false, same as Cancel.
        if (text == memo->toPlainText())
            return false;
        if (store(text)) {
            memo->setPlainText(text);
            return true;
        }
        ShowMessageBoxFlags(TranslateText(QStringLiteral("The note could not be stored."),
                                          QStringLiteral("Anteckningen kunde inte sparas.")) +
                                QStringLiteral("\r\n") + database::LastDbErrorReason(connection),
                            MbIconWarning);
    }
    return false;
}

} // namespace

CardCommandGroup::CardCommandGroup(WindowContext &window, const MainWindowUi &ui, const CardListPanel &list,
                                   const CardViewPanel &view, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_ui(ui)
    , m_list(list)
    , m_view(view)
{
    connectCardCommands();
}

void CardCommandGroup::buildListMenu()
{
    // Item order matters elsewhere: the popup items are found by object name in
    // connectCardCommands, and in the move menu, index 0 is "(Ingenting)" and index 1 is the
    // separator that pmListPopup skips.
    QMenu *list = m_ui.pmList;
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
        // Each status's icon is the Status list image at the status code, and the code is the
        // item's data that miStatusClick stores.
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
    // The production status menu, the separator before the move menu and the move menu all start
    // hidden.
    prod->menuAction()->setVisible(false);
    QAction *moveSeparator = list->addSeparator();
    moveSeparator->setVisible(false);
    QMenu *move = SubMenu(list, "miMoveCard", QStringLiteral("Flytta kort"));
    QAction *nothing = move->addAction(QStringLiteral("(Ingenting)"));
    nothing->setObjectName(QStringLiteral("miMoveToNothing"));
    // An empty string is still valid QVariant data, so choosing "(Ingenting)" stores an empty
    // group.
    nothing->setData(QString());
    nothing->setCheckable(true);
    move->addSeparator();
    move->menuAction()->setVisible(false);

    connect(status, &QMenu::triggered, this, &CardCommandGroup::miStatusClick);
    connect(prod, &QMenu::triggered, this, &CardCommandGroup::miProdStatusClick);
    connect(move, &QMenu::triggered, this, &CardCommandGroup::miMoveToGroupClick);
    connect(list, &QMenu::aboutToShow, this, &CardCommandGroup::pmListPopup);
}

void CardCommandGroup::connectCardCommands()
{
    // The menu must be built first, because the loop below connects the popup items it creates.
    buildListMenu();
    // A click on the button itself passes no item, so btNewClick follows the drop-down's default.
    connect(m_ui.btNew, &QToolButton::clicked, this, [this] { btNewClick(nullptr); });
    for (QAction *item : {m_ui.miNewSelected, m_ui.miNewNew, m_ui.miNewSelectedMain, m_ui.miNewNewMain})
        connect(item, &QAction::triggered, this, [this, item] { btNewClick(item); });
    for (QAction *item : {m_ui.miNewDefaultLast, m_ui.miNewDefaultSelected, m_ui.miNewDefaultNew})
        connect(item, &QAction::triggered, this, [this, item] { UpdateNewButtonDefault(item); });
    connect(m_ui.btEdit, &QToolButton::clicked, this, &CardCommandGroup::btEditClick);
    connect(m_ui.miEditCard, &QAction::triggered, this, &CardCommandGroup::btEditClick);
    connect(m_ui.btCopy, &QToolButton::clicked, this, &CardCommandGroup::btCopyClick);
    connect(m_ui.miCopyCard, &QAction::triggered, this, &CardCommandGroup::btCopyClick);
    connect(m_ui.btDelete, &QToolButton::clicked, this, &CardCommandGroup::btDeleteClick);
    connect(m_ui.miDeleteCard, &QAction::triggered, this, &CardCommandGroup::btDeleteClick);
    for (QAction *item : m_ui.pmList->actions()) {
        if (item->objectName() == QLatin1String("miPopupEdit"))
            connect(item, &QAction::triggered, this, &CardCommandGroup::btEditClick);
        else if (item->objectName() == QLatin1String("miPopupCopy"))
            connect(item, &QAction::triggered, this, &CardCommandGroup::btCopyClick);
        else if (item->objectName() == QLatin1String("miPopupDelete"))
            connect(item, &QAction::triggered, this, &CardCommandGroup::btDeleteClick);
    }
    // Both grids open the editor on double-click, but only DBGrid1 gets the context menu.
    for (QTableView *grid : {m_list.ui().DBGrid1, m_list.ui().DBGrid2})
        connect(grid, &QTableView::doubleClicked, this, &CardCommandGroup::btEditClick);
    m_list.ui().DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list.ui().DBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        m_ui.pmList->popup(m_list.ui().DBGrid1->viewport()->mapToGlobal(at));
    });

    connect(m_view.ui().btNotePerson, &QToolButton::clicked, this, &CardCommandGroup::mAntPersDblClick);
    connect(m_view.ui().btNoteCard, &QToolButton::clicked, this, &CardCommandGroup::mAntKortDblClick);
    // The filters are parented to the memos and watch the viewports, where mouse double-clicks
    // arrive.
    m_view.ui().mAntPers->viewport()->installEventFilter(
        new DoubleClickFilter(m_view.ui().mAntPers, [this] { mAntPersDblClick(); }));
    m_view.ui().mAntKort->viewport()->installEventFilter(
        new DoubleClickFilter(m_view.ui().mAntKort, [this] { mAntKortDblClick(); }));
}

// The "Standard" choice decides which item the button stands for; with
// "Senast använd" it is the item last used.
void CardCommandGroup::UpdateNewButtonDefault(QAction *chosen)
{
    const std::initializer_list<QAction *> standard{m_ui.miNewDefaultLast, m_ui.miNewDefaultSelected,
                                                    m_ui.miNewDefaultNew};
    // Only the three "Standard" items are made mutually exclusive; any other item leaves their
    // check marks alone.
    if (chosen && std::find(standard.begin(), standard.end(), chosen) != standard.end())
        for (QAction *item : standard)
            item->setChecked(item == chosen);
    // With "Senast använd", the item just used becomes the default. The Main variants are not in
    // this test and never change the default. For example, choosing miNewNew makes the button
    // stand for a new person.
    if ((chosen == m_ui.miNewSelected || chosen == m_ui.miNewNew) && m_ui.miNewDefaultLast->isChecked())
        m_ui.pmNew->setDefaultAction(chosen);
    // A fixed standard choice overrides the line above, so the default stays on its item whatever
    // was used.
    if (m_ui.miNewDefaultSelected->isChecked())
        m_ui.pmNew->setDefaultAction(m_ui.miNewSelected);
    else if (m_ui.miNewDefaultNew->isChecked())
        m_ui.pmNew->setDefaultAction(m_ui.miNewNew);
    UpdateNewButtonDefault();
}

// btNew takes the hint and picture of the drop-down's default item.
void CardCommandGroup::UpdateNewButtonDefault()
{
    // Anything other than miNewNew as the default, including none, shows the new-card hint and
    // icon.
    const bool forNewPerson = m_ui.pmNew->defaultAction() == m_ui.miNewNew;
    m_ui.btNew->setToolTip((forNewPerson ? m_ui.miNewNew : m_ui.miNewSelected)->toolTip());
    m_ui.btNew->setIcon(ListImage(ImageList::Menu, forNewPerson ? ImageNewPerson : ImageNewCard));
}

QSqlRecord CardCommandGroup::cardRecord(qint64 cardId)
{
    const QSqlRecord listed = m_window.mainListRecord();
    // The listed record is reused only when it holds the same card. For example, cardId -1, or a
    // card that can no longer be read, also returns the listed record.
    if (cardId >= 0 && CardIdOf(listed) == cardId)
        return listed;
    database::RowBuffer buffer(*m_window.cards().connection());
    if (cardId < 0 || !buffer.open(cardId) || buffer.isEmpty())
        return listed;
    return RecordOfBuffer(buffer);
}

void CardCommandGroup::btNewClick(QAction *from)
{
    // Nothing happens unless the window reports the cards as ready.
    if (!m_window.readyCards())
        return;
    // Without an item, the default decides. An item given decides by its own identity and also
    // updates the default.
    bool forSelectedPerson = m_ui.pmNew->defaultAction() != m_ui.miNewNew;
    if (from) {
        forSelectedPerson = from == m_ui.miNewSelected || from == m_ui.miNewSelectedMain;
        UpdateNewButtonDefault(from);
    }
    CardEditorContext context = CardEditorContextOf(m_window, m_list, m_view);
    context.currentCardId = CardIdOf(m_window.mainListRecord());
    if (!EditCardRecord(CardEditMode::New, nullptr, forSelectedPerson, context))
        return;
    emit groupListOutdated();
    // The saved card's id is taken before the list is fetched again, so the new card can be found
    // and its record read after the refetch.
    const qint64 saved = CardToSelect();
    // The new card is looked for among the list's cards and shown.
    m_window.btGetClick();
    const QSqlRecord record = cardRecord(saved);
    m_window.RaiseCardEvent(CardEventNewPerson, &record);
    m_window.ShowCurrentCard();
}

void CardCommandGroup::btEditClick()
{
    // Double-clicks and the popup item reach this handler too, so the button's enabled state
    // guards them all.
    if (!m_ui.btEdit->isEnabled())
        return;
    std::optional<database::RowBuffer> card = m_window.cardForCommand();
    if (!card)
        return;
    const qint64 cardId = card->key();
    CardEditorContext context = CardEditorContextOf(m_window, m_list, m_view);
    context.currentCardId = cardId;
    if (!EditCardRecord(CardEditMode::Edit, &*card, false, context))
        return;
    emit groupListOutdated();
    // When the editor reloaded the list, the edited card is selected by a fresh fetch. Otherwise a
    // requery keeps the current position.
    if (EditorReloadedList()) {
        CardToSelect() = cardId;
        m_window.btGetClick();
    } else {
        emit requeryKeepingPosition();
    }
    const QSqlRecord record = cardRecord(cardId);
    m_window.RaiseCardEvent(CardEventEdit, &record);
    m_window.ShowCurrentCard();
}

void CardCommandGroup::btCopyClick()
{
    std::optional<database::RowBuffer> card = m_window.cardForCommand();
    if (!card)
        return;
    CardEditorContext context = CardEditorContextOf(m_window, m_list, m_view);
    context.currentCardId = card->key();
    if (!EditCardRecord(CardEditMode::Copy, &*card, false, context))
        return;
    emit groupListOutdated();
    const qint64 saved = CardToSelect();
    m_window.btGetClick();
    const QSqlRecord record = cardRecord(saved);
    m_window.RaiseCardEvent(CardEventNewCard, &record);
    m_window.ShowCurrentCard();
}

// The card, and the person's pictures and note when it was the person's
// last card, go together or not at all; the event follows only a delete
// that happened, with the values the card had (read before it went). The
// card is read before the question: one that cannot be read now is told so,
// and nothing is asked.
void CardCommandGroup::btDeleteClick()
{
    const std::optional<database::RowBuffer> card = m_window.cardForCommand();
    if (!card)
        return;
    if (ShowMessageBox(
            TranslateText(QStringLiteral("Are you sure you want to delete this record?"),
                          QStringLiteral("Är du säker på att du vill ta bort den markerade posten?")),
            MbIconQuestion, MbYesNo) != IdYes)
        return;
    emit groupListOutdated();
    const qint64 cardId = card->key();
    const QSqlRecord listed = m_window.GetSelectedCardDataSet();
    // The record comes from the selected dataset when it is the same card, else from the row read
    // before the question. Either way, the event describes the card as it was before the delete.
    const QSqlRecord record = CardIdOf(listed) == cardId ? listed : RecordOfBuffer(*card);
    // A missing person is passed as -1.
    const qint64 personId = record.value(QStringLiteral("PersonID")).isNull()
                                ? -1
                                : record.value(QStringLiteral("PersonID")).toLongLong();
    const CardDeleteResult result = DeleteCardRecord(*m_window.cards().connection(), cardId, personId);
    if (result.ok)
        m_window.RaiseCardEvent(CardEventDeleteCard, &record);
    else
        ShowMessageBoxFlags(result.error, MbIconWarning);
    // The list is fetched again whether the delete succeeded or failed.
    m_window.btGetClick();
}

bool CardCommandGroup::changeCurrentCard(const QString &column, const QVariant &value)
{
    // Status, production status and group changes always apply to the main list's current card. A
    // card lacking the column is left alone.
    std::optional<database::RowBuffer> card = m_window.cardForCommand(WindowContext::CommandCard::MainList);
    if (!card || !card->hasField(column))
        return false;
    database::RowBuffer &buffer = *card;
    const QVariant current = buffer.value(column);
    // Strings compare as text and other values as integers. A null current value never counts as
    // the same. For example, Status 3 set to 3 returns false without storing anything.
    const bool same = value.typeId() == QMetaType::QString
                          ? current.toString() == value.toString()
                          : !current.isNull() && current.toInt() == value.toInt();
    if (same)
        return false;
    // A change that cannot be stored is dropped without a word.
    if (!buffer.edit() || !buffer.setValue(column, value) || !buffer.post()) {
        // Any failed step cancels the edit, so the buffer does not stay in editing state.
        buffer.cancel();
        return false;
    }
    const QSqlRecord record = RecordOfBuffer(buffer);
    m_window.RaiseCardEvent(CardEventEdit, &record);
    emit requeryKeepingPosition();
    return true;
}

void CardCommandGroup::miStatusClick(QAction *item)
{
    if (item && item->data().isValid())
        changeCurrentCard(QStringLiteral("Status"), item->data().toInt());
}

void CardCommandGroup::miProdStatusClick(QAction *item)
{
    if (item && item->data().isValid())
        changeCurrentCard(QStringLiteral("ProdStatus"), item->data().toInt());
}

// The archive item stores the archive group's plain name.
void CardCommandGroup::miMoveToGroupClick(QAction *item)
{
    if (item && item->data().isValid())
        changeCurrentCard(QStringLiteral("Group"), item->data().toString());
}

void CardCommandGroup::pmListPopup()
{
    // The group list is asked for first, so the move menu's items exist before their check marks
    // are set.
    emit groupListNeeded();
    QMenu *move = m_ui.pmList->findChild<QMenu *>(QStringLiteral("miMoveCard"));
    if (!move)
        return;
    const QString group = m_window.mainListRecord().value(QStringLiteral("Group")).toString();
    const QList<QAction *> items = move->actions();
    // Index 1 is the separator after "(Ingenting)" and is skipped. "(Ingenting)" is checked when
    // the current group is empty.
    for (int i = 0; i < items.size(); ++i)
        if (i != 1)
            items[i]->setChecked(items[i]->data().toString() == group);
}

void CardCommandGroup::updateNotesTabImage()
{
    // Uses the same Info images as the card view: 2 when either note has text, 3 when both are
    // empty.
    const bool written =
        !m_view.ui().mAntPers->toPlainText().isEmpty() || !m_view.ui().mAntKort->toPlainText().isEmpty();
    m_view.ui().pcInfo->setTabIcon(m_view.ui().pcInfo->indexOf(m_view.ui().tsAnt),
                                   ListImage(ImageList::Info, written ? 2 : 3));
}

// Notes are stored at once under the person's-cards list's current card; an
// unchanged text stores nothing.
void CardCommandGroup::mAntPersDblClick()
{
    // Notes follow the same enabled state as editing a card, and nothing happens without ready
    // cards.
    if (!m_ui.btEdit->isEnabled() || !m_window.readyCards())
        return;
    const int row = m_window.personCardRow();
    QSqlQueryModel &cards = m_window.cards().personCards();
    if (row < 0 || row >= cards.rowCount())
        return;
    // A row without a person stores nothing, as the note belongs to the person.
    const QVariant person = cards.record(row).value(QStringLiteral("PersonID"));
    if (person.isNull())
        return;
    database::DbConnection &connection = *m_window.cards().connection();
    if (EditAndStoreNote(
            connection, m_view.ui().mAntPers,
            TranslateText(QStringLiteral("Edit person notes"), QStringLiteral("Ändra personens anteckningar")),
            [&](const QString &text) { return database::SetPersonNote(connection, person.toLongLong(), text); }))
        updateNotesTabImage();
}

void CardCommandGroup::mAntKortDblClick()
{
    if (!m_ui.btEdit->isEnabled() || !m_window.readyCards())
        return;
    const int row = m_window.personCardRow();
    QSqlQueryModel &cards = m_window.cards().personCards();
    if (row < 0 || row >= cards.rowCount())
        return;
    // A row without a card id stores nothing.
    const qint64 cardId = CardIdOf(cards.record(row));
    if (cardId < 0)
        return;
    database::DbConnection &connection = *m_window.cards().connection();
    if (EditAndStoreNote(
            connection, m_view.ui().mAntKort,
            TranslateText(QStringLiteral("Edit card notes"), QStringLiteral("Ändra kortets anteckningar")),
            [&](const QString &text) { return database::SetCardNote(connection, cardId, text); }))
        updateNotesTabImage();
}

} // namespace vantix::app
