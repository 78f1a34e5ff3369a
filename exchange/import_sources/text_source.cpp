#include "exchange/import_sources/text_source.h"

#include "exchange/import_sources/source_names.h"
#include "exchange/import_sources/source_table.h"
#include "foundation/language/language.h"
#include "foundation/system/ini_file.h"
#include "foundation/text/ansi_codec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vantix::exchange {

TextLayout TextLayoutFromSchema(const QString &format, const QString &colNameHeader)
{
    TextLayout layout;
    layout.header = colNameHeader.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    const QString f = format.trimmed();
    if (f.isEmpty() || f.compare(QLatin1String("TabDelimited"), Qt::CaseInsensitive) == 0) {
        layout.delimiter = QStringLiteral("\t");
    } else if (f.compare(QLatin1String("CSVDelimited"), Qt::CaseInsensitive) == 0) {
        layout.delimiter = QStringLiteral(",");
    } else if (f.startsWith(QLatin1String("Delimited("), Qt::CaseInsensitive) &&
               f.endsWith(QLatin1Char(')')) && f.size() > 11) {
        layout.delimiter = f.mid(10, f.size() - 11);
    } else if (f.compare(QLatin1String("FixedLength"), Qt::CaseInsensitive) == 0) {
        // Fixed widths need the column widths, which nothing here writes.
        layout.error = TranslateText(
            QStringLiteral(
                "A text file with fixed-width fields cannot be read: its column widths are not given."),
            QStringLiteral(
                "En textfil med fast fältbredd kan inte läsas: kolumnernas bredd är inte angiven."));
    } else {
        layout.error = TranslateText(QStringLiteral("The text format %1 is not known."),
                                     QStringLiteral("Textformatet %1 är okänt."))
                           .arg(format);
    }
    return layout;
}

std::optional<TextLayout> ReadSchemaIniLayout(const QString &filePath)
{
    const QFileInfo info(filePath);
    const IniFile ini(QDir(info.absolutePath()).filePath(QStringLiteral("Schema.ini")));
    const QString section = info.fileName();
    if (!ini.sectionExists(section))
        return std::nullopt;
    return TextLayoutFromSchema(ini.readString(section, QStringLiteral("Format"), {}),
                                ini.readString(section, QStringLiteral("ColNameHeader"), {}));
}

namespace {

const QByteArrayView kUtf8Mark("\xEF\xBB\xBF");

// The length of a UTF-8 sequence as its first byte tells it; 1 for a byte
// that begins none.
qsizetype utf8SequenceLength(uchar first)
{
    return first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
}

// The bytes up to the last sequence that the bytes after them could still
// finish. A decoder looks at most as far as a sequence's first byte says,
// so these bytes decode alone as they do within the whole file.
qsizetype utf8CompleteLength(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    for (qsizetype i = std::max<qsizetype>(0, n - 3); i < n; ++i) {
        if (i + utf8SequenceLength(uchar(bytes[i])) > n)
            return i;
    }
    return n;
}

char16_t utf16Unit(const uchar *at, bool bigEndian)
{
    return bigEndian ? char16_t(at[0] << 8 | at[1]) : char16_t(at[1] << 8 | at[0]);
}

// UTF-16 bytes as text; a lone surrogate and an odd last byte are U+FFFD.
QString fromUtf16(QByteArrayView bytes, bool bigEndian)
{
    const qsizetype units = bytes.size() / 2;
    QString text(units + bytes.size() % 2, Qt::Uninitialized);
    auto *out = reinterpret_cast<char16_t *>(text.data());
    // The units copied in the machine's order at once, then looked over.
    if (bigEndian)
        qFromBigEndian<char16_t>(bytes.data(), units, out);
    else
        qFromLittleEndian<char16_t>(bytes.data(), units, out);
    for (qsizetype i = 0; i < units; ++i) {
        if (!QChar::isSurrogate(out[i]))
            continue;
        if (QChar::isHighSurrogate(out[i]) && i + 1 < units && QChar::isLowSurrogate(out[i + 1]))
            ++i;
        else
            out[i] = QChar::ReplacementCharacter;
    }
    if (bytes.size() % 2)
        out[units] = QChar::ReplacementCharacter;
    return text;
}

} // namespace

