/*
 * Gives each test a fresh card database opened through CardDatabase, with the connection settings
 * taken from TestDatabase for the engine under test. Swedish formats and a fixed current time are
 * held for the whole test, and scripted messages let a failure report the last message text.
 * addCard inserts a card from a column-to-value map and returns its id, and INSTANTIATE_ON_ENGINES
 * runs a derived suite on SQLite and PostgreSQL.
 */
#pragma once

#include "database/card_database.h"
#include "foundation/format_settings.h"
#include "foundation/messages/message_sink.h"
#include "tests/database/test_databases.h"

#include <QSqlQuery>
#include <QVariantMap>
#include <gtest/gtest.h>

// A fresh card database opened through CardDatabase, on each engine.
namespace vantix::test {

class CardDbTest : public testing::TestWithParam<Engine>
{
protected:
    void SetUp() override
    {
        // A missing engine skips the test here, and derived SetUps check IsSkipped before going
        // on.
        SKIP_WITHOUT_DATABASE(db);
        card.databaseName = db.setting;
        card.databaseUserId = db.user;
        card.databasePassword = db.password;
        // The argument is false, and a failure to open is reported with the last message shown.
        ASSERT_TRUE(card.OpenCardDatabase(false)) << messages.lastText().toStdString();
        // The connection belongs to card; c only borrows it for the test's lifetime.
        c = card.connection();
    }

    // Inserts a card; returns its CardID.
    qint64 addCard(const QVariantMap &values)
    {
        QStringList names, marks;
        QVariantList bound;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            // Column names are quoted by the engine's dialect, and QDate values are turned into
            // the dialect's date value before binding; other values are bound as given.
            names << c->dialect().quoteIdentifier(it.key());
            marks << QStringLiteral("?");
            const QVariant v = it.value();
            bound << (v.typeId() == QMetaType::QDate ? c->dialect().dateValue(v.toDate()) : v);
        }
        Exec(*c,
             QStringLiteral("INSERT INTO \"Data\" (%1) VALUES (%2)")
                 .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
             bound);
        // The new card's id is read back as the largest CardID, or -1 when "Data" holds no row.
        return CountRows(*c, "SELECT 1 FROM \"Data\"") ? maxCardId() : -1;
    }

    qint64 maxCardId()
    {
        QSqlQuery q(c->database());
        q.exec("SELECT MAX(\"CardID\") FROM \"Data\"");
        // Gives -1 when the statement returns no row.
        return q.next() ? q.value(0).toLongLong() : -1;
    }

    // Members are built in declaration order, so db exists before card and c.
    TestDatabase db{GetParam()};
    vantix::ScriptedMessages messages;
    vantix::ScopedFormat format{vantix::FormatSettings::Swedish(),
                                QDateTime(QDate(2025, 3, 7), QTime(10, 0))};
    database::CardDatabase card;
    database::DbConnection *c = nullptr;
};

} // namespace vantix::test

// Runs a CardDbTest-derived suite on both engines, with tests named by EngineName.
#define INSTANTIATE_ON_ENGINES(Suite)                                                                        \
    INSTANTIATE_TEST_SUITE_P(                                                                                \
        Engines, Suite, testing::Values(vantix::test::Engine::Sqlite, vantix::test::Engine::PostgreSql),     \
        vantix::test::EngineName)
