// Value lists opened while another workstation holds the card table so
// that it cannot be read: a filter's drop-down, the group list and the
// replace dialog's values each tell once what they could not read, in the
// lock's words, and drop down no empty list as if the column had no values.
#include "app/card_list/card_list_panel.h"
#include "app/commands/replace_value_dialog.h"
#include "app/main_window/main_window_ui.h"
#include "tests/app/engine_demo_window.h"
#include "tests/database/modal_runner.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>

#include <functional>

namespace vantix::app {
namespace {

const QString kValueListLockWords = QStringLiteral("En annan arbetsstation höll uppgifterna låsta");

class UnreadValueLists : public test::EngineDemoWindowTest
{
protected:
    void SetUp() override
    {
        if (const QString skip = startOnEngine(); !skip.isEmpty())
            GTEST_SKIP() << skip.toStdString();
        showAtNormalSize();
    }
    // The sentence a list not read is told with, for the field's label.
    QString notRead(const QString &label) const
    {
        return QStringLiteral("Värdena i fältet %1 kunde inte läsas från databasen %2.\r\n\r\n")
            .arg(label, window->cards().connection()->details().databaseName);
    }
    void expectToldOnce(std::size_t since, const QString &start)
    {
        const QStringList told = shownSince(since);
        ASSERT_EQ(told.size(), 1) << told.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(told[0].startsWith(start)) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(kValueListLockWords)) << told[0].toStdString();
    }
};

TEST_P(UnreadValueLists, AFilterAndTheGroupListTellWhatTheyCouldNotRead)
{
    CardListPanel &list = window->cardList();
    QComboBox *filter = list.ui().cbFilter[0];
    QComboBox *groups = list.ui().cbGroup;
    const QString groupLabel = window->cards().fields().GetFieldLabel(QStringLiteral("Group"));
    const QString nameLabel = window->cards().fields().GetFieldLabel(QStringLiteral("ClientName"));
    // The first filter on the name column, as the filter menu sets it.
    filter->setProperty("filterColumn", QStringLiteral("ClientName"));
    const struct
    {
        const char *what;
        std::function<void()> open;
        QComboBox *box;
        QString told;
    } lists[] = {
        {"a filter's drop-down", [&] { filter->showPopup(); }, filter, notRead(nameLabel)},
        {"the group list",
         [&] {
             // Read again when it next opens, as after a command.
             list.invalidateGroupList();
             groups->showPopup();
         },
         groups, notRead(groupLabel)},
    };
    shortenLockWait();
    for (const auto &each : lists) {
        SCOPED_TRACE(each.what);
        const int items = each.box->count();
        ASSERT_NO_FATAL_FAILURE(holdTheDatabase());
        const std::size_t since = messages.shown().size();
        runFromEventLoop(each.open);
        releaseTheDatabase();
        expectToldOnce(since, each.told);
        EXPECT_FALSE(each.box->view()->isVisible()) << "no list dropped down";
        EXPECT_EQ(each.box->count(), items) << "the list as it was";
        each.box->hidePopup();
    }
}

TEST_P(UnreadValueLists, TheReplaceDialogsValuesTellWhatTheyCouldNotRead)
{
    const QString nameLabel = window->cards().fields().GetFieldLabel(QStringLiteral("ClientName"));
    shortenLockWait();
    std::size_t since = 0;
    bool opened = false;
    int items = -1;
    test::OnNextModal([&](QDialog *dialog) {
        auto *replace = dynamic_cast<TdlgChangeValue *>(dialog);
        if (!replace) {
            dialog->reject();
            return;
        }
        opened = true;
        const int name = replace->cbFields()->findText(nameLabel);
        EXPECT_GE(name, 0);
        replace->cbFields()->setCurrentIndex(name);
        holdTheDatabase();
        since = messages.shown().size();
        replace->fromBox()->showPopup();
        releaseTheDatabase();
        items = replace->fromBox()->count();
        EXPECT_FALSE(replace->fromBox()->view()->isVisible());
        dialog->reject();
    });
    runFromEventLoop([this] { window->ui.miReplace->trigger(); });
    ASSERT_TRUE(opened);
    expectToldOnce(since, notRead(nameLabel));
    EXPECT_EQ(items, 0) << "no values shown as if the column had none";
}

INSTANTIATE_TEST_SUITE_P(Engines, UnreadValueLists, testing::Values(test::Engine::Sqlite, test::Engine::PostgreSql),
                         test::EngineName);

} // namespace
} // namespace vantix::app
