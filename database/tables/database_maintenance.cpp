#include "database/tables/database_maintenance.h"

#include "database/card_database.h"
#include "database/tables/card_schema.h"
#include "database/connection/data_source.h"
#include "database/connection/db_connection.h"
#include "database/windows/status_window.h"
#include "database/tables/table_copy.h"
#include "foundation/files/whole_file.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/text/property_string.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace vantix::database {

namespace {

// One file however it is reached (another spelling, a symbolic or a hard
// link): the same device and inode.
bool IsSameFile(const QString &a, const QString &b)
{
    struct stat first{};
    struct stat second{};
    if (a.isEmpty() || b.isEmpty() || ::stat(QFile::encodeName(a).constData(), &first) != 0 ||
        ::stat(QFile::encodeName(b).constData(), &second) != 0)
        return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace

bool CreateEmptyDatabase(const QString &fileName, DbConnection &source)
{
    const auto fail = [&](const QString &why) {
        ShowMessageBox(TranslateText(QStringLiteral("Failed to create database \"%1\""),
                                     QStringLiteral("Misslyckades att skapa databasen \"%1\""))
                               .arg(fileName) +
                           QStringLiteral("\r\n") + why,
                       MbIconInformation, MbOk); // the box that tells a failed copy
        return false;
    };
    // Refused before the connection is described: describing a text file's
    // name would write a Schema.ini beside it.
    const bool sqliteName =
        GetDatabaseKind(fileName) == KindFile &&
        DatabaseFileExtension(fileName).compare(QLatin1String("sqlite"), Qt::CaseInsensitive) == 0;
    ConnectionSpec details = sqliteName ? BuildConnectionSpec(fileName, {}, {}) : ConnectionSpec();
    if (!sqliteName || details.dialect != DialectKind::Sqlite)
        return fail(TranslateText(QStringLiteral("Not an SQLite database name."),
                                  QStringLiteral("Namnet är inte namnet på en SQLite-databas (*.sqlite).")));
    // Nothing locks the open database file here: replacing it would empty
    // the cards of everyone working in it.
    if (source.details().type == SourceType::Sqlite && IsSameFile(fileName, source.details().databaseName))
        return fail(TranslateText(QStringLiteral("The file is the open card database and cannot be replaced."),
                                  QStringLiteral("Filen är den öppna kortdatabasen och kan inte ersättas.")));
    // Built under a name of its own beside the target, which it replaces
    // only once whole: a failure leaves an existing file as it was.
    const QFileInfo target(fileName);
    QTemporaryFile building(target.dir().filePath(QStringLiteral(".%1-XXXXXX.sqlite").arg(target.completeBaseName())));
    if (!building.open()) {
        const int cause = errno;
        return fail(FileWriteProblem(fileName, cause != 0 ? cause : EIO));
    }
    building.close();
    details.databaseName = building.fileName();
    details.dataSource = building.fileName();
    QString error;
    {
        const auto created = DbConnection::Open(details, &error);
        if (!created)
            return fail(error);
        // A full disk is the target's, told in the program's words; the
        // file being built under its own name is nothing to the user.
        QSqlError failed;
        const auto failedStep = [&] {
            return fail(created->dialect().isFullError(failed.nativeErrorCode()) ? FileWriteProblem(fileName, ENOSPC)
                                                                                 : error);
        };
        if (!EnsureCardSchema(*created, &error, &failed))
            return failedStep();
        for (const QString &table : SplitItems(CopyableTableNames())) {
            if (!table.isEmpty() && source.tableExists(table) &&
                !AddProjectColumns(table, *created, source, &error, nullptr, &failed))
                return failedStep();
        }
    }
    const QFileDevice::Permissions permissions =
        target.exists() ? target.permissions()
                        : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                              QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    building.setPermissions(permissions);
    std::error_code renamed;
    std::filesystem::rename(QFile::encodeName(building.fileName()).toStdString(),
                            QFile::encodeName(target.absoluteFilePath()).toStdString(), renamed);
    if (renamed)
        return fail(FileWriteProblem(fileName, renamed.value()));
    building.setAutoRemove(false);
    return true;
}

namespace {

// Runs the compaction; false with what to tell in *failure (empty when
// there was nothing to run).
bool RunCompaction(DbConnection &connection, QString *failure)
{
    const QString sql = connection.dialect().compactSql();
    if (sql.isEmpty() || !connection.isOpen())
        return false;
    QSqlQuery q(connection.database());
    if (!q.exec(sql)) {
        *failure = TranslateText(QStringLiteral("Could not compact database %1."),
                                 QStringLiteral("Kunde inte packa databasen %1."))
                       .arg(connection.details().databaseName) +
                   QStringLiteral("\r\n\r\n") + DbFailureReason(connection, q.lastError(), q.lastError().text());
        return false;
    }
    return true;
}

} // namespace

bool CompactConnection(DbConnection &connection)
{
    QString failure;
    const bool compacted = RunCompaction(connection, &failure);
    if (!failure.isEmpty())
        ShowMessageBox(failure, MbIconWarning, MbOk);
    return compacted;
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
    // The compaction holds the event loop: the window is on the screen first.
    WaitUntilStatusWindowShows();
    // The lists hold no statement open (each read runs to its end), so they
    // stay as they are: a compaction refused (another workstation's lock)
    // leaves the window showing what it showed. VACUUM takes the exclusive
    // lock itself: no step of its own for it.
    SetStatusText(TranslateText(QStringLiteral("Compressing database"), QStringLiteral("Packar databas")) +
                  name);
    QString failure;
    const bool compacted = RunCompaction(*connection, &failure);
    SetStatusText(TranslateText(QStringLiteral("Opening database..."), QStringLiteral("Öppnar databas...")));
    // Closed first, so that nothing of it is left drawn behind the warning.
    CloseStatusWindow();
    if (!failure.isEmpty())
        ShowMessageBox(failure, MbIconWarning, MbOk);
    return compacted;
}

} // namespace vantix::database
