#pragma once

#include "benchmarks/card_generator.h"
#include "database/card_database.h"
#include "database/connection/data_source.h"
#include "tests/app/demo_window_fixture.h"
#include "tests/database/test_databases.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <memory>

// The demo's main window on either engine: on SQLite its own file, on
// PostgreSQL the demo project pointed at a database of the test's own that
// holds generated cards (persons with photos, some with several cards).
namespace vantix::test {

// Runs the event loop until the step, posted to it, has run: a click or a
// menu choice as it arrives, its modal dialogs running.
inline void RunFromEventLoop(QObject *context, const std::function<void()> &step)
{
    bool done = false;
    QTimer::singleShot(0, context, [&] {
        step();
        done = true;
    });
    QElapsedTimer waited;
    waited.start();
    while (!done && waited.elapsed() < 120000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

class EngineDemoWindowTest : public DemoWindowTest, public testing::WithParamInterface<Engine>
{
protected:
    ~EngineDemoWindowTest() override
    {
        releaseTheDatabase();
        window.reset();
        server.reset();
    }

    // Empty when the window runs; otherwise why the test is skipped.
    QString startOnEngine()
    {
        if (!created)
            return QStringLiteral("the demo could not be made");
        if (GetParam() == Engine::PostgreSql) {
            server = std::make_unique<TestDatabase>(Engine::PostgreSql);
            if (!server->skipReason().isEmpty())
                return server->skipReason();
            database::CardDatabase seed;
            seed.databaseName = server->setting;
            seed.databaseUserId = server->user;
            seed.databasePassword = server->password;
            EXPECT_TRUE(seed.OpenCardDatabase(false)) << messages.lastText().toStdString();
            bench::CardSetOptions options;
            options.persons = 5;
            options.cards = 7;
            options.layout = QLatin1String(demo::kDemoLayout);
            QString error;
            EXPECT_TRUE(bench::GenerateCards(*seed.connection(), options, &error)) << error.toStdString();
            dir.write("Project/Demo/settings.ini",
                      ("[Database]\r\nName=" + server->setting + "\r\nUserID=" + server->user + "\r\n").toUtf8());
            EXPECT_TRUE(startWindow("Project=Demo")) << messages.lastText().toStdString();
        } else {
            EXPECT_TRUE(startWindow()) << messages.lastText().toStdString();
        }
        return {};
    }

    database::DbConnection &project() { return *window->cards().connection(); }
    // A second connection to the project's database: another workstation.
    std::unique_ptr<database::DbConnection> otherWorkstation()
    {
        if (server)
            return server->open();
        QString error;
        auto other = database::DbConnection::Open(
            database::BuildConnectionSpec(project().database().databaseName(), {}, {}), &error);
        EXPECT_TRUE(other) << error.toStdString();
        return other;
    }
    // This workstation's lock wait, shortened: a test needs only that it runs out.
    void shortenLockWait()
    {
        Exec(project(), GetParam() == Engine::PostgreSql ? QStringLiteral("SET lock_timeout = 200")
                                                         : QStringLiteral("PRAGMA busy_timeout = 200"));
    }
    // Another workstation holds the data so that this one cannot read it:
    // on SQLite its BEGIN EXCLUSIVE with a write pending, on PostgreSQL its
    // LOCK TABLE in ACCESS EXCLUSIVE MODE on the tables named.
    void holdTheDatabase(const QString &postgreSqlTables = QStringLiteral("\"Data\", \"Images\""))
    {
        holder = otherWorkstation();
        ASSERT_TRUE(holder);
        if (GetParam() == Engine::PostgreSql) {
            Exec(*holder, QStringLiteral("BEGIN"));
            Exec(*holder, QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(postgreSqlTables));
        } else {
            Exec(*holder, QStringLiteral("BEGIN EXCLUSIVE"));
            Exec(*holder, QStringLiteral("UPDATE \"Data\" SET \"ClientName\" = \"ClientName\""));
        }
    }
    void releaseTheDatabase()
    {
        if (holder)
            Exec(*holder, QStringLiteral("ROLLBACK"));
        holder.reset();
    }
    // A step run from the event loop, as a click or a menu choice arrives.
    void runFromEventLoop(const std::function<void()> &step) { RunFromEventLoop(window.get(), step); }
    QStringList shownSince(std::size_t from) const
    {
        QStringList shown;
        for (std::size_t i = from; i < messages.shown().size(); ++i)
            shown << messages.shown()[i].text;
        return shown;
    }

    std::unique_ptr<TestDatabase> server;
    // The other workstation's connection while it holds the data.
    std::unique_ptr<database::DbConnection> holder;
};

} // namespace vantix::test
