/*
 * Drives the import wizard end to end into an SQLite card database, reading from files written to
 * a temporary directory, an SQLite file, an ODBC data source and a private directory server. Most
 * tests put settings text into the shared ImportWizard() state and run ImportDataWizard
 * unattended. They then import what the state holds (field definitions, source query, update key
 * and fields) with ImportRowsIntoData and read the cards back. The state keeps its settingsText
 * across FreeImportDataWizard, so a second run can start from what the first wrote. The later
 * tests step ImportDataWizardDialog by hand, replacing its selectDataSource and editText hooks and
 * reading the messages ScriptedMessages recorded.
 */
#include "database/tables/card_schema.h"
#include "database/connection/db_connection.h"
#include "database/bulk_changes/row_import.h"
#include "exchange/connection/connection_choice.h"
#include "exchange/import/import_settings.h"
#include "exchange/import/import_wizard.h"
#include "exchange/import/import_wizard_dialog.h"
#include "foundation/messages/message_sink.h"
#include "tests/database/modal_runner.h"
#include "tests/database/test_databases.h"
#include "tests/exchange/private_directory.h"
#include "tests/exchange/user_odbc_ini.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QTreeWidget>

#include <xlsxwriter.h>

using namespace vantix;
using namespace vantix::exchange;
using namespace vantix::database;
using vantix::test::Engine;
using vantix::test::TempDir;
using vantix::test::TestDatabase;

namespace {

const QString kWizardDestinations = "ClientNumber=Kundnummer\tField1=Namn\tField2=E-post";

// A card database to import into, and the wizard freed after each test.
class WizardRun : public testing::Test
{
protected:
    void SetUp() override
    {
        // The wizard state is one shared object, so it is reset below; otherwise a test would
        // start from the settings and results the previous one left.
        target = cards.open();
        QString error;
        // The card tables must exist before any import; the error text is shown if they could not
        // be made.
        ASSERT_TRUE(EnsureCardSchema(*target, &error)) << error.toStdString();
        ImportWizard() = ImportWizardState();
    }
    // Frees whatever wizard a test left open, even one that stopped at a failed assertion.
    void TearDown() override { FreeImportDataWizard(); }

    // Runs the wizard unattended over the settings and imports what it leaves open.
    ImportResult runAndImport(const QString &settings, bool expectOk = true)
    {
        // The wizard takes its starting settings from the shared state and writes them back there.
        ImportWizard().settingsText = settings;
        const bool ok = ImportDataWizard(kWizardDestinations, {}, false, {}, true);
        // On a mismatch the last shown message tells why.
        EXPECT_EQ(ok, expectOk) << messages.lastText().toStdString();
        // A wizard that fails, or succeeds without opening a source query, yields an empty
        // ImportResult.
        if (!ok || !ImportWizard().sourceQuery)
            return {};
        // The import reads the definitions, query, key and update fields the wizard left in its
        // state and writes through DirectImportServices into the target.
        return ImportRowsIntoData(ImportWizard().fieldDefinitions, *ImportWizard().sourceQuery, ImportWizard().updateId,
                                  ImportWizard().updateFields, *target, DirectImportServices(*target));
    }
    QStringList cardRows()
    {
        QStringList out;
        QSqlQuery q(target->database());
        EXPECT_TRUE(q.exec("SELECT \"ClientNumber\", \"Field1\", \"Field2\" FROM \"Data\" ORDER BY \"PersonID\""));
        while (q.next())
            out << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()}.join('|');
        return out;
    }

    // Records the messages the code shows; tests read the last text and count shown() to see that
    // exactly one was added.
    ScriptedMessages messages;
    // The target is an SQLite test database, opened in SetUp.
    TestDatabase cards{Engine::Sqlite};
    std::unique_ptr<DbConnection> target;
    // Source files for each test are written here.
    TempDir dir;
};

