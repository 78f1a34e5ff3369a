#include "database/card_database.h"
#include "database/cards/record_operations.h"
#include "database/connection/transaction_scope.h"
#include "database/tables/import_taken.h"
#include "database/tables/table_lists.h"
#include "tests/database/card_db_fixture.h"

#include <QRandomGenerator>
#include <QSqlQuery>

using namespace vantix;
using namespace vantix::database;

namespace {

class ImportTakenTest : public test::CardDbTest
{
protected:
    QList<qint64> places(const ImportTakenFile &file)
    {
        QSet<qint64> found;
        EXPECT_TRUE(ImportTakenPlaces(*c, file, &found)) << LastDbError().toStdString();
        QList<qint64> sorted(found.begin(), found.end());
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }
    // Records the places in one transaction, committed or not.
    void take(const ImportTakenFile &file, const QList<qint64> &at, bool commit = true)
    {
        TransactionScope tx(*c);
        ASSERT_TRUE(tx.ok());
        TakenRecorder recorder(*c, file);
        for (const qint64 place : at) {
            EXPECT_EQ(recorder.record(place, 100 + place), TakenRecorder::Outcome::Recorded)
                << LastDbError().toStdString();
        }
        if (commit) {
            EXPECT_TRUE(tx.commit());
        }
    }

    const ImportTakenFile apps{QStringLiteral("apps.txt"), 120, QString(64, QLatin1Char('a')),
                               QStringLiteral("text\t;\t\t0"), QString(32, QLatin1Char('f'))};
};

// The table comes with a new database and is made where one lacks it; no
// table list shows it.
TEST_P(ImportTakenTest, TheTableIsMadeWhereMissingAndNoTableListShowsIt)
{
    EXPECT_FALSE(GetTableNames(*c).contains(QLatin1String(kImportTakenTable), Qt::CaseInsensitive));
    take(apps, {0});
    test::Exec(*c, QStringLiteral("DROP TABLE \"PermitImportTaken\""));
    c->refreshCatalogue();
    QString why;
    ASSERT_TRUE(EnsureImportTakenTable(*c, &why)) << why.toStdString();
    ASSERT_TRUE(EnsureImportTakenTable(*c, &why)) << why.toStdString();
    EXPECT_TRUE(places(apps).isEmpty());
    take(apps, {3});
    EXPECT_EQ(places(apps), QList<qint64>{3});
    EXPECT_FALSE(GetTableNames(*c).contains(QLatin1String(kImportTakenTable), Qt::CaseInsensitive));
}

// Places are recorded with the transaction they are taken in, read back
// for the same name, bytes and reading only, and a place taken twice is
// told as taken before, recording nothing.
TEST_P(ImportTakenTest, PlacesAreKeptWithTheirTransactionAndReadForTheSameBytesOnly)
{
    take(apps, {0, 2});
    take(apps, {5}, false);
    EXPECT_EQ(places(apps), (QList<qint64>{0, 2}));

    ImportTakenFile otherBytes = apps;
    otherBytes.stamp = QString(64, QLatin1Char('b'));
    ImportTakenFile otherReading = apps;
    otherReading.readAs = QStringLiteral("xml");
    ImportTakenFile otherName = apps;
    otherName.name = QStringLiteral("more.txt");
    for (const ImportTakenFile &other : {otherBytes, otherReading, otherName})
        EXPECT_TRUE(places(other).isEmpty()) << other.name.toStdString() << other.stamp.toStdString();

    {
        TransactionScope tx(*c);
        TakenRecorder recorder(*c, apps);
        EXPECT_EQ(recorder.record(2, 7), TakenRecorder::Outcome::RecordedBefore);
        EXPECT_EQ(recorder.record(3, 8), TakenRecorder::Outcome::Recorded);
        EXPECT_TRUE(tx.commit());
    }
    EXPECT_EQ(places(apps), (QList<qint64>{0, 2, 3}));
    EXPECT_EQ(test::CountRows(*c, "SELECT 1 FROM \"PermitImportTaken\" WHERE \"Place\" = 2 AND \"CardID\" = 102"), 1);

    // Every file with rows is named, by its exact name; the rows of one
    // go, those of another name (of any case) stay.
    ImportTakenFile upper = apps;
    upper.name = QStringLiteral("APPS.txt");
    take(upper, {2});
    QList<ImportTakenFile> files;
    ASSERT_TRUE(ImportTakenFiles(*c, apps.folder, &files));
    QStringList names;
    for (const ImportTakenFile &file : files)
        names << file.name;
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("APPS.txt"), QStringLiteral("apps.txt")}));
    EXPECT_EQ(places(upper), QList<qint64>{2});
    EXPECT_TRUE(ForgetImportTaken(*c, apps));
    EXPECT_TRUE(places(apps).isEmpty());
    EXPECT_EQ(places(upper), QList<qint64>{2});
}

