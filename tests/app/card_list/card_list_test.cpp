/*
 * Checks the card list's logic without a database: status-cell icons and bands, the search panel's
 * group and filter choices, the delayed auto search, and the data-field setup's conversion between
 * settings strings and the number and validity rules. A second set, parameterized over both
 * engines with the CardDbTest fixture, stores a changed card-number counter and deletes cards
 * together with a person's pictures and notes. The status cases fix today at 2025-03-07, so each
 * expiry case is a date on one side of it. Icon lists are compared whole and in order.
 */
#include "app/card_list/auto_search.h"
#include "app/card_list/card_delete.h"
#include "app/card_list/card_list_logic.h"
#include "app/settings/data_field_setup.h"
#include "app/card_list/status_cell.h"
#include "database/cards/card_numbers.h"
#include "database/cards/notes.h"
#include "database/images/person_images.h"
#include "database/projects/settings_store.h"
#include "foundation/text/property_string.h"
#include "tests/app/card_list/fake_search_delay.h"
#include "tests/database/card_db_fixture.h"

#include <QImage>
#include <gtest/gtest.h>

namespace vantix::app {
namespace {

using test::CountRows;
using test::Exec;

// Status cells.

struct DecorationCase
{
    // Label for SCOPED_TRACE, so a failing case names itself.
    const char *what;
    QVariant status;
    QVariant validTo;
    QVariant delivered;
    QVariant invoiced;
    // The delivery and invoice options passed to DecorateStatusCell, separate from the card's own
    // delivered and invoiced values.
    bool delivery;
    bool invoice;
    bool photo;
    // The expected icons, in the order the cell draws them.
    std::vector<CellIcon> icons;
};

TEST(StatusCellTest, TheStatusCellDrawsItsIconAndMarksByTheCardsState)
{
    const QDate today(2025, 3, 7);
    const CellIcon active{ImageList::Status, 1, {2, 0}};
    const CellIcon notDone{ImageList::StatusFrame, 1, {2, 0}};
    const CellIcon expired{ImageList::StatusFrame, 3, {2, 0}};
    const CellIcon photo{ImageList::Photo, 1, {3, 0}};
    const CellIcon deliveredMark{ImageList::StatusDecoration, 1, {9, 4}};
    const QVariant none;
    // Worked edges: ValidTo equal to today gives no expiry mark, one day earlier gives the frame
    // with image 3, and a text date is treated like a QDate. Status 3 gets no expiry mark even
    // when expired. A delivered card that is not invoiced gets the delivered mark before the
    // not-done frame.
    const DecorationCase cases[] = {
        {"active, valid today", 1, QDate(2025, 3, 7), none, none, false, false, false, {active}},
        {"active, expired yesterday",
         1,
         QDate(2025, 3, 6),
         none,
         none,
         false,
         false,
         false,
         {active, expired}},
        {"expiry as text",
         1,
         QStringLiteral("2025-03-06"),
         none,
         none,
         false,
         false,
         false,
         {active, expired}},
        {"no ValidTo", 1, none, none, none, false, false, true, {active, photo}},
        {"not ready: image 2 with the frame",
         0,
         QDate(2000, 1, 1),
         none,
         none,
         true,
         true,
         false,
         {{ImageList::Status, 2, {2, 0}}, notDone}},
        {"blocked, expired: no expiry mark",
         3,
         QDate(2000, 1, 1),
         none,
         none,
         false,
         false,
         false,
         {{ImageList::Status, 3, {2, 0}}}},
        {"delivery on, not delivered", 1, none, none, none, true, false, false, {active, notDone}},
        {"delivery on, delivered", 1, none, "2025-01-01", none, true, false, false, {active}},
        {"delivered, not invoiced",
         1,
         none,
         "2025-01-01",
         none,
         true,
         true,
         false,
         {active, deliveredMark, notDone}},
        {"delivered and invoiced", 1, none, "2025-01-01", "2025-02-01", true, true, false, {active}},
        {"invoice only, not invoiced", 1, none, none, none, false, true, false, {active, notDone}},
        {"options off", 1, none, none, none, false, false, false, {active}},
    };
    for (const DecorationCase &c : cases) {
        SCOPED_TRACE(c.what);
        StatusCellValues values;
        values.status = c.status;
        values.validTo = c.validTo;
        values.delivered = c.delivered;
        values.invoiced = c.invoiced;
        values.hasPhoto = c.photo;
        // Each case passes its own options as {delivery, invoice}, with today fixed.
        const StatusCellDecoration d =
            DecorateStatusCell(StatusColumn::Status, values, {c.delivery, c.invoice}, today);
        EXPECT_TRUE(d.drawn);
        EXPECT_EQ(d.band, kStatusBand);
        EXPECT_EQ(d.icons, c.icons);
    }
}

TEST(StatusCellTest, ProductionAndSyncCellsAndImagesTheListLacks)
{
    const QDate today(2025, 3, 7);
    // Production codes do not map to the same image index: 0 gives 6, 1 and 2 swap, 3, 4, 7 and 9
    // keep their numbers, and 5 gives 0.
    const std::pair<int, int> prod[] = {{0, 6}, {1, 2}, {2, 1}, {3, 3}, {4, 4}, {7, 7}, {9, 9}, {5, 0}};
    for (const auto &[code, image] : prod) {
        StatusCellValues v;
        v.prodStatus = code;
        // Even with a photo, the production column gets only the single production icon.
        v.hasPhoto = true; // no photo mark here
        const auto d = DecorateStatusCell(StatusColumn::ProdStatus, v, {}, today);
        EXPECT_EQ(d.icons, (std::vector<CellIcon>{{ImageList::ProdStatus, image, {2, 0}}})) << code;
    }
    StatusCellValues sync;
    sync.extSync = true;
    auto d = DecorateStatusCell(StatusColumn::ExtSync, sync, {}, today);
    EXPECT_EQ(d.band, kSyncBand);
    EXPECT_EQ(d.icons, (std::vector<CellIcon>{{ImageList::ExtSync, 1, {2, 0}}}));
    // A null extSync still draws the sync band, with no icon on it.
    sync.extSync = QVariant(); // null: the band alone
    d = DecorateStatusCell(StatusColumn::ExtSync, sync, {}, today);
    EXPECT_TRUE(d.drawn);
    EXPECT_TRUE(d.icons.empty());

    // A status past the list's images keeps the grid's own drawing.
    StatusCellValues printed;
    printed.status = 10;
    // The callback reports seven images for every list, so status 10 lies past them and the cell
    // is left to the grid.
    EXPECT_FALSE(
        DecorateStatusCell(StatusColumn::Status, printed, {}, today, [](ImageList) { return 7; }).drawn);
    // The column name is matched without regard to case.
    EXPECT_EQ(StatusColumnOf("STATUS"), StatusColumn::Status);
    EXPECT_EQ(StatusColumnOf("prodStatus"), StatusColumn::ProdStatus);
    EXPECT_EQ(StatusColumnOf("Field1"), StatusColumn::None);
}

// Choices of the search panel.

TEST(CardListLogicTest, TheArchiveGroupIsListedLastInParenthesesAndMovedToByItsName)
{
    // The archive group moves to the end in parentheses; moveHints keep the bare names and
    // archiveItem is its index in items.
    GroupChoices c = BuildGroupChoices({"Arkiv", "Bygg", "Drift"}, "Arkiv");
    EXPECT_EQ(c.items, QStringList({"Bygg", "Drift", "(Arkiv)"}));
    EXPECT_EQ(c.moveHints, QStringList({"Bygg", "Drift", "Arkiv"}));
    EXPECT_EQ(c.archiveItem, 2);
    // The parenthesised item maps back to the group's name, matched without regard to case.
    EXPECT_EQ(GroupOfItem("(arkiv)", "Arkiv"), "Arkiv");
    EXPECT_EQ(GroupOfItem("Bygg", "Arkiv"), "Bygg");

    // An archive name that no group has changes nothing, and archiveItem is -1.
    c = BuildGroupChoices({"Bygg", "Drift"}, "Arkiv"); // set but unused
    EXPECT_EQ(c.items, QStringList({"Bygg", "Drift"}));
    EXPECT_EQ(c.archiveItem, -1);
    c = BuildGroupChoices({"Arkiv", "Bygg"}, ""); // no archive group: nothing special
    EXPECT_EQ(c.items, QStringList({"Arkiv", "Bygg"}));
}

TEST(CardListLogicTest, DropDownsBindingsAndPeriods)
{
    // Every drop-down starts with the empty choice and "(Tomt)", even when there are no values.
    EXPECT_EQ(FilterDropDownItems({}), QStringList({"", "(Tomt)"}));
    EXPECT_EQ(FilterDropDownItems({"A", "B"}), QStringList({"", "(Tomt)", "A", "B"}));
    EXPECT_EQ(FilterBindingOf(""), FilterBindingKind::AllFields);
    // The "period:" prefix is matched without regard to case, and the column is the text after it.
    EXPECT_EQ(FilterBindingOf("period:Created"), FilterBindingKind::Period);
    EXPECT_EQ(FilterBindingColumn("Period:Created"), "Created");
    EXPECT_EQ(FilterBindingOf("ClientName"), FilterBindingKind::Column);
    EXPECT_EQ(SplitPeriodText("2025-01-01 - 2025-12-31").to, "2025-12-31");
    // A single date with no " - " separator gives no from date.
    EXPECT_EQ(SplitPeriodText("2025-01-01").from, "");
    EXPECT_EQ(JoinPeriodText("2025-01-01", "2025-01-31"), "2025-01-01 - 2025-01-31");
}

TEST(AutoSearchTest, FastTypingSearchesOnce400MsAfterTheLastKey)
{
    // The fake clock advances only when the test tells it to, so each search time is exact.
    test::FakeDelay clock;
    std::vector<int> searches;
    AutoSearch search(clock, [&] { searches.push_back(clock.now); });
    search.enabled = true;
    for (int key = 0; key < 5; ++key) {
        search.textTyped();
        clock.advance(100);
    }
    EXPECT_TRUE(searches.empty());
    clock.advance(299);
    EXPECT_TRUE(searches.empty());
    clock.advance(1);
    // Five keys 100 ms apart put the last key at 400, so the single search runs at 400 + 400 =
    // 800.
    EXPECT_EQ(searches, std::vector<int>{800}); // last key at 400
    clock.advance(1000);
    EXPECT_EQ(searches.size(), 1u);

    search.textTyped();
    // A search started another way cancels the pending one.
    search.searchStarted(); // Enter searched meanwhile
    clock.advance(1000);
    EXPECT_EQ(searches.size(), 1u);

    // With the search disabled, typing never starts a search.
    search.enabled = false;
    search.textTyped();
    clock.advance(1000);
    EXPECT_EQ(searches.size(), 1u);
}

// The data-field setup.

TEST(DataFieldSetupTest, TheEnteredNextNumberBecomesTheCounterBeforeIt)
{
    // The counter keeps the entered width: "0100" gives "0099" and "10" gives "09". Text that is
    // not a number gives zeros of the same width, and an empty entry gives "0".
    const std::pair<const char *, const char *> cases[] = {{"0100", "0099"}, {"0012", "0011"}, {"1", "0"},
                                                           {"abc", "000"},   {"", "0"},        {"10", "09"}};
    for (const auto &[entered, stored] : cases)
        EXPECT_EQ(CounterBeforeNumber(entered), stored) << entered;
}

TEST(DataFieldSetupTest, HiddenFieldsStayAWellFormedTabList)
{
    // "=1" removes a field from the hidden list, "=0" adds it, and any other value is ignored. The
    // result always ends with a tab, and a field is never listed twice.
    EXPECT_EQ(ApplyVisibilityChanges("Email\tGroup\t", "Group=1\tField2=0\tRef=x"), "Email\tField2\t");
    EXPECT_EQ(ApplyVisibilityChanges("Email", "Field2=0"), "Email\tField2\t");
    EXPECT_EQ(ApplyVisibilityChanges("", "Field2=0\tField2=0"), "Field2\t");
    EXPECT_EQ(ApplyVisibilityChanges("Email\t", "Email=0"), "Email\t");
    // Labels are replaced or appended, and the list ends with a tab.
    EXPECT_EQ(ApplyLabelChanges("Field1=Reg.nr.\t", "Field1=Regnr\tField2=Märke"),
              "Field1=Regnr\tField2=Märke\t");
}

TEST(DataFieldSetupTest, TheBuiltInFieldsRulesGoBackAndForth)
{
    const ScopedFormat format{FormatSettings::Swedish(), QDateTime(QDate(2025, 3, 7), QTime(10, 0))};
    database::CardNumberOptions numbers;
    numbers.check = true;
    database::ValidityRules validity;
    validity.validToType = 3;
    validity.validToPlusMonths = 24;
    validity.validFromRequired = true;
    // Builds the settings string from the rules and the counter "0012"; each field's nested
    // settings are stored in multiline-encoded form.
    const QString settings = PermitDataFieldSettings(numbers, validity, "0012");
    EXPECT_EQ(GetPropValue("CardNumber", settings), "1");
    EXPECT_EQ(GetPropValue("ValidTo", settings), "3");
    EXPECT_EQ(GetPropValue("Printed", settings), "5");
    EXPECT_EQ(GetPropValue("User", settings), "4");
    EXPECT_EQ(DecodeMultiline(GetPropValue("CardNumber.data", settings)), "0012");
    const QString numberRules = DecodeMultiline(GetPropValue("CardNumber.settings", settings));
    EXPECT_EQ(GetPropValue("CounterCheck", numberRules), "1");
    EXPECT_FALSE(HasProp("CounterDisabled", numberRules));
    const QString toRules = DecodeMultiline(GetPropValue("ValidTo.settings", settings));
    // validToType 3 is written as DateType "Plus" with the month count in DatePlus.
    EXPECT_EQ(GetPropValue("DateType", toRules), "Plus");
    EXPECT_EQ(GetPropValue("DatePlus", toRules), "24");
    EXPECT_EQ(GetPropValue("Required", DecodeMultiline(GetPropValue("ValidFrom.settings", settings))), "1");
    EXPECT_EQ(GetPropValue("-AllFixedFields", ClientDataFieldSettings()), "4");

    // OK without touching the built-in fields changes and writes nothing.
    PermitRulesChange change = ApplyPermitDataFieldSettings(settings, numbers, validity);
    EXPECT_TRUE(change.systemValues.empty());
    EXPECT_FALSE(change.counter);

    // Only fields marked ".changed" are read back; the edits disable the counter, require a card
    // number and switch ValidTo to a fixed last date.
    QString edited = SetPropValue("CardNumber.changed", "1", settings);
    edited = SetPropValue("CardNumber.data", EncodeMultiline("0100"), edited);
    edited = SetPropValue("CardNumber.settings", EncodeMultiline("CounterDisabled=1\tRequired=1\t"), edited);
    edited = SetPropValue("ValidTo.changed", "1", edited);
    edited = SetPropValue("ValidTo.settings", EncodeMultiline("DateType=Last\t"), edited);
    edited = SetPropValue("ValidTo.data", EncodeMultiline("2026-05-01"), edited);
    change = ApplyPermitDataFieldSettings(edited, numbers, validity);
    EXPECT_EQ(change.counter, "0099");
    EXPECT_TRUE(change.numbers.counterDisabled && change.numbers.required);
    // The new number settings lack CounterCheck, so check is turned off.
    EXPECT_FALSE(change.numbers.check);
    EXPECT_EQ(change.validity.validToType, 2);
    EXPECT_EQ(change.validity.validToLast, QDate(2026, 5, 1));
    EXPECT_EQ(change.validity.validFromType, validity.validFromType); // not changed
    using Values = std::vector<std::pair<QString, QString>>;
    // Every system value of a changed field is written, and the options that are turned off are
    // written as empty strings.
    EXPECT_EQ(change.systemValues, (Values{{"CardNumberDisabled", "1"},
                                           {"CardNumberCheck", ""},
                                           {"CardNumberRequired", "1"},
                                           {"ValidToType", "Last"},
                                           {"ValidToPlus", ""},
                                           {"ValidToLast", "2026-05-01"},
                                           {"ValidToRequired", ""}}));

    // A "Last" date that does not convert keeps the last one.
    edited = SetPropValue("ValidTo.data", EncodeMultiline("not a date"), edited);
    // The date text does not convert, so the previous validToLast is kept.
    validity.validToLast = QDate(2024, 1, 2);
    EXPECT_EQ(ApplyPermitDataFieldSettings(edited, numbers, validity).validity.validToLast,
              QDate(2024, 1, 2));
}

// On both engines.

using CardCommandsTest = test::CardDbTest;

QImage Picture(QColor color)
{
    // A solid single-colour picture of fixed size, enough to check that an image is stored and
    // loaded again.
    QImage image(40, 50, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

TEST_P(CardCommandsTest, TheNextCardGetsExactlyTheNumberEnteredInTheFieldSetup)
{
    PermitRulesChange change;
    // The counter stored is the number before the one entered, so the next card gets "0100".
    change.counter = CounterBeforeNumber("0100");
    change.systemValues = {{"CardNumberCheck", "1"}};
    ASSERT_TRUE(StorePermitRulesChange(*c, change));
    EXPECT_EQ(database::SettingsStore(*c).GetSystemValue("CardNumber"), "0099");
    EXPECT_EQ(database::SettingsStore(*c).GetSystemValue("CardNumberCheck"), "1");
    EXPECT_EQ(database::NextCardNumber(*c, true), "0100");

    change = {};
    // "abc" gives the counter "000", so the next number is "001" with the width kept.
    change.counter = CounterBeforeNumber("abc");
    ASSERT_TRUE(StorePermitRulesChange(*c, change));
    EXPECT_EQ(database::NextCardNumber(*c, false), "001");
}

TEST_P(CardCommandsTest, DeletingAPersonsLastCardTakesThePicturesAndNoteOneOfTwoKeepsThem)
{
    // Two cards of person 5 and one card of person 6, whose card must survive every delete.
    const qint64 first = addCard({{"PersonID", 5}, {"ClientName", "Åsa"}});
    const qint64 second = addCard({{"PersonID", 5}, {"ClientName", "Åsa"}});
    const qint64 other = addCard({{"PersonID", 6}, {"ClientName", "Bo"}});
    const QImage photo = Picture(Qt::red);
    const QImage signature = Picture(Qt::blue);
    ASSERT_TRUE(database::SavePersonImages(*c, 5, &photo, &signature));
    ASSERT_TRUE(database::SetPersonNote(*c, 5, "Allergisk"));
    ASSERT_TRUE(database::SetCardNote(*c, first, "Första"));

    // Deleting one of two cards keeps the person's pictures and note but removes that card's own
    // note.
    CardDeleteResult result = DeleteCardRecord(*c, first, 5);
    EXPECT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_FALSE(result.personCleared);
    EXPECT_EQ(CountRows(*c, "SELECT 1 FROM \"Data\" WHERE \"PersonID\" = 5"), 1);
    EXPECT_EQ(CountRows(*c, "SELECT 1 FROM \"Images\" WHERE \"PersonID\" = 5"), 1);
    EXPECT_EQ(database::GetPersonNote(*c, 5), "Allergisk");
    EXPECT_EQ(database::GetCardNote(*c, first), "");

    // Deleting the person's last card clears the pictures and the note, and reports personCleared.
    result = DeleteCardRecord(*c, second, 5);
    EXPECT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_TRUE(result.personCleared);
    EXPECT_EQ(CountRows(*c, "SELECT 1 FROM \"Data\" WHERE \"PersonID\" = 5"), 0);
    EXPECT_EQ(CountRows(*c, "SELECT 1 FROM \"Images\" WHERE \"PersonID\" = 5"), 0);
    EXPECT_EQ(database::GetPersonNote(*c, 5), "");
    EXPECT_EQ(CountRows(*c, "SELECT 1 FROM \"Data\" WHERE \"CardID\" = ?", {other}), 1);

    // A card that is gone already is a failure, not a success.
    result = DeleteCardRecord(*c, second, 5);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.isEmpty());
}

// A trigger stands in for a delete the database refuses (a lock, a
// constraint): whichever step fails, the person keeps everything.
TEST_P(CardCommandsTest, AFailedDeleteKeepsThePersonsPicturesAndNoteAndIsReported)
{
    const qint64 card = addCard({{"PersonID", 5}, {"ClientName", "Åsa"}});
    const QImage photo = Picture(Qt::red);
    const QImage signature = Picture(Qt::blue);
    ASSERT_TRUE(database::SavePersonImages(*c, 5, &photo, &signature));
    ASSERT_TRUE(database::SetPersonNote(*c, 5, "Allergisk"));
    ASSERT_TRUE(database::SetCardNote(*c, card, "Kortets"));
    // PostgreSQL needs a function for the trigger to call, while SQLite raises inline with
    // RAISE(ABORT).
    const bool pg = GetParam() == test::Engine::PostgreSql;
    // A trigger first on Data and then on Images makes each step of the delete fail in turn.
    for (const char *table : {"Data", "Images"}) {
        SCOPED_TRACE(table);
        if (pg) {
            Exec(*c,
                 "CREATE OR REPLACE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; "
                 "END; $$ LANGUAGE plpgsql");
            Exec(*c,
                 QString("CREATE TRIGGER refuse_delete BEFORE DELETE ON \"%1\" FOR EACH ROW EXECUTE FUNCTION "
                         "refuse()")
                     .arg(table));
        } else {
            Exec(*c, QString("CREATE TRIGGER refuse_delete BEFORE DELETE ON \"%1\" BEGIN SELECT RAISE(ABORT, "
                             "'refused'); END")
                         .arg(table));
        }
        const CardDeleteResult result = DeleteCardRecord(*c, card, 5);
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.error.contains("refused")) << result.error.toStdString();
        EXPECT_EQ(CountRows(*c, "SELECT 1 FROM \"Data\" WHERE \"CardID\" = ?", {card}), 1);
        QImage loadedPhoto, loadedSignature;
        EXPECT_TRUE(database::LoadPersonImages(*c, 5, &loadedPhoto, &loadedSignature));
        EXPECT_EQ(loadedPhoto.size(), photo.size());
        EXPECT_EQ(loadedSignature.size(), signature.size());
        EXPECT_EQ(database::GetPersonNote(*c, 5), "Allergisk");
        EXPECT_EQ(database::GetCardNote(*c, card), "Kortets");
        // The trigger is dropped before the next table. SQLite's DROP TRIGGER takes no table name,
        // and PostgreSQL's does.
        Exec(*c, pg ? QString("DROP TRIGGER refuse_delete ON \"%1\"").arg(table)
                    : QStringLiteral("DROP TRIGGER refuse_delete"));
    }
    // With both triggers gone, the same delete succeeds.
    EXPECT_TRUE(DeleteCardRecord(*c, card, 5).ok);
}

// Runs the database tests on every engine the fixture knows.
INSTANTIATE_ON_ENGINES(CardCommandsTest);

} // namespace
} // namespace vantix::app