TEST_F(WizardRun, ACsvFileWithItsSchemaImportsAndThenUpdates)
{
    // Semicolon-separated with a header; the Namn column is present but unmapped in the first run.
    const QString csv = dir.write("personer.csv", "Nr;Förnamn;Efternamn;Namn\r\n1;Anna;Berg;x\r\n2;Bo;Ek;y\r\n");
    const QString settings = "Database=" + csv +
                             "\r\nDataType=Text\r\nFieldNamesIncluded=1\r\nDelimiter=(;)\r\n"
                             "FieldDefinitions=ClientNumber=K{Nr}\tField1={Förnamn} {Efternamn}\r\n";
    // "K{Nr}" yields K1 and K2, and "{Förnamn} {Efternamn}" joins the names with the space between
    // the tokens.
    const ImportResult first = runAndImport(settings);
    EXPECT_EQ(first.imported, 2);
    EXPECT_EQ(cardRows(), QStringList({"K1|Anna Berg|", "K2|Bo Ek|"}));
    // The wizard wrote its settings: the table, the method, the mapping as it stood.
    const QString written = ImportWizard().settingsText;
    EXPECT_EQ(ImportSettingValue(written, "Table"), "personer.csv");
    EXPECT_EQ(ImportSettingValue(written, "ImportMethod"), "Import");
    // A query left at its default is stored empty.
    EXPECT_EQ(ImportSettingValue(written, "SQL"), "");
    EXPECT_EQ(ImportWizard().fieldDefinitions, "ClientNumber=K{Nr}\tField1={Förnamn} {Efternamn}");
    EXPECT_TRUE(ImportWizard().importData);
    // Frees the first run's dialog and query before the second run.
    FreeImportDataWizard();

    // The same file again as an update keyed on the client number, only Field2 changed.
    dir.write("personer.csv", "Nr;Förnamn;Efternamn;Namn\r\n1;Annika;Berg;a@x\r\n3;Cia;Ås;c@x\r\n");
    // The update is keyed on ClientNumber with only Field2 to update; Field1's formula changes so
    // that its not being written shows in the result.
    QString update = SetImportSettingValue(written, "ImportMethod", "Update");
    update = SetImportSettingValue(update, "UpdateID", "ClientNumber");
    update = SetImportSettingValue(update, "FieldDefinitions", "ClientNumber=K{Nr}\tField1={Förnamn}\tField2={Namn}");
    update = SetImportSettingValue(update, "UpdateFields", "Field2");
    const ImportResult second = runAndImport(update);
    // Both rows of the file are processed: K1 exists and is updated, K3 does not.
    EXPECT_EQ(second.processed, 2);
    EXPECT_EQ(ImportWizard().updateId, "ClientNumber");
    EXPECT_EQ(ImportWizard().updateFields, "Field2");
    // K1 keeps "Anna Berg" though the file says Annika, since only Field2 is updated; K3 is new
    // and gets every mapped field; K2, absent from the file, is untouched.
    EXPECT_EQ(cardRows(), QStringList({"K1|Anna Berg|a@x", "K2|Bo Ek|", "K3|Cia|c@x"}));
}

// An update from a phone list that lacks the name columns of the formula
// leaves every name alone: the name row maps nothing, told once on page 2.
TEST_F(WizardRun, AnUpdateFromAFileLackingAFormulasColumnsChangesNoName)
{
    const QString people = dir.write("personer.csv", "Nr;Förnamn;Efternamn\r\n1;Anna;Berg\r\n2;Bo;Ek\r\n");
    const QString settings = "Database=" + people +
                             "\r\nDataType=Text\r\nFieldNamesIncluded=1\r\nDelimiter=(;)\r\n"
                             "FieldDefinitions=ClientNumber=K{Nr}\tField1={Förnamn} {Efternamn}\r\n";
    EXPECT_EQ(runAndImport(settings).imported, 2);
    // FreeImportDataWizard keeps settingsText, which the update below builds on.
    FreeImportDataWizard();
    ASSERT_EQ(cardRows(), QStringList({"K1|Anna Berg|", "K2|Bo Ek|"}));

    // Has Nr and Telefon but neither column of the Field1 formula.
    const QString phones = dir.write("telefon.csv", "Nr;Telefon\r\n1;0701\r\n2;0702\r\n");
    QString update = SetImportSettingValue(ImportWizard().settingsText, "Database", phones);
    update = SetImportSettingValue(update, "ImportMethod", "Update");
    update = SetImportSettingValue(update, "UpdateID", "ClientNumber");
    update = SetImportSettingValue(update, "FieldDefinitions",
                                   "ClientNumber=K{Nr}\tField1={Förnamn} {Efternamn}\tField2={Telefon}");
    // Field1 is among the update fields, yet its emptied formula leaves the stored names as they
    // were.
    update = SetImportSettingValue(update, "UpdateFields", "Field1\tField2");
    // Counting the shown messages before the run checks that exactly one new message appears.
    const std::size_t before = messages.shown().size();
    const ImportResult second = runAndImport(update);
    EXPECT_EQ(second.processed, 2);
    EXPECT_EQ(cardRows(), QStringList({"K1|Anna Berg|0701", "K2|Bo Ek|0702"}));
    // The stored definitions drop the emptied Field1 row.
    EXPECT_EQ(ImportWizard().fieldDefinitions, "ClientNumber=K{Nr}\tField2={Telefon}");
    // Page 2 shows the name row empty, as it is imported.
    const QTreeWidget *mapping = ImportDataWizardForm()->mappingList();
    // The dialog is still reachable after the run; column 2 of the mapping list holds each row's
    // formula.
    EXPECT_EQ(mapping->topLevelItem(1)->text(2), "");
    ASSERT_EQ(messages.shown().size(), before + 1);
    EXPECT_EQ(messages.lastText(),
              "Källan saknar kolumnerna i importdata för fältet Namn: fältet importeras inte.");
}

