/*
 * Tests how a stored connection setting and its tab-separated options load into a
 * ConnectionChoice, which entry kind is chosen, and how the choice writes back. They also cover
 * the delimiter and login helpers and the listing of ODBC data sources. The dialog tests drive
 * SelectDatabaseDialog through its accessors and its replaceable promptDataSource and browseFile
 * hooks. The modal entry points are answered by callbacks queued with OnNextModal before each
 * call.
 */
#include "exchange/connection/connection_choice.h"
#include "exchange/connection/connection_dialog.h"
#include "foundation/text/property_string.h"
#include "tests/common/temp_dir.h"
#include "tests/database/modal_runner.h"
#include "tests/exchange/user_odbc_ini.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>

using namespace vantix;
using namespace vantix::exchange;

namespace {

TEST(ConnectionChoice, EachKindOfSettingRoundTrips)
{
    // The options are tab-separated key=value pairs, and optionsWritten is what writing back must
    // give, ending in a tab and keeping only the keys the chosen kind uses.
    struct Case
    {
        QString setting;
        QString options;
        int entry;
        QString optionsWritten;
    };
    // For example, "/in/list.CSV" is matched as text whatever the case of the extension, so its
    // UserID is dropped. "/in/list.skv" gains FieldNamesIncluded=0 and its "(|)" is written as
    // "|". "/in/db.mdb" loses its Delimiter.
    const Case cases[] = {
        {"/in/db.mdb", "UserID=admin\tPassword=x\tDelimiter=(;)", EntryFile, "DataType=DB\tUserID=admin\tPassword=x\t"},
        {"/in/list.CSV", "FieldNamesIncluded=1\tDelimiter=(;)\tUserID=u", EntryFile,
         "DataType=Text\tFieldNamesIncluded=1\tDelimiter=(;)\t"},
        {"/in/list.skv", "Delimiter=(|)", EntryFile, "DataType=Text\tFieldNamesIncluded=0\tDelimiter=|\t"},
        {"/in/p.xlsx", "FieldNamesIncluded=1", EntryFile, "DataType=Excell\tFieldNamesIncluded=1\t"},
        {"/in/p.xls", "", EntryFile, "DataType=Excell\tFieldNamesIncluded=0\t"},
        {"Kortdata", "UserID=u", EntryDsn, "DataType=DB\tUserID=u\t"},
        {"MsSqlServer=SRV;MsSqlDatabase=Cards;", "", EntryMsSql, "DataType=DB\t"},
        {"Provider=MSDASQL.1;DSN=x;", "Password=p", EntryConnectionString, "DataType=DB\tPassword=p\t"},
        {"AD=dc1/DC=firm,DC=se;", "", EntryActiveDirectory, "DataType=DB\t"},
        {"PgServer=db:5433;PgDatabase=kort;", "UserID=kort", EntryPostgreSql, "DataType=DB\tUserID=kort\t"},
    };
    for (const Case &c : cases) {
        // The third argument offers the Active Directory entry. The list holds the registered data
        // source names, which is why "Kortdata" loads as a DSN.
        const ConnectionChoice choice = LoadConnectionChoice(c.setting, c.options, true, {"Kortdata"});
        EXPECT_EQ(choice.entry, c.entry) << c.setting.toStdString();
        EXPECT_TRUE(IsConnectionChoiceComplete(choice)) << c.setting.toStdString();
        EXPECT_EQ(ConnectionChoiceSetting(choice), c.setting);
        EXPECT_EQ(ConnectionChoiceOptions(choice), c.optionsWritten) << c.setting.toStdString();
    }
}

// When no offered entry matches the text, the choice falls back to the file entry and the path
// holds the whole text. That covers an AD setting with AD not offered, a URL and an empty setting.
TEST(ConnectionChoice, SettingsNoOfferedEntryTakesOpenOnFileWithTheWholeText)
{
    for (const QString setting : {"AD=dc1;", "http://srv/data.asp", ""}) {
        const ConnectionChoice choice = LoadConnectionChoice(setting, {}, false, {});
        EXPECT_EQ(choice.entry, EntryFile);
        EXPECT_EQ(choice.path, setting);
    }
    // A data source no longer registered: nothing selected, OK not possible.
    const ConnectionChoice gone = LoadConnectionChoice("Borta", {}, false, {"Kortdata"});
    // An unregistered name still picks the DSN entry but leaves dsn empty, which is what makes the
    // choice incomplete.
    EXPECT_EQ(gone.entry, EntryDsn);
    EXPECT_EQ(gone.dsn, "");
    EXPECT_FALSE(IsConnectionChoiceComplete(gone));
    ConnectionChoice sql = LoadConnectionChoice("MsSqlServer=SRV;MsSqlDatabase=Cards;", {}, false, {});
    EXPECT_EQ(sql.msSqlServer, "SRV");
    EXPECT_EQ(sql.msSqlDatabase, "Cards");
    // Both the server and the database are needed, so clearing either one makes the choice
    // incomplete.
    sql.msSqlDatabase.clear();
    EXPECT_FALSE(IsConnectionChoiceComplete(sql));
}

TEST(ConnectionChoice, DelimitersAndTheAnswer)
{
    // A stored "Tab" and an empty value both show as {Tab}, a parenthesised character is shown
    // unwrapped, and any other character shows as it is.
    for (const auto &[stored, shown] : std::vector<std::pair<QString, QString>>{
             {"Tab", "{Tab}"}, {"", "{Tab}"}, {"(;)", "{Semi}"}, {"CSV", "{Komma}"}, {"(|)", "|"}, {"#", "#"}})
        EXPECT_EQ(DelimiterShown(stored), shown) << stored.toStdString();
    EXPECT_EQ(DelimiterStored("{Tab}"), "Tab");
    EXPECT_EQ(DelimiterStored("{Semi}"), "(;)");
    EXPECT_EQ(DelimiterStored("{Komma}"), "CSV");
    // The reverse mapping leaves a plain character bare, so "(|)" and "|" both come back as "|".
    EXPECT_EQ(DelimiterStored("|"), "|");
    // The answer is path, login, password and a flag, joined by tabs. The flag is 1 when DataType
    // is db, matched here in lower case, and 0 otherwise, so a text file gives "x.csv\t\t\t0".
    EXPECT_EQ(DatabaseConnectionAnswer("x.sqlite", "DataType=db\tUserID=u\tPassword=p"), "x.sqlite\tu\tp\t1");
    EXPECT_EQ(DatabaseConnectionAnswer("x.csv", "DataType=Text"), "x.csv\t\t\t0");
}

TEST(ConnectionChoice, LoginAndPasswordNeverStayInTheConnectionString)
{
    // An existing User ID is replaced where it stands. Otherwise the pairs are appended after a
    // ";", Password only when one is given, and an empty string stays empty.
    EXPECT_EQ(PutLoginIntoConnectionString("Provider=X;User ID=old;Data Source=s;", "new", {}),
              "Provider=X;User ID=new;Data Source=s;");
    EXPECT_EQ(PutLoginIntoConnectionString("Provider=X", "u", "p"), "Provider=X;User ID=u;Password=p;");
    EXPECT_EQ(PutLoginIntoConnectionString({}, "u", "p"), "");
    QString cs = "Provider=X;user id=sa;Password=top;Data Source=s;";
    QString login = "keep";
    QString password = "keep";
    // User ID is matched whatever its case, and both pairs are removed from the string and moved
    // into the out arguments.
    TakeLoginFromConnectionString(cs, login, password);
    EXPECT_EQ(cs, "Provider=X;Data Source=s;");
    EXPECT_EQ(login, "sa");
    EXPECT_EQ(password, "top");
    cs = "Provider=X;";
    // With no login in the string, the out arguments keep their earlier values.
    TakeLoginFromConnectionString(cs, login, password);
    EXPECT_EQ(login, "sa");
}

TEST(ConnectionChoice, DataSourcesComeUserFirstThenSystem)
{
    vantix::test::UserOdbcIni();
    // The names come joined by CRLF, and the sources from the user file set up above must come
    // first.
    EXPECT_TRUE(ListOdbcDataSources().startsWith("Kortdata\r\nAnnan\r\nVantixImport\r\n"))
        << ListOdbcDataSources().toStdString();
    // The dialog lists them and selects the setting's.
    SelectDatabaseDialog dialog("Annan", {});
    EXPECT_EQ(dialog.dsnCombo()->currentText(), "Annan");
    EXPECT_TRUE(dialog.okButton()->isEnabled());
}

TEST(ConnectionDialog, OpensOnTheSettingsEntryAndWritesItBackOnOk)
{
    // The options' UserID fills the login field. OK is enabled and disabled as the choice turns
    // complete or incomplete after each edit.
    SelectDatabaseDialog dialog("MsSqlServer=SRV;MsSqlDatabase=Cards;", "UserID=sa\tPassword=pw");
    EXPECT_EQ(dialog.windowTitle(), "Databasanslutning");
    EXPECT_EQ(dialog.entryPages()->currentIndex(), EntryMsSql);
    EXPECT_EQ(dialog.optionPages()->currentIndex(), OptionsDb);
    EXPECT_EQ(dialog.msSqlServerEdit()->text(), "SRV");
    EXPECT_EQ(dialog.loginEdit()->text(), "sa");
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    dialog.msSqlDatabaseEdit()->clear();
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    // Active Directory is offered only while the import wizard runs.
    for (int row = 0; row < dialog.entryList()->count(); ++row)
        EXPECT_NE(dialog.entryList()->item(row)->data(Qt::UserRole).toInt(), int(EntryActiveDirectory));
    EXPECT_EQ(dialog.entryList()->count(), kConnectionEntryCount - 1);

    // A path that turns into a text file shows the text options.
    ASSERT_TRUE(dialog.selectEntry(EntryFile));
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    // ".cs" is not a text extension, so the database options stay until the path ends in ".csv".
    dialog.pathEdit()->setText("/in/list.cs");
    EXPECT_EQ(dialog.optionPages()->currentIndex(), OptionsDb);
    dialog.pathEdit()->setText("/in/list.csv");
    EXPECT_EQ(dialog.optionPages()->currentIndex(), OptionsText);
    EXPECT_TRUE(dialog.okButton()->isEnabled());
}

TEST(ConnectionDialog, ChangingTheConnectionStringTakesTheLoginOut)
{
    SelectDatabaseDialog dialog("Provider=MSDASQL.1;DSN=x;", "UserID=u\tPassword=p");
    QString seen;
    // The hook gets the connection string with login and password put back in. Whatever it leaves
    // in the string is split again into the string field and the login fields.
    dialog.promptDataSource = [&](QString &text) {
        seen = text;
        text = "Provider=MSDASQL.1;DSN=y;User ID=admin;Password=secret;";
    };
    dialog.editConnectionString();
    EXPECT_EQ(seen, "Provider=MSDASQL.1;DSN=x;User ID=u;Password=p;");
    EXPECT_EQ(dialog.connectionStringEdit()->text(), "Provider=MSDASQL.1;DSN=y;");
    EXPECT_EQ(dialog.loginEdit()->text(), "admin");
    EXPECT_EQ(dialog.passwordEdit()->text(), "secret");
    // The lambda answers only for an empty start, which shows that browse passes the empty path
    // field as its start.
    dialog.browseFile = [](const QString &start) { return start.isEmpty() ? QString("/chosen.xlsx") : QString(); };
    dialog.browse();
    EXPECT_EQ(dialog.pathEdit()->text(), "/chosen.xlsx");
    EXPECT_TRUE(DatabaseFileFilter().contains("*.sqlite"));
}

TEST(ConnectionDialog, SelectDatabaseConnectionAnswersOnOkAndNothingOnCancel)
{
    QString answer = "old";
    vantix::test::OnNextModal([](QDialog *d) {
        auto *dialog = static_cast<SelectDatabaseDialog *>(d);
        // Text options carry no login, so the answer has empty login and password even though "u"
        // and "p" were passed in.
        dialog->pathEdit()->setText("/in/list.csv");
        dialog->delimiterCombo()->setCurrentText("{Semi}");
        dialog->okButton()->click();
    });
    SelectDatabaseConnection("AD=dc1;", "u", "p", answer);
    EXPECT_EQ(answer, "/in/list.csv\t\t\t0");

    // Cancel overwrites the earlier "old" answer with an empty string.
    vantix::test::OnNextModal([](QDialog *d) { d->reject(); });
    SelectDatabaseConnection("x.sqlite", "u", "p", answer);
    EXPECT_EQ(answer, "");

    QString setting = "/in/p.xls";
    QString options = "FieldNamesIncluded=1";
    vantix::test::OnNextModal([](QDialog *d) { d->reject(); });
    // On cancel SelectDataSource returns false and leaves both the setting and the options
    // untouched.
    EXPECT_FALSE(SelectDataSource(setting, options));
    EXPECT_EQ(setting, "/in/p.xls");
    EXPECT_EQ(options, "FieldNamesIncluded=1");
    vantix::test::OnNextModal([](QDialog *d) {
        auto *dialog = static_cast<SelectDatabaseDialog *>(d);
        // The box starts checked from FieldNamesIncluded=1. Unchecking it writes 0, and DataType
        // is added on OK.
        EXPECT_TRUE(dialog->excelFieldNamesBox()->isChecked());
        dialog->excelFieldNamesBox()->setChecked(false);
        dialog->okButton()->click();
    });
    EXPECT_TRUE(SelectDataSource(setting, options));
    EXPECT_EQ(options, "DataType=Excell\tFieldNamesIncluded=0\t");
}

} // namespace
