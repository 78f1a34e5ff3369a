/*
 * Tests the main window's card list against the demo database: the two card grids, the filter
 * fields and search delay, the card commands, notes, and column order, widths and sorting. Each
 * check looks at both the widgets and the stored rows, read by direct SQL on the window's own
 * connection. Every CardListWindowTest test calls start() first, because the helpers reach the
 * database through the opened window and the event counts need logging switched on. The last
 * fixture instead builds a bare MainWindow and checks which card commands a rights table enables
 * for each user type and for an empty or filled list.
 */
#include "app/card_list/card_list_panel.h"
#include "app/card_view/card_view_panel.h"
#include "app/card_list/auto_search.h"
#include "app/card_editor/card_editor_dialog.h"
#include "app/commands/card_command_group.h"
#include "app/commands/card_events.h"
#include "app/commands/command_rights.h"
#include "database/fields/card_fields.h"
#include "database/cards/card_numbers.h"
#include "database/fields/field_definitions_dialog.h"
#include "database/cards/notes.h"
#include "database/images/person_images.h"
#include "database/projects/settings_store.h"
#include "database/windows/text_edit_dialog.h"
#include "foundation/controls/panel_controls.h"
#include "foundation/text/property_string.h"
#include "tests/app/app_fixture.h"
#include "tests/app/demo_window_fixture.h"
#include "tests/app/enabled_items.h"
#include "tests/app/card_list/fake_search_delay.h"
#include "tests/database/modal_runner.h"
#include "tests/database/test_databases.h"

#include <QAction>
#include <QApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <set>