// An update from a file that lacks one of the name formula's two columns
// writes what is left as page 2 shows it, told there: the surname alone,
// not with the space that stood before it.
TEST_F(WizardRun, AnUpdateFromAFileLackingOneOfAFormulasColumnsIsToldAndWritesWhatIsShown)
{
    const QString people = dir.write("personer.csv", "Nr;Förnamn;Efternamn\r\n1;Anna;Berg\r\n2;Bo;Ek\r\n");
    const QString settings = "Database=" + people +
                             "\r\nDataType=Text\r\nFieldNamesIncluded=1\r\nDelimiter=(;)\r\n"
                             "FieldDefinitions=ClientNumber=K{Nr}\tField1={Förnamn} {Efternamn}\r\n";
    EXPECT_EQ(runAndImport(settings).imported, 2);
    FreeImportDataWizard();

    // The columns come in the other order and Förnamn is missing; matching is by name, not
    // position.
    const QString surnames = dir.write("efternamn.csv", "Efternamn;Nr\r\nSandberg;1\r\nLind;2\r\n");
    QString update = SetImportSettingValue(ImportWizard().settingsText, "Database", surnames);
    update = SetImportSettingValue(update, "ImportMethod", "Update");
    update = SetImportSettingValue(update, "UpdateID", "ClientNumber");
    const std::size_t before = messages.shown().size();
    const ImportResult second = runAndImport(update);
    EXPECT_EQ(second.processed, 2);
    // Field1 is written as "{Efternamn}" alone: "Sandberg", not " Sandberg".
    EXPECT_EQ(cardRows(), QStringList({"K1|Sandberg|", "K2|Lind|"}));
    EXPECT_EQ(ImportWizard().fieldDefinitions, "ClientNumber=K{Nr}\tField1={Efternamn}");
    const QTreeWidget *mapping = ImportDataWizardForm()->mappingList();
    // The mapping page shows the formula exactly as it is written.
    EXPECT_EQ(mapping->topLevelItem(1)->text(2), "{Efternamn}");
    ASSERT_EQ(messages.shown().size(), before + 1);
    EXPECT_EQ(messages.lastText(),
              "Källan saknar kolumnen Förnamn i importdata för fältet Namn: fältet importeras som {Efternamn}.");
}

// The default query of a file read into the private store names only the
// columns the formulas use, its rows in the file's order.
TEST_F(WizardRun, ATextFilesDefaultQueryReadsOnlyTheNamedColumnsInTheFilesOrder)
{
    // Tab-separated with LF line ends, the rows out of key order: K3, K1, K2.
    const QString txt =
        dir.write("personer.txt", "Nr\tNamn\tOrt\tEpost\nK3\tÖst\tUmeå\to@x\nK1\tAsp\tLuleå\ta@x\n"
                                  "K2\tBerg\tPiteå\tb@x\n");
    // Field1 has no definition, so its caption Namn picks the column Namn; Ort is named by no
    // formula.
    const ImportResult r = runAndImport("Database=" + txt +
                                        "\r\nDataType=Text\r\nFieldNamesIncluded=1\r\nDelimiter=Tab\r\n"
                                        "FieldDefinitions=ClientNumber={Nr}\tField2={Epost}\r\n");
    EXPECT_EQ(r.imported, 3);
    ASSERT_NE(ImportWizard().sourceQuery, nullptr);
    // "Namn" is matched by its caption.
    const QSqlRecord read = ImportWizard().sourceQuery->record();
    // Three columns, not four: Ort is left out of the query.
    ASSERT_EQ(read.count(), 3);
    EXPECT_EQ(read.fieldName(0), "Nr");
    EXPECT_EQ(read.fieldName(1), "Namn");
    EXPECT_EQ(read.fieldName(2), "Epost");
    // Rows arrive as the file holds them, K3 first, not sorted by key.
    EXPECT_EQ(cardRows(), QStringList({"K3|Öst|o@x", "K1|Asp|a@x", "K2|Berg|b@x"}));
}

