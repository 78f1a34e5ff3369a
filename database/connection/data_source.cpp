/*
 * Turns a data source setting text into the ConnectionSpec that a connection is opened from.
 * GetDatabaseKind classifies the setting by markers such as "provider=" or "pgserver=", and
 * otherwise by whether it has a file extension. BuildConnectionSpec then switches on that kind and
 * hands file, DSN, SQL Server and provider-string settings to the describe helpers. Those helpers
 * fill in the driver, dialect, connection text and credentials of the one spec passed to them, and
 * set an error text whenever the source cannot be opened here, which makes canOpen false. A
 * text-file source also writes its section into a Schema.ini in the same folder as a side effect.
 */
#include "database/connection/data_source.h"
#include "foundation/language/language.h"

#include "foundation/system/ini_file.h"
#include "foundation/text/property_string.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace vantix::database {

namespace {

// Case-insensitive substring test, so "PROVIDER=" and "Provider=" classify alike.
bool has(const QString &text, const char *part)
{
    return text.contains(QLatin1String(part), Qt::CaseInsensitive);
}

// Items "key=value" separated by ";"; keys ignore case.
QString itemValue(const QString &text, const QString &key)
{
    // The first item whose trimmed key matches wins, and an item with no "=" or with "=" first is
    // skipped. A value holding ";" is cut there: in "Password=a;b" the value is "a". Example:
    // "Provider=SQLOLEDB; Data Source = srv" with key "data source" gives "srv".
    const QStringList items = text.split(QLatin1Char(';'));
    for (const QString &item : items) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq > 0 && item.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return item.mid(eq + 1).trimmed();
    }
    // A missing key and an item such as "Key=" both give an empty text, and callers cannot tell
    // them apart.
    return {};
}

QString stripQuotes(const QString &value)
{
    // Removes only one pair of quotes, and only when both ends have one: "\"a" and a lone "\""
    // come back unchanged.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        return value.mid(1, value.size() - 2);
    return value;
}

QString folderOf(const QString &path)
{
    // A relative path is resolved against the current directory.
    return QFileInfo(path).absolutePath();
}

void describeSqlServer(ConnectionSpec &details, const QString &server, const QString &database)
{
    // Server and database go in brace-quoted, so a ";" or "}" inside them cannot add ODBC items.
    // The user name and password stay out of this text.
    details.type = SourceType::SqlServer;
    details.driver = QStringLiteral("QODBC");
    details.dialect = DialectKind::SqlServer;
    details.host = server;
    details.databaseName =
        QStringLiteral("DRIVER={FreeTDS};SERVER=%1;DATABASE=%2;").arg(OdbcQuote(server), OdbcQuote(database));
    // The driver is already set, but this error alone makes canOpen false.
    if (details.userName.isEmpty())
        details.error = TranslateText(
            QStringLiteral("Windows logon (SSPI) is not available here: give a user name for SQL Server."),
            QStringLiteral(
                "Windows-inloggning (SSPI) finns inte här: ange ett användarnamn för SQL Server."));
}

void describeAccess(ConnectionSpec &details, const QString &path)
{
    details.type = SourceType::AccessFile;
    details.driver = QStringLiteral("QODBC");
    details.dialect = DialectKind::MdbTools;
    // Access files are always described read-only.
    details.readOnly = true;
    details.dataSource = path;
    // The mdbtools driver reads DBQ up to the next ";" and knows no braces.
    details.databaseName = QStringLiteral("DRIVER={MDBTools};DBQ=%1;").arg(path);
    // The path went into DBQ unquoted, so a ";" would end it early; the spec carries an error in
    // place of a wrong path.
    if (path.contains(QLatin1Char(';')))
        details.error =
            TranslateText(QStringLiteral("The path %1 contains \";\" and cannot be read by mdbtools."),
                          QStringLiteral("Sökvägen %1 innehåller \";\" och kan inte läsas av mdbtools."))
                .arg(path);
}

