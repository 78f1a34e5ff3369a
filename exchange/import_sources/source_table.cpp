#include "exchange/import_sources/source_table.h"

#include "database/connection/db_connection.h"
#include "foundation/language/language.h"

#include <QSqlError>
#include <QSqlQuery>

namespace vantix::exchange {

using database::DbConnection;

QStringList UniqueColumnNames(const QStringList &names)
{
    QStringList out;
    for (int i = 0; i < names.size(); ++i) {
        QString name = names[i].trimmed();
        if (name.isEmpty() || out.contains(name, Qt::CaseInsensitive))
            name = QStringLiteral("F%1").arg(i + 1);
        // F3 may itself be a name the file uses.
        while (out.contains(name, Qt::CaseInsensitive))
            name += QLatin1Char('_');
        out << name;
    }
    return out;
}

std::unique_ptr<DbConnection> OpenMemoryDatabase(QString *error)
{
    database::ConnectionSpec wanted;
    wanted.kind = database::KindFile;
    wanted.type = database::SourceType::Sqlite;
    wanted.driver = QStringLiteral("QSQLITE");
    wanted.dialect = database::DialectKind::Sqlite;
    wanted.databaseName = QStringLiteral(":memory:");
    return DbConnection::Open(wanted, error);
}

bool StoreSourceTable(DbConnection &memory, const SourceTable &table, QString *error)
{
    const auto &d = memory.dialect();
    const QString name = d.quoteIdentifier(table.name);
    QStringList columns;
    QStringList marks;
    for (const QString &column : table.columns) {
        columns << d.quoteIdentifier(column);
        marks << QStringLiteral("?");
    }
    QSqlDatabase db = memory.database();
    QSqlQuery q(db);
    auto fail = [&](const QSqlError &e) {
        if (error)
            *error = TranslateText(QStringLiteral("Could not read the data of %1: %2"),
                                   QStringLiteral("Kunde inte läsa in data för %1: %2"))
                         .arg(table.name, e.text());
        db.rollback();
        return false;
    };
    if (columns.isEmpty()) {
        if (error)
            *error = TranslateText(QStringLiteral("%1 holds no columns."), QStringLiteral("%1 saknar kolumner."))
                         .arg(table.name);
        return false;
    }
    if (!db.transaction())
        return fail(db.lastError());
    // Untyped columns keep every value as the source gave it.
    if (!q.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(name)) ||
        !q.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(name, columns.join(QStringLiteral(", ")))))
        return fail(q.lastError());
    if (!q.prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(name, marks.join(QStringLiteral(", ")))))
        return fail(q.lastError());
    for (const QVariantList &row : table.rows) {
        for (int i = 0; i < table.columns.size(); ++i)
            q.bindValue(i, i < row.size() ? row[i] : QVariant());
        if (!q.exec())
            return fail(q.lastError());
    }
    if (!db.commit())
        return fail(db.lastError());
    memory.refreshCatalogue();
    return true;
}

} // namespace vantix::exchange
