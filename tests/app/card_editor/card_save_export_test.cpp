// The automatic picture export after a card's save: a file that cannot be
// written is told once after the save, naming it and the cause; the card
// and its photo stay saved, and an earlier export of the name is kept.
#include "app/card_editor/card_form.h"
#include "app/card_editor/card_form_store.h"
#include "database/card_database.h"
#include "database/cards/record_operations.h"
#include "database/images/image_export.h"
#include "foundation/format_settings.h"
#include "foundation/messages/message_sink.h"
#include "tests/common/full_folder.h"
#include "tests/common/temp_dir.h"
#include "tests/database/test_databases.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <optional>

using namespace vantix;
using namespace vantix::app;

namespace {

// name labels the test instance and its printout; cause is the text expected at the end of the
// warning.
struct ExportFolderCase
{
    const char *name;
    bool full; // a full disk, else a folder that is not there
    const char *cause;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const ExportFolderCase &c, std::ostream *os)
{
    *os << c.name;
}

class AutomaticExportAfterSave : public testing::TestWithParam<ExportFolderCase>
{
protected:
    void SetUp() override
    {
        card.databaseName = db.setting;
        ASSERT_TRUE(card.OpenCardDatabase(false)) << messages.lastText().toStdString();
    }
    // ImageExport holds global export settings, so they are cleared to keep them out of later
    // tests.
    void TearDown() override { database::ImageExport = {}; }

    test::TempDir dir;
    test::TestDatabase db{test::Engine::Sqlite};
    ScriptedMessages messages;
    // Swedish formatting and a fixed date-time for the test's scope.
    ScopedFormat format{FormatSettings::Swedish(), QDateTime(QDate(2025, 3, 7), QTime(10, 0))};
    database::CardDatabase card;
};

TEST_P(AutomaticExportAfterSave, AFileThatCannotBeWrittenIsToldOnceAndTheSaveStands)
{
    const ExportFolderCase c = GetParam();
    const QString folder = dir.filePath(QStringLiteral("export"));
    const QByteArray earlier("an earlier export");
    std::optional<test::FullFolder> disk;
    // The full case makes a 1m folder, writes an earlier export while 512 KiB are free, then
    // leaves no room, so the new export cannot be written. The test is skipped if the full folder
    // cannot be set up.
    if (c.full) {
        disk.emplace(folder, "1m");
        if (!disk->problem().isEmpty())
            GTEST_SKIP() << disk->problem().toStdString();
        ASSERT_TRUE(disk->leaveRoom(512 * 1024));
        QFile file(QDir(folder).filePath(QStringLiteral("Anna Berg.jpg")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(earlier) == earlier.size() && file.flush());
        file.close();
        ASSERT_TRUE(disk->leaveRoom(0));
    }
    // In the missing case this folder is never created.
    database::ImageExport.exportImageDirectory = folder + QLatin1Char('/');
    database::ImageExport.exportPhotoAuto = true;

    QImage photo(120, 160, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    CardSaveOptions options;
    options.photo = &photo;
    database::RowBuffer row(*card.connection());
    ASSERT_TRUE(row.openEmpty());
    CardForm f;
    f.statusIndex = 1;
    f.layout = QStringLiteral("Kort");
    f.permitInputs = {{QStringLiteral("Field1"), QStringLiteral("Anna")},
                      {QStringLiteral("Field2"), QStringLiteral("Berg")}};
    // Messages shown so far; the save must show none itself and return the warning in
    // afterSaveWarnings instead.
    const std::size_t shown = messages.shown().size();
    const CardSaveResult r = SaveCardForm(f, row, options);

    ASSERT_EQ(r.outcome, CardSaveResult::Saved) << r.message.toStdString();
    // A separate connection confirms the photo was committed despite the failed export.
    const auto check = db.open();
    EXPECT_EQ(test::CountRows(*check, "SELECT 1 FROM \"Images\" WHERE \"PersonID\" = ? AND \"Photo\" IS NOT NULL",
                              {r.personId}),
              1);
    EXPECT_EQ(messages.shown().size(), shown) << "told before the save ended";
    EXPECT_TRUE(r.afterSaveMessages.isEmpty()) << r.afterSaveMessages.join("|").toStdString();
    ASSERT_EQ(r.afterSaveWarnings.size(), 1) << r.afterSaveWarnings.join("|").toStdString();
    // The file name comes from Field1 and Field2, and the folder is given with native separators.
    EXPECT_EQ(r.afterSaveWarnings[0], QStringLiteral("Bilden kunde inte exporteras.\r\nFilen Anna Berg.jpg kunde "
                                                     "inte skrivas: mappen \"%1\" %2.")
                                          .arg(QDir::toNativeSeparators(folder), QString::fromUtf8(c.cause)));
    if (c.full) {
        QFile file(QDir(folder).filePath(QStringLiteral("Anna Berg.jpg")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), earlier);
        // Counts every file, hidden ones included: the earlier export must remain with exactly one
        // other file.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2) << "a file was left beside it";
    } else {
        // The export must not create the missing folder.
        EXPECT_FALSE(QDir(folder).exists());
    }
}

// The name generator gives the instances the suffixes Full and Missing.
INSTANTIATE_TEST_SUITE_P(FullOrMissing, AutomaticExportAfterSave,
                         testing::Values(ExportFolderCase{"Full", true, "är full"},
                                         ExportFolderCase{"Missing", false, "finns inte"}),
                         [](const testing::TestParamInfo<ExportFolderCase> &info) { return info.param.name; });

} // namespace
