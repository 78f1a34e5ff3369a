/*
 * Tests the card editor's form layer against a database fixture: the mapping between status list
 * items and stored statuses, the pre-save checks of CheckCardForm, and how SaveCardForm and
 * OverwriteCardForm write a CardForm through a RowBuffer into the Data table, the notes and the
 * pictures. Each fixture test builds a form with newForm or loadForm, saves it, then reads stored
 * columns back with dataText. A second connection from db.open() acts as another workstation,
 * taking a counter number or changing a row between load and save. The tests check the result's
 * outcome, message and after-save lists, and whether the form keeps what was typed after a refused
 * or failed save.
 */
#include "app/card_editor/card_form.h"
#include "app/card_editor/card_form_checks.h"
#include "app/card_editor/card_form_store.h"
#include "database/cards/card_numbers.h"
#include "database/cards/notes.h"
#include "database/cards/record_operations.h"
#include "tests/database/card_db_fixture.h"

#include <QImage>
#include <QSqlQuery>

using namespace vantix;
using namespace vantix::app;

namespace {

TEST(CardFormStatus, ListItemsAndStoredStatusesCorrespond)
{
    // List index i stores statuses[i], so index 0 is status 5 and index 2 is status 1, and the
    // loop checks the mapping in both directions.
    const int statuses[] = {5, 2, 1, 6, 3, 4};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(StatusFromIndex(i), statuses[i]);
        EXPECT_EQ(IndexFromStatus(statuses[i]), i);
    }
    // Stored statuses 0 and 10 are not in the list yet map to index 1, while 7 gives -1.
    EXPECT_EQ(IndexFromStatus(0), 1);
    EXPECT_EQ(IndexFromStatus(10), 1);
    EXPECT_EQ(IndexFromStatus(7), -1);
    // Ready for production only when nothing is missing and the layout check passed.
    EXPECT_EQ(StoredCardStatus(1, false, 0), 2);
    // Index 1 normally stores 2, but a true second argument or a nonzero third drops it to 0.
    // Index 2 keeps its status 1 even with both set, and -1 passes through as -1.
    EXPECT_EQ(StoredCardStatus(1, true, 0), 0);
    EXPECT_EQ(StoredCardStatus(1, false, 5), 0);
    EXPECT_EQ(StoredCardStatus(2, true, 5), 1);
    EXPECT_EQ(StoredCardStatus(-1, false, 0), -1);
}

// Built on test::CardDbTest, which supplies the connection c, the db handle used for second
// connections, and addCard.
class CardFormTest : public test::CardDbTest
{
protected:
    // A complete new-card form at list index 1 with both permit fields and a client field filled,
    // so by default it passes the checks and saves.
    CardForm newForm() const
    {
        CardForm f;
        f.statusIndex = 1;
        f.layout = "Kort";
        f.validFrom = "2025-03-07";
        f.validTo = "2028-03-07";
        f.user = "Eva";
        f.created = "2025-03-07";
        f.permitInputs = {{"Field1", "Anna"}, {"Field2", "Berg"}};
        f.clientInputs = {{"ClientName", "Kommunen"}};
        return f;
    }
    // Declares which permit inputs the form carries before LoadCardForm fills the Edit-mode form
    // from the buffer opened on cardId.
    CardForm loadForm(qint64 cardId, database::RowBuffer &row)
    {
        EXPECT_TRUE(row.open(cardId));
        CardForm f;
        f.mode = CardEditMode::Edit;
        f.permitInputs = {{"Field1", ""}, {"Field2", ""}};
        LoadCardForm(row, *c, f);
        return f;
    }
    QString dataText(qint64 cardId, const QString &column)
    {
        QSqlQuery q(c->database());
        q.prepare(QStringLiteral("SELECT \"%1\" FROM \"Data\" WHERE \"CardID\" = ?").arg(column));
        q.addBindValue(cardId);
        return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }
    int cards() { return test::CountRows(*c, "SELECT 1 FROM \"Data\""); }
};

