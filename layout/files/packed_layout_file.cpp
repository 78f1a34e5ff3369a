/*
 * Reads and writes layout files that are either plain text or packed, where a packed file is a
 * size header, a marker byte, the text, then the images concatenated in fim-record order. Writers
 * build the header from PlainLayoutBytes and imageBytes, which tries the logo folder before files
 * on disk. Every reader goes through ParseSizeHeader and takes each part with takeBytes in header
 * order, pairing entry j with the j-th fim dat from imageNames. ReadLayoutContainer fills an
 * EmbeddedFileStore, LoadLayoutText returns only the text, and UnpackLayoutFile fills a
 * TempLogoFolder. "Damaged" means the file was cut short.
 */
#include "layout/files/packed_layout_file.h"
#include "foundation/files/whole_file.h"

#include "foundation/messages/message_sink.h"
#include "foundation/files/stored_path.h"
#include "layout/records/layout_record.h"
#include "layout/layout_texts.h"
#include "layout/legacy_import/legacy_layout_import.h"
#include "layout/files/logo_folder.h"
#include "layout/files/plain_layout_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QtNumeric>

namespace vantix::layout {

namespace {

bool isFimRecord(const QString &line)
{
    return GetLayoutValue(QStringLiteral("typ"), line).compare(u"fim", Qt::CaseInsensitive) == 0;
}

QString datOf(const QString &line)
{
    return GetLayoutValue(QStringLiteral("dat"), line);
}

// The names the images pair with: an empty name for the text entry, then
// the dat of every fim record after the header, in order.
QStringList imageNames(const QStringList &lines)
{
    QStringList names{QString()};
    for (qsizetype i = 1; i < lines.size(); ++i)
        if (isFimRecord(lines[i]))
            names.append(datOf(lines[i]));
    return names;
}

QByteArray readExisting(const QString &nativePath)
{
    if (nativePath.isEmpty())
        return {};
    // A path that finds no regular file, or a failed read, gives empty bytes.
    const QString found = FindPathIgnoringCase(nativePath);
    if (found.isEmpty() || !QFileInfo(found).isFile())
        return {};
    QByteArray bytes;
    return ReadWholeFile(found, bytes) ? bytes : QByteArray();
}

QByteArray imageFromFiles(const QString &dat, const PackSources &sources)
{
    // A background image whose dat starts with "bgb_" is read first from the remembered background
    // source. The stored path is used only when that source gives nothing.
    if (dat.startsWith(u"bgb_")) {
        const QByteArray bytes = readExisting(sources.backgroundSourceFile);
        if (!bytes.isEmpty())
            return bytes;
    }
    return readExisting(StoredToNative(ResolveProgramRelativePath(dat)));
}

QByteArray imageBytes(const QString &dat, const PackSources &sources)
{
    if (dat.isEmpty())
        return {};
    // The order is: held or folder bytes first, then a kept-empty mark stops the search, and only
    // then the files on disk.
    if (const TempLogoFolder *folder = sources.logoFolder) {
        const QByteArray bytes = folder->logoBytes(dat);
        if (!bytes.isEmpty())
            return bytes;
        // Empty in the file opened: saved as it was, whatever file now
        // has its name.
        if (folder->keptEmpty(dat))
            return {};
    }
    return imageFromFiles(dat, sources);
}

void showError(const QString &text)
{
    ShowMessage({QCoreApplication::applicationName(), text, MbOk | MbIconError});
}

// Bytes from pos, at most size, never past the end.
QByteArray takeBytes(const QByteArray &bytes, qsizetype &pos, qint64 size)
{
    const qsizetype available = std::max<qsizetype>(0, bytes.size() - pos);
    // A negative size counts as 0, and the count is capped at what remains. For example, with 10
    // bytes, pos 8 and size 5, two bytes are taken and pos becomes 10.
    const qsizetype count = static_cast<qsizetype>(std::min<qint64>(std::max<qint64>(size, 0), available));
    QByteArray part = bytes.mid(pos, count);
    pos += count;
    return part;
}

// The header names more bytes than follow the marker: the file was cut
// inside its text or its images.
bool containerIsCut(const SizeHeader &header, qsizetype available)
{
    // A sum that overflows qint64 is treated as a cut file, since no file can hold it.
    qint64 sum = 0;
    for (const qint64 size : header.sizes)
        if (qAddOverflow(sum, size, &sum))
            return true;
    return sum > available;
}

void setDamaged(bool *damaged, bool value)
{
    if (damaged)
        *damaged = value;
}

} // namespace

SizeHeader ParseSizeHeader(const QByteArray &bytes)
{
    SizeHeader header;
    const qsizetype marker = bytes.indexOf(kHeaderMarker);
    // The marker must sit at index 511 or earlier, so that the header and marker together fit in
    // kMaxSizeHeader.
    if (marker < 0 || marker + 1 > kMaxSizeHeader)
        return header;
    bool digit = false;
    // A single byte other than a digit or TAB before the first 0xFE makes the whole file plain
    // text.
    for (qsizetype i = 0; i < marker; ++i) {
        const char c = bytes[i];
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c != '\t')
            return header;
    }
    if (!digit)
        return header;
    header.present = true;
    header.dataStart = marker + 1;
    QByteArray prefix = bytes.left(marker);
    // The trailing TAB is chopped so that "12\t0\t" splits into "12" and "0" rather than ending in
    // an empty entry. An empty entry from a doubled TAB fails toLongLong and is recorded as 0.
    if (prefix.endsWith('\t'))
        prefix.chop(1);
    for (const QByteArray &entry : prefix.split('\t')) {
        bool ok = false;
        const qint64 size = entry.toLongLong(&ok);
        if (!ok || size < 0)
            header.allNumbers = false;
        header.sizes.append(ok ? size : 0);
    }
    return header;
}