namespace vantix::app {
namespace {

using test::CountRows;

// Fixture over the demo window. Its helpers compare what the window lists with what the Data and
// Log tables hold, so every test must call start() before using them.
class CardListWindowTest : public test::DemoWindowTest
{
protected:
    // Logging is switched on in the live settings only after the window has started, so each Log
    // row counted later comes from a command run by the test itself.
    void start()
    {
        ASSERT_TRUE(created);
        // On failure the last message the window showed is printed, which usually names why
        // startup failed.
        ASSERT_TRUE(startWindow()) << messages.lastText().toStdString();
        ASSERT_TRUE(window->cards().logTableExists());
        window->settings().project.common.LogEventsEnabled = true;
    }
    database::DbConnection &db() { return *window->cards().connection(); }
    // Counts Log rows for one event and one card. An expectation of 1 thus means exactly one event
    // was raised for that card, and 0 that none was.
    int logRows(int event, qint64 cardId)
    {
        return CountRows(db(), "SELECT 1 FROM \"Log\" WHERE \"Event\" = ? AND \"CardID\" = ?",
                         {event, cardId});
    }
    // CardID of a row in the card list model, in the order the current search and sort produced.
    qint64 listedCard(int row) { return window->cards().cardList().record(row).value("CardID").toLongLong(); }
    // Linear scan over the listed rows. It returns -1 when the card is not in the current list,
    // which tests use to see that a search or refresh left a card out.
    int rowOfCard(qint64 cardId)
    {
        for (int r = 0; r < listed(); ++r)
            if (listedCard(r) == cardId)
                return r;
        return -1;
    }
    // A person with exactly `cards` cards, -1 when the demo has none.
    qint64 personWith(int cards)
    {
        // Grouping the Data rows by person and ordering by PersonID picks the lowest matching
        // person, so every run uses the same person.
        QSqlQuery q(db().database());
        q.prepare("SELECT \"PersonID\" FROM \"Data\" GROUP BY \"PersonID\" HAVING COUNT(*) = ? ORDER BY 1");
        q.addBindValue(cards);
        return q.exec() && q.next() ? q.value(0).toLongLong() : -1;
    }
    // Lowest CardID of a person. For a person with no cards the aggregate row holds NULL, which
    // converts to 0, so -1 appears only when the query fails.
    qint64 cardOf(qint64 person)
    {
        QSqlQuery q(db().database());
        q.prepare("SELECT MIN(\"CardID\") FROM \"Data\" WHERE \"PersonID\" = ?");
        q.addBindValue(person);
        return q.exec() && q.next() ? q.value(0).toLongLong() : -1;
    }
    // Moving the main grid's current index, here at column 1, is what makes the window change its
    // current card row, as the first test checks.
    void selectRow(int row)
    {
        window->cardList().ui().DBGrid1->setCurrentIndex(window->cardList().ui().DBGrid1->model()->index(row, 1));
    }
    // The column name is pasted into the SQL text while the card id is bound, so column must be a
    // real Data column. "(none)" marks a card with no row, which the delete test relies on.
    QString cardValue(qint64 cardId, const char *column)
    {
        QSqlQuery q(db().database());
        q.prepare(QString("SELECT \"%1\" FROM \"Data\" WHERE \"CardID\" = ?").arg(column));
        q.addBindValue(cardId);
        return q.exec() && q.next() ? q.value(0).toString() : QString("(none)");
    }
    // Looks only at the menu's direct actions and needs an exact caption; submenus are not
    // searched. Returns the first match, or nullptr when none exists.
    QAction *item(QMenu *menu, const QString &caption)
    {
        for (QAction *a : menu->actions())
            if (a->text() == caption)
                return a;
        return nullptr;
    }
    // Finds a menu by object name anywhere under the window, including menus that are hidden.
    QMenu *menu(const char *name) { return window->findChild<QMenu *>(name); }
};

TEST_F(CardListWindowTest, ANewCurrentRowShowsThatPersonsCardsAndCard)
{
    start();
    // A person with two cards guarantees that the person grid has a second row to switch to below.
    const qint64 twice = personWith(2);
    ASSERT_GE(twice, 0);
    const int row = rowOfCard(cardOf(twice));
    ASSERT_GE(row, 0);
    selectRow(row);
    EXPECT_EQ(window->cards().currentCardRow(), row);
    QSqlQueryModel &persons = window->cards().personCards();
    ASSERT_EQ(persons.rowCount(), 2);
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(persons.record(r).value("PersonID").toLongLong(), twice);
    // The person's cards stand on the list's card, and the panel shows it.
    const int personRow = window->cardList().ui().DBGrid2->currentIndex().row();
    EXPECT_EQ(persons.record(personRow).value("CardID").toLongLong(), listedCard(row));
    // The first item of lvDS2 shows the card's id at the end of its column 2 text, so the check
    // confirms the panel follows the selected card.
    EXPECT_TRUE(window->cardList().ui().lvDS2->topLevelItem(0)->text(2).endsWith(QString::number(listedCard(row))));

    // The person's other card becomes the shown card; the list stays.
    const int other = 1 - personRow;
    window->cardList().ui().DBGrid2->setCurrentIndex(persons.index(other, 1));
    const qint64 otherCard = persons.record(other).value("CardID").toLongLong();
    EXPECT_TRUE(window->cardList().ui().lvDS2->topLevelItem(0)->text(2).endsWith(QString::number(otherCard)));
    EXPECT_EQ(window->cards().currentCardRow(), row);
}

TEST_F(CardListWindowTest, TypingSearchesBy400MsAfterTheLastKeyOnlyWithAutomaticSearch)
{
    start();
    // The fake delay replaces the window's timer. Time then moves only through advance(), so the
    // 400 ms boundary can be hit exactly.
    auto owned = std::make_unique<test::FakeDelay>();
    test::FakeDelay *clock = owned.get();
    window->cardList().setSearchDelay(std::move(owned));
    window->cardList().SetFilterColumn(0, "CardNumber");
    QLineEdit *edit = window->cardList().ui().cbFilter[0]->lineEdit();

    // With automatic search off, typing and waiting a full second must leave all demo cards
    // listed; only Return searches.
    window->cardList().autoSearch().enabled = false;
    QTest::keyClicks(edit, "\"0000003\"");
    clock->advance(1000);
    EXPECT_EQ(listed(), demo::kDemoCards);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(listed(), 1);

    window->cardList().autoSearch().enabled = true;
    edit->clear();
    // The keys typed now give no complete number, and 399 ms is one short of the delay, so the
    // list still holds the earlier result for "0000003".
    QTest::keyClicks(edit, "\"00000");
    clock->advance(399);
    EXPECT_EQ(listed(), 1);
    // These keys restart the wait. They are typed at 399 ms, so the search is due at 799 ms: after
    // advancing to 798 nothing happens, and after the last 1 ms the search runs. The count stays 1
    // but the card changes to 0000005.
    QTest::keyClicks(edit, "05\"");
    clock->advance(399);
    EXPECT_EQ(listed(), 1);
    clock->advance(1);
    EXPECT_EQ(listed(), 1);
    EXPECT_EQ(window->mainListRecord().value("CardNumber").toString(), "0000005");

    // "Rensa" empties the fields and searches, leaving no search pending.
    window->cardList().ui().btClear->click();
    EXPECT_EQ(window->cardList().ui().cbFilter[0]->currentText(), "");
    EXPECT_EQ(listed(), demo::kDemoCards);
    // A negative deadline on the fake delay means no search is pending after the clear.
    EXPECT_LT(clock->deadline, 0);
}

TEST_F(CardListWindowTest, AReplacedDelayLeavesTheWindowsTimerStoppedAndUnconnected)
{
    start();
    window->cardList().autoSearch().enabled = true;
    window->cardList().SetFilterColumn(0, "CardNumber");
    QTest::keyClicks(window->cardList().ui().cbFilter[0]->lineEdit(), "\"0000003\"");
    // The window's own timer is live while the real delay is waiting for the typed text.
    QTimer *timer = window->cardList().ui().tiWaitFilter;
    ASSERT_TRUE(timer->isActive());
    window->cardList().setSearchDelay(std::make_unique<test::FakeDelay>());
    // Installing a new delay must stop the running timer, not just replace the object behind it.
    ASSERT_FALSE(timer->isActive());
    // Nothing of the old delay is left on the timer for a later run to reach.
    ASSERT_FALSE(QObject::disconnect(timer, &QTimer::timeout, nullptr, nullptr));
    // 500 ms passes the 400 ms delay. The list still holding every demo card proves the stopped
    // timer fired no search.
    QTest::qWait(500);
    EXPECT_EQ(listed(), demo::kDemoCards);
}

TEST_F(CardListWindowTest, FilterListsOfferTheValuesTheOtherFieldsLeave)
{
    start();
    window->cardList().SetFilterColumn(0, "Group");
    window->cardList().SetFilterColumn(1, "ClientName");
    // An empty column name binds the field to all fields. Such a field gets the simple style, the
    // "Alla fält" label and no drop-down list.
    window->cardList().SetFilterColumn(2, "");
    EXPECT_FALSE(window->cardList().ui().cbFilter[0]->property("simpleStyle").toBool());
    EXPECT_TRUE(window->cardList().ui().cbFilter[2]->property("simpleStyle").toBool());
    EXPECT_EQ(window->cardList().ui().plFilter[2]->text(), "Alla fält");
    EXPECT_FALSE(window->cardList().cbFilterDropDown(2)) << "all fields have no list";

    window->cardList().ui().cbFilter[0]->setEditText("Arkiv");
    // The drop-down for field 1 is filled with the ClientName values that the Group text in field
    // 0 leaves. The expected list is built by the same query, after a blank item and "(Tomt)".
    ASSERT_TRUE(window->cardList().cbFilterDropDown(1));
    QStringList names;
    QSqlQuery q(db().database());
    ASSERT_TRUE(q.exec("SELECT DISTINCT \"ClientName\" FROM \"Data\" WHERE \"Group\" = 'Arkiv' ORDER BY 1"));
    while (q.next())
        names << q.value(0).toString();
    QStringList items;
    for (int i = 0; i < window->cardList().ui().cbFilter[1]->count(); ++i)
        items << window->cardList().ui().cbFilter[1]->itemText(i);
    EXPECT_EQ(items, QStringList({"", "(Tomt)"}) + names);
    EXPECT_EQ(window->cardList().ui().cbFilter[0]->currentText(), "Arkiv") << "the typed text stays";

    // Choosing a value from a list searches at once.
    QComboBox *names1 = window->cardList().ui().cbFilter[1];
    // Index 2 is the first name after the two fixed items, so the expected count uses
    // names.value(0). Emitting activated stands in for the user's click on the item and triggers
    // the search at once.
    names1->showPopup();
    names1->setCurrentIndex(2);
    names1->hidePopup();
    names1->activated(2);
    EXPECT_EQ(listed(),
              CountRows(db(), "SELECT 1 FROM \"Data\" WHERE \"Group\" = 'Arkiv' AND \"ClientName\" = ?",
                        {names.value(0)}));
    EXPECT_GT(listed(), 0);

    // The column menu binds a field; the current binding is its default item.
    window->cardList().plFilterClick(1);
    QMenu *columns = window->ui.pmFilter;
    EXPECT_EQ(columns->defaultAction()->data().toString(), "ClientName");
    QMenu *period = columns->findChild<QMenu *>("miPeriod");
    ASSERT_NE(period, nullptr);
    QAction *validTo = item(period, window->cards().fields().GetFieldLabel("ValidTo"));
    ASSERT_NE(validTo, nullptr);
    EXPECT_EQ(validTo->data().toString(), "Period:ValidTo");
    // Created is left out of the period submenu, and Status is offered nowhere in the column menu.
    EXPECT_EQ(item(period, window->cards().fields().GetFieldLabel("Created")), nullptr) << "hidden";
    QAction *email = item(columns, window->cards().fields().GetFieldLabel("Email"));
    ASSERT_NE(email, nullptr);
    EXPECT_EQ(item(columns, "Status"), nullptr);
    columns->hide();
    // Triggering the Email action rebinds field 1 and relabels it with the field's label, not its
    // raw name.
    columns->triggered(email);
    EXPECT_EQ(window->cardList().FilterColumn(1), "Email");
    EXPECT_EQ(window->cardList().ui().plFilter[1]->text(), window->cards().fields().GetFieldLabel("Email"));

    // A period binding opens the period dialog instead; Cancel changes nothing.
    window->cardList().SetFilterColumn(2, "Period:Created");
    EXPECT_EQ(window->cardList().ui().plFilter[2]->text(),
              "Period - " + window->cards().fields().GetFieldLabel("Created"));
    window->cardList().ui().cbFilter[2]->setEditText("2025-01-01 - 2025-01-31");
    bool asked = false;
    // Handles the period dialog that the drop-down opens instead of a list. Rejecting it must
    // leave the typed period text as it was.
    test::OnNextModal([&asked](QDialog *d) {
        asked = true;
        d->reject();
    });
    EXPECT_FALSE(window->cardList().cbFilterDropDown(2));
    EXPECT_TRUE(asked);
    EXPECT_EQ(window->cardList().ui().cbFilter[2]->currentText(), "2025-01-01 - 2025-01-31");
}

// A period whose dates do not exist is told once, by its field's title and text,
// rather than read as day 0 into a list that is empty without a word.
TEST_F(CardListWindowTest, AnImpossiblePeriodIsToldByItsFieldAndText)
{
    start();
    const int all = listed();
    ASSERT_GT(all, 0);
    window->cardList().SetFilterColumn(2, "Period:ValidTo");
    window->cardList().ui().cbFilter[2]->setEditText("2026-13-45 - 2026-99-99");
    // Message counts are compared with the count before the search, so exactly one new message is
    // required for the bad period.
    const std::size_t before = messages.shown().size();
    window->btGetClick();
    ASSERT_EQ(messages.shown().size(), before + 1) << messages.lastText().toStdString();
    // The expected text embeds this label, so the label is asserted first so that a changed label
    // fails here rather than in the message check.
    ASSERT_EQ(window->cards().fields().GetFieldLabel("ValidTo"), "Giltigt tom");
    EXPECT_EQ(messages.lastText(), "Perioden i fältet Giltigt tom har \"2026-13-45\", som inte är något datum.");

    // A readable period lists its cards again.
    window->cardList().ui().cbFilter[2]->setEditText("2000-01-01 - 2099-12-31");
    window->btGetClick();
    // No further message for the readable period, and the search lists cards again.
    EXPECT_EQ(messages.shown().size(), before + 1);
    EXPECT_GT(listed(), 0);
}

TEST_F(CardListWindowTest, TheArchiveGroupIsHiddenUnderAllGroupsListedLastAndMovedToByItsName)
{
    start();
    // With an archive group set, a search under all groups leaves out that group's cards.
    window->cards().archiveGroup = "Arkiv";
    window->btGetClick();
    const int archived = CountRows(db(), "SELECT 1 FROM \"Data\" WHERE \"Group\" = 'Arkiv'");
    ASSERT_GT(archived, 0);
    EXPECT_EQ(listed(), demo::kDemoCards - archived);

    EXPECT_FALSE(window->cardList().ui().paGroup->isVisibleTo(window.get())) << "the demo hides the column Group";
    database::CardFields &fields = window->cards().fields();
    // Group is hidden by both the system list and the user list, which are tab-separated. It must
    // be removed from both before UpdateGroupPanel shows the group panel.
    fields.systemHiddenFields = RemoveItem("Group", fields.systemHiddenFields, "\t");
    fields.hiddenFields = RemoveItem("Group", fields.hiddenFields, "\t");
    window->cardList().UpdateGroupPanel();
    EXPECT_TRUE(window->cardList().ui().paGroup->isVisibleTo(window.get()));

    QComboBox *groups = window->cardList().ui().cbGroup;
    // Opening the popup fills the group combo, so its items can be checked only after showPopup.
    groups->showPopup();
    groups->hidePopup();
    ASSERT_GT(groups->count(), 2);
    EXPECT_EQ(groups->itemText(0), "(Alla grupper)");
    const int last = groups->count() - 1;
    EXPECT_EQ(groups->itemText(last), "(Arkiv)");
    // The archive item is listed last, in parentheses and drawn in grey.
    EXPECT_EQ(groups->itemData(last, Qt::ForegroundRole).value<QColor>(), QColor(128, 128, 128));
    groups->setCurrentIndex(last);
    window->btGetClick();
    EXPECT_EQ(listed(), archived);

    // Moving a card to another group and back to the archive item.
    groups->setCurrentIndex(0);
    window->btGetClick();
    const qint64 card = listedCard(0);
    // The list popup builds the move submenu, so it has to run before miMoveCard is searched for
    // its items.
    window->cardCommands().pmListPopup();
    QMenu *move = menu("miMoveCard");
    ASSERT_NE(move, nullptr);
    QAction *archive = item(move, "(Arkiv)");
    ASSERT_NE(archive, nullptr);
    move->triggered(archive);
    EXPECT_EQ(cardValue(card, "Group"), "Arkiv");
    EXPECT_EQ(logRows(CardEventEdit, card), 1);
    // Moving into the archive writes Group, logs one edit event, and refreshes the list so the
    // card drops out of it.
    EXPECT_EQ(rowOfCard(card), -1) << "the list is refreshed and hides the archived card";
}

TEST_F(CardListWindowTest, AStatusOrGroupThatIsAlreadySetRaisesNoEvent)
{
    start();
    const qint64 card = listedCard(0);
    const QString group = cardValue(card, "Group");
    QMenu *status = menu("miEditStatus");
    ASSERT_NE(status, nullptr);
    // Setting the status the card already has must log no edit event. The same holds for moving it
    // to the group it is already in.
    status->triggered(item(status, "Aktivt")); // the demo's cards are active
    EXPECT_EQ(logRows(CardEventEdit, card), 0);
    window->cardCommands().pmListPopup();
    QMenu *move = menu("miMoveCard");
    QAction *same = item(move, group);
    ASSERT_NE(same, nullptr);
    // The move menu checks the card's current group, which is the item triggered next.
    EXPECT_TRUE(same->isChecked()) << "the card's group is checked";
    move->triggered(same);
    EXPECT_EQ(logRows(CardEventEdit, card), 0);

    status->triggered(item(status, "Spärrat"));
    // The stored status code for "Spärrat" is 3. The list stays on the card and its record is
    // refreshed to the new value.
    EXPECT_EQ(cardValue(card, "Status"), "3");
    EXPECT_EQ(logRows(CardEventEdit, card), 1);
    EXPECT_EQ(window->mainListRecord().value("CardID").toLongLong(), card) << "the list stays on the card";
    EXPECT_EQ(window->mainListRecord().value("Status").toInt(), 3);
    // The "Utskrivet" status item is hidden.
    EXPECT_FALSE(item(status, "Utskrivet")->isVisible());

    QMenu *prod = menu("miEditProdStatus");
    prod->triggered(item(prod, "Levererat"));
    EXPECT_EQ(cardValue(card, "ProdStatus"), "7");
    // Log counts add up per card, so the production status change makes the second edit event.
    EXPECT_EQ(logRows(CardEventEdit, card), 2);
}

TEST_F(CardListWindowTest, DeletingAskedFirstTakesTheLastCardsPicturesAndRaisesTheEvent)
{
    start();
    // A person with one card, so deleting that card deletes the person's last card.
    const qint64 once = personWith(1);
    ASSERT_GE(once, 0);
    const qint64 card = cardOf(once);
    selectRow(rowOfCard(card));
    // A person note is set so the test can see that deleting the last card clears it along with
    // the picture.
    ASSERT_TRUE(database::SetPersonNote(db(), once, "Anteckning"));
    ASSERT_EQ(CountRows(db(), "SELECT 1 FROM \"Images\" WHERE \"PersonID\" = ?", {once}), 1);

    // Answering No to the question must keep the card and log nothing.
    messages.answer(IdNo);
    window->cardCommands().btDeleteClick();
    EXPECT_EQ(cardValue(card, "CardID"), QString::number(card));
    EXPECT_EQ(logRows(CardEventDeleteCard, card), 0);

    // Yes deletes the card, the person's one image and the note, logs one delete event, and
    // shortens the list by one.
    messages.answer(IdYes);
    window->cardCommands().btDeleteClick();
    EXPECT_EQ(cardValue(card, "CardID"), "(none)");
    EXPECT_EQ(CountRows(db(), "SELECT 1 FROM \"Images\" WHERE \"PersonID\" = ?", {once}), 0);
    EXPECT_EQ(database::GetPersonNote(db(), once), "");
    EXPECT_EQ(logRows(CardEventDeleteCard, card), 1);
    EXPECT_EQ(listed(), demo::kDemoCards - 1);

    // One of two cards: the person keeps the photo.
    const qint64 twice = personWith(2);
    const qint64 first = cardOf(twice);
    selectRow(rowOfCard(first));
    messages.answer(IdYes);
    window->cardCommands().btDeleteClick();
    EXPECT_EQ(cardValue(first, "CardID"), "(none)");
    EXPECT_EQ(CountRows(db(), "SELECT 1 FROM \"Images\" WHERE \"PersonID\" = ?", {twice}), 1);
}

TEST_F(CardListWindowTest, ACopySavedInTheEditorIsListedShownAndRaisesItsEvent)
{
    start();
    const qint64 source = listedCard(2);
    selectRow(2);
    // The modal handler clicks OK in the card editor that the copy command opens, saving the copy.
    test::OnNextModal([](QDialog *d) { static_cast<TdlgEditCard *>(d)->btOK->click(); });
    window->cardCommands().btCopyClick();
    ASSERT_EQ(CountRows(db(), "SELECT 1 FROM \"Data\""), demo::kDemoCards + 1);
    QSqlQuery q(db().database());
    // The copy is taken to be the card with the highest CardID; the list is expected to move to
    // it.
    ASSERT_TRUE(q.exec("SELECT MAX(\"CardID\") FROM \"Data\"") && q.next());
    const qint64 copy = q.value(0).toLongLong();
    EXPECT_NE(copy, source);
    EXPECT_EQ(window->mainListRecord().value("CardID").toLongLong(), copy);
    EXPECT_EQ(logRows(CardEventNewCard, copy), 1);

    // Cancel in the editor changes nothing and raises nothing.
    test::OnNextModal([](QDialog *d) { d->reject(); });
    window->cardCommands().btEditClick();
    EXPECT_EQ(CountRows(db(), "SELECT 1 FROM \"Log\" WHERE \"Event\" = 3"), 0);
}

TEST_F(CardListWindowTest, NotesAreStoredUnderTheShownCardAndItsPersonOnlyWhenChanged)
{
    start();
    // The shown card is the person grid's current row, which also gives the person whose note is
    // edited.
    const QSqlRecord shown = window->cards().personCards().record(window->cardList().ui().DBGrid2->currentIndex().row());
    const qint64 person = shown.value("PersonID").toLongLong();
    const qint64 card = shown.value("CardID").toLongLong();
    // Queues a handler for the next note editor that types the text and accepts it.
    auto typeNote = [](const QString &text) {
        test::OnNextModal([text](QDialog *d) {
            static_cast<database::TextEditDialog *>(d)->memo()->setPlainText(text);
            d->accept();
        });
    };
    typeNote("Ny anteckning");
    // Storing the person note also refreshes the card view's memo.
    window->cardCommands().mAntPersDblClick();
    EXPECT_EQ(database::GetPersonNote(db(), person), "Ny anteckning");
    EXPECT_EQ(window->cardView().ui().mAntPers->toPlainText(), "Ny anteckning");
    typeNote("Kortets text");
    window->cardView().ui().btNoteCard->click();
    EXPECT_EQ(database::GetCardNote(db(), card), "Kortets text");

    // The same text stores nothing: a note changed elsewhere meanwhile stays.
    ASSERT_TRUE(database::SetCardNote(db(), card, "Ändrad av någon annan"));
    typeNote("Kortets text");
    window->cardCommands().mAntKortDblClick();
    EXPECT_EQ(database::GetCardNote(db(), card), "Ändrad av någon annan");

    // Without the right to change cards nothing opens, neither here nor on
    // a double click in the grids.
    window->ui.btEdit->setEnabled(false);
    // The counter is shared so that the timer lambdas can still write to it after closeAny
    // returns.
    auto opened = std::make_shared<int>(0);
    // Schedules a zero-time timer that rejects whatever modal dialog is active and counts it. It
    // fires inside a dialog's event loop if one opens, or at processEvents otherwise.
    const auto closeAny = [opened] {
        QTimer::singleShot(0, [opened] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                ++*opened;
                d->reject();
            }
        });
    };
    closeAny();
    window->cardCommands().mAntPersDblClick();
    closeAny();
    window->cardCommands().btEditClick();
    // Runs any timers still pending, so a count of 0 shows that neither command opened a dialog.
    QCoreApplication::processEvents();
    EXPECT_EQ(*opened, 0);
}

