/*
 * SQLite-only helpers for the import's store: checks for names SQLite cannot keep, spotting a
 * failed file write, rewriting table definitions straight in sqlite_master, and a write statement
 * bound directly on the sqlite3 handle. SqliteSchemaRewrite starts on its first redefine, reading
 * the schema version and every table's rowid, and turns writable_schema on. Each redefine then
 * updates one sqlite_master row through an SqliteWriteStatement, and finish() raises the version
 * and resets writable_schema. SqliteWriteStatement keeps each bound byte array in m_held, bound
 * without a copy, until exec() has stepped, reset and cleared its bindings.
 */
#include "database/connection/sqlite_tables.h"

#include "database/connection/db_connection.h"
#include "foundation/language/language.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <sqlite3.h>

namespace vantix::database {

qsizetype SqliteUnnamableAt(QStringView name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c.isNull() || c.isLowSurrogate())
            return i;
        if (c.isHighSurrogate()) {
            // A high surrogate at the end, or one followed by anything but a low one, is reported
            // at the high surrogate's index.
            if (i + 1 == name.size() || !name[i + 1].isLowSurrogate())
                return i;
            // A valid pair is skipped as one character.
            ++i;
        }
    }
    return -1;
}

bool SqliteFileFailed(const QSqlError &error)
{
    bool number = false;
    // The driver's native code is text; one that is not a number makes this false rather than
    // reading as 0. The last test masks to the primary code, so every extended CANTOPEN variant
    // counts, while FULL and IOERR_WRITE must match whole.
    const int code = error.nativeErrorCode().toInt(&number);
    // A full disk, a write refused (EFBIG, EIO), a file that could not be
    // made (its folder is missing or closed); the extended codes of the last
    // two.
    return number && (code == SQLITE_FULL || code == SQLITE_IOERR_WRITE || (code & 0xff) == SQLITE_CANTOPEN);
}

namespace {

// The bytes of the text in UTF-8; -1 when it holds half of a UTF-16 pair.
qsizetype utf8Length(QStringView text)
{
    // The count is taken per UTF-16 unit without encoding anything: "é€😀" counts 2 + 3 + 4 = 9
    // bytes.
    qsizetype length = 0;
    const char16_t *at = text.utf16();
    const char16_t *const end = at + text.size();
    for (; at < end; ++at) {
        const char16_t c = *at;
        if (c < 0x80) {
            length += 1;
        } else if (c < 0x800) {
            length += 2;
        } else if (!QChar::isSurrogate(c)) {
            length += 3;
        } else if (QChar::isHighSurrogate(c) && at + 1 < end && QChar::isLowSurrogate(at[1])) {
            length += 4;
            ++at;
        } else {
            // A lone low surrogate, or a high one not followed by a low one, ends the count.
            return -1;
        }
    }
    return length;
}

QByteArray quotedUtf8(const QString &name)
{
    // Each embedded quote is doubled, so a"b becomes "a""b".
    return '"' + name.toUtf8().replace('"', "\"\"") + '"';
}

} // namespace

bool WidenSqliteTable(DbConnection &connection, const QString &table, QStringList columns, QString *error)
{
    // The table keeps its own name. finish() runs only if redefine succeeded; if the rewrite is
    // left unfinished, the destructor resets writable_schema.
    SqliteSchemaRewrite rewrite(connection);
    return rewrite.redefine(table, table, std::move(columns), error) && rewrite.finish(error);
}

SqliteSchemaRewrite::SqliteSchemaRewrite(DbConnection &connection)
    : m_connection(connection)
{}

SqliteSchemaRewrite::~SqliteSchemaRewrite()
{
    // m_begun is set just before writable_schema is switched on, so a rewrite that failed part-way
    // still turns it back off.
    if (m_begun)
        QSqlQuery(m_connection.database()).exec(QStringLiteral("PRAGMA writable_schema = RESET"));
}

