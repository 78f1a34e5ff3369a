/*
 * Tests that drive the import wizard dialog over a SQLite file built in SetUp, with a user query
 * taken from the settings text, and then import what it leaves open into a fresh card database.
 * Each test calls prepare with the card field names and the settings, then next to reach page 1
 * (PageSelect), where the grid and status bar are checked. finishAndImport presses on to OK, takes
 * the wizard state through finish and runs ImportRowsIntoData on its source query. It then reads
 * back the stored cards, so the test can compare page 1's rows with what reached the Data table.
 */
#include "database/bulk_changes/row_import.h"
#include "database/connection/data_source.h"
#include "database/connection/db_connection.h"
#include "database/tables/card_schema.h"
#include "exchange/import/import_wizard.h"
#include "exchange/import/import_wizard_dialog.h"
#include "foundation/messages/message_sink.h"
#include "tests/common/temp_dir.h"
#include "tests/database/test_databases.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTreeWidget>

// A user's own query over a SQLite source, through the wizard's pages to
// the cards it stores: what PostgreSQL takes of a query's end, and the
// columns page 1 names, are what the import then reads.
using namespace vantix;
using namespace vantix::exchange;
using namespace vantix::database;
using vantix::test::Engine;
using vantix::test::Exec;
using vantix::test::TestDatabase;

namespace sqlite_user_query {

// The source table's third column is named with U+FFFE at its end, so the tests see whether that
// name survives from page 1 through the mapping to the import's read.
const QString kPlace = QStringLiteral("ort\uFFFE");

class SqliteUserQuery : public testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        target = cards.open();
        ASSERT_TRUE(target);
        ASSERT_TRUE(EnsureCardSchema(*target, &error)) << error.toStdString();
        file = dir.filePath(QStringLiteral("personer.sqlite"));
        const auto source = DbConnection::Open(BuildConnectionSpec(file, {}, {}), &error);
        ASSERT_TRUE(source) << error.toStdString();
        // The name is double-quoted so the character becomes part of the identifier rather than a
        // syntax error.
        Exec(*source, "CREATE TABLE personer (nr INTEGER, namn TEXT, \"" + kPlace + "\" TEXT)");
        // Rows nr 1 to 5, each with "Namn n" and "Ort n", so every expected card can be built from
        // its number.
        for (int nr = 1; nr <= 5; ++nr)
            Exec(*source, "INSERT INTO personer VALUES (?, ?, ?)",
                 {nr, QStringLiteral("Namn %1").arg(nr), QStringLiteral("Ort %1").arg(nr)});
    }
    void TearDown() override { FreeImportDataWizard(); }

    QString settings(const QString &sql) const
    {
        // Lines are CRLF-separated, and the SQL line appears only for a non-empty query, so an
        // empty argument leaves the wizard on its default query. The FieldDefinitions line maps
        // ClientNumber to {nr} and Field1 to {namn} and is tab-separated. Field2 is left unmapped.
        return "Database=" + file + "\r\nTable=personer\r\n" +
               (sql.isEmpty() ? QString() : "SQL=" + sql + "\r\n") +
               "FieldDefinitions=ClientNumber={nr}\tField1={namn}\r\n";
    }
    // Page 1's rows as the grid shows them, each "cell|cell|...".
    static QStringList shownRows(const ImportDataWizardDialog &form)
    {
        const QAbstractItemModel *model = form.grid()->model();
        QStringList rows;
        // A grid without a model yields an empty list rather than a crash.
        for (int r = 0; model && r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c)
                cells << model->index(r, c).data().toString();
            rows << cells.join('|');
        }
        return rows;
    }
    // The form from page 2 on to OK, then the import of what it left open;
    // the cards stored, "ClientNumber|Field1|Field2" in the order stored.
    QStringList finishAndImport(ImportDataWizardDialog &form)
    {
        // At most three presses, stopping once the dialog is accepted or Next is disabled, so a
        // page that refuses cannot loop forever. The acceptance check below then reports the last
        // message.
        for (int press = 0; press < 3 && form.result() != QDialog::Accepted && form.nextButton()->isEnabled();
             ++press)
            form.next();
        EXPECT_EQ(form.result(), QDialog::Accepted) << messages.lastText().toStdString();
        ImportWizardState state;
        form.finish(state);
        // A one-entry marker list makes the caller's comparison fail visibly instead of
        // dereferencing an empty query.
        if (!state.sourceQuery)
            return {QStringLiteral("no source query")};
        const ImportResult r = ImportRowsIntoData(state.fieldDefinitions, *state.sourceQuery, {}, {}, *target,
                                                  DirectImportServices(*target));
        EXPECT_EQ(r.failed, 0) << r.errors.join('\n').toStdString();
        QStringList stored;
        QSqlQuery q(target->database());
        EXPECT_TRUE(
            q.exec("SELECT \"ClientNumber\", \"Field1\", \"Field2\" FROM \"Data\" ORDER BY \"PersonID\""));
        while (q.next())
            stored << q.value(0).toString() + '|' + q.value(1).toString() + '|' + q.value(2).toString();
        return stored;
    }

    ScriptedMessages messages;
    TestDatabase cards{Engine::Sqlite};
    std::unique_ptr<DbConnection> target;
    vantix::test::TempDir dir;
    QString file;
};

