#include "database/tables/import_taken.h"

#include "database/cards/record_operations.h"
#include "database/connection/db_connection.h"
#include "database/connection/transaction_scope.h"
#include "foundation/language/language.h"

#include <QSqlError>

namespace vantix::database {

namespace {

QString quoted(const SqlDialect &d, const char *name)
{
    return d.quoteIdentifier(QLatin1String(name));
}

QString table(const SqlDialect &d)
{
    return quoted(d, kImportTakenTable);
}

// "FileName = ? AND FileSize = ? AND Stamp = ? AND ReadAs = ?", bound as
// fileValues gives them.
QString fileCondition(const SqlDialect &d)
{
    return QStringLiteral("%1 = ? AND %2 = ? AND %3 = ? AND %4 = ?")
        .arg(quoted(d, "FileName"), quoted(d, "FileSize"), quoted(d, "Stamp"), quoted(d, "ReadAs"));
}

QVariantList fileValues(const ImportTakenFile &file)
{
    return {file.name, file.size, file.stamp, file.readAs};
}

// The columns of the table's unique key.
QString keyColumns(const SqlDialect &d)
{
    return QStringList{quoted(d, "Place"), quoted(d, "FileName"), quoted(d, "Stamp"), quoted(d, "ReadAs"),
                       quoted(d, "FileSize")}
        .join(QStringLiteral(", "));
}

bool hasTable(DbConnection &connection)
{
    for (const QString &name : connection.catalogue().systemTables())
        if (IsImportTakenTable(name))
            return true;
    return false;
}

// A file's records are matched by its exact name: SQLite's texts compare
// byte for byte, not by the cards' case-free collation.
QString exactText(const SqlDialect &d, int size)
{
    if (d.kind() == DialectKind::Sqlite)
        return QStringLiteral("NVARCHAR(%1) COLLATE BINARY").arg(size);
    return d.textType(size);
}

// The folder whose run took a row: its token, empty for none.
QString folderColumnSql(const SqlDialect &d)
{
    return QStringLiteral("%1 %2 NOT NULL DEFAULT ''").arg(quoted(d, "Folder"), exactText(d, 64));
}

QStringList tableSql(const SqlDialect &d, const QString &name)
{
    const QString made = d.quoteIdentifier(name);
    return {QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (\r\n%2 %3 NOT NULL,\r\n%4 %5 NOT NULL,\r\n%6 %7 NOT NULL,\r\n"
                           "%8 %9 NOT NULL,\r\n%10 %11 NOT NULL,\r\n%12 %11,\r\n%13\r\n)")
                .arg(made, quoted(d, "FileName"), exactText(d, 255), quoted(d, "FileSize"), d.bigIntType(),
                     quoted(d, "Stamp"), exactText(d, 64), quoted(d, "ReadAs"), exactText(d, 255))
                .arg(quoted(d, "Place"), d.integerType(), quoted(d, "CardID"), folderColumnSql(d)),
            // One row per place of one file's bytes, whichever folder's run
            // took it: a second run that takes the same application finds it
            // taken, also one whose hold file was made again meanwhile with
            // another token. The place comes first: an insert's search
            // compares numbers, not texts.
            QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                .arg(d.quoteIdentifier(QLatin1String(kImportTakenTable) + QStringLiteral("_Key")), made,
                     keyColumns(d))};
}

bool execAll(QSqlDatabase db, const QStringList &statements, QSqlError *error)
{
    for (const QString &statement : statements) {
        QSqlQuery q(db);
        if (!q.exec(statement)) {
            *error = q.lastError();
            return false;
        }
    }
    return true;
}

// An earlier version declared the texts with the cards' case-free
// collation, so that "APPS.txt" found the records of "apps.txt".
bool caseFreeSqliteTable(QSqlDatabase db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = '%1' COLLATE NOCASE")
                      .arg(QLatin1String(kImportTakenTable))) &&
           q.next() && q.value(0).toString().contains(QLatin1String("NORDIC"), Qt::CaseInsensitive);
}

// Remakes such a table with exact texts, its rows kept (distinct under
// the case-free key, so distinct under the exact one). Checked again
// under the write lock: another workstation may have remade it.
bool remakeExact(DbConnection &connection, QSqlError *error)
{
    const SqlDialect &d = connection.dialect();
    QSqlDatabase db = connection.database();
    TransactionScope tx(connection);
    if (!tx.ok()) {
        *error = QSqlError(tx.error(), {}, QSqlError::StatementError);
        return false;
    }
    if (!caseFreeSqliteTable(db))
        return true;
    const QString remade = QLatin1String(kImportTakenTable) + QStringLiteral("_Exact");
    QStringList statements{QStringLiteral("DROP TABLE IF EXISTS %1").arg(d.quoteIdentifier(remade)),
                           tableSql(d, remade).first()};
    // Its rows name no folder: they were taken before folders were named.
    const QString columns = QStringList{quoted(d, "FileName"), quoted(d, "FileSize"), quoted(d, "Stamp"),
                                        quoted(d, "ReadAs"), quoted(d, "Place"), quoted(d, "CardID")}
                                .join(QStringLiteral(", "));
    statements << QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(d.quoteIdentifier(remade), columns, table(d))
               << QStringLiteral("DROP TABLE %1").arg(table(d))
               << QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(d.quoteIdentifier(remade), table(d))
               << tableSql(d, QLatin1String(kImportTakenTable)).last();
    if (!execAll(db, statements, error))
        return false;
    if (!tx.commit()) {
        *error = QSqlError(tx.error(), {}, QSqlError::StatementError);
        return false;
    }
    return true;
}

bool hasFolderColumn(DbConnection &connection)
{
    const SqlDialect &d = connection.dialect();
    QSqlQuery q(connection.database());
    // SQLite would read an unknown quoted name as a text.
    if (d.kind() == DialectKind::Sqlite)
        return q.prepare(QStringLiteral("SELECT 1 FROM pragma_table_info(?) WHERE name = 'Folder'")) &&
               (q.addBindValue(QLatin1String(kImportTakenTable)), q.exec()) && q.next();
    return q.exec(QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 0").arg(quoted(d, "Folder"), table(d)));
}

// A table made before folders were named gets their column, its rows
// kept naming none: on SQLite in one write transaction, checked again
// under the lock (another workstation may have added it); on PostgreSQL
// by the table's owner alone (others go on with rows that name no folder
// until the owner imports). False where the column is still missing.
bool addFolderColumn(DbConnection &connection)
{
    const SqlDialect &d = connection.dialect();
    QSqlDatabase db = connection.database();
    if (d.kind() == DialectKind::PostgreSql) {
        QSqlQuery owner(db);
        if (!owner.prepare(QStringLiteral("SELECT pg_has_role(c.relowner, 'USAGE') FROM pg_class c WHERE c.oid = "
                                          "to_regclass(CAST(? AS text))")))
            return false;
        owner.addBindValue(table(d));
        if (!owner.exec() || !owner.next() || !owner.value(0).toBool())
            return false;
        owner.finish();
        QSqlQuery alter(db);
        return alter.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN IF NOT EXISTS %2").arg(table(d), folderColumnSql(d)));
    }
    TransactionScope tx(connection);
    if (!tx.ok())
        return false;
    if (hasFolderColumn(connection))
        return true;
    QSqlQuery alter(db);
    if (!alter.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table(d), folderColumnSql(d))))
        return false;
    return tx.commit();
}

