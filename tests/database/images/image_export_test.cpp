/*
 * Tests the card image export from several sides. It checks the value-format strings applied to
 * imported values, the expansion of {Field:format} tokens against a record row, scaling pictures
 * to a width, and building file names inside the export folder. It covers interactive and
 * automatic single exports, and the batched ImageExportRun, which writes stored photos and
 * signatures, skips names it cannot make and clears a killed run's leftovers. The ExportFiles
 * fixture swaps the global ImageExport settings for defaults aimed at a temporary "out" folder and
 * restores them afterwards. The last test checks that AdjustPersonImage takes its width from
 * whatever PrintEngineServices is installed and opens the adjuster that MakeImageAdjuster builds.
 */
#include "database/tables/card_schema.h"
#include "database/images/image_export.h"
#include "database/print_engine_services.h"
#include "tests/database/test_databases.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlField>
#include <QSqlRecord>

#include <ctime>
#include <future>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utime.h>

using namespace vantix;
using namespace vantix::database;
using vantix::test::Engine;
using vantix::test::Exec;
using vantix::test::TestDatabase;

namespace {

// One table row: a format string, the value it is applied to and the exact string
// ApplyImportValueFormat must return.
struct ImageFormatCase
{
    const char *format;
    const char *value;
    const char *expected;
};

// gtest finds this overload by name, so a failing row is printed as its format and value instead
// of the struct's raw bytes.
void PrintTo(const ImageFormatCase &c, std::ostream *os)
{
    *os << '"' << c.format << "\" on \"" << c.value << '"';
}

class ImportValueFormat : public testing::TestWithParam<ImageFormatCase>
{
};

TEST_P(ImportValueFormat, FormatsTheValue)
{
    const ImageFormatCase &c = GetParam();
    // The streamed text repeats the row in the failure message, next to gtest's own parameter
    // name.
    EXPECT_EQ(ApplyImportValueFormat(c.format, c.value), QString::fromUtf8(c.expected))
        << c.format << " on " << c.value;
}

// Read from the rows: "2,3" takes three characters from position 2 counted from 1 (ABCDEFG gives
// BCD), and a start of 0 takes them from the right (EFG). A lone width cuts the value to its first
// characters or pads it on the left, with zeros for digits ("000123") and spaces otherwise ("
// AB"). "&a,aa" after the substring part replaces each a with aa ("aba" gives "aabaa"). Empty,
// non-numeric and some negative formats leave the value as it is.
INSTANTIATE_TEST_SUITE_P(
    Formats, ImportValueFormat,
    testing::Values(ImageFormatCase{"2,3", "ABCDEFG", "BCD"}, ImageFormatCase{"0,3", "ABCDEFG", "EFG"},
                    ImageFormatCase{"0,5", "123", "00123"}, ImageFormatCase{"1,0&-,", "2024-05-01", "20240501"},
                    ImageFormatCase{"4", "ABCDEFG", "ABCD"}, ImageFormatCase{"6", "123", "000123"},
                    ImageFormatCase{"6", "AB", "    AB"}, ImageFormatCase{"-4", "ABCDEFG", ""},
                    ImageFormatCase{"0,0", "ABC", "ABC"}, ImageFormatCase{"-2,2", "ABC", "ABC"},
                    ImageFormatCase{"-1,3", "ABCDEFG", "ABC"}, ImageFormatCase{"1,0&a,aa", "aba", "aabaa"},
                    ImageFormatCase{"x,1", "ABC", "ABC"}, ImageFormatCase{"12", "99999999999", "99999999999"},
                    ImageFormatCase{"", "ABC", "ABC"}, ImageFormatCase{"abc", "ABC", "ABC"}));

// Builds a detached QSqlRecord that stands in for a query row, pairing names and values by index,
// so values needs at least as many entries as names.
QSqlRecord row(const QStringList &names, const QStringList &values)
{
    QSqlRecord r;
    for (int i = 0; i < names.size(); ++i) {
        // Every field is typed QString, so the code under test sees the text it would read from a
        // text column.
        QSqlField f(names[i], QMetaType(QMetaType::QString));
        f.setValue(values[i]);
        r.append(f);
    }
    return r;
}

TEST(ImageExport, ExpandsRecordTokens)
{
    const QSqlRecord r = row({"Field1", "Field2"}, {"ABCDEF   ", "{x}"});
    // The part after the colon is a value format applied to the field, here the first three
    // characters.
    EXPECT_EQ(ExpandRecordFieldTokens("{Field1:1,3}", r), "ABC");
    // Column names match regardless of case and surrounding spaces, and the trailing spaces of
    // "ABCDEF   " are dropped. A value that itself looks like a token ("{x}") is not expanded a
    // second time.
    EXPECT_EQ(ExpandRecordFieldTokens("{ field1 }-{Field2}", r), "ABCDEF-{x}");
    // Everything between the braces is read as the name "Field1]-3", which matches no column, so
    // the whole result is empty.
    EXPECT_EQ(ExpandRecordFieldTokens("{Field1]-3}", r), "");
    // A column the row lacks reads as empty instead of failing the export.
    EXPECT_EQ(ExpandRecordFieldTokens("a{Gone}b{:3}c{open", r), "abc{open");
}

TEST(ImageExport, ShrinksToTheWidthAndNeverEnlarges)
{
    QImage big(600, 800, QImage::Format_ARGB32);
    big.fill(Qt::transparent);
    // The aspect ratio is kept: 600×800 shrunk to width 354 gives height 800·354/600 = 472.
    ASSERT_TRUE(ShrinkGraphicToWidth(big, 300, 30));
    EXPECT_EQ(big.size(), QSize(354, 472));
    EXPECT_EQ(big.pixelColor(10, 10), QColor(Qt::white)); // transparency lands on white
    QImage small(200, 100, QImage::Format_RGB32);
    small.fill(Qt::red);
    // A picture already narrower than the target is left at 200×100, and the call still reports
    // success.
    ASSERT_TRUE(ScaleGraphicToWidth(small, 300, 30));
    EXPECT_EQ(small.size(), QSize(200, 100));
    QImage none;
    // A null image cannot be scaled, so the call returns false.
    EXPECT_FALSE(ShrinkGraphicToWidth(none, 300, 30));
}

// Each test gets default settings pointed at its own folder, and TearDown puts the process-wide
// ImageExport back, so a setting changed in one test cannot leak into the next.
class ExportFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        saved = ImageExport;
        ImageExport = {};
        // The trailing slash matters, because the expected paths are built as "/out/<name>.jpg".
        ImageExport.exportImageDirectory = dir.path() + "/out/";
        // The folder is made before any export writes into it or any test lists it.
        QDir(dir.path()).mkpath("out");
    }
    void TearDown() override { ImageExport = saved; }
    ImageExportSettings saved;
    vantix::test::TempDir dir;
};