// Each row names the folder whose run took it: a folder's files are listed
// and forgotten by that folder alone, never another folder's rows of the
// same bytes nor those that name none. A table made before folders were
// named gets the column with its rows kept, naming none; on PostgreSQL
// only from its owner, another login recording without it meanwhile.
TEST_P(ImportTakenTest, RowsNameTheirFolderAndATableMadeEarlierGetsTheColumnWithItsRows)
{
    const bool sqlite = GetParam() == test::Engine::Sqlite;
    const QString text = sqlite ? QStringLiteral("NVARCHAR(%1) COLLATE BINARY") : QStringLiteral("VARCHAR(%1)");
    test::Exec(*c, QStringLiteral("DROP TABLE \"PermitImportTaken\""));
    test::Exec(*c, QStringLiteral("CREATE TABLE \"PermitImportTaken\" (\"FileName\" %1 NOT NULL, \"FileSize\" BIGINT "
                                  "NOT NULL, \"Stamp\" %2 NOT NULL, \"ReadAs\" %1 NOT NULL, \"Place\" INTEGER NOT "
                                  "NULL, \"CardID\" INTEGER)")
                       .arg(text.arg(255), text.arg(64)));
    test::Exec(*c, QStringLiteral("CREATE UNIQUE INDEX \"PermitImportTaken_Key\" ON \"PermitImportTaken\" (\"Place\", "
                                  "\"FileName\", \"Stamp\", \"ReadAs\", \"FileSize\")"));
    test::Exec(*c, QStringLiteral("INSERT INTO \"PermitImportTaken\" VALUES (?, ?, ?, ?, 7, 107)"),
               {apps.name, apps.size, apps.stamp, apps.readAs});
    c->refreshCatalogue();

    ImportTakenFile otherFolder = apps;
    otherFolder.folder = QString(32, QLatin1Char('b'));
    if (!sqlite) {
        // Another login meets the table first: it records, naming no
        // folder, and leaves the table as it was.
        const QString role =
            QStringLiteral("vx_other_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        const auto admin = db.open();
        test::Exec(*admin, QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'other'").arg(role));
        test::Exec(*admin, QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1")
                               .arg(role));
        {
            CardDatabase other;
            other.databaseName = db.setting;
            other.databaseUserId = role;
            other.databasePassword = QStringLiteral("other");
            ASSERT_TRUE(other.OpenCardDatabase(false)) << messages.lastText().toStdString();
            QString why;
            bool names = true;
            ASSERT_TRUE(EnsureImportTakenTable(*other.connection(), &why, &names)) << why.toStdString();
            EXPECT_FALSE(names);
            TransactionScope tx(*other.connection());
            TakenRecorder recorder(*other.connection(), otherFolder, false);
            EXPECT_EQ(recorder.record(8, 108), TakenRecorder::Outcome::Recorded) << LastDbError().toStdString();
            EXPECT_TRUE(tx.commit());
        }
        test::Exec(*admin, QStringLiteral("DROP OWNED BY %1").arg(role));
        test::Exec(*admin, QStringLiteral("DROP ROLE %1").arg(role));
    }
    QString why;
    bool names = false;
    ASSERT_TRUE(EnsureImportTakenTable(*c, &why, &names)) << why.toStdString();
    EXPECT_TRUE(names);
    ASSERT_TRUE(EnsureImportTakenTable(*c, &why, &names)) << why.toStdString();
    EXPECT_EQ(places(apps), sqlite ? QList<qint64>{7} : (QList<qint64>{7, 8}));
    EXPECT_EQ(test::CountRows(*c, "SELECT 1 FROM \"PermitImportTaken\" WHERE \"Folder\" = ''"), sqlite ? 1 : 2);

    // The same bytes taken in two folders, one place each.
    take(apps, {0});
    take(otherFolder, {1});
    const auto listed = [&](const QString &folder) {
        QList<ImportTakenFile> files;
        EXPECT_TRUE(ImportTakenFiles(*c, folder, &files)) << LastDbError().toStdString();
        QStringList found;
        for (const ImportTakenFile &file : files)
            found << file.name + QLatin1Char(' ') + file.folder;
        return found;
    };
    EXPECT_EQ(listed(apps.folder), QStringList{apps.name + QLatin1Char(' ') + apps.folder});
    EXPECT_EQ(listed(QString()), QStringList());
    EXPECT_TRUE(ForgetImportTaken(*c, apps));
    EXPECT_EQ(places(apps), sqlite ? (QList<qint64>{1, 7}) : (QList<qint64>{1, 7, 8}));

    // A folder's hold file made again with another token: its rows follow.
    const QString renamed(32, QLatin1Char('c'));
    EXPECT_TRUE(MoveImportTakenFolder(*c, otherFolder.folder, renamed));
    EXPECT_EQ(listed(otherFolder.folder), QStringList());
    EXPECT_EQ(listed(renamed), QStringList{apps.name + QLatin1Char(' ') + renamed});
}

// A login that may read and write the cards but not this table is told
// so, naming the table; given the rights, it may.
TEST_P(ImportTakenTest, ALoginWithoutTheRightsToTheTableIsToldSo)
{
    if (GetParam() == test::Engine::Sqlite)
        GTEST_SKIP() << "a SQLite file's rights are those of the file, the cards' as much as the table's";
    const QString role =
        QStringLiteral("vx_taker_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const auto admin = db.open();
    test::Exec(*admin, QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'taker'").arg(role));
    test::Exec(*admin, QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON \"Data\" TO %1").arg(role));
    test::Exec(*admin, QStringLiteral("GRANT SELECT ON \"PermitImportTaken\" TO %1").arg(role));
    const auto rights = [&](bool granted) {
        CardDatabase taker;
        taker.databaseName = db.setting;
        taker.databaseUserId = role;
        taker.databasePassword = QStringLiteral("taker");
        EXPECT_TRUE(taker.OpenCardDatabase(false)) << messages.lastText().toStdString();
        QString why;
        EXPECT_EQ(EnsureImportTakenTable(*taker.connection(), &why), granted);
        EXPECT_EQ(why.contains(QLatin1String(kImportTakenTable)), !granted) << why.toStdString();
    };
    rights(false);
    test::Exec(*admin, QStringLiteral("GRANT INSERT, DELETE ON \"PermitImportTaken\" TO %1").arg(role));
    rights(true);
    test::Exec(*admin, QStringLiteral("DROP OWNED BY %1").arg(role));
    test::Exec(*admin, QStringLiteral("DROP ROLE %1").arg(role));
}

INSTANTIATE_ON_ENGINES(ImportTakenTest);

} // namespace
