#include "app/rights/rights.h"
#include "app/rights/rights_dialog.h"
#include "tests/app/app_fixture.h"
#include "tests/database/modal_runner.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

using namespace vantix;
using namespace vantix::app;

namespace {

class RightsDialogTest : public test::AppTest
{
protected:
    void SetUp() override
    {
        writeRightsText("Kassa\tLager\t\r\n"
                        "Ta bort kort\t1\t0\r\n"
                        "Visa logg\t0\t1\r\n"
                        "AdvRight_Lager=DbRules=Status:=:1\r\n");
        writeUserText("Anna\t\t\t0\r\nBo\t\t\t2\r\n");
        QStringList registrations;
        RegisterRight("-", "Verktyg", "", registrations);
        RegisterRight("Ta bort kort", "Ta bort tillstånd", "1", registrations);
        RegisterRight("Visa logg", "", "", registrations);
        ASSERT_TRUE(LoadRightsWithDefaults(registrations));
    }

    static QTreeWidgetItem *row(RightsDialog &dialog, int i) { return dialog.rightsView()->topLevelItem(i); }
};

TEST_F(RightsDialogTest, TicksFollowTheShownTypeAndReachTheFileOnOk)
{
    test::OnNextModal([](QDialog *d) {
        auto *dialog = static_cast<RightsDialog *>(d);
        EXPECT_EQ(dialog->shownType(), 2);
        EXPECT_EQ(dialog->typeList()->count(), 2);
        EXPECT_EQ(row(*dialog, 0)->text(0), "Verktyg");
        EXPECT_FALSE(row(*dialog, 0)->flags() & Qt::ItemIsUserCheckable);
        EXPECT_EQ(row(*dialog, 1)->checkState(0), Qt::Unchecked);
        EXPECT_EQ(row(*dialog, 2)->checkState(0), Qt::Checked);
        EXPECT_EQ(dialog->summary()->text(), "Databasregler");
        row(*dialog, 1)->setCheckState(0, Qt::Checked);
        dialog->selectType(1);
        EXPECT_EQ(row(*dialog, 1)->checkState(0), Qt::Checked);
        EXPECT_EQ(dialog->summary()->text(), "");
        row(*dialog, 1)->setCheckState(0, Qt::Unchecked);
        dialog->accept();
    });
    ASSERT_TRUE(EditRights(2));
    EXPECT_EQ(rightsText(), "Kassa\tLager\t\r\n"
                            "Ta bort kort\t0\t1\r\n"
                            "Visa logg\t0\t1\r\n"
                            "AdvRight_Lager=DbRules=Status:=:1\r\n");
}

TEST_F(RightsDialogTest, CancelChangesNothing)
{
    const QString before = rightsText();
    test::OnNextModal([](QDialog *d) {
        auto *dialog = static_cast<RightsDialog *>(d);
        dialog->addType("Ny");
        row(*dialog, 1)->setCheckState(0, Qt::Checked);
        dialog->reject();
    });
    EXPECT_FALSE(EditRights(1));
    EXPECT_EQ(rightsText(), before);
    EXPECT_EQ(UserTypeNames(), "Kassa\tLager\t");
}

TEST_F(RightsDialogTest, DeletingATypeAUserHoldsIsRefused)
{
    UserRecords open{{"Cia", "", "", 1}};
    test::OnNextModal([this](QDialog *d) {
        auto *dialog = static_cast<RightsDialog *>(d);
        dialog->deleteType(); // Lager: held by Bo
        EXPECT_EQ(dialog->typeList()->count(), 2);
        EXPECT_TRUE(messages.lastText().contains("kan inte tas bort"));
        dialog->selectType(1);
        dialog->deleteType(); // Kassa: held by Cia of the open list
        EXPECT_EQ(dialog->typeList()->count(), 2);
        dialog->reject();
    });
    EXPECT_FALSE(EditRights(2, &open));
}

TEST_F(RightsDialogTest, DeletingATypeRenumbersTheUsersOnOk)
{
    UserRecords open{{"Cia", "", "", 2}};
    test::OnNextModal([this](QDialog *d) {
        auto *dialog = static_cast<RightsDialog *>(d);
        messages.answer(IdYes);
        dialog->selectType(1);
        dialog->deleteType();
        EXPECT_EQ(dialog->typeList()->count(), 1);
        EXPECT_EQ(dialog->shownType(), 1);
        EXPECT_EQ(row(*dialog, 2)->checkState(0), Qt::Checked); // Lager's "Visa logg"
        dialog->renameType("Lager och kassa");
        dialog->accept();
    });
    ASSERT_TRUE(EditRights(1, &open));
    EXPECT_EQ(rightsText(), "Lager och kassa\t\r\n"
                            "Ta bort kort\t0\r\n"
                            "Visa logg\t1\r\n"
                            "AdvRight_Lager och kassa=DbRules=Status:=:1\r\n");
    EXPECT_EQ(users()[1].type, 1);
    EXPECT_EQ(open[0].type, 1);
}

} // namespace
