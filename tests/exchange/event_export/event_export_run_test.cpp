/*
 * Runs whole exports through ExportEvent against layouts written into a temporary program folder,
 * then reads the files they produce. It also tests the file helpers underneath: numbered names,
 * numbered writes and locked appends. ExportFolder sets up the folder and clears loaded layouts,
 * while Event and kRecord build the input. Layout files are ANSI text in CR LF lines: a
 * tab-separated header first, then name=template fields. The last test starts copies of this test
 * binary, each running the disabled test and appending to one shared file.
 */
#include "exchange/event_export/event_export_files.h"
#include "exchange/event_export/event_export_layouts.h"
#include "exchange/event_export/event_export_record.h"
#include "exchange/event_export/event_export_run.h"
#include "foundation/text/ansi_codec.h"
#include "foundation/text/placeholders.h"
#include "tests/common/program_folder_guard.h"
#include "tests/common/temp_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <limits>

#include <fcntl.h>
#include <unistd.h>

using namespace vantix;
using namespace vantix::exchange;
using vantix::test::ProgramFolderGuard;
using vantix::test::TempDir;

namespace {

// A program folder with layouts in "sys"; the loaded layouts are dropped
// before and after, so each test loads its own.
class ExportFolder
{
public:
    // m_dir is declared before m_guard, whose initializer takes its path.
    ExportFolder() : m_guard(m_dir.path() + QLatin1Char('/')) { ResetEventExportLayouts(); }
    ~ExportFolder() { ResetEventExportLayouts(); }

    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    // Each line is encoded with ToAnsi and ended with CR LF, in the "sys" layout folder.
    void writeLayout(const QString &name, const QStringList &lines) const
    {
        QByteArray bytes;
        for (const QString &line : lines)
            bytes += ToAnsi(line) + "\r\n";
        m_dir.write(QStringLiteral("sys/") + name + QStringLiteral(".eex"), bytes);
    }
    QByteArray read(const QString &relative) const { return m_dir.read(relative); }
    QStringList files(const QString &folder) const
    {
        // Sorted by name, so numbered files come back in order.
        return QDir(m_dir.filePath(folder)).entryList(QDir::Files, QDir::Name);
    }

private:
    TempDir m_dir;
    ProgramFolderGuard m_guard;
};

// The record travels as its field-values text, the form ExportEvent reads; the user is always
// "kalle".
CardEventExport Event(int code, const EventRecord &record, bool manual = false)
{
    CardEventExport input;
    input.event = code;
    input.fieldValues = EventFieldValuesText(record);
    input.userName = QStringLiteral("kalle");
    input.manual = manual;
    return input;
}

// The tab in Name and the CR LF in Memo test escaping in the input and flattening in the output.
const EventRecord kRecord{{QStringLiteral("CardID"), QStringLiteral("17")},
                          {QStringLiteral("Name"), QStringLiteral("Åsa\tÖst")},
                          {QStringLiteral("Memo"), QStringLiteral("a\r\nb")}};

// Reports the error text on failure but still returns the result, so callers can check it too.
bool Export(const CardEventExport &input)
{
    QString error;
    const bool ok = ExportEvent(input, error);
    EXPECT_TRUE(ok) << error.toStdString();
    return ok;
}

} // namespace

TEST(EventExportRun, NoLayoutsMeansNothingIsWrittenAndNoButton)
{
    ExportFolder folder;
    // With no layouts the export still succeeds.
    EXPECT_TRUE(Export(Event(3, kRecord)));
    EXPECT_TRUE(EventExportLayoutsLoaded());
    EXPECT_FALSE(EventExportLayoutsPresent());
    EXPECT_FALSE(HasEventExportButton());
    // No output folder is created either.
    EXPECT_FALSE(QFileInfo::exists(folder.path("EventExport")));
}