// Columns whose names hold U+FFFE and U+FFFF, which the driver reads as
// U+FFFD, as page 1 and the mapping name them: the narrowed query names
// them as the store holds them, and every row's values are imported.
TEST_F(WizardRun, AColumnWhoseNameHoldsANoncharacterIsReadFromEveryRowOfAFile)
{
    // The header names two columns with U+FFFE and U+FFFF; the definitions below refer to them
    // with U+FFFD.
    const QString txt = dir.write("udda.txt", QStringLiteral("Nr\tOrt\uFFFE\tE\uFFFFpost\tNamn\n"
                                                             "K1\tUmeå\ta@x\tAsp\nK2\tLuleå\tb@x\tBerg\n"
                                                             "K3\tPiteå\tc@x\tEk\n")
                                                  .toUtf8());
    // Field2 uses Nr a second time, and Namn is unmapped, so the query needs three columns: Nr and
    // the two odd ones.
    const ImportResult r = runAndImport(
        "Database=" + txt + "\r\nDataType=Text\r\nFieldNamesIncluded=1\r\nDelimiter=Tab\r\n" +
        QStringLiteral("FieldDefinitions=ClientNumber={Nr}\tField1={Ort\uFFFD}\t"
                       "Field2={E\uFFFDpost} ({Nr})\r\n"));
    EXPECT_EQ(r.imported, 3);
    EXPECT_EQ(r.failed, 0);
    ASSERT_NE(ImportWizard().sourceQuery, nullptr);
    EXPECT_EQ(ImportWizard().sourceQuery->record().count(), 3) << "the query named only the mapped columns";
    // Each row's Nr appears both as ClientNumber and inside Field2's text.
    EXPECT_EQ(cardRows(), QStringList({"K1|Umeå|a@x (K1)", "K2|Luleå|b@x (K2)", "K3|Piteå|c@x (K3)"}));
}

// A database source with an index that holds every column the formulas
// name: the import takes its rows in the table's own order, not the
// index's, for the person numbers and for which of a repeated key's rows
// is stored last.
TEST_F(WizardRun, AnIndexedSqliteSourceImportsAndUpdatesInItsTablesOrder)
{
    // The source file is built in a block, so its connection is released before the wizard opens
    // the file.
    const QString file = dir.filePath("personer.sqlite");
    {
        QString error;
        auto c = DbConnection::Open(BuildConnectionSpec(file, {}, {}), &error);
        ASSERT_TRUE(c) << error.toStdString();
        QSqlQuery q(c->database());
        ASSERT_TRUE(q.exec("CREATE TABLE personer (nr TEXT, namn TEXT, ort TEXT)"));
        // Inserted in an order neither index follows: by namn Andersson would come first, and by
        // (nr, namn) Nilsson would precede Ollesson.
        ASSERT_TRUE(
            q.exec("INSERT INTO personer VALUES ('7', 'Ollesson', 'Umeå'), ('8', 'Andersson', 'Luleå'), "
                   "('7', 'Nilsson', 'Piteå'), ('8', 'Bergström', 'Kiruna'), ('9', 'Karlsson', 'Boden')"));
        // Both indexes hold namn and the second also nr, so each covers the columns the formulas
        // below name.
        ASSERT_TRUE(q.exec("CREATE INDEX personer_namn ON personer (namn)"));
        ASSERT_TRUE(q.exec("CREATE INDEX personer_nr_namn ON personer (nr, namn)"));
    }
    const QString source = "Database=" + file + "\r\nTable=personer\r\n";
    // Each run starts from an empty Data table and frees the wizard, so runs do not affect one
    // another.
    auto imported = [&](const QString &settings) {
        vantix::test::Exec(*target, "DELETE FROM \"Data\"");
        runAndImport(source + settings);
        FreeImportDataWizard();
        return cardRows();
    };

    // Rows come in insertion order, not in the order of the namn index.
    EXPECT_EQ(imported("FieldDefinitions=Field1={namn}\r\n"),
              QStringList({"|Ollesson|", "|Andersson|", "|Nilsson|", "|Bergström|", "|Karlsson|"}));

    // Keyed on the number, each key's last row in the table wins, as with
    // the user's own query over every column.
    const QString update = "ImportMethod=Update\r\nUpdateID=ClientNumber\r\n"
                           "FieldDefinitions=ClientNumber={nr}\tField1={namn}\r\n";
    // Key 7 is stored first with Ollesson, then updated by its later row, Nilsson; key 8 likewise
    // ends as Bergström.
    const QStringList updated = imported(update);
    EXPECT_EQ(updated, QStringList({"7|Nilsson|", "8|Bergström|", "9|Karlsson|"}));
    // A user query over every column gives the same result as the narrowed default query.
    EXPECT_EQ(imported(update + "SQL=SELECT * FROM [{Table}]\r\n"), updated);
}