void describeDsn(ConnectionSpec &details, const QString &dsn)
{
    details.type = SourceType::OdbcDsn;
    details.driver = QStringLiteral("QODBC");
    details.dialect = DialectKind::SqlServer;
    // Drivers read the DSN item themselves and do not unquote it, so the name
    // goes bare; ODBC forbids the characters that could end or open an item.
    details.databaseName = QStringLiteral("DSN=%1;").arg(dsn);
    // Any one of these characters sets an error. An empty name passes this check.
    static const QString reserved = QStringLiteral("[]{}(),;?*=!@\\");
    if (std::any_of(dsn.begin(), dsn.end(), [](QChar c) { return reserved.contains(c); }))
        details.error = TranslateText(QStringLiteral("The data source name %1 is not valid."),
                                      QStringLiteral("Datakällans namn %1 är ogiltigt."))
                            .arg(dsn);
}

void describeFile(ConnectionSpec &details, const QString &setting, const QString &options)
{
    // The extension is compared in lower case, so "Kort.SQLite" counts as SQLite.
    // FieldNamesIncluded counts only when the option is exactly "1".
    const QString ext = DatabaseFileExtension(setting).toLower();
    details.dataSource = setting;
    details.fieldNamesIncluded =
        GetPropValue(QStringLiteral("FieldNamesIncluded"), options) == QLatin1String("1");
    if (ext == QLatin1String("sqlite")) {
        details.type = SourceType::Sqlite;
        details.driver = QStringLiteral("QSQLITE");
        details.dialect = DialectKind::Sqlite;
        details.databaseName = setting;
        // SQLite files carry no password here; saying so beats ignoring it.
        if (!details.password.isEmpty())
            details.error = TranslateText(QStringLiteral("An SQLite database cannot be protected by a password. "
                                                      "Remove the password of the database %1."),
                                       QStringLiteral("En SQLite-databas kan inte skyddas med lösenord. Ta "
                                                      "bort lösenordet för databasen %1."))
                             .arg(setting);
        return;
    }
    if (ext == QLatin1String("mdb") || ext == QLatin1String("accdb")) {
        describeAccess(details, setting);
        return;
    }
    // Text sources point dataSource at the folder, beside which Schema.ini is written. The spec is
    // built whatever the write returns.
    if (IsTextDatabaseFile(setting)) {
        details.type = SourceType::TextFile;
        details.textFormat = TextFormatForDelimiter(GetPropValue(QStringLiteral("Delimiter"), options));
        details.dataSource = folderOf(setting);
        WriteSchemaIni(setting, options);
    } else if (ext == QLatin1String("xls") || ext == QLatin1String("xlsx")) {
        details.type = SourceType::Excel;
    } else if (ext == QLatin1String("db")) {
        details.type = SourceType::Paradox;
        details.dataSource = folderOf(setting);
    } else if (ext == QLatin1String("dbf")) {
        details.type = SourceType::DBase;
        details.dataSource = folderOf(setting);
    } else {
        details.type = SourceType::OtherFile;
    }
    // Every kind from the text file on gets this error and no driver: such sources are read by the
    // data import, not opened here.
    details.error =
        TranslateText(
            QStringLiteral(
                "The data source %1 (%2) cannot be opened as a database here; the data import reads it."),
            QStringLiteral("Datakällan %1 (%2) kan inte öppnas som databas här; den läses av dataimporten."))
            .arg(setting, SourceTypeName(details.type));
}