// Another workstation holds the project file's write lock while a note is
// typed: the reason is shown, the editor opens again on the typed text,
// and OK there stores it once the lock is gone.
TEST_F(CardListWindowTest, ANoteTypedWhileTheFileIsLockedIsKeptAndStoredByASecondOk)
{
    start();
    const QSqlRecord shown = window->cards().personCards().record(window->cardList().ui().DBGrid2->currentIndex().row());
    const qint64 person = shown.value("PersonID").toLongLong();
    const QString before = database::GetPersonNote(db(), person);
    const QString typed = "Skrivet medan filen var låst";
    {
        // A second connection to the same database file. BEGIN IMMEDIATE takes SQLite's write
        // lock, so the window's attempt to store fails while the lock is held.
        QSqlDatabase holder = QSqlDatabase::addDatabase("QSQLITE", "other-workstation");
        holder.setDatabaseName(db().database().databaseName());
        ASSERT_TRUE(holder.open());
        QSqlQuery lock(holder);
        ASSERT_TRUE(lock.exec("BEGIN IMMEDIATE")) << lock.lastError().text().toStdString();
        QString offeredAgain;
        bool offeredWhileLocked = false;
        // The first handler types the note and accepts it. It then queues the handler for the
        // editor that opens again after the failed store.
        test::OnNextModal([&](QDialog *d) {
            static_cast<database::TextEditDialog *>(d)->memo()->setPlainText(typed);
            d->accept();
            // The second opening, after the failed store.
            test::OnNextModal([&](QDialog *again) {
                offeredAgain = static_cast<database::TextEditDialog *>(again)->memo()->toPlainText();
                offeredWhileLocked = database::GetPersonNote(db(), person) == before;
                QSqlQuery release(holder);
                release.exec("ROLLBACK");
                again->accept();
            });
        });
        window->cardCommands().mAntPersDblClick();
        EXPECT_EQ(offeredAgain, typed);
        EXPECT_TRUE(offeredWhileLocked);
        ASSERT_FALSE(messages.shown().empty());
        // The failure message joins its own line and the lock wait text with CR LF.
        EXPECT_EQ(messages.lastText(), "Anteckningen kunde inte sparas.\r\n" + database::LockWaitText());
        // The query is finished and the connection closed inside the block, so that no handle to
        // the connection is left when removeDatabase runs below.
        lock.finish();
        holder.close();
    }
    QSqlDatabase::removeDatabase("other-workstation");
    EXPECT_EQ(database::GetPersonNote(db(), person), typed);
    EXPECT_EQ(window->cardView().ui().mAntPers->toPlainText(), typed);

    // Cancel stores nothing and shows nothing.
    const size_t shownBefore = messages.shown().size();
    test::OnNextModal([](QDialog *d) { d->reject(); });
    window->cardCommands().mAntPersDblClick();
    EXPECT_EQ(messages.shown().size(), shownBefore);
    EXPECT_EQ(database::GetPersonNote(db(), person), typed);
}

