#include "foundation/messages/message_sink.h"
#include "printing/printers/printer_selection.h"
#include "printing/printers/printer_spool.h"
#include "tests/common/full_folder.h"
#include "tests/common/temp_dir.h"
#include "tests/common/tmpdir_guard.h"
#include "tests/printing/card_fixture.h"
#include "tests/printing/hand_over_watch.h"
#include "tests/printing/private_cups.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace vantix::printing {
namespace {

using testing::ScopedHandOverWatch;

// A job whose document cannot start names the printer: also the program's
// PDF printer, whose printer object has no name of its own and which the
// spool (made for the system's queues) does not take.
TEST(PrinterSpool, ADocumentThatCannotStartNamesThePrinter)
{
    if (!QPrinterInfo::printerInfo(QStringLiteral("PDF")).isNull())
        GTEST_SKIP() << "a queue named PDF stands in for the program's PDF printer here";
    ScriptedMessages messages;
    ASSERT_TRUE(SelectPrinterByName(QStringLiteral("pdf")));
    {
        SpooledPrinter printer;
        ASSERT_TRUE(printer.open());
        QPainter painter;
        EXPECT_FALSE(printer.begin(painter));
    }
    SelectPrinterByName({});
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.lastText(), QStringLiteral("Skrivaren PDF kunde inte starta dokumentet."));
}

// A queue of the suite's private scheduler for each case.
class SpoolOnQueue : public ::testing::Test, protected testing::CupsForSuite
{
protected:
    using testing::CupsForSuite::SetUpTestSuite;
    using testing::CupsForSuite::TearDownTestSuite;

    void SetUp() override
    {
        if (!cupsProblem().isEmpty())
            GTEST_SKIP() << cupsProblem().toStdString();
    }
    // A new queue, the current printer; "" or why not.
    QString newQueue()
    {
        static int queues = 0;
        queue = QStringLiteral("SpoolQueue%1").arg(++queues);
        if (const QString why = cups()->addQueue(queue, output()); !why.isEmpty())
            return why;
        return SelectPrinterByName(queue) ? QString() : QStringLiteral("not selected");
    }
    void TearDown() override { SelectPrinterByName({}); }

    QString output() const { return cups()->outputPath(queue + ".pdf"); }
    static QString lpadmin(const QStringList &arguments)
    {
        int exitCode = -1;
        const QString said = testing::RunTool("/usr/sbin/lpadmin", arguments, &exitCode);
        return exitCode == 0 ? QString() : QStringLiteral("lpadmin: ") + said;
    }
    // One page with a line of text (and a photo when one is given),
    // spooled on the queue; meanwhile runs after the document began.
    bool spoolOnePage(const std::function<void()> &meanwhile = {}, const QImage &photo = {})
    {
        SpooledPrinter printer;
        if (!printer.open())
            return false;
        QPainter painter;
        if (!printer.begin(painter))
            return false;
        painter.drawText(QPointF(20, 40), QStringLiteral("Anna Berg"));
        if (!photo.isNull())
            painter.drawImage(QPointF(20, 60), photo);
        if (meanwhile)
            meanwhile();
        return printer.finish(painter);
    }

    QString queue;
    ScriptedMessages messages;
};