// Whether this login may add cards: a login that may not is refused for
// that, not told of rights on this table it has no use for.
bool mayStoreCards(QSqlDatabase db, const SqlDialect &d)
{
    QSqlQuery q(db);
    return !q.prepare(QStringLiteral("SELECT has_table_privilege(CAST(? AS text), 'INSERT')")) ||
           (q.addBindValue(d.quoteIdentifier(QStringLiteral("Data"))), !q.exec()) || !q.next() || q.value(0).toBool();
}

// A table this login has no rights on is not in its catalogue; making it
// again would be refused as if it were missing.
bool existsUnseen(QSqlDatabase db, const QString &quotedName)
{
    QSqlQuery q(db);
    return q.prepare(QStringLiteral("SELECT to_regclass(CAST(? AS text)) IS NOT NULL")) &&
           (q.addBindValue(quotedName), q.exec()) && q.next() && q.value(0).toBool();
}

// The login as the server knows it, quoted for a statement.
QString loginIdentifier(QSqlDatabase db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("SELECT quote_ident(current_user)")) && q.next() ? q.value(0).toString()
                                                                                    : QStringLiteral("<login>");
}

// PostgreSQL: the table's owner gives every role the rights it has on the
// cards' table "Data" that it lacks on this one, so that every login that
// may store cards may record them too (a grant on all tables given before
// the table was made does not cover it). Nothing where this login does not
// own the table.
bool shareRightsOfCards(DbConnection &connection, QSqlError *error)
{
    const SqlDialect &d = connection.dialect();
    QSqlDatabase db = connection.database();
    const QString rights = QStringLiteral(
        "(SELECT a.grantee, a.privilege_type FROM pg_class c, "
        "aclexplode(coalesce(c.relacl, acldefault('r', c.relowner))) a WHERE c.oid = to_regclass(CAST(? AS text)))");
    const QString missing =
        QStringLiteral("SELECT DISTINCT CASE WHEN d.grantee = 0 THEN 'PUBLIC' ELSE quote_ident(pg_get_userbyid(d.grantee)) "
                       "END, d.privilege_type FROM %1 d, pg_class t WHERE t.oid = to_regclass(CAST(? AS text)) AND "
                       "t.relowner = (SELECT oid FROM pg_roles WHERE rolname = current_user) AND d.grantee <> t.relowner "
                       "AND NOT EXISTS (SELECT 1 FROM %1 o WHERE o.grantee = d.grantee AND o.privilege_type = "
                       "d.privilege_type)")
            .arg(rights);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QStringList grants;
    bool ok = q.prepare(missing);
    if (ok) {
        q.addBindValue(d.quoteIdentifier(QStringLiteral("Data")));
        q.addBindValue(table(d));
        q.addBindValue(table(d));
        ok = q.exec();
    }
    while (ok && q.next())
        grants << QStringLiteral("GRANT %1 ON %2 TO %3").arg(q.value(1).toString(), table(d), q.value(0).toString());
    if (!ok) {
        *error = q.lastError();
        return false;
    }
    q.finish();
    return execAll(db, grants, error);
}

} // namespace