TEST_F(ExportFiles, NamesFromCardDataStayInsideTheFolder)
{
    // Parent references and both kinds of separator are fed in as Field1, so the default name
    // format has to turn them into one plain file name.
    for (const QString &hostile :
         {QString("../../etc/passwd"), QString("a/b"), QString("..\\x"), QString("..")}) {
        const QString path = ExportImageFilePath(PhotoImage, row({"Field1", "Field2"}, {hostile, "z"}));
        ASSERT_FALSE(path.isEmpty());
        // Comparing the absolute directory of the result with out proves that no separator or ".."
        // moved the file elsewhere.
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(dir.path() + "/out").absoluteFilePath())
            << path.toStdString();
        EXPECT_TRUE(path.endsWith(".jpg"));
    }
    // Names that trim to nothing give an empty path instead of a bare ".jpg".
    EXPECT_EQ(ExportImageFilePath(PhotoImage, row({"Field1", "Field2"}, {" ", ""})), "");
    // The default formats join Field1 and Field2 with a space, and a signature gets " s" before
    // the extension.
    EXPECT_TRUE(ExportImageFilePath(SignatureImage, row({"Field1", "Field2"}, {"A", "B"}))
                    .endsWith("/out/A B s.jpg"));
}

TEST_F(ExportFiles, ExportAsksForTheFileAndKeepsANewFolder)
{
    QImage image(600, 800, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ImageExport.exportImageResolution = 300;
    QString suggested;
    QString stored;
    const QString chosen = dir.path() + "/elsewhere.jpg";
    // The first callback receives the suggested path and returns the path actually written. The
    // second callback receives the chosen file's folder, ending in a slash.
    EXPECT_TRUE(ExportImageToFile(
        image, PhotoImage, row({"Field1", "Field2"}, {"Anna", "Berg"}),
        [&](const QString &s) {
            suggested = s;
            return chosen;
        },
        [&](const QString &folder) { stored = folder; }));
    EXPECT_TRUE(suggested.endsWith("/out/Anna Berg.jpg"));
    QImage written(chosen);
    // At resolution 300 the 600×800 picture is written at 354×472, the same size
    // ShrinkGraphicToWidth produced above.
    EXPECT_EQ(written.size(), QSize(354, 472));
    EXPECT_EQ(stored, dir.path() + "/");
    // An empty answer from the chooser writes nothing, and the call returns false.
    EXPECT_FALSE(
        ExportImageToFile(image, PhotoImage, QSqlRecord(), [](const QString &) { return QString(); }));
}

TEST_F(ExportFiles, AutomaticExportNamesThePicturesAfterTheSavedCard)
{
    TestDatabase db(Engine::Sqlite);
    auto c = db.open();
    QString error;
    ASSERT_TRUE(EnsureCardSchema(*c, &error));
    // Two rows share PersonID 7. The expected "Anna Berg.jpg" shows that the row inserted last
    // names the files.
    Exec(*c, "INSERT INTO \"Data\" (\"PersonID\", \"Field1\", \"Field2\") VALUES (7, 'Old', 'Card')");
    Exec(*c, "INSERT INTO \"Data\" (\"PersonID\", \"Field1\", \"Field2\") VALUES (7, 'Anna', 'Berg')");
    QImage photo(100, 50, QImage::Format_RGB32);
    photo.fill(Qt::green);
    // The default settings switch automatic export off, so nothing is written and the call returns
    // false.
    EXPECT_FALSE(AutoExportPersonImages(&photo, nullptr, {}, c.get(), 7)); // nothing switched on
    ImageExport.exportPhotoAuto = true;
    EXPECT_TRUE(AutoExportPersonImages(&photo, nullptr, {}, c.get(), 7));
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/out/Anna Berg.jpg"));
    // PersonID 99 has no card row, so no name can be built and nothing is written.
    EXPECT_FALSE(AutoExportPersonImages(&photo, nullptr, {}, c.get(), 99)); // no such person
    ImageExport.photoExportNameFormat = "{Gone}";
    EXPECT_FALSE(AutoExportPersonImages(&photo, nullptr, {}, c.get(), 7)); // empty name: nothing written
}

TEST_F(ExportFiles, StoredPicturesAreWrittenOnlyForAPersonWithAPhoto)
{
    TestDatabase db(Engine::Sqlite);
    auto c = db.open();
    QString error;
    ASSERT_TRUE(EnsureCardSchema(*c, &error));
    QImage photo(600, 300, QImage::Format_RGB32);
    photo.fill(Qt::yellow);
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "JPG");
    }
    // Person 1 has both pictures stored. Person 2 has only a signature.
    Exec(*c, "INSERT INTO \"Images\" (\"PersonID\", \"Photo\", \"Signature\") VALUES (1, ?, ?)",
         {jpeg, jpeg});
    Exec(*c, "INSERT INTO \"Images\" (\"PersonID\", \"Signature\") VALUES (2, ?)", {jpeg});
    const QSqlRecord card = row({"Field1", "Field2"}, {"P", "One"});
    // Each call runs a fresh ImageExportRun for one person, requires add and finish to succeed,
    // and returns how many records were written.
    const auto exportOne = [&](qint64 person, int resolution) {
        ImageExportRun run(*c, resolution);
        EXPECT_TRUE(run.add(person, card));
        EXPECT_TRUE(run.finish()) << run.failure().toStdString();
        return run.exported();
    };
    // Person 2 has no photo, so even the stored signature is left out and the count is 0.
    EXPECT_EQ(exportOne(2, 0), 0);
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/out/P One s.jpg"));
    EXPECT_EQ(exportOne(1, 0), 1);
    QFile same(dir.path() + "/out/P One.jpg");
    ASSERT_TRUE(same.open(QIODevice::ReadOnly));
    // At resolution 0 the stored bytes are copied as they are, with no re-encoding.
    EXPECT_EQ(same.readAll(), jpeg); // byte for byte at resolution 0
    EXPECT_EQ(exportOne(1, 150), 1);
    // At resolution 150 the stored 600-wide picture is decoded and written 177 pixels wide.
    EXPECT_EQ(QImage(dir.path() + "/out/P One s.jpg").width(), 177);
}