// The queue's answer in the program's words where it has them (a queue
// that refuses jobs, one removed meanwhile); any other answer after the
// program's sentence, as the scheduler gave it. Nothing is printed.
TEST_F(SpoolOnQueue, AQueuesAnswerIsSaidInTheProgramsWords)
{
    const struct
    {
        const char *what;
        std::function<QString(const QString &)> before;
        std::function<QString(const QString &)> meanwhile;
        QString told; // %1 the queue
    } cases[] = {
        {"a queue that refuses jobs",
         [](const QString &q) {
             int exitCode = -1;
             const QString said = testing::RunTool("/usr/sbin/cupsreject", {q}, &exitCode);
             return exitCode == 0 ? QString() : said;
         },
         {},
         QStringLiteral("Skrivaren %1 tar inte emot utskrifter.")},
        {"a queue removed meanwhile",
         {},
         [](const QString &q) {
             return lpadmin({"-x", q});
         },
         QStringLiteral("Skrivaren %1 finns inte.")},
        {"a queue that lets only another user print",
         [](const QString &q) {
             return lpadmin({"-p", q, "-u", "allow:nobody"});
         },
         {},
         QStringLiteral("Skrivaren %1 kunde inte avsluta dokumentet.\nNot allowed to print.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(newQueue(), QString());
        if (c.before) {
            ASSERT_EQ(c.before(queue), QString());
        }
        const std::size_t before = messages.shown().size();
        QString changed;
        EXPECT_FALSE(spoolOnePage([&] {
            if (c.meanwhile)
                changed = c.meanwhile(queue);
        }));
        EXPECT_EQ(changed, QString());
        ASSERT_EQ(messages.shown().size(), before + 1) << messages.lastText().toStdString();
        EXPECT_EQ(messages.lastText(), c.told.arg(queue));
        EXPECT_EQ(testing::RunTool("lpstat", {"-W", "all", "-o", queue}), "") << "no job";
        EXPECT_FALSE(QFile::exists(output()));
    }
}

// While the page is spooled the temporary folder holds no name of it: the
// document is a file of this process alone, readable by its owner only,
// which the queue takes whole.
TEST_F(SpoolOnQueue, TheDocumentHasNoNameInTheTemporaryFolder)
{
    test::TempDir dir;
    const QString folder = QDir(dir.path()).canonicalPath();
    const test::TmpdirGuard chosen(folder);
    ASSERT_EQ(newQueue(), QString());
    QStringList named;
    QStringList open;
    ASSERT_TRUE(spoolOnePage([&] {
        named = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        for (const QString &fd :
             QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System)) {
            const QString link = QStringLiteral("/proc/self/fd/") + fd;
            char target[4096];
            const ssize_t n = ::readlink(QFile::encodeName(link).constData(), target, sizeof target - 1);
            struct stat st = {};
            if (n > 0 && QFile::decodeName(QByteArray(target, int(n))).startsWith(folder + '/') &&
                ::stat(QFile::encodeName(link).constData(), &st) == 0)
                open << QStringLiteral("%1 %2").arg(st.st_nlink).arg(st.st_mode & 0777, 0, 8);
        }
    })) << messages.lastText().toStdString();
    EXPECT_EQ(named, QStringList());
    ASSERT_FALSE(open.isEmpty()) << "the document is written in the folder";
    for (const QString &file : open)
        EXPECT_EQ(file, "0 600") << "no link to it, its owner's alone";
    EXPECT_TRUE(testing::PrivateCups::waitForPdf(output())) << cups()->readLog().toStdString();
    EXPECT_EQ(testing::RunTool("pdftotext", {output(), "-"}).trimmed(), "Anna Berg");
    EXPECT_TRUE(messages.shown().empty()) << messages.lastText().toStdString();
}


// The descriptors of this process that lead into folder, as paths that
// open the same files again.
QStringList OpenedIn(const QString &folder)
{
    QStringList opened;
    for (const QString &fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System)) {
        const QString link = QStringLiteral("/proc/self/fd/") + fd;
        char target[4096];
        const ssize_t n = ::readlink(QFile::encodeName(link).constData(), target, sizeof target - 1);
        if (n > 0 && QFile::decodeName(QByteArray(target, int(n))).startsWith(folder + '/'))
            opened << link;
    }
    return opened;
}

// Makes the spooled PDF end as one whose cross-reference is a stream: its
// "startxref" points at an object, not at an "xref" table. "" or why not.
QString EndWithAReferenceStream(const QString &folder)
{
    const QStringList opened = OpenedIn(folder);
    if (opened.size() != 1)
        return QStringLiteral("not one spool file open: %1").arg(opened.join(' '));
    QFile file(opened.first());
    if (!file.open(QIODevice::ReadWrite))
        return file.errorString();
    QByteArray pdf = file.readAll();
    const qsizetype mark = pdf.lastIndexOf("startxref");
    const qsizetype object = pdf.indexOf(" 0 obj");
    if (mark < 0 || object < 0)
        return QStringLiteral("no PDF end");
    const qsizetype objectLine = pdf.lastIndexOf('\n', object) + 1;
    pdf = pdf.left(mark) + "startxref\n" + QByteArray::number(objectLine) + "\n%%EOF\n";
    if (!file.resize(0) || !file.seek(0) || file.write(pdf) != pdf.size())
        return file.errorString();
    return {};
}