TextFileDecoder::TextFileDecoder(QIODevice &file, qint64 pieceBytes, const QString &delimiter)
    : m_file(file)
    , m_pieceBytes(std::max<qint64>(pieceBytes, 1))
    , m_delimiter(delimiter.isEmpty() ? char16_t(0) : delimiter.front().unicode())
{}

QString TextEncodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case TextEncoding::Windows1252:
        return QStringLiteral("Windows-1252");
    case TextEncoding::Utf16LittleEndian:
        return QStringLiteral("UTF-16 LE");
    case TextEncoding::Utf16BigEndian:
        return QStringLiteral("UTF-16 BE");
    }
    return {};
}

bool TextFileDecoder::start()
{
    const qint64 begin = m_file.pos();
    if (startAfterMark()) {
        m_markBytes = m_file.pos() - begin;
        return !m_failed;
    }
    m_markBytes = 0;
    if (m_failed || !m_file.seek(begin) || !findUtf8OrWindows1252() || !m_file.seek(begin))
        return !(m_failed = true);
    return true;
}

// True when the file begins with a byte-order mark, read past it.
bool TextFileDecoder::startAfterMark()
{
    char head[3];
    const qint64 read = m_file.read(head, sizeof head);
    if (read < 0)
        return m_failed = true;
    const QByteArrayView bytes(head, read);
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const qint64 text = m_file.pos() - read + 2;
        const bool bigEndian = bytes.startsWith("\xFE\xFF");
        if (!m_file.seek(text))
            return m_failed = true;
        if (!marksUtf16(bigEndian))
            return false;
        if (!m_file.seek(text))
            return m_failed = true;
        m_encoding = bigEndian ? Encoding::Utf16BigEndian : Encoding::Utf16LittleEndian;
        return true;
    }
    if (bytes != kUtf8Mark)
        return false;
    m_encoding = Encoding::Utf8;
    // A second mark right after it is skipped too.
    const qint64 after = m_file.pos();
    const qint64 again = m_file.read(head, sizeof head);
    if (again < 0)
        return m_failed = true;
    if (QByteArrayView(head, again) != kUtf8Mark && !m_file.seek(after))
        m_failed = true;
    return true;
}

bool TextFileDecoder::marksUtf16(bool bigEndian)
{
    // The bytes "ÿþ" may begin a Windows-1252 file too. A UTF-16 file shows
    // a line break or the delimiter (below U+0100) as a code unit of its
    // own, which holds a NUL byte that no Windows-1252 text has; a byte 0x0A
    // or 0x0D may be half of any character (U+010D "č" is 0D 01), so it
    // tells nothing where such a unit follows. Without one in the first 4
    // MiB, a file with a single byte 0x0A or 0x0D is Windows-1252; a UTF-16
    // file whose first 2,097,152 characters hold no line break and no
    // delimiter holds a value longer than any the import reads.
    constexpr qint64 kPiece = 64 * 1024; // even: the units stay whole
    constexpr qint64 kLooked = 4 * 1024 * 1024;
    bool breakByte = false;
    for (qint64 looked = 0; looked < kLooked; looked += kPiece) {
        const QByteArray piece = m_file.read(kPiece);
        const auto *at = reinterpret_cast<const uchar *>(piece.constData());
        for (qsizetype i = 0; i + 1 < piece.size(); i += 2) {
            const char16_t unit = utf16Unit(at + i, bigEndian);
            if (unit == u'\n' || unit == u'\r' ||
                (m_delimiter != 0 && m_delimiter < 0x100 && unit == m_delimiter))
                return true;
        }
        breakByte = breakByte || piece.contains('\n') || piece.contains('\r');
        if (piece.size() < kPiece)
            break;
    }
    return !breakByte;
}

