#include "database/bulk_changes/row_import.h"
#include "database/tables/card_schema.h"
#include "exchange/import/import_settings.h"
#include "exchange/import/import_wizard.h"
#include "exchange/import/import_wizard_dialog.h"
#include "exchange/import_sources/import_source.h"
#include "foundation/messages/message_sink.h"
#include "tests/database/test_databases.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>

// A query that would change the database the import reads from, on each
// engine, on page 1 and when the import runs it: refused in the program's
// words naming it, and the source left as it was, byte for byte on SQLite,
// table, sequence and session on PostgreSQL.
using namespace vantix;
using namespace vantix::exchange;
using namespace vantix::database;
using vantix::test::Engine;
using vantix::test::Exec;
using vantix::test::TestDatabase;

namespace source_writes {

// What the import makes of a query.
enum class Told {
    Runs,     // it reads rows
    Writes,   // refused: it would change the source
    NoRows,   // refused: it gives no rows (SET, BEGIN, a change, ATTACH)
    Several,  // refused: more than one statement
    Empty,    // refused: comments and ";" only
    ByDriver, // the engine's own error, its number after it
    Unread,   // it ran and its first row failed: the source not read to its end
};

QString toldText(Told told, const QString &query)
{
    switch (told) {
    case Told::Writes:
        return "Frågan skulle ändra datakällan. En import läser bara från sin källa, och ingenting har "
               "ändrats:\r\n" +
               query;
    case Told::NoRows:
        return "Frågan ger inga poster. En import kör bara frågor som läser poster, och den här kördes "
               "inte:\r\n" +
               query;
    case Told::Several:
        return "Frågan får bara innehålla en SQL-sats, och efter den bara kommentarer:\r\n" + query;
    case Told::Empty:
        return "Frågan innehåller ingen SQL-sats:\r\n" + query;
    default:
        return {};
    }
}

struct Step
{
    QString query;
    Told told;
};

class SourceWrites : public testing::TestWithParam<Engine>
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DATABASE(source);
        auto writer = source.open();
        ASSERT_TRUE(writer);
        Exec(*writer, "CREATE TABLE t (a INTEGER)");
        Exec(*writer, "INSERT INTO t VALUES (1), (2), (3)");
        if (pg())
            Exec(*writer, "CREATE SEQUENCE s");
        QString error;
        target = cards.open();
        ASSERT_TRUE(target);
        ASSERT_TRUE(EnsureCardSchema(*target, &error)) << error.toStdString();
        before = state();
    }
    void TearDown() override { FreeImportDataWizard(); }

    bool pg() const { return GetParam() == Engine::PostgreSql; }

    // Everything of the source a query could change: the file's bytes and
    // the files beside it; the tables, the rows of t, the sequence and what
    // a new session starts with.
    QString state() const
    {
        if (!pg()) {
            QFile file(source.setting);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            return QDir(source.dir().path()).entryList(QDir::Files).join('|') + '\n' +
                   QString::fromLatin1(file.readAll().toHex());
        }
        auto reader = source.open();
        QString out = vantix::test::TableRows(*reader, "t");
        QSqlQuery q(reader->database());
        EXPECT_TRUE(q.exec("SELECT string_agg(relname, '|' ORDER BY relname) FROM pg_class WHERE "
                           "relnamespace = 'public'::regnamespace") &&
                    q.next());
        out += '\n' + q.value(0).toString();
        EXPECT_TRUE(q.exec("SELECT last_value, is_called FROM s") && q.next());
        out += '\n' + q.value(0).toString() + q.value(1).toString();
        EXPECT_TRUE(q.exec("SHOW default_transaction_read_only") && q.next());
        return out + '\n' + q.value(0).toString();
    }

    QString settings(const QString &sql) const
    {
        return "Database=" + source.setting + "\r\nUserID=" + source.user +
               "\r\nPassword=" + source.password + "\r\nTable=t\r\nSQL=" + StoredSqlText(sql) +
               "\r\nFieldDefinitions=ClientNumber={a}\r\n";
    }

    QString file(const char *name) const { return QDir(source.dir().path()).filePath(QLatin1String(name)); }

    // The words of a source whose rows failed, named as the user knows it,
    // the engine's text and its number after them.
    QRegularExpression unread() const
    {
        return QRegularExpression("^Datakällan " + QRegularExpression::escape(SourceName(source.setting)) +
                                  " kunde inte läsas till slut: .+ \\(\\w+\\)\\.$");
    }

    ScriptedMessages messages;
    TestDatabase source{GetParam()};
    TestDatabase cards{Engine::Sqlite};
    std::unique_ptr<DbConnection> target;
    QString before;
};

