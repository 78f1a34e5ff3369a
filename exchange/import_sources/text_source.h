#pragma once

#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <functional>
#include <optional>

// Text files (txt, csv, prn, dat, skv) described by the Schema.ini beside
// them: whether the first line holds the column names, and the delimiter.
// A file is read piece by piece; no more than a piece and one record are
// held at a time.
class QIODevice;

namespace vantix::database {
class DbConnection;
}

namespace vantix::exchange {

struct TextLayout
{
    bool header = false;
    QString delimiter = QStringLiteral("\t");
    QString error; // a layout this reader cannot read
};

// The layout of the Format and ColNameHeader values of Schema.ini.
TextLayout TextLayoutFromSchema(const QString &format, const QString &colNameHeader);
// The file's section of the Schema.ini in its folder (as BuildConnectionSpec
// writes it); nullopt when there is none.
std::optional<TextLayout> ReadSchemaIniLayout(const QString &filePath);

// The encodings a text file is read in.
enum class TextEncoding { Utf8, Windows1252, Utf16LittleEndian, Utf16BigEndian };
// "UTF-8", "Windows-1252", "UTF-16 LE", "UTF-16 BE".
QString TextEncodingName(TextEncoding encoding);

// The bytes of a text file as text, a piece at a time: UTF-16 after its
// byte-order mark (either byte order), UTF-8 after its byte-order mark or
// when all the bytes are valid UTF-8 (a sequence cut off at the end is
// not), otherwise Windows-1252. A first pass over the bytes finds which
// when there is no mark. The text is the one the whole file gives whatever
// the size of the pieces: a piece is decoded on its own, and bytes that may
// begin a character finished by the next piece wait for it. What is no
// character becomes U+FFFD: in UTF-8 each such byte, in UTF-16 a lone
// surrogate and an odd last byte. The file's own byte-order mark is read
// past; a U+FEFF in its text is a character of it here, which the reader of
// the text drops where it begins a line (DelimitedTextSplitter, decode()).
class TextFileDecoder
{
public:
    // delimiter: the one between values, which tells a UTF-16 file apart
    // from one that merely begins with the bytes of its mark.
    explicit TextFileDecoder(QIODevice &file, qint64 pieceBytes = qint64(1) << 20,
                             const QString &delimiter = {});
    // Reads the file once for its encoding and goes back to its start;
    // false when it cannot be read.
    bool start();
    // The next piece of text (it may be empty); false at the end and when a
    // read fails.
    bool next(QString *text);
    bool failed() const { return m_failed; }
    // After start(): the encoding found, and the bytes its marks take
    // before the text.
    TextEncoding encoding() const { return m_encoding; }
    qint64 markBytes() const { return m_markBytes; }
    // Bytes of the encoding as text, as next() decodes a piece: in UTF-16
    // whole units (an odd last byte is U+FFFD), in UTF-8 whole sequences.
    // Every U+FEFF that begins a line is dropped, however many: right after
    // a line break or another such mark, and at the start when lineStart
    // says the bytes begin a line (files joined into one bring their marks
    // along).
    static QString decode(QByteArrayView bytes, TextEncoding encoding, bool lineStart = true);

private:
    using Encoding = TextEncoding;

    // As decode(), every mark kept.
    static QString decodeWhole(QByteArrayView bytes, TextEncoding encoding);

    bool startAfterMark();
    // After a UTF-16 mark: whether the text behind it is UTF-16, unless
    // its first line break comes as a single byte rather than as a UTF-16
    // code unit (a line break or the delimiter).
    bool marksUtf16(bool bigEndian);
    bool findUtf8OrWindows1252();
    // Reads a piece behind the bytes kept back; the bytes now held, 0 at
    // the end of the file, -1 when the read failed.
    qint64 readPiece();
    // The length of the held bytes that the next piece cannot change.
    qsizetype completeLength(qsizetype held) const;
    // Drops the first bytes held, keeping the rest for the next piece.
    void keepAfter(qsizetype length, qsizetype held);

    QIODevice &m_file;
    qint64 m_pieceBytes;
    char16_t m_delimiter = 0; // its first code unit; 0 without one
    QByteArray m_buffer;
    qsizetype m_kept = 0; // bytes at the start of m_buffer held back from the last piece
    Encoding m_encoding = Encoding::Utf8;
    qint64 m_markBytes = 0;
    bool m_failed = false;
    bool m_ended = false;
};

// A value of a text file may hold this many characters (as .xlsx texts
// may hold 1 MiB); a longer one refuses the file.
inline constexpr qsizetype kTextValueLimit = qsizetype(1) << 20;

// Records of delimited text, fed a piece at a time: a field in double quotes
// may hold the delimiter, line breaks and doubled quotes; lines without any
// character are no records. Every U+FEFF that begins a line outside quotes
// is dropped; one inside a quoted value is a character of it. Pieces may end anywhere, inside a delimiter of
// several characters or between CR and LF too. A field longer than the
// limit stops the splitting.
class DelimitedTextSplitter
{
public:
    // Takes each record as it ends; false stops the splitting.
    using Take = std::function<bool(QStringList &&record)>;

    explicit DelimitedTextSplitter(const QString &delimiter, qsizetype valueLimit = kTextValueLimit);
    // False when a record was refused or a value was too long.
    bool feed(QStringView text, const Take &take);
    // The end of the text: the last record, also without a line break.
    bool finish(const Take &take);
    // The line (from 1; CR, LF and CR LF end one) on which the value past
    // the limit begins; 0 while there is none.
    qint64 longValueLine() const { return m_longValueLine; }

private:
    bool split(QStringView text, bool atEnd, const Take &take);
    bool endRecord(const Take &take);
    void appendQuoted(QStringView text);
    void appendToField(QStringView text);
    void startValue();

    QString m_delimiter;
    qsizetype m_valueLimit;
    QString m_pending; // characters kept until the next piece tells what they are
    QStringList m_record;
    QString m_field;
    qint64 m_line = 1;
    qint64 m_fieldLine = 1;
    qint64 m_longValueLine = 0;
    bool m_lineHasText = false;
    bool m_quoted = false;
    bool m_quotedCr = false; // the quoted text so far ends in CR
    bool m_lineStart = true; // nothing but marks read on this line yet, outside quotes
};

// Stores the file as one table named after the file with its extension;
// empty fields are NULL, unnamed columns F1, F2 ... A value longer than
// kTextValueLimit characters refuses the file, naming its line.
bool ReadTextSource(const QString &filePath, const TextLayout &layout, database::DbConnection &memory,
                    QString *error);

} // namespace vantix::exchange
