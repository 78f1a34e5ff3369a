/*
 * Reads and rewrites the import settings text (lines name=value separated by CR LF) and builds
 * from it the query text and the connection summary the wizard shows. Every lookup splits the text
 * into non-empty lines and matches the part before the first "=" ignoring case, so
 * ImportSettingValue and SetImportSettingValue always agree on which line a name owns.
 * DefaultImportQuery gives the query with placeholders, and ExpandImportQuery fills them per
 * source kind; DirectoryTrialQuery is built from both. ConnectionSummary combines setting lookups
 * with properties read from the Database setting itself into translated lines.
 */
#include "exchange/import/import_settings.h"

#include "exchange/connection/connection_choice.h"
#include "foundation/text/ansi_codec.h"
#include "foundation/language/language.h"
#include "foundation/text/property_string.h"

namespace vantix::exchange {

using namespace vantix::database;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// CR LF is turned into LF before splitting, so text with bare LF endings splits the same way;
// SkipEmptyParts drops blank lines and the empty piece after the final CR LF.
QStringList settingLines(const QString &settings)
{
    QString text = settings;
    text.replace(kCrLf, QStringLiteral("\n"));
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A line without "=" never matches any name. The name part ends at the first "=", so "SQL=a=b"
// belongs to "SQL", and "database=x" matches "Database" because case is ignored.
bool isLineOf(const QString &line, const QString &name)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq >= 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0;
}

// "Tab", "Semi", "Komma", the text between parentheses or the value itself.
QString delimiterSummary(const QString &delimiter)
{
    // Only the three braced names lose their braces, e.g. "{Tab}" becomes "Tab"; any other shown
    // form is returned as DelimiterShown gave it.
    const QString shown = DelimiterShown(delimiter);
    static const QStringList named = {QStringLiteral("{Tab}"), QStringLiteral("{Semi}"), QStringLiteral("{Komma}")};
    return named.contains(shown) ? shown.mid(1, shown.size() - 2) : shown;
}

// key is the English text and swedish the Swedish one, both handed to TranslateText; value fills
// %1, and the appended CR LF puts each summary entry on its own line.
QString line(const char *key, const char *swedish, const QString &value)
{
    return TranslateText(QLatin1String(key), QString::fromUtf8(swedish)).arg(value) + kCrLf;
}

// Kinds not listed give an empty name, so the summary line shows only its label.
QString methodName(DatabaseKind kind)
{
    switch (kind) {
    case KindFile:
        return QStringLiteral("Fil");
    case KindOdbc:
        return QStringLiteral("DSN (ODBC)");
    case KindSqlServer:
        return QStringLiteral("MS SQL-Server");
    case KindConnectionString:
        return QStringLiteral("Egen");
    case KindActiveDirectory:
        return QStringLiteral("Active Directory");
    case KindPostgreSql:
        return QStringLiteral("PostgreSQL");
    default:
        return {};
    }
}

} // namespace

QStringList ImportDataSettingNames()
{
    return {QStringLiteral("Database"),       QStringLiteral("DataType"),  QStringLiteral("UserID"),
            QStringLiteral("Password"),       QStringLiteral("FieldNamesIncluded"),
            QStringLiteral("Delimiter"),      QStringLiteral("ImportMethod"), QStringLiteral("Table"),
            QStringLiteral("SQL"),            QStringLiteral("FieldDefinitions"), QStringLiteral("UpdateID"),
            QStringLiteral("UpdateFields")};
}

QString ImportSettingValue(const QString &settings, const QString &name)
{
    // Returns everything after the first "=" of the first matching line, so a value may itself
    // contain "="; a missing name gives an empty string, the same as a value that was removed for
    // being empty.
    for (const QString &l : settingLines(settings))
        if (isLineOf(l, name))
            return l.mid(l.indexOf(QLatin1Char('=')) + 1);
    return {};
}

QString SetImportSettingValue(const QString &settings, const QString &name, const QString &value)
{
    // Only the first matching line is replaced or removed; removing it lets a later line of the
    // same name become the one ImportSettingValue reads.
    QStringList lines = settingLines(settings);
    qsizetype at = -1;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (isLineOf(lines[i], name)) {
            at = i;
            break;
        }
    // An empty value deletes the line instead of writing "name=", which keeps the rule that names
    // with empty values are left out.
    if (value.isEmpty()) {
        if (at >= 0)
            lines.removeAt(at);
    } else if (at >= 0) {
        // The line is rewritten with the name as passed, so its case follows the caller, not the
        // old line.
        lines[at] = name + QLatin1Char('=') + value;
    } else {
        lines << name + QLatin1Char('=') + value;
    }
    // Every line, the last one included, ends with CR LF; with no lines left the result is empty.
    // Example: setting Table to T on empty text gives "Table=T\r\n".
    return lines.isEmpty() ? QString() : lines.join(kCrLf) + kCrLf;
}

QString ImportSourceOptions(const QString &settings)
{
    // Each setting line becomes one TAB-separated item: "Database=a\r\nUserID=b\r\n" gives
    // "Database=a\tUserID=b".
    return settingLines(settings).join(QLatin1Char('\t'));
}

QString DefaultImportQuery(DatabaseKind kind)
{
    if (kind == KindActiveDirectory)
        return QStringLiteral(
            "select {AD-Fields} from {AD-Address} WHERE objectClass='user' and userPrincipalName > '_' ");
    return QStringLiteral("select * from [{Table}]");
}

QString QuotedDirectoryAddress(const QString &setting)
{
    QString address = GetDelimitedPropValue(QStringLiteral("AD"), setting, QStringLiteral(";"));
    if (!address.contains(QLatin1Char(':')))
        address.prepend(QStringLiteral("LDAP://"));
    address.remove(QLatin1Char(';'));
    return QLatin1Char('\'') + address + QLatin1Char('\'');
}

