// libFuzzer entry for the readers of outside input (replay_main.cpp drives
// it in the program's own build): VANTIX_FUZZ_READER names the reader (see
// tests/outside/outside_inputs.cpp). Each input runs with its own scratch
// folder inside a private folder that also holds the process's current
// folder and temporary folder; anything written outside the scratch folder
// stops the run.
#include "foundation/system/app_folders.h"
#include "foundation/messages/message_sink.h"
#include "tests/outside/outside_inputs.h"

#include <QApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct Run
{
    QString reader;
    std::unique_ptr<QTemporaryDir> root;
    QString scratch, current, temp;
};

Run &run()
{
    static Run r;
    return r;
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// libFuzzer reads its arguments after LLVMFuzzerInitialize, which moves the
// current folder: corpus folders and artifact prefixes become absolute.
void makePathsAbsolute(int argc, char **argv)
{
    static std::vector<QByteArray> kept;
    kept.reserve(std::size_t(argc));
    for (int i = 1; i < argc; ++i) {
        QByteArray arg(argv[i]);
        QByteArray prefix;
        if (arg.startsWith("-artifact_prefix=") || arg.startsWith("-exact_artifact_path=")) {
            prefix = arg.left(arg.indexOf('=') + 1);
            arg = arg.mid(prefix.size());
        } else if (arg.startsWith('-')) {
            continue;
        }
        if (arg.isEmpty() || arg.startsWith('/'))
            continue;
        const bool folderPrefix = arg.endsWith('/');
        QByteArray absolute = QDir::current().absoluteFilePath(QString::fromLocal8Bit(arg)).toLocal8Bit();
        if (folderPrefix && !absolute.endsWith('/'))
            absolute += '/';
        kept.push_back(prefix + absolute);
        argv[i] = kept.back().data();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application is a static here, destroyed at exit after what is
    // made later: the database connection list is made first, so that the
    // application's clean-up still finds it.
    QSqlDatabase::connectionNames();
    static QApplication app(*argc, *argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    // Messages are answered as a headless run answers them, and not printed.
    vantix::SetMessageHandler([](const vantix::MessageRequest &r) { return vantix::CautiousAnswer(r.flags); });

    Run &r = run();
    r.reader = qEnvironmentVariable("VANTIX_FUZZ_READER");
    if (!vantix::test::OutsideInputReaders().contains(r.reader)) {
        std::fprintf(stderr, "VANTIX_FUZZ_READER must name one of: %s\n",
                     qPrintable(vantix::test::OutsideInputReaders().join(QLatin1Char(' '))));
        std::exit(2);
    }
    makePathsAbsolute(*argc, *argv);
    r.root = std::make_unique<QTemporaryDir>();
    const QDir root(r.root->path());
    r.scratch = root.filePath(QStringLiteral("scratch"));
    r.current = root.filePath(QStringLiteral("current"));
    r.temp = root.filePath(QStringLiteral("temp"));
    for (const QString &folder : {r.current, r.temp, root.filePath(QStringLiteral("program"))})
        QDir().mkpath(folder);
    qputenv("TMPDIR", r.temp.toLocal8Bit());
    qputenv(vantix::kProgramFolderEnv, root.filePath(QStringLiteral("program")).toLocal8Bit());
    QDir::setCurrent(r.current);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Run &r = run();
    QDir().mkpath(r.scratch);
    vantix::test::FeedOutsideInput(r.reader, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)),
                                   r.scratch);
    QDir(r.scratch).removeRecursively();
    const QStringList left = entries(r.current) + entries(r.temp);
    if (!left.isEmpty()) {
        std::fprintf(stderr, "written outside the scratch folder: %s\n", qPrintable(left.join(QLatin1Char(' '))));
        std::abort();
    }
    return 0;
}
