#include "database/card_database.h"
#include "foundation/language.h"

#include "database/card_schema.h"
#include "database/data_source.h"
#include "database/project_settings.h"
#include "database/query_runner.h"
#include "foundation/message_sink.h"
#include "foundation/property_string.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace vantix::database {

namespace {

void info(const QString &text)
{
    const QString title = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Vantix")
                                                                        : QCoreApplication::applicationName();
    ShowMessage({title, text, MbOk | MbIconInformation});
}

QString couldNotOpen()
{
    return TranslateText(QStringLiteral("Could not open the database"),
                         QStringLiteral("Kunde inte öppna databasen"));
}

// A new database starts with the grid setup a project starts with: the
// default labels, hidden columns and widths (50 pixels where none is given).
void SeedFieldSettings(DbConnection &connection)
{
    CardFields defaults;
    if (const TableInfo *data = connection.catalogue().table(QStringLiteral("Data")))
        for (const QString &column : data->columnNames())
            if (IndexOfPropName(column, defaults.fieldWidths) < 0)
                defaults.fieldWidths = SetPropValue(column, QStringLiteral("50"), defaults.fieldWidths);
    defaults.SaveFieldSettings(connection);
}

} // namespace

CardDatabase::CardDatabase() = default;

CardDatabase::~CardDatabase()
{
    CloseCardDatabase();
}

bool CardDatabase::setProject(const QString &projectFolder, const QString &projectName,
                              const QString &programFolder)
{
    m_projectFolder = projectFolder;
    m_projectName = projectName;
    m_programFolder = programFolder;
    const ProjectDatabaseSettings settings = ReadProjectDatabaseSettings(projectFolder);
    databaseName = settings.name;
    databaseUserId = settings.userId;
    databasePassword = settings.password;
    if (!settings.error.isEmpty()) {
        info(settings.error);
        return false;
    }
    return true;
}

bool CardDatabase::OpenCardDatabase(bool full)
{
    bool result = false;
    CloseCardDatabase();
    m_databaseIsMdb =
        DatabaseFileExtension(databaseName).compare(QLatin1String("mdb"), Qt::CaseInsensitive) == 0;
    m_fields.clearCaches();
    m_logTableExists = false;

    ProjectDatabase location;
    if (m_projectFolder.isEmpty()) {
        location.setting = databaseName;
        const QString ext = DatabaseFileExtension(databaseName).toLower();
        if (GetDatabaseKind(databaseName) == KindFile &&
            (ext == QLatin1String("mdb") || ext == QLatin1String("accdb")))
            location.error = AccessDatabaseMustBeConverted(databaseName);
    } else
        location = LocateProjectDatabase(m_projectFolder, m_projectName, databaseName, m_programFolder);
    m_openedSetting = location.setting;
    if (!location.error.isEmpty()) {
        info(couldNotOpen() + QStringLiteral("\r\n\r\n") + location.error);
        return false;
    }
    const ConnectionSpec spec = BuildConnectionSpec(location.setting, databaseUserId, databasePassword);
    // SQLite would quietly make a new, empty file for a mistyped name: only
    // the project's own default database is ever created here.
    if (spec.type == SourceType::Sqlite && !location.create && !QFileInfo::exists(spec.databaseName)) {
        info(couldNotOpen() + QStringLiteral("\r\n\r\n") +
             TranslateText(QStringLiteral("The database %1 does not exist."),
                           QStringLiteral("Databasen %1 finns inte."))
                 .arg(spec.databaseName));
        return false;
    }
    QString error;
    m_connection = DbConnection::Open(spec, &error);
    if (!m_connection) {
        info(couldNotOpen() + QStringLiteral("\r\n\r\n") + error);
        return false;
    }
    const DialectKind kind = m_connection->dialect().kind();
    // A database without "Data" is new: it gets the whole schema. Tables
    // missing from an existing database are created by the table copy.
    if ((kind == DialectKind::Sqlite || kind == DialectKind::PostgreSql) &&
        !m_connection->tableExists(QStringLiteral("Data"))) {
        if (!EnsureCardSchema(*m_connection, &error)) {
            info(couldNotOpen() + QStringLiteral("\r\n\r\n") + error);
            return false;
        }
        SeedFieldSettings(*m_connection);
    }
    if (full) {
        m_fields.LoadFieldSettings(*m_connection);
        result = RefreshCardList();
    } else {
        const auto data = m_connection->quotedTable(QStringLiteral("Data"));
        std::unique_ptr<QSqlQuery> q;
        result = data &&
                 OpenQuery(*m_connection, {QStringLiteral("SELECT * FROM %1 WHERE 1 = 2").arg(*data), {}, {}},
                           q, true) &&
                 q->record().count() > 1;
    }
    if (!result)
        info(couldNotOpen());
    m_logTableExists = m_connection->isOpen() && m_connection->tableExists(QStringLiteral("log"));
    return result;
}

void CardDatabase::CloseCardDatabase()
{
    // Emptied while their connection still exists, and only once: a model
    // emptied a second time after its connection went would reach the gone
    // driver.
    if (m_modelsFilled) {
        m_cardList.clear();
        m_personCards.clear();
        m_modelsFilled = false;
    }
    m_connection.reset();
}

bool CardDatabase::CreateLogTable()
{
    if (m_logTableExists)
        return true;
    if (!m_connection)
        return false;
    if (!ExecuteSql(*m_connection, {CreateLogTableSql(m_connection->dialect()), {}, {}}, true)) {
        info(TranslateText(QStringLiteral("Failed to create the log table"),
                           QStringLiteral("Misslyckades att skapa log-tabell")) +
             QStringLiteral("\r\n\r\n") + LastQueryError());
        return false;
    }
    m_connection->refreshCatalogue();
    m_logTableExists = true;
    return true;
}

bool CardDatabase::RefreshCardList()
{
    if (!m_connection)
        return false;
    const auto data = m_connection->quotedTable(QStringLiteral("Data"));
    if (!data)
        return false;
    QString sql = QStringLiteral("SELECT * FROM %1").arg(*data);
    const QString sortField = m_fields.GetSortField();
    if (!sortField.isEmpty()) {
        if (const auto column = m_connection->quotedColumn(QStringLiteral("Data"), sortField))
            sql += QStringLiteral(" ORDER BY ") + *column +
                   (m_fields.sortText.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive)
                        ? QStringLiteral(" DESC")
                        : QString());
    }
    m_modelsFilled = true;
    m_cardList.setQuery(sql, m_connection->database());
    return !m_cardList.lastError().isValid();
}

bool CardDatabase::ShowPersonCards(qint64 personId)
{
    if (!m_connection)
        return false;
    const auto data = m_connection->quotedTable(QStringLiteral("Data"));
    const auto person = m_connection->quotedColumn(QStringLiteral("Data"), QStringLiteral("PersonID"));
    if (!data || !person)
        return false;
    QSqlQuery q(m_connection->database());
    q.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(*data, *person));
    q.addBindValue(personId);
    if (!q.exec())
        return false;
    m_modelsFilled = true;
    m_personCards.setQuery(std::move(q));
    return !m_personCards.lastError().isValid();
}

} // namespace vantix::database