TEST_F(CardListWindowTest, TheNewButtonStandsForTheItemTheStandardChoiceNames)
{
    start();
    MainWindowUi &ui = window->ui;
    // The miNewDefault items choose the mode; passing miNewNew or miNewSelected reports that item
    // as used. Under "last used", the used item becomes the button's default and sets its tooltip.
    window->cardCommands().UpdateNewButtonDefault(ui.miNewDefaultLast);
    window->cardCommands().UpdateNewButtonDefault(ui.miNewNew); // "Senast använd": the item used becomes the default
    EXPECT_EQ(ui.pmNew->defaultAction(), ui.miNewNew);
    EXPECT_EQ(ui.btNew->toolTip(), "Nytt tillstånd");
    window->cardCommands().UpdateNewButtonDefault(ui.miNewDefaultSelected);
    EXPECT_EQ(ui.pmNew->defaultAction(), ui.miNewSelected);
    EXPECT_TRUE(ui.miNewDefaultSelected->isChecked() && !ui.miNewDefaultLast->isChecked());
    // Under a fixed choice, using the other item leaves the default and tooltip on the chosen
    // item.
    window->cardCommands().UpdateNewButtonDefault(ui.miNewNew); // a fixed choice is not changed by using the other item
    EXPECT_EQ(ui.pmNew->defaultAction(), ui.miNewSelected);
    EXPECT_EQ(ui.btNew->toolTip(), "Nytt tillstånd till markerad kund");
    window->cardCommands().UpdateNewButtonDefault(ui.miNewDefaultNew);
    EXPECT_EQ(ui.pmNew->defaultAction(), ui.miNewNew);
}