TEST_F(WizardRun, AnXlsxSheetImportsItsRows)
{
    const QString path = dir.filePath("lista.xlsx");
    // libxlsxwriter builds a workbook with two sheets; the first holds only a stray cell.
    lxw_workbook *book = workbook_new(path.toUtf8().constData());
    lxw_worksheet *first = workbook_add_worksheet(book, "Först");
    worksheet_write_string(first, 0, 0, "ignored", nullptr);
    // The second sheet holds the header and two rows, the numbers written as numeric cells.
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Personal");
    worksheet_write_string(sheet, 0, 0, "Kundnummer", nullptr);
    worksheet_write_string(sheet, 0, 1, "Namn", nullptr);
    worksheet_write_number(sheet, 1, 0, 101, nullptr);
    worksheet_write_string(sheet, 1, 1, "Dan Öst", nullptr);
    worksheet_write_number(sheet, 2, 0, 102, nullptr);
    worksheet_write_string(sheet, 2, 1, "Eva Syd", nullptr);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
    // The table chosen last time, and no mapping: the captions match the columns.
    const ImportResult r = runAndImport("Database=" + path + "\r\nFieldNamesIncluded=1\r\nTable=Personal\r\n");
    EXPECT_EQ(r.imported, 2);
    // The numeric cells 101 and 102 arrive as "101" and "102".
    EXPECT_EQ(cardRows(), QStringList({"101|Dan Öst|", "102|Eva Syd|"}));
    // With no definitions, the captions Kundnummer and Namn matched the sheet's columns, and the
    // resulting mapping is stored.
    EXPECT_EQ(ImportWizard().fieldDefinitions, "ClientNumber={Kundnummer}\tField1={Namn}");
}

TEST_F(WizardRun, AnSqliteFileThroughAnOdbcDataSourceImports)
{
    // The data source VantixImport of the user's odbc.ini names this file.
    QFile::remove(vantix::test::UserOdbcDatabase());
    {
        // The file is removed and recreated so that the table cannot already exist.
        database::ConnectionSpec wanted = BuildConnectionSpec(vantix::test::UserOdbcDatabase(), {}, {});
        QString error;
        auto c = DbConnection::Open(wanted, &error);
        ASSERT_TRUE(c) << error.toStdString();
        QSqlQuery q(c->database());
        ASSERT_TRUE(q.exec("CREATE TABLE kunder (nr TEXT, namn TEXT, epost TEXT)"));
        // Hans has a NULL e-mail, expected as an empty Field2.
        ASSERT_TRUE(q.exec("INSERT INTO kunder VALUES ('A1', 'Gun', 'g@x'), ('A2', 'Hans', NULL)"));
    }
    // The Database value has no '=', so it is taken as a DSN; the user's SQL orders by nr.
    const ImportResult r = runAndImport(
        "Database=VantixImport\r\nSQL=select * from kunder order by nr\r\n"
        "FieldDefinitions=ClientNumber={nr}\tField1={namn}\tField2={epost}\r\n");
    EXPECT_EQ(r.imported, 2);
    EXPECT_EQ(cardRows(), QStringList({"A1|Gun|g@x", "A2|Hans|"}));
    // A user's query is kept in the written settings, where a default one is stored empty.
    EXPECT_EQ(ImportSettingValue(ImportWizard().settingsText, "SQL"), "select * from kunder order by nr");
}

