/*
 * Copies the card tables of one connection into a target that has the card schema but no card
 * rows. ConvertAccessDatabase checks that the source is an Access file and opens it. When the
 * target is a SQLite file that does not exist, it creates an empty one, then opens the target for
 * cards and hands both connections to ConvertCardDatabase. That function makes two passes over
 * CopyableTableNames, skipping tables the source lacks. The first pass refuses a target that
 * already holds rows; the second adds the source's columns and copies each table, adding up the
 * counts in the report.
 */
#include "database/tables/access_conversion.h"

#include "database/tables/card_schema.h"
#include "database/connection/data_source.h"
#include "database/connection/db_connection.h"
#include "database/sql/query_runner.h"
#include "database/tables/table_copy.h"
#include "foundation/language/language.h"
#include "foundation/text/property_string.h"

#include <QFile>

namespace vantix::database {

ConversionReport ConvertCardDatabase(DbConnection &source, DbConnection &target)
{
    ConversionReport report;
    if (!EnsureCardSchema(target, &report.error))
        return report;
    // Every table is checked before the first copy, so a refusal happens before any row reaches
    // the target.
    for (const QString &table : SplitItems(CopyableTableNames())) {
        if (table.isEmpty() || !source.tableExists(table))
            continue;
        if (CountTableRows(target, {}, table) > 0) {
            report.error = TranslateText(QStringLiteral("Table %1 in the target database already holds rows."),
                                         QStringLiteral("Tabellen %1 i måldatabasen innehåller redan rader."))
                               .arg(table);
            return report;
        }
    }
    for (const QString &table : SplitItems(CopyableTableNames())) {
        if (table.isEmpty() || !source.tableExists(table))
            continue;
        if (!AddProjectColumns(table, target, source, &report.error))
            return report;
        const TableCopyResult copy = CopyTableData(table, target, source, true, ExistingRows::Cancel);
        if (!copy.ok) {
            report.error = copy.error;
            return report;
        }
        report.tables << table;
        report.rows += copy.copied;
        report.skipped += copy.skipped;
        report.messages << copy.skippedRows;
        // A cancel still reports ok, listing the tables and rows copied up to that point.
        if (copy.cancelled) {
            report.messages << TranslateText(QStringLiteral("Cancelled in table %1."),
                                             QStringLiteral("Avbrutet i tabellen %1."))
                                   .arg(table);
            report.ok = true;
            return report;
        }
    }
    report.ok = true;
    return report;
}

ConversionReport ConvertAccessDatabase(const QString &accessFile, const QString &targetSetting,
                                       const QString &user, const QString &password)
{
    ConversionReport report;
    QString error;
    const ConnectionSpec sourceSpec = BuildConnectionSpec(accessFile, {}, {});
    if (sourceSpec.type != SourceType::AccessFile) {
        report.error = TranslateText(QStringLiteral("%1 is not an Access database."),
                                     QStringLiteral("%1 är ingen Access-databas."))
                           .arg(accessFile);
        return report;
    }
    const auto source = DbConnection::Open(sourceSpec, &error);
    if (!source) {
        report.error = error;
        return report;
    }
    ConnectionSpec targetSpec = BuildConnectionSpec(targetSetting, user, password);
    // The empty file is created first, and the spec is built again once the file exists.
    if (targetSpec.dialect == DialectKind::Sqlite && !QFile::exists(targetSetting)) {
        QFile file(targetSetting);
        if (!file.open(QIODevice::WriteOnly)) {
            report.error = file.errorString();
            return report;
        }
        file.close();
        targetSpec = BuildConnectionSpec(targetSetting, user, password);
    }
    // The converted database becomes the project's card database: one
    // whose lists could not sort is refused before any row is copied.
    const auto target = DbConnection::OpenForCards(targetSpec, &error);
    if (!target) {
        report.error = error;
        return report;
    }
    return ConvertCardDatabase(*source, *target);
}

} // namespace vantix::database