void describeConnectionString(ConnectionSpec &details, const QString &setting)
{
    // Credentials passed to BuildConnectionSpec win over those in the string. The Jet database
    // password item is read only when no Password item gives one.
    const QString provider = itemValue(setting, QStringLiteral("Provider"));
    const QString source = stripQuotes(itemValue(setting, QStringLiteral("Data Source")));
    if (details.userName.isEmpty())
        details.userName = itemValue(setting, QStringLiteral("User ID"));
    if (details.password.isEmpty()) {
        details.password = itemValue(setting, QStringLiteral("Password"));
        if (details.password.isEmpty())
            details.password = itemValue(setting, QStringLiteral("Jet OLEDB:Database Password"));
    }
    // The provider is matched by a lower-case prefix, so "Microsoft.ACE.OLEDB.12.0" takes this
    // branch.
    const QString p = provider.toLower();
    if (p.startsWith(QLatin1String("microsoft.jet.oledb.")) ||
        p.startsWith(QLatin1String("microsoft.ace.oledb."))) {
        const QString ext = DatabaseFileExtension(source).toLower();
        if (ext == QLatin1String("mdb") || ext == QLatin1String("accdb")) {
            describeAccess(details, source);
            return;
        }
        // A Jet or ACE source that is not an .mdb or .accdb file (a spreadsheet, for example) gets
        // only an error.
        details.error = TranslateText(QStringLiteral("The data source %1 through %2 cannot be opened here."),
                                   QStringLiteral("Datakällan %1 via %2 kan inte öppnas här."))
                         .arg(source, provider);
        return;
    }
    if (p.startsWith(QLatin1String("sqloledb"))) {
        describeSqlServer(details, source, itemValue(setting, QStringLiteral("Initial Catalog")));
        return;
    }
    if (p.startsWith(QLatin1String("msdasql"))) {
        // The DSN item is preferred, and Data Source is the fallback.
        QString dsn = itemValue(setting, QStringLiteral("DSN"));
        if (dsn.isEmpty())
            dsn = source;
        describeDsn(details, dsn);
        return;
    }
    // Also reached with an empty provider, which then shows as "".
    details.error = TranslateText(QStringLiteral("The data provider \"%1\" is not supported."),
                               QStringLiteral("Dataleverantören \"%1\" stöds inte."))
                     .arg(provider);
}

} // namespace

QString DatabaseFileExtension(const QString &setting)
{
    // The last component starts after the last "\\", ":" or "/", and -1 + 1 keeps 0 when none is
    // found. "C:\\data\\v2.0\\list" gives last "list", so "" is returned; "C:\\x\\Kort.SQLite"
    // gives "SQLite".
    qsizetype start = 0;
    for (const QChar sep : {QLatin1Char('\\'), QLatin1Char(':'), QLatin1Char('/')})
        start = std::max(start, setting.lastIndexOf(sep) + 1);
    const QString last = setting.mid(start);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : last.mid(dot + 1);
}

DatabaseKind GetDatabaseKind(const QString &setting)
{
    // The tests run in this order and the first match wins, so a setting with both "Provider=" and
    // "MsSqlServer=" is a connection string.
    if (setting.isEmpty())
        return KindNone;
    if (has(setting, "provider="))
        return KindConnectionString;
    if (has(setting, "mssqlserver="))
        return KindSqlServer;
    // Before the extension test, which a host name with a "." would win.
    if (has(setting, "pgserver="))
        return KindPostgreSql;
    if (has(setting, "ad="))
        return KindActiveDirectory;
    if (has(setting, ".asp") && has(setting, "http://"))
        return KindHttp;
    // A bare name such as "Kunder" has no extension and is taken as an ODBC data source name.
    return DatabaseFileExtension(setting).isEmpty() ? KindOdbc : KindFile;
}

bool IsTextDatabaseFile(const QString &fileName)
{
    const QString ext = DatabaseFileExtension(fileName).toLower();
    // Only these four extensions count, in any case.
    return ext == QLatin1String("txt") || ext == QLatin1String("csv") || ext == QLatin1String("prn") ||
           ext == QLatin1String("dat");
}

