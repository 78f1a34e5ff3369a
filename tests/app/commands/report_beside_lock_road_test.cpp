// The demo's report "Kortlista" while another workstation holds the card
// table so that it cannot be read: Verktyg > Rapporter..., "Ändra" and OK
// as a user clicks them, and the report from the report menu. What could
// not be read is told once in the lock's words, no field is said to be
// missing, and the report's file keeps its bytes.
#include "app/main_window/main_window_ui.h"
#include "exchange/reports/report_editor_dialog.h"
#include "exchange/reports/report_list_dialog.h"
#include "exchange/reports/report_query.h"
#include "exchange/reports/report_runner.h"
#include "tests/app/engine_demo_window.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace vantix::app {
namespace {

using test::Engine;

const QString kLockWords = QStringLiteral("En annan arbetsstation höll uppgifterna låsta");

class ReportBesideLockRoad : public test::EngineDemoWindowTest
{
protected:
    void SetUp() override
    {
        const QString skip = startOnEngine();
        if (!skip.isEmpty())
            GTEST_SKIP() << skip.toStdString();
        ASSERT_TRUE(window);
        exchange::SetReportFileChooser([this](const QString &) {
            ++asked;
            return QString();
        });
    }
    void TearDown() override { exchange::SetReportFileChooser({}); }

    QString reportFile() const { return dir.filePath(QStringLiteral("Project/Demo/Report/Kortlista.rep")); }

    std::unique_ptr<database::DbConnection> hold()
    {
        auto other = otherWorkstation();
        if (!other)
            return other;
        if (GetParam() == Engine::PostgreSql) {
            test::Exec(*other, "BEGIN");
            test::Exec(*other, "LOCK TABLE \"Data\" IN ACCESS EXCLUSIVE MODE");
        } else {
            // A write pending under the exclusive lock, as an import holds it.
            test::Exec(*other, "BEGIN EXCLUSIVE");
            test::Exec(*other, "UPDATE \"Data\" SET \"Field2\" = 'pågår'");
        }
        return other;
    }

    // Clicks as a user does while the report list runs: "Kortlista",
    // "Ändra", OK in the editor (its record count kept), then "Stäng".
    void clickThroughTheList()
    {
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [this, poll] {
            QWidget *modal = QApplication::activeModalWidget();
            auto *editor = qobject_cast<exchange::ReportEditorDialog *>(modal);
            auto *list = qobject_cast<exchange::ReportListDialog *>(modal);
            if (list && list->isVisible() && edited) {
                QTest::mouseClick(list->btClose, Qt::LeftButton);
                return;
            }
            // Asked again first: a click on "Ändra" returns when the editor
            // it opens has closed.
            QTimer::singleShot(5, *poll);
            if (editor && editor->isVisible()) {
                editorCount = editor->laStat->text();
                edited = true;
                QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("btOK")), Qt::LeftButton);
            } else if (list && list->isVisible()) {
                const QList<QListWidgetItem *> items =
                    list->lvReports->findItems(QStringLiteral("Kortlista"), Qt::MatchExactly);
                if (items.isEmpty()) {
                    list->reject();
                    return;
                }
                list->lvReports->setCurrentItem(items.front());
                QTest::mouseClick(list->btEdit, Qt::LeftButton);
            }
        };
        QTimer::singleShot(0, *poll);
    }

    int asked = 0;
    bool edited = false;
    QString editorCount;
};

