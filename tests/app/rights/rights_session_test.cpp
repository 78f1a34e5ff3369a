/*
 * Tests RightsEditSession, which edits a copy of the type names, the right lines and the users'
 * type numbers. ApplyRightsEdit stores such a session to the rights and users files and to the
 * program's loaded state, and renumbers the users of an open list passed to it. rightsOf logs a
 * user in again and asks HasRight, so tests compare the rights users actually get before and after
 * an edit. The last test checks ChangedUserTypes against cases of two readings of the stored
 * rights.
 */
#include "app/users/login.h"
#include "app/rights/rights.h"
#include "app/rights/rights_session.h"
#include "tests/app/app_fixture.h"

#include <QDir>

using namespace vantix;
using namespace vantix::app;

namespace {

class RightsSessionTest : public test::AppTest
{
protected:
    // Three types; each right is held by exactly one of them.
    void SetUp() override
    {
        writeRightsText("Kassa\tLager\tChef\t\r\n"
                        "Ta bort kort\t1\t0\t0\r\n"
                        "Visa logg\t0\t1\t0\r\n"
                        "Databas\t0\t0\t1\r\n"
                        "AdvRight_Chef=DbRules=Status:=:1\r\n");
        // Bo holds Lager (2) and Cia holds Chef (3).
        writeUserText("Anna\t\t\t0\r\nBo\t\t\t2\r\nCia\t\t\t3\r\n");
        ASSERT_TRUE(LoadRightsTable());
    }

    // The rights a user holds after logging in again.
    QStringList rightsOf(const QString &user)
    {
        // Resets the previous login, so the rights come from this user's LoginAs against the
        // current loaded table.
        ResetLoginState();
        EXPECT_TRUE(LoginAs(user, false)) << qPrintable(user);
        QStringList held;
        for (const char *right : {"Ta bort kort", "Visa logg", "Databas"})
            if (HasRight(right))
                held << right;
        return held;
    }