TEST_F(WizardRun, ADirectoryImportsItsUsers)
{
    // Two user entries; the second has no userPrincipalName, sAMAccountName or mail.
    vantix::test::PrivateDirectory directory(R"(dn: cn=Ida Norr,dc=vantix,dc=test
objectClass: user
cn: Ida Norr
sn: Norr
givenName: Ida
sAMAccountName: ida
userPrincipalName: ida@vantix.test
mail: ida@vantix.test

dn: cn=Utan Konto,dc=vantix,dc=test
objectClass: user
cn: Utan Konto
sn: Konto

)");
    SKIP_WITHOUT_DIRECTORY(directory);
    // The state asks for the directory to be offered; the global OfferActiveDirectory is checked
    // cleared after the run.
    ImportWizard().offerActiveDirectory = true;
    // No SQL is given, so the default directory query runs, and its userPrincipalName filter
    // leaves out "Utan Konto": one import.
    const ImportResult r = runAndImport("Database=AD=" + directory.address() + ";\r\nUserID=" +
                                        vantix::test::PrivateDirectory::adminDn() + "\r\nPassword=" +
                                        vantix::test::PrivateDirectory::adminPassword() +
                                        "\r\nFieldDefinitions=ClientNumber={sAMAccountName}\t"
                                        "Field1={givenName} {sn}\tField2={mail}\r\n");
    EXPECT_EQ(r.imported, 1);
    EXPECT_EQ(cardRows(), QStringList({"ida|Ida Norr|ida@vantix.test"}));
    // A directory source is stored with "(Active Directory)" as its table name.
    EXPECT_EQ(ImportSettingValue(ImportWizard().settingsText, "Table"), "(Active Directory)");
    // The chooser stops offering the directory when the wizard closes.
    EXPECT_FALSE(OfferActiveDirectory);

    // A wrong password stops the wizard on its second page with the server's error.
    FreeImportDataWizard();
    // The same source with a wrong password.
    ImportWizard().settingsText = "Database=AD=" + directory.address() + ";\r\nUserID=" +
                                  vantix::test::PrivateDirectory::adminDn() + "\r\nPassword=wrong\r\n"
                                  "FieldDefinitions=ClientNumber={sAMAccountName}\r\n";
    // The run fails and leaves the dialog on its select page with the directory still chosen.
    EXPECT_FALSE(ImportDataWizard(kWizardDestinations, {}, false, {}, true));
    EXPECT_EQ(ImportDataWizardForm()->page(), ImportDataWizardDialog::PageSelect);
    EXPECT_EQ(ImportDataWizardForm()->tableCombo()->currentText(), "(Active Directory)");
    // The message begins with the server's numeric code followed by a tab.
    EXPECT_TRUE(messages.lastText().startsWith("49\t")) << messages.lastText().toStdString();
}

TEST_F(WizardRun, AMissingColumnStopsTheWizardOnTheMappingPage)
{
    // Comma-separated, which Delimiter=CSV selects.
    const QString csv = dir.write("a.csv", "x,y\n1,2\n");
    ImportWizard().settingsText = "Database=" + csv + "\r\nFieldNamesIncluded=1\r\nDelimiter=CSV\r\n"
                                  "FieldDefinitions=Field1={x}\tField2={y}\r\n";
    // The unattended run succeeds; the dialog it leaves is then prepared again and stepped by
    // hand.
    ASSERT_TRUE(ImportDataWizard(kWizardDestinations, {}, false, {}, true));
    const QString before = ImportWizard().settingsText;
    // The user maps a column that the source lacks.
    ImportDataWizardDialog &form = *ImportDataWizardForm();
    // The fourth argument sets the window title.
    form.prepare(kWizardDestinations, {}, true, "Egen rubrik", before);
    EXPECT_EQ(form.windowTitle(), "Egen rubrik");
    // Two steps lead from the first page through PageSelect to PageFieldMatching.
    form.next();
    form.next();
    EXPECT_EQ(form.page(), ImportDataWizardDialog::PageFieldMatching);
    form.mappingList()->setCurrentItem(form.mappingList()->topLevelItem(0));
    // Row 0 gets a column the source lacks.
    form.setSelectedFormula("{z}");
    // Next is refused with a message naming the column, and the page stays.
    form.next();
    EXPECT_EQ(messages.lastText(), "Fältet z kan inte hittas.");
    EXPECT_EQ(form.page(), ImportDataWizardDialog::PageFieldMatching);
    // An empty formula for row 0 passes, since Field1 and Field2 still map columns.
    form.setSelectedFormula({});
    form.next();
    EXPECT_EQ(form.page(), ImportDataWizardDialog::PageImportUpdate);
    // On the last page the next button reads "Fortsätt"; going back restores "Nästa >".
    EXPECT_EQ(form.nextButton()->text(), "Fortsätt");
    form.previous();
    EXPECT_EQ(form.nextButton()->text(), "Nästa >");
}

