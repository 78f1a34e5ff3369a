#include "foundation/messages/message_sink.h"
#include "tests/common/program_folder_guard.h"
#include "tests/common/resource_use.h"
#include "tests/common/temp_dir.h"
#include "tests/outside/outside_inputs.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/resource.h>

namespace vantix::test {
namespace {

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

qint64 peakResidentKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The process's current and temporary folders point into a private folder
// while the inputs run, so that a file written anywhere but the scratch
// folder shows.
class Surroundings
{
public:
    explicit Surroundings(const QString &root)
        : m_previousFolder(QDir::currentPath())
        , m_previousTemp(qgetenv("TMPDIR"))
    {
        QDir().mkpath(root + "/current");
        QDir().mkpath(root + "/temp");
        QDir().mkpath(root + "/program");
        QDir::setCurrent(root + "/current");
        qputenv("TMPDIR", QString(root + "/temp").toLocal8Bit());
    }
    ~Surroundings()
    {
        QDir::setCurrent(m_previousFolder);
        qputenv("TMPDIR", m_previousTemp);
    }

private:
    QString m_previousFolder;
    QByteArray m_previousTemp;
};

} // namespace

// Inputs that once broke a reader (and whatever fuzzing finds later) stay in
// tests/corpus/<reader>/; each must come back quickly, within bounded
// memory, and write nothing outside its scratch folder.
TEST(OutsideInputs, StoredInputsEndQuicklyInBoundedMemoryAndWriteOnlyToTheirFolder)
{
    const QString corpus = QStringLiteral(VANTIX_SOURCE_DIR "/tests/corpus");
    TempDir root;
    Surroundings around(root.path());
    ProgramFolderGuard program(root.filePath("program"));
    ScriptedMessages messages;
    const QString scratch = root.filePath("scratch");
    int fed = 0;
    for (const QString &reader : entries(corpus)) {
        ASSERT_TRUE(OutsideInputReaders().contains(reader)) << "no reader for tests/corpus/" << reader.toStdString();
        QDirIterator files(corpus + '/' + reader, QDir::Files);
        while (files.hasNext()) {
            const QString file = files.next();
            QFile in(file);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
            const QByteArray bytes = in.readAll();
            const std::string name = (reader + '/' + files.fileName()).toStdString();
            QDir().mkpath(scratch);
            const qint64 peakBefore = peakResidentKb();
            // Processor time, ten times the slowest workbook's 3 s: beside a
            // busy machine their wall time reached 30 s.
            const qint64 cpuBefore = ProcessCpuMs();
            EXPECT_TRUE(FeedOutsideInput(reader, bytes, scratch)) << name;
            EXPECT_LT(ProcessCpuMs() - cpuBefore, BlowUpCpuMs(3000)) << name;
            EXPECT_LT(peakResidentKb() - peakBefore, 1024 * 1024) << name << ": more than 1 GB";
            QDir(scratch).removeRecursively();
            EXPECT_EQ(entries(root.filePath("current")), QStringList()) << name;
            EXPECT_EQ(entries(root.filePath("temp")), QStringList()) << name;
            EXPECT_EQ(entries(root.path()), (QStringList{"current", "program", "temp"})) << name;
            ++fed;
        }
    }
    EXPECT_GT(fed, 0) << "the corpus is empty";
}

} // namespace vantix::test