// Each query on page 1 of the wizard, then run as the import runs a query,
// on one connection of the source in the order given, so that a step that
// tries to lift the protection is followed by the change it would allow.
TEST_P(SourceWrites, AQueryThatWouldChangeItsSourceIsRefusedNamingItAndTheSourceStaysAsItWas)
{
    SKIP_WITHOUT_DATABASE(source);
    const std::vector<std::vector<Step>> cases =
        pg() ? std::vector<std::vector<Step>>{
                   {{"SELECT 1; DROP TABLE t", Told::Several}},
                   {{"WITH d AS (DELETE FROM t RETURNING *) SELECT * FROM d", Told::Writes}},
                   {{"SELECT nextval('s')", Told::Writes}},
                   {{"SET default_transaction_read_only = off", Told::NoRows}, {"DROP TABLE t", Told::NoRows}},
                   {{"SELECT set_config('default_transaction_read_only', 'off', false) AS a", Told::Runs},
                    {"DELETE FROM t RETURNING a", Told::Writes},
                    {"SELECT a FROM t ORDER BY a", Told::Runs}},
                   {{"SELECT set_config('transaction_read_only', 'off', false) AS a", Told::Unread}},
                   {{"SELECT a FROM t FOR UPDATE", Told::Writes}},
                   {{"BEGIN", Told::NoRows}, {"COMMIT", Told::NoRows}, {"RESET ALL", Told::NoRows}},
                   {{"SELECT 1; COMMIT; DROP TABLE t", Told::Several}},
                   {{"SELECT a FROM t) AS x; DROP TABLE t; SELECT (1", Told::ByDriver}},
                   {{"-- nothing but a comment", Told::Empty}, {";", Told::Empty}},
               }
             : std::vector<std::vector<Step>>{
                   {{"DROP TABLE t", Told::Writes}},
                   {{"VACUUM INTO '" + file("x.sqlite") + "'", Told::Writes}},
                   {{"ATTACH '" + file("y.sqlite") + "' AS y", Told::NoRows}},
                   {{"ATTACH 'file:" + file("z.sqlite") + "?mode=rwc' AS z", Told::NoRows}},
                   {{"PRAGMA user_version=5", Told::Writes}},
                   {{"PRAGMA journal_mode=WAL", Told::Writes}},
                   {{"DELETE FROM t RETURNING a", Told::Writes}},
                   {{"INSERT INTO t VALUES (9)", Told::Writes}},
                   {{"BEGIN", Told::NoRows}},
                   {{"SELECT 1; DROP TABLE t", Told::Several}},
                   {{"-- nothing but a comment", Told::Empty}, {"; ;", Told::Empty}},
                   {{"SELECT a FROM t ORDER BY a", Told::Runs}},
               };
    for (const std::vector<Step> &steps : cases) {
        SCOPED_TRACE(steps.front().query.toStdString());
        // Page 1, a wizard of its own for each step.
        for (const Step &step : steps) {
            SCOPED_TRACE(step.query.toStdString());
            ImportDataWizardDialog form;
            form.prepare("ClientNumber=Kundnummer", {}, false, {}, settings(step.query));
            const std::size_t shown = messages.shown().size();
            form.next();
            ASSERT_EQ(form.page(), ImportDataWizardDialog::PageSelect) << messages.lastText().toStdString();
            if (step.told == Told::Runs) {
                EXPECT_EQ(messages.shown().size(), shown) << messages.lastText().toStdString();
                EXPECT_TRUE(form.nextButton()->isEnabled());
                continue;
            }
            ASSERT_EQ(messages.shown().size(), shown + 1);
            if (step.told == Told::ByDriver)
                EXPECT_TRUE(messages.lastText().contains(QRegularExpression(" \\(-?\\d+\\)$")))
                    << messages.lastText().toStdString();
            else if (step.told == Told::Unread)
                EXPECT_TRUE(messages.lastText().contains(unread())) << messages.lastText().toStdString();
            else
                EXPECT_EQ(messages.lastText(), toldText(step.told, step.query));
            EXPECT_FALSE(form.nextButton()->isEnabled());
        }
        // The run: the steps one after another on one connection.
        SourceError error;
        const auto run = ImportSource::Connect(source.setting, source.user, source.password, {}, &error);
        ASSERT_TRUE(run) << error.text.toStdString();
        for (const Step &step : steps) {
            SCOPED_TRACE(step.query.toStdString());
            error = SourceError();
            const bool ran = run->openQuery(step.query, &error);
            EXPECT_EQ(ran, step.told == Told::Runs) << error.text.toStdString();
            if (step.told == Told::Runs) {
                int rows = 0;
                while (run->query()->next())
                    ++rows;
                EXPECT_EQ(rows, step.query.contains("FROM t") ? 3 : 1);
            } else {
                EXPECT_EQ(error.fromDriver, step.told == Told::ByDriver);
                if (step.told == Told::Unread) {
                    EXPECT_TRUE(error.text.contains(unread())) << error.text.toStdString();
                } else if (step.told != Told::ByDriver) {
                    EXPECT_EQ(error.text, toldText(step.told, step.query));
                }
            }
        }
        EXPECT_EQ(state(), before);
    }
    for (const char *made : {"x.sqlite", "y.sqlite", "z.sqlite"})
        EXPECT_FALSE(QFile::exists(file(made))) << made;
}

