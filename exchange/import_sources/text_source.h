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

// The bytes of a text file as text, a piece at a time: UTF-8 after a
// byte-order mark or when all the bytes are valid UTF-8 (a sequence cut
// off at the end is not), otherwise Windows-1252. A first pass over the
// bytes finds which; the text is the same whatever the size of the pieces.
class TextFileDecoder
{
public:
    explicit TextFileDecoder(QIODevice &file, qint64 pieceBytes = qint64(1) << 20);
    // Reads the file once for its encoding and goes back to its start;
    // false when it cannot be read.
    bool start();
    // The next piece of text; false at the end and when a read fails.
    bool next(QString *text);
    bool failed() const { return m_failed; }

private:
    QIODevice &m_file;
    qint64 m_pieceBytes;
    QByteArray m_buffer;
    QStringDecoder m_utf8;
    bool m_ansi = false;
    bool m_failed = false;
};

// Records of delimited text, fed a piece at a time: a field in double quotes
// may hold the delimiter, line breaks and doubled quotes; lines without any
// character are no records. Pieces may end anywhere, inside a delimiter of
// several characters or between CR and LF too.
class DelimitedTextSplitter
{
public:
    // Takes each record as it ends; false stops the splitting.
    using Take = std::function<bool(QStringList &&record)>;

    explicit DelimitedTextSplitter(const QString &delimiter);
    // False when a record was refused.
    bool feed(QStringView text, const Take &take);
    // The end of the text: the last record, also without a line break.
    bool finish(const Take &take);

private:
    bool split(QStringView text, bool atEnd, const Take &take);
    bool endRecord(const Take &take);

    QString m_delimiter;
    QString m_pending; // characters kept until the next piece tells what they are
    QStringList m_record;
    QString m_field;
    bool m_lineHasText = false;
    bool m_quoted = false;
};

// Stores the file as one table named after the file with its extension;
// empty fields are NULL, unnamed columns F1, F2 ...
bool ReadTextSource(const QString &filePath, const TextLayout &layout, database::DbConnection &memory,
                    QString *error);

} // namespace vantix::exchange