TEST_F(SqliteUserQuery, AQueryEndingInASemicolonOrACommentAfterItStoresTheRowsPageOneShows)
{
    // Rows with nr above 2, newest first, give 5, 4, 3. [{Table}] is the placeholder the wizard
    // fills with the table name.
    const QString query = "select nr, namn from [{Table}] where nr > 2 order by nr desc";
    // A plain semicolon, a semicolon then a line comment, and a semicolon, block comment and
    // second semicolon: each must be taken as one statement.
    for (const QString &sql : {query + ";", query + "; -- de sista tre", query + " ; /* slut */ ;"}) {
        SCOPED_TRACE(sql.toStdString());
        Exec(*target, "DELETE FROM \"Data\"");
        ImportDataWizardDialog form;
        form.prepare("ClientNumber=Kundnummer\tField1=Namn\tField2=Ort", {}, false, {}, settings(sql));
        // The count taken before next lets the check after it prove next showed no message.
        const std::size_t shown = messages.shown().size();
        form.next();
        ASSERT_EQ(form.page(), ImportDataWizardDialog::PageSelect);
        EXPECT_EQ(messages.shown().size(), shown) << messages.lastText().toStdString();
        EXPECT_EQ(form.statusBar()->text(), "3 Poster");
        const QStringList page = shownRows(form);
        // Only two cells a row, as the query selects just nr and namn.
        EXPECT_EQ(page, QStringList({"5|Namn 5", "4|Namn 4", "3|Namn 3"}));
        QStringList expected;
        // Field2 is not mapped, so each stored card is the page row followed by an empty Field2.
        for (const QString &row : page)
            expected << row + '|';
        EXPECT_EQ(finishAndImport(form), expected);
    }
}

// Refused in words that name the query, not the driver's "not an error",
// and without a driver's number after them.
TEST_F(SqliteUserQuery, AQueryWithASecondStatementIsRefusedInTheProgramsWords)
{
    ImportDataWizardDialog form;
    form.prepare("ClientNumber=Kundnummer\tField1=Namn", {}, false, {},
                 settings("select nr, namn from personer; delete from personer"));
    form.next();
    EXPECT_EQ(messages.lastText(),
              "Frågan får bara innehålla en SQL-sats, och efter den bara kommentarer:\r\n"
              "select nr, namn from personer; delete from personer");
    // After the refusal, Next stays disabled, so the query cannot be carried on to later pages.
    EXPECT_FALSE(form.nextButton()->isEnabled());
    QString error;
    // A separate connection checks that the second statement never ran: all five rows remain.
    const auto source = DbConnection::Open(BuildConnectionSpec(file, {}, {}), &error);
    EXPECT_EQ(vantix::test::CountRows(*source, "SELECT 1 FROM personer"), 5);
}

// A column whose name holds U+FFFE, chosen on the mapping page from the
// names page 1 gave: the import reads its values under that name.
TEST_F(SqliteUserQuery, AColumnNamePageOneGivesIsTheNameTheImportReads)
{
    // An empty query runs the default one over all five rows, and the second keeps rows 1 and 2.
    for (const QString &sql : {QString(), QStringLiteral("select * from personer where nr < 3")}) {
        SCOPED_TRACE(sql.toStdString());
        Exec(*target, "DELETE FROM \"Data\"");
        ImportDataWizardDialog form;
        form.prepare("ClientNumber=Kundnummer\tField1=Namn\tField2=Ort", {}, false, {}, settings(sql));
        form.next();
        ASSERT_EQ(form.sourceColumns().size(), 3);
        // The name is taken as page 1 reported it, not from kPlace, so the test follows whatever
        // name the source gave.
        const QString place = form.sourceColumns()[2];
        form.next();
        ASSERT_EQ(form.page(), ImportDataWizardDialog::PageFieldMatching);
        // Item 2 is the third mapping row, Field2 in the order prepare's definitions list.
        form.mappingList()->setCurrentItem(form.mappingList()->topLevelItem(2));
        QAction *chosen = nullptr;
        // If several entries matched, the last one wins. The test expects exactly one.
        for (QAction *action : form.dataFieldMenu()->actions())
            if (action->text() == '{' + place + '}')
                chosen = action;
        ASSERT_TRUE(chosen);
        chosen->trigger();
        ASSERT_EQ(form.mappingRows()[2].formula, '{' + place + '}');
        const QStringList stored = finishAndImport(form);
        QStringList expected;
        // Five cards without a query and two with nr < 3, each carrying the place value read under
        // that column's name.
        for (int nr = 1; nr <= (sql.isEmpty() ? 5 : 2); ++nr)
            expected << QStringLiteral("%1|Namn %1|Ort %1").arg(nr);
        EXPECT_EQ(stored, expected);
    }
}

} // namespace sqlite_user_query