    RightsEditSession session()
    {
        // One type number per stored user, in file order; the session uses them to refuse deleting
        // a type that a user holds.
        std::vector<int> types;
        for (const UserRecord &user : users())
            types.push_back(user.type);
        return RightsEditSession(UserTypeNames(), RightsLines(), types);
    }
};

// Deleting Kassa drops its value from every right line and moves each later type down by one.
// Stored users go from 2 to 1 and 3 to 2, Dan of the open list goes from 3 to 2, and 0 stays 0. Bo
// and Cia keep the same rights, and Cia, now type 2, still gets Chef's settings.
TEST_F(RightsSessionTest, DeletingATypeKeepsEveryUsersRights)
{
    const QStringList bo = rightsOf("Bo");
    const QStringList cia = rightsOf("Cia");
    ASSERT_EQ(bo, QStringList{"Visa logg"});
    ASSERT_EQ(cia, QStringList{"Databas"});

    RightsEditSession edit = session();
    ASSERT_TRUE(edit.deleteType(1));
    EXPECT_EQ(edit.typeNames(), QStringList({"Lager", "Chef"}));
    UserRecords open{{"Dan", "", "", 3}, {"Eva", "", "", 0}};
    QString failed;
    ASSERT_TRUE(ApplyRightsEdit(edit, &open, &failed));

    EXPECT_EQ(rightsText(), "Lager\tChef\t\r\n"
                            "Ta bort kort\t0\t0\r\n"
                            "Visa logg\t1\t0\r\n"
                            "Databas\t0\t1\r\n"
                            "AdvRight_Chef=DbRules=Status:=:1\r\n");
    const UserRecords saved = users();
    EXPECT_EQ(saved[0].type, 0);
    EXPECT_EQ(saved[1].type, 1);
    EXPECT_EQ(saved[2].type, 2);
    EXPECT_EQ(open[0].type, 2);
    EXPECT_EQ(open[1].type, 0);
    EXPECT_EQ(rightsOf("Bo"), bo);
    EXPECT_EQ(rightsOf("Cia"), cia);
    EXPECT_EQ(LoggedInUserTypeSettings(), "DbRules=Status:=:1");
}

TEST_F(RightsSessionTest, TheLoggedInUserMovesWithItsType)
{
    // The logged-in user's type number changes with the deletion, without a new login: Cia goes
    // from 3 to 2 and keeps Chef's right.
    ASSERT_TRUE(LoginAs("Cia", false));
    RightsEditSession edit = session();
    ASSERT_TRUE(edit.deleteType(1));
    ASSERT_TRUE(ApplyRightsEdit(edit, nullptr, nullptr));
    EXPECT_EQ(LoggedInUserType(), 2);
    EXPECT_TRUE(HasRight("Databas"));
}

TEST_F(RightsSessionTest, ATypeAUserHoldsCannotBeDeleted)
{
    // Bo holds type 2 and Cia type 3, so neither can be deleted.
    RightsEditSession edit = session();
    EXPECT_TRUE(edit.typeHeld(2));
    EXPECT_FALSE(edit.deleteType(2));
    EXPECT_FALSE(edit.deleteType(3));
    EXPECT_EQ(edit.typeCount(), 3);
    // Users of an open list count as well.
    RightsEditSession withOpenList(UserTypeNames(), RightsLines(), {1});
    EXPECT_FALSE(withOpenList.deleteType(1));
    // After type 1 goes, the holder of type 3 holds type 2.
    ASSERT_TRUE(edit.deleteType(1));
    EXPECT_TRUE(edit.typeHeld(2));
    EXPECT_FALSE(edit.typeHeld(3));
    EXPECT_EQ(edit.currentType(3), 2);
    EXPECT_EQ(edit.currentType(1), -1);
}

TEST_F(RightsSessionTest, RenamingATypeKeepsItsSettings)
{
    // renameType moves the AdvRight_ line to the new name at once, so the settings follow the type
    // number and reach the stored file under Ledning.
    RightsEditSession edit = session();
    edit.renameType(3, "Ledning");
    EXPECT_EQ(edit.settings(3), "DbRules=Status:=:1");
    EXPECT_FALSE(edit.lines().join('\n').contains("AdvRight_Chef"));
    ASSERT_TRUE(ApplyRightsEdit(edit, nullptr, nullptr));
    EXPECT_EQ(UserTypeNames(), "Kassa\tLager\tLedning\t");
    EXPECT_EQ(GetUserTypeSettings(3), "DbRules=Status:=:1");
}

TEST_F(RightsSessionTest, TicksAndNewTypes)
{
    // The new type Extra gets number 4 and starts with no rights. A right line keeps only the
    // values that were written: "Ta bort kort" stays at three values after Kassa's tick is
    // cleared, while "Visa logg" gains a fourth for Extra. A right with no line gets none, so
    // there are still four lines. setSettings appends an AdvRight_ line for a type that had none.
    RightsEditSession edit = session();
    edit.addType("Extra");
    EXPECT_FALSE(edit.granted(4, "Visa logg"));
    edit.setGranted(4, "Visa logg", true);
    edit.setGranted(1, "Ta bort kort", false);
    edit.setGranted(4, "Unknown right", true); // rights without a line are left alone
    EXPECT_EQ(edit.lines()[0], "Ta bort kort\t0\t0\t0");
    EXPECT_EQ(edit.lines()[1], "Visa logg\t0\t1\t0\t1");
    EXPECT_EQ(edit.lines().size(), 4);
    edit.setSettings(4, "Variables=LayoutFilter=A%");
    EXPECT_EQ(edit.lines().last(), "AdvRight_Extra=Variables=LayoutFilter=A%");
    EXPECT_EQ(edit.typeNamesText(), "Kassa\tLager\tChef\tExtra\t");
}

TEST_F(RightsSessionTest, WhenTheRightsFileCannotBeSavedNeitherFileChanges)
{
    const QString usersBefore = userText();
    ASSERT_TRUE(QFile::remove(RightsFilePath()));
    // A folder in place of the rights file makes the store fail. The users file, Dan's open-list
    // type, and the loaded names and lines stay as they were, and failed names the rights file's
    // path.
    ASSERT_TRUE(QDir(dir.path()).mkdir("UserRights.enc"));
    RightsEditSession edit = session();
    ASSERT_TRUE(edit.deleteType(1));
    UserRecords open{{"Dan", "", "", 3}};
    QString failed;
    EXPECT_FALSE(ApplyRightsEdit(edit, &open, &failed));
    EXPECT_EQ(failed, RightsFilePath());
    EXPECT_EQ(userText(), usersBefore);
    EXPECT_EQ(open[0].type, 3);
    EXPECT_EQ(UserTypeNames(), "Kassa\tLager\tChef\t");
    EXPECT_EQ(RightsLines().size(), 4);
}

// Two readings of the rights file name the types whose stored rights
// differ: what the rights dialog's OK tells when another workstation
// stored the file after the dialog opened.
TEST(ChangedUserTypes, NameEachTypeWhoseStoredRightsDiffer)
{
    // Before reading: "Visa logg" has no value for Chef. The case that writes a 0 there shows that
    // a missing value and a written 0 differ.
    const StoredRights before{"Kassa\tLager\tChef\t",
                              {"Ta bort kort\t1\t0\t0", "Visa logg\t0\t1", "AdvRight_Chef=DbRules=Status:=:1"}};
    // Each case gives the after reading and the type names expected, in the order ChangedUserTypes
    // returns them.
    const struct
    {
        const char *change;
        StoredRights after;
        QStringList changed;
    } cases[] = {
        {"nothing", before, {}},
        {"a right of one type",
         {before.typeNames, {"Ta bort kort\t1\t1\t0", "Visa logg\t0\t1", "AdvRight_Chef=DbRules=Status:=:1"}},
         {"Lager"}},
        {"a value written where none was",
         {before.typeNames, {"Ta bort kort\t1\t0\t0", "Visa logg\t0\t1\t0", "AdvRight_Chef=DbRules=Status:=:1"}},
         {"Chef"}},
        {"a type's rules",
         {before.typeNames, {"Ta bort kort\t1\t0\t0", "Visa logg\t0\t1", "AdvRight_Chef=DbRules=Status:=:2"}},
         {"Chef"}},
        {"a type's rules added",
         {before.typeNames,
          {"Ta bort kort\t1\t0\t0", "Visa logg\t0\t1", "AdvRight_Chef=DbRules=Status:=:1",
           "AdvRight_Kassa=DbRules=Group:=:A"}},
         {"Kassa"}},
        {"a type added", {before.typeNames + "Vakt\t", before.lines}, {"Vakt"}},
        {"a type renamed", {"Kassa\tLager\tLedning\t", before.lines}, {"Ledning", "Chef"}},
        // Users hold types by number: every type after a deleted one moves.
        {"the first type deleted",
         {"Lager\tChef\t", {"Ta bort kort\t0\t0", "Visa logg\t1", "AdvRight_Chef=DbRules=Status:=:1"}},
         {"Lager", "Chef", "Kassa"}},
        // Each number keeps its rights, but a user of the first type is now
        // a "Chef", under Chef's rules.
        {"two types trade names",
         {"Chef\tLager\tKassa\t", {"Ta bort kort\t1\t0\t0", "Visa logg\t0\t1", "AdvRight_Chef=DbRules=Status:=:1"}},
         {"Chef", "Kassa"}},
        {"a right line without values", {before.typeNames, before.lines + QStringList{"Databas"}}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        // A type counts as changed when its number, its name, its right values or its settings
        // differ between the readings. A right line with no values changes no type.
        EXPECT_EQ(ChangedUserTypes(before, c.after), c.changed);
    }
}

} // namespace
