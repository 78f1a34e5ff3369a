#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>

// The feeders behind OutsideInputReaders: outside_inputs.cpp holds the
// readers of the lower folders, outside_files.cpp those of the files the
// devices, exchange and app folders read.
namespace vantix::test {

using OutsideInputFeeder = std::function<void(const QByteArray &bytes, const QString &scratch)>;
using OutsideInputFeeders = std::map<QString, OutsideInputFeeder>;

OutsideInputFeeders FileReaderFeeders();

// Writes bytes to name in folder (creating its folders); the path.
QString WriteScratchFile(const QString &folder, const QString &name, const QByteArray &bytes);

} // namespace vantix::test
