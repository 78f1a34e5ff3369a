/*
 * Opens an import source of any supported kind and reads queries from it through one DbConnection.
 * Connect chooses by the setting's kind. Directories and text, spreadsheet or dBASE files go into
 * a private store, which a file fills at once and a search fills later. SQLite, Access files and
 * server databases are opened read-only. Kinds without a driver fail with a reason. open closes
 * the previous query, tries the text as written and then, if it holds brackets, without them. A
 * described query keeps only its text and columns, and pages, rowCount, narrowQuery and rewind
 * rerun that text when rows are needed.
 */
#include "exchange/import_sources/import_source.h"

#include "database/connection/db_connection.h"
#include "database/connection/sqlite_source.h"
#include "database/sql/query_pages.h"
#include "database/sql/source_gate.h"
#include "exchange/import_sources/dbase_source.h"
#include "exchange/import_sources/directory_source.h"
#include "exchange/import_sources/source_table.h"
#include "exchange/import_sources/spreadsheet_source.h"
#include "exchange/import_sources/text_source.h"
#include "foundation/language/language.h"
#include "foundation/text/property_string.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>

#include <limits>

namespace vantix::exchange {

using namespace vantix::database;

namespace {

// Takes the database's own message first, then the general text, then the driver's; a native code
// that is not a number gives 0.
SourceError sqlError(const QSqlError &e)
{
    SourceError out;
    out.text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    if (out.text.isEmpty())
        out.text = e.driverText();
    // The number goes after the text once: PostgreSQL's driver has put its
    // SQL state there already.
    const QString state = QLatin1Char('(') + e.nativeErrorCode() + QLatin1Char(')');
    // Example: "syntax error (42601)" with code 42601 becomes "syntax error", so ConnectErrorText
    // does not show the code twice.
    if (!e.nativeErrorCode().isEmpty() && out.text.trimmed().endsWith(state))
        out.text = out.text.trimmed().chopped(state.size()).trimmed();
    out.number = e.nativeErrorCode().toInt();
    out.fromDriver = true;
    return out;
}

// A database the import reads is opened for reading only.
ConnectionSpec readOnly(ConnectionSpec opening)
{
    opening.readOnly = true;
    return opening;
}

void setError(SourceError *error, const QString &text)
{
    // A fresh SourceError clears any number, driver flag or unreachable mark from before; a null
    // error is allowed.
    if (error) {
        *error = SourceError();
        error->text = text;
    }
}

// Reads the file into tables of the private store, row by row; false with
// the reason.
bool loadFileTables(DbConnection &memory, const QString &path, const QString &options, QString *why)
{
    // Only the exact option value "1" marks the first row as holding the field names.
    const bool header = GetPropValue(QStringLiteral("FieldNamesIncluded"), options) == QLatin1String("1");
    switch (GetFileSourceType(path)) {
    case FileSourceText: {
        // The layout travels through Schema.ini, as for the text driver; a
        // folder that cannot be written still gets the chosen layout.
        WriteSchemaIni(path, options);
        // A layout already in Schema.ini wins; otherwise one is built from the Delimiter and
        // header options.
        const TextLayout layout = ReadSchemaIniLayout(path).value_or(TextLayoutFromSchema(
            TextFormatForDelimiter(GetPropValue(QStringLiteral("Delimiter"), options)),
            header ? QStringLiteral("True") : QStringLiteral("False")));
        return ReadTextSource(path, layout, memory, why);
    }
    case FileSourceExcel:
        return ReadSpreadsheet(path, header, memory, why);
    default:
        // Files with neither a text nor a spreadsheet extension are read as dBASE tables.
        return ReadDBaseTable(path, memory, why);
    }
}

QString noDriverText(const QString &setting, SourceType type)
{
    return TranslateText(QStringLiteral("The data source %1 (%2) cannot be read: no driver for it exists here."),
                         QStringLiteral("Datakällan %1 (%2) kan inte läsas: det finns ingen drivrutin för den här."))
        .arg(setting, SourceTypeName(type));
}

} // namespace

SourceError RunErrorOf(const SourceRunFailure &failure, const QString &source)
{
    SourceError out;
    // A read cause comes first; with no cause and no refusal the driver's error is used; a refusal
    // gives plain text with no number.
    if (!failure.readCause.isEmpty())
        out.text = SourceReadFailureText(source, failure.readCause);
    else if (failure.refusal.isEmpty())
        return sqlError(failure.error);
    else
        out.text = failure.refusal;
    return out;
}

QString SourceName(const QString &setting)
{
    // PostgreSQL settings are shown as host[:port]/database, while every other kind keeps its
    // setting text.
    if (GetDatabaseKind(setting) != KindPostgreSql)
        return setting;
    const ConnectionSpec target = BuildConnectionSpec(setting, {}, {});
    const QString server = target.port > 0 ? QStringLiteral("%1:%2").arg(target.host).arg(target.port) : target.host;
    return server + QLatin1Char('/') + target.databaseName;
}

int GetFileSourceType(const QString &path)
{
    const QString ext = DatabaseFileExtension(path).toLower();
    // Extensions are compared in lower case; anything not listed, including no extension at all,
    // counts as a database file.
    if (ext == QLatin1String("txt") || ext == QLatin1String("csv") || ext == QLatin1String("prn") ||
        ext == QLatin1String("dat") || ext == QLatin1String("skv"))
        return FileSourceText;
    if (ext == QLatin1String("xls") || ext == QLatin1String("xlsx"))
        return FileSourceExcel;
    return FileSourceDb;
}

std::unique_ptr<ImportSource> ImportSource::Connect(const QString &setting, const QString &user,
                                                    const QString &password, const QString &options,
                                                    SourceError *error)
{
    std::unique_ptr<ImportSource> source(new ImportSource);
    source->m_kind = GetDatabaseKind(setting);
    source->m_name = SourceName(setting);
    source->m_user = user;
    source->m_password = password;
    QString why;
    switch (source->m_kind) {
    case KindActiveDirectory:
        // A directory source gets only the private store here, and the search runs later, in
        // searchDirectory.
        source->m_db = OpenPrivateStore(&why);
        break;
    case KindFile: {
        if (!QFileInfo(setting).isFile()) {
            setError(error, TranslateText(QStringLiteral("The file %1 does not exist."),
                                          QStringLiteral("Filen %1 finns inte."))
                                .arg(setting));
            return nullptr;
        }
        source->m_fileName = QFileInfo(setting).fileName();
        const ConnectionSpec wanted = GetFileSourceType(setting) == FileSourceDb
                                        ? readOnly(BuildConnectionSpec(setting, user, password, options))
                                        : ConnectionSpec();
        if (wanted.type == SourceType::Sqlite) {
            source->m_db = OpenSqliteSource(wanted, &source->m_copy, &why);
        } else if (wanted.type == SourceType::AccessFile) {
            source->m_db = DbConnection::Open(wanted, &why);
        } else if (wanted.type == SourceType::Paradox || wanted.type == SourceType::OtherFile) {
            why = noDriverText(setting, wanted.type);
        } else {
            // m_fileRead marks a source whose tables the store holds, which narrowQuery requires;
            // m_text makes tableNames report the file name.
            source->m_fileRead = true;
            source->m_text = GetFileSourceType(setting) == FileSourceText;
            source->m_db = OpenPrivateStore(&why);
            // A failed load drops the store, so the common check below reports why.
            if (source->m_db && !loadFileTables(*source->m_db, setting, options, &why))
                source->m_db.reset();
        }
        break;
    }
    case KindOdbc:
    case KindSqlServer:
    case KindConnectionString:
    case KindPostgreSql:
        source->m_db =
            DbConnection::Open(readOnly(BuildConnectionSpec(setting, user, password, options)), &why);
        break;
    case KindNone:
    case KindHttp:
        // These kinds are never opened; the reason is the error text BuildConnectionSpec gives for
        // them.
        why = BuildConnectionSpec(setting, user, password, options).error;
        break;
    }
    // Every branch that opens nothing leaves why set, and that becomes the error.
    if (!source->m_db) {
        setError(error, why);
        return nullptr;
    }
    return source;
}

ImportSource::~ImportSource()
{
    // The query goes first, and closeQuery ends the source run while m_db still exists.
    closeQuery();
    m_db.reset();
}

QStringList ImportSource::tableNames() const
{
    // A directory source lists one pseudo-table, since its table is filled by a search.
    if (isActiveDirectory())
        return {QStringLiteral("(Active Directory)")};
    if (m_text)
        return {m_fileName};
    const QSqlDatabase db = m_db->database();
    return db.tables(QSql::Tables) + db.tables(QSql::Views);
}

void ImportSource::closeQuery()
{
    // Clearing the text and columns makes pages return null and rewind return false until a new
    // query is opened.
    m_query.reset();
    if (m_db)
        EndSourceRun(*m_db);
    m_queryText.clear();
    m_columns = QSqlRecord();
}

bool ImportSource::runQuery(const QString &sql, SourceError *error)
{
    m_query = std::make_unique<QSqlQuery>(m_db->database());
    m_query->setForwardOnly(true);
    SourceRunFailure failure;
    const bool ran = RunOnSource(*m_query, *m_db, sql, &failure);
    // A statement that ran but is no SELECT counts as a failure, since the import needs rows.
    if (ran && m_query->isSelect()) {
        m_queryText = sql;
        m_columns = m_query->record();
        return true;
    }
    if (error) {
        *error = RunErrorOf(failure, m_name);
        // When the failure carries no text, such as a statement that ran but is no SELECT, the
        // standard no-rows message is used.
        if (error->text.isEmpty()) {
            *error = SourceError();
            error->text = TranslateText(QStringLiteral("The query returns no rows."),
                                        QStringLiteral("Frågan ger inga poster."));
        }
    }
    m_query.reset();
    EndSourceRun(*m_db);
    return false;
}

// Qt's drivers read the first row whole when they run a text, only to tell
// its columns: a row of long values would be held twice over while the
// wizard shows a few characters of each.
bool ImportSource::takeQuery(const QString &written, bool run, SourceError *error)
{
    QString refusal;
    // RunnableQueryText may refuse the text before anything runs, and its reason then becomes the
    // error.
    const QString sql = RunnableQueryText(*m_db, written, &refusal);
    if (!refusal.isEmpty()) {
        setError(error, refusal);
        return false;
    }
    if (run)
        return runQuery(sql, error);
    // Describing uses QueryPages' column reading first; only if that gives nothing is the query
    // run once and closed, keeping the columns runQuery stored.
    if (auto columns = QueryPages(*m_db, sql).columns()) {
        m_queryText = sql;
        m_columns = std::move(*columns);
        return true;
    }
    if (!runQuery(sql, error))
        return false;
    m_query.reset();
    EndSourceRun(*m_db);
    return true;
}

bool ImportSource::searchDirectory(const QString &sql, bool run, SourceError *error)
{
    QString why;
    const auto query = TranslateDirectoryQuery(sql, &why);
    bool unreachable = false;
    if (!query || !SearchDirectory(*query, m_user, m_password, *m_db, &why, &unreachable)) {
        setError(error, why);
        if (error)
            error->unreachable = unreachable;
        return false;
    }
    // The search has refilled the directory table, so what follows is an ordinary query over all
    // its columns.
    const QString table = m_db->dialect().quoteIdentifier(QString::fromLatin1(kDirectoryTable));
    return takeQuery(QStringLiteral("SELECT * FROM %1").arg(table), run, error);
}

bool ImportSource::openQuery(const QString &sql, SourceError *error, QString *usedText)
{
    return open(sql, true, error, usedText);
}

bool ImportSource::describeQuery(const QString &sql, SourceError *error, QString *usedText)
{
    return open(sql, false, error, usedText);
}

bool ImportSource::open(const QString &sql, bool run, SourceError *error, QString *usedText)
{
    closeQuery();
    if (usedText)
        *usedText = sql;
    if (isActiveDirectory())
        return searchDirectory(sql, run, error);
    if (takeQuery(sql, run, error))
        return true;
    // Only a failed text holding both brackets is retried, with every bracket removed, so [Name]
    // becomes Name; otherwise the first error stands.
    if (!sql.contains(QLatin1Char('[')) || !sql.contains(QLatin1Char(']')))
        return false;
    QString plain = sql;
    plain.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    if (!takeQuery(plain, run, error))
        return false;
    // usedText reports the text that actually worked.
    if (usedText)
        *usedText = plain;
    return true;
}

std::unique_ptr<QueryPages> ImportSource::pages()
{
    if (m_queryText.isEmpty())
        return nullptr;
    // finish releases the open cursor's results before a separate QueryPages reads the same text.
    if (m_query)
        m_query->finish();
    return std::make_unique<QueryPages>(*m_db, m_queryText);
}

int ImportSource::rowCount()
{
    qint64 count = 0;
    if (const auto rows = pages())
        count = rows->count();
    // Counting leaves the query spent, so it is rerun; counts beyond int's range are clamped to
    // its maximum.
    rewind();
    return int(std::min<qint64>(count, std::numeric_limits<int>::max()));
}

bool ImportSource::narrowQuery(const QStringList &columns)
{
    static const QString selectAll = QStringLiteral("select * ");
    // Only file-read sources whose query begins "select * " can be narrowed.
    if (!m_fileRead || m_queryText.isEmpty() || columns.isEmpty() ||
        !m_queryText.startsWith(selectAll, Qt::CaseInsensitive))
        return false;
    // Each column named as the store holds it: a name the driver read
    // otherwise (U+FFFD for U+FFFE) is no column there, and SQLite takes an
    // unknown name in double quotes for a text.
    const QStringList stored = StoredColumnNames(*m_db, m_queryText);
    QStringList quoted;
    for (const QString &column : columns) {
        const int at = columnIndex(column);
        quoted << m_db->dialect().quoteIdentifier(at >= 0 && at < stored.size() ? stored[at] : column);
    }
    const QString wide = m_queryText;
    // Example: "select * from t" with columns a and b becomes "select a, b from t", each name
    // quoted by the dialect; mid keeps the space before "from".
    if (runQuery(QStringLiteral("select ") + quoted.join(QStringLiteral(", ")) +
                     wide.mid(selectAll.size() - 1),
                 nullptr))
        return true;
    // When the narrow form fails, the wide query is run again so the source stays usable, and
    // false is returned.
    runQuery(wide, nullptr);
    return false;
}

int ImportSource::columnIndex(const QString &name) const
{
    // An exact, case-sensitive name is tried first; QSqlRecord::indexOf, which ignores case, is
    // the fallback.
    for (int i = 0; i < m_columns.count(); ++i)
        if (m_columns.fieldName(i) == name)
            return i;
    return m_columns.indexOf(name);
}

bool ImportSource::rewind(SourceError *error)
{
    if (m_queryText.isEmpty())
        return false;
    // After a describe or a count there may be no query object, so one is made before the saved
    // text is rerun.
    if (!m_query) {
        m_query = std::make_unique<QSqlQuery>(m_db->database());
        m_query->setForwardOnly(true);
    }
    SourceRunFailure failure;
    if (RunOnSource(*m_query, *m_db, m_queryText, &failure))
        return true;
    if (error)
        *error = RunErrorOf(failure, m_name);
    return false;
}

QString ConnectErrorText(const SourceError &error, const QString &address)
{
    // An unreachable server gets a fixed text; a numbered error shows the number, a tab, then the
    // text.
    if (error.unreachable)
        return QStringLiteral("Could not connect to ") + address;
    if (error.number != 0)
        return QStringLiteral("%1\t%2").arg(error.number).arg(error.text);
    return error.text;
}

} // namespace vantix::exchange