TEST_F(CardListWindowTest, StatusStaysTheFirstColumnAndATitleClickSorts)
{
    start();
    QHeaderView *header = window->cardList().ui().DBGrid1->horizontalHeader();
    QAbstractItemModel *model = window->cardList().ui().DBGrid1->model();
    int status = -1, name = -1;
    for (int c = 0; c < model->columnCount(); ++c) {
        // The header data at UserRole + 17 holds each column's field name, which is how these
        // tests find columns whatever their order.
        const QString field = model->headerData(c, Qt::Horizontal, Qt::UserRole + 17).toString();
        if (field == "Status")
            status = c;
        if (field == "ClientName")
            name = c;
    }
    ASSERT_GE(status, 0);
    ASSERT_GE(name, 0);
    ASSERT_EQ(header->visualIndex(status), 0);
    // Status stays at visual position 0 both when it is moved away and when another column is
    // moved in front of it.
    header->moveSection(0, 3);
    EXPECT_EQ(header->visualIndex(status), 0);
    header->moveSection(header->visualIndex(name), 0); // in front of Status
    EXPECT_EQ(header->visualIndex(status), 0);
    EXPECT_TRUE(window->cards().fields().sortText.isEmpty()) << "no sort on a move";

    QHeaderView *persons = window->cardList().ui().DBGrid2->horizontalHeader();
    // The logical columns at visual 2 are noted in both grids. Moving the main grid's section must
    // move the person grid's section to the same place.
    const int moved = header->logicalIndex(2);
    const int personsMoved = persons->logicalIndex(2);
    header->moveSection(2, 4);
    EXPECT_EQ(header->visualIndex(moved), 4);
    EXPECT_EQ(persons->visualIndex(personsMoved), 4) << "repeated on the person's cards";

    // A title click sorts ascending by that field. The sorted title is drawn blue and Status gets
    // no colour. A second click on the same title switches to DESC.
    window->cardList().DBGrid1TitleClick(name);
    EXPECT_EQ(window->cards().fields().sortText, "ClientName");
    QStringList names;
    for (int r = 0; r < listed(); ++r)
        names << window->cards().cardList().record(r).value("ClientName").toString();
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names, sorted);
    EXPECT_EQ(model->headerData(name, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 255));
    EXPECT_FALSE(model->headerData(status, Qt::Horizontal, Qt::ForegroundRole).isValid());
    window->cardList().DBGrid1TitleClick(name);
    EXPECT_EQ(window->cards().fields().sortText, "ClientName DESC");
}