// A record counts by what of it was put in place: a photo renamed into
// place counts its record though the signature's name cannot be made,
// which is named among the files skipped.
TEST_F(ExportFiles, ARecordCountsByItsFilesPutInPlaceEach)
{
    TestDatabase db(Engine::Sqlite);
    auto c = db.open();
    QString error;
    ASSERT_TRUE(EnsureCardSchema(*c, &error));
    const QByteArray photo("photo bytes");
    const QByteArray signature("signature bytes");
    // Each person's number is appended to its bytes, so every written file can be traced back to
    // its source.
    for (int person : {1, 2, 3})
        Exec(*c, "INSERT INTO \"Images\" (\"PersonID\", \"Photo\", \"Signature\") VALUES (?, ?, ?)",
             {person, photo + QByteArray::number(person), signature + QByteArray::number(person)});
    // The photo is named by Field1 alone and the signature by both fields, so a single record can
    // have one name that can be made and one that cannot.
    ImageExport.photoExportNameFormat = "{Field1}";
    ImageExport.signatureExportNameFormat = "{Field1} {Field2}";
    // Three hundred characters, which the folder cannot take as a file name.
    const QString tooLong(300, QLatin1Char('n'));
    ImageExportRun run(*c, 0);
    ASSERT_TRUE(run.add(1, row({"Field1", "Field2"}, {"A", "s"})));
    ASSERT_TRUE(run.add(2, row({"Field1", "Field2"}, {"B", tooLong})));
    ASSERT_TRUE(run.add(3, row({"Field1", "Field2"}, {tooLong, "s"})));
    ASSERT_TRUE(run.finish()) << run.failure().toStdString();
    // Record 1 writes both of its files and record 2 only B.jpg. Record 3 writes nothing, which
    // leaves 2 records counted.
    EXPECT_EQ(run.exported(), 2);
    // Skipped names are listed in the order their records were added.
    EXPECT_EQ(run.skipped(), (QStringList{"B " + tooLong + ".jpg", tooLong + ".jpg"}));
    // A counted heading comes first, then each skipped name on its own CRLF line.
    EXPECT_EQ(run.skippedText(), "2 filer hoppades över: deras filnamn kan inte skapas i mappen:\r\nB " + tooLong +
                                     ".jpg\r\n" + tooLong + ".jpg");
    const QDir out(dir.path() + "/out");
    // QDir::Hidden is included so that a leftover hidden temporary file would show up in the list.
    EXPECT_EQ(out.entryList(QDir::Files | QDir::Hidden), (QStringList{"A s.jpg", "A.jpg", "B.jpg"}));
    EXPECT_EQ(dir.read("out/A.jpg"), photo + "1");
    EXPECT_EQ(dir.read("out/A s.jpg"), signature + "1");
    EXPECT_EQ(dir.read("out/B.jpg"), photo + "2");
}