bool TextFileDecoder::findUtf8OrWindows1252()
{
    bool valid = true;
    qint64 held = 0;
    while (valid && (held = readPiece()) > 0) {
        const qsizetype complete = utf8CompleteLength(QByteArrayView(m_buffer.constData(), held));
        valid = QByteArrayView(m_buffer.constData(), complete).isValidUtf8();
        keepAfter(complete, held);
    }
    if (valid && held < 0)
        return false;
    // A sequence cut off at the end is an error too.
    m_encoding = valid && m_kept == 0 ? Encoding::Utf8 : Encoding::Windows1252;
    m_kept = 0;
    m_ended = false;
    return true;
}

qint64 TextFileDecoder::readPiece()
{
    if (m_ended)
        return 0;
    m_buffer.resize(m_kept + m_pieceBytes);
    const qint64 read = m_file.read(m_buffer.data() + m_kept, m_pieceBytes);
    if (read < 0)
        return -1;
    if (read == 0) {
        m_ended = true;
        return 0;
    }
    return m_kept + read;
}

qsizetype TextFileDecoder::completeLength(qsizetype held) const
{
    switch (m_encoding) {
    case Encoding::Windows1252:
        return held;
    case Encoding::Utf8:
        return utf8CompleteLength(QByteArrayView(m_buffer.constData(), held));
    case Encoding::Utf16LittleEndian:
    case Encoding::Utf16BigEndian: {
        // A code unit and a surrogate pair are not cut.
        const qsizetype even = held - held % 2;
        if (even >= 2 &&
            QChar::isHighSurrogate(utf16Unit(reinterpret_cast<const uchar *>(m_buffer.constData()) + even - 2,
                                             m_encoding == Encoding::Utf16BigEndian)))
            return even - 2;
        return even;
    }
    }
    return held;
}

void TextFileDecoder::keepAfter(qsizetype length, qsizetype held)
{
    m_kept = held - length;
    std::memmove(m_buffer.data(), m_buffer.constData() + length, std::size_t(m_kept));
}

bool TextFileDecoder::next(QString *text)
{
    qint64 held = readPiece();
    if (held < 0) {
        m_failed = true;
        return false;
    }
    // At the end the bytes held back are decoded as they are.
    const bool atEnd = held == 0;
    if (atEnd) {
        held = std::exchange(m_kept, 0);
        if (held == 0)
            return false;
    }
    const qsizetype length = atEnd ? held : completeLength(held);
    *text = decodeWhole(QByteArrayView(m_buffer.constData(), length), m_encoding);
    if (!atEnd)
        keepAfter(length, held);
    return true;
}

namespace {

constexpr char16_t kMark = 0xFEFF;

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// Drops every U+FEFF that begins a line, however many follow one another:
// at the start when lineStart, and after a CR or an LF.
void dropLineStartMarks(QString &text, bool lineStart)
{
    const qsizetype at = text.indexOf(QChar(kMark));
    if (at < 0)
        return;
    bool beginsLine = at == 0 ? lineStart : isLineBreak(text[at - 1]);
    qsizetype out = at;
    for (qsizetype i = at; i < text.size(); ++i) {
        const QChar c = text[i];
        // A dropped mark leaves the line begun where it was.
        if (c.unicode() == kMark && beginsLine)
            continue;
        beginsLine = isLineBreak(c);
        text[out++] = c;
    }
    text.truncate(out);
}

} // namespace

