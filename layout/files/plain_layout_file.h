#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The plain layout file: the records as CR LF lines in Windows-1252.
namespace vantix::layout {

QByteArray PlainLayoutBytes(const QStringList &lines);
// Lines split at CR LF, LF or CR; a final line break adds no empty line.
QStringList SplitLayoutText(const QByteArray &bytes);
// True when the text stops inside a record: every record is written with a
// line break after it, so text that does not end with one was cut.
bool LayoutTextIsCut(const QByteArray &bytes);
// The lines without a cut last record: the editor shows only whole records.
QStringList WholeLayoutRecords(const QByteArray &bytes);
// Writes the whole file at once (WriteWholeFile); the old file stays on a
// failure, whose cause is in *problem.
bool WritePlainLayoutFile(const QString &fileName, const QStringList &lines, QString *problem = nullptr);
bool ReadWholeFile(const QString &fileName, QByteArray &bytes);

// The packed kinds: ".kvb", ".kvc", ".kvm", ".kvl", ".kve", ".kvi".
bool IsPackedLayoutName(const QString &fileName);
bool IsLegacyLayoutName(const QString &fileName);

} // namespace vantix::layout