// Where no thread can be started for a batch's sync, the export stops in
// the program's words, and nothing of the batch is left in the folder.
TEST_F(ExportFiles, ASyncThreadThatCannotStartStopsTheExportInTheProgramsWords)
{
    TestDatabase db(Engine::Sqlite);
    auto c = db.open();
    QString error;
    ASSERT_TRUE(EnsureCardSchema(*c, &error));
    for (int person : {1, 2})
        Exec(*c, "INSERT INTO \"Images\" (\"PersonID\", \"Photo\") VALUES (?, ?)",
             {person, QByteArray("photo ") + QByteArray::number(person)});
    // With the signature format cleared, only photos are exported.
    ImageExport.photoExportNameFormat = "{Field1}";
    ImageExport.signatureExportNameFormat.clear();
    ImageExportRun run(*c, 0);
    int asked = 0;
    // startThread is the run's hook for starting the thread that syncs a batch. Throwing
    // system_error here mimics the system refusing a new thread.
    run.startThread = [&asked](std::function<void()>) -> std::future<void> {
        ++asked;
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    ASSERT_TRUE(run.add(1, row({"Field1"}, {"A"})));
    ASSERT_TRUE(run.add(2, row({"Field1"}, {"B"})));
    // The run stops at the first refusal; the hook is not called again for the same run.
    EXPECT_FALSE(run.finish());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(run.failure(), "Exporten kunde inte fortsätta: systemet kunde inte starta en tråd som skriver "
                             "filerna till disken.");
    EXPECT_EQ(run.exported(), 0);
    // Hidden files are listed too, so this proves that neither final files nor temporary ones were
    // left.
    EXPECT_TRUE(QDir(dir.path() + "/out").entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A run of more records than one batch holds: each record's file is put in
// place whole, byte for byte; the records whose names are too long for the
// folder are passed over and named, the others all written, and nothing is
// left beside them.
TEST_F(ExportFiles, ARunWritesEveryRecordAndPassesOverANameTooLong)
{
    TestDatabase db(Engine::Sqlite);
    auto c = db.open();
    QString error;
    ASSERT_TRUE(EnsureCardSchema(*c, &error));
    // Three hundred records, more than one batch holds, as the comment above states.
    constexpr int kRecords = 300;
    const QSet<int> tooLong{10, 280};
    std::vector<QByteArray> photos;
    // One transaction around all the inserts, so the rows are committed together.
    ASSERT_TRUE(c->database().transaction());
    for (int person = 0; person < kRecords; ++person) {
        QImage photo(16, 8, QImage::Format_RGB32);
        // The colour depends on the person number, so each JPEG differs and a file written under
        // the wrong name fails the byte comparison.
        photo.fill(QColor::fromRgb(person % 256, person / 256, 90));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "JPG");
        photos.push_back(jpeg);
        Exec(*c, "INSERT INTO \"Images\" (\"PersonID\", \"Photo\") VALUES (?, ?)", {person, jpeg});
    }
    ASSERT_TRUE(c->database().commit());
    ImageExport.photoExportNameFormat = "{Field1}";
    ImageExport.signatureExportNameFormat.clear();
    // Persons 10 and 280 get 300 n's followed by their number, which cannot be made into a file
    // name. Every other person gets P<n>.
    const auto nameOf = [&](int person) {
        return tooLong.contains(person) ? QString(300, QLatin1Char('n')) + QString::number(person)
                                        : QStringLiteral("P%1").arg(person);
    };
    ImageExportRun run(*c, 0);
    for (int person = 0; person < kRecords; ++person)
        ASSERT_TRUE(run.add(person, row({"Field1"}, {nameOf(person)}))) << person;
    ASSERT_TRUE(run.finish()) << run.failure().toStdString();
    EXPECT_EQ(run.exported(), kRecords - 2);
    EXPECT_EQ(run.skipped(), (QStringList{nameOf(10) + ".jpg", nameOf(280) + ".jpg"}));
    EXPECT_TRUE(run.failure().isEmpty());
    const QDir out(dir.path() + "/out");
    // An exact count that includes hidden files shows that nothing stayed beside the written
    // pictures.
    EXPECT_EQ(out.entryList(QDir::Files | QDir::Hidden).size(), kRecords - 2);
    for (int person = 0; person < kRecords; ++person) {
        if (tooLong.contains(person))
            continue;
        QFile file(out.filePath(nameOf(person) + ".jpg"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << person;
        EXPECT_EQ(file.readAll(), photos[std::size_t(person)]) << person;
    }
}

// What a killed export left in the folder (its hidden temporary files)
// goes with the next export there: only the export's own names unchanged
// for an hour, so that the files of an export running beside it stay.
TEST_F(ExportFiles, TheNextRunRemovesWhatAKilledRunLeftInTheFolder)
{
    TestDatabase db(Engine::Sqlite);
    auto c = db.open();
    QString error;
    ASSERT_TRUE(EnsureCardSchema(*c, &error));
    QImage photo(16, 8, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPG");
    for (int person = 0; person < 3; ++person)
        Exec(*c, "INSERT INTO \"Images\" (\"PersonID\", \"Photo\") VALUES (?, ?)", {person, jpeg});
    ImageExport.photoExportNameFormat = "{Field1}";
    ImageExport.signatureExportNameFormat.clear();
    const QDir out(dir.path() + "/out");
    // Each case gives a file name, how many seconds back its times are set, and whether an
    // uncontended run should delete it. Only the bare ".~export-" pattern older than an hour
    // qualifies; 600 seconds is too recent, and the ".jpg" suffix and the ".~P1.jpg." form do not
    // match.
    const struct
    {
        const char *name;
        QString file;
        int age;
        bool removed;
    } cases[] = {
        {"killed two hours ago", ".~export-0123abcd", 7200, true},
        {"killed an hour and a minute ago", ".~export-89abcdef", 3660, true},
        {"written ten minutes ago", ".~export-fedcba98", 600, false},
        {"not the export's name", ".~export-0123abcd.jpg", 7200, false},
        {"the whole-file writer's", ".~P1.jpg.0123abcd", 7200, false},
    };
    for (const auto &c : cases) {
        QFile file(out.filePath(c.file));
        // Four bytes make each file a real, non-empty partial write.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("halv") == 4) << c.name;
        file.close();
        const time_t then = std::time(nullptr) - c.age;
        const utimbuf times{then, then};
        // utimbuf sets both access and modification time to age seconds ago, which is the age the
        // cleanup judges by.
        ASSERT_EQ(::utime(QFile::encodeName(file.fileName()).constData(), &times), 0) << c.name;
    }
    // Exports persons 0 to 2 as P0 to P2 with a fresh run, and asserts that each step succeeds.
    const auto exportAll = [&] {
        ImageExportRun run(*c, 0);
        for (int person = 0; person < 3; ++person)
            ASSERT_TRUE(run.add(person, row({"Field1"}, {QStringLiteral("P%1").arg(person)}))) << person;
        ASSERT_TRUE(run.finish()) << run.failure().toStdString();
    };
    // While another export writes in the folder (its batch holds the
    // folder), nothing there is taken for a killed run's.
    {
        // A shared flock on the out directory itself stands in for another export's batch holding
        // the folder.
        const int held = ::open(QFile::encodeName(out.path()).constData(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_SH), 0);
        // While the lock is held, the run has to skip its cleanup and still write its own files.
        exportAll();
        ::close(held);
        const QStringList left = out.entryList(QDir::Files | QDir::Hidden);
        for (const auto &c : cases)
            EXPECT_TRUE(left.contains(c.file)) << "beside another export: " << c.name;
    }
    // With the lock released, a second run removes only the stale cases.
    exportAll();
    const QStringList left = out.entryList(QDir::Files | QDir::Hidden);
    for (const auto &c : cases)
        EXPECT_EQ(left.contains(c.file), !c.removed) << c.name;
    // The cleanup must not disturb the run's own files.
    for (const char *name : {"P0.jpg", "P1.jpg", "P2.jpg"})
        EXPECT_TRUE(left.contains(name)) << name;
}

// Blackens the picture and records what the capture dialog was given.
class FakeAdjuster : public ImageAdjuster
{
public:
    // The vector is not owned and must outlive the adjuster.
    explicit FakeAdjuster(std::vector<std::pair<int, double>> *calls)
        : m_calls(calls)
    {}
    // Checks the caption, records the kind and width it was given, and fills the picture black so
    // the caller can see that the adjusted image was handed back.
    bool AdjustImage(int kind, QImage &image, const QString &, const QString &caption, double width) override
    {
        EXPECT_EQ(caption, "Justera");
        m_calls->emplace_back(kind, width);
        image.fill(Qt::black);
        return true;
    }

private:
    std::vector<std::pair<int, double>> *m_calls;
};

// The print engine's answers for one shown layout: its photo box is 24 mm
// wide and its signature box 41.5 mm; any other file has neither.
struct ShownLayoutEngine : PrintEngineServices
{
    // The path reported as the shown layout file. Empty means no layout is shown.
    QString shown;
    bool LayoutHasPhoto(const QString &) const override { return true; }
    double GetLayoutPhotoWidth(const QString &file) const override { return file == "/l/Kort.kvb" ? 24 : 30; }
    double GetLayoutSignatureWidth(const QString &file) const override
    {
        return file == "/l/Kort.kvb" ? 41.5 : 30;
    }
    // The layout name is derived from the file: "/l/Kort.kvb" gives "Kort".
    QString DisplayedLayout() const override { return QFileInfo(shown).completeBaseName(); }
    QString DisplayedLayoutFile() const override { return shown; }
    QString LayoutDirectory() const override { return "/l/"; }
};

TEST(ImageExport, TheAdjustmentTakesThePrintedWidthFromTheShownLayoutsBox)
{
    struct Case
    {
        bool engineInstalled;
        const char *shownFile;
        int kind;
        double width;
    };
    // With the engine installed and Kort.kvb shown, the width is that layout's box width. In every
    // other row it is 30, including the row with no engine at all.
    const Case cases[] = {
        {true, "/l/Kort.kvb", PhotoImage, 24.0},
        {true, "/l/Kort.kvb", SignatureImage, 41.5},
        {true, "", PhotoImage, 30.0},
        {true, "", SignatureImage, 30.0},
        {false, "/l/Kort.kvb", PhotoImage, 30.0},
    };
    std::vector<std::pair<int, double>> calls;
    // MakeImageAdjuster is a global factory. It is reset to nullptr at the end so later tests do
    // not reach the fake.
    MakeImageAdjuster = [&calls] { return std::make_unique<FakeAdjuster>(&calls); };
    ShownLayoutEngine engine;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.shownFile) + " kind " + std::to_string(c.kind));
        engine.shown = c.shownFile;
        // Passing nullptr leaves no print engine installed for that row.
        SetPrintEngineServices(c.engineInstalled ? &engine : nullptr);
        calls.clear();
        QImage image(10, 10, QImage::Format_RGB32);
        image.fill(Qt::white);
        EXPECT_TRUE(AdjustPersonImage(image, c.kind, {}));
        EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::black));
        // Exactly one adjuster call per AdjustPersonImage call.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].first, c.kind);
        EXPECT_DOUBLE_EQ(calls[0].second, c.width);
    }
    // An empty picture opens nothing.
    calls.clear();
    QImage none;
    EXPECT_FALSE(AdjustPersonImage(none, SignatureImage, {}));
    EXPECT_TRUE(calls.empty());
    // Globals are restored before the SelectImage checks, which need neither of them.
    SetPrintEngineServices(nullptr);
    MakeImageAdjuster = nullptr;
    QImage image(10, 10, QImage::Format_RGB32);
    // SelectImage returns the picture only when its flag is true, and nullptr otherwise.
    EXPECT_EQ(SelectImage(&image, false), nullptr);
    EXPECT_EQ(SelectImage(&image, true), &image);
}

} // namespace
