/*
 * Keeps every trace line of this run in memory and, on each call, rewrites the whole trace file
 * from that list, so the file holds only this run's lines. AppendLineToFile instead adds one
 * timestamped line to an existing file and keeps nothing.
 */
#include "foundation/system/trace_log.h"

#include "foundation/text/ansi_codec.h"
#include "foundation/system/app_folders.h"
#include "foundation/dates/date_time_format.h"
#include "foundation/format_settings.h"

#include <QFile>
#include <QFileInfo>

namespace vantix {

namespace {

QStringList &Lines()
{
    static QStringList lines;
    return lines;
}

QString TracePath()
{
    return GetAppFolder() + QLatin1String(kTraceFileName);
}

QString Timestamped(const QString &text)
{
    return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), Now()) + ' ' + text;
}

void AddAndWrite(const QString &text, bool withTimestamp)
{
    Lines().append(withTimestamp ? Timestamped(text) : text);
    QByteArray bytes;
    for (const QString &line : Lines())
        bytes += ToAnsi(line) + "\r\n";
    QFile file(TracePath());
    // Because everything is rewritten each time, lines lost to a failed open reach the file on the
    // next write that succeeds. A failed open is ignored.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

} // namespace

void WriteLog(const QString &text, bool withTimestamp) noexcept
{
    // Catching everything stops an exception from leaving a noexcept function, which would
    // terminate the program.
    try {
        AddAndWrite(text, withTimestamp);
    } catch (...) {
    }
}

void WriteLogIfEnabled(const QString &text, bool withTimestamp) noexcept
{
    try {
        if (QFileInfo::exists(TracePath()))
            AddAndWrite(text, withTimestamp);
    } catch (...) {
    }
}

void AppendLineToFile(const QString &text, bool inModuleFolder, const QString &fileName) noexcept
{
    try {
        const QString folder = inModuleFolder ? GetModuleFolder() : GetAppFolder();
        QFile file(folder + fileName);
        if (!file.exists())
            return;
        // ReadWrite never creates: the file exists (checked above).
        if (!file.open(QIODevice::ReadWrite) || !file.seek(file.size()))
            return;
        file.write(ToAnsi(Timestamped(text)) + "\r\n");
    } catch (...) {
    }
}

QStringList LogLines()
{
    return Lines();
}

void ResetLogLines()
{
    Lines().clear();
}

} // namespace vantix
