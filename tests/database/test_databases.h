#pragma once

#include "database/connection/db_connection.h"
#include "tests/common/temp_dir.h"

#include <QString>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// A fresh card database for one test, on SQLite (a file in a temp folder)
// or on PostgreSQL (its own database in the cluster the test script starts).
namespace vantix::test {

enum class Engine { Sqlite, PostgreSql };
std::string EngineName(const testing::TestParamInfo<Engine> &info);
inline void PrintTo(Engine engine, std::ostream *os)
{
    *os << (engine == Engine::Sqlite ? "SQLite" : "PostgreSQL");
}

class TestDatabase
{
public:
    // ctype: the PostgreSQL LC_CTYPE/LC_COLLATE of the database.
    explicit TestDatabase(Engine engine, const QString &ctype = QStringLiteral("C.UTF-8"));
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    // Empty when the database could be made; otherwise why not.
    const QString &skipReason() const { return m_skip; }
    Engine engine() const { return m_engine; }
    // The DatabaseSetting, user and password that reach it.
    QString setting;
    QString user;
    QString password;
    const TempDir &dir() const { return m_dir; }

    std::unique_ptr<database::DbConnection> open() const;

private:
    Engine m_engine;
    QString m_skip;
    QString m_pgName;
    TempDir m_dir;
};

// Runs SQL on a connection and fails the test on error.
void Exec(database::DbConnection &c, const QString &sql, const QVariantList &values = {});
int CountRows(database::DbConnection &c, const QString &sql, const QVariantList &values = {});
// Every row of the table in the order of its first column, as text: what a
// test compares to show that nothing in the table changed.
QString TableRows(database::DbConnection &c, const QString &table);

} // namespace vantix::test

#define SKIP_WITHOUT_DATABASE(db)                                                                            \
    if (!(db).skipReason().isEmpty())                                                                        \
    GTEST_SKIP() << (db).skipReason().toStdString()
