/*
 * Builds and reads the protected archive. CreateSafeArchive deflates each listed file into a
 * private temporary file, makes one TAB-separated index line per member, and passes both to
 * WriteSafeArchiveData, which writes the archive through a whole-file writer. OpenSafeArchive
 * finds the header marker, deciphers the body into memory or a temporary file while hashing the
 * enciphered bytes, checks the digest and then the check text, and reads the index up to the first
 * 0xFF. The result sits in one process-wide OpenArchive that the field and extract calls read, and
 * that the next open or CloseSafeArchive replaces. Problem texts wait in two process-wide strings.
 */
#include "foundation/crypto/safe_archive.h"

#include "foundation/files/file_operations.h"

#include "foundation/text/ansi_codec.h"
#include "foundation/crypto/blowfish.h"
#include "foundation/crypto/cipher_keys.h"
#include "foundation/files/contained_path.h"
#include "foundation/files/private_temporary_file.h"
#include "foundation/numbers/conversion.h"
#include "foundation/crypto/md5.h"
#include "foundation/messages/message_sink.h"
#include "foundation/crypto/safe_archive_format.h"
#include "foundation/files/stored_path.h"
#include "foundation/files/whole_file.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <zlib.h>

#include <cerrno>
#include <memory>

namespace vantix {

namespace {

// Body cipher block size, 8 bytes; whole blocks are deciphered and a short last block is
// zero-filled.
constexpr int kArchiveBlock = TBlowfish::kBlockSize;
// Read sizes for deflating sources, inflating members and copying to a stream; they only bound
// buffer sizes and do not change the stored bytes.
constexpr qint64 kReadPiece = 61440;
constexpr qint64 kInflatePiece = 4096;
constexpr qint64 kStreamPiece = 1024;
// The index keeps times in this local-time text; setTimesFromIndex parses them back with the same
// format.
const char *const kTimeFormat = "yyyy-MM-dd HH:mm:ss";

// SafeArchiveErrorText maps a code c to its table entry -c-1, so each value here must keep its
// place in that table, e.g. WrongKey -11 gives the eleventh text.
enum Code : int {
    FileMissing = -1,
    NotAnArchive = -2,
    WrongKey = -11,
    Corrupt = -12,
    CannotRead = -13,
    Damaged = -16,
    TempFileError = -17,
    StreamError = -18,
};

// Cause kept for SafeArchiveTemporaryProblem; create, open and extract clear it when they start.
QString &temporaryProblem()
{
    static QString problem;
    return problem;
}

// Cause kept for SafeArchiveFileProblem, set from the whole-file writer's problem when writing the
// archive or a member fails.
QString &fileProblem()
{
    static QString problem;
    return problem;
}

// Keeps why the temporary file failed, from the error number of the failed
// call (a write that stopped without one is the folder's being full).
bool keepTemporaryProblem(int errorNumber)
{
    temporaryProblem() = TemporaryFolderProblem(errorNumber != 0 ? errorNumber : ENOSPC);
    return false;
}

// The deflated members and the deciphered content live in a private
// temporary file of the program's temporary folder, read and written
// through `device` on its descriptor without a buffer of Qt's, so that a
// failed write is seen at once.
bool openTemporary(PrivateTemporaryFile &file, QFile &device)
{
    QString problem;
    // create() gives its own text, so it is kept unchanged instead of being built from an error
    // number.
    if (!file.create(&problem)) {
        temporaryProblem() = problem;
        return false;
    }
    // DontCloseHandle leaves the descriptor with `file`, so `file` must outlive `device`; a failed
    // open is reported as EBADF.
    if (!device.open(file.descriptor(), QIODevice::ReadWrite | QIODevice::Unbuffered,
                     QFileDevice::DontCloseHandle))
        return keepTemporaryProblem(EBADF);
    return true;
}

// Index fields
enum Field {
    Name = 0,
    Offset = 1,
    PackedSize = 2,
    SubFolder = 3,
    Size = 4,
    Created = 5,
    Written = 6,
    Accessed = 7
};

QString fieldOf(const QString &line, int field)
{
    // Asking for the same start and end section gives one field; a field past the last TAB gives
    // "".
    return line.section('\t', field, field);
}

// State of the one open archive; the content offsets here count from the first deciphered byte,
// the check block.
struct OpenArchive
{
    // Declared before `content`, so `content` is destroyed first and never outlives the descriptor
    // it reads.
    PrivateTemporaryFile backing;       // holds the content when it is kept in a file
    std::unique_ptr<QIODevice> content; // deciphered body without padding
    // The body size minus the 8 padding bytes; member reads are bounded by it.
    qint64 contentSize = 0;
    // Member offsets in the index are added to this, so offset 0 is the first member's data.
    qint64 dataStart = 0; // first byte after the 0xFF
    QStringList index;
};

// Resetting or replacing this slot destroys the previous archive along with its content and
// backing file.
std::unique_ptr<OpenArchive> &openArchive()
{
    static std::unique_ptr<OpenArchive> archive;
    return archive;
}

QStringList splitLines(const QString &text)
{
    // Lines may end in CRLF, CR or LF; empty lines inside the text are kept as entries.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // Only one trailing empty part is dropped: "a\r\n" gives ["a"], and an empty text gives no
    // lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString timeText(const QDateTime &time)
{
    // An invalid time becomes an empty field, which later makes setTimesFromIndex leave all times
    // alone.
    return time.isValid() ? time.toLocalTime().toString(QLatin1String(kTimeFormat)) : QString();
}

// Deflates the whole source at level 1 into `out`; the bytes read, or -1.
qint64 deflateFile(QFile &source, QIODevice &out)
{
    z_stream z{};
    if (deflateInit(&z, 1) != Z_OK)
        return -1;
    // deflateEnd runs on every return below, including the failure paths.
    std::unique_ptr<z_stream, int (*)(z_stream *)> guard(&z, deflateEnd);
    qint64 total = 0;
    QByteArray outBuf(64 * 1024, '\0');
    for (;;) {
        const QByteArray in = source.read(kReadPiece);
        // A read error returns -1 while `out` is still fine, which lets the caller tell an
        // unreadable source from a failed member write.
        if (source.error() != QFileDevice::NoError)
            return -1;
        // A full read is never last, even at the end of the file: a 61440-byte file reads full
        // first, then an empty piece finishes the stream.
        const bool last = in.size() < kReadPiece && source.atEnd();
        // The count of plain bytes read; it becomes the member's Size field.
        total += in.size();
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
        z.avail_in = uInt(in.size());
        int rc = Z_OK;
        do {
            z.next_out = reinterpret_cast<Bytef *>(outBuf.data());
            z.avail_out = uInt(outBuf.size());
            // Z_FINISH is passed only with the last piece, which flushes every pending output in
            // that round.
            rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            if (rc == Z_STREAM_ERROR)
                return -1;
            const qint64 produced = outBuf.size() - z.avail_out;
            if (out.write(outBuf.constData(), produced) != produced)
                return -1;
        } while (z.avail_out == 0 || (last && rc != Z_STREAM_END));
        if (last)
            return total;
    }
}

// Inflates one member into `sink`: its size, or a negative code.
qint64 inflateEntry(int entry, QIODevice &sink)
{
    // Works only on the open archive; an entry outside the index gives CannotRead.
    const auto &archive = openArchive();
    if (!archive || entry < 0 || entry >= archive->index.size())
        return CannotRead;
    const QString line = archive->index.at(entry);
    if (line.isEmpty())
        return CannotRead;
    const auto offset = ToInt64(fieldOf(line, Offset));
    const auto packed = ToInt64(fieldOf(line, PackedSize));
    const auto size = ToInt64(fieldOf(line, Size));
    // Offset, packed size and size must each parse and be non-negative, else the line is Damaged.
    if (!offset || !packed || !size || offset.value < 0 || packed.value < 0 || size.value < 0)
        return Damaged;
    // An empty member is returned without reading the content or writing to the sink.
    if (size.value == 0)
        return 0;
    const qint64 start = archive->dataStart + offset.value;
    // The bound is written as a subtraction so that it cannot overflow: with contentSize 100,
    // start 90 and packed 20, 20 > 10 fails.
    if (start > archive->contentSize || packed.value > archive->contentSize - start)
        return StreamError;
    QIODevice &content = *archive->content;
    if (!content.seek(start))
        return StreamError;

    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return StreamError;
    std::unique_ptr<z_stream, int (*)(z_stream *)> guard(&z, inflateEnd);
    qint64 remainingIn = packed.value;
    qint64 written = 0;
    QByteArray in;
    QByteArray outBuf(kInflatePiece, '\0');
    for (;;) {
        if (z.avail_in == 0) {
            if (remainingIn == 0)
                return StreamError; // the member's data ends too early
            in = content.read(std::min(remainingIn, kInflatePiece));
            if (in.isEmpty())
                return StreamError;
            remainingIn -= in.size();
            z.next_in = reinterpret_cast<Bytef *>(in.data());
            z.avail_in = uInt(in.size());
        }
        z.next_out = reinterpret_cast<Bytef *>(outBuf.data());
        // Output is capped at the bytes still owed, so inflate never produces more than the stated
        // size; size 5000 gives rounds of 4096 then 904.
        z.avail_out = uInt(std::min<qint64>(kInflatePiece, size.value - written));
        const uInt room = z.avail_out;
        const int rc = inflate(&z, Z_NO_FLUSH);
        // Z_BUF_ERROR only means no progress this round and is judged below.
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            return StreamError;
        const qint64 produced = room - z.avail_out;
        if (sink.write(outBuf.constData(), produced) != produced)
            return StreamError;
        written += produced;
        // Success is reaching the stated size; any data still left in the stream is ignored.
        if (written == size.value)
            return written;
        if (rc == Z_STREAM_END)
            return StreamError; // the stream holds less than the stated size
        // Output room remained, so no progress with input still present means the stream cannot go
        // on.
        if (rc == Z_BUF_ERROR && z.avail_in != 0)
            return StreamError;
    }
}

// A stored path part, split at both separators; false when it would leave
// the target folder.
bool safeComponents(const QString &text, QStringList &parts)
{
    if (text.startsWith('\\') || text.startsWith('/') ||
        (text.size() >= 2 && text[1] == ':' && text[0].isLetter()))
        return false;
    for (const QString &part : text.split(QRegularExpression(QStringLiteral("[\\\\/]")))) {
        // A part starting with ":" is refused along with "..", as such a path would be read by Qt
        // as a resource.
        if (part == QLatin1String("..") || part.startsWith(QLatin1Char(':')))
            return false;
        if (!part.isEmpty() && part != QLatin1String("."))
            parts.append(part);
    }
    return true;
}

void setTimesFromIndex(const QString &path, const QString &line)
{
    // Fields 5 to 7 in order; if any one is empty or does not parse, no time is set.
    QDateTime times[3];
    for (int i = 0; i < 3; ++i) {
        times[i] = QDateTime::fromString(fieldOf(line, Created + i), QLatin1String(kTimeFormat));
        if (!times[i].isValid())
            return;
    }
    // Linux cannot set a birth time; the other two are set, failures ignored.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    file.setFileTime(times[1], QFileDevice::FileModificationTime);
    file.setFileTime(times[2], QFileDevice::FileAccessTime);
}

} // namespace

bool CreateSafeArchive(const QString &fileList, const QString &archiveFile, const QString &key,
                       const QString &title, const QString &keyId)
{
    // Both problem texts start empty, so after a success they stay "".
    temporaryProblem().clear();
    fileProblem().clear();
    PrivateTemporaryFile membersFile;
    QFile members;
    // Without the temporary file nothing is written, and the cause is kept in the temporary
    // problem.
    if (!openTemporary(membersFile, members))
        return false;
    QStringList indexLines;
    for (const QString &line : splitLines(fileList)) {
        QString name = line;
        QString subFolder;
        QString source = line;
        // A TAB line takes the source from field 5 followed by the name, so field 5 must end in a
        // separator: "a.txt\tsub\t\t\t\t/home/x/" reads /home/x/a.txt.
        if (line.contains('\t')) {
            name = fieldOf(line, 0);
            subFolder = fieldOf(line, 1);
            source = fieldOf(line, 5) + name;
        }
        if (source.isEmpty())
            continue;
        // A path that is not a file as given is tried again in its native form.
        if (!QFileInfo(source).isFile())
            source = StoredToNative(source);
        const QFileInfo info(source);
        if (!info.isFile())
            continue;
        // Each member starts where the previous one ended; this offset is stored in the index as
        // given.
        const qint64 offset = members.size();
        QFile file(source);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        qint64 size = 0;
        // An empty file has no data in the members file: its packed size and size are both 0.
        if (file.size() > 0) {
            if (!members.seek(offset))
                return false;
            // errno is cleared first, so that the cause read after a failed write belongs to that
            // write.
            errno = 0;
            size = deflateFile(file, members);
            // A file that cannot be read is left out; a member that cannot
            // be kept fails the archive.
            if (size < 0 && members.error() != QFileDevice::NoError)
                return keepTemporaryProblem(errno);
            if (size < 0)
                continue;
        }
        // Without a birth time, the created field falls back to the last-modified time.
        const QDateTime created = info.birthTime().isValid() ? info.birthTime() : info.lastModified();
        QStringList fields{name,
                           QString::number(offset),
                           QString::number(members.size() - offset),
                           subFolder,
                           QString::number(size),
                           timeText(created),
                           timeText(info.lastModified()),
                           timeText(info.lastRead())};
        indexLines.append(fields.join('\t') + '\t');
    }

    // The plain body begins with the check text; OpenSafeArchive compares the first deciphered
    // block with the same text to detect a wrong key.
    QByteArray indexPart = ToAnsi(CipherKeys().ArchiveCheckText);
    for (const QString &line : indexLines)
        indexPart += ToAnsi(line) + "\r\n";
    // The reader ends the index at the first 0xFF byte, and members start right after it.
    indexPart += '\xFF';
    // These zero bytes close the members file; the reader subtracts them when it sets contentSize.
    const QByteArray padding(kSafeArchivePadding, '\0');
    errno = 0;
    if (!members.seek(members.size()) || members.write(padding) != padding.size())
        return keepTemporaryProblem(errno);
    // WriteSafeArchiveData reads the members from the current position, so the file is read again
    // from its start.
    if (!members.seek(0))
        return false;

    WholeFileWriter out(archiveFile);
    WholeFileDevice device(out);
    // If any file is left out, the index part has only the check text and 0xFF; such an archive
    // opens as Corrupt.
    if (!out.open() || !WriteSafeArchiveData(device, SafeArchiveHeader(title, keyId), indexPart, members, key) ||
        !out.commit()) {
        // The archive file is replaced only on commit, so on failure the old file, if any, stays.
        fileProblem() = out.problem();
        return false;
    }
    return true;
}

int OpenSafeArchive(const QString &archiveFile, const QString &key, bool useTempFile)
{
    // The previous archive is closed first, so after a failed open no archive is open.
    CloseSafeArchive();
    temporaryProblem().clear();

    QFile file(archiveFile);
    if (!file.open(QIODevice::ReadOnly))
        return FileMissing;
    qint64 start = 0;
    // For a name ending in "exe", the header search starts at kSafeArchiveExeOffset, and the file
    // must hold at least one byte past it.
    if (archiveFile.endsWith(QLatin1String("exe"), Qt::CaseInsensitive)) {
        if (file.size() < kSafeArchiveExeOffset + 1)
            return NotAnArchive;
        start = kSafeArchiveExeOffset;
    }
    if (!file.seek(start))
        return FileMissing;

    // Header: everything up to the marker.
    const QByteArray marker(kSafeArchiveMarker);
    QByteArray head;
    qint64 bodyPos = -1;
    while (bodyPos < 0) {
        const QByteArray piece = file.read(4096);
        if (piece.isEmpty())
            break;
        // Each search starts a marker length before the new piece, so a marker split between
        // pieces is still found.
        const qsizetype from = std::max<qsizetype>(0, head.size() - marker.size());
        head += piece;
        const qsizetype at = head.indexOf(marker, from);
        if (at >= 0)
            bodyPos = start + at + marker.size();
    }
    if (file.error() != QFileDevice::NoError)
        return FileMissing;
    if (bodyPos < 0)
        return NotAnArchive;
    if (!file.seek(bodyPos))
        return FileMissing;
    // The 32-byte enciphered digest; a shorter read is caught later as Corrupt.
    const QByteArray digestBlock = file.read(kSafeArchiveDigestSize);

    auto archive = std::make_unique<OpenArchive>();
    if (useTempFile) {
        auto temp = std::make_unique<QFile>();
        if (!openTemporary(archive->backing, *temp))
            return TempFileError;
        archive->content = std::move(temp);
    } else {
        auto buffer = std::make_unique<QBuffer>();
        buffer->open(QIODevice::ReadWrite);
        archive->content = std::move(buffer);
    }
    QIODevice &content = *archive->content;

    // The running hash and the cipher are shared process-wide state; the loop below is their only
    // user until the digest is read.
    RunningMD5Start();
    SharedBlowfishSetKey(SafeArchiveBodyKey(key));
    SharedBlowfishSetIV(ToAnsi(CipherKeys().ArchiveBodyIV));
    qint64 bodySize = 0;
    QByteArray pending;
    bool atEnd = false;
    while (!atEnd) {
        const QByteArray piece = file.read(64 * 1024);
        // The first empty read ends the loop; a read error also ends it and is checked once
        // hashing is done.
        atEnd = piece.isEmpty();
        // The hash covers the enciphered bytes as read, the same bytes the writer hashed.
        RunningMD5Add(piece.constData(), piece.size());
        pending += piece;
        // Whole blocks as they come; a short last block is zero-filled and
        // cut back after deciphering.
        const qsizetype length = atEnd ? pending.size() : pending.size() / kArchiveBlock * kArchiveBlock;
        QByteArray blocks = pending.left(length);
        pending.remove(0, length);
        // Pads up to whole blocks: 13 bytes left at the end become 16, and after deciphering only
        // 13 are written.
        blocks.resize((length + kArchiveBlock - 1) / kArchiveBlock * kArchiveBlock, '\0');
        auto *p = reinterpret_cast<std::uint8_t *>(blocks.data());
        for (qsizetype pos = 0; pos < blocks.size(); pos += kArchiveBlock)
            SharedBlowfishDecryptBlock(p + pos, p + pos);
        errno = 0;
        // With a QBuffer no temporary problem is kept, and the result is still TempFileError.
        if (content.write(blocks.constData(), length) != length) {
            if (useTempFile)
                keepTemporaryProblem(errno);
            return TempFileError;
        }
        bodySize += length;
    }
    const QString digest = RunningMD5Finish();
    if (file.error() != QFileDevice::NoError)
        return FileMissing;

    // The digest covers the enciphered body and uses its own key, so a
    // damaged body is told apart from a wrong key.
    if (digestBlock.size() < kSafeArchiveDigestSize || bodySize <= kArchiveBlock)
        return Corrupt;
    // The digest is compared before the key check, so a changed body gives Damaged whatever the
    // key is.
    if (DecipherSafeDigest(digestBlock) != digest.toLatin1())
        return Damaged;
    // The first deciphered block must equal the check text; any other key gives WrongKey.
    if (!content.seek(0) || content.read(kArchiveBlock) != ToAnsi(CipherKeys().ArchiveCheckText))
        return WrongKey;
    archive->contentSize = std::max<qint64>(bodySize - kSafeArchivePadding, 0);

    QByteArray index;
    qint64 pos = kArchiveBlock;
    qint64 end = -1;
    if (!content.seek(pos))
        return StreamError;
    // Searches for the index end in 4096-byte pieces, only inside contentSize, starting after the
    // check block.
    while (end < 0 && pos < archive->contentSize) {
        const QByteArray piece = content.read(std::min<qint64>(4096, archive->contentSize - pos));
        if (piece.isEmpty())
            break;
        const qsizetype at = piece.indexOf('\xFF');
        index += at >= 0 ? piece.left(at) : piece;
        if (at >= 0)
            end = pos + at;
        pos += piece.size();
    }
    // No 0xFF, or an empty index between the check block and the 0xFF, means a Corrupt archive.
    if (end < 0 || index.isEmpty())
        return Corrupt;
    archive->dataStart = end + 1;
    archive->index = splitLines(FromAnsi(index));
    if (archive->index.isEmpty())
        return Corrupt;
    const int count = int(archive->index.size());
    // The archive is stored only after every check passes, so none of the earlier returns leaves
    // one open.
    openArchive() = std::move(archive);
    // The count of index lines, at least 1 here.
    return count;
}

bool CloseSafeArchive()
{
    openArchive().reset();
    return true;
}

QString GetSafeEntryField(int field, int entry)
{
    const auto &archive = openArchive();
    if (!archive || entry < 0 || entry >= archive->index.size() || field < 0)
        return {};
    // A field number past the line's last field gives "".
    return fieldOf(archive->index.at(entry), field);
}

// The member is inflated into memory first, so nothing reaches `target` when inflating fails; an
// empty member gives 0 and writes nothing.
qint64 ExtractSafeEntryToStream(int entry, QIODevice &target)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    const qint64 size = inflateEntry(entry, buffer);
    if (size <= 0)
        return size;
    const QByteArray &bytes = buffer.data();
    for (qint64 pos = 0; pos < bytes.size(); pos += kStreamPiece) {
        const qint64 n = std::min<qint64>(kStreamPiece, bytes.size() - pos);
        // A failed write leaves the pieces already written in `target`.
        if (target.write(bytes.constData() + pos, n) != n)
            return StreamError;
    }
    return size;
}

qint64 ExtractSafeEntry(int entry, QString &targetFolder, bool withSubFolder)
{
    temporaryProblem().clear();
    fileProblem().clear();
    const auto &archive = openArchive();
    // An empty index line counts as no entry.
    if (!archive || entry < 0 || entry >= archive->index.size() || archive->index.at(entry).isEmpty())
        return CannotRead;
    const QString line = archive->index.at(entry);

    // Only the file-name part of the stored name, and a sub-folder that
    // stays below the target folder.
    const QString storedName = fieldOf(line, Name);
    // Only what follows the last separator of either kind is kept: "dir\\a.txt" gives "a.txt".
    const QString name = storedName.section(QRegularExpression(QStringLiteral("[\\\\/]")), -1);
    // A leading ":" would make Qt read the path as a resource.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.startsWith(QLatin1Char(':')))
        return Damaged;
    QStringList parts;
    if (withSubFolder && !safeComponents(fieldOf(line, SubFolder), parts))
        return Damaged;

    // The empty folder is replaced in the caller's variable before the folder check, so the caller
    // sees it even when the check fails.
    if (targetFolder.isEmpty()) {
        // The program's temporary folder, which is not made when missing.
        const QString temporary = TemporaryFolder();
        targetFolder = temporary + '/';
        if (!QFileInfo(temporary).isDir()) {
            keepTemporaryProblem(ENOENT);
            return TempFileError;
        }
    }
    // PathInsideFolder gives "" when the joined path would leave the folder; this is treated as
    // Damaged.
    const QString joined = PathInsideFolder(targetFolder, (parts + QStringList{name}).join(QLatin1Char('/')));
    if (joined.isEmpty())
        return Damaged;
    // Existing folders and files are found ignoring case; what that finds
    // must still lie inside the target folder.
    const QString folder = ResolvePathIgnoringCase(QFileInfo(joined).absolutePath());
    const QString path = ResolvePathIgnoringCase(folder + QLatin1Char('/') + name);
    // Compares the resolved target folder, so a case-insensitive match found outside it is
    // refused.
    if (!IsPathInsideFolder(path, ResolvePathIgnoringCase(CleanAbsolutePath(targetFolder))))
        return Damaged;
    // A missing sub-folder is made here, only after the path has passed every check.
    if (!QFileInfo(folder).isDir() && !CreateFolder(folder))
        return TempFileError;

    WholeFileWriter out(path);
    WholeFileDevice device(out);
    if (!out.open()) {
        fileProblem() = out.problem();
        return TempFileError;
    }
    // The writer is fed directly, so a member is never fully held in memory here.
    const qint64 size = inflateEntry(entry, device);
    // An inflate failure the writer did not cause returns its own code, and the file is left
    // uncommitted.
    if (size < 0 && !out.error())
        return size;
    if (size < 0 || !out.commit()) {
        fileProblem() = out.problem();
        return TempFileError;
    }
    // Times are set only after the commit, on the file as it was replaced.
    setTimesFromIndex(path, line);
    return size;
}

QString SafeArchiveTemporaryProblem()
{
    return temporaryProblem();
}

QString SafeArchiveFileProblem()
{
    return fileProblem();
}

QString SafeArchiveErrorText(int code)
{
    static const char *const texts[] = {
        "Fel 1 - Fil saknas.",
        "Fel 2 - Detta är inte en Safetuvfil",
        "Fel 3 - KrypteringsID saknas.",
        "Fel 4 - Hittar inte Safetuv Giro.",
        "Fel 5 - Felaktigt applikationslösenord.",
        "Fel 6 - Systemfil saknas.",
        "Fel 7 - Systemfil saknas.",
        "Fel 8 - Systemfil saknas.",
        "Fel 9 - Applikationen är inte certifierad.",
        "Fel 10 - Felaktigt användarlösenord.",
        "Fel 11 - Felaktigt krypteringslösenord.",
        "Fel 12 - Korrupt fil.",
        "Fel 13 - Kan inte läsa filen.",
        "Fel 14 - Operation avbryten.",
        "Fel 15 - Kan inte ta bort tempfil.",
        "Fel 16 - Filen har ändrats eller är skadad.",
        "Fel 17 - Tempfilfel.",
        "Fel 18 - Streamfel.",
    };
    // Only codes from -1 to -18 have texts; zero, positive and other codes give "".
    if (code > -1 || code < -18)
        return {};
    // -1 maps to the first text and -18 to the last.
    return QString::fromUtf8(texts[-code - 1]);
}

} // namespace vantix