bool IsImportTakenTable(const QString &name)
{
    return name.compare(QLatin1String(kImportTakenTable), Qt::CaseInsensitive) == 0;
}

QStringList ImportTakenTableSql(const SqlDialect &d)
{
    return tableSql(d, QLatin1String(kImportTakenTable));
}

bool EnsureImportTakenTable(DbConnection &connection, QString *why, bool *namesFolders)
{
    const SqlDialect &d = connection.dialect();
    const bool postgreSql = d.kind() == DialectKind::PostgreSql;
    QSqlDatabase db = connection.database();
    if (namesFolders)
        *namesFolders = false;
    // A login that may not add cards is told that alone: rights on this
    // table would give it more than it has on the cards, and no use.
    const auto cardsRefused = [&] {
        if (!postgreSql || mayStoreCards(db, d))
            return false;
        if (why)
            *why = TranslateText(QStringLiteral("the login %1 is not allowed to store cards in the database %2."),
                                 QStringLiteral("inloggningen %1 har inte behörighet att lagra kort i databasen %2."))
                       .arg(LoginName(connection), connection.details().databaseName);
        return true;
    };
    // What an administrator does where this login may not: the table made
    // by a login that may create in the schema, or rights on it as on Data.
    const auto administrator = [&](bool made) {
        if (!postgreSql)
            return QString();
        if (!made) {
            QSqlQuery schema(db);
            const QString name = schema.exec(QStringLiteral("SELECT quote_ident(current_schema())")) && schema.next()
                                     ? schema.value(0).toString()
                                     : QStringLiteral("public");
            return TranslateText(QStringLiteral("An administrator gives the login the right to create tables in the "
                                                "schema %1 (GRANT CREATE ON SCHEMA %1 TO %2;); the import then makes "
                                                "the table and gives the logins that may change the cards the same "
                                                "rights on it as on Data."),
                                 QStringLiteral("En administratör ger inloggningen rätt att skapa tabeller i schemat "
                                                "%1 (GRANT CREATE ON SCHEMA %1 TO %2;); importen skapar då tabellen "
                                                "och ger de inloggningar som får ändra korten samma rättigheter på "
                                                "den som på Data."))
                .arg(name, loginIdentifier(db));
        }
        return TranslateText(QStringLiteral("An administrator gives the login the same rights on it as on Data (GRANT "
                                            "SELECT, INSERT, UPDATE, DELETE ON %1 TO %2;)."),
                             QStringLiteral("En administratör ger inloggningen samma rättigheter på den som på Data "
                                            "(GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO %2;)."))
            .arg(table(d), loginIdentifier(db));
    };
    const auto fail = [&](const QSqlError &error, bool made) {
        if (!why || (d.isRightsError(error.nativeErrorCode()) && cardsRefused()))
            return false;
        const QString reason = DbFailureReason(connection, error, error.text());
        *why = (made ? TranslateText(QStringLiteral("the table %1, in which the import records what it took, could "
                                                    "not be written."),
                                     QStringLiteral("tabellen %1, där importen antecknar vad den tagit, kunde inte "
                                                    "skrivas."))
                     : TranslateText(QStringLiteral("the table %1, in which the import records what it took, could "
                                                    "not be made."),
                                     QStringLiteral("tabellen %1, där importen antecknar vad den tagit, kunde inte "
                                                    "skapas.")))
                   .arg(QLatin1String(kImportTakenTable)) +
               QStringLiteral(" ") + reason;
        if (d.isRightsError(error.nativeErrorCode()))
            *why += QStringLiteral("\r\n\r\n") + administrator(made);
        return false;
    };
    QSqlError error;
    if (!hasTable(connection) && !(postgreSql && existsUnseen(db, table(d)))) {
        if (!execAll(db, ImportTakenTableSql(d), &error))
            return fail(error, false);
        connection.refreshCatalogue();
    } else if (d.kind() == DialectKind::Sqlite && caseFreeSqliteTable(db)) {
        if (!remakeExact(connection, &error))
            return fail(error, true);
        connection.refreshCatalogue();
    }
    if (postgreSql && !shareRightsOfCards(connection, &error))
        return fail(error, true);
    const bool named = hasFolderColumn(connection) || addFolderColumn(connection);
    if (namesFolders)
        *namesFolders = named;
    const QString check = d.tableWritableSql();
    if (check.isEmpty())
        return true;
    QSqlQuery may(db);
    may.setForwardOnly(true);
    if (!may.prepare(check))
        return fail(may.lastError(), true);
    for (qsizetype i = check.count(QLatin1Char('?')); i > 0; --i)
        may.addBindValue(table(d));
    if (!may.exec() || !may.next())
        return fail(may.lastError(), true);
    if (!may.value(0).toBool()) {
        if (cardsRefused())
            return false;
        // Worded as the engine's refusal for lack of rights is.
        if (why)
            *why = TranslateText(QStringLiteral("the table %1, in which the import records what it took, could not "
                                                "be written."),
                                 QStringLiteral("tabellen %1, där importen antecknar vad den tagit, kunde inte "
                                                "skrivas."))
                       .arg(QLatin1String(kImportTakenTable)) +
                   QStringLiteral(" ") +
                   TranslateText(QStringLiteral("The login %1 is not allowed to do this in the database %2."),
                                 QStringLiteral("Inloggningen %1 har inte behörighet till detta i databasen %2."))
                       .arg(LoginName(connection), connection.details().databaseName) +
                   QStringLiteral("\r\n\r\n") + administrator(true);
        return false;
    }
    return true;
}

