#include "database/bulk_changes/row_import.h"
#include "database/connection/db_connection.h"
#include "database/tables/card_schema.h"
#include "exchange/import/import_settings.h"
#include "exchange/import/import_wizard.h"
#include "exchange/import/import_wizard_dialog.h"
#include "foundation/messages/message_sink.h"
#include "tests/common/temp_dir.h"
#include "tests/database/test_databases.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStyle>
#include <QTableView>

#include <malloc.h>

using namespace vantix;
using namespace vantix::exchange;
using namespace vantix::database;
using vantix::test::Engine;
using vantix::test::Exec;
using vantix::test::TestDatabase;

namespace {

// The bytes the program has taken from the heap and not given back.
qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

// 100,000 persons of twelve columns, in a database of the engine: the
// wizard's source.
class WizardRows : public testing::TestWithParam<Engine>
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DATABASE(source);
        auto c = source.open();
        ASSERT_TRUE(c);
        Exec(*c, "CREATE TABLE personer (nr INTEGER, fornamn VARCHAR(40), efternamn VARCHAR(40), "
                 "personnr VARCHAR(16), gata VARCHAR(60), postnr VARCHAR(6), ort VARCHAR(40), "
                 "telefon VARCHAR(20), epost VARCHAR(60), avdelning VARCHAR(40), anstnr VARCHAR(10), "
                 "datum VARCHAR(10))");
        Exec(*c,
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
             "INSERT INTO personer SELECT i, 'Förnamn' || i, 'Efternamn' || i, '19700101-' || i, "
             "'Storgatan ' || i, '90' || (i % 1000), 'Umeå', '090-' || i, "
             "'person.nummer' || i || '@exempel.se', 'Avdelning ' || (i % 7), 'A' || i, '2024-05-01' FROM n");
    }

    QString settings(const QString &sql = {}) const
    {
        QString s = "Database=" + source.setting + "\r\nUserID=" + source.user +
                    "\r\nPassword=" + source.password + "\r\nTable=personer\r\n";
        if (!sql.isEmpty())
            s += "SQL=" + sql + "\r\n";
        return s;
    }

    static QString cell(const ImportDataWizardDialog &form, int row, int column)
    {
        const QAbstractItemModel *model = form.grid()->model();
        return model->index(row, column).data().toString();
    }

    ScriptedMessages messages;
    TestDatabase source{GetParam()};
};

TEST_P(WizardRows, AHundredThousandRowsAreCountedAndShownWithoutHoldingThem)
{
    SKIP_WITHOUT_DATABASE(source);
    ImportDataWizardDialog form;
    form.prepare("ClientNumber=Kundnummer", {}, false, {}, settings());
    const qint64 before = heapInUse();
    form.next();
    ASSERT_EQ(form.page(), ImportDataWizardDialog::PageSelect) << messages.lastText().toStdString();
    EXPECT_EQ(form.statusBar()->text(), "100000 Poster");
    EXPECT_TRUE(form.nextButton()->isEnabled());
    QTableView &grid = *form.grid();
    EXPECT_EQ(grid.objectName(), "dbgImport");
    ASSERT_EQ(grid.model()->rowCount(), 100000);
    ASSERT_EQ(grid.model()->columnCount(), 12);
    EXPECT_EQ(grid.model()->headerData(8, Qt::Horizontal).toString(), "epost");
    EXPECT_EQ(cell(form, 0, 1), "Förnamn1");
    // The grid scrolled to its last row shows it.
    grid.scrollToBottom();
    EXPECT_EQ(cell(form, 99999, 8), "person.nummer100000@exempel.se");
    EXPECT_EQ(cell(form, 50000, 0), "50001");
    EXPECT_EQ(cell(form, 1, 1), "Förnamn2");
    // What the grid and the count keep is a few pages, not the 1.2 million
    // values (a grid item per value held about 200 MB).
    EXPECT_LT(heapInUse() - before, 40 * 1024 * 1024);
    // A column is as wide as its values, at most 20 characters and the
    // cell's margins.
    const int twenty = grid.fontMetrics().horizontalAdvance(QString(20, QLatin1Char('0')));
    const int margins = 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1) + 1;
    EXPECT_GT(grid.columnWidth(8), twenty);
    EXPECT_LE(grid.columnWidth(8), twenty + margins + 1);
    EXPECT_LT(grid.columnWidth(5), twenty);
    EXPECT_GT(grid.columnWidth(5), grid.fontMetrics().horizontalAdvance("902"));
}

