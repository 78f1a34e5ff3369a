#pragma once

#include "database/sql/sql_dialect.h"

#include <QString>

#include <optional>

// The text that names a data source (`DatabaseSetting`), its kind, and the
// description a connection is opened from.
namespace vantix::database {

enum DatabaseKind : int {
    KindNone = 0,
    KindFile = 1,
    KindOdbc = 2,
    KindSqlServer = 3,
    KindConnectionString = 4,
    KindActiveDirectory = 5,
    KindPostgreSql = 6,
    KindHttp = 9,
};

DatabaseKind GetDatabaseKind(const QString &setting);
// Text after the last "." of the last path component; "" when none.
QString DatabaseFileExtension(const QString &setting);
bool IsTextDatabaseFile(const QString &fileName);

// The Active Directory attributes offered as fields: a TAB list, or
// joined by ", " in reverse order for a query's column list.
QString GetActiveDirectoryAttributes(bool joinedWithComma);

// Format value of Schema.ini for the `Delimiter` option.
QString TextFormatForDelimiter(const QString &delimiter);
// Writes the section of a text source into Schema.ini beside it.
bool WriteSchemaIni(const QString &filePath, const QString &sourceOptions);

// What the source is, for messages and for the code that opens it.
enum class SourceType {
    None,
    Sqlite,
    AccessFile,
    TextFile,
    Excel,
    Paradox,
    DBase,
    OtherFile,
    OdbcDsn,
    SqlServer,
    PostgreSql,
    ActiveDirectory,
    HttpPage,
};
QString SourceTypeName(SourceType type);

// In place of an ADO connection string: what Qt's driver needs. Credentials
// stay in their own fields and reach the driver through its API (or ODBC
// brace quoting), never pasted into a connection text.
struct ConnectionSpec
{
    DatabaseKind kind = KindNone;
    SourceType type = SourceType::None;
    QString driver;       // Qt driver name; empty when this source cannot be opened here
    QString databaseName; // file path, database name or ODBC connection text
    QString host;
    int port = -1;
    QString userName;
    QString password;
    std::optional<DialectKind> dialect;
    // Opened for reading only: an SQLite file read-only, a PostgreSQL
    // session whose transactions are READ ONLY, ODBC in the read-only access
    // mode (which the driver may or may not enforce).
    bool readOnly = false;
    QString dataSource;              // file or folder the source reads (file kinds)
    bool fieldNamesIncluded = false; // text and spreadsheet sources
    QString textFormat;              // Schema.ini Format of a text source
    QString error;                   // why it cannot be opened; empty when it can

    bool canOpen() const { return error.isEmpty() && !driver.isEmpty(); }
};

// Classifies the setting and describes the connection. For a text file it
// also writes Schema.ini, as the text driver expects it.
ConnectionSpec BuildConnectionSpec(const QString &setting, const QString &userName, const QString &password,
                                   const QString &sourceOptions = {});

// "{value}" with "}" doubled: an ODBC attribute value that cannot add items.
QString OdbcQuote(const QString &value);

} // namespace vantix::database
