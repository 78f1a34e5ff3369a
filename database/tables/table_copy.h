#pragma once

#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// Copying the card tables from one database to another (SQLite to
// PostgreSQL and back): the standard tables come from the schema scripts
// of the target's engine, the project's own columns are added to them, and
// every column and key is copied.
namespace vantix::database {

class DbConnection;

// The tables that can be created and copied (TAB list).
QString CopyableTableNames();

// Tables of the source among the copyable ones that the target lacks.
QStringList MissingTables(DbConnection &source, DbConnection &target);

// Columns of the source table that the target table lacks, each as the
// target engine's statement; the statements are run unless script is given,
// which then receives them. The engine's error of a statement that failed
// in *failed.
bool AddProjectColumns(const QString &table, DbConnection &target, DbConnection &source, QString *error,
                       QStringList *script = nullptr, QSqlError *failed = nullptr);

// Creates one copyable table on the target from the target's schema script
// and adds the source's own columns. With script, collects the statements
// instead of running them.
bool CreateTableFromSource(const QString &table, DbConnection &target, DbConnection &source, QString *error,
                           QStringList *script = nullptr);

// What to do when the target table already holds rows.
enum class ExistingRows { Ask, Clear, Append, Cancel };

struct TableCopyResult
{
    bool ok = false; // copying was allowed and ran to its end (or was cancelled)
    int copied = 0;
    int skipped = 0;         // rows the target refused (e.g. a duplicate unique key)
    QStringList skippedRows; // "column=value: error" of the first column of each
    bool cancelled = false;
    QString error;
};

// Copies every row of one table. With keepCounters the counter column keeps
// its values (and the target's counter is moved past them); without, the
// target numbers the rows. One transaction, one savepoint per row; when it
// cannot begin nothing is copied and the error says why.
TableCopyResult CopyTableData(const QString &table, DbConnection &target, DbConnection &source,
                              bool keepCounters, ExistingRows existing = ExistingRows::Ask);

// The choice the create-tables dialog returns.
struct CreateTablesChoice
{
    QString tickedTables; // TAB list
    bool direct = true;
    bool keepCounters = true;
    bool includeData = true;
};
using CreateTablesChooser = std::function<bool(CreateTablesChoice &choice, const QString &allTables)>;
// Asks for the file a script is written to; empty for cancel.
using ScriptFileChooser = std::function<QString(const QString &suggestedPath)>;

// The dialog chooser and the save dialog used when none is given.
bool ChooseTablesWithDialog(CreateTablesChoice &choice, const QString &allTables);
QString ChooseScriptFileWithDialog(const QString &suggestedPath);

// Creates on the target the copyable tables it lacks, after asking which
// and how; true after creating directly, false after a script or a cancel.
bool CreateMissingTablesOn(DbConnection &source, DbConnection &target,
                           const CreateTablesChooser &chooser = ChooseTablesWithDialog,
                           const ScriptFileChooser &scriptFile = ChooseScriptFileWithDialog);
// The same for a database named like a project's database setting.
bool CreateMissingTables(DbConnection &source, const QString &databaseSetting, const QString &user,
                         const QString &password, const CreateTablesChooser &chooser = ChooseTablesWithDialog,
                         const ScriptFileChooser &scriptFile = ChooseScriptFileWithDialog);

// A value read from one engine as the target engine binds it for a column
// of the given field type.
QVariant ConvertForColumn(const QVariant &value, int fieldType, DbConnection &target);

} // namespace vantix::database