QString TextFileDecoder::decodeWhole(QByteArrayView bytes, TextEncoding encoding)
{
    switch (encoding) {
    case Encoding::Windows1252:
        return FromAnsi(bytes.data(), bytes.size());
    case Encoding::Utf8: {
        // A mark inside the text is a character: the file's own were read past.
        QStringDecoder utf8(QStringDecoder::Utf8,
                            QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        return utf8(bytes);
    }
    case Encoding::Utf16LittleEndian:
    case Encoding::Utf16BigEndian:
        return fromUtf16(bytes, encoding == Encoding::Utf16BigEndian);
    }
    return {};
}

QString TextFileDecoder::decode(QByteArrayView bytes, TextEncoding encoding, bool lineStart)
{
    QString text = decodeWhole(bytes, encoding);
    if (encoding != Encoding::Windows1252)
        dropLineStartMarks(text, lineStart);
    return text;
}

DelimitedTextSplitter::DelimitedTextSplitter(const QString &delimiter, qsizetype valueLimit)
    : m_delimiter(delimiter)
    , m_valueLimit(valueLimit)
{}

bool DelimitedTextSplitter::feed(QStringView text, const Take &take)
{
    if (m_pending.isEmpty())
        return split(text, false, take);
    QString joined = std::exchange(m_pending, QString());
    joined.append(text);
    return split(joined, false, take);
}

bool DelimitedTextSplitter::finish(const Take &take)
{
    const QString rest = std::exchange(m_pending, QString());
    return split(rest, true, take) && endRecord(take);
}

bool DelimitedTextSplitter::endRecord(const Take &take)
{
    const bool hadText = m_lineHasText;
    if (hadText)
        m_record << m_field;
    m_field.clear();
    m_lineHasText = false;
    // A new list, not clear(): clearing a list shared with the one taken
    // would allocate the capacity of the widest line for every line.
    QStringList record = std::exchange(m_record, QStringList());
    return !hadText || take(std::move(record));
}

void DelimitedTextSplitter::startValue()
{
    if (m_field.isEmpty())
        m_fieldLine = m_line;
}

void DelimitedTextSplitter::appendQuoted(QStringView text)
{
    // Line breaks inside quotes count as lines too, CR LF as one even when
    // a piece ends between them.
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            m_line += m_quotedCr ? 0 : 1;
            m_quotedCr = false;
        } else {
            m_quotedCr = c == QLatin1Char('\r');
            m_line += m_quotedCr ? 1 : 0;
        }
    }
    appendToField(text);
}

void DelimitedTextSplitter::appendToField(QStringView text)
{
    // A value begun in this piece is made as long as it is; appending to
    // an empty string would round its room up to a power of two.
    if (m_field.isEmpty())
        m_field = text.toString();
    else
        m_field += text;
}

bool DelimitedTextSplitter::split(QStringView text, bool atEnd, const Take &take)
{
    if (m_delimiter.isEmpty())
        return true;
    const QChar first = m_delimiter.front();
    // A quote, a line break or a delimiter is told by the characters after
    // it: before the end of the text, one is kept for the next piece while
    // fewer of them follow than the longest of these needs.
    const qsizetype lookahead = std::max<qsizetype>(2, m_delimiter.size());
    const qsizetype n = text.size();
    // A value past the limit is refused as soon as it grows past it.
    auto tooLong = [this] {
        if (m_field.size() <= m_valueLimit)
            return false;
        m_longValueLine = m_fieldLine;
        return true;
    };
    qsizetype i = 0;
    while (i < n) {
        if (tooLong())
            return false;
        if (m_quoted) {
            // Up to the quote that is not doubled.
            const qsizetype quote = text.indexOf(QLatin1Char('"'), i);
            if (quote < 0) {
                appendQuoted(text.mid(i));
                i = n;
                break;
            }
            appendQuoted(text.mid(i, quote - i));
            i = quote;
            if (!atEnd && n - i < lookahead)
                break;
            m_quotedCr = false;
            if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                m_field += QLatin1Char('"');
                i += 2;
            } else {
                ++i;
                m_quoted = false;
            }
            continue;
        }
        const QChar c = text[i];
        // Marks that begin a line outside quotes are no text of it: files
        // joined into one bring theirs along. One inside a quoted value,
        // after a line break in it too, is a character of the value.
        if (m_lineStart && c.unicode() == kMark) {
            ++i;
            continue;
        }
        const bool special =
            c == QLatin1Char('"') || c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == first;
        if (!special) {
            // A run of plain characters.
            qsizetype end = i + 1;
            while (end < n) {
                const QChar d = text[end];
                if (d == QLatin1Char('"') || d == QLatin1Char('\r') || d == QLatin1Char('\n') || d == first)
                    break;
                ++end;
            }
            startValue();
            appendToField(text.sliced(i, end - i));
            m_lineHasText = true;
            m_lineStart = false;
            i = end;
            continue;
        }
        if (!atEnd && n - i < lookahead)
            break;
        m_lineStart = c == QLatin1Char('\r') || c == QLatin1Char('\n');
        if (c == QLatin1Char('"') && m_field.isEmpty()) {
            // A quoted field.
            startValue();
            m_lineHasText = true;
            m_quoted = true;
            ++i;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (!endRecord(take))
                return false;
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            ++i;
            ++m_line;
        } else if (text.mid(i).startsWith(m_delimiter)) {
            m_record << m_field;
            m_field.clear();
            m_lineHasText = true;
            i += m_delimiter.size();
        } else {
            startValue();
            m_field += c;
            m_lineHasText = true;
            ++i;
        }
    }
    m_pending = text.mid(i).toString();
    return !tooLong();
}