TEST_F(CardListWindowTest, TheStatusColumnIsDrawnAsABandWithTheStatusIcon)
{
    start();
    // The window is shown at a fixed size, and the splitters are set, so that the grid's cells are
    // painted and can be grabbed.
    window->resize(1200, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->ui.Splitter1->setSizes({800, 400});
    window->cardList().ui().listSplitter->setSizes({400, 100});
    QCoreApplication::processEvents();
    QTableView *grid = window->cardList().ui().DBGrid1;
    QAbstractItemModel *model = grid->model();
    int status = -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal, Qt::UserRole + 17).toString() == "Status")
            status = c;
    ASSERT_GE(status, 0);
    ASSERT_EQ(window->cards().currentCardRow(), 0);
    const QImage shot = grid->viewport()->grab().toImage();
    // Counts the pixels in a cell that exactly match a colour; antialiased edges do not count.
    const auto count = [&shot](const QRect &cell, const QColor &colour) {
        int n = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                n += shot.pixelColor(x, y) == colour;
        return n;
    };
    const QRect other = grid->visualRect(model->index(1, status));
    const QRect current = grid->visualRect(model->index(0, status));
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.rect().contains(other));
    const QColor band(180, 220, 255);
    // The band fills the narrow cell around the icons drawn over it.
    const int banded = count(other, band);
    // Row 1 is not current. Its band must cover more than four pixel columns' worth of the cell's
    // height, while at least 40 pixels are left for the icons.
    EXPECT_GT(banded, other.height() * 4);
    EXPECT_LT(banded, other.width() * other.height() - 40);
    // The current row keeps the highlight: no band.
    EXPECT_EQ(count(current, band), 0);

    // The title shows the band instead of a caption.
    QHeaderView *header = grid->horizontalHeader();
    const QImage title = header->grab().toImage();
    // The status title is found by its position in the header viewport and scanned over its full
    // height.
    const int left = header->sectionViewportPosition(status);
    int titleBand = 0;
    for (int y = 0; y < title.height(); ++y)
        for (int x = left; x < left + header->sectionSize(status); ++x)
            titleBand += title.pixelColor(x, y) == band;
    EXPECT_GT(titleBand, title.height() * 10);
}

