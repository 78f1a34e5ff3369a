/*
 * Converts between a stored connection setting plus its option string and the ConnectionChoice
 * that a connection page edits. LoadConnectionChoice decodes the setting by database kind into one
 * entry and that entry's fields. ConnectionChoiceSetting and ConnectionChoiceOptions encode a
 * choice back, and IsConnectionChoiceComplete checks that it has what its entry needs. Helpers
 * list ODBC data sources, map delimiter spellings between stored and shown forms, and move a login
 * into or out of a semicolon-delimited connection string.
 */
#include "exchange/connection/connection_choice.h"

#include "database/connection/data_source.h"
#include "exchange/import_sources/import_source.h"
#include "foundation/text/property_string.h"

#include <sql.h>
#include <sqlext.h>

namespace vantix::exchange {

using namespace vantix::database;

bool OfferActiveDirectory = false;

namespace {

const QString kSemicolon = QStringLiteral(";");

// Reads one name=value item from a setting whose items end in semicolons, as in
// MsSqlServer=x;MsSqlDatabase=y;.
QString item(const QString &name, const QString &setting)
{
    return GetDelimitedPropValue(name, setting, kSemicolon);
}

} // namespace

QString ConnectionEntryCaption(int entry)
{
    switch (entry) {
    case EntryFile:
        return QStringLiteral("Fil");
    case EntryDsn:
        return QStringLiteral("DSN (ODBC)");
    case EntryMsSql:
        return QStringLiteral("MS SQL-Server");
    case EntryConnectionString:
        return QStringLiteral("Egen");
    case EntryActiveDirectory:
        return QStringLiteral("Active Directory");
    case EntryPostgreSql:
        return QStringLiteral("PostgreSQL");
    }
    return {};
}

QString ListOdbcDataSources()
{
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return {};
    // Asks for ODBC 3 behaviour on the environment before it is used to list data sources.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    QStringList names;
    // User data sources are listed first, then system ones. Each pass starts from its own FIRST
    // direction and continues with SQL_FETCH_NEXT until a call stops succeeding, which includes
    // SQL_NO_DATA at the end.
    for (const SQLUSMALLINT first : {SQLUSMALLINT(SQL_FETCH_FIRST_USER), SQLUSMALLINT(SQL_FETCH_FIRST_SYSTEM)}) {
        SQLUSMALLINT direction = first;
        for (;;) {
            // The name buffer holds the longest DSN plus its terminator; the description is
            // fetched but not used.
            SQLCHAR name[SQL_MAX_DSN_LENGTH + 1] = {};
            SQLCHAR description[512] = {};
            SQLSMALLINT nameLength = 0;
            SQLSMALLINT descriptionLength = 0;
            const SQLRETURN rc = SQLDataSources(env, direction, name, sizeof name, &nameLength, description,
                                                sizeof description, &descriptionLength);
            if (!SQL_SUCCEEDED(rc))
                break;
            names << QString::fromLocal8Bit(reinterpret_cast<const char *>(name));
            direction = SQL_FETCH_NEXT;
        }
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    // Names are joined with CRLF and the text ends with one too, so A and B give A\r\nB\r\n; no
    // sources give an empty string.
    return names.isEmpty() ? QString() : names.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

int OptionPageOf(const ConnectionChoice &choice)
{
    // Every non-file entry uses the database page; a file chooses by its detected type, and
    // unknown types also fall to the database page.
    if (choice.entry != EntryFile)
        return OptionsDb;
    switch (GetFileSourceType(choice.path)) {
    case FileSourceText:
        return OptionsText;
    case FileSourceExcel:
        return OptionsExcel;
    default:
        return OptionsDb;
    }
}

QString DelimiterShown(const QString &option)
{
    // An empty option counts as Tab. A bracketed text longer than two characters loses its
    // brackets, so (|) shows as |, while (;) is caught earlier as {Semi}. A text like () passes
    // unchanged.
    if (option.isEmpty() || option == QLatin1String("Tab"))
        return QStringLiteral("{Tab}");
    if (option == QLatin1String("(;)"))
        return QStringLiteral("{Semi}");
    if (option == QLatin1String("CSV"))
        return QStringLiteral("{Komma}");
    if (option.size() > 2 && option.startsWith(QLatin1Char('(')) && option.endsWith(QLatin1Char(')')))
        return option.mid(1, option.size() - 2);
    return option;
}

// Reverses DelimiterShown only for the three named forms; any other text is stored as typed, so a
// shown | is stored as |, not (|).
QString DelimiterStored(const QString &shown)
{
    if (shown == QLatin1String("{Tab}"))
        return QStringLiteral("Tab");
    if (shown == QLatin1String("{Semi}"))
        return QStringLiteral("(;)");
    if (shown == QLatin1String("{Komma}"))
        return QStringLiteral("CSV");
    return shown;
}

ConnectionChoice LoadConnectionChoice(const QString &setting, const QString &options, bool offerActiveDirectory,
                                      const QStringList &dataSources)
{
    ConnectionChoice choice;
    const DatabaseKind kind = GetDatabaseKind(setting);
    const bool serverKind = kind == KindSqlServer || kind == KindConnectionString ||
                            kind == KindActiveDirectory || kind == KindPostgreSql;
    // Server kinds never look at the file type, so their options are read as a login and password.
    const int sourceType = serverKind ? int(FileSourceDb) : GetFileSourceType(setting);
    // Only the exact string 1 counts as true, and the same value serves a text or an Excel choice.
    const bool header = GetPropValue(QStringLiteral("FieldNamesIncluded"), options) == QLatin1String("1");
    if (sourceType == FileSourceText) {
        choice.textFieldNames = header;
        choice.delimiter = DelimiterShown(GetPropValue(QStringLiteral("Delimiter"), options));
    } else if (sourceType == FileSourceExcel) {
        choice.excelFieldNames = header;
    } else {
        choice.login = GetPropValue(QStringLiteral("UserID"), options);
        choice.password = GetPropValue(QStringLiteral("Password"), options);
    }
    // Entries are numbered one below the database kinds, so kind 1 is entry 0. A kind with no
    // entry, or Active Directory when it is not offered, falls back to a file entry that holds the
    // raw setting.
    const int entry = int(kind) - 1;
    const bool offered = entry >= 0 && entry < kConnectionEntryCount &&
                         (entry != EntryActiveDirectory || offerActiveDirectory);
    choice.entry = offered ? entry : int(EntryFile);
    switch (choice.entry) {
    case EntryDsn:
        // A DSN missing from the given list leaves dsn empty, so the choice counts as incomplete.
        if (dataSources.contains(setting))
            choice.dsn = setting;
        break;
    case EntryMsSql:
        choice.msSqlServer = item(QStringLiteral("MsSqlServer"), setting);
        choice.msSqlDatabase = item(QStringLiteral("MsSqlDatabase"), setting);
        break;
    case EntryConnectionString:
        choice.connectionString = setting;
        break;
    case EntryActiveDirectory:
        choice.address = item(QStringLiteral("AD"), setting);
        break;
    case EntryPostgreSql:
        choice.pgServer = item(QStringLiteral("PgServer"), setting);
        choice.pgDatabase = item(QStringLiteral("PgDatabase"), setting);
        break;
    default:
        choice.path = setting;
    }
    return choice;
}

bool IsConnectionChoiceComplete(const ConnectionChoice &choice)
{
    switch (choice.entry) {
    case EntryFile:
        return !choice.path.isEmpty();
    case EntryDsn:
        return !choice.dsn.isEmpty();
    case EntryMsSql:
        return !choice.msSqlServer.isEmpty() && !choice.msSqlDatabase.isEmpty();
    case EntryConnectionString:
        return !choice.connectionString.isEmpty();
    case EntryActiveDirectory:
        return !choice.address.isEmpty();
    case EntryPostgreSql:
        return !choice.pgServer.isEmpty() && !choice.pgDatabase.isEmpty();
    }
    return false;
}

QString ConnectionChoiceSetting(const ConnectionChoice &choice)
{
    switch (choice.entry) {
    case EntryDsn:
        return choice.dsn;
    case EntryMsSql:
        // Produces the layout that item() reads back: server S and database D give
        // MsSqlServer=S;MsSqlDatabase=D;.
        return QStringLiteral("MsSqlServer=%1;MsSqlDatabase=%2;").arg(choice.msSqlServer, choice.msSqlDatabase);
    case EntryConnectionString:
        return choice.connectionString;
    case EntryActiveDirectory:
        return QStringLiteral("AD=%1;").arg(choice.address);
    case EntryPostgreSql:
        return QStringLiteral("PgServer=%1;PgDatabase=%2;").arg(choice.pgServer, choice.pgDatabase);
    default:
        return choice.path;
    }
}

QString ConnectionChoiceOptions(const ConnectionChoice &choice)
{
    // Options are built up from an empty string, so only the keys for the chosen page appear.
    QString options;
    switch (OptionPageOf(choice)) {
    case OptionsText:
        options = SetPropValue(QStringLiteral("DataType"), QStringLiteral("Text"), options);
        options = SetPropValue(QStringLiteral("FieldNamesIncluded"),
                               choice.textFieldNames ? QStringLiteral("1") : QStringLiteral("0"), options);
        options = SetPropValue(QStringLiteral("Delimiter"), DelimiterStored(choice.delimiter), options);
        break;
    case OptionsExcel:
        options = SetPropValue(QStringLiteral("DataType"), QStringLiteral("Excell"), options);
        options = SetPropValue(QStringLiteral("FieldNamesIncluded"),
                               choice.excelFieldNames ? QStringLiteral("1") : QStringLiteral("0"), options);
        break;
    default:
        options = SetPropValue(QStringLiteral("DataType"), QStringLiteral("DB"), options);
        options = SetPropValue(QStringLiteral("UserID"), choice.login, options);
        options = SetPropValue(QStringLiteral("Password"), choice.password, options);
    }
    return options;
}

QString DatabaseConnectionAnswer(const QString &setting, const QString &options)
{
    // DataType is matched without regard to case. The four fields are tab-separated: setting S,
    // user U, password P and type DB give S\tU\tP\t1.
    const bool db = GetPropValue(QStringLiteral("DataType"), options).compare(QLatin1String("DB"), Qt::CaseInsensitive) == 0;
    return QStringList{setting, GetPropValue(QStringLiteral("UserID"), options),
                       GetPropValue(QStringLiteral("Password"), options), db ? QStringLiteral("1") : QStringLiteral("0")}
        .join(QLatin1Char('\t'));
}

QString PutLoginIntoConnectionString(const QString &connectionString, const QString &login, const QString &password)
{
    // An empty connection string is returned as it is, and an empty login or password leaves that
    // key untouched.
    if (connectionString.isEmpty())
        return connectionString;
    QString out = connectionString;
    if (!login.isEmpty())
        out = SetDelimitedPropValue(QStringLiteral("User ID"), login, out, kSemicolon);
    if (!password.isEmpty())
        out = SetDelimitedPropValue(QStringLiteral("Password"), password, out, kSemicolon);
    return out;
}

void TakeLoginFromConnectionString(QString &connectionString, QString &login, QString &password)
{
    // Login and password are overwritten only when their key is present; otherwise the caller's
    // values stay.
    if (HasDelimitedProp(QStringLiteral("User ID"), connectionString, kSemicolon))
        login = item(QStringLiteral("User ID"), connectionString);
    if (HasDelimitedProp(QStringLiteral("Password"), connectionString, kSemicolon))
        password = item(QStringLiteral("Password"), connectionString);
    // Both keys are then set to empty values in the string, whether or not they were found above.
    connectionString = SetDelimitedPropValue(QStringLiteral("User ID"), {}, connectionString, kSemicolon);
    connectionString = SetDelimitedPropValue(QStringLiteral("Password"), {}, connectionString, kSemicolon);
}

} // namespace vantix::exchange