bool ImportTakenPlaces(DbConnection &connection, const ImportTakenFile &file, QSet<qint64> *places)
{
    places->clear();
    const SqlDialect &d = connection.dialect();
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(quoted(d, "Place"), table(d), fileCondition(d));
    QSqlQuery q(connection.database());
    q.setForwardOnly(true);
    bool ok = q.prepare(sql);
    if (ok) {
        for (const QVariant &value : fileValues(file))
            q.addBindValue(value);
        ok = q.exec();
    }
    while (ok && q.next())
        places->insert(q.value(0).toLongLong());
    if (!ok || q.lastError().isValid()) {
        SetLastDbError(q.lastError(), sql);
        return false;
    }
    return true;
}

bool ForgetImportTaken(DbConnection &connection, const ImportTakenFile &file)
{
    const SqlDialect &d = connection.dialect();
    QVariantList values = fileValues(file);
    values << file.folder;
    return ExecRecorded(connection,
                        QStringLiteral("DELETE FROM %1 WHERE %2 AND %3 = ?").arg(table(d), fileCondition(d), quoted(d, "Folder")),
                        values);
}

bool ImportTakenFiles(DbConnection &connection, const QString &folder, QList<ImportTakenFile> *files)
{
    files->clear();
    if (folder.isEmpty())
        return true;
    const SqlDialect &d = connection.dialect();
    const QString sql = QStringLiteral("SELECT DISTINCT %1, %2, %3, %4 FROM %5 WHERE %6 = ?")
                            .arg(quoted(d, "FileName"), quoted(d, "FileSize"), quoted(d, "Stamp"), quoted(d, "ReadAs"),
                                 table(d), quoted(d, "Folder"));
    QSqlQuery q(connection.database());
    q.setForwardOnly(true);
    bool ok = q.prepare(sql);
    if (ok) {
        q.addBindValue(folder);
        ok = q.exec();
    }
    while (ok && q.next())
        files->append({q.value(0).toString(), q.value(1).toLongLong(), q.value(2).toString(), q.value(3).toString(),
                       folder});
    if (!ok || q.lastError().isValid()) {
        SetLastDbError(q.lastError(), sql);
        return false;
    }
    return true;
}

