/*
 * Prepares a demo installation over a test database for a benchmark. It fills the database with
 * generated cards, creates a demo program folder, points that folder's Demo project at the
 * database, and sets the program-folder environment variable to the folder. The steps run in that
 * order, and the first failure returns false; generation and folder failures are printed, a
 * settings failure is not.
 */
#include "benchmarks/demo_installation.h"

#include "benchmarks/card_generator.h"
#include "database/card_database.h"
#include "database/projects/project_settings.h"
#include "demo/demo_project.h"
#include "foundation/system/app_folders.h"
#include "tests/common/temp_dir.h"
#include "tests/database/test_databases.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace vantix::bench {

bool MakeDemoInstallationOn(const test::TestDatabase &db, int cards, const test::TempDir &folder,
                            const char *engineName)
{
    {
        // The seeding CardDatabase lives only in this block, so it is destroyed before the program
        // folder and the project settings are made.
        database::CardDatabase seed;
        seed.databaseName = db.setting;
        seed.databaseUserId = db.user;
        seed.databasePassword = db.password;
        QString error;
        CardSetOptions options;
        // As many persons as cards gives one person per card; the layout is the demo's.
        options.persons = cards;
        options.cards = cards;
        options.layout = QLatin1String(demo::kDemoLayout);
        if (!seed.OpenCardDatabase(false) || !GenerateCards(*seed.connection(), options, &error)) {
            std::fprintf(stderr, "%s: generating failed: %s\n", engineName, qPrintable(error));
            return false;
        }
    }
    QString error;
    if (!demo::CreateDemoProgramFolder(folder.path(), &error)) {
        std::fprintf(stderr, "demo: %s\n", qPrintable(error));
        return false;
    }
    const QString projectFolder = QDir(folder.path()).filePath(QStringLiteral("Project/Demo/"));
    // The demo project's own database file is removed, so no demo database file is left in the
    // project folder beside the settings that name the test database.
    QFile::remove(projectFolder + QStringLiteral("db.sqlite"));
    if (!database::WriteProjectDatabaseSettings(projectFolder, QStringLiteral("Demo"), folder.path(), db.setting,
                                                db.user, db.password))
        return false;
    // Set only once every step has succeeded.
    qputenv(kProgramFolderEnv, folder.path().toLocal8Bit());
    return true;
}

} // namespace vantix::bench