TEST_P(CardFormTest, ChecksRefuseBadNumbersAndAskBeforeAnIncompleteReadyCard)
{
    const qint64 first = addCard({{"CardNumber", "1000"}, {"Field2", "0005"}});
    const qint64 second = addCard({{"CardNumber", "2000"}});
    CardCheckInputs inputs;
    // Field1 is required and Field2 carries CounterCheck=1, so the cases below refuse a Field2
    // with letters or one already used. Only Field1 gets a label, and that label is what the
    // required message quotes.
    inputs.fieldProperties = {"Field1=Required=1", "Field2=Type=4\tCounterCheck=1"};
    inputs.editableColumns = {"Field1", "Field2", "CardNumber"};
    inputs.inputLabel = [](const QString &column) { return column == "Field1" ? QString("Förnamn") : QString(); };
    int layoutCode = 0;
    // The layout check returns whatever layoutCode holds when it is called, so each case sets it
    // before CheckCardForm.
    inputs.cardCheckCode = [&layoutCode] { return layoutCode; };

    struct Case
    {
        const char *name;
        CardEditMode mode;
        qint64 cardId;
        const char *number;
        const char *field1;
        const char *field2;
        bool numberCheck;
        bool checkIfReady;
        int code;
        CardCheckResult::Outcome outcome;
        const char *message; // part of it
    };
    using O = CardCheckResult::Outcome;
    // The first card holds number 1000 and Field2 0005, and the second holds 2000. So 1000 passes
    // only when editing the first card, and 0005 passes only when editing the first card. A letter
    // in the number is refused even with the number check off, but a duplicate needs the check. A
    // missing required field asks even without the ready check, while a failing layout code alone
    // asks only with it.
    const Case cases[] = {
        {"letter in the number", CardEditMode::New, -1, "12a", "Anna", "", false, false, 0, O::Refuse,
         "Kortnummer är inte numeriskt."},
        {"empty number", CardEditMode::New, -1, "", "Anna", "", true, true, 0, O::Pass, ""},
        {"number in use", CardEditMode::New, -1, "1000", "Anna", "", true, true, 0, O::Refuse,
         "Detta kortnummer är inte unikt."},
        {"own number when editing", CardEditMode::Edit, first, "1000", "Anna", "", true, true, 0, O::Pass, ""},
        {"another card's number when editing", CardEditMode::Edit, second, "1000", "Anna", "", true, true, 0,
         O::Refuse, "inte unikt"},
        {"number in use without the check", CardEditMode::New, -1, "1000", "Anna", "", false, true, 0, O::Pass, ""},
        {"counter with a letter", CardEditMode::Edit, first, "", "Anna", "7x", false, true, 0, O::Refuse,
         "Detta löpnummer är inte numeriskt."},
        {"counter in use for a new card", CardEditMode::New, -1, "", "Anna", "0005", false, true, 0, O::Refuse,
         "Detta löpnummer är inte unikt."},
        {"counter in use when editing", CardEditMode::Edit, first, "", "Anna", "0005", false, true, 0, O::Pass, ""},
        {"required empty, no ready check", CardEditMode::New, -1, "", "", "", false, false, 5, O::Ask,
         "Fältet \"Förnamn\" måste fyllas i..\r\n\r\nVill du spara kortet ändå?"},
        {"required empty and no photo", CardEditMode::New, -1, "", "", "", false, true, 5, O::Ask,
         "Fältet \"Förnamn\" måste fyllas i.\r\nFoto saknas.\r\n"},
        {"only the layout check fails, no ready check", CardEditMode::New, -1, "", "Anna", "", false, false, 5,
         O::Pass, ""},
        {"only the layout check fails", CardEditMode::New, -1, "", "Anna", "", false, true, 3, O::Ask,
         "Baksideslayout saknas."},
    };
    for (const Case &k : cases) {
        CardForm f = newForm();
        f.mode = k.mode;
        f.cardId = k.cardId;
        f.cardNumber = k.number;
        f.permitInputs = {{"Field1", k.field1}, {"Field2", k.field2}};
        layoutCode = k.code;
        const CardCheckResult r = CheckCardForm(f, *c, {k.numberCheck, k.checkIfReady}, inputs);
        EXPECT_EQ(r.outcome, k.outcome) << k.name;
        // An empty expected message is contained in any message, so Pass cases only check the
        // outcome.
        EXPECT_TRUE(r.message.contains(QString::fromUtf8(k.message))) << k.name << ": " << r.message.toStdString();
        // requiredMissing must follow Field1's emptiness in every case, whatever the outcome.
        EXPECT_EQ(r.requiredMissing, QString(k.field1).isEmpty()) << k.name;
    }
}