TEST(EventExportRun, ADefaultLayoutWritesNumberedFilesWithTheCodeAndEveryValue)
{
    ExportFolder folder;
    // Without FileName each event goes to its own numbered file in "EventExport", 8 digits wide
    // from FileNumLength.
    folder.writeLayout(QStringLiteral("Plain"),
                       {QStringLiteral("Version=1.0\tApplication=kvbrannic\tFileNumLength=8\tSeparator={Tab}\t"
                                       "FieldNames=0\tActive=1\tExportButton=0\t")});
    EXPECT_TRUE(Export(Event(1, kRecord)));
    // Event 6 is written with code 3, the default for Print.
    EXPECT_TRUE(Export(Event(6, kRecord)));
    EXPECT_EQ(folder.files("EventExport"), (QStringList{"00000001.exp", "00000002.exp"}));
    // The TAB inside a value arrives intact (it is data, written unescaped); the line break becomes a blank.
    EXPECT_EQ(folder.read("EventExport/00000001.exp"), ToAnsi(QStringLiteral("1\t17\tÅsa\tÖst\ta b\r\n")));
    EXPECT_EQ(folder.read("EventExport/00000002.exp"), ToAnsi(QStringLiteral("3\t17\tÅsa\tÖst\ta b\r\n")));
    EXPECT_FALSE(HasEventExportButton());
}

TEST(EventExportRun, ASingleFileStartsWithNamesAndTakesQuotedNamedItems)
{
    ExportFolder folder;
    // "\out\" names a folder below the program folder.
    folder.writeLayout(QStringLiteral("Single"),
                       {QStringLiteral("FileDir=\\out\\\tFileName=events.txt\tSeparator={semi}\tTextSeparator=\"\t"
                                       "FieldNames=1\tExportButton=1\tEvents=NewP=N;Print="),
                        QStringLiteral("A={CardID} // the card"), QStringLiteral("B={Event}-{User}")});
    // Event 1 takes "N" from NewP; 6 is dropped because Print is empty; 4 is not listed and keeps
    // its default "4".
    EXPECT_TRUE(Export(Event(1, kRecord)));
    EXPECT_TRUE(Export(Event(6, kRecord))); // Print is empty: not written
    EXPECT_TRUE(Export(Event(4, kRecord)));
    // The names line comes first because the file was empty.
    EXPECT_EQ(folder.read("out/events.txt"), QByteArray("A;B\r\n\"A=17\";\"B=N-kalle\"\r\n\"A=17\";\"B=4-kalle\"\r\n"));
    EXPECT_TRUE(HasEventExportButton());
}

TEST(EventExportRun, InactiveLayoutsRunOnlyForManualExportsAndRulesComeBeforeReplacements)
{
    ExportFolder folder;
    folder.writeLayout(QStringLiteral("Rules"),
                       {QStringLiteral("FileDir=\\out\\\tFileName=r.txt\tActive=0\tRules=Name:=:Åsa*\t"
                                       "Replace=Name:Åsa:Eva:pv"),
                        QStringLiteral("N={Name}")});
    // Not manual, so the inactive layout is skipped and nothing is written.
    EXPECT_TRUE(Export(Event(3, kRecord)));
    EXPECT_FALSE(QFileInfo::exists(folder.path("out/r.txt")));
    // Manual: "Åsa\tÖst" passes "Åsa*", then Åsa becomes Eva in the written value.
    EXPECT_TRUE(Export(Event(3, kRecord, true)));
    EventRecord other = kRecord;
    other[1].value = QStringLiteral("Eva");
    EXPECT_TRUE(Export(Event(3, other, true))); // fails the rule, though a replacement would make it pass
    // A single line results, and the tab from the value is written as is.
    EXPECT_EQ(folder.read("out/r.txt"), ToAnsi(QStringLiteral("Eva\tÖst\r\n")));
}

