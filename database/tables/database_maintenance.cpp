#include "database/tables/database_maintenance.h"

#include "database/card_database.h"
#include "database/tables/card_schema.h"
#include "database/connection/data_source.h"
#include "database/connection/db_connection.h"
#include "database/windows/status_window.h"
#include "database/tables/table_copy.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/text/property_string.h"

#include <QFile>
#include <QImage>
#include <QSqlError>
#include <QSqlQuery>

namespace vantix::database {

bool CreateEmptyDatabase(const QString &fileName, DbConnection &source)
{
    const auto fail = [&](const QString &why) {
        ShowInfo(TranslateText(QStringLiteral("Failed to create database \"%1\""),
                               QStringLiteral("Misslyckades att skapa databasen \"%1\""))
                     .arg(fileName) +
                 QStringLiteral("\r\n") + why);
        return false;
    };
    if (QFile::exists(fileName) && !QFile::remove(fileName))
        return fail(QStringLiteral("The file cannot be replaced."));
    {
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly))
            return fail(file.errorString());
    }
    const ConnectionSpec details = BuildConnectionSpec(fileName, {}, {});
    if (details.dialect != DialectKind::Sqlite)
        return fail(QStringLiteral("Not an SQLite database name."));
    QString error;
    const auto target = DbConnection::Open(details, &error);
    if (!target || !EnsureCardSchema(*target, &error))
        return fail(error);
    for (const QString &table : SplitItems(CopyableTableNames())) {
        if (!table.isEmpty() && source.tableExists(table) &&
            !AddProjectColumns(table, *target, source, &error))
            return fail(error);
    }
    return true;
}

bool CompactConnection(DbConnection &connection)
{
    const QString sql = connection.dialect().compactSql();
    if (sql.isEmpty() || !connection.isOpen())
        return false;
    QSqlQuery q(connection.database());
    if (!q.exec(sql)) {
        ShowMessageBox(TranslateText(QStringLiteral("Could not compact database %1"),
                                     QStringLiteral("Kunde inte packa databasen %1"))
                               .arg(connection.details().databaseName) +
                           QStringLiteral("\r\n") + q.lastError().text(),
                       MbIconError, MbOk);
        return false;
    }
    return true;
}

bool CompactDatabase(CardDatabase &cardDatabase)
{
    DbConnection *connection = cardDatabase.connection();
    if (!connection || connection->dialect().compactSql().isEmpty())
        return false;
    const QString name = QStringLiteral(" ") + connection->details().databaseName;
    ShowStatusWindow(QString(),
                     TranslateText(QStringLiteral("Closing database"), QStringLiteral("Stänger databas")) +
                         name,
                     QString(), QImage());
    cardDatabase.cardList().clear();
    cardDatabase.personCards().clear();
    // VACUUM takes the exclusive lock itself: no step of its own for it.
    SetStatusText(TranslateText(QStringLiteral("Compressing database"), QStringLiteral("Packar databas")) +
                  name);
    const bool compacted = CompactConnection(*connection);
    SetStatusText(TranslateText(QStringLiteral("Opening database..."), QStringLiteral("Öppnar databas...")));
    CloseStatusWindow();
    return compacted;
}

} // namespace vantix::database