// The mapping page's "Destinationsfält" column shows each label whole, as
// the list draws it: no wider than the column, nor than its header's text.
TEST_F(WizardRun, TheMappingPageShowsEveryDestinationWhole)
{
    // Long captions, some with non-ASCII letters, test the width of column 0.
    const QString destinations =
        QString::fromUtf8("ClientNumber=Anställningsnummer\tField4=Kostnadsställe\tField1=Namn\tField5=Övrigt");
    const QString csv = dir.write("a.csv", "x,y\n1,2\n");
    ImportWizard().settingsText = "Database=" + csv + "\r\nFieldNamesIncluded=1\r\nDelimiter=CSV\r\n"
                                  "FieldDefinitions=Field1={x}\tField4={y}\r\n";
    ASSERT_TRUE(ImportDataWizard(destinations, {}, false, {}, true));
    ImportDataWizardDialog &form = *ImportDataWizardForm();
    form.prepare(destinations, {}, true, {}, ImportWizard().settingsText);
    form.next();
    form.next();
    ASSERT_EQ(form.page(), ImportDataWizardDialog::PageFieldMatching);
    // The dialog must be shown and exposed before the list's column widths reflect its layout.
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTreeWidget *list = form.mappingList();
    ASSERT_EQ(list->topLevelItemCount(), 4);
    const QFontMetrics metrics(list->font());
    const int column = list->columnWidth(0);
    // The cast reaches sizeHintForColumn through QAbstractItemView, where it is public; QTreeView
    // declares it protected.
    EXPECT_GE(column, static_cast<QAbstractItemView *>(list)->sizeHintForColumn(0)) << "the widest label as drawn";
    EXPECT_GE(column, list->header()->sectionSizeHint(0)) << "the header";
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QString text = list->topLevelItem(i)->text(0);
        // Strictly less than the column width, so no label is cut off or elided.
        EXPECT_LT(metrics.horizontalAdvance(text), column) << text.toStdString();
    }
    form.hide();
}

TEST_F(WizardRun, CancelLeavesTheSettingsAndResultsAsTheyWere)
{
    const QString csv = dir.write("a.csv", "x,y\n1,2\n");
    ImportWizard().settingsText = "Database=" + csv + "\r\nFieldNamesIncluded=1\r\nDelimiter=CSV\r\n";
    ImportWizard().fieldDefinitions = "kept";
    // The hook runs on the next modal dialog: it moves one page on, then cancels.
    vantix::test::OnNextModal([](QDialog *d) {
        auto *form = static_cast<ImportDataWizardDialog *>(d);
        form->next();
        form->reject();
    });
    // The last argument is false here, so the dialog runs modally and the hook drives it.
    EXPECT_FALSE(ImportDataWizard(kWizardDestinations, {}, false, {}, false));
    // Settings, definitions and query are all unchanged after the cancel.
    EXPECT_EQ(ImportWizard().settingsText, "Database=" + csv + "\r\nFieldNamesIncluded=1\r\nDelimiter=CSV\r\n");
    EXPECT_EQ(ImportWizard().fieldDefinitions, "kept");
    EXPECT_EQ(ImportWizard().sourceQuery, nullptr);
}

