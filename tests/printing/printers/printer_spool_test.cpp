#include "foundation/messages/message_sink.h"
#include "printing/printers/printer_selection.h"
#include "printing/printers/printer_spool.h"
#include "tests/common/temp_dir.h"
#include "tests/common/tmpdir_guard.h"
#include "tests/printing/card_fixture.h"
#include "tests/printing/private_cups.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace vantix::printing {
namespace {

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
    // One page with a line of text, spooled on the queue; meanwhile runs
    // after the document began.
    bool spoolOnePage(const std::function<void()> &meanwhile = {})
    {
        SpooledPrinter printer;
        if (!printer.open())
            return false;
        QPainter painter;
        if (!printer.begin(painter))
            return false;
        painter.drawText(QPointF(20, 40), QStringLiteral("Anna Berg"));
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

} // namespace
} // namespace vantix::printing