TEST_P(WizardRows, AFilteringQueryShowsAndCountsOnlyItsRows)
{
    SKIP_WITHOUT_DATABASE(source);
    ImportDataWizardDialog form;
    form.prepare("ClientNumber=Kundnummer", {}, false, {},
                 settings("select nr, fornamn, efternamn, epost, ort, datum from [{Table}] where nr % 2 = 0 "
                          "order by nr desc"));
    const qint64 before = heapInUse();
    form.next();
    ASSERT_EQ(form.page(), ImportDataWizardDialog::PageSelect) << messages.lastText().toStdString();
    EXPECT_EQ(form.statusBar()->text(), "50000 Poster");
    EXPECT_EQ(form.sourceColumns(), QStringList({"nr", "fornamn", "efternamn", "epost", "ort", "datum"}));
    ASSERT_EQ(form.grid()->model()->rowCount(), 50000);
    EXPECT_EQ(cell(form, 0, 1), "Förnamn100000");
    EXPECT_EQ(cell(form, 49999, 0), "2");
    EXPECT_EQ(cell(form, 300, 0), "99400");
    EXPECT_LT(heapInUse() - before, 40 * 1024 * 1024);
    // A query that finds nothing leaves "Nästa >" disabled.
    form.editText = [](const QString &, const QString &, QString &result) {
        result = "select nr from [{Table}] where nr < 0";
    };
    form.editSql();
    EXPECT_EQ(form.statusBar()->text(), "0 Poster");
    EXPECT_EQ(form.grid()->model()->rowCount(), 0);
    EXPECT_FALSE(form.nextButton()->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Engines, WizardRows, testing::Values(Engine::Sqlite, Engine::PostgreSql),
                         vantix::test::EngineName);

TEST(WizardColumns, TwoThousandColumnsCostLittleOnTheWayToTheMapping)
{
    ScriptedMessages messages;
    vantix::test::TempDir dir;
    QStringList names;
    for (int c = 1; c <= 2000; ++c)
        names << QString("kolumn%1").arg(c);
    const QString file = dir.write("bred.txt", (names.join('\t') + "\nx\ny\n").toUtf8());
    ImportDataWizardDialog form;
    form.prepare("Field1=Namn", {}, false, {},
                 "Database=" + file + "\r\nDataType=Text\r\nFieldNamesIncluded=1\r\nDelimiter=Tab\r\n");
    const qint64 before = heapInUse();
    form.next();
    form.next();
    ASSERT_EQ(form.page(), ImportDataWizardDialog::PageFieldMatching) << messages.lastText().toStdString();
    EXPECT_EQ(form.dataFieldMenu()->actions().size(), 2000);
    EXPECT_EQ(form.dataFieldMenu()->actions().back()->text(), "{kolumn2000}");
    EXPECT_FALSE(form.dataFieldMenu()->actions().back()->icon().isNull());
    // An icon of its own for each entry took about 140 MB.
    EXPECT_LT(heapInUse() - before, 40 * 1024 * 1024);
}

// An import whose formulas name two of twelve source columns, one of them a
// photo column named as "Foto[DB]", from a source database of the engine
// (PostgreSQL refuses the brackets of the default query, which then runs
// without them). A database may answer a query naming fewer columns from
// an index, in its order: its default query runs as written.
class DatabaseDefaultQuery : public testing::TestWithParam<Engine>
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DATABASE(source);
        auto c = source.open();
        ASSERT_TRUE(c);
        Exec(*c, "CREATE TABLE personer (nr INTEGER, fornamn TEXT, efternamn TEXT, personnr TEXT, gata TEXT, "
                 "postnr TEXT, ort TEXT, telefon TEXT, epost TEXT, avdelning TEXT, anstnr TEXT, foto " +
                     c->dialect().blobType() + ")");
        for (int i = 1; i <= 5; ++i)
            Exec(*c, "INSERT INTO personer VALUES (?, ?, 'E', 'P', 'G', '90', 'O', 'T', 'e@x', 'A', 'N', ?)",
                 {i, QString("Namn %1").arg(i),
                  i == 3 ? QVariant(QMetaType(QMetaType::QByteArray)) : photo(i)});
    }

    static QByteArray photo(int i) { return QByteArray("\xff\xd8\x00photo-", 10) + QByteArray::number(i); }

    // Runs the wizard unattended over the settings and imports into a new
    // card database what it leaves open: the cards and the photos.
    QStringList importWith(const QString &sql, QStringList *columnsRead)
    {
        TestDatabase cards(Engine::Sqlite);
        auto target = cards.open();
        QString error;
        EXPECT_TRUE(EnsureCardSchema(*target, &error)) << error.toStdString();
        ImportWizard() = ImportWizardState();
        ImportWizard().settingsText = "Database=" + source.setting + "\r\nUserID=" + source.user +
                                      "\r\nPassword=" + source.password + "\r\nTable=personer\r\n" +
                                      (sql.isEmpty() ? QString() : "SQL=" + sql + "\r\n") +
                                      "FieldDefinitions=ClientNumber={NR}\tPhoto=Foto[DB]\r\n";
        const bool ok =
            ImportDataWizard("ClientNumber=Kundnummer\tField1=Namn\tPhoto=Foto", {}, false, {}, true);
        EXPECT_TRUE(ok) << messages.lastText().toStdString();
        if (!ok || !ImportWizard().sourceQuery)
            return {};
        QSqlQuery &query = *ImportWizard().sourceQuery;
        for (int i = 0; i < query.record().count(); ++i)
            *columnsRead << query.record().fieldName(i);
        const ImportResult r = ImportRowsIntoData(ImportWizard().fieldDefinitions, query, {}, {}, *target,
                                                  DirectImportServices(*target));
        EXPECT_EQ(r.imported, 5);
        FreeImportDataWizard();
        QStringList stored;
        QSqlQuery q(target->database());
        EXPECT_TRUE(
            q.exec("SELECT d.\"PersonID\", d.\"ClientNumber\", i.\"Photo\" FROM \"Data\" d "
                   "LEFT JOIN \"Images\" i ON i.\"PersonID\" = d.\"PersonID\" ORDER BY d.\"PersonID\""));
        while (q.next())
            stored << q.value(0).toString() + "|" + q.value(1).toString() + "|" +
                          q.value(2).toByteArray().toHex();
        return stored;
    }

    void TearDown() override { FreeImportDataWizard(); }

    ScriptedMessages messages;
    TestDatabase source{GetParam()};
};

