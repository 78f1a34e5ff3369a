#include "database/tables/import_taken.h"

#include "database/cards/record_operations.h"
#include "database/connection/db_connection.h"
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

} // namespace

bool IsImportTakenTable(const QString &name)
{
    return name.compare(QLatin1String(kImportTakenTable), Qt::CaseInsensitive) == 0;
}

QStringList ImportTakenTableSql(const SqlDialect &d)
{
    return {QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (\r\n%2 %3 NOT NULL,\r\n%4 %5 NOT NULL,\r\n%6 %7 NOT NULL,\r\n"
                           "%8 %9 NOT NULL,\r\n%10 %11 NOT NULL,\r\n%12 %11\r\n)")
                .arg(table(d), quoted(d, "FileName"), d.textType(255), quoted(d, "FileSize"), d.bigIntType(),
                     quoted(d, "Stamp"), d.textType(64), quoted(d, "ReadAs"), d.textType(255))
                .arg(quoted(d, "Place"), d.integerType(), quoted(d, "CardID")),
            // One row per place of one file's bytes: a second run that
            // takes the same application finds it taken. The place comes
            // first: an insert's search compares numbers, not texts.
            QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                .arg(d.quoteIdentifier(QLatin1String(kImportTakenTable) + QStringLiteral("_Key")), table(d),
                     keyColumns(d))};
}

bool EnsureImportTakenTable(DbConnection &connection, QString *why)
{
    const SqlDialect &d = connection.dialect();
    QSqlDatabase db = connection.database();
    const auto fail = [why](const QSqlError &error) {
        if (why)
            *why = TranslateText(QStringLiteral("the table %1, in which the import records what it took, could not "
                                                "be made or written (%2)"),
                                 QStringLiteral("tabellen %1, där importen antecknar vad den tagit, kunde inte "
                                                "skapas eller skrivas (%2)"))
                       .arg(QLatin1String(kImportTakenTable), error.text());
        return false;
    };
    if (!hasTable(connection)) {
        for (const QString &statement : ImportTakenTableSql(d)) {
            QSqlQuery make(db);
            if (!make.exec(statement))
                return fail(make.lastError());
        }
        connection.refreshCatalogue();
    }
    const QString check = d.tableWritableSql();
    if (check.isEmpty())
        return true;
    QSqlQuery may(db);
    may.setForwardOnly(true);
    if (!may.prepare(check))
        return fail(may.lastError());
    for (qsizetype i = check.count(QLatin1Char('?')); i > 0; --i)
        may.addBindValue(table(d));
    if (!may.exec() || !may.next())
        return fail(may.lastError());
    if (!may.value(0).toBool())
        return fail(QSqlError(TranslateText(QStringLiteral("this login may not read, add and remove its rows"),
                                            QStringLiteral("inloggningen får inte läsa, lägga till och ta bort "
                                                           "dess rader"))));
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
    return ExecRecorded(connection, QStringLiteral("DELETE FROM %1 WHERE %2").arg(table(d), fileCondition(d)),
                        fileValues(file));
}

bool ForgetOtherImportTaken(DbConnection &connection, const ImportTakenFile &file)
{
    const SqlDialect &d = connection.dialect();
    const QString others = QStringLiteral("%1 = ? AND NOT (%2)").arg(quoted(d, "FileName"), fileCondition(d));
    QVariantList values = fileValues(file);
    values.prepend(file.name);
    QSqlQuery any(connection.database());
    any.setForwardOnly(true);
    const QString find = QStringLiteral("SELECT %1%2 FROM %3 WHERE %4")
                             .arg(d.limitPrefix(1), quoted(d, "Place"), table(d), others) +
                         d.limitSuffix(1);
    bool ok = any.prepare(find);
    if (ok) {
        for (const QVariant &value : values)
            any.addBindValue(value);
        ok = any.exec();
    }
    if (!ok) {
        SetLastDbError(any.lastError(), find);
        return false;
    }
    if (!any.next())
        return true;
    any.finish();
    return ExecRecorded(connection, QStringLiteral("DELETE FROM %1 WHERE %2").arg(table(d), others), values);
}

TakenRecorder::TakenRecorder(DbConnection &connection, const ImportTakenFile &file)
    : m_connection(connection)
    , m_file(file)
    , m_insert(connection.database())
{
    const SqlDialect &d = connection.dialect();
    // A place taken already inserts nothing: the run that took it first
    // (another workstation's) stored the application.
    m_sql = QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7) VALUES (?, ?, ?, ?, ?, ?)")
                .arg(table(d), quoted(d, "FileName"), quoted(d, "FileSize"), quoted(d, "Stamp"), quoted(d, "ReadAs"),
                     quoted(d, "Place"), quoted(d, "CardID")) +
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
    if (!m_insert.exec()) {
        SetLastDbError(m_insert.lastError(), m_sql);
        return Outcome::Failed;
    }
    return m_insert.numRowsAffected() == 1 ? Outcome::Recorded : Outcome::RecordedBefore;
}

} // namespace vantix::database