TEST_P(CardFormTest, ANewCardIsPostedWithItsValuesNotesAndANewPerson)
{
    CardForm f = newForm();
    f.personNote = "Allergisk";
    f.cardNote = "Reserv";
    f.addressInputs = {{"StreetAddress", "Storgatan 1"}};
    database::RowBuffer row(*c);
    ASSERT_TRUE(row.openEmpty());
    // The buffer is empty, so this posts a new row; with no person set, a new person is created
    // and its ID is stored in PersonID.
    const CardSaveResult r = SaveCardForm(f, row, {});
    ASSERT_EQ(r.outcome, CardSaveResult::Saved) << r.message.toStdString();
    EXPECT_TRUE(r.afterSaveMessages.isEmpty());
    EXPECT_TRUE(r.afterSaveWarnings.isEmpty());
    EXPECT_EQ(dataText(r.cardId, "Field1"), "Anna");
    EXPECT_EQ(dataText(r.cardId, "ClientName"), "Kommunen");
    EXPECT_EQ(dataText(r.cardId, "StreetAddress"), "Storgatan 1");
    // Status 2 matches the StoredCardStatus(1, false, 0) case above: index 1, nothing missing, no
    // layout failure.
    EXPECT_EQ(dataText(r.cardId, "Status"), "2");
    EXPECT_TRUE(dataText(r.cardId, "ValidTo").startsWith("2028-03-07"));
    EXPECT_EQ(dataText(r.cardId, "User"), "Eva");
    EXPECT_GE(r.personId, 1);
    EXPECT_EQ(dataText(r.cardId, "PersonID"), QString::number(r.personId));
    EXPECT_EQ(database::GetPersonNote(*c, r.personId), "Allergisk");
    EXPECT_EQ(database::GetCardNote(*c, r.cardId), "Reserv");
    EXPECT_EQ(row.key(), r.cardId) << "the buffer stands on the saved card";

    // A further card for the same person keeps the PersonID.
    CardForm copy = newForm();
    // Copy mode with person set posts another row, which must reuse that person instead of
    // creating one.
    copy.mode = CardEditMode::Copy;
    copy.person = r.personId;
    const CardSaveResult second = SaveCardForm(copy, row, {});
    ASSERT_EQ(second.outcome, CardSaveResult::Saved);
    EXPECT_NE(second.cardId, r.cardId);
    EXPECT_EQ(second.personId, r.personId);
}

TEST_P(CardFormTest, TheCounterAdvancesOnlyForItsOwnUnchangedNumber)
{
    database::RowBuffer row(*c);
    ASSERT_TRUE(row.openEmpty());
    auto save = [&](CardForm &f) {
        const CardSaveResult r = SaveCardForm(f, row, {});
        EXPECT_EQ(r.outcome, CardSaveResult::Saved) << r.message.toStdString();
        return r;
    };
    // Called with false, NextCardNumber shows the next number without taking it; the call with
    // true on the other connection below takes it.
    const QString shown = database::NextCardNumber(*c, false);
    CardForm taken = newForm();
    // The form shows the counter number unchanged, so saving takes it and the next peek moves on.
    taken.counterNumberTaken = true;
    taken.counterNumber = taken.cardNumber = shown;
    CardSaveResult r = save(taken);
    EXPECT_EQ(dataText(r.cardId, "CardNumber"), shown);
    const QString next = database::NextCardNumber(*c, false);
    EXPECT_NE(next, shown) << "the counter moved past the saved number";

    CardForm typed = newForm();
    typed.counterNumberTaken = true;
    typed.counterNumber = next;
    // The typed number differs from counterNumber, so the save must not advance the counter.
    typed.cardNumber = "987654";
    r = save(typed);
    EXPECT_EQ(dataText(r.cardId, "CardNumber"), "987654");
    EXPECT_EQ(database::NextCardNumber(*c, false), next) << "a changed number leaves the counter";

    // Another workstation takes the shown number before this one saves.
    CardForm late = newForm();
    late.counterNumberTaken = true;
    late.counterNumber = late.cardNumber = next;
    // The other connection takes next first. The save then gives the card a fresh number, writes
    // it back into late.cardNumber and reports it in one after-save message.
    const auto other = db.open();
    ASSERT_EQ(database::NextCardNumber(*other, true), next);
    r = save(late);
    const QString given = dataText(r.cardId, "CardNumber");
    EXPECT_NE(given, next) << "a number another workstation took is not reused";
    EXPECT_EQ(late.cardNumber, given);
    ASSERT_EQ(r.afterSaveMessages.size(), 1);
    EXPECT_TRUE(r.afterSaveMessages[0].contains(given));
    EXPECT_EQ(test::CountRows(*c, "SELECT 1 FROM \"Data\" WHERE \"CardNumber\" = ?", {next}), 0);
}

