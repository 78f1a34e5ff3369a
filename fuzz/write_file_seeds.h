#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>

#include <functional>

// The seeds of the readers of files the devices, exchange and app folders
// take from outside (tests/outside/outside_files.cpp).
namespace vantix::fuzz {

using SeedWriter = std::function<void(const QString &reader, const QString &name, const QByteArray &bytes)>;

// Writes through seed; work is a private folder for the writers' files.
void WriteFileReaderSeeds(const SeedWriter &seed, const QDir &work);

} // namespace vantix::fuzz