TEST_F(WizardRun, TheQueryPageFollowsTheSourceAndTheSql)
{
    const QString csv = dir.write("a.csv", "x,y\n1,2\n3,4\n");
    const QString other = dir.write("b.csv", "p,q\n5,6\n");
    // A dialog of its own, prepared directly, with no wizard run.
    ImportDataWizardDialog form;
    form.prepare(kWizardDestinations, {}, false, {},
                 "Database=" + csv + "\r\nFieldNamesIncluded=1\r\nDelimiter=CSV\r\nSQL=select y from [{Table}]\r\n"
                 "FieldDefinitions=Field1={x}!\tField2={y}\r\n");
    EXPECT_TRUE(form.summary()->toPlainText().startsWith("Anslutningsmetod: Fil"));
    // Tests the prepared source's connection and reports success as a message.
    form.testConnection();
    EXPECT_EQ(messages.lastText(), "Anslutningen fungerar.");
    form.next();
    // The stored query is shown with its {Table} placeholder unexpanded.
    EXPECT_EQ(form.sqlMemo()->toPlainText(), "select y from [{Table}]");
    // The columns follow the query, so only y.
    EXPECT_EQ(form.sourceColumns(), QStringList({"y"}));
    // The status bar counts the two data rows of a.csv.
    EXPECT_EQ(form.statusBar()->text(), "2 Poster");
    // "Standard" and a change of source reset the query; the mapping loses columns.
    form.defaultSql();
    EXPECT_EQ(form.sourceColumns(), QStringList({"x", "y"}));
    // The hook returns the new file and its options, the options tab-separated.
    form.selectDataSource = [&](QString &setting, QString &options) {
        setting = other;
        options = "DataType=Text\tFieldNamesIncluded=1\tDelimiter=CSV";
        return true;
    };
    // The source is changed from the first page.
    form.previous();
    form.changeSource();
    EXPECT_TRUE(form.summary()->toPlainText().contains("b.csv"));
    form.next();
    EXPECT_EQ(form.tableCombo()->currentText(), "b.csv");
    EXPECT_EQ(form.sourceColumns(), QStringList({"p", "q"}));
    // Moving on to the mapping drops both formulas, since Field1's {x} and Field2's {y} are gone,
    // and one message names both fields.
    form.next();
    // "{x}!" lost its one column: its text alone maps nothing.
    EXPECT_EQ(form.mappingRows()[1].formula, "");
    EXPECT_EQ(form.mappingRows()[2].formula, "");
    EXPECT_EQ(messages.lastText(),
              "Källan saknar kolumnerna i importdata för fälten Namn, E-post: fälten importeras inte.");
    // The hook hands the edited query back through result.
    form.editText = [](const QString &, const QString &, QString &result) { result = "select q from [b.csv]"; };
    form.previous();
    // Editing the SQL re-reads the columns, leaving only q, and the next button stays enabled.
    form.editSql();
    EXPECT_EQ(form.sourceColumns(), QStringList({"q"}));
    EXPECT_TRUE(form.nextButton()->isEnabled());
}

// A file refused after one that opened: page 1 names none of the earlier
// file's tables or rows, and "Nästa >" stays disabled. The table list
// kept naming the earlier file's table.
TEST_F(WizardRun, ARefusedFileLeavesNothingOfTheSourceBeforeIt)
{
    const QString csv = dir.write("a.csv", "x,y\n1,2\n3,4\n");
    // The explicit size 11 keeps the NUL byte, which QByteArray's const char* constructor alone
    // would stop at.
    const QString refused = dir.write("b.csv", QByteArray("p,q\0r\n5,6\n", 11));
    ImportDataWizardDialog form;
    form.prepare(kWizardDestinations, {}, false, {},
                 "Database=" + csv + "\r\nFieldNamesIncluded=1\r\nDelimiter=CSV\r\n");
    // The first file opens and fills the table list and the row count.
    form.next();
    ASSERT_EQ(form.tableCombo()->currentText(), "a.csv");
    ASSERT_EQ(form.statusBar()->text(), "2 Poster");
    form.selectDataSource = [&](QString &setting, QString &options) {
        setting = refused;
        options = "DataType=Text\tFieldNamesIncluded=1\tDelimiter=CSV";
        return true;
    };
    form.previous();
    form.changeSource();
    // Going on with the refused file stays on the select page and clears what a.csv had filled.
    form.next();
    EXPECT_TRUE(messages.lastText().contains("kan inte importeras")) << messages.lastText().toStdString();
    EXPECT_EQ(form.page(), ImportDataWizardDialog::PageSelect);
    EXPECT_EQ(form.tableCombo()->count(), 0);
    EXPECT_EQ(form.statusBar()->text(), "");
    EXPECT_EQ(form.sourceColumns(), QStringList());
    EXPECT_FALSE(form.nextButton()->isEnabled());
}

} // namespace