TEST(EventExportRun, ThePhotoFileGetsThePhotoAndItsCleanedPathIsExported)
{
    ExportFolder folder;
    // ImagePhoto names the field whose expanded path receives the photo; FormatSign and
    // FormatPhoto give the signature and copy paths.
    folder.writeLayout(QStringLiteral("Images"),
                       {QStringLiteral("FileName=img.txt\tImagePhoto=Foto\tFormatSign=\\sign\\{CardID}\t"
                                       "FormatPhoto=\\copy\\{CardID}.bmp"),
                        QStringLiteral("Foto=\\photos\\{Name}.jpg")});
    // Both values contain parent steps, which file-name expansion removes.
    CardEventExport input = Event(2, {{QStringLiteral("CardID"), QStringLiteral("../7")},
                                      {QStringLiteral("Name"), QStringLiteral("../../evil")}});
    QImage photo(40, 30, QImage::Format_RGB32);
    photo.fill(QColor(200, 30, 30));
    QImage signature(20, 10, QImage::Format_RGB32);
    signature.fill(Qt::blue);
    input.photo = layout::Graphic::FromBitmap(photo);
    input.signature = layout::Graphic::FromBitmap(signature);
    EXPECT_TRUE(Export(input));

    // "../../evil" loses its steps, so the photo lands in photos/evil.jpg below the program
    // folder.
    const QString photoPath = folder.path("photos/evil.jpg");
    const QImage written(photoPath);
    ASSERT_EQ(written.size(), QSize(40, 30));
    // JPEG is lossy, so colours are checked within 12.
    EXPECT_NEAR(QColor(written.pixel(20, 15)).red(), 200, 12);
    EXPECT_NEAR(QColor(written.pixel(20, 15)).green(), 30, 12);
    // The BMP copy keeps pixels exactly, and "../7" became "7".
    EXPECT_EQ(QImage(folder.path("copy/7.bmp")).pixel(3, 3), photo.pixel(3, 3));
    // The signature path has no extension and gets ".jpg".
    EXPECT_EQ(QImage(folder.path("sign/7.jpg")).size(), QSize(20, 10));
    // Without FileDir the line goes to EventExport; it holds the photo's full path in local 8-bit
    // encoding, ended with CR LF.
    EXPECT_EQ(folder.read("EventExport/img.txt"), QFile::encodeName(photoPath) + "\r\n");
    EXPECT_FALSE(QFileInfo::exists(folder.path("../evil.jpg")));
}

TEST(EventExportFiles, NumberedNamesFollowTheLastFile)
{
    TempDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    // The first number is 1, padded to the width.
    EXPECT_EQ(NextExportFileName(folder, "ev", "", "txt", 4), folder + "ev0001.txt");
    dir.write("ev0007.txt", "");
    dir.write("EV0012.txt", "");
    dir.write("other.txt", "");
    // "EV0012" counts despite its case, so 13 follows; "other.txt" is ignored.
    EXPECT_EQ(NextExportFileName(folder, "ev", "", "txt", 4), folder + "ev0013.txt");
    dir.write("pre5post.dat", "");
    // Prefix, number padded to 3, suffix and extension: 5 gives "pre006post.dat".
    EXPECT_EQ(NextExportFileName(folder, "pre", "post", "dat", 3), folder + "pre006post.dat");
    dir.write("preXpost.dat", ""); // the last name is no number: the count restarts
    EXPECT_EQ(NextExportFileName(folder, "pre", "post", "dat", 3), folder + "pre001post.dat");
    // 12345 needs 5 digits, and width 2 does not cut it.
    EXPECT_EQ(ExportFileName(folder, "n", 12345, 2, "", "exp"), folder + "n12345.exp"); // never cut
}

TEST(EventExportFiles, TheNumberWidthIsBoundedWhateverTheLayoutStates)
{
    struct Case
    {
        int width;
        qsizetype digits;
    };
    // Widths are clamped between 2 and kMaxValueFormatWidth.
    const Case cases[] = {
        {2000000000, kMaxValueFormatWidth}, // built a 4 GB name before
        {std::numeric_limits<int>::max(), kMaxValueFormatWidth},
        {int(kMaxValueFormatWidth) + 1, kMaxValueFormatWidth},
        {int(kMaxValueFormatWidth), kMaxValueFormatWidth},
        {8, 8},
        {0, 2},
        {-5, 2},
        {std::numeric_limits<int>::min(), 2},
    };
    for (const Case &c : cases) {
        const QString name = ExportFileName("/x/", "p", 42, c.width, "s", "exp");
        // "/x/" (3), "p" (1), the digits, "s" (1) and ".exp" (4): width 8 gives 17 characters.
        EXPECT_EQ(name.size(), 3 + 1 + c.digits + 1 + 4) << c.width;
        EXPECT_TRUE(name.endsWith("42s.exp")) << c.width;
    }
}

