// Every writer that replaces a file, by the same rules: an earlier file
// keeps its permissions, a symbolic link stays and the file it names is
// replaced, and a file that may not be written (its owner made it
// read-only, or it is another user's) is refused in the same words and
// left as it was. Nothing of a write stays beside the file.
#include "benchmarks/replacing_writers.h"
#include "exchange/update/update_client.h"
#include "foundation/messages/message_sink.h"
#include "printing/printers/pdf_output.h"
#include "tests/common/temp_dir.h"
#include "tests/common/thread_user.h"
#include "tests/exchange/local_http_server.h"
#include "tests/exchange/update/test_signing.h"
#include "tests/exchange/update/update_test_context.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace vantix::replaced_file_rules {
namespace {

struct Writer
{
    bench::ReplacingWriter writer;
    // Mode bits the writer adds of its own (a program made executable).
    mode_t added = 0;
};

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

mode_t modeOf(const QString &path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// What a write left beside the file: hidden names (the writers' own).
QStringList hiddenIn(const QString &folder)
{
    QStringList hidden;
    for (const QString &name :
         QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        if (name.startsWith(QLatin1Char('.')))
            hidden << name;
    return hidden;
}

// The last line of the last message shown: the cause under a writer's own
// first line.
QString lastCause(const ScriptedMessages &messages)
{
    for (auto it = messages.shown().rbegin(); it != messages.shown().rend(); ++it)
        if (it->text.contains(QStringLiteral("kunde inte skrivas")))
            return it->text.split(QStringLiteral("\r\n")).last();
    return {};
}

Writer pdfOutput()
{
    return {{QStringLiteral("PDF output"), QStringLiteral("kort.pdf"), true,
             [](const QString &folder, QString &problem) {
                 const QString path = QDir(folder).filePath(QStringLiteral("kort.pdf"));
                 printing::PdfSettings().clear();
                 // The user chose the name in the save dialog.
                 printing::SetPdfFileChooser([path](const QString &, const QString &) { return path; });
                 ScriptedMessages messages;
                 bool ok = printing::StartPdfDocument(QString());
                 if (ok) {
                     printing::PdfPainter()->drawText(100, 100, QStringLiteral("Kort 4711"));
                     ok = printing::FinishPdfDocument(true);
                 }
                 printing::SetPdfFileChooser({});
                 printing::PdfSettings().clear();
                 if (!ok)
                     problem = lastCause(messages);
                 return ok;
             }},
            0};
}

// The update client fetching its restart program over the one in the
// program folder (which its signature does not vouch for).
Writer restartProgram(const std::shared_ptr<test::LocalHttpServer> &server, const QByteArray &restart)
{
    return {{QStringLiteral("update: restart program"), QStringLiteral("restart"), true,
             [server, restart](const QString &folder, QString &problem) {
                 const QString program = folder + QLatin1Char('/');
                 QFile old(program + QStringLiteral("vantix"));
                 // Older than the server's package, which is then ticked.
                 if (!old.open(QIODevice::WriteOnly) || old.write("old program") != 11 || !old.flush())
                     return false;
                 old.setFileTime(QDateTime(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC),
                                 QFileDevice::FileModificationTime);
                 old.close();
                 ScriptedMessages messages;
                 exchange::UpdateClient client(test::TestUpdateContext(server->base(), program));
                 exchange::UpdateClient::DownloadReport report{{}, [](const QString &) {}};
                 if (!client.search({}) || !client.download(report))
                     return false;
                 client.finish();
                 problem = lastCause(messages);
                 return problem.isEmpty() && fileBytes(program + QStringLiteral("restart")) == restart;
             }},
            0100};
}

class ReplacedFileRules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Folders that the other user of the refusals can enter and write.
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
        scratch = dir.filePath(QStringLiteral("scratch"));
        QDir().mkpath(scratch);
        ASSERT_EQ(::chmod(QFile::encodeName(scratch).constData(), 0777), 0);
        for (auto &writer : bench::ReplacingWriters(scratch))
            writers.push_back({std::move(writer), 0});
        writers.push_back(pdfOutput());
        const auto server = std::make_shared<test::LocalHttpServer>();
        const auto putSigned = [&server](const QByteArray &path, const QByteArray &body) {
            server->putFile(path, body, QDateTime(QDate(2024, 6, 10), QTime(12, 0), Qt::UTC));
            server->putFile(path + ".sig", test::SignWithTestKey(body));
        };
        putSigned("/download/auto/auto_vantix.run", "#!/bin/sh\nprintf 'new program' > \"$1\"\n");
        server->putFile("/download/auto/auto_vantix.txt", "Version=2.1\r\nDate=2024-06-10\r\n");
        const QByteArray restart = "#!/bin/sh\nexit 0\n";
        putSigned("/download/auto/restart", restart);
        writers.push_back(restartProgram(server, restart));
    }

    // A new folder for one writer and one case.
    QString caseFolder()
    {
        const QString folder = dir.filePath(QStringLiteral("fall%1").arg(++cases));
        QDir().mkpath(folder);
        ::chmod(QFile::encodeName(folder).constData(), 0777);
        return folder;
    }

    test::TempDir dir;
    QString scratch;
    std::vector<Writer> writers;
    int cases = 0;
};

TEST_F(ReplacedFileRules, AnEarlierFileKeepsItsPermissionsAndALinkStaysALink)
{
    for (const Writer &row : writers) {
        const bench::ReplacingWriter &writer = row.writer;
        const std::string name = writer.name.toStdString();
        const QByteArray earlier = "earlier " + writer.fileName.toUtf8();

        // A file only its owner may read.
        QString folder = caseFolder();
        QString file = QDir(folder).filePath(writer.fileName);
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(earlier) == earlier.size()) << name;
        }
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
        QString problem;
        EXPECT_TRUE(writer.write(folder, problem)) << name << ": " << problem.toStdString();
        EXPECT_NE(fileBytes(file), earlier) << name;
        EXPECT_EQ(modeOf(file), 0600u | row.added) << name;
        EXPECT_EQ(hiddenIn(folder), QStringList()) << name;

