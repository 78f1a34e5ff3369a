#pragma once

// The bytes of a file of tests/corpus/, named by its path under that folder;
// empty (with a failed expectation) when it cannot be read.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

namespace vantix::test {

inline QByteArray CorpusFile(const QString &path)
{
    QFile in(QStringLiteral(VANTIX_SOURCE_DIR "/tests/corpus/") + path);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << path.toStdString();
    return in.readAll();
}

} // namespace vantix::test
