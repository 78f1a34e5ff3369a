// "Packa & reparera" and Bild > Justera refused while another workstation
// holds the database so that it cannot even be read (SQLite: its BEGIN
// EXCLUSIVE with a write pending; PostgreSQL: LOCK TABLE in ACCESS
// EXCLUSIVE MODE): each tells why once, with a warning, and the window
// keeps showing what the database holds: the card list its rows, also once
// the lock is gone and without a click, and the panel the stored photo, not
// the adjustment that was not saved.
#include "app/card_view/card_view_panel.h"
#include "app/commands/option_command_group.h"
#include "app/main_window/main_window_ui.h"
#include "capture/adjust/adjust_controls.h"
#include "capture/capture_dialog/capture_dialog.h"
#include "database/card_list/card_list_model.h"
#include "database/windows/status_window.h"
#include "database/images/person_images.h"
#include "layout/elements/element_controls.h"
#include "tests/app/engine_demo_window.h"
#include "tests/database/modal_runner.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace vantix::app {
namespace {

const QString kHeldDataWords = QStringLiteral("En annan arbetsstation höll uppgifterna låsta");

class RefusedCommandsKeepView : public test::EngineDemoWindowTest
{
protected:
    // The event loop left to run for a while, as a user who waits does.
    void idle(int milliseconds)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < milliseconds)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // The one message told since, checked for the lock's words and a warning.
    void expectToldOnce(std::size_t since, const QString &start)
    {
        const QStringList told = shownSince(since);
        ASSERT_EQ(told.size(), 1) << told.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(told[0].startsWith(start)) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(kHeldDataWords)) << told[0].toStdString();
        EXPECT_EQ(messages.shown().back().icon(), MbIconWarning);
    }
    // The names the card list shows, row by row.
    QStringList shownNames() const
    {
        const database::CardListModel &list = window->cards().cardList();
        const int column = list.fieldColumn(QStringLiteral("ClientName"));
        QStringList names;
        for (int row = 0; row < list.rowCount() && column >= 0; ++row)
            names << list.index(row, column).data().toString();
        return names;
    }
    static QImage asRgb(const QImage &image) { return image.convertToFormat(QImage::Format_RGB32); }
};

TEST_P(RefusedCommandsKeepView, PackaRefusedKeepsTheCardListAlsoAfterTheLockGoes)
{
    if (GetParam() != test::Engine::Sqlite)
        GTEST_SKIP() << "only a database file is packed";
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    showAtNormalSize();
    window->optionCommands().miDataClick();
    ASSERT_TRUE(window->ui.miPackDB->isEnabled());
    window->btGetClick();
    QApplication::processEvents();
    const QStringList names = shownNames();
    ASSERT_GT(names.size(), 1);
    ASSERT_FALSE(names.contains(database::PagedTableModel::NotReadText()));
    const qint64 current = window->mainListRecord().value(QStringLiteral("CardID")).toLongLong();

    ASSERT_NO_FATAL_FAILURE(holdTheDatabase());
    shortenLockWait();
    // What is told, and whether the status window was still up behind it.
    QStringList told;
    bool statusUpBehind = false;
    SetMessageHandler([&](const MessageRequest &request) {
        const database::StatusWindow *status = database::CurrentStatusWindow();
        statusUpBehind = statusUpBehind || (status && status->isVisible());
        told << request.text;
        EXPECT_EQ(request.icon(), MbIconWarning);
        return CautiousAnswer(request.flags);
    });
    runFromEventLoop([this] { window->ui.miPackDB->trigger(); });
    ASSERT_EQ(told.size(), 1) << told.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("Kunde inte packa databasen "))) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("\r\n\r\n") + kHeldDataWords)) << told[0].toStdString();
    EXPECT_FALSE(statusUpBehind) << "the status window closed before the warning";
    EXPECT_EQ(shownNames(), names);

    // The lock gone, the user waits: the list still shows its cards.
    releaseTheDatabase();
    idle(300);
    EXPECT_EQ(shownNames(), names);
    EXPECT_EQ(window->mainListRecord().value(QStringLiteral("CardID")).toLongLong(), current);
    EXPECT_EQ(told.size(), 1);
}

TEST_P(RefusedCommandsKeepView, JusteraRefusedShowsTheStoredPhotoAgain)
{
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    showAtNormalSize();
    // The current card's person has a photo of one colour to adjust.
    const qint64 person = window->mainListRecord().value(QStringLiteral("PersonID")).toLongLong();
    QImage photo(300, 400, QImage::Format_RGB32);
    photo.fill(qRgb(90, 120, 150));
    ASSERT_TRUE(database::SavePersonImages(project(), person, &photo, nullptr));
    window->btGetClick();
    QApplication::processEvents();
    layout::ImageControl *panel = window->cardView().ui().imFoto;
    const QImage before = asRgb(panel->picture().image());
    ASSERT_FALSE(before.isNull());

    ASSERT_NO_FATAL_FAILURE(holdTheDatabase());
    shortenLockWait();
    // The capture dialog's adjustment: more light, then OK.
    test::OnNextModal([](QDialog *dialog) {
        auto *capture = qobject_cast<capture::TdlgCapture *>(dialog);
        if (!capture) {
            dialog->reject();
            return;
        }
        capture->panels()->stepStandard(3, false);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(capture));
        QTest::mouseClick(capture->btOk, Qt::LeftButton);
    });
    const std::size_t shown = messages.shown().size();
    runFromEventLoop([this] { QTest::mouseClick(window->cardView().ui().btAdjustImage, Qt::LeftButton); });
    expectToldOnce(shown, QStringLiteral("Bilden kunde inte sparas.\r\n\r\n"));
    releaseTheDatabase();

    // The panel shows the stored photo, pixel for pixel what it showed.
    QImage stored;
    ASSERT_TRUE(database::LoadPersonImages(project(), person, &stored, nullptr));
    const QImage after = asRgb(panel->picture().image());
    EXPECT_EQ(after, before);
    EXPECT_EQ(after, asRgb(stored));
}

// After a search that the lock refused there is no person's card to mark:
// "Ange markerad post som levererad idag" says why, once, and marks none.
TEST_P(RefusedCommandsKeepView, DeliveredTodayAfterARefusedSearchSaysWhy)
{
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    showAtNormalSize();
    auto *now = window->findChild<QAction *>(QStringLiteral("miDeliveredNow"));
    ASSERT_TRUE(now);
    const QString delivered = QStringLiteral("SELECT 1 FROM \"Data\" WHERE \"Delivered\" IS NOT NULL");
    const int deliveredBefore = test::CountRows(project(), delivered);
    ASSERT_NO_FATAL_FAILURE(holdTheDatabase());
    shortenLockWait();
    runFromEventLoop([this] { window->btGetClick(); });
    const std::size_t shown = messages.shown().size();
    runFromEventLoop([now] { now->trigger(); });
    releaseTheDatabase();
    const QStringList told = shownSince(shown);
    ASSERT_EQ(told.size(), 1) << told.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("Kortet kunde inte anges som levererat.\r\n\r\n") +
                                   kHeldDataWords))
        << told[0].toStdString();
    EXPECT_EQ(messages.shown().back().icon(), MbIconWarning);
    EXPECT_EQ(test::CountRows(project(), delivered), deliveredBefore);
}

INSTANTIATE_TEST_SUITE_P(Engines, RefusedCommandsKeepView,
                         testing::Values(test::Engine::Sqlite, test::Engine::PostgreSql), test::EngineName);

} // namespace
} // namespace vantix::app
