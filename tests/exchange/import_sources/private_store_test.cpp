// The private store that holds a source's rows: its rows past its cache in
// a file of the temporary folder that only its owner can read and that
// leaves the folder as soon as it is open, a full folder told by its name,
// and a memory that does not grow with the rows.
#include "database/bulk_changes/row_import.h"
#include "database/connection/db_connection.h"
#include "database/tables/card_schema.h"
#include "exchange/import/import_wizard.h"
#include "exchange/import_sources/import_source.h"
#include "exchange/import_sources/source_table.h"
#include "exchange/import_sources/text_source.h"
#include "foundation/messages/message_sink.h"
#include "tests/common/full_folder.h"
#include "tests/common/temp_dir.h"
#include "tests/common/tmpdir_guard.h"
#include "tests/database/test_databases.h"
#include "tests/exchange/import_sources/stored_table.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSqlQuery>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vantix;
using namespace vantix::exchange;
using vantix::test::ReadStoredTable;
using vantix::test::TempDir;

namespace {

struct OpenFile
{
    QString descriptor; // /proc/self/fd/<n>
    QString target;     // where it leads, " (deleted)" at the end once removed
};

// The files the process has open below the folder.
std::vector<OpenFile> openFilesBelow(const QString &folder)
{
    std::vector<OpenFile> out;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString &name : descriptors.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        const QString link = descriptors.filePath(name);
        char target[4096];
        const ssize_t n = ::readlink(QFile::encodeName(link).constData(), target, sizeof target - 1);
        if (n <= 0)
            continue;
        const QString path = QFile::decodeName(QByteArray(target, int(n)));
        if (path.startsWith(folder + QLatin1Char('/')))
            out.push_back({link, path});
    }
    return out;
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Stores rows of a megabyte each, more than the store's cache holds.
bool storeLargeRows(database::DbConnection &store, const QString &table, QString *error)
{
    SourceTableStore rows(store);
    if (!rows.begin(table, {"Nr", "Text"}, error))
        return false;
    for (int r = 0; r < 40; ++r)
        if (!rows.add({r, QString(1 << 20, QLatin1Char('a' + r % 26))}, error))
            return false;
    return rows.finish(2, error);
}

// Rows that fit the store's cache never reach a file. Past it they wait in
// a file of the temporary folder that is its owner's alone and out of the
// folder as soon as it is open: nothing of it is there while it holds rows,
// after the source closes, or after a crash.
TEST(PrivateStore, ItsFileIsTheOwnersAloneAndOutOfTheFolderOnceOpen)
{
    TempDir dir;
    const QString text = dir.write("Personer.txt", "Nr\tNamn\r\n1\tBo\r\n2\tÅsa\r\n");
    const QString temporary = QDir(dir.filePath("tmp")).absolutePath();
    ASSERT_TRUE(QDir().mkpath(temporary));
    test::TmpdirGuard chosen(temporary);
    ASSERT_EQ(QDir::tempPath(), temporary);

    QString error;
    auto store = OpenPrivateStore(&error);
    ASSERT_TRUE(store) << error.toStdString();
    ASSERT_TRUE(ReadTextSource(text, TextLayoutFromSchema("TabDelimited", "True"), *store, &error))
        << error.toStdString();
    EXPECT_EQ(ReadStoredTable(*store, "Personer.txt").texts(), QStringList({"1|Bo", "2|Åsa"}));
    EXPECT_TRUE(openFilesBelow(temporary).empty());

    ASSERT_TRUE(storeLargeRows(*store, "Stort", &error)) << error.toStdString();
    const auto files = openFilesBelow(temporary);
    ASSERT_FALSE(files.empty());
    for (const OpenFile &file : files) {
        EXPECT_TRUE(file.target.endsWith(QLatin1String(" (deleted)"))) << file.target.toStdString();
        struct stat status = {};
        ASSERT_EQ(::stat(QFile::encodeName(file.descriptor).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        EXPECT_EQ(status.st_nlink, 0u);
    }
    EXPECT_EQ(entriesOf(temporary), QStringList());
    QSqlQuery q(store->database());
    ASSERT_TRUE(q.exec("SELECT \"Nr\", length(\"Text\"), substr(\"Text\", 1, 1) FROM \"Stort\""));
    int rows = 0;
    for (; q.next(); ++rows) {
        EXPECT_EQ(q.value(0).toInt(), rows);
        EXPECT_EQ(q.value(1).toInt(), 1 << 20);
        EXPECT_EQ(q.value(2).toString(), QString(QLatin1Char('a' + rows % 26)));
    }
    EXPECT_EQ(rows, 40);
    q.finish();
    EXPECT_EQ(ReadStoredTable(*store, "Personer.txt").texts(), QStringList({"1|Bo", "2|Åsa"}));

    store.reset();
    EXPECT_TRUE(openFilesBelow(temporary).empty());
    EXPECT_EQ(entriesOf(temporary), QStringList());

    // A temporary folder that is not there is named once the rows need it,
    // as not there (it was told as full or not writable), and nothing is
    // made in the working folder instead.
    const QString missing = dir.filePath("saknas");
    test::TmpdirGuard gone(missing);
    const QStringList working = entriesOf(QDir::currentPath());
    store = OpenPrivateStore(&error);
    ASSERT_TRUE(store) << error.toStdString();
    EXPECT_FALSE(storeLargeRows(*store, "Stort", &error));
    EXPECT_EQ(error,
              QStringLiteral("Kunde inte läsa in data för Stort: den tillfälliga mappen %1 finns inte. "
                             "Ingenting importerades.")
                  .arg(missing));
    EXPECT_EQ(entriesOf(QDir::currentPath()), working);
    EXPECT_EQ(store->database().tables(), QStringList());
}

// A temporary folder with no room for rows past the store's cache: the file
// is refused with a message that names the folder used, the wizard stops,
// and no card is stored.
TEST(PrivateStore, AFullTemporaryFolderIsToldByItsNameAndNothingIsImported)
{
    test::TestDatabase cards(test::Engine::Sqlite);
    ASSERT_TRUE(cards.skipReason().isEmpty()) << cards.skipReason().toStdString();
    const auto target = cards.open();
    QString error;
    ASSERT_TRUE(target && database::EnsureCardSchema(*target, &error)) << error.toStdString();
    TempDir dir;
    // More than the store's cache holds, in values below any bound.
    QByteArray rows = "Nr\tText\r\n";
    for (int r = 1; r <= 45; ++r)
        rows += QByteArray::number(r) + "\t" + QByteArray(800 * 1024, char('a' + r % 26)) + "\r\n";
    const QString text = dir.write("Personer.txt", rows);
    const QString full = QDir(dir.filePath("full")).absolutePath();
    test::FullFolder disk(full);
    if (!disk.problem().isEmpty())
        GTEST_SKIP() << "no full folder: " << disk.problem().toStdString();
    test::TmpdirGuard chosen(full);

    ScriptedMessages messages;
    ImportWizard() = ImportWizardState();
    ImportWizard().settingsText = "Database=" + text +
                                  "\r\nDataType=Text\r\nFieldNamesIncluded=1\r\nDelimiter=Tab\r\n"
                                  "FieldDefinitions=ClientNumber={Nr}\tField1={Text}\r\n";
    EXPECT_FALSE(ImportDataWizard("ClientNumber=Kundnummer\tField1=Namn", {}, false, {}, true));
    EXPECT_FALSE(ImportWizard().sourceQuery);
    EXPECT_TRUE(messages.lastText().contains(QStringLiteral("den tillfälliga mappen %1 är full").arg(full)))
        << messages.lastText().toStdString();
    FreeImportDataWizard();
    QSqlQuery q(target->database());
    ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM \"Data\"") && q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
    EXPECT_EQ(entriesOf(full), QStringList({".filler"}));
}

// Ten times the rows cost about the memory of the first: past the store's
// cache they wait in its file, and are read back through it. Measured as
// SQLite counts what it allocates, which the process's peak would hide
// behind what earlier tests freed.
TEST(PrivateStore, ItsMemoryDoesNotGrowWithItsRows)
{
    auto storeAndRead = [](int rows) {
        sqlite3_memory_highwater(1);
        const qint64 before = sqlite3_memory_used();
        QString error;
        const auto store = OpenPrivateStore(&error);
        EXPECT_TRUE(store) << error.toStdString();
        if (!store)
            return qint64(-1);
        SourceTableStore table(*store);
        EXPECT_TRUE(table.begin("Blad", {"A", "B", "C", "D"}, &error)) << error.toStdString();
        const QString filler(490, QLatin1Char('x'));
        for (int r = 0; r < rows; ++r) {
            const QString number = QString::number(r);
            if (!table.add({number + filler, filler + number, number + filler, filler + number}, &error)) {
                ADD_FAILURE() << error.toStdString();
                return qint64(-1);
            }
        }
        EXPECT_TRUE(table.finish(4, &error)) << error.toStdString();
        QSqlQuery q(store->database());
        q.setForwardOnly(true);
        EXPECT_TRUE(q.exec("SELECT \"A\", \"D\" FROM \"Blad\""));
        int read = 0;
        while (q.next())
            read += q.value(0).toString().startsWith(QString::number(read)) ? 1 : 0;
        EXPECT_EQ(read, rows);
        return (sqlite3_memory_highwater(0) - before) / (1024 * 1024);
    };
    const qint64 few = storeAndRead(5000);
    const qint64 many = storeAndRead(50000);
    std::printf("SQLite's peak: %lld MiB for 5,000 rows of 2 KB, %lld MiB for 50,000\n", few, many);
    EXPECT_GE(few, 5);
    EXPECT_LT(many, few + 48);
}

} // namespace