// A document that is not whole is never sent; its message names the
// temporary folder only when the folder is the cause (full: it takes no
// more), and says a document whose end the spool does not know as such.
TEST_F(SpoolOnQueue, AnUnsentDocumentNamesTheTemporaryFolderOnlyWhenItIsTheCause)
{
    test::TempDir dir;
    const QString roomy = QDir(dir.path()).canonicalPath();
    const QString fullPath = dir.filePath(QStringLiteral("full"));
    test::FullFolder full(fullPath);
    const struct
    {
        const char *what;
        QString folder;
        bool otherEnd;
        QString told; // %1 the queue, %2 the folder
    } cases[] = {
        {"an end of another kind in a folder with room", roomy, true,
         QStringLiteral("Dokumentet till skrivaren %1 slutar inte som programmet väntar sig, så det skickades inte.")},
        {"a document cut short in a full folder", fullPath, false,
         QStringLiteral("Utskriften kunde inte förberedas: den tillfälliga mappen %2 är full.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.folder == fullPath && !full.problem().isEmpty()) {
            std::printf("[  SKIPPED ] the full folder: %s\n", qPrintable(full.problem()));
            continue;
        }
        ASSERT_EQ(newQueue(), QString());
        const test::TmpdirGuard chosen(c.folder);
        const std::size_t before = messages.shown().size();
        QString changed;
        bool spooled = false;
        {
            const ScopedHandOverWatch watch([&](HandOverStep step, int, bool &) {
                if (step == HandOverStep::DocumentEnded && c.otherEnd)
                    changed = EndWithAReferenceStream(c.folder);
            });
            spooled = spoolOnePage();
        }
        EXPECT_FALSE(spooled);
        EXPECT_EQ(changed, QString());
        ASSERT_EQ(messages.shown().size(), before + 1) << messages.lastText().toStdString();
        EXPECT_EQ(messages.lastText(), QString(c.told).replace("%1", queue).replace("%2", c.folder));
        EXPECT_EQ(testing::RunTool("lpstat", {"-W", "all", "-o", queue}), "") << "no job";
    }
}

// A scheduler that stops during a hand-over is told as not answering, by
// the printer's name, never as a missing queue. A document whose end it did
// not answer is not taken as queued: that the print may or may not come is
// said, once. Nothing is printed.
TEST_F(SpoolOnQueue, ASchedulerThatStopsDuringAHandOverIsToldAsNotAnswering)
{
    const QString unreachable = QStringLiteral("Utskriftstjänsten (CUPS) svarar inte, så skrivaren %1 kan inte nås.");
    const QString unknown = QStringLiteral(
        "Skrivaren %1 kan inte nås: utskriftstjänsten slutade svara när dokumentet var skickat, så det går inte "
        "att veta om det skrivs ut. Se efter i skrivarens kö innan det skrivs ut igen.");
    const struct
    {
        const char *what;
        std::optional<HandOverStep> at; // none: while the page is drawn
        QString told;
    } cases[] = {
        {"before the job is made", std::nullopt, unreachable},
        {"while the document goes", HandOverStep::JobCreated, unreachable},
        {"before the document's end is answered", HandOverStep::DocumentSent, unknown},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(newQueue(), QString());
        const std::size_t before = messages.shown().size();
        bool spooled = true;
        {
            const ScopedHandOverWatch watch([&](HandOverStep step, int, bool &) {
                if (c.at && step == *c.at)
                    cups()->stop();
            });
            spooled = spoolOnePage([&] {
                if (!c.at)
                    cups()->stop();
            });
        }
        const QString restarted = cups()->start();
        EXPECT_FALSE(spooled);
        QStringList said;
        for (std::size_t i = before; i < messages.shown().size(); ++i)
            said << messages.shown()[i].text;
        EXPECT_EQ(said, QStringList{c.told.arg(queue)});
        ASSERT_EQ(restarted, QString());
        QThread::msleep(500);
        EXPECT_FALSE(QFile::exists(output())) << "nothing printed";
    }
}

// The scheduler's answer to the document's end lost after it took the
// document (as a connection that breaks then): the job counts as queued
// when the scheduler shows it holding its whole document, so that a card a
// fast printer printed is not printed again; a job it no longer holds
// (cancelled meanwhile) is told as a document the printer could not finish.
// A photo of noise gives the document a size of no whole number of KiB.
TEST_F(SpoolOnQueue, AnAnswerLostAfterTheEndLeavesTheJobToWhatTheSchedulerHolds)
{
    QImage photo(90, 110, QImage::Format_RGB32);
    quint32 seed = 4711;
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, seed = seed * 1664525u + 1013904223u);
    const struct
    {
        const char *what;
        bool cancelled;
        QString told; // %1 the queue; "" nothing
    } cases[] = {
        {"the job holds its document", false, QString()},
        {"the job was cancelled meanwhile", true, QStringLiteral("Skrivaren %1 kunde inte avsluta dokumentet.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(newQueue(), QString());
        // The job waits in the stopped queue until the answer is judged.
        int exitCode = -1;
        testing::RunTool("/usr/sbin/cupsdisable", {queue}, &exitCode);
        ASSERT_EQ(exitCode, 0);
        const std::size_t before = messages.shown().size();
        QString cancelled;
        bool spooled = false;
        {
            const ScopedHandOverWatch watch([&](HandOverStep step, int job, bool &answerLost) {
                if (step != HandOverStep::DocumentFinished)
                    return;
                answerLost = true;
                if (c.cancelled)
                    cancelled = testing::RunTool("cancel", {QStringLiteral("%1-%2").arg(queue).arg(job)});
            });
            spooled = spoolOnePage({}, photo);
        }
        EXPECT_EQ(cancelled, QString());
        EXPECT_EQ(spooled, c.told.isEmpty());
        QStringList said;
        for (std::size_t i = before; i < messages.shown().size(); ++i)
            said << messages.shown()[i].text;
        EXPECT_EQ(said, c.told.isEmpty() ? QStringList() : QStringList{c.told.arg(queue)});
        testing::RunTool("/usr/sbin/cupsenable", {queue}, &exitCode);
        ASSERT_EQ(exitCode, 0);
        if (c.told.isEmpty()) {
            EXPECT_TRUE(testing::PrivateCups::waitForPdf(output())) << cups()->readLog().toStdString();
            EXPECT_EQ(testing::RunTool("pdftotext", {output(), "-"}).trimmed(), "Anna Berg");
        } else {
            QThread::msleep(500);
            EXPECT_FALSE(QFile::exists(output())) << "nothing printed";
        }
    }
}

} // namespace
} // namespace vantix::printing
