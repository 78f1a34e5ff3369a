#pragma once

#include "tests/common/temp_dir.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace vantix::printing::testing {

// A PPD for a queue of one medium that passes PDF through cups-filters'
// pdftopdf, so the queue's output file is the PDF a printer would get.
QByteArray FilePpd(const QByteArray &mediumName, int widthPoints, int heightPoints);
// The CR80 card and A4 paper.
QByteArray CardPpd();
QByteArray A4Ppd();

// A private CUPS scheduler for the test: its own folders and socket, and
// the card queue "VantixFile" whose device is the file `output`. Skips
// the test where cupsd or cups-filters are not installed.
class CupsQueue : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Adds a queue whose device is the file out/<name>.pdf and returns
    // that file; "" when lpadmin refused it (adminAnswer tells why).
    QString AddFileQueue(const QString &name, const QByteArray &ppd);
    // Waits until the file holds a complete PDF.
    bool WaitForFile(const QString &file, int milliseconds = 15000);
    bool WaitForOutput(int milliseconds = 15000) { return WaitForFile(output, milliseconds); }
    // The tail of the scheduler's error log, for failure messages.
    QString ReadLog();

    test::TempDir dir;
    QString root;
    QString socket;
    QString output; // the card queue's file
    QProcess scheduler;
    QString adminAnswer;

private:
    void Write(const QString &name, const QByteArray &bytes);
    bool Admin(const QStringList &arguments, QString &answer);
};

} // namespace vantix::printing::testing