QString GetActiveDirectoryAttributes(bool joinedWithComma)
{
    QStringList names = {QStringLiteral("sAMAccountName"), QStringLiteral("sAMAccountType"),
                         QStringLiteral("assistant"),      QStringLiteral("company"),
                         QStringLiteral("department"),     QStringLiteral("displayName"),
                         QStringLiteral("division"),       QStringLiteral("employeeID"),
                         QStringLiteral("employeeType"),   QStringLiteral("expirationTime")};
    // Adds extensionAttribute1 through extensionAttribute15 after the first ten names.
    for (int i = 1; i <= 15; ++i)
        names << QStringLiteral("extensionAttribute%1").arg(i);
    names << QStringLiteral("facsimileTelephoneNumber") << QStringLiteral("forwardingAddress")
          << QStringLiteral("givenName") << QStringLiteral("homePhone") << QStringLiteral("homePostalAddress")
          << QStringLiteral("houseIdentifier") << QStringLiteral("info") << QStringLiteral("initials")
          << QStringLiteral("mail") << QStringLiteral("mailNickname") << QStringLiteral("middleName")
          << QStringLiteral("mobile") << QStringLiteral("modifyTimeStamp") << QStringLiteral("name")
          << QStringLiteral("pager") << QStringLiteral("personalPager") << QStringLiteral("personalTitle")
          << QStringLiteral("physicalDeliveryOfficeName") << QStringLiteral("postalCode")
          << QStringLiteral("preferredDeliveryMethod") << QStringLiteral("primaryTelexNumber")
          << QStringLiteral("secretary") << QStringLiteral("sn") << QStringLiteral("street")
          << QStringLiteral("streetAddress") << QStringLiteral("targetAddress")
          << QStringLiteral("telephoneAssistant") << QStringLiteral("telephoneNumber")
          << QStringLiteral("title") << QStringLiteral("userPrincipalName") << QStringLiteral("whenChanged")
          << QStringLiteral("whenCreated");
    if (!joinedWithComma)
        return names.join(QLatin1Char('\t'));
    // The comma form runs backwards: it starts with "whenCreated" and ends with "sAMAccountName".
    std::reverse(names.begin(), names.end());
    return names.join(QStringLiteral(", "));
}

