#include "database/connection/postgresql_session.h"

#include "database/connection/db_connection.h"

#include <QHash>
#include <QSqlDriver>
#include <QSqlField>
#include <QVariant>

#include <libpq-events.h>
#include <libpq-fe.h>

#include <memory>

namespace vantix::database {

namespace {

// The session beneath Qt's driver; nullptr on other engines.
PGconn *postgreSqlHandle(const DbConnection &connection)
{
    const QSqlDatabase db = connection.database();
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // Named by the struct the PGconn typedef stands for.
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(handle.constData());
}

struct ResultEnd
{
    void operator()(PGresult *result) const { PQclear(result); }
};
using PgResult = std::unique_ptr<PGresult, ResultEnd>;

bool commandDone(const PgResult &result)
{
    return result && PQresultStatus(result.get()) == PGRES_COMMAND_OK;
}

QString errorField(const PgResult &result, int field)
{
    const char *value = result ? PQresultErrorField(result.get(), field) : nullptr;
    return value ? QString::fromUtf8(value) : QString();
}

// The server's words, and its SQLSTATE as the error's code, as Qt's driver
// gives them.
QSqlError serverError(PGconn *session, const PgResult &result)
{
    QString text = errorField(result, PG_DIAG_MESSAGE_PRIMARY);
    if (text.isEmpty())
        text = QString::fromUtf8(PQerrorMessage(session)).trimmed();
    return QSqlError(QString(), text, QSqlError::StatementError, errorField(result, PG_DIAG_SQLSTATE));
}

PgResult prepare(PGconn *session, const QString &sql)
{
    return PgResult(PQprepare(session, "", sql.toUtf8().constData(), 0, nullptr));
}

// The type Qt's driver gives a column of that type (by its oid).
QMetaType columnType(Oid type)
{
    switch (type) {
    case 16: // bool
        return QMetaType(QMetaType::Bool);
    case 20: // int8
        return QMetaType(QMetaType::LongLong);
    case 21: // int2
    case 23: // int4
    case 24: // regproc
    case 28: // xid
    case 29: // cid
        return QMetaType(QMetaType::Int);
    case 700:  // float4
    case 701:  // float8
    case 1700: // numeric
        return QMetaType(QMetaType::Double);
    case 702:  // abstime
    case 703:  // reltime
    case 1082: // date
        return QMetaType(QMetaType::QDate);
    case 1083: // time
    case 1266: // timetz
        return QMetaType(QMetaType::QTime);
    case 1114: // timestamp
    case 1184: // timestamptz
        return QMetaType(QMetaType::QDateTime);
    case 17: // bytea
        return QMetaType(QMetaType::QByteArray);
    default:
        return QMetaType(QMetaType::QString);
    }
}

// The name of the table a column comes from, as Qt's driver looks it up.
QString tableName(PGconn *session, Oid table, QHash<Oid, QString> &known)
{
    if (table == InvalidOid)
        return {};
    if (const auto found = known.constFind(table); found != known.constEnd())
        return *found;
    const QByteArray oid = QByteArray::number(table);
    const char *values[] = {oid.constData()};
    const PgResult named(PQexecParams(session, "SELECT relname FROM pg_class WHERE oid = $1::oid", 1, nullptr,
                                      values, nullptr, nullptr, 0));
    QString name;
    if (named && PQresultStatus(named.get()) == PGRES_TUPLES_OK && PQntuples(named.get()) > 0)
        name = QString::fromUtf8(PQgetvalue(named.get(), 0, 0));
    return known[table] = name;
}

// The columns of a described statement as Qt's driver makes its record.
QSqlRecord describedColumns(PGconn *session, const PGresult *described)
{
    QSqlRecord record;
    QHash<Oid, QString> tables;
    for (int i = 0; i < PQnfields(described); ++i) {
        const Oid type = PQftype(described, i);
        QSqlField field(QString::fromUtf8(PQfname(described, i)), columnType(type),
                        tableName(session, PQftable(described, i), tables));
        field.setSqlType(int(type));
        record.append(field);
    }
    return record;
}

// Every result the session makes passes here: an error whose SQLSTATE is
// lock_not_available is a statement refused after its lock_timeout.
int FollowResults(PGEventId event, void *info, void *passThrough)
{
    auto *refused = static_cast<std::function<void()> *>(passThrough);
    if (event == PGEVT_RESULTCREATE) {
        const PGresult *result = static_cast<PGEventResultCreate *>(info)->result;
        const char *state =
            PQresultStatus(result) == PGRES_FATAL_ERROR ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
        if (state && qstrcmp(state, "55P03") == 0)
            (*refused)();
    } else if (event == PGEVT_CONNDESTROY) {
        delete refused;
    }
    return 1;
}

} // namespace

bool FollowPostgreSqlLockWaits(DbConnection &connection, std::function<void()> refused)
{
    PGconn *session = postgreSqlHandle(connection);
    if (!session)
        return false;
    auto *held = new std::function<void()>(std::move(refused));
    // Freed with the session (PGEVT_CONNDESTROY), which a copy of the
    // connection may keep open after the DbConnection is gone.
    if (PQregisterEventProc(session, FollowResults, "vantix-lock-waits", held))
        return true;
    delete held;
    return false;
}

PostgreSqlStatement DescribePostgreSqlStatement(DbConnection &connection, const QString &sql, bool columns)
{
    PostgreSqlStatement out;
    PGconn *session = postgreSqlHandle(connection);
    if (!session)
        return out;
    // What Qt's driver still reads of an earlier statement would stand in
    // the way; it is lost to the driver once another statement runs anyway.
    while (PGresult *pending = PQgetResult(session))
        PQclear(pending);
    const PgResult prepared = prepare(session, sql);
    if (!commandDone(prepared)) {
        out.error = serverError(session, prepared);
        // The parser's refusal of a second statement points at no place in
        // the text, where every syntax error it finds does.
        if (errorField(prepared, PG_DIAG_SQLSTATE) == QLatin1String("42601") &&
            errorField(prepared, PG_DIAG_STATEMENT_POSITION).isEmpty())
            out.kind = PostgreSqlStatement::Several;
        return out;
    }
    const PgResult described(PQdescribePrepared(session, ""));
    if (!commandDone(described)) {
        out.error = serverError(session, described);
        return out;
    }
    if (PQnfields(described.get()) > 0) {
        out.kind = PostgreSqlStatement::Rows;
        if (columns)
            out.columns = describedColumns(session, described.get());
        return out;
    }
    // Comments and ";" alone, with a SELECT put after them, are that one
    // SELECT; after a statement it is a second one or a syntax error.
    out.kind = commandDone(prepare(session, sql + QStringLiteral("\nSELECT 1")))
                   ? PostgreSqlStatement::Empty
                   : PostgreSqlStatement::NoRows;
    return out;
}

void RollBackPostgreSql(DbConnection &connection)
{
    PGconn *session = postgreSqlHandle(connection);
    if (!session)
        return;
    while (PGresult *pending = PQgetResult(session))
        PQclear(pending);
    const PGTransactionStatusType state = PQtransactionStatus(session);
    if (state == PQTRANS_INTRANS || state == PQTRANS_INERROR)
        PgResult(PQexec(session, "ROLLBACK"));
}

void LetGoOfPostgreSqlAdvisoryLocks(DbConnection &connection)
{
    if (PGconn *session = postgreSqlHandle(connection))
        PgResult(PQexec(session, "SELECT pg_advisory_unlock_all()"));
}

bool BeginReadOnlyPostgreSql(DbConnection &connection, QSqlError *error)
{
    PGconn *session = postgreSqlHandle(connection);
    if (!session)
        return false;
    RollBackPostgreSql(connection);
    const PgResult begun(PQexec(session, "START TRANSACTION READ ONLY"));
    if (commandDone(begun))
        return true;
    if (error)
        *error = serverError(session, begun);
    return false;
}

} // namespace vantix::database