TEST(EventExportRun, AHugeFileNumberWidthInALayoutEndsInAReportedFailure)
{
    ExportFolder folder;
    folder.writeLayout(QStringLiteral("Wide"), {QStringLiteral("FileNumLength=2000000000\tSeparator={Tab}\t")});
    QString error;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(ExportEvent(Event(1, kRecord), error)); // a name of 100,000 digits cannot be made
    // The clamp keeps the failing call under 5 seconds, and it still reports a message.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(folder.files("EventExport").isEmpty());
}

TEST(EventExportFiles, NumberedFilesNeverOverwriteAnExistingFile)
{
    TempDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    dir.write("n1.exp", "old one");
    dir.write("n2.exp", "old two");
    dir.write("nX.exp", "last, and no number");
    QString error;
    // "nX.exp" is last and holds no number, so counting restarts at 1; n1 and n2 exist and are
    // skipped, so "new" lands in n3.
    EXPECT_EQ(WriteNumberedExportFile(folder, "n", "", "exp", 1, "new", error), folder + "n3.exp");
    EXPECT_EQ(dir.read("n1.exp"), "old one");
    EXPECT_EQ(dir.read("n2.exp"), "old two");
    EXPECT_EQ(dir.read("n3.exp"), "new");

    // A number wider than the width takes its full digits and steps past a file of that name.
    dir.write("w99.exp", "99");
    // By name w99 is last, giving 100 with three digits despite width 2; w100 exists, so 101 is
    // used.
    dir.write("w100.exp", "100 written by someone else");
    dir.write("w98.exp", "98");
    EXPECT_EQ(WriteNumberedExportFile(folder, "w", "", "exp", 2, "new", error), folder + "w101.exp");
    EXPECT_EQ(dir.read("w100.exp"), "100 written by someone else");
    // Nothing is written to a two-digit w10.exp.
    EXPECT_EQ(dir.read("w10.exp"), "");

    // A missing folder gives no name and an error text.
    EXPECT_FALSE(WriteNumberedExportFile(dir.filePath("missing/"), "n", "", "exp", 1, "x", error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(EventExportFiles, AppendsStartANewLineAndWriteNamesOnlyIntoAnEmptyFile)
{
    TempDir dir;
    QString error;
    const QString path = dir.filePath("a.txt");
    // The names line is written only while the file is empty.
    EXPECT_TRUE(AppendExportLine(path, "one", QByteArray("names"), kExportLockWait, error));
    EXPECT_TRUE(AppendExportLine(path, "two", QByteArray("names"), kExportLockWait, error));
    EXPECT_EQ(dir.read("a.txt"), "names\r\none\r\ntwo\r\n");

    dir.write("b.txt", "written elsewhere");
    EXPECT_TRUE(AppendExportLine(dir.filePath("b.txt"), "mine", QByteArray("names"), kExportLockWait, error));
    // A file not ending in CR LF first gets one, then the new line.
    EXPECT_EQ(dir.read("b.txt"), "written elsewhere\r\nmine\r\n");
}

TEST(EventExportFiles, AnAppendThatCannotGetTheLockFailsInsteadOfWriting)
{
    TempDir dir;
    const QString path = dir.write("locked.txt", "first\r\n");
    // A second descriptor in this same process holds the lock.
    const int other = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // Open file description locks conflict even between descriptors of one process, unlike classic
    // POSIX record locks; zero l_start and l_len cover the whole file.
    ASSERT_EQ(::fcntl(other, F_OFD_SETLK, &lock), 0);
    QString error;
    // std::nullopt means no names line; the append waits 30 ms for the lock, then fails without
    // writing.
    EXPECT_FALSE(AppendExportLine(path, "second", std::nullopt, std::chrono::milliseconds(30), error));
    EXPECT_FALSE(error.isEmpty());
    ::close(other);
    EXPECT_EQ(dir.read("locked.txt"), "first\r\n");
    EXPECT_TRUE(AppendExportLine(path, "second", std::nullopt, std::chrono::milliseconds(30), error));
    EXPECT_EQ(dir.read("locked.txt"), "first\r\nsecond\r\n");
}

// Run by the test below in separate processes: exports events to the
// shared single-file layout of the program folder it is given.
TEST(EventExportProcess, DISABLED_ExportsEventsIntoTheSharedFile)
{
    // Each event carries the writer and its index, so the parent can tell every line apart.
    const QString writer = qEnvironmentVariable("VANTIX_EEX_WRITER");
    const int count = qEnvironmentVariableIntValue("VANTIX_EEX_COUNT");
    ASSERT_FALSE(writer.isEmpty());
    // Drops any loaded layouts so they are read from the program folder named in the environment.
    ResetEventExportLayouts();
    for (int i = 0; i < count; ++i) {
        const EventRecord record{{QStringLiteral("Writer"), writer}, {QStringLiteral("Nr"), QString::number(i)}};
        ASSERT_TRUE(Export(Event(3, record)));
    }
}

TEST(EventExportProcess, EventsFromSeveralProcessesAppendingToOneFileAreAllKept)
{
    ExportFolder folder;
    // One shared file with a names line and two fields joined by ";".
    folder.writeLayout(QStringLiteral("Shared"), {QStringLiteral("FileName=shared.txt\tFieldNames=1\tSeparator={semi}"),
                                                  QStringLiteral("W={Writer}"), QStringLiteral("N={Nr}")});
    constexpr int kWriters = 3;
    constexpr int kEvents = 150;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int w = 0; w < kWriters; ++w) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Points each child at this program folder; path(QString()) is the temporary folder
        // itself.
        env.insert(QString::fromLatin1(kProgramFolderEnv), folder.path(QString()) + QLatin1Char('/'));
        env.insert(QStringLiteral("VANTIX_EEX_WRITER"), QString::number(w));
        env.insert(QStringLiteral("VANTIX_EEX_COUNT"), QString::number(kEvents));
        process->setProcessEnvironment(env);
        // Merged output lets a failing child's messages show in the check below.
        process->setProcessChannelMode(QProcess::MergedChannels);
        // The child reruns this binary with a filter and the flag that lets the disabled test run.
        process->start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_filter=EventExportProcess.DISABLED_ExportsEventsIntoTheSharedFile"),
                        QStringLiteral("--gtest_also_run_disabled_tests")});
        processes.push_back(std::move(process));
    }
    for (auto &process : processes) {
        // Each child gets up to 60 seconds.
        ASSERT_TRUE(process->waitForFinished(60000));
        EXPECT_EQ(process->exitCode(), 0) << process->readAll().toStdString();
    }
    // Lines end in CR LF, so splitting at LF leaves each part with its CR.
    const QList<QByteArray> lines = folder.read("EventExport/shared.txt").split('\n');
    ASSERT_EQ(lines.size(), 1 + kWriters * kEvents + 1); // names, the events, the end after the last CR LF
    EXPECT_EQ(lines.first(), "W;N\r");
    EXPECT_EQ(lines.last(), "");
    std::set<QByteArray> seen;
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        EXPECT_TRUE(lines[i].startsWith("W=") && lines[i].endsWith('\r')) << lines[i].toStdString();
        seen.insert(lines[i]);
    }
    // 450 distinct event lines within 452 parts means no event was lost or written twice.
    EXPECT_EQ(seen.size(), std::size_t(kWriters * kEvents));
    // Samples every 37th index of each writer by its exact line.
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < kEvents; i += 37)
            EXPECT_TRUE(seen.count("W=" + QByteArray::number(w) + ";N=" + QByteArray::number(i) + "\r"));
}
