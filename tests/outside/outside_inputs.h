#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Every reader of outside input (files, clipboard texts, typed commands)
// fed with raw bytes, the same way for the regression corpus and for the
// fuzz targets in fuzz/. Inputs that carry several texts hold them one per
// line, in the order each reader names.
namespace vantix::test {

// The readers, by the names of their corpus folders.
const QStringList &OutsideInputReaders();

// Feeds the bytes through the named reader. The files it needs and every
// file it writes go below scratch, an empty folder that the caller
// provides and empties after the call; the reader's temporary files go to
// the process's temporary folder. False for an unknown reader.
bool FeedOutsideInput(const QString &reader, const QByteArray &bytes, const QString &scratch);

} // namespace vantix::test
