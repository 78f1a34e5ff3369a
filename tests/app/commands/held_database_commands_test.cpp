// "Ta bort kortdubletter...", "Ersätt..." and "Justera" while another
// workstation holds the database: so that it cannot be read (SQLite: its
// BEGIN EXCLUSIVE with a write pending; PostgreSQL: LOCK TABLE in ACCESS
// EXCLUSIVE MODE), or so that it can be read but not written (SQLite: BEGIN
// IMMEDIATE with a write pending; PostgreSQL: LOCK TABLE in EXCLUSIVE MODE).
// Each tells what could not be done and why, once, never a count of 0 as
// if it had run; nothing is written, neither rows nor files. "Ersätt..."
// also refuses a value its column cannot take before it asks.
#include "app/card_view/card_view_panel.h"
#include "app/commands/replace_value_dialog.h"
#include "capture/adjust/adjust_controls.h"
#include "capture/capture_dialog/capture_dialog.h"
#include "database/card_database.h"
#include "database/connection/db_connection.h"
#include "database/images/image_export.h"
#include "database/images/person_images.h"
#include "layout/elements/element_controls.h"
#include "tests/app/engine_demo_window.h"
#include "tests/app/modal_closer.h"
#include "tests/database/modal_runner.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <string>
#include <vector>

namespace vantix::app {
namespace {

const QString kHeldDataWords = QStringLiteral("En annan arbetsstation höll uppgifterna låsta");

enum class Held { Reads, Writes };

struct HeldCommand
{
    const char *command;
    Held held;
    // Makes the state the command finds (before the database is held).
    std::function<void()> prepare;
    // Runs the command as the user does, answering its windows.
    std::function<void()> run;
    // The questions it asks first, and the answer each gets.
    int questions;
    int answer;
    // What it then tells, in the order told: each starts with its text and
    // holds the lock's words.
    QStringList told;
};

class HeldDatabaseCommands : public test::EngineDemoWindowTest
{
protected:
    ~HeldDatabaseCommands() override
    {
        release();
        database::ImageExport = database::ImageExportSettings();
    }