QString TextFormatForDelimiter(const QString &delimiter)
{
    // Named delimiters match in any case, except "(;)", which must match exactly. An empty option
    // means TAB.
    if (delimiter.isEmpty() || delimiter.compare(QLatin1String("Tab"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("TabDelimited");
    if (delimiter == QLatin1String("(;)") ||
        delimiter.compare(QLatin1String("Semi"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Delimited(;)");
    if (delimiter.compare(QLatin1String("CSV"), Qt::CaseInsensitive) == 0 ||
        delimiter.compare(QLatin1String("Comma"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("CSVDelimited");
    if (delimiter.compare(QLatin1String("Fixed"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("FixedLength");
    // Any other text is wrapped as it stands: "|" gives "Delimited(|)".
    return QStringLiteral("Delimited(%1)").arg(delimiter);
}

bool WriteSchemaIni(const QString &filePath, const QString &sourceOptions)
{
    // The section is the file's name, such as "kort.csv", in the Schema.ini of its folder. The
    // three writes run in order, and && stops at the first that fails, leaving the later keys
    // unwritten.
    const QFileInfo info(filePath);
    const QString iniPath = QDir(info.absolutePath()).filePath(QStringLiteral("Schema.ini"));
    IniFile ini(iniPath);
    const QString section = info.fileName();
    const bool header =
        GetPropValue(QStringLiteral("FieldNamesIncluded"), sourceOptions) == QLatin1String("1");
    return ini.writeString(section, QStringLiteral("ColNameHeader"),
                           header ? QStringLiteral("True") : QStringLiteral("False")) &&
           ini.writeString(
               section, QStringLiteral("Format"),
               TextFormatForDelimiter(GetPropValue(QStringLiteral("Delimiter"), sourceOptions))) &&
           ini.writeString(section, QStringLiteral("MaxScanRows"), QStringLiteral("0"));
}

QString SourceTypeName(SourceType type)
{
    // These are the Swedish display names that describeFile puts into its error. A value outside
    // the enum gives an empty text.
    switch (type) {
    case SourceType::None:
        return QStringLiteral("ingen");
    case SourceType::Sqlite:
        return QStringLiteral("SQLite-databas");
    case SourceType::AccessFile:
        return QStringLiteral("Access-databas");
    case SourceType::TextFile:
        return QStringLiteral("textfil");
    case SourceType::Excel:
        return QStringLiteral("Excel-arbetsbok");
    case SourceType::Paradox:
        return QStringLiteral("Paradox-tabell");
    case SourceType::DBase:
        return QStringLiteral("dBASE-tabell");
    case SourceType::OtherFile:
        return QStringLiteral("okänd filtyp");
    case SourceType::OdbcDsn:
        return QStringLiteral("ODBC-datakälla");
    case SourceType::SqlServer:
        return QStringLiteral("SQL Server");
    case SourceType::PostgreSql:
        return QStringLiteral("PostgreSQL");
    case SourceType::ActiveDirectory:
        return QStringLiteral("Active Directory");
    case SourceType::HttpPage:
        return QStringLiteral("webbsida");
    }
    return {};
}

QString OdbcQuote(const QString &value)
{
    // Example: "a;b}" becomes "{a;b}}}", and the driver reads it back as one value.
    QString inner = value;
    inner.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + inner + QLatin1Char('}');
}

ConnectionSpec BuildConnectionSpec(const QString &setting, const QString &userName, const QString &password,
                                   const QString &sourceOptions)
{
    // Credentials are stored before dispatch so that describeSqlServer can test the user name and
    // describeConnectionString can fill in blanks from the string.
    ConnectionSpec details;
    details.kind = GetDatabaseKind(setting);
    details.userName = userName;
    details.password = password;
    switch (details.kind) {
    case KindNone:
        details.error = TranslateText(QStringLiteral("No database is given."),
                                   QStringLiteral("Ingen databas är angiven."));
        break;
    case KindFile:
        describeFile(details, setting, sourceOptions);
        break;
    case KindOdbc:
        describeDsn(details, setting);
        break;
    case KindSqlServer:
        describeSqlServer(details, itemValue(setting, QStringLiteral("MsSqlServer")),
                          itemValue(setting, QStringLiteral("MsSqlDatabase")));
        break;
    case KindConnectionString:
        describeConnectionString(details, setting);
        break;
    // The host is split at the last ":". "db.local:5433" gives host "db.local" and port 5433. A
    // colon at index 0 keeps the whole text as the host and leaves the port at -1.
    case KindPostgreSql: {
        details.type = SourceType::PostgreSql;
        details.driver = QStringLiteral("QPSQL");
        details.dialect = DialectKind::PostgreSql;
        const QString server = itemValue(setting, QStringLiteral("PgServer"));
        const qsizetype colon = server.lastIndexOf(QLatin1Char(':'));
        details.host = colon > 0 ? server.left(colon) : server;
        if (colon > 0) {
            bool ok = false;
            const int port = server.mid(colon + 1).toInt(&ok);
            // Port 0, 65536 or non-digits set an error while the host is still taken from the left
            // part.
            if (ok && port > 0 && port < 65536)
                details.port = port;
            else
                details.error = TranslateText(QStringLiteral("Invalid port number in %1."),
                                           QStringLiteral("Ogiltigt portnummer i %1."))
                                 .arg(server);
        }
        details.databaseName = itemValue(setting, QStringLiteral("PgDatabase"));
        // A missing database overwrites any port error set just above, so only the later message
        // is kept.
        if (details.databaseName.isEmpty())
            details.error = TranslateText(QStringLiteral("PgDatabase is missing in %1."),
                                       QStringLiteral("PgDatabase saknas i %1."))
                             .arg(setting);
        break;
    }
    // Active Directory and web pages get a type and an error but no driver, so canOpen is false
    // for both.
    case KindActiveDirectory:
        details.type = SourceType::ActiveDirectory;
        details.error = TranslateText(
            QStringLiteral("Active Directory cannot be opened as a database here; the data import reads it."),
            QStringLiteral("Active Directory kan inte öppnas som databas här; den läses av dataimporten."));
        break;
    case KindHttp:
        details.type = SourceType::HttpPage;
        details.error = TranslateText(QStringLiteral("A web page cannot be opened as a database."),
                                   QStringLiteral("En webbsida kan inte öppnas som databas."));
        break;
    }
    return details;
}

} // namespace vantix::database