        // A link to a file in another folder: the link stays, the file it
        // names is replaced there, keeping its permissions.
        folder = caseFolder();
        const QString elsewhere = caseFolder();
        const QString real = QDir(elsewhere).filePath(writer.fileName);
        {
            QFile f(real);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(earlier) == earlier.size()) << name;
        }
        ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
        file = QDir(folder).filePath(writer.fileName);
        ASSERT_TRUE(QFile::link(real, file)) << name;
        problem.clear();
        EXPECT_TRUE(writer.write(folder, problem)) << name << ": " << problem.toStdString();
        EXPECT_TRUE(QFileInfo(file).isSymLink()) << name;
        EXPECT_EQ(QFileInfo(file).symLinkTarget(), real) << name;
        EXPECT_NE(fileBytes(real), earlier) << name;
        EXPECT_EQ(modeOf(real), 0640u | row.added) << name;
        EXPECT_EQ(hiddenIn(folder), QStringList()) << name;
        EXPECT_EQ(hiddenIn(elsewhere), QStringList()) << name;
    }
}

// As root, the writers run as another user here, whom file modes bind.
TEST_F(ReplacedFileRules, AFileThatMayNotBeWrittenIsRefusedInTheSameWordsAndKept)
{
    const uid_t self = ::geteuid() == 0 ? test::kOtherUser : ::geteuid();
    const struct
    {
        const char *name;
        mode_t mode;
        uid_t owner;
    } cases[] = {
        {"a file its owner made read-only", 0444, self},
        {"another user's file", 0644, 12345},
    };
    for (const auto &c : cases) {
        if (c.owner != self && ::geteuid() != 0)
            continue;
        for (const Writer &row : writers) {
            const bench::ReplacingWriter &writer = row.writer;
            const std::string name = std::string(c.name) + ", " + writer.name.toStdString();
            const QByteArray earlier = "earlier " + writer.fileName.toUtf8();
            const QString folder = caseFolder();
            const QString file = QDir(folder).filePath(writer.fileName);
            {
                QFile f(file);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(earlier) == earlier.size()) << name;
            }
            const QByteArray encoded = QFile::encodeName(file);
            ASSERT_EQ(::chown(encoded.constData(), c.owner, c.owner), 0) << name;
            ASSERT_EQ(::chmod(encoded.constData(), c.mode), 0) << name;
            QString problem;
            bool written = false;
            {
                test::ThreadAsOtherUser user;
                ASSERT_EQ(user.problem(), QString());
                written = writer.write(folder, problem);
            }
            EXPECT_FALSE(written) << name;
            EXPECT_EQ(fileBytes(file), earlier) << name;
            EXPECT_EQ(modeOf(file), c.mode) << name;
            EXPECT_EQ(hiddenIn(folder), QStringList()) << name;
            if (writer.toldCause) {
                EXPECT_EQ(problem, QStringLiteral("Filen %1 kunde inte skrivas: filen \"%2\" är skrivskyddad.")
                                       .arg(writer.fileName, file))
                    << name;
            }
        }
    }
}

} // namespace
} // namespace vantix::replaced_file_rules