bool ReadTextSource(const QString &filePath, const TextLayout &layout, database::DbConnection &memory,
                    QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (!layout.error.isEmpty())
        return fail(layout.error);
    QFile file(filePath);
    const QString unreadable = TranslateText(QStringLiteral("The file %1 cannot be read."),
                                             QStringLiteral("Filen %1 kan inte läsas."))
                                   .arg(filePath);
    TextFileDecoder decoder(file, qint64(1) << 20, layout.delimiter);
    if (!file.open(QIODevice::ReadOnly) || !decoder.start())
        return fail(unreadable);
    const QString name = QFileInfo(filePath).fileName();
    const int limit = ImportColumnLimit();
    SourceTableStore store(memory);
    bool begun = false;
    qsizetype width = 0;
    SourceCells row;
    QString why;
    // The rows go to the store as they are read; a source wider than the
    // import can store is read on only to tell how wide it is.
    auto take = [&](QStringList &&record) {
        width = std::max(width, record.size());
        if (!begun) {
            begun = true;
            if (layout.header)
                return width > limit || store.begin(name, record, &why);
            if (width <= limit && !store.begin(name, {}, &why))
                return false;
        }
        if (width > limit)
            return true;
        // The values are handed on, not copied: the store lets each go as
        // it binds it, so a long line is not held twice.
        row.clear();
        for (qsizetype i = 0; i < record.size(); ++i)
            if (!record[i].isEmpty()) {
                row.columns.push_back(i);
                row.values << QVariant(std::move(record[i]));
            }
        record.clear();
        return store.add(std::move(row), &why);
    };
    DelimitedTextSplitter splitter(layout.delimiter);
    QString piece;
    bool stored = true;
    while (stored && decoder.next(&piece))
        stored = splitter.feed(piece, take);
    stored = stored && splitter.finish(take);
    if (decoder.failed())
        return fail(unreadable);
    static_assert(kTextValueLimit == 1048576, "the message names the limit");
    if (splitter.longValueLine() > 0)
        return fail(
            TranslateText(QStringLiteral("The file %1 cannot be read: the value on line %2 is longer than "
                                         "1,048,576 characters."),
                          QStringLiteral("Filen %1 kan inte läsas: värdet på rad %2 är längre än "
                                         "1 048 576 tecken."))
                .arg(filePath, QString::number(splitter.longValueLine())));
    if (!stored)
        return fail(why);
    if (!SourceColumnsFit(name, width, error))
        return false;
    if (!begun && !store.begin(name, {}, &why))
        return fail(why);
    return store.finish(width, error);
}

} // namespace vantix::exchange
