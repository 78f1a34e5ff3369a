#pragma once

#include "tests/common/temp_dir.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace vantix::printing::testing {

// A private CUPS scheduler: its own folders and socket, queues whose device
// is a file. The PPD passes PDF through cups-filters' pdftopdf, so a queue's
// file is the PDF it would send to a printer. CUPS_SERVER points at it for
// the object's life (libcups keeps the first server it sees, so one
// scheduler per test process).
class PrivateCups
{
public:
    // The longest the scheduler and lpadmin are given to start, answer or
    // end: they take well under a second, the bound only ends a wait for
    // one that hangs, on a machine however busy.
    static constexpr int kSchedulerWaitMs = 60000;

    PrivateCups() = default;
    ~PrivateCups();
    PrivateCups(const PrivateCups &) = delete;
    PrivateCups &operator=(const PrivateCups &) = delete;

    // "" when the scheduler runs; otherwise why it does not. Again after
    // stop: the same scheduler with its queues and jobs.
    QString start();
    // Stops the scheduler (as its service is stopped) and waits for it to end.
    void stop();
    // Adds a queue writing to outputFile; "" on success, else lpadmin's answer.
    QString addQueue(const QString &name, const QString &outputFile);
    // The same for a queue whose one medium is paper of the size in points
    // (e.g. "A4", 595, 842) instead of the CR80 card, printable but for
    // marginPoints at each edge.
    QString addQueue(const QString &name, const QString &outputFile, const QByteArray &medium,
                     int widthPoints, int heightPoints, int marginPoints = 0);
    // Waits until the file holds a complete PDF, at most milliseconds: the
    // bound only ends a wait for a job that never comes, on a machine
    // however busy.
    static bool waitForPdf(const QString &file, int milliseconds = 60000);
    QString root() const { return m_dir.path(); }
    QString outputPath(const QString &name) const { return m_dir.filePath("out/" + name); }
    QString readLog() const;
    // The requests the scheduler took, in order, each as its access log
    // gives it from the request line on ("POST / HTTP/1.1" 200 ...
    // CUPS-Get-Default ...).
    QStringList requests() const;

private:
    void write(const QString &name, const QByteArray &bytes);
    QString addQueueWithPpd(const QString &name, const QString &outputFile, const QString &ppdFile);

    test::TempDir m_dir;
    QProcess m_scheduler;
};

// One scheduler for a test suite's process, started before anything asks
// for a printer (libcups keeps the first server it sees). A fixture takes
// it in beside its test base with "using" for both suite functions.
class CupsForSuite
{
public:
    static void SetUpTestSuite()
    {
        cups() = std::make_unique<PrivateCups>();
        cupsProblem() = cups()->start();
    }
    static void TearDownTestSuite() { cups().reset(); }

protected:
    static std::unique_ptr<PrivateCups> &cups()
    {
        static std::unique_ptr<PrivateCups> scheduler;
        return scheduler;
    }
    // "" when the scheduler runs; otherwise why it does not.
    static QString &cupsProblem()
    {
        static QString problem;
        return problem;
    }
};

} // namespace vantix::printing::testing