TEST_P(DatabaseDefaultQuery, ReadsEveryColumnAndStoresTheSameCardsAsTheUsersOwnQuery)
{
    SKIP_WITHOUT_DATABASE(source);
    QStringList narrowed;
    const QStringList cards = importWith({}, &narrowed);
    EXPECT_EQ(narrowed.size(), 12);
    // The stored settings keep the default query (as the bracket retry left it).
    EXPECT_EQ(ImportSettingValue(ImportWizard().settingsText, "SQL"),
              GetParam() == Engine::Sqlite ? "" : "select * from {Table}");
    QStringList expected;
    for (int i = 1; i <= 5; ++i)
        expected << QString("%1|%1|%2").arg(i).arg(i == 3 ? QString() : QString(photo(i).toHex()));
    EXPECT_EQ(cards, expected);

    // The user's own query runs as written, every column read, and stores the same.
    QStringList written;
    EXPECT_EQ(importWith("SELECT * FROM [{Table}]", &written), cards);
    EXPECT_EQ(written.size(), 12);
    EXPECT_EQ(ImportSettingValue(ImportWizard().settingsText, "SQL"),
              GetParam() == Engine::Sqlite ? "SELECT * FROM [{Table}]" : "SELECT * FROM {Table}");
}

INSTANTIATE_TEST_SUITE_P(Engines, DatabaseDefaultQuery, testing::Values(Engine::Sqlite, Engine::PostgreSql),
                         vantix::test::EngineName);

} // namespace