TEST_F(CardListWindowTest, TheStoredColumnWidthsSurviveTheFirstSearchAndFollowTheUser)
{
    start();
    showAtNormalSize();
    QTableView *grid = window->cardList().ui().DBGrid1;
    QAbstractItemModel *model = grid->model();
    int name = -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal, Qt::UserRole + 17).toString() == "ClientName")
            name = c;
    ASSERT_GE(name, 0);
    QSqlQuery q(db().database());
    ASSERT_TRUE(q.exec("SELECT \"Width\" FROM \"Fields\" WHERE \"Name\" = 'ClientName'") && q.next());
    // Width of ClientName as stored in the Fields table, before scaling.
    const int stored = q.value(0).toInt();
    // Stored in the original platform's pixels, shown for this font.
    const double scale = database::FieldWidthScale(grid);
    EXPECT_GE(scale, 1.0);
    // The first search shows the stored width times the font scale, rounded.
    EXPECT_EQ(grid->columnWidth(name), qRound(stored * scale));
    const int dragged = grid->columnWidth(name) + 33;
    grid->setColumnWidth(name, dragged);
    window->btGetClick();
    // The tolerance, scale/2 + 0.5 (1.25 at scale 1.5), leaves room for rounding by the scale.
    EXPECT_NEAR(grid->columnWidth(name), dragged, scale / 2 + 0.5) << "a dragged width is kept by the next search";
    window->btGetClick();
    // Two more searches must give the same width, so repeated rounding does not move it.
    const int kept = grid->columnWidth(name);
    window->btGetClick();
    EXPECT_EQ(grid->columnWidth(name), kept) << "searches do not let the width drift";
}