// A view the user's query reads is replaced between page 1 and the run by
// one that takes numbers of a sequence: the run is refused as page 1 would
// have refused it, nothing is imported and no number is taken.
TEST_P(SourceWrites, AQueryThatWouldChangeTheSourceWhenTheImportRunsItIsRefusedThen)
{
    SKIP_WITHOUT_DATABASE(source);
    if (!pg())
        GTEST_SKIP() << "a SQLite view cannot write";
    auto writer = source.open();
    Exec(*writer, "CREATE VIEW v AS SELECT a FROM t");
    before = state();
    const QString query = "select a from v order by a";
    ImportDataWizardDialog form;
    form.prepare("ClientNumber=Kundnummer", {}, false, {}, settings(query));
    form.next();
    ASSERT_EQ(form.statusBar()->text(), "3 Poster") << messages.lastText().toStdString();
    form.next();
    form.next();
    ASSERT_EQ(form.page(), ImportDataWizardDialog::PageImportUpdate);
    Exec(*writer, "CREATE OR REPLACE VIEW v AS SELECT nextval('s')::integer AS a FROM t");
    const QString changed = state();
    form.next();
    ASSERT_EQ(form.result(), QDialog::Accepted);
    ImportWizardState wizard;
    form.finish(wizard);
    EXPECT_EQ(wizard.sourceQuery, nullptr);
    EXPECT_EQ(messages.lastText(), toldText(Told::Writes, query));
    EXPECT_EQ(state(), changed) << "no number was taken";
    EXPECT_EQ(vantix::test::CountRows(*target, "SELECT 1 FROM \"Data\""), 0);
}

// A query of blanks is step 1's default query; a driver's error keeps its
// number after it.
TEST_P(SourceWrites, ABlankQueryIsTheDefaultOneAndADriversErrorKeepsItsNumber)
{
    SKIP_WITHOUT_DATABASE(source);
    ImportDataWizardDialog form;
    form.prepare("ClientNumber=Kundnummer", {}, false, {}, settings("select a from t where a = 1"));
    form.next();
    ASSERT_EQ(form.statusBar()->text(), "1 Poster");
    const std::size_t shown = messages.shown().size();
    form.editText = [](const QString &, const QString &, QString &result) { result = " \r\n\t "; };
    form.editSql();
    // PostgreSQL takes it without the brackets, as the retry leaves it.
    EXPECT_EQ(form.sqlMemo()->toPlainText(), pg() ? "select * from {Table}" : "select * from [{Table}]");
    EXPECT_EQ(form.statusBar()->text(), "3 Poster");
    EXPECT_EQ(messages.shown().size(), shown) << messages.lastText().toStdString();

    form.editText = [](const QString &, const QString &, QString &result) {
        result = "select a from nowhere";
    };
    form.editSql();
    ASSERT_EQ(messages.shown().size(), shown + 1);
    EXPECT_TRUE(messages.lastText().contains("nowhere")) << messages.lastText().toStdString();
    EXPECT_TRUE(messages.lastText().contains(QRegularExpression(" \\(-?\\d+\\)$")))
        << messages.lastText().toStdString();
    EXPECT_FALSE(form.nextButton()->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Engines, SourceWrites, testing::Values(Engine::Sqlite, Engine::PostgreSql),
                         vantix::test::EngineName);

} // namespace source_writes
