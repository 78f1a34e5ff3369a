/*
 * Turns layout records into file bytes and back. Writing converts each line with ToAnsi, ends it
 * with CR LF and hands the result to WriteWholeFile. Reading decodes with FromAnsi, splits at any
 * kind of line break and can drop a last record that has no break after it. Two name checks sort
 * file names by extension, ignoring case.
 */
#include "layout/files/plain_layout_file.h"
#include "foundation/files/whole_file.h"

#include "foundation/text/ansi_codec.h"

#include <QFile>

namespace vantix::layout {

QByteArray PlainLayoutBytes(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += ToAnsi(line);
        bytes += "\r\n";
    }
    return bytes;
}

// Example: "a\r\nb\rc" gives "a", "b", "c", while "a\n\n" gives "a" and "", since the second break
// closes an empty line.
QStringList SplitLayoutText(const QByteArray &bytes)
{
    const QString text = FromAnsi(bytes);
    QStringList lines;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == '\r' || c == '\n') {
            lines.append(text.mid(start, i - start));
            // Skipping the LF of a CR LF pair makes the pair one break; without it each CR LF
            // would add an empty line.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
        ++i;
    }
    // Text after the last break is kept here, and WholeLayoutRecords may drop it again.
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

bool LayoutTextIsCut(const QByteArray &bytes)
{
    return !bytes.isEmpty() && !bytes.endsWith('\n') && !bytes.endsWith('\r');
}

QStringList WholeLayoutRecords(const QByteArray &bytes)
{
    QStringList lines = SplitLayoutText(bytes);
    // Example: "a\r\nb" splits into "a" and "b"; it does not end with a break, so "b" is dropped.
    if (LayoutTextIsCut(bytes))
        lines.removeLast();
    return lines;
}

bool WritePlainLayoutFile(const QString &fileName, const QStringList &lines, QString *problem)
{
    return WriteWholeFile(fileName, PlainLayoutBytes(lines), problem);
}

bool ReadWholeFile(const QString &fileName, QByteArray &bytes)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    // Read errors show up only in error(), so a failed read returns false even when some bytes
    // were stored.
    return file.error() == QFileDevice::NoError;
}

bool IsPackedLayoutName(const QString &fileName)
{
    static const QStringList kinds{".kvb", ".kvc", ".kvm", ".kvl", ".kve", ".kvi"};
    for (const QString &ext : kinds)
        if (fileName.endsWith(ext, Qt::CaseInsensitive))
            return true;
    return false;
}

bool IsLegacyLayoutName(const QString &fileName)
{
    return fileName.endsWith(QStringLiteral(".lay"), Qt::CaseInsensitive);
}

} // namespace vantix::layout