bool MoveImportTakenFolder(DbConnection &connection, const QString &from, const QString &to)
{
    const SqlDialect &d = connection.dialect();
    return ExecRecorded(connection,
                        QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(table(d), quoted(d, "Folder")),
                        {to, from});
}

TakenRecorder::TakenRecorder(DbConnection &connection, const ImportTakenFile &file, bool namesFolders)
    : m_connection(connection)
    , m_file(file)
    , m_insert(connection.database())
    , m_namesFolders(namesFolders)
{
    const SqlDialect &d = connection.dialect();
    // A place taken already inserts nothing: the run that took it first
    // (another workstation's) stored the application.
    m_sql = QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7%8) VALUES (?, ?, ?, ?, ?, ?%9)")
                .arg(table(d), quoted(d, "FileName"), quoted(d, "FileSize"), quoted(d, "Stamp"), quoted(d, "ReadAs"),
                     quoted(d, "Place"), quoted(d, "CardID"),
                     namesFolders ? QStringLiteral(", ") + quoted(d, "Folder") : QString(),
                     namesFolders ? QStringLiteral(", ?") : QString()) +
            d.insertOrIgnoreSuffix(QLatin1Char('(') + keyColumns(d) + QLatin1Char(')'));
}

TakenRecorder::Outcome TakenRecorder::record(qint64 place, qint64 cardId)
{
    if (!m_prepared && !(m_prepared = m_insert.prepare(m_sql))) {
        SetLastDbError(m_insert.lastError(), m_sql);
        return Outcome::Failed;
    }
    m_insert.bindValue(0, m_file.name);
    m_insert.bindValue(1, m_file.size);
    m_insert.bindValue(2, m_file.stamp);
    m_insert.bindValue(3, m_file.readAs);
    m_insert.bindValue(4, place);
    m_insert.bindValue(5, cardId);
    // None is an empty name, never NULL.
    if (m_namesFolders)
        m_insert.bindValue(6, m_file.folder.isEmpty() ? QStringLiteral("") : m_file.folder);
    if (!m_insert.exec()) {
        SetLastDbError(m_insert.lastError(), m_sql);
        return Outcome::Failed;
    }
    return m_insert.numRowsAffected() == 1 ? Outcome::Recorded : Outcome::RecordedBefore;
}

} // namespace vantix::database