QString ExpandImportQuery(const QString &sql, const QString &setting, const QString &table)
{
    QString out = sql;
    // Directory sources replace only the two AD placeholders and return early, so {Table} and the
    // table argument are ignored for them; other kinds replace {Table} ignoring case.
    if (GetDatabaseKind(setting) == KindActiveDirectory) {
        out.replace(QStringLiteral("{AD-Address}"), QuotedDirectoryAddress(setting), Qt::CaseInsensitive);
        out.replace(QStringLiteral("{AD-Fields}"), GetActiveDirectoryAttributes(true), Qt::CaseInsensitive);
        return out;
    }
    return out.replace(QStringLiteral("{Table}"), table, Qt::CaseInsensitive);
}

QString DirectoryTrialQuery(const QString &setting)
{
    // The table argument is empty because the directory query has no {Table} to fill.
    QString sql = ExpandImportQuery(DefaultImportQuery(KindActiveDirectory), setting, {});
    // The default query has a WHERE, so the condition is added with "and".
    sql = sql.trimmed() + QStringLiteral(" and sAMAccountName='zNoNamez'");
    // Parentheses are removed after expansion, so they also go from the quoted address and the
    // attribute list that were inserted.
    sql.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    return sql;
}

QString StoredSqlText(const QString &sql)
{
    // CR LF pairs become the kMarkFF mark so a multi-line query fits on one settings line;
    // ShownSqlText turns the mark back into CR LF.
    return QString(sql).replace(kCrLf, QString(kMarkFF));
}

QString ShownSqlText(const QString &stored)
{
    return QString(stored).replace(kMarkFF, kCrLf);
}

QString ConnectionSummary(const QString &settings)
{
    const QString database = ImportSettingValue(settings, QStringLiteral("Database"));
    if (database.isEmpty())
        return {};
    const DatabaseKind kind = GetDatabaseKind(database);
    QString out = line("Connection method: %1", "Anslutningsmetod: %1", methodName(kind));
    // Text files and spreadsheets show the file type, the field-names flag and, for text only, the
    // delimiter, then return before the user and password lines.
    const QString ext = DatabaseFileExtension(database).toLower();
    const bool text = kind == KindFile && IsTextDatabaseFile(database);
    const bool sheet = kind == KindFile && (ext == QLatin1String("xls") || ext == QLatin1String("xlsx"));
    if (kind == KindFile) {
        QString type;
        if (text) {
            type = TranslateText(QStringLiteral("Text file"), QStringLiteral("Textfil"));
        } else if (sheet) {
            type = QStringLiteral("Excell");
        } else {
            // Other files take the DataType setting, "DB" when it is missing; "DB" gets the
            // extension appended, with mdb named as Access, so a file ending in dbf reads "DB
            // dbf".
            type = ImportSettingValue(settings, QStringLiteral("DataType"));
            if (type.isEmpty())
                type = QStringLiteral("DB");
            if (type == QLatin1String("DB"))
                type += ext == QLatin1String("mdb") ? QStringLiteral(" Access (mdb)") : QLatin1Char(' ') + ext;
        }
        out += line("File type: %1", "Filtyp: %1", type);
        out += line("File: %1", "Fil: %1", database) + kCrLf;
    }
    if (text || sheet) {
        // Any value other than "0", a missing setting included, counts as yes.
        const bool names = ImportSettingValue(settings, QStringLiteral("FieldNamesIncluded")) != QLatin1String("0");
        out += line("Field names included: %1", "Fältnamn inkluderade: %1",
                    names ? TranslateText(QStringLiteral("Yes"), QStringLiteral("Ja"))
                          : TranslateText(QStringLiteral("No"), QStringLiteral("Nej")));
    }
    if (text)
        out += line("Field delimiter: %1", "Fältavränsare: %1",
                    delimiterSummary(ImportSettingValue(settings, QStringLiteral("Delimiter")))) +
               kCrLf;
    if (text || sheet)
        return out;
    // Reads one ";"-separated property of the Database setting itself, not of the settings text.
    const auto item = [&](const char *name) {
        return GetDelimitedPropValue(QLatin1String(name), database, QStringLiteral(";"));
    };
    switch (kind) {
    case KindConnectionString:
        out += line("Connection string: %1", "Anslutningssträng: %1", database);
        break;
    case KindSqlServer:
        out += TranslateText(QStringLiteral("Server: %1 Database: %2"), QStringLiteral("Server: %1 Databas: %2"))
                   .arg(item("MsSqlServer"), item("MsSqlDatabase")) +
               kCrLf;
        break;
    case KindPostgreSql:
        out += TranslateText(QStringLiteral("Server: %1 Database: %2"), QStringLiteral("Server: %1 Databas: %2"))
                   .arg(item("PgServer"), item("PgDatabase")) +
               kCrLf;
        break;
    case KindActiveDirectory:
        out += line("Address: %1", "Adress: %1", item("AD"));
        break;
    case KindOdbc:
        out += line("DSN: %1", "DSN: %1", database);
        break;
    default:
        out += line("File: %1", "Fil: %1", database);
    }
    out += kCrLf;
    out += line("User ID: %1", "AnvändarID: %1", ImportSettingValue(settings, QStringLiteral("UserID")));
    // The password is shown as one asterisk per character, so only its length appears.
    out += line("Password: %1", "Lösenord: %1",
                QString(ImportSettingValue(settings, QStringLiteral("Password")).size(), QLatin1Char('*')));
    return out;
}

} // namespace vantix::exchange