bool SqliteSchemaRewrite::begin(QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (m_connection.dialect().kind() != DialectKind::Sqlite)
        return fail(TranslateText(QStringLiteral("only an SQLite table can be widened in place."),
                                  QStringLiteral("bara en SQLite-tabell kan breddas på plats.")));
    QSqlQuery q(m_connection.database());
    q.setForwardOnly(true);
    // The current version is kept so that finish() can write it plus one.
    if (!q.exec(QStringLiteral("PRAGMA schema_version")) || !q.next())
        return fail(q.lastError().text());
    m_version = q.value(0).toLongLong();
    // Every table's row at once: sqlite_master has no index, and a row
    // looked up by name would be a pass over all of them for each table.
    if (!q.exec(QStringLiteral("SELECT rowid, name FROM sqlite_master WHERE type = 'table'")))
        return fail(q.lastError().text());
    while (q.next())
        m_entries.insert(q.value(1).toString(), q.value(0).toLongLong());
    q.finish();
    m_begun = true;
    if (!q.exec(QStringLiteral("PRAGMA writable_schema = ON")))
        return fail(q.lastError().text());
    return true;
}

bool SqliteSchemaRewrite::redefine(const QString &table, const QString &newName, QStringList columns,
                                   QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // The definition is written past SQLite's parser: a name it could not
    // read would leave a schema that no statement reads.
    for (const QString &column : std::as_const(columns)) {
        // Names are checked before the rewrite begins, so a bad name fails without touching
        // writable_schema.
        if (SqliteUnnamableAt(column) >= 0)
            return fail(
                TranslateText(QStringLiteral("a column's name holds a character that cannot be stored."),
                              QStringLiteral("ett kolumnnamn innehåller ett tecken som inte kan lagras.")));
    }
    // Begins on the first redefine only. Later calls reuse the rowids gathered then, so a table is
    // found by the name it had at the start, even after another redefine took that name.
    if (!m_begun && !begin(error))
        return false;
    // The lookup uses the exact name as hashed, so a name that differs only in case is not found.
    const auto entry = m_entries.constFind(table);
    if (entry == m_entries.constEnd())
        return fail(TranslateText(QStringLiteral("its table was not found."),
                                  QStringLiteral("dess tabell hittades inte.")));
    // Written as UTF-8 into room made for it beforehand, each name let go
    // as soon as it is written, so that long names are not held in both
    // encodings.
    QByteArray createSql = "CREATE TABLE " + quotedUtf8(newName) + " (";
    // Reserves the header, the closing ')', and for each column its UTF-8 bytes, one byte per
    // quote to be doubled, and 4 for its quotes and ", ". Columns a and b"c reserve 1 + 5 + 8 = 14
    // bytes past the header, against 12 used. The names passed the check above, so utf8Length
    // never gives -1 here.
    qsizetype length = createSql.size() + 1;
    for (const QString &column : std::as_const(columns))
        length += utf8Length(column) + column.count(QLatin1Char('"')) + 4;
    createSql.reserve(length);
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (i > 0)
            createSql += ", ";
        // std::exchange leaves an empty string in the list, so each name's UTF-16 is freed once it
        // is quoted.
        createSql += quotedUtf8(std::exchange(columns[i], QString()));
    }
    createSql += ')';
    // Only empty strings remain; clearing drops the list's own storage.
    columns.clear();

    SqliteWriteStatement update(m_connection);
    if (!update.prepare(
            QStringLiteral("UPDATE sqlite_master SET name = ?, tbl_name = ?, sql = ? WHERE rowid = ?")))
        return fail(update.lastError().text());
    // Both name and tbl_name take the new name. createSql is moved into the statement's held
    // bytes.
    update.bind(0, newName);
    update.bind(1, newName);
    update.bindUtf8(2, std::move(createSql));
    update.bindInteger(3, entry.value());
    if (!update.exec())
        return fail(update.lastError().text());
    // A rowid that is no longer present updates nothing and is reported as a missing table.
    if (update.changes() != 1)
        return fail(TranslateText(QStringLiteral("its table was not found."),
                                  QStringLiteral("dess tabell hittades inte.")));
    return true;
}

bool SqliteSchemaRewrite::finish(QString *error)
{
    // Nothing was redefined, so there is no new version to publish.
    if (!m_begun)
        return true;
    // A new schema version tells other readers of the schema; RESET makes
    // this connection read it again at once, so that no statement is
    // prepared on the old one (Qt's driver would size its rows by it).
    QSqlQuery q(m_connection.database());
    const bool done = q.exec(QStringLiteral("PRAGMA schema_version = %1").arg(m_version + 1));
    const QString why = q.lastError().text();
    // Cleared before RESET so the destructor does not issue it again. RESET runs whether or not
    // the version was written.
    m_begun = false;
    QSqlQuery(m_connection.database()).exec(QStringLiteral("PRAGMA writable_schema = RESET"));
    if (!done && error)
        *error = why;
    return done;
}

