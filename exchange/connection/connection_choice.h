#pragma once

#include <QString>
#include <QStringList>

// What the connection chooser edits, apart from its window: the entry of
// each connection kind, the texts of its controls, and how a DatabaseSetting
// with its source options is read into them and written back.
namespace vantix::exchange {

// The chooser's entries by kind index; an entry's index is its
// DatabaseKind minus 1.
enum ConnectionEntry : int {
    EntryFile = 0,
    EntryDsn = 1,
    EntryMsSql = 2,
    EntryConnectionString = 3,
    EntryActiveDirectory = 4,
    EntryPostgreSql = 5,
};
inline constexpr int kConnectionEntryCount = 6;
QString ConnectionEntryCaption(int entry);

// The option pages below the entry's controls.
enum OptionPage : int { OptionsNil = 0, OptionsDb = 1, OptionsText = 2, OptionsExcel = 3 };

// The Active Directory entry is offered only while this is true; the data
// import wizard sets it while it runs.
extern bool OfferActiveDirectory;

// ODBC data source names, user sources first, then system sources
// (duplicates kept), one per line.
QString ListOdbcDataSources();

// The controls' texts.
struct ConnectionChoice
{
    int entry = EntryFile;
    QString path;             // edFil
    QString dsn;              // cbDSN; empty: nothing selected
    QString msSqlServer;      // edMsqlServer
    QString msSqlDatabase;    // edMsSqlDatabase
    QString connectionString; // edCS
    QString address;          // edAD
    QString pgServer;         // edPgServer
    QString pgDatabase;       // edPgDatabase
    QString login;            // edLogin
    QString password;         // edPass
    bool textFieldNames = true;
    QString delimiter = QStringLiteral("{Tab}"); // cbDelimiter as shown
    bool excelFieldNames = true;
};

// The option page an entry shows: text or spreadsheet options for a file of
// that type, the login page otherwise.
int OptionPageOf(const ConnectionChoice &choice);

// The delimiter option as the combo shows it, and back.
QString DelimiterShown(const QString &option);
QString DelimiterStored(const QString &shown);

// Reads a setting and its options. An Active Directory setting while the
// entry is not offered, and every setting no entry takes, opens on "Fil"
// with the whole text; a data source name not among dataSources leaves the
// list without a selection.
ConnectionChoice LoadConnectionChoice(const QString &setting, const QString &options, bool offerActiveDirectory,
                                      const QStringList &dataSources);

// Whether the entry has the text it needs (the OK button).
bool IsConnectionChoiceComplete(const ConnectionChoice &choice);

// The DatabaseSetting and the source options written on OK.
QString ConnectionChoiceSetting(const ConnectionChoice &choice);
QString ConnectionChoiceOptions(const ConnectionChoice &choice);

// The answer of SelectDatabaseConnection: setting, UserID, Password and
// "1" when the DataType is "DB" (else "0"), TAB apart.
QString DatabaseConnectionAnswer(const QString &setting, const QString &options);

// The login and password put into a connection string before it is edited
// (an empty one changes nothing), and taken out of it afterwards, so that
// they never stay in the stored string.
QString PutLoginIntoConnectionString(const QString &connectionString, const QString &login,
                                     const QString &password);
void TakeLoginFromConnectionString(QString &connectionString, QString &login, QString &password);

} // namespace vantix::exchange
