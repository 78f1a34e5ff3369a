#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

// Writing the export files. Several workstations may append to one shared
// file, so a line is appended in place under an exclusive lock on the file
// instead of rewriting it; numbered files are created only where no file
// of that name exists.
namespace vantix::exchange {

// How long an append waits for another writer's lock before it fails.
inline constexpr std::chrono::milliseconds kExportLockWait{5000};

// The number after the last file (names sorted ignoring case) matching
// prefix*suffix.ext in the folder: the text between prefix and suffix plus
// one, or 1 when there is none or it is not a number.
qint64 NextExportFileNumber(const QString &folder, const QString &prefix, const QString &suffix,
                            const QString &extension);
// folder + prefix + number padded with "0" to width (never cut) + suffix + "." + extension.
QString ExportFileName(const QString &folder, const QString &prefix, qint64 number, int width,
                       const QString &suffix, const QString &extension);
QString NextExportFileName(const QString &folder, const QString &prefix, const QString &suffix,
                           const QString &extension, int width);

// Creates the next numbered file that does not exist yet (the number
// stepped past files that appeared meanwhile): the bytes are written under
// a temporary name in the folder, synced, and only then given the name, so
// no part of a file is ever seen under it. The path written, or nullopt
// with error set (the system's reason).
std::optional<QString> WriteNumberedExportFile(const QString &folder, const QString &prefix,
                                               const QString &suffix, const QString &extension, int width,
                                               const QByteArray &bytes, QString &error);

// Appends line + CR LF to the file under an exclusive lock in one write
// (a write that stops short is cut off again, so no half line stays), creating the
// file when missing. An empty file first gets namesLine + CR LF when one is
// given; a file whose last byte is no line break first gets CR LF. A lock
// not had within lockWait fails like a failed write. Only writers that
// take the same lock are kept apart.
bool AppendExportLine(const QString &path, const QByteArray &line, const std::optional<QByteArray> &namesLine,
                      std::chrono::milliseconds lockWait, QString &error);

} // namespace vantix::exchange