sqlite3 *SqliteHandle(const DbConnection &connection)
{
    const QSqlDatabase db = connection.database();
    // Qt's driver exposes its handle as a QVariant holding sqlite3*. Any other type name, or no
    // driver, gives nullptr.
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

namespace {

// Which values Qt's driver binds as NULL.
bool boundAsNull(const QVariant &value)
{
    // A null variant binds NULL, as does one whose held value is null or invalid, such as a
    // default-constructed QDateTime or QTime. Every other type never counts as null here.
    if (value.isNull())
        return true;
    switch (value.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString *>(value.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray *>(value.constData())->isNull();
    case QMetaType::QDateTime:
        return !static_cast<const QDateTime *>(value.constData())->isValid();
    case QMetaType::QDate:
        return static_cast<const QDate *>(value.constData())->isNull();
    case QMetaType::QTime:
        return !static_cast<const QTime *>(value.constData())->isValid();
    case QMetaType::QUuid:
        return static_cast<const QUuid *>(value.constData())->isNull();
    default:
        return false;
    }
}

} // namespace

// m_database is nullptr on a connection to another engine, and prepare() then reports it. The
// stateless encoder encodes each text on its own.
SqliteWriteStatement::SqliteWriteStatement(DbConnection &connection)
    : m_database(SqliteHandle(connection))
    , m_encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless)
{}

SqliteWriteStatement::~SqliteWriteStatement()
{
    // sqlite3_finalize on nullptr does nothing, so a statement never prepared needs no check.
    sqlite3_finalize(m_statement);
}

bool SqliteWriteStatement::failed(const QString &what, int code)
{
    // The message is SQLite's own for the handle. The code is stored as text, as the driver stores
    // its native code, so SqliteFileFailed can parse it.
    m_error = QSqlError(what, m_database ? QString::fromUtf8(sqlite3_errmsg(m_database)) : QString(),
                        QSqlError::StatementError, QString::number(code));
    return false;
}

bool SqliteWriteStatement::prepare(const QString &sql)
{
    // Preparing again drops the previous statement, its held bytes and any pending bind failure.
    sqlite3_finalize(std::exchange(m_statement, nullptr));
    m_held.clear();
    m_bindFailure = SQLITE_OK;
    m_error = QSqlError();
    if (!m_database)
        return failed(TranslateText(QStringLiteral("the connection is not SQLite's."),
                                    QStringLiteral("anslutningen är inte SQLites.")),
                      SQLITE_MISUSE);
    const QByteArray text = sql.toUtf8();
    const int code =
        sqlite3_prepare_v2(m_database, text.constData(), int(text.size()), &m_statement, nullptr);
    // Empty or comment-only text compiles with SQLITE_OK but gives no statement; that case is
    // reported as SQLITE_MISUSE.
    if (code != SQLITE_OK || !m_statement)
        return failed({}, code != SQLITE_OK ? sqlite3_extended_errcode(m_database) : SQLITE_MISUSE);
    return true;
}

void SqliteWriteStatement::bindResult(int code)
{
    // Only the first failing bind is kept; exec() reports it instead of stepping.
    if (code != SQLITE_OK && m_bindFailure == SQLITE_OK)
        m_bindFailure = code;
}

void SqliteWriteStatement::bindText(int at, QByteArray &&utf8)
{
    // Bound SQLITE_STATIC, so SQLite reads these bytes in place until exec() clears m_held.
    // Growing the vector moves the QByteArray handles, not the bytes they point at.
    m_held.push_back(std::move(utf8));
    const QByteArray &held = m_held.back();
    bindResult(sqlite3_bind_text64(m_statement, at + 1, held.constData(), sqlite3_uint64(held.size()),
                                   SQLITE_STATIC, SQLITE_UTF8));
}

void SqliteWriteStatement::bindString(int at, const QString &text)
{
    const qsizetype length = utf8Length(text);
    // Half of a UTF-16 pair has no UTF-8; SQLite keeps a character of its
    // own for it, so such a text goes to SQLite as it is.
    if (length < 0) {
        // SQLITE_TRANSIENT makes SQLite copy the UTF-16 now, since the text may be gone before
        // exec(). The length is in bytes, two per unit.
        bindResult(
            sqlite3_bind_text16(m_statement, at + 1, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT));
        return;
    }
    // Made as long as it is, so that a long text takes the room its UTF-16
    // left rather than more.
    if (length == text.size()) {
        // Equal lengths mean every unit is below 0x80, so Latin-1 gives the same bytes as UTF-8:
        // "abc" counts 3 for a size of 3.
        bindText(at, text.toLatin1());
        return;
    }
    // Otherwise the exact length is allocated and the encoder fills it, so "é" gets a 2-byte
    // array.
    QByteArray utf8(length, Qt::Uninitialized);
    m_encoder.appendToBuffer(utf8.data(), text);
    bindText(at, std::move(utf8));
}

void SqliteWriteStatement::bind(int at, const QVariant &value)
{
    if (boundAsNull(value)) {
        bindResult(sqlite3_bind_null(m_statement, at + 1));
        return;
    }
    switch (value.typeId()) {
    case QMetaType::QByteArray: {
        // toByteArray shares the blob's data, which m_held keeps alive while SQLite reads it in
        // place.
        m_held.push_back(value.toByteArray());
        const QByteArray &held = m_held.back();
        bindResult(sqlite3_bind_blob64(m_statement, at + 1, held.constData(), sqlite3_uint64(held.size()),
                                       SQLITE_STATIC));
        break;
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        // A Bool binds as 0 or 1.
        bindResult(sqlite3_bind_int(m_statement, at + 1, value.toInt()));
        break;
    case QMetaType::Double:
        bindResult(sqlite3_bind_double(m_statement, at + 1, value.toDouble()));
        break;
    case QMetaType::UInt:
    case QMetaType::LongLong:
        // UInt goes through int64, so values above INT_MAX stay positive.
        bindResult(sqlite3_bind_int64(m_statement, at + 1, value.toLongLong()));
        break;
    case QMetaType::QDateTime:
        // Date-times become ISO text with milliseconds; times become hh:mm:ss.zzz, as in
        // 09:05:03.007.
        bindString(at, value.toDateTime().toString(Qt::ISODateWithMs));
        break;
    case QMetaType::QTime:
        bindString(at, value.toTime().toString(u"hh:mm:ss.zzz"));
        break;
    case QMetaType::QString:
        bindString(at, *static_cast<const QString *>(value.constData()));
        break;
    default:
        // Any other type binds as its toString() text.
        bindString(at, value.toString());
        break;
    }
}

void SqliteWriteStatement::bind(int at, QVariant &&value)
{
    // Other types go through the const overload, and the variant is emptied afterwards.
    if (value.typeId() != QMetaType::QString) {
        bind(at, std::as_const(value));
        value = QVariant();
        return;
    }
    // The text's only holder, so that its UTF-16 goes once it is converted.
    const QString text = std::exchange(value, QVariant()).toString();
    // A null QString binds NULL, as boundAsNull would decide; an empty one that is not null binds
    // empty text.
    if (text.isNull())
        bindResult(sqlite3_bind_null(m_statement, at + 1));
    else
        bindString(at, text);
}

void SqliteWriteStatement::bindInteger(int at, qint64 value)
{
    bindResult(sqlite3_bind_int64(m_statement, at + 1, value));
}

void SqliteWriteStatement::bindUtf8(int at, QByteArray &&text)
{
    bindText(at, std::move(text));
}

bool SqliteWriteStatement::exec()
{
    m_error = QSqlError();
    if (!m_statement)
        return failed({}, SQLITE_MISUSE);
    // A failed bind skips stepping and is reported with its own code.
    int code = m_bindFailure;
    if (code == SQLITE_OK) {
        // Rows a statement returns are stepped past until SQLITE_DONE.
        do
            code = sqlite3_step(m_statement);
        while (code == SQLITE_ROW);
        if (code != SQLITE_DONE)
            code = sqlite3_extended_errcode(m_database);
    }
    const bool done = code == SQLITE_DONE;
    if (!done)
        failed({}, code);
    // The change count is taken only on success; a failure reads 0.
    m_changes = done ? sqlite3_changes64(m_database) : 0;
    // Reset and clear run after every run, successful or not, so no parameter still points into
    // the m_held being freed, and the statement is ready for new binds.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    m_held.clear();
    m_bindFailure = SQLITE_OK;
    return done;
}

} // namespace vantix::database