TEST_P(CardFormTest, AConflictLosesNothingAndOverwriteWritesOnlyTheUsersColumns)
{
    const qint64 id = addCard({{"PersonID", 7}, {"Status", 2}, {"Field1", "Anna"}, {"Field2", "Berg"}});
    database::RowBuffer row(*c);
    // The buffer holds the row as loaded, which is what the save compares against.
    CardForm f = loadForm(id, row);
    ASSERT_EQ(f.fieldInputText("Field1"), "Anna");
    f.setInputText("Field2", "Lind");
    f.cardNote = "Ny anteckning";

    const auto other = db.open();
    // Changed after the load, so the buffer's copy of the row no longer matches the table.
    test::Exec(*other, "UPDATE \"Data\" SET \"Field1\" = 'Annika' WHERE \"CardID\" = ?", {id});

    // The conflict is reported before anything is written, the card note included.
    CardSaveResult r = SaveCardForm(f, row, {});
    ASSERT_EQ(r.outcome, CardSaveResult::Conflict);
    EXPECT_EQ(dataText(id, "Field2"), "Berg") << "nothing written over the other change";
    EXPECT_EQ(f.fieldInputText("Field2"), "Lind") << "what was typed is kept";
    EXPECT_EQ(database::GetCardNote(*c, id), "");

    // Overwrite writes only the columns the user changed, here Field2, plus the note. Field1 keeps
    // the other workstation's value.
    r = OverwriteCardForm(f, row, {});
    ASSERT_EQ(r.outcome, CardSaveResult::Saved) << r.message.toStdString();
    EXPECT_EQ(dataText(id, "Field1"), "Annika") << "the other workstation's change stays";
    EXPECT_EQ(dataText(id, "Field2"), "Lind");
    EXPECT_EQ(database::GetCardNote(*c, id), "Ny anteckning");
    EXPECT_EQ(row.key(), id);
}

TEST_P(CardFormTest, AValueThatCannotBeStoredRefusesThePostAndKeepsTheInputs)
{
    const int before = cards();
    database::RowBuffer row(*c);
    ASSERT_TRUE(row.openEmpty());
    struct Case
    {
        const char *column;
        QString text;
    };
    const Case cases[] = {
        {"Field99", "Anna"},            // no such column
        {"Field1", QString(101, 'x')},  // longer than the column
        {"ValidTo", "den 3:e"},         // not a date
    };
    for (const Case &k : cases) {
        CardForm f = newForm();
        // setInputText fails for a column the form has no input for, so the unknown column is
        // appended to the permit inputs instead.
        if (!f.setInputText(k.column, k.text))
            f.permitInputs.emplace_back(k.column, k.text);
        // ValidTo is also held in the form's own validTo, which the save uses.
        if (QString(k.column) == "ValidTo")
            f.validTo = k.text;
        // Snapshot of the inputs, so the test can check that a refused save leaves them as typed.
        const CardForm typed = f;
        const CardSaveResult r = SaveCardForm(f, row, {});
        EXPECT_EQ(r.outcome, CardSaveResult::Refused) << k.column;
        EXPECT_TRUE(r.message.contains(k.column)) << r.message.toStdString();
        EXPECT_EQ(f.permitInputs, typed.permitInputs);
        EXPECT_EQ(f.validTo, typed.validTo);
    }
    // None of the refused saves added a row.
    EXPECT_EQ(cards(), before);
}

TEST_P(CardFormTest, APictureThatCannotBeStoredFailsTheWholeSave)
{
    // Without the Images table, storing the photo fails after the card and note writes have begun.
    test::Exec(*c, "DROP TABLE \"Images\"");
    QImage photo(40, 50, QImage::Format_RGB32);
    photo.fill(Qt::darkBlue);
    CardSaveOptions options;
    options.photo = &photo;
    CardForm f = newForm();
    f.personNote = "Allergisk";
    database::RowBuffer row(*c);
    ASSERT_TRUE(row.openEmpty());
    const CardSaveResult r = SaveCardForm(f, row, options);
    EXPECT_EQ(r.outcome, CardSaveResult::Failed);
    EXPECT_TRUE(r.message.contains("Misslyckades att spara bilderna.")) << r.message.toStdString();
    // A card ready for production without its photo would print without it.
    EXPECT_EQ(cards(), 0);
    // The person note was undone together with the card.
    EXPECT_EQ(test::CountRows(*c, "SELECT 1 FROM \"Notes\""), 0);
    EXPECT_EQ(f.fieldInputText("Field1"), "Anna");
    EXPECT_TRUE(row.isEmpty()) << "the buffer is as before the save";
}

INSTANTIATE_ON_ENGINES(CardFormTest);

} // namespace
