// "Exportera bilder" of every listed card into a folder whose disk fills
// halfway: the export stops at the first file that cannot be whole and
// says so once, naming the folder, the cause and the records whose files
// are whole; no file is left empty or cut, and an earlier export's file of
// a name not rewritten whole is as it was. A record whose own file name
// cannot be made is passed over, counted and named at the end.
#include "app/card_list/card_list_panel.h"
#include "app/commands/picture_command_group.h"
#include "database/images/image_export.h"
#include "database/images/person_images.h"
#include "tests/app/demo_window_fixture.h"
#include "tests/common/full_folder.h"
#include "tests/database/test_databases.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>

#include <map>

namespace vantix::app {
namespace {

// A JPEG of noise, so that it does not shrink to nothing.
QByteArray NoiseJpeg(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, random.generate() | 0xff000000u);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

class ImageExportOnFullDisk : public test::DemoWindowTest
{
protected:
    ~ImageExportOnFullDisk() override { database::ImageExport = {}; }

    // Every file of the folder by name, the filler aside.
    std::map<QString, QByteArray> files() const
    {
        std::map<QString, QByteArray> found;
        const QDir folder(dir.filePath("export"));
        for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden)) {
            if (name == QLatin1String(".filler"))
                continue;
            QFile file(folder.filePath(name));
            file.open(QIODevice::ReadOnly);
            found[name] = file.readAll();
        }
        return found;
    }
    int exportAll()
    {
        messages.answer(IdYes);
        return window->pictureCommands().miExportImagesAllClick();
    }
};

TEST_F(ImageExportOnFullDisk, StopsAtTheFirstFileNotWholeAndCountsOnlyRecordsWhoseFilesAreWhole)
{
    ASSERT_TRUE(startWindow()) << messages.lastText().toStdString();
    const QString folder = dir.filePath("export");
    test::FullFolder disk(folder, "4m");
    if (!disk.problem().isEmpty())
        GTEST_SKIP() << disk.problem().toStdString();
    database::ImageExport.exportImageDirectory = folder + "/";
    database::ImageExport.photoExportNameFormat = "{CardID}";
    database::ImageExport.signatureExportNameFormat = "{CardID} s";
    database::ImageExport.exportImageResolution = 0;

    // Every person's pictures, then an export of them all.
    database::DbConnection &db = *window->cards().connection();
    test::Exec(db, "DELETE FROM \"Images\"");
    const auto &list = window->cards().cardList();
    const int records = list.rowCount();
    ASSERT_GT(records, 4);
    std::map<qint64, std::pair<QByteArray, QByteArray>> earlier;
    for (int row = 0; row < records; ++row) {
        const qint64 person = list.record(row).value("PersonID").toLongLong();
        if (earlier.count(person))
            continue;
        earlier[person] = {NoiseJpeg(40, 50, quint32(person)), NoiseJpeg(40, 10, quint32(person + 1000))};
        test::Exec(db, "INSERT INTO \"Images\" (\"PersonID\", \"Photo\", \"Signature\") VALUES (?, ?, ?)",
                   {person, earlier[person].first, earlier[person].second});
    }
    ASSERT_TRUE(disk.leaveRoom(2 * 1024 * 1024));
    ASSERT_EQ(exportAll(), records);
    const std::map<QString, QByteArray> before = files();
    ASSERT_EQ(int(before.size()), 2 * records);

    // Larger pictures now, and room for about half of them.
    std::map<qint64, std::pair<QByteArray, QByteArray>> now;
    qint64 total = 0;
    for (const auto &[person, pictures] : earlier) {
        now[person] = {NoiseJpeg(160, 200, quint32(person + 2000)), NoiseJpeg(160, 40, quint32(person + 3000))};
        test::Exec(db, "UPDATE \"Images\" SET \"Photo\" = ?, \"Signature\" = ? WHERE \"PersonID\" = ?",
                   {now[person].first, now[person].second, person});
    }
    for (int row = 0; row < records; ++row) {
        const auto &pictures = now[list.record(row).value("PersonID").toLongLong()];
        total += pictures.first.size() + pictures.second.size();
    }
    ASSERT_TRUE(disk.leaveRoom(total / 2));
    const std::size_t shown = messages.shown().size() + 1; // after the question
    const int exported = exportAll();

    int whole = 0;
    const std::map<QString, QByteArray> after = files();
    EXPECT_EQ(after.size(), before.size()) << "a file was left beside the export's";
    for (int row = 0; row < records; ++row) {
        const QSqlRecord record = list.record(row);
        const QString card = record.value("CardID").toString();
        const auto &pictures = now[record.value("PersonID").toLongLong()];
        const QString photo = card + ".jpg";
        const QString signature = card + " s.jpg";
        SCOPED_TRACE(card.toStdString());
        ASSERT_TRUE(after.count(photo) && after.count(signature));
        // Each file whole: the new picture, or the earlier export's unchanged.
        EXPECT_TRUE(after.at(photo) == pictures.first || after.at(photo) == before.at(photo));
        EXPECT_TRUE(after.at(signature) == pictures.second || after.at(signature) == before.at(signature));
        whole += after.at(photo) == pictures.first && after.at(signature) == pictures.second ? 1 : 0;
    }
    EXPECT_GT(whole, 0);
    EXPECT_LT(whole, records);
    EXPECT_EQ(exported, whole);
    ASSERT_EQ(messages.shown().size(), shown + 1) << "told more than once";
    const QString told = messages.shown().back().text;
    EXPECT_TRUE(told.startsWith(QStringLiteral("Bildexporten avbröts.\r\nFilen "))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("kunde inte skrivas: mappen \"%1\" är full.")
                                  .arg(QDir::toNativeSeparators(folder))))
        << told.toStdString();
    EXPECT_TRUE(told.endsWith(QStringLiteral("%1 poster har exporterats till %2.").arg(whole).arg(folder + "/")))
        << told.toStdString();
}

