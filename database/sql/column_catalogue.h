#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QSqlDatabase;

// The tables and columns of one connection with their declared types and
// sizes. Every table or column name the program puts into SQL is looked up
// here first, ignoring case, and used in its stored spelling.
namespace vantix::database {

class SqlDialect;

struct ColumnInfo
{
    QString name;
    QString declaredType; // as declared, e.g. "NVARCHAR(50)"
    int fieldType = 0;    // FieldTypeCode
    int size = 0;         // declared text size; 0 for other types and long text
    bool autoIncrement = false;
    bool readOnly() const { return autoIncrement; }
};

struct TableInfo
{
    QString name;
    bool isView = false;
    std::vector<ColumnInfo> columns;
    const ColumnInfo *column(const QString &name) const;
    QStringList columnNames() const;
};

class ColumnCatalogue
{
public:
    // Reads the catalogue of an open connection; nullopt with the reason in
    // *error when the schema could not be read whole.
    static std::optional<ColumnCatalogue> Read(const QSqlDatabase &db, const SqlDialect &dialect,
                                               QString *error = nullptr);
    void addTable(TableInfo table) { m_tables.push_back(std::move(table)); }

    const TableInfo *table(const QString &name) const;
    const ColumnInfo *column(const QString &table, const QString &column) const;
    QStringList tableNames(bool withViews = true) const;
    const QStringList &systemTables() const { return m_systemTables; }
    // The columns of "Data" the card search's index covers; empty when
    // there is no index fit to use (search_index.h).
    const QStringList &searchIndexColumns() const { return m_searchIndexColumns; }
    // The index was made before its functions named their schema, and this
    // login may mend it.
    bool searchIndexToMend() const { return m_searchIndexToMend; }

private:
    std::vector<TableInfo> m_tables;
    QStringList m_systemTables;
    QStringList m_searchIndexColumns;
    bool m_searchIndexToMend = false;
};

// SQLite keeps no sizes of text columns; the program's declared sizes are
// kept in this table of the database (created on first resize).
inline constexpr const char *kSqliteColumnTypesTable = "vantix_column_types";

} // namespace vantix::database
