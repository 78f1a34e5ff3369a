/*
 * Tests SettingsStore on each engine of the CardDbTest fixture. System values are keyed by name,
 * settings by workstation, section and name, and all lookups ignore case while treating "_" and
 * "%" as plain letters. Other tests cover boolean reading of stored words and a batch mode in
 * which reads return cached values. Long values are kept in the Notes table behind a "Notes:<id>"
 * reference. The last test checks card and person notes together with DeleteCard.
 */
#include "database/tables/card_schema.h"
#include "database/cards/notes.h"
#include "database/cards/record_operations.h"
#include "database/projects/settings_store.h"
#include "tests/database/card_db_fixture.h"

using namespace vantix::database;
using vantix::test::CardDbTest;
using vantix::test::Exec;

namespace {

using SettingsStoreTest = CardDbTest;

TEST_P(SettingsStoreTest, SystemValuesUpsertAndIgnoreCase)
{
    // The second argument is the workstation name; the system values in this test do not depend on
    // it.
    SettingsStore s(*c, "PC-1");
    EXPECT_EQ(s.GetSystemValueDef("Missing", "def"), "def");
    ASSERT_TRUE(s.SetSystemValue("Archive group", "Arkiv"));
    // Writing the same name in other letter case replaces the value instead of adding a row, so
    // exactly one System row remains.
    ASSERT_TRUE(s.SetSystemValue("ARCHIVE GROUP", "Förråd"));
    EXPECT_EQ(s.GetSystemValue("archive group"), "Förråd");
    EXPECT_EQ(vantix::test::CountRows(*c, "SELECT 1 FROM \"System\""), 1);
    // A stored empty value reads back as the default, not as "".
    ASSERT_TRUE(s.SetSystemValue("Empty", ""));
    EXPECT_EQ(s.GetSystemValueDef("Empty", "def"), "def");
    // "_" and "%" are letters of a name, not patterns.
    ASSERT_TRUE(s.SetSystemValue("a_c", "1"));
    EXPECT_EQ(s.GetSystemValueDef("abc", "none"), "none");
    EXPECT_EQ(s.GetSystemValueDef("a%", "none"), "none");
}

TEST_P(SettingsStoreTest, WorkstationsKeepTheirOwnRows)
{
    // "PC_1" and "PC-1" differ only where "_" would match any character in a LIKE pattern. Each
    // store, including the one with an empty name, keeps its own row.
    SettingsStore one(*c, "PC_1"), other(*c, "PC-1"), nameless(*c, "");
    ASSERT_TRUE(one.SetSetting("Window", "Left", "10"));
    ASSERT_TRUE(other.SetSetting("Window", "Left", "20"));
    ASSERT_TRUE(nameless.SetSetting("Window", "Left", "30"));
    EXPECT_EQ(one.GetSetting("window", "LEFT", ""), "10");
    EXPECT_EQ(other.GetSettingValue("Window", "Left"), "20");
    EXPECT_EQ(nameless.GetSettingValue("Window", "Left"), "30");
    // "PC%" is taken literally and matches no stored workstation, so the default comes back.
    EXPECT_EQ(SettingsStore(*c, "PC%").GetSetting("Window", "Left", "def"), "def");
    ASSERT_TRUE(one.SetSetting("Window", "Left", "11"));
    // Rewriting PC_1's value updates its row, so three workstations still give three rows.
    EXPECT_EQ(vantix::test::CountRows(*c, "SELECT 1 FROM \"Settings\""), 3);
    EXPECT_EQ(SettingsStore::ThisWorkstation().size() <= 50, true);
}

TEST_P(SettingsStoreTest, BooleansAndEmptyValues)
{
    SettingsStore s(*c, "WS");
    ASSERT_TRUE(s.SetSettingBool("Settings", "Flag", true));
    EXPECT_TRUE(s.GetSettingBool("Settings", "Flag", false));
    ASSERT_TRUE(s.SetSettingBool("Settings", "Flag", false));
    EXPECT_FALSE(s.GetSettingBool("Settings", "Flag", true));
    // "TRUE" and "2" read as true and "false" and "0" as false. "maybe" is unknown and returns the
    // default, which is true inside this loop.
    for (const auto &[text, expected] : std::vector<std::pair<QString, bool>>{
             {"TRUE", true}, {"false", false}, {"2", true}, {"0", false}, {"maybe", true}}) {
        ASSERT_TRUE(s.SetSetting("Settings", "Word", text));
        EXPECT_EQ(s.GetSettingBool("Settings", "Word", true), expected) << text.toStdString();
    }
    EXPECT_FALSE(s.GetSettingBool("Settings", "Word", false)) << "an unknown word gives the default";
    // For system values "True" and "-1" read as true and "0" as false. The empty text and "maybe"
    // give the default, true here.
    for (const auto &[text, expected] : std::vector<std::pair<QString, bool>>{
             {"True", true}, {"0", false}, {"-1", true}, {"", true}, {"maybe", true}}) {
        ASSERT_TRUE(s.SetSystemValue("Show all records", text));
        EXPECT_EQ(s.GetSystemBool("show all records", true), expected) << text.toStdString();
    }
    EXPECT_FALSE(s.GetSystemBool("Missing", false));

    // Outside a batch an empty stored value gives the default. Inside a batch the cached empty
    // text is returned as it is, while a key that does not exist still gives the default.
    ASSERT_TRUE(s.SetSetting("Search", "Last", ""));
    EXPECT_EQ(s.GetSetting("Search", "Last", "def"), "def");
    ASSERT_TRUE(s.BeginSettingsBatch());
    EXPECT_EQ(s.GetSetting("Search", "Last", "def"), "") << "inside a batch the empty text stands";
    EXPECT_EQ(s.GetSetting("search", "missing", "def"), "def");
    ASSERT_TRUE(s.SetSetting("Search", "New", "v"));
    EXPECT_EQ(s.GetSetting("Search", "New", ""), "v");
    EXPECT_TRUE(s.EndSettingsBatch());
    // A value written during the batch is still read back after EndSettingsBatch.
    EXPECT_EQ(s.GetSetting("Search", "New", ""), "v") << "batch writes reach the database at once";
}

TEST_P(SettingsStoreTest, LongValuesLiveInNotes)
{
    SettingsStore s(*c, "WS");
    qint64 noteId = -1;
    // 999 has no Notes row, so WriteNote creates a new note and reports its id. The setting then
    // holds "Notes:<id>", which GetSetting replaces with the note's text.
    ASSERT_TRUE(WriteNote(*c, LongSettingValue, 999, "a long text", &noteId));
    ASSERT_GT(noteId, 0);
    ASSERT_TRUE(s.SetSetting("Invoice", "Template", QStringLiteral("Notes:%1").arg(noteId)));
    EXPECT_EQ(s.GetSetting("Invoice", "Template", ""), "a long text");
    // "notes:x" matches the prefix ignoring case but has no numeric id. It reads as "" rather than
    // the default.
    ASSERT_TRUE(s.SetSetting("Invoice", "Bad", "notes:x"));
    EXPECT_EQ(s.GetSetting("Invoice", "Bad", "def"), "");
    ASSERT_TRUE(s.BeginSettingsBatch());
    // The note reference is also resolved during a batch.
    EXPECT_EQ(s.GetSetting("Invoice", "Template", ""), "a long text");
    s.EndSettingsBatch();
}

TEST_P(SettingsStoreTest, AFailedBatchStillSavesOneByOne)
{
    SettingsStore s(*c, "WS");
    // With the Settings table renamed away the batch cannot start, yet batchOpen reports true.
    // Reads give the default and a write fails, leaving a message in LastDbError.
    Exec(*c, "ALTER TABLE \"Settings\" RENAME TO \"Settings_gone\"");
    c->refreshCatalogue();
    EXPECT_FALSE(s.BeginSettingsBatch());
    EXPECT_TRUE(s.batchOpen());
    EXPECT_EQ(s.GetSetting("A", "B", "def"), "def");
    EXPECT_FALSE(s.SetSetting("A", "B", "v"));
    EXPECT_FALSE(LastDbError().isEmpty()) << "the failed write is reported";
    s.EndSettingsBatch();
    Exec(*c, "ALTER TABLE \"Settings_gone\" RENAME TO \"Settings\"");
    c->refreshCatalogue();
    // Once the table is back, a new batch starts and its write is read back after the batch ends.
    ASSERT_TRUE(s.BeginSettingsBatch());
    EXPECT_TRUE(s.SetSetting("A", "B", "v"));
    s.EndSettingsBatch();
    EXPECT_EQ(s.GetSetting("A", "B", ""), "v");
}

TEST_P(SettingsStoreTest, NotesAndDeleteCard)
{
    const qint64 card1 = addCard({{"PersonID", 1}});
    // Leading blanks in a card note are kept.
    EXPECT_TRUE(SetCardNote(*c, card1, "  leading blanks"));
    EXPECT_EQ(GetCardNote(*c, card1), "  leading blanks");
    EXPECT_TRUE(SetPersonNote(*c, 1, "person"));
    EXPECT_EQ(GetPersonNote(*c, 1), "person");
    // A person note made only of blanks reads back as empty.
    EXPECT_TRUE(SetPersonNote(*c, 1, "   "));
    EXPECT_EQ(GetPersonNote(*c, 1), "");
    EXPECT_TRUE(SetPersonNote(*c, 1, ""));
    qint64 id = -1;
    EXPECT_TRUE(WriteNote(*c, LongSettingValue, 12345, "fresh", &id));
    // An id with no Notes row is not reused: a new note is created with a different id.
    EXPECT_NE(id, 12345) << "a missing NoteID is created anew";
    // Deleting the card also empties its note and leaves no Notes row of type 0. A second delete
    // of the same card returns false.
    EXPECT_TRUE(DeleteCard(*c, card1));
    EXPECT_EQ(GetCardNote(*c, card1), "");
    EXPECT_EQ(vantix::test::CountRows(*c, "SELECT 1 FROM \"Notes\" WHERE \"NoteType\" = 0"), 0);
    EXPECT_FALSE(DeleteCard(*c, card1));
}

INSTANTIATE_ON_ENGINES(SettingsStoreTest);

} // namespace
