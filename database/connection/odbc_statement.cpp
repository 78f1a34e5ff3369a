/*
 * Describes a SQL text through the ODBC session beneath Qt's QODBC driver without running it.
 * DescribeOdbcStatement takes that session's handle, allocates a statement of its own, prepares
 * the text on it and asks how many result columns a run would give. It then turns each column into
 * a QSqlField, typed as Qt's driver would type it. The statement handle is freed on every return.
 * OdbcTransactions reports whether that session's driver supports transactions.
 */
#include "database/connection/odbc_statement.h"

#include "database/connection/db_connection.h"

#include <QSqlDriver>
#include <QSqlField>
#include <QVariant>

#include <sql.h>
#include <sqlext.h>

#include <memory>

namespace vantix::database {

namespace {

// The session beneath Qt's ODBC driver; nullptr on other drivers.
SQLHDBC odbcHandle(const DbConnection &connection)
{
    const QSqlDatabase db = connection.database();
    if (db.driverName() != QLatin1String("QODBC") || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // The size check keeps the variant's bytes from being read as an SQLHDBC unless the variant
    // holds something pointer-sized.
    if (!handle.isValid() || handle.metaType().sizeOf() != int(sizeof(SQLHDBC)))
        return nullptr;
    return *static_cast<const SQLHDBC *>(handle.constData());
}

struct StatementEnd
{
    // The unique_ptr calls this only for a non-null handle; freeing the statement also drops what
    // was prepared on it.
    void operator()(void *statement) const { SQLFreeHandle(SQL_HANDLE_STMT, statement); }
};
using StatementHandle = std::unique_ptr<void, StatementEnd>;

QString wideText(const SQLWCHAR *text, int length)
{
    // A length counts SQLWCHAR units, which must match QChar (see the static_assert below); a
    // negative length gives an empty string.
    return QString(reinterpret_cast<const QChar *>(text), std::max(length, 0));
}

// The type Qt's driver gives a column of that SQL type.
QMetaType odbcType(SQLSMALLINT type, bool isSigned)
{
    switch (type) {
    case SQL_DECIMAL:
    case SQL_NUMERIC:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return QMetaType(QMetaType::Double);
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIT:
        // SQL_TINYINT, below, is UInt whatever its signedness.
        return QMetaType(isSigned ? QMetaType::Int : QMetaType::UInt);
    case SQL_TINYINT:
        return QMetaType(QMetaType::UInt);
    case SQL_BIGINT:
        return QMetaType(isSigned ? QMetaType::LongLong : QMetaType::ULongLong);
    case SQL_DATE:
    case SQL_TYPE_DATE:
        return QMetaType(QMetaType::QDate);
    case SQL_TIME:
    case SQL_TYPE_TIME:
        return QMetaType(QMetaType::QTime);
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP:
        return QMetaType(QMetaType::QDateTime);
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_GUID:
    case SQL_LONGVARCHAR:
        return QMetaType(QMetaType::QString);
    default:
        return QMetaType(QMetaType::QByteArray);
    }
}

// A column as Qt's driver reads it from a run; nullopt where the driver
// does not describe it.
std::optional<QSqlField> describedColumn(SQLHSTMT statement, SQLUSMALLINT column)
{
    SQLWCHAR name[256] = {};
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT type = 0;
    SQLULEN size = 0;
    SQLSMALLINT scale = 0;
    SQLSMALLINT nullable = 0;
    if (!SQL_SUCCEEDED(SQLDescribeColW(statement, column, name, SQLSMALLINT(std::size(name)), &nameLength,
                                       &type, &size, &scale, &nullable)))
        return std::nullopt;
    SQLLEN unsignedFlag = SQL_FALSE;
    if (!SQL_SUCCEEDED(
            SQLColAttributeW(statement, column, SQL_DESC_UNSIGNED, nullptr, 0, nullptr, &unsignedFlag)))
        unsignedFlag = SQL_FALSE;
    // nameLength is the full name's length even when truncated; the clamp keeps it inside the
    // buffer without its terminator, e.g. 300 becomes 255.
    QSqlField field(wideText(name, std::min<int>(nameLength, int(std::size(name)) - 1)),
                    odbcType(type, unsignedFlag == SQL_FALSE));
    field.setSqlType(type);
    // A driver's 0 for size or scale is recorded as -1, unknown.
    field.setLength(size == 0 ? -1 : int(size));
    field.setPrecision(scale == 0 ? -1 : int(scale));
    // SQL_NULLABLE_UNKNOWN leaves the field's required state unset.
    if (nullable == SQL_NO_NULLS)
        field.setRequired(true);
    else if (nullable == SQL_NULLABLE)
        field.setRequired(false);
    SQLWCHAR table[256] = {};
    SQLSMALLINT tableBytes = 0;
    // Only SQL_SUCCESS is accepted, so a truncated name (SQL_SUCCESS_WITH_INFO) leaves no table
    // name. tableBytes counts bytes, e.g. 20 bytes give 10 characters.
    if (SQLColAttributeW(statement, column, SQL_DESC_BASE_TABLE_NAME, table, SQLSMALLINT(sizeof table),
                         &tableBytes, nullptr) == SQL_SUCCESS)
        field.setTableName(
            wideText(table, std::min<int>(tableBytes / int(sizeof(SQLWCHAR)), int(std::size(table)) - 1)));
    return field;
}

} // namespace

OdbcStatement DescribeOdbcStatement(DbConnection &connection, const QString &sql)
{
    OdbcStatement out;
    SQLHDBC session = odbcHandle(connection);
    SQLHSTMT raw = nullptr;
    if (!session || !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, session, &raw)))
        return out;
    const StatementHandle statement(raw);
    static_assert(sizeof(SQLWCHAR) == sizeof(QChar));
    // The text is copied because SQLPrepareW takes a non-const buffer.
    std::u16string text(reinterpret_cast<const char16_t *>(sql.utf16()), size_t(sql.size()));
    SQLSMALLINT columns = 0;
    if (!SQL_SUCCEEDED(
            SQLPrepareW(raw, reinterpret_cast<SQLWCHAR *>(text.data()), SQLINTEGER(text.size()))) ||
        !SQL_SUCCEEDED(SQLNumResultCols(raw, &columns)))
        return out;
    // columns is kept even when a column later fails to be described, leaving record empty.
    out.columns = columns;
    if (columns <= 0)
        return out;
    QSqlRecord record;
    for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(columns); ++c) {
        const std::optional<QSqlField> field = describedColumn(raw, c);
        // One undescribed column drops the whole record.
        if (!field)
            return out;
        record.append(*field);
    }
    out.record = std::move(record);
    return out;
}

bool OdbcTransactions(DbConnection &connection)
{
    const QSqlDatabase db = connection.database();
    // A non-null handle means driver() is non-null, so it can be dereferenced here.
    return odbcHandle(connection) && db.driver()->hasFeature(QSqlDriver::Transactions);
}

} // namespace vantix::database