// One card's name longer than the folder takes: that record is skipped and
// named once at the end, every other record is written.
TEST_F(ImageExportOnFullDisk, ARecordWhoseFileNameIsTooLongIsSkippedAndNamedTheOthersWritten)
{
    ASSERT_TRUE(startWindow()) << messages.lastText().toStdString();
    const QString folder = dir.filePath("export");
    QDir().mkpath(folder);
    database::ImageExport.exportImageDirectory = folder + "/";
    database::ImageExport.photoExportNameFormat = "{CardID} {Field1}";
    database::ImageExport.signatureExportNameFormat.clear();
    database::ImageExport.exportImageResolution = 0;
    database::DbConnection &db = *window->cards().connection();
    test::Exec(db, "DELETE FROM \"Images\"");
    auto &list = window->cards().cardList();
    const int records = list.rowCount();
    ASSERT_GT(records, 2);
    const qint64 longCard = list.record(1).value("CardID").toLongLong();
    const QString longName = QString(300, QLatin1Char('x'));
    test::Exec(db, "UPDATE \"Data\" SET \"Field1\" = ? WHERE \"CardID\" = ?", {longName, longCard});
    window->cardList().RequeryKeepingPosition();
    ASSERT_EQ(list.rowCount(), records);
    std::map<qint64, QByteArray> photos;
    for (int row = 0; row < records; ++row) {
        const qint64 person = list.record(row).value("PersonID").toLongLong();
        if (photos.count(person))
            continue;
        photos[person] = NoiseJpeg(40, 50, quint32(person));
        test::Exec(db, "INSERT INTO \"Images\" (\"PersonID\", \"Photo\") VALUES (?, ?)", {person, photos[person]});
    }
    const std::size_t shown = messages.shown().size() + 1; // after the question
    EXPECT_EQ(exportAll(), records - 1);

    const std::map<QString, QByteArray> after = files();
    EXPECT_EQ(int(after.size()), records - 1) << "a file was left beside the export's";
    for (int row = 0; row < records; ++row) {
        const QSqlRecord record = list.record(row);
        if (record.value("CardID").toLongLong() == longCard)
            continue;
        const QString name = database::ExportImageFilePath(database::PhotoImage, record);
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(after.count(QFileInfo(name).fileName()));
        EXPECT_EQ(after.at(QFileInfo(name).fileName()), photos[record.value("PersonID").toLongLong()]);
    }
    ASSERT_EQ(messages.shown().size(), shown + 1) << "told more than once";
    const QString told = messages.shown().back().text;
    const QString skipped = QStringLiteral("%1 %2.jpg").arg(longCard).arg(longName);
    EXPECT_TRUE(told.startsWith(QStringLiteral("%1 poster har exporterats till %2.").arg(records - 1).arg(folder + "/")))
        << told.toStdString();
    EXPECT_TRUE(told.endsWith(
        QStringLiteral("1 filer hoppades över: deras filnamn kan inte skapas i mappen:\r\n") + skipped))
        << told.toStdString();
    EXPECT_EQ(told.count(skipped), 1);
}

} // namespace
} // namespace vantix::app