TEST_F(CardListWindowTest, ThePermitFieldSetupOffersTheNextNumberAndWritesNothingUntouched)
{
    start();
    // Delivery is switched on, yet Delivered and Invoiced must still not be offered for the permit
    // fields.
    window->settings().project.common.DeliveryEnabled = true;
    // The next number is read before and after the dialog. Equal values show that offering it did
    // not use it up.
    const QString next = database::NextCardNumber(db(), false);
    QStringList offered;
    // Collects column 1 of every item in the dialog's tree, then accepts without changing
    // anything.
    test::OnNextModal([&offered](QDialog *d) {
        for (QTreeWidgetItemIterator it(d->findChild<QTreeWidget *>()); *it; ++it)
            offered << (*it)->text(1);
        d->accept();
    });
    window->ui.miDataFieldsPermit->trigger();
    EXPECT_EQ(DecodeMultiline(GetPropValue("CardNumber.data", database::DataFieldSettings)), next);
    EXPECT_FALSE(offered.isEmpty());
    EXPECT_FALSE(offered.contains("Delivered"));
    EXPECT_FALSE(offered.contains("Invoiced"));
    EXPECT_TRUE(offered.contains("Field1")) << offered.join(',').toStdString();
    // Accepting untouched settings writes none of these System rows.
    for (const char *name : {"CardNumberDisabled", "CardNumberCheck", "ValidFromType", "ValidToType"})
        EXPECT_EQ(CountRows(db(), "SELECT 1 FROM \"System\" WHERE \"Name\" = ?", {QString(name)}), 0) << name;
    EXPECT_EQ(database::NextCardNumber(db(), false), next);
}

// The card commands by user type: type 1 may make and change cards, type 2
// may not; commands on a card also need one listed.
class CardCommandRightsTest : public test::AppTest
{
};

TEST_F(CardCommandRightsTest, TheCardCommandsFollowTheUsersRightsAndTheListedCards)
{
    // Each row gives a right's name and then one tab-separated flag per user type in the header;
    // only the first type holds the new-and-change right.
    SetRightsTable(QStringLiteral("Normal\tLåg"),
                   {QStringLiteral("Nytt, ändra kort\t1\t0"), QStringLiteral("Ta bort kort\t0\t0"),
                    QStringLiteral("Datafält\t0\t0")});
    MainWindow window;
    // The hidden menus, once shown, follow the same rule.
    for (const char *hidden : {"miEditProdStatus", "miMoveCard"})
        window.findChild<QMenu *>(QLatin1String(hidden))->menuAction()->setVisible(true);
    const char *names[] = {"btNew",         "miNewSelected", "miNewNew",           "btEdit",
                           "btCopy",        "btDelete",      "miPopupEdit",        "miPopupCopy",
                           "miPopupDelete", "miEditStatus",  "miEditProdStatus",   "miMoveCard",
                           "btNotePerson",  "btNoteCard",    "miDataFieldsClient", "miDataFieldsPermit"};
    CommandRightsTable table;
    std::map<std::string, QObject *> items;
    for (const char *name : names) {
        QObject *found = window.findChild<QObject *>(QLatin1String(name));
        ASSERT_NE(found, nullptr) << name;
        // Every named command must be accepted by the rights table, or the test stops on that
        // name.
        ASSERT_TRUE(table.add(found)) << name;
        items[name] = found;
    }
    const auto enabled = [&] { return test::EnabledItems(items); };
    const std::set<std::string> changing{
        "btNew",       "miNewSelected", "miNewNew",         "btEdit",     "btCopy",       "miPopupEdit",
        "miPopupCopy", "miEditStatus",  "miEditProdStatus", "miMoveCard", "btNotePerson", "btNoteCard"};
    std::set<std::string> all = changing;
    all.insert({"btDelete", "miPopupDelete", "miDataFieldsClient", "miDataFieldsPermit"});
    // Each case gives a user type, whether cards are listed, and the exact set of commands that
    // must be enabled.
    const struct
    {
        int type;
        bool cards;
        std::set<std::string> on;
    } cases[] = {
        {0, true, all},
        {0, false, {"btNew", "miNewSelected", "miNewNew", "miDataFieldsClient", "miDataFieldsPermit"}},
        {1, true, changing},
        {1, false, {"btNew", "miNewSelected", "miNewNew"}},
        {2, true, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << (c.cards ? " with cards" : " without cards"));
        // Each case sets the login's user type and then applies the table, with HasRight as the
        // check and the case's listed-cards flag.
        CurrentLogin().userType = c.type;
        table.apply({[](const QString &right) { return HasRight(right); }, c.cards});
        EXPECT_EQ(enabled(), c.on);
    }
}

} // namespace
} // namespace vantix::app