TEST_P(ReportBesideLockRoad, TheEditorAndTheRunTellTheLockAndKeepTheReportAsStored)
{
    const QByteArray stored = [this] {
        QFile file(reportFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    ASSERT_TRUE(stored.contains("Fields=ClientName;CardNumber;Field2;ValidTo\r\n")) << stored.toStdString();
    // The report menu is built again after the report list closes.
    const auto runItem = [this]() -> QAction * {
        for (QAction *action : window->ui.pmReport->actions())
            if (action->text() == QStringLiteral("Kortlista"))
                return action;
        return nullptr;
    };
    ASSERT_TRUE(runItem()) << "the report menu offers the report";
    shortenLockWait();

    const struct
    {
        const char *name;
        std::function<void()> command;
        const char *told;
    } commands[] = {
        {"Rapporter..., Ändra, OK",
         [&] {
             clickThroughTheList();
             window->ui.miReports->trigger();
         },
         "Rapportens kort kunde inte läsas från databasen"},
        {"the report menu",
         [&] {
             QAction *item = runItem();
             ASSERT_TRUE(item);
             item->trigger();
         },
         "Rapportens kort kunde inte läsas från databasen"},
    };
    for (const auto &command : commands) {
        SCOPED_TRACE(command.name);
        auto other = hold();
        ASSERT_TRUE(other);
        const std::size_t before = messages.shown().size();
        command.command();
        test::Exec(*other, "ROLLBACK");
        const QStringList told = shownSince(before);
        EXPECT_EQ(told.size(), 1) << "told once: " << told.join(QStringLiteral("\n---\n")).toStdString();
        const QString first = told.value(0);
        EXPECT_TRUE(first.startsWith(QString::fromUtf8(command.told))) << first.toStdString();
        EXPECT_TRUE(first.contains(kLockWords)) << first.toStdString();
        EXPECT_FALSE(first.contains(QStringLiteral("saknas"))) << first.toStdString();
        QFile file(reportFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), stored);
    }
    EXPECT_TRUE(edited) << "the editor opened";
    EXPECT_EQ(editorCount, QStringLiteral("Korten kunde inte läsas.")) << "never a report without cards";
    EXPECT_EQ(asked, 0) << "no file asked for";
}

// The report list reads nothing of the card table before it opens but its
// column list, without a wait: beside the lock it opens at once and
// without a word; what a report reads is told when it runs (above).
TEST_P(ReportBesideLockRoad, TheReportListOpensAtOnce)
{
    shortenLockWait();
    auto other = hold();
    ASSERT_TRUE(other);
    database::DbConnection &connection = *window->cards().connection();
    const database::LockWaitsMade before = connection.lockWaitsMade();
    std::optional<database::LockWaitsMade> atOpening;
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [&, poll] {
        auto *list = qobject_cast<exchange::ReportListDialog *>(QApplication::activeModalWidget());
        if (!list || !list->isVisible()) {
            QTimer::singleShot(5, *poll);
            return;
        }
        atOpening = connection.lockWaitsMade();
        QTest::mouseClick(list->btClose, Qt::LeftButton);
    };
    QTimer::singleShot(0, *poll);
    const std::size_t shown = messages.shown().size();
    window->ui.miReports->trigger();
    test::Exec(*other, "ROLLBACK");
    ASSERT_TRUE(atOpening.has_value()) << "the list opened";
    EXPECT_EQ(atOpening->whole, before.whole) << "no lock wait before it opened";
    EXPECT_LE(atOpening->brief - before.brief, 1) << "the column list asked once, at once";
    EXPECT_EQ(shownSince(shown), QStringList()) << "nothing told";
}

// The fields offered are the columns the card table has when the list
// opens: one another workstation added since the database was opened is
// among them, and stays so beside that workstation's lock, which holds up
// nothing and is not told.
TEST_P(ReportBesideLockRoad, TheReportListOffersTheColumnsTheTableHasNow)
{
    {
        auto other = otherWorkstation();
        ASSERT_TRUE(other);
        test::Exec(*other, "ALTER TABLE \"Data\" ADD COLUMN \"Tillagd\" VARCHAR(20)");
    }
    database::DbConnection &connection = *window->cards().connection();
    // The fields the list was given as it opened; it is then closed.
    const auto offered = [this] {
        auto fields = std::make_shared<std::optional<QString>>();
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [fields, poll] {
            auto *list = qobject_cast<exchange::ReportListDialog *>(QApplication::activeModalWidget());
            if (!list || !list->isVisible()) {
                QTimer::singleShot(5, *poll);
                return;
            }
            *fields = exchange::CurrentReportContext().fieldDisplayNames;
            QTest::mouseClick(list->btClose, Qt::LeftButton);
        };
        QTimer::singleShot(0, *poll);
        window->ui.miReports->trigger();
        return fields->value_or(QStringLiteral("(the list did not open)")).split(QLatin1Char('\t'));
    };
    const auto has = [](const QStringList &fields, const QString &name) {
        return std::any_of(fields.begin(), fields.end(),
                           [&name](const QString &f) { return f.startsWith(name + QLatin1Char('=')); });
    };
    const QStringList now = offered();
    EXPECT_TRUE(has(now, QStringLiteral("Tillagd"))) << now.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(has(now, QStringLiteral("ClientName"))) << now.join(QLatin1Char(' ')).toStdString();

    shortenLockWait();
    auto holder = hold();
    ASSERT_TRUE(holder);
    const database::LockWaitsMade before = connection.lockWaitsMade();
    const std::size_t shown = messages.shown().size();
    const QStringList beside = offered();
    const database::LockWaitsMade after = connection.lockWaitsMade();
    test::Exec(*holder, "ROLLBACK");
    EXPECT_EQ(beside, now) << "the list held";
    EXPECT_EQ(after.whole, before.whole) << "no lock wait";
    EXPECT_EQ(shownSince(shown), QStringList()) << "nothing told";
}

INSTANTIATE_TEST_SUITE_P(Engines, ReportBesideLockRoad, testing::Values(Engine::Sqlite, Engine::PostgreSql),
                         test::EngineName);

} // namespace
} // namespace vantix::app