    void hold(Held held)
    {
        holder = otherWorkstation();
        ASSERT_TRUE(holder);
        const bool server = GetParam() == test::Engine::PostgreSql;
        if (server) {
            test::Exec(*holder, QStringLiteral("BEGIN"));
            test::Exec(*holder, QStringLiteral("LOCK TABLE \"Data\", \"Images\" IN %1 MODE")
                                    .arg(held == Held::Reads ? QStringLiteral("ACCESS EXCLUSIVE")
                                                             : QStringLiteral("EXCLUSIVE")));
        } else {
            test::Exec(*holder, held == Held::Reads ? QStringLiteral("BEGIN EXCLUSIVE")
                                                    : QStringLiteral("BEGIN IMMEDIATE"));
            test::Exec(*holder, QStringLiteral("UPDATE \"Data\" SET \"ClientName\" = \"ClientName\""));
        }
    }
    void release()
    {
        if (holder)
            test::Exec(*holder, QStringLiteral("ROLLBACK"));
        holder.reset();
    }
    // The replace dialog answered from the event loop, OK clicked.
    void answerReplace(const QString &column, const QString &from, const QString &to)
    {
        test::OnNextModal([=](QDialog *dialog) {
            auto *replace = qobject_cast<TdlgChangeValue *>(dialog);
            if (!replace) {
                dialog->reject();
                return;
            }
            replace->selectColumn(column);
            replace->fromBox()->setEditText(from);
            replace->toBox()->setEditText(to);
            replace->ckWhole()->setChecked(true);
            replace->UpdateReplaceOk();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(replace));
            QTest::mouseClick(replace->btOK(), Qt::LeftButton);
        });
    }
    // The capture dialog's adjustment: a little more light, then OK.
    void answerAdjustment()
    {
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
    }
    QStringList exported() const
    {
        return QDir(dir.filePath(QStringLiteral("out"))).entryList(QDir::Files);
    }
};

TEST_P(HeldDatabaseCommands, TellWhatCouldNotBeDoneAndWhyAndWriteNothing)
{
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    showAtNormalSize();
    MainWindowUi &ui = window->ui;
    QDir().mkpath(dir.filePath(QStringLiteral("out")));
    database::ImageExport.exportImageDirectory = dir.filePath(QStringLiteral("out")) + QLatin1Char('/');
    database::ImageExport.photoExportNameFormat = QStringLiteral("{CardID}");
    database::ImageExport.exportPhotoAuto = true;

    // Two cards share a number: one of them is a double.
    const auto twoCardsShareANumber = [this] {
        test::Exec(project(), QStringLiteral("UPDATE \"Data\" SET \"CardNumber\" = 'N' || \"CardID\""));
        test::Exec(project(), QStringLiteral("UPDATE \"Data\" SET \"CardNumber\" = '0042' WHERE \"CardID\" IN "
                                             "(SELECT \"CardID\" FROM \"Data\" ORDER BY \"CardID\" LIMIT 2)"));
    };
    const auto removeDoubles = [&ui] { ui.miDeleteCardDoubles->trigger(); };
    const auto replaceNames = [this, &ui] {
        answerReplace(QStringLiteral("ClientName"), QStringLiteral("%"), QStringLiteral("Ersatt"));
        ui.miReplace->trigger();
    };
    // The columns of a table held so cannot be read: no dialog opens.
    const bool columnsUnreadable = true;
    const auto replaceUnreadable = [&ui] {
        test::ModalCloser closer;
        ui.miReplace->trigger();
        EXPECT_EQ(closer.take(), std::vector<std::string>()) << "a dialog without the columns";
    };
    const auto adjustPhoto = [this] {
        answerAdjustment();
        QTest::mouseClick(window->cardView().ui().btAdjustImage, Qt::LeftButton);
    };
    const QString notReplaced = QStringLiteral("Värdena kunde inte ersättas.\r\n\r\n");
    const HeldCommand commands[] = {
        {"Ta bort kortdubletter, unreadable", Held::Reads, twoCardsShareANumber, removeDoubles, 0, IdYes,
         {QStringLiteral("Kortnumren kunde inte läsas.\r\n\r\n")}},
        {"Ta bort kortdubletter, unwritable", Held::Writes, twoCardsShareANumber, removeDoubles, 1, IdYes,
         {QStringLiteral("Kortdubletterna kunde inte tas bort.\r\n\r\n")}},
        columnsUnreadable ? HeldCommand{"Ersätt, unreadable", Held::Reads, [] {}, replaceUnreadable, 0, IdOk,
                                        {QStringLiteral("Fälten kunde inte läsas.\r\n\r\n")}}
                          : HeldCommand{"Ersätt, unreadable", Held::Reads, [] {}, replaceNames, 1, IdOk, {notReplaced}},
        {"Ersätt, unwritable", Held::Writes, [] {}, replaceNames, 1, IdOk, {notReplaced}},
        {"Justera, unreadable", Held::Reads, [] {}, adjustPhoto, 0, IdOk,
         {QStringLiteral("Bilden kunde inte sparas.\r\n\r\n")}},
        {"Justera, unwritable", Held::Writes, [] {}, adjustPhoto, 0, IdOk,
         {QStringLiteral("Bilden kunde inte sparas.\r\n\r\n")}},
    };
    // The current card's person has a photo to adjust; each search stays on it.
    const qint64 person = window->mainListRecord().value(QStringLiteral("PersonID")).toLongLong();
    QImage photo(300, 400, QImage::Format_RGB32);
    photo.fill(qRgb(90, 120, 150));
    ASSERT_TRUE(database::SavePersonImages(project(), person, &photo, nullptr));
    for (const HeldCommand &c : commands) {
        SCOPED_TRACE(c.command);
        c.prepare();
        window->btGetClick();
        QApplication::processEvents();
        ASSERT_FALSE(window->cardView().ui().imFoto->picture().isEmpty()) << "a photo to adjust";
        const QString data = test::TableRows(project(), QStringLiteral("Data"));
        const QString images = test::TableRows(project(), QStringLiteral("Images"));
        ASSERT_NO_FATAL_FAILURE(hold(c.held));
        shortenLockWait();

        for (int i = 0; i < c.questions; ++i)
            messages.answer(c.answer);
        const std::size_t shown = messages.shown().size();
        runFromEventLoop(c.run);
        const QStringList told = shownSince(shown);
        EXPECT_EQ(told.size(), c.questions + c.told.size()) << told.join(QStringLiteral(" | ")).toStdString();
        for (int i = 0; i < c.questions && i < told.size(); ++i)
            EXPECT_NE(messages.shown()[shown + std::size_t(i)].buttons(), MbOk) << "asked first";
        for (qsizetype i = 0; i < c.told.size(); ++i) {
            const QString text = told.value(c.questions + i);
            EXPECT_TRUE(text.startsWith(c.told[i])) << text.toStdString();
            EXPECT_TRUE(text.contains(kHeldDataWords)) << text.toStdString();
            if (const std::size_t at = shown + std::size_t(c.questions + i); at < messages.shown().size()) {
                EXPECT_EQ(messages.shown()[at].icon(), MbIconWarning) << "not done: a warning";
            }
        }

        release();
        EXPECT_EQ(test::TableRows(project(), QStringLiteral("Data")), data) << "no card changed";
        EXPECT_EQ(test::TableRows(project(), QStringLiteral("Images")), images) << "no picture stored";
        EXPECT_EQ(exported(), QStringList()) << "no picture exported";
    }
}

// "Ersätt..." beside a lock that holds even the columns tells the wait its
// read of them made, and waits no second time.
TEST_P(HeldDatabaseCommands, ErsattNamesTheWaitItMadeForTheColumns)
{
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    showAtNormalSize();
    window->btGetClick();
    constexpr int kWait = 700;
    ASSERT_TRUE(project().setLockWait(kWait));
    ASSERT_NO_FATAL_FAILURE(hold(Held::Reads));
    test::ModalCloser closer;
    const std::size_t shown = messages.shown().size();
    const database::LockWaitsMade before = project().lockWaitsMade();
    QElapsedTimer clock;
    clock.start();
    runFromEventLoop([this] { window->ui.miReplace->trigger(); });
    const qint64 ms = clock.elapsed();
    const database::LockWaitsMade after = project().lockWaitsMade();
    release();
    EXPECT_EQ(closer.take(), std::vector<std::string>()) << "a dialog without the columns";
    EXPECT_EQ(shownSince(shown),
              QStringList{QStringLiteral("Fälten kunde inte läsas.\r\n\r\n") + database::LockWaitText(kWait)});
    EXPECT_GE(ms, kWait - 50) << "waited less than it says";
    // Counted as each statement is refused, which no load on the machine changes.
    EXPECT_EQ(after.whole - before.whole, 1) << "a whole wait besides";
    EXPECT_EQ(after.brief - before.brief, 0);
}

// An impossible date is refused before the question, as is any text its
// column cannot take; the table is left as it was.
TEST_P(HeldDatabaseCommands, ErsattRefusesAValueItsColumnCannotTakeBeforeItAsks)
{
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    showAtNormalSize();
    window->btGetClick();
    const QString data = test::TableRows(project(), QStringLiteral("Data"));
    const struct
    {
        const char *column;
        const char *value;
        const char *told;
    } refused[] = {
        {"ValidTo", "2024-02-30", "\"2024-02-30\" är inget datum."},
        {"Status", "två", "\"två\" är inget tal."},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.column);
        answerReplace(QLatin1String(r.column), QStringLiteral("%"), QString::fromUtf8(r.value));
        const std::size_t shown = messages.shown().size();
        runFromEventLoop([this] { window->ui.miReplace->trigger(); });
        EXPECT_EQ(shownSince(shown), QStringList{QString::fromUtf8(r.told)});
        EXPECT_EQ(test::TableRows(project(), QStringLiteral("Data")), data);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, HeldDatabaseCommands,
                         testing::Values(test::Engine::Sqlite, test::Engine::PostgreSql), test::EngineName);

} // namespace
} // namespace vantix::app