QByteArray BuildPackedLayout(const QStringList &lines, const PackSources &sources, QString *error)
{
    const QByteArray text = PlainLayoutBytes(lines);
    // For example, a 120-byte text with fim images of 3000 and 0 bytes gives "120\t3000\t0\t",
    // then 0xFE, the text, and the 3000 image bytes.
    QByteArray header = QByteArray::number(text.size()) + '\t';
    QByteArray images;
    const QStringList names = imageNames(lines);
    // Starting at j = 1 skips the text entry. A fim record with no image still writes a 0 entry,
    // which keeps later entries aligned with their records.
    for (qsizetype j = 1; j < names.size(); ++j) {
        const QByteArray image = imageBytes(names[j], sources);
        header += QByteArray::number(image.size()) + '\t';
        images += image;
    }
    header += kHeaderMarker;
    if (header.size() > kMaxSizeHeader) {
        if (error)
            *error = LayoutText("The layout holds too many images to be packed",
                                QString::fromUtf8("Layouten har för många bilder för att kunna packas"));
        return {};
    }
    if (error)
        error->clear();
    // The header is never empty, so an empty result always means the header was too large;
    // PackLayoutFile relies on this.
    return header + text + images;
}

QStringList LostImages(const QStringList &lines, const PackSources &sources)
{
    QStringList lost;
    const TempLogoFolder *folder = sources.logoFolder;
    if (!folder)
        return lost;
    const QStringList names = imageNames(lines);
    // A name counts as lost when the folder claims it but gives no bytes. Such names are listed
    // once each, ignoring case.
    for (qsizetype j = 1; j < names.size(); ++j)
        if (!names[j].isEmpty() && folder->hasLogo(names[j]) && folder->logoBytes(names[j]).isEmpty() &&
            !lost.contains(names[j], Qt::CaseInsensitive))
            lost << names[j];
    return lost;
}

QStringList UnreadableImages(const QStringList &lines, const PackSources &sources)
{
    QStringList unreadable;
    const TempLogoFolder *folder = sources.logoFolder;
    const QStringList names = imageNames(lines);
    for (qsizetype j = 1; j < names.size(); ++j) {
        const QString &name = names[j];
        // A name is skipped when the folder has it or keeps it empty, or when its bytes can still
        // be read. It is reported by its native path, with exact-match deduplication.
        if (name.isEmpty() || (folder && (folder->hasLogo(name) || folder->keptEmpty(name))) ||
            !imageBytes(name, sources).isEmpty())
            continue;
        const QString file = StoredToNative(ResolveProgramRelativePath(name));
        if (!unreadable.contains(file))
            unreadable << file;
    }
    return unreadable;
}

bool PackLayoutFile(const QString &fileName, const QStringList &lines, const PackSources &sources,
                    QString *problem)
{
    QString error;
    const QByteArray bytes = BuildPackedLayout(lines, sources, &error);
    if (bytes.isEmpty()) {
        showError(error + "\r\n" + fileName);
        return false;
    }
    return WriteWholeFile(fileName, bytes, problem);
}

bool SaveLayoutFile(const QString &fileName, const QStringList &lines, const PackSources &sources,
                    QString *problem)
{
    return IsPackedLayoutName(fileName) ? PackLayoutFile(fileName, lines, sources, problem)
                                        : WritePlainLayoutFile(fileName, lines, problem);
}

