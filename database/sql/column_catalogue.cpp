#include "database/sql/column_catalogue.h"

#include "database/sql/field_types.h"
#include "database/card_list/search_index.h"
#include "database/tables/import_taken.h"
#include "database/sql/sql_dialect.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace vantix::database {

const ColumnInfo *TableInfo::column(const QString &n) const
{
    // The returned pointer points into columns and stays valid only while that vector is
    // unchanged.
    for (const ColumnInfo &c : columns)
        if (c.name.compare(n, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

QStringList TableInfo::columnNames() const
{
    QStringList names;
    for (const ColumnInfo &c : columns)
        names << c.name;
    return names;
}

const TableInfo *ColumnCatalogue::table(const QString &name) const
{
    for (const TableInfo &t : m_tables)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

const ColumnInfo *ColumnCatalogue::column(const QString &tableName, const QString &columnName) const
{
    const TableInfo *t = table(tableName);
    return t ? t->column(columnName) : nullptr;
}

QStringList ColumnCatalogue::tableNames(bool withViews) const
{
    // Views are left out unless withViews is set; names come in the order they were read.
    QStringList names;
    for (const TableInfo &t : m_tables)
        if (withViews || !t.isView)
            names << t.name;
    return names;
}

namespace {

ColumnInfo makeColumn(const QString &name, const QString &declared, int size)
{
    ColumnInfo c;
    c.name = name;
    c.declaredType = declared;
    // ClassifyDeclaredType turns the declared text and size into the stored code and size; the
    // declared text itself is kept as given.
    const DeclaredType t = ClassifyDeclaredType(declared, size);
    c.fieldType = t.code;
    c.size = t.size;
    return c;
}

// False with the reason in *error when any part of the schema could not be
// read (another connection may hold the file's lock).
bool failed(const QSqlQuery &q, QString *error)
{
    if (error)
        *error = q.lastError().text();
    return false;
}

// Tables stay in sqlite_schema rowid order. Names starting with sqlite_ and the side table go into
// system instead of tables.
bool readSqlite(const QSqlDatabase &db, std::vector<TableInfo> &tables, QStringList &system, QString *error)
{
    const QString sideTable = QString::fromLatin1(kSqliteColumnTypesTable);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral(
            "SELECT name, type FROM sqlite_schema WHERE type IN ('table','view') ORDER BY rowid")))
        return failed(q, error);
    while (q.next()) {
        const QString name = q.value(0).toString();
        if (name.startsWith(QLatin1String("sqlite_")) || name == sideTable) {
            system << name;
            continue;
        }
        tables.push_back({name, q.value(1).toString() == QLatin1String("view"), {}});
    }
    // next() returning false can mean an error as well as the end, so lastError is checked after
    // the loop.
    if (q.lastError().isValid())
        return failed(q, error);
    for (TableInfo &t : tables) {
        QSqlQuery info(db);
        info.setForwardOnly(true);
        QString quoted = t.name;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        if (!info.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(quoted)))
            return failed(info, error);
        while (info.next()) {
            ColumnInfo c = makeColumn(info.value(1).toString(), info.value(2).toString(), 0);
            // In table_info, column 5 is the primary-key position; a first key column declared
            // exactly INTEGER stands for SQLite's rowid, which fills itself in, so it is marked
            // auto-increment.
            if (info.value(5).toInt() == 1 &&
                c.declaredType.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0) {
                c.autoIncrement = true;
                c.fieldType = FtAutoInc;
            }
            t.columns.push_back(c);
        }
    }
    // Without the side table the types declared in SQL stand.
    if (!system.contains(sideTable))
        return true;
    QSqlQuery sizes(db);
    sizes.setForwardOnly(true);
    if (!sizes.exec(QStringLiteral("SELECT table_name, column_name, declared_type FROM %1").arg(sideTable)))
        return failed(sizes, error);
    while (sizes.next()) {
        for (TableInfo &t : tables) {
            if (t.name.compare(sizes.value(0).toString(), Qt::CaseInsensitive) != 0)
                continue;
            for (ColumnInfo &c : t.columns) {
                // A side-table entry replaces declared type, code and size of the matching column,
                // compared ignoring case; auto-increment columns keep FtAutoInc.
                if (c.name.compare(sizes.value(1).toString(), Qt::CaseInsensitive) == 0 && !c.autoIncrement) {
                    const ColumnInfo declared = makeColumn(c.name, sizes.value(2).toString(), 0);
                    c.declaredType = declared.declaredType;
                    c.fieldType = declared.fieldType;
                    c.size = declared.size;
                }
            }
        }
    }
    if (sizes.lastError().isValid())
        return failed(sizes, error);
    return true;
}

bool readPostgreSql(const QSqlDatabase &db, std::vector<TableInfo> &tables, QString *error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Only the current schema is read, and table names are matched case-sensitively below, exactly
    // as information_schema returns them.
    if (!q.exec(QStringLiteral("SELECT table_name, table_type FROM information_schema.tables "
                               "WHERE table_schema = current_schema() ORDER BY table_name")))
        return failed(q, error);
    while (q.next())
        tables.push_back({q.value(0).toString(), q.value(1).toString() == QLatin1String("VIEW"), {}});
    QSqlQuery c(db);
    c.setForwardOnly(true);
    if (!c.exec(QStringLiteral(
            "SELECT table_name, column_name, data_type, character_maximum_length, is_identity, "
            "column_default FROM information_schema.columns "
            "WHERE table_schema = current_schema() ORDER BY table_name, ordinal_position")))
        return failed(c, error);
    while (c.next()) {
        for (TableInfo &t : tables) {
            if (t.name != c.value(0).toString())
                continue;
            QString declared = c.value(2).toString();
            const int size = c.value(3).toInt();
            // A positive character length is appended and passed as size, so character varying
            // with 40 becomes character varying(40).
            if (size > 0)
                declared += QStringLiteral("(%1)").arg(size);
            ColumnInfo col = makeColumn(c.value(1).toString(), declared, size);
            // An identity column, or one whose default calls nextval as a serial column's does,
            // counts as auto-increment.
            if (c.value(4).toString() == QLatin1String("YES") ||
                c.value(5).toString().startsWith(QLatin1String("nextval("))) {
                col.autoIncrement = true;
                col.fieldType = FtAutoInc;
            }
            t.columns.push_back(col);
        }
    }
    return true;
}

int codeForMeta(const QSqlField &f)
{
    switch (f.metaType().id()) {
    case QMetaType::QString:
        // Strings with a length of 1 to 7999 become wide strings; a length of 0, a negative length
        // or 8000 and above makes a memo.
        return f.length() > 0 && f.length() < 8000 ? FtWideString : FtMemo;
    case QMetaType::Short:
    case QMetaType::UShort:
        return FtSmallint;
    case QMetaType::Int:
    case QMetaType::UInt:
        return f.isAutoValue() ? FtAutoInc : FtInteger;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return FtLargeInt;
    case QMetaType::Bool:
        return FtBoolean;
    case QMetaType::Double:
    case QMetaType::Float:
        return FtFloat;
    case QMetaType::QDate:
        return FtDate;
    case QMetaType::QTime:
        return FtTime;
    case QMetaType::QDateTime:
        return FtDateTime;
    case QMetaType::QByteArray:
        return FtBlob;
    default:
        return FtUnknown;
    }
}

// Has no error path: the driver lists tables and views, each column's code comes from codeForMeta,
// and the declared type is the English name of that code, not the database's own text.
void readGeneric(const QSqlDatabase &db, std::vector<TableInfo> &tables, QStringList &system)
{
    for (const QString &name : db.tables(QSql::Tables))
        tables.push_back({name, false, {}});
    for (const QString &name : db.tables(QSql::Views))
        tables.push_back({name, true, {}});
    system = db.tables(QSql::SystemTables);
    for (TableInfo &t : tables) {
        const QSqlRecord record = db.record(t.name);
        for (int i = 0; i < record.count(); ++i) {
            const QSqlField f = record.field(i);
            ColumnInfo c;
            c.name = f.name();
            c.fieldType = codeForMeta(f);
            // A size is kept only for wide strings; every other code stores 0.
            c.size = c.fieldType == FtWideString ? int(f.length()) : 0;
            c.autoIncrement = c.fieldType == FtAutoInc;
            c.declaredType = FieldTypeNameEng(c.fieldType);
            t.columns.push_back(c);
        }
    }
}

} // namespace

// Returns nullopt, with the reason in *error when given, if the SQLite or PostgreSQL read fails;
// the generic read always yields a catalogue.
std::optional<ColumnCatalogue> ColumnCatalogue::Read(const QSqlDatabase &db, const SqlDialect &dialect,
                                                    QString *error)
{
    ColumnCatalogue catalogue;
    bool ok = true;
    switch (dialect.kind()) {
    case DialectKind::Sqlite:
        ok = readSqlite(db, catalogue.m_tables, catalogue.m_systemTables, error);
        break;
    case DialectKind::PostgreSql:
        ok = readPostgreSql(db, catalogue.m_tables, error);
        break;
    default:
        readGeneric(db, catalogue.m_tables, catalogue.m_systemTables);
        break;
    }
    if (!ok)
        return std::nullopt;
    // The card search's index and the import's record of what it took are
    // the program's own: no table list shows them.
    for (auto it = catalogue.m_tables.begin(); it != catalogue.m_tables.end();) {
        // Erasing uses the iterator erase returns, and the loop advances only when nothing was
        // removed.
        if (IsSearchIndexTable(it->name) || IsImportTakenTable(it->name)) {
            catalogue.m_systemTables << it->name;
            it = catalogue.m_tables.erase(it);
        } else
            ++it;
    }
    // Runs last, on the catalogue already stripped of those tables, and may fill
    // m_searchIndexToMend through the pointer it receives.
    catalogue.m_searchIndexColumns =
        ReadVerifiedSearchIndexColumns(db, dialect, catalogue, &catalogue.m_searchIndexToMend);
    return catalogue;
}

} // namespace vantix::database
