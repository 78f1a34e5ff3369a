#include "exchange/import_sources/text_source.h"

#include "exchange/import_sources/source_table.h"
#include "foundation/text/ansi_codec.h"
#include "foundation/system/ini_file.h"
#include "foundation/language/language.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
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
    } else if (f.startsWith(QLatin1String("Delimited("), Qt::CaseInsensitive) && f.endsWith(QLatin1Char(')')) &&
               f.size() > 11) {
        layout.delimiter = f.mid(10, f.size() - 11);
    } else if (f.compare(QLatin1String("FixedLength"), Qt::CaseInsensitive) == 0) {
        // Fixed widths need the column widths, which nothing here writes.
        layout.error = TranslateText(
            QStringLiteral("A text file with fixed-width fields cannot be read: its column widths are not given."),
            QStringLiteral("En textfil med fast fältbredd kan inte läsas: kolumnernas bredd är inte angiven."));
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

TextFileDecoder::TextFileDecoder(QIODevice &file, qint64 pieceBytes)
    : m_file(file)
    , m_pieceBytes(std::max<qint64>(pieceBytes, 1))
    , m_utf8(QStringDecoder::Utf8)
{}

bool TextFileDecoder::start()
{
    const qint64 begin = m_file.pos();
    char head[3];
    qint64 read = m_file.read(head, sizeof head);
    if (read < 0)
        return !(m_failed = true);
    // After a byte-order mark the text is UTF-8 whatever follows.
    if (read == 3 && QByteArrayView(head, 3) == QByteArrayView("\xEF\xBB\xBF"))
        return true;
    if (!m_file.seek(begin))
        return !(m_failed = true);
    m_buffer.resize(m_pieceBytes);
    QStringDecoder check(QStringDecoder::Utf8);
    std::vector<QChar> chars;
    auto decode = [&](QByteArrayView bytes) {
        chars.resize(std::size_t(check.requiredSpace(bytes.size())));
        check.appendToBuffer(chars.data(), bytes);
    };
    while (!check.hasError() && (read = m_file.read(m_buffer.data(), m_pieceBytes)) > 0)
        decode(QByteArrayView(m_buffer.constData(), read));
    if (read < 0)
        return !(m_failed = true);
    // A sequence cut off at the end is an error too: the line break after
    // it shows one left pending.
    decode("\n");
    m_ansi = check.hasError();
    if (!m_file.seek(begin))
        return !(m_failed = true);
    return true;
}

bool TextFileDecoder::next(QString *text)
{
    m_buffer.resize(m_pieceBytes);
    const qint64 read = m_file.read(m_buffer.data(), m_pieceBytes);
    if (read <= 0) {
        m_failed = m_failed || read < 0;
        return false;
    }
    const QByteArrayView bytes(m_buffer.constData(), read);
    *text = m_ansi ? FromAnsi(bytes.data(), bytes.size()) : QString(m_utf8(bytes));
    return true;
}

DelimitedTextSplitter::DelimitedTextSplitter(const QString &delimiter)
    : m_delimiter(delimiter)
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
    qsizetype i = 0;
    while (i < n) {
        if (m_quoted) {
            // Up to the quote that is not doubled.
            const qsizetype quote = text.indexOf(QLatin1Char('"'), i);
            if (quote < 0) {
                m_field += text.mid(i);
                i = n;
                break;
            }
            m_field += text.mid(i, quote - i);
            i = quote;
            if (!atEnd && n - i < lookahead)
                break;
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
            m_field += text.mid(i, end - i);
            m_lineHasText = true;
            i = end;
            continue;
        }
        if (!atEnd && n - i < lookahead)
            break;
        if (c == QLatin1Char('"') && m_field.isEmpty()) {
            // A quoted field.
            m_lineHasText = true;
            m_quoted = true;
            ++i;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (!endRecord(take))
                return false;
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            ++i;
        } else if (text.mid(i).startsWith(m_delimiter)) {
            m_record << m_field;
            m_field.clear();
            m_lineHasText = true;
            i += m_delimiter.size();
        } else {
            m_field += c;
            m_lineHasText = true;
            ++i;
        }
    }
    m_pending = text.mid(i).toString();
    return true;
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
    TextFileDecoder decoder(file);
    if (!file.open(QIODevice::ReadOnly) || !decoder.start())
        return fail(unreadable);
    const QString name = QFileInfo(filePath).fileName();
    const int limit = ImportColumnLimit();
    SourceTableStore store(memory);
    bool begun = false;
    qsizetype width = 0;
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
        QVariantList row;
        row.reserve(record.size());
        for (const QString &value : record)
            row << (value.isEmpty() ? QVariant() : QVariant(value));
        return store.add(row, &why);
    };
    DelimitedTextSplitter splitter(layout.delimiter);
    QString piece;
    bool stored = true;
    while (stored && decoder.next(&piece))
        stored = splitter.feed(piece, take);
    stored = stored && splitter.finish(take);
    if (decoder.failed())
        return fail(unreadable);
    if (!stored)
        return fail(why);
    if (!SourceColumnsFit(name, width, error))
        return false;
    if (!begun && !store.begin(name, {}, &why))
        return fail(why);
    return store.finish(width, error);
}

} // namespace vantix::exchange