void EmbeddedFileStore::clear()
{
    m_index.clear();
    m_files.clear();
    m_stream.clear();
}

void EmbeddedFileStore::add(const QString &name, const QByteArray &bytes)
{
    // The position is the size of m_files before appending. For example, a 100-byte first image
    // "a" gives "a\t0\t100", and the next entry starts at 100.
    m_index.append(name + '\t' + QString::number(m_files.size()) + '\t' + QString::number(bytes.size()));
    m_files += bytes;
}

bool EmbeddedFileStore::GetEmbeddedFile(const QString &name)
{
    for (const QString &line : m_index) {
        const QStringList parts = line.split('\t');
        // The first index line with the name wins; lines that do not have exactly three parts are
        // skipped.
        if (parts.size() != 3 || parts[0].compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const qint64 position = parts[1].toLongLong();
        const qint64 size = parts[2].toLongLong();
        // The zero-size entries that readers add for empty images return false here, as does any
        // range that would run past m_files.
        if (size <= 0 || position < 0 || position + size > m_files.size())
            return false; // an empty entry: the caller falls back to the file
        m_stream = m_files.mid(position, size);
        return true;
    }
    return false;
}

EmbeddedFileStore &EmbeddedFiles()
{
    static EmbeddedFileStore store;
    return store;
}

bool GetEmbeddedFile(const QString &name)
{
    return EmbeddedFiles().GetEmbeddedFile(name);
}

bool ReadLayoutContainer(const QString &fileName, QStringList &lines, EmbeddedFileStore &store, bool *damaged)
{
    // The flag is reset first so that every early return leaves *damaged defined.
    setDamaged(damaged, false);
    QByteArray bytes;
    if (!ReadWholeFile(fileName, bytes))
        return false;
    const SizeHeader header = ParseSizeHeader(bytes);
    if (!header.present) {
        // Without a header, the whole file is the text. An empty file leaves the lines untouched.
        if (!bytes.isEmpty())
            lines = SplitLayoutText(bytes);
        setDamaged(damaged, LayoutTextIsCut(bytes));
        return true;
    }
    // A non-numeric entry returns false before the lines are touched.
    if (!header.allNumbers)
        return false;
    qsizetype pos = header.dataStart;
    const QByteArray text = takeBytes(bytes, pos, header.sizes.value(0));
    // The file is damaged when the header names more bytes than follow the marker, or when the
    // text is cut. Reading continues either way.
    setDamaged(damaged, containerIsCut(header, bytes.size() - header.dataStart) || LayoutTextIsCut(text));
    lines = SplitLayoutText(text);
    if (header.sizes.size() > 1) {
        const QStringList names = imageNames(lines);
        for (qsizetype j = 1; j < header.sizes.size(); ++j)
            store.add(names.value(j), takeBytes(bytes, pos, header.sizes[j]));
    }
    return true;
}

bool LoadLayoutText(const QString &fileName, QStringList &lines, bool *damaged)
{
    setDamaged(damaged, false);
    QByteArray bytes;
    if (!QFileInfo(fileName).isFile() || !ReadWholeFile(fileName, bytes))
        return false;
    const SizeHeader header = ParseSizeHeader(bytes);
    QByteArray text = bytes;
    bool cut = false;
    if (header.present) {
        qsizetype pos = header.dataStart;
        text = takeBytes(bytes, pos, header.sizes.value(0));
        // In both cases, when the file is damaged the lines are left untouched.
        cut = containerIsCut(header, bytes.size() - header.dataStart);
    }
    if (cut || LayoutTextIsCut(text)) {
        setDamaged(damaged, true);
        return false;
    }
    lines = SplitLayoutText(text);
    return true;
}

LayoutLoad ReadLayoutLines(const QString &fileName, QStringList &lines, EmbeddedFileStore &store)
{
    if (!QFileInfo(fileName).isFile())
        return LayoutLoad::Missing;
    if (IsLegacyLayoutName(fileName)) {
        // Legacy files are converted without any damage check.
        ConvertLegacyLayout(fileName, lines);
        return LayoutLoad::Loaded;
    }
    bool cut = false;
    if (IsPackedLayoutName(fileName)) {
        if (!ReadLayoutContainer(fileName, lines, store, &cut))
            return LayoutLoad::Unreadable;
    } else {
        QByteArray bytes;
        if (!ReadWholeFile(fileName, bytes))
            return LayoutLoad::Unreadable;
        cut = LayoutTextIsCut(bytes);
        lines = SplitLayoutText(bytes);
    }
    if (cut) {
        // What was read is not the layout: nothing of it may be drawn.
        lines.clear();
        return LayoutLoad::Damaged;
    }
    return LayoutLoad::Loaded;
}

QString DamagedLayoutText(const QString &fileName)
{
    return LayoutText("The layout is damaged: the file ends inside a record or an image. It cannot be used.",
                      QString::fromUtf8("Layouten är skadad: filen slutar mitt i en post eller en bild. "
                                        "Den kan inte användas.")) +
           "\r\n" + fileName;
}

bool LoadLayoutLines(const QString &fileName, QStringList &lines, EmbeddedFileStore &store, bool *damaged)
{
    const LayoutLoad load = ReadLayoutLines(fileName, lines, store);
    setDamaged(damaged, load == LayoutLoad::Damaged);
    // An Unreadable load shows no message here.
    if (load == LayoutLoad::Missing)
        showError("Failed to open " + fileName);
    else if (load == LayoutLoad::Damaged)
        showError(DamagedLayoutText(fileName));
    return load == LayoutLoad::Loaded;
}

bool UnpackLayoutFile(const QString &fileName, QStringList &lines, TempLogoFolder &folder, bool *damaged)
{
    setDamaged(damaged, false);
    // The folder and its held images are emptied before the read, so a read that then fails still
    // leaves them empty. The result of Prepare is ignored because images then go to memory.
    folder.Prepare(true);
    QByteArray bytes;
    if (!ReadWholeFile(fileName, bytes))
        return false;
    SizeHeader header = ParseSizeHeader(bytes);
    if (!header.present) {
        if (!bytes.isEmpty())
            lines = WholeLayoutRecords(bytes);
        setDamaged(damaged, LayoutTextIsCut(bytes));
        return true;
    }
    qint64 sum = 0;
    // An overflowing header returns false before the lines are touched.
    for (const qint64 size : header.sizes)
        if (qAddOverflow(sum, size, &sum))
            return false; // sizes no file can hold: damaged
    const qsizetype after = bytes.size() - header.dataStart;
    // A header whose sizes total 0, or match the bytes after the marker exactly, is trusted.
    // Otherwise the text length is counted over the leading lines that start with "typ" (in any
    // case), each including its LF. For example, lines of 40 and 50 bytes give 90.
    if (sum > 0 && sum != after) {
        // The header does not describe the file: the text is the run of
        // lines that begin with "typ".
        qint64 textLength = 0;
        qsizetype pos = header.dataStart;
        while (pos < bytes.size()) {
            const qsizetype lf = bytes.indexOf('\n', pos);
            const qsizetype end = lf < 0 ? bytes.size() : lf + 1;
            if (!bytes.mid(pos, 3).toLower().startsWith("typ"))
                break;
            textLength += end - pos;
            pos = end;
        }
        header.sizes[0] = textLength;
    }
    // Fewer bytes than the header names, or text that stops inside a
    // record, is a cut file: what could be read is still handed over.
    const bool cut = sum > after;
    qsizetype pos = header.dataStart;
    const QByteArray text = takeBytes(bytes, pos, header.sizes[0]);
    setDamaged(damaged, cut || LayoutTextIsCut(text));
    const QStringList allLines = WholeLayoutRecords(text);
    // Pair images with every fim record, as written, before the editor
    // drops the fim records without a file name.
    const QStringList names = imageNames(allLines);
    lines.clear();
    for (qsizetype i = 0; i < allLines.size(); ++i) {
        // Fim records with an empty dat are dropped, but names was taken from allLines first, so
        // image j still pairs with its record.
        if (i > 0 && isFimRecord(allLines[i]) && datOf(allLines[i]).isEmpty())
            continue;
        lines.append(allLines[i]);
    }
    // When this returns false, the lines already hold the text.
    if (header.sizes.size() > 1 && !header.allNumbers)
        return false;
    // Without a folder the images are held in memory: a save writes back
    // what the file held.
    // A picture the file holds empty (its header says 0 bytes, not a cut
    // file's missing end) stays empty.
    for (qsizetype j = 1; j < header.sizes.size(); ++j) {
        // A zero-size entry consumes no bytes. The bytes of a refused duplicate or empty name are
        // still taken, because takeBytes runs before StoreLogoFile, so pos stays aligned.
        if (header.sizes[j] == 0)
            folder.KeepEmpty(names.value(j));
        else
            folder.StoreLogoFile(names.value(j), takeBytes(bytes, pos, header.sizes[j]));
    }
    return true;
}

} // namespace vantix::layout
