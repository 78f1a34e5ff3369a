#include "database/bulk_changes/row_import.h"
#include "database/connection/db_connection.h"
#include "database/tables/card_schema.h"
#include "exchange/import/import_wizard.h"
#include "exchange/import_sources/import_source.h"
#include "exchange/import_sources/text_source.h"
#include "foundation/messages/message_sink.h"
#include "tests/common/corpus_file.h"
#include "tests/common/resource_use.h"
#include "tests/common/temp_dir.h"
#include "tests/database/test_databases.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>

#include <vector>

using namespace vantix;
using namespace vantix::exchange;
using vantix::test::ResourceUse;
using vantix::test::TempDir;

namespace {

// The text of the bytes as the text source decodes them, a piece of the
// given size at a time.
QString textInPiecesOf(QByteArray bytes, qint64 piece)
{
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    TextFileDecoder decoder(file, piece);
    if (!decoder.start())
        return QStringLiteral("(not read)");
    QString text;
    QString part;
    while (decoder.next(&part))
        text += part;
    return decoder.failed() ? QStringLiteral("(failed)") : text;
}

QByteArray utf16(const QString &text, bool bigEndian)
{
    QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

struct ReadTable
{
    QStringList columns;
    QStringList rows; // values "|" apart, NULL as "-"
    QString error;
};

// The rows of the query on the open source.
ReadTable rowsOf(ImportSource &source, const QString &sql)
{
    ReadTable read;
    SourceError error;
    if (!source.openQuery(sql, &error)) {
        read.error = error.text;
        return read;
    }
    QSqlQuery &q = *source.query();
    for (int i = 0; i < q.record().count(); ++i)
        read.columns << q.record().fieldName(i);
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values << (q.value(i).isNull() ? QStringLiteral("-") : q.value(i).toString());
        read.rows << values.join('|');
    }
    return read;
}

// The table of the file as the wizard opens it.
ReadTable readSource(const QString &path, const QString &options = "FieldNamesIncluded=1\tDelimiter=Tab")
{
    SourceError error;
    const auto source = ImportSource::Connect(path, {}, {}, options, &error);
    if (!source) {
        ReadTable read;
        read.error = error.text;
        return read;
    }
    return rowsOf(*source, QStringLiteral("SELECT * FROM [%1]").arg(QFileInfo(path).fileName()));
}

// Each file decodes to its text whole and in pieces of every size: a piece
// may end inside a character, inside a stray or cut-off sequence, between
// the two bytes of a UTF-16 code unit and between the halves of a
// surrogate pair. Qt's decoder, kept across pieces, lost the character
// after a stray byte that ended a piece, and UTF-16 was read as
// Windows-1252.
TEST(TextDecoding, PiecesOfEverySizeDecodeAsTheWholeFile)
{
    const QString replacement(QChar::ReplacementCharacter);
    const QString mixed = QString::fromUtf8("Nr\tOrt\r\n1\tUmeå €\n2\t\xF0\x9F\x98\x80x");
    const struct
    {
        const char *what;
        QByteArray bytes;
        QString text;
    } files[] = {
        {"UTF-8", mixed.toUtf8(), mixed},
        {"UTF-8 after a mark", "\xEF\xBB\xBF" + mixed.toUtf8(), mixed},
        {"a mark with stray bytes",
         "\xEF\xBB\xBFNr\tOrt\n1\tLule\xE9\n2\tUme\xC3\xA5\n3\t\xE2\x82\n4\t\xF0\x9F\x98\n5\t\xC3",
         "Nr\tOrt\n1\tLule" + replacement + "\n2\tUmeå\n3\t" + replacement.repeated(2) + "\n4\t" +
             replacement.repeated(3) + "\n5\t" + replacement},
        {"a mark with sequences no character has", "\xEF\xBB\xBF\xC0\xAFx\xE0\x80\x80y\xED\xA0\x80z\xF5\x80",
         replacement.repeated(2) + "x" + replacement.repeated(3) + "y" + replacement.repeated(3) + "z" +
             replacement.repeated(2)},
        {"Windows-1252", "\xC5sa \x80\r\nG\xE4vle \xC3\xA5\xE9", QString::fromUtf8("Åsa €\r\nGävle Ã¥é")},
        {"Windows-1252 with a sequence cut off at the end", "Ume\xC3\xA5 Ume\xC3",
         QString::fromUtf8("UmeÃ¥ UmeÃ")},
        {"UTF-16 LE", utf16(mixed, false), mixed},
        {"UTF-16 BE", utf16(mixed, true), mixed},
        {"UTF-16 LE with lone surrogates and an odd last byte",
         utf16(QStringView(u"a\xD83D"
                           "b\xDE00\n"
                           "c\xD83D\xDE00\xD83D")
                   .toString(),
               false) +
             "d",
         "a" + replacement + "b" + replacement + "\nc" + QString::fromUtf8("\xF0\x9F\x98\x80") +
             replacement.repeated(2)},
        {"UTF-16 BE ending in a high surrogate", utf16(QStringView(u"\r\xD83D\xDE00\xD83D").toString(), true),
         "\r" + QString::fromUtf8("\xF0\x9F\x98\x80") + replacement},
        {"Windows-1252 beginning with the bytes of a UTF-16 LE mark", "\xFF\xFEnr\tOrt\r\n1\tUme\xE5\r\n",
         QString::fromUtf8("ÿþnr\tOrt\r\n1\tUmeå\r\n")},
        {"Windows-1252 beginning with the bytes of a UTF-16 BE mark", "\xFE\xFFnr\n\xC5sa\n",
         QString::fromUtf8("þÿnr\nÅsa\n")},
        {"a UTF-16 mark and nothing after it", "\xFF\xFE", QString()},
        // The file's own mark is read past; a later one is a character of
        // the text, which the reader drops where it begins a line.
        {"UTF-8 files joined, a mark inside a line", "\xEF\xBB\xBFNr\tOrt\r\n\xEF\xBB\xBF" "1\tUme\xEF\xBB\xBF\r\r\xEF\xBB\xBF" "2\n",
         QString::fromUtf8("Nr\tOrt\r\n\xEF\xBB\xBF" "1\tUme\xEF\xBB\xBF\r\r\xEF\xBB\xBF" "2\n")},
        {"UTF-16 LE, its mark twice and on a later line",
         utf16(QStringView(u"\xFEFFNr\tOrt\r\n\xFEFF" "1\tUme").toString(), false),
         QStringView(u"\xFEFFNr\tOrt\r\n\xFEFF" "1\tUme").toString()},
        {"UTF-16 BE, a mark on a later line", utf16(QStringView(u"Nr\n\xFEFF" "1").toString(), true),
         QStringView(u"Nr\n\xFEFF" "1").toString()},
    };
    for (const auto &file : files) {
        EXPECT_EQ(textInPiecesOf(file.bytes, file.bytes.size() + 1), file.text) << file.what;
        for (qint64 piece = 1; piece <= 17; ++piece)
            EXPECT_EQ(textInPiecesOf(file.bytes, piece), file.text) << file.what << ", pieces of " << piece;
    }
}

// The records of the bytes as the data import reads them: decoded a piece
// of the given size at a time, each piece split as it comes.
std::vector<QStringList> recordsInPiecesOf(QByteArray bytes, qint64 piece, const QString &delimiter)
{
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    TextFileDecoder decoder(file, piece, delimiter);
    if (!decoder.start())
        return {{QStringLiteral("(not read)")}};
    std::vector<QStringList> records;
    const DelimitedTextSplitter::Take take = [&records](QStringList &&record) {
        records.push_back(std::move(record));
        return true;
    };
    DelimitedTextSplitter splitter(delimiter);
    QString part;
    while (decoder.next(&part))
        splitter.feed(part, take);
    splitter.finish(take);
    if (decoder.failed())
        return {{QStringLiteral("(failed)")}};
    return records;
}

// Lines that begin with two or three marks (files joined into one, one of
// them joined before) lose every one of them, read whole and in pieces of
// every size: read whole, the second of two stayed in the first value. A
// mark inside a quoted value, after a line break in it too, or after a
// delimiter is a character of the value, as it was before line-start marks
// were dropped at all.
TEST(TextDecoding, EveryMarkBeginningALineIsDroppedInPiecesOfEverySize)
{
    const QString m(QChar(0xFEFF));
    const QString text = m + m + QStringLiteral("Nr;Ort\r\n") + m + m + QStringLiteral("1;Umeå\r\n") + m + m + m +
                         QStringLiteral("2;Luleå\n") + m + m + m + QStringLiteral("\r\n") + m + m + m +
                         QStringLiteral("3;\"två\r\n") + m + m + QStringLiteral("rader\"\r") + m +
                         QStringLiteral("4;Ume") + m + QStringLiteral("å;") + m + QStringLiteral("x\n");
    const std::vector<QStringList> expected{
        {QStringLiteral("Nr"), QStringLiteral("Ort")},
        {QStringLiteral("1"), QStringLiteral("Umeå")},
        {QStringLiteral("2"), QStringLiteral("Luleå")},
        {QStringLiteral("3"), QStringLiteral("två\r\n") + m + m + QStringLiteral("rader")},
        {QStringLiteral("4"), QStringLiteral("Ume") + m + QStringLiteral("å"), m + QStringLiteral("x")},
    };
    const struct
    {
        const char *what;
        QByteArray bytes;
    } files[] = {
        {"UTF-8", text.toUtf8()},
        {"UTF-8 after its mark", "\xEF\xBB\xBF" + text.toUtf8()},
        {"UTF-16 LE", utf16(text, false)},
        {"UTF-16 BE", utf16(text, true)},
    };
    for (const auto &file : files) {
        for (qint64 piece = 1; piece <= file.bytes.size() + 1; ++piece)
            EXPECT_EQ(recordsInPiecesOf(file.bytes, piece, QStringLiteral(";")), expected)
                << file.what << ", pieces of " << piece;
    }
}

// Two files joined into one: the mark of the second stayed in the first
// column's value of its first row.
TEST(TextDecoding, AMarkBeginningALineIsNoPartOfTheFirstValue)
{
    TempDir dir;
    const ReadTable read =
        readSource(dir.write("Personer.txt", "\xEF\xBB\xBFNr\tNamn\r\n1\tAnn\r\n\xEF\xBB\xBF" "2\tBo\r\n"),
                   "FieldNamesIncluded=1\tDelimiter=Tab");
    ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
    EXPECT_EQ(read.columns, QStringList({"Nr", "Namn"}));
    EXPECT_EQ(read.rows, QStringList({"1|Ann", "2|Bo"}));

    // A line begun by two marks, and a mark inside a quoted value after its
    // line break, as the wizard's table shows them.
    const ReadTable quoted = readSource(
        dir.write("Rader.txt", "Nr\tNamn\r\n\xEF\xBB\xBF\xEF\xBB\xBF" "1\t\"Ann\r\n\xEF\xBB\xBF" "Berg\"\r\n"),
        "FieldNamesIncluded=1\tDelimiter=Tab");
    ASSERT_TRUE(quoted.error.isEmpty()) << quoted.error.toStdString();
    EXPECT_EQ(quoted.rows, QStringList({QString::fromUtf8("1|Ann\r\n\xEF\xBB\xBF" "Berg")}));
}

// The file of the fault at the real size of a piece: after the mark, a
// stray byte as the last of the first 1 MiB piece, just before a line
// break. The line break was lost and two lines read as one row of three
// columns.
TEST(TextDecoding, AStrayByteEndingAPieceKeepsTheLineBreakAfterIt)
{
    constexpr qsizetype kStray = 3 + (qsizetype(1) << 20) - 1;
    constexpr int kLines = 312120;
    QByteArray bytes = "\xEF\xBB\xBFNr\tNamn\n";
    bytes.reserve(4 << 20);
    int line = 1;
    for (; bytes.size() < kStray - 100; ++line)
        bytes += QByteArray::number(line) + "\tNamn " + QByteArray::number(line) + "\n";
    const int strayLine = line++;
    const QByteArray head = QByteArray::number(strayLine) + "\t";
    const qsizetype padding = kStray - bytes.size() - head.size();
    bytes += head + QByteArray(padding, 'x') + "\xE9\n";
    ASSERT_EQ(bytes.at(kStray), '\xE9');
    for (; line <= kLines; ++line)
        bytes += QByteArray::number(line) + "\tNamn " + QByteArray::number(line) + "\n";
    TempDir dir;
    const QString path = dir.write("Personer.txt", bytes);
    SourceError error;
    const auto source = ImportSource::Connect(path, {}, {}, "FieldNamesIncluded=1\tDelimiter=Tab", &error);
    ASSERT_TRUE(source) << error.text.toStdString();
    EXPECT_EQ(rowsOf(*source, "SELECT COUNT(*) FROM [Personer.txt]").rows,
              QStringList({QString::number(kLines)}));
    const ReadTable read =
        rowsOf(*source, QStringLiteral("SELECT * FROM [Personer.txt] WHERE Nr IN ('%1', '%2', '%3')")
                            .arg(strayLine)
                            .arg(strayLine + 1)
                            .arg(kLines));
    EXPECT_EQ(read.columns, QStringList({"Nr", "Namn"}));
    ASSERT_EQ(read.rows.size(), 3) << read.error.toStdString();
    EXPECT_EQ(read.rows[0],
              QStringLiteral("%1|").arg(strayLine) + QString(padding, 'x') + QChar::ReplacementCharacter);
    EXPECT_EQ(read.rows[1], QStringLiteral("%1|Namn %1").arg(strayLine + 1));
    EXPECT_EQ(read.rows[2], QStringLiteral("%1|Namn %1").arg(kLines));
}

// What spreadsheet programs save as "Unicode text": UTF-16 with its mark.
// It was read as Windows-1252: NULs in the column names, every other
// character a NUL, a doubled row count.
TEST(TextDecoding, AUtf16FileWithItsMarkReadsAsItsUtf8Twin)
{
    const QByteArray littleEndian =
        vantix::test::CorpusFile(QStringLiteral("import_text/utf-16le-with-a-mark-and-a-header.txt"));
    ASSERT_TRUE(littleEndian.startsWith("\xFF\xFE"));
    QStringDecoder decode(QStringDecoder::Utf16LE);
    const QString text = decode(littleEndian.mid(2));
    TempDir dir;
    const ReadTable twin = readSource(dir.write("Personer.txt", text.toUtf8()));
    ASSERT_TRUE(twin.error.isEmpty()) << twin.error.toStdString();
    EXPECT_EQ(twin.columns, QStringList({"Nr", "Förnamn", "Efternamn", "Ort"}));
    EXPECT_EQ(twin.rows,
              QStringList({"1|Åsa|Öberg|Umeå", QString::fromUtf8("2|José \xF0\x9F\x98\x80|Nilsson|Luleå"),
                           "3|Lärka|Strömbäck|Gävle €"}));
    for (const bool bigEndian : {false, true}) {
        const ReadTable read =
            readSource(dir.write("Personer.txt", bigEndian ? utf16(text, true) : littleEndian));
        EXPECT_TRUE(read.error.isEmpty()) << read.error.toStdString();
        EXPECT_EQ(read.columns, twin.columns) << bigEndian;
        EXPECT_EQ(read.rows, twin.rows) << bigEndian;
    }
}

// A Windows-1252 file whose first name begins with "ÿþ" (the bytes of a
// UTF-16 mark) was read as UTF-16: one garbled column and no rows. A UTF-16
// file is told by a line break or the delimiter as a code unit of its own;
// without one in its first 64 KiB it reads as any file without a mark.
TEST(TextDecoding, AFileBeginningWithTheBytesOfAUtf16MarkIsReadByWhatFollows)
{
    TempDir dir;
    const struct
    {
        const char *what;
        QByteArray bytes;
        QString options;
        QStringList columns;
        QStringList rows;
    } files[] = {
        {"Windows-1252, tabs",
         "\xFF\xFEnr\tOrt\r\n1\tUme\xE5\r\n2\tG\xE4vle\r\n",
         "FieldNamesIncluded=1\tDelimiter=Tab",
         {QString::fromUtf8("ÿþnr"), "Ort"},
         {"1|Umeå", "2|Gävle"}},
        {"Windows-1252, semicolons, BE mark",
         "\xFE\xFF\xC5r;Ort\n1966;Lule\xE5\n",
         "FieldNamesIncluded=1\tDelimiter=(;)",
         {QString::fromUtf8("þÿÅr"), "Ort"},
         {"1966|Luleå"}},
        {"UTF-16 LE, one line without a break, told by its delimiter",
         utf16("Nr;Ort", false),
         "FieldNamesIncluded=0\tDelimiter=(;)",
         {"F1", "F2"},
         {"Nr|Ort"}},
        {"UTF-16 BE, cut off inside its second line",
         utf16("Nr\tOrt\n1\tUme", true).chopped(1),
         "FieldNamesIncluded=1\tDelimiter=Tab",
         {"Nr", "Ort"},
         {"1|Um" + QString(QChar::ReplacementCharacter)}},
    };
    for (const auto &file : files) {
        const ReadTable read = readSource(dir.write("Personer.txt", file.bytes), file.options);
        EXPECT_TRUE(read.error.isEmpty()) << file.what << ": " << read.error.toStdString();
        EXPECT_EQ(read.columns, file.columns) << file.what;
        EXPECT_EQ(read.rows, file.rows) << file.what;
    }
}

// A UTF-16 file whose first line holds no line break and no delimiter in
// the first 64 KiB after its mark (32,768 characters) was read as UTF-8,
// every other character a NUL, and refused quoting the whole misread name.
// A file with the mark is UTF-16 unless its first line break comes as a
// single byte: so it is in either byte order, with a first line of 32,771,
// 40,000 or 160,000 characters; a Windows-1252 file beginning with "ÿþ"
// whose first line break lies past the first 64 KiB is still read as what
// it is.
TEST(TextDecoding, AUtf16FileWhoseFirstLineIsLongReadsAsUtf16)
{
    const QByteArray corpus = vantix::test::CorpusFile(
        QStringLiteral("import_text/utf-16le-with-a-first-line-of-32771-characters.txt"));
    ASSERT_TRUE(corpus.startsWith("\xFF\xFE"));
    QStringDecoder decode(QStringDecoder::Utf16LE);
    const QString text = decode(corpus.mid(2));
    const QString rows = QString::fromUtf8("\tNr\r\nkort\t1\r\nÅsa €\t2\r\n");
    ASSERT_TRUE(text.endsWith(rows));
    const QString corpusName = text.chopped(rows.size());
    ASSERT_EQ(corpusName.size(), 32768);
    auto longName = [](int characters) {
        return QStringLiteral("Beskrivning ").repeated(characters / 12 + 1).left(characters);
    };
    const QByteArray windows1252Name = "\xFF\xFE" + QByteArray(70000, 'x');
    const struct
    {
        const char *what;
        QByteArray bytes;
        QString name; // of the first column
        QStringList rows;
    } files[] = {
        {"32,771 characters, UTF-16 LE", corpus, corpusName, {"kort|1", "Åsa €|2"}},
        {"32,771 characters, UTF-16 BE", utf16(text, true), corpusName, {"kort|1", "Åsa €|2"}},
        {"40,000 characters, UTF-16 LE",
         utf16(longName(40000) + rows, false),
         longName(40000),
         {"kort|1", "Åsa €|2"}},
        {"160,000 characters, UTF-16 BE",
         utf16(longName(160000) + rows, true),
         longName(160000),
         {"kort|1", "Åsa €|2"}},
        {"Windows-1252 beginning with the bytes of a UTF-16 LE mark, 70,002 bytes on its first line",
         windows1252Name + "\tNr\r\n1\t\xC5sa\r\n",
         QString::fromLatin1(windows1252Name),
         {"1|Åsa"}},
    };
    TempDir dir;
    for (const auto &file : files) {
        SCOPED_TRACE(file.what);
        const QString path = dir.write("Personer.txt", file.bytes);
        const ResourceUse use;
        const ReadTable read = readSource(path);
        // Processor time: the wait for a core on a loaded machine is not the read's.
        EXPECT_LT(use.cpuMs(), 3000);
        EXPECT_LT(use.peakGrowthMb(), 100);
        EXPECT_TRUE(read.error.isEmpty()) << read.error.left(300).toStdString();
        EXPECT_EQ(read.columns, QStringList({file.name, "Nr"}));
        EXPECT_EQ(read.rows, file.rows);
    }
}

// A UTF-16 file whose first line (past the first 64 KiB, no delimiter in
// it) holds a character with a byte 0x0D or 0x0A in either byte order (č
// U+010D, Ċ U+010A, U+0A41, U+200D) was read as Windows-1252, every other
// character a NUL. Such a byte is half of a character; the file is told
// by its first line break or delimiter as a character of its own, which
// Windows-1252 files beginning with "ÿþ" never show: they still read as
// Windows-1252, their line breaks at any place.
TEST(TextDecoding, ALineBreakByteInsideAUtf16CharacterIsNoLineBreak)
{
    const QString rows = QString::fromUtf8("\tNr\r\nkort\t1\r\nÅsa €\t2\r\n");
    const QStringList utf16Rows = {"kort|1", "Åsa €|2"};
    auto nameHolding = [](const QString &character) {
        const QString piece = QStringLiteral("Beskrivning ") + character + QLatin1Char(' ');
        return piece.repeated(40000 / piece.size() + 1).left(40000);
    };
    const QString allFour = QString::fromUtf8("Beskrivning č Ċ \u0A41 a\u200Db ");
    const struct
    {
        const char *what;
        QByteArray bytes;
        QString name; // of the first column
        QStringList rows;
    } files[] = {
        {"U+010D, LE", utf16(nameHolding(QString::fromUtf8("č")) + rows, false),
         nameHolding(QString::fromUtf8("č")), utf16Rows},
        {"U+010D, BE", utf16(nameHolding(QString::fromUtf8("č")) + rows, true),
         nameHolding(QString::fromUtf8("č")), utf16Rows},
        {"U+010A, LE", utf16(nameHolding(QString::fromUtf8("Ċ")) + rows, false),
         nameHolding(QString::fromUtf8("Ċ")), utf16Rows},
        {"U+010A, BE", utf16(nameHolding(QString::fromUtf8("Ċ")) + rows, true),
         nameHolding(QString::fromUtf8("Ċ")), utf16Rows},
        {"U+0A41, LE", utf16(nameHolding(QString(QChar(0x0A41))) + rows, false),
         nameHolding(QString(QChar(0x0A41))), utf16Rows},
        {"U+0A41, BE", utf16(nameHolding(QString(QChar(0x0A41))) + rows, true),
         nameHolding(QString(QChar(0x0A41))), utf16Rows},
        {"U+200D, LE", utf16(nameHolding(QString(QChar(0x200D))) + rows, false),
         nameHolding(QString(QChar(0x200D))), utf16Rows},
        {"U+200D, BE", utf16(nameHolding(QString(QChar(0x200D))) + rows, true),
         nameHolding(QString(QChar(0x200D))), utf16Rows},
        {"the four, LE, corpus",
         vantix::test::CorpusFile(QStringLiteral(
             "import_text/utf-16le-with-a-first-line-of-40000-characters-holding-0d-and-0a-bytes.txt")),
         allFour.repeated(40000 / allFour.size() + 1).left(40000), utf16Rows},
        {"the four, BE, corpus",
         vantix::test::CorpusFile(QStringLiteral(
             "import_text/utf-16be-with-a-first-line-of-40000-characters-holding-0d-and-0a-bytes.txt")),
         allFour.repeated(40000 / allFour.size() + 1).left(40000), utf16Rows},
        {"Windows-1252 after \"ÿþ\", CR LF", "\xFF\xFEnr\tNr\r\n1\tUme\xE5\r\n2\tG\xE4vle\r\n",
         QString::fromUtf8("ÿþnr"), {"1|Umeå", "2|Gävle"}},
        {"Windows-1252 after \"þÿ\", LF at an odd place", "\xFE\xFF\xC5r\tNr\n1966\tLule\xE5\n",
         QString::fromUtf8("þÿÅr"), {"1966|Luleå"}},
        {"Windows-1252 after \"ÿþ\", LF at an even place", "\xFF\xFEnr\tNr\n19\tLule\xE5\n",
         QString::fromUtf8("ÿþnr"), {"19|Luleå"}},
        {"Windows-1252 after \"ÿþ\", 70,002 bytes on its first line",
         "\xFF\xFE" + QByteArray(70000, 'x') + "\tNr\r\n1\t\xC5sa\r\n", QString::fromLatin1("\xFF\xFE" + QByteArray(70000, 'x')),
         {"1|Åsa"}},
    };
    TempDir dir;
    for (const auto &file : files) {
        SCOPED_TRACE(file.what);
        ASSERT_FALSE(file.bytes.isEmpty());
        const QString path = dir.write("Personer.txt", file.bytes);
        const ResourceUse use;
        const ReadTable read = readSource(path);
        // Processor time: the wait for a core on a loaded machine is not the read's.
        EXPECT_LT(use.cpuMs(), 3000);
        EXPECT_LT(use.peakGrowthMb(), 100);
        EXPECT_TRUE(read.error.isEmpty()) << read.error.left(300).toStdString();
        EXPECT_EQ(read.columns, QStringList({file.name, "Nr"}));
        EXPECT_EQ(read.rows, file.rows);
    }
}

// The UTF-16 file through the wizard, run unattended as the main window's
// import runs it, stores the cards its UTF-8 twin stores.
TEST(TextDecoding, AUtf16FileStoresTheCardsOfItsUtf8Twin)
{
    ScriptedMessages messages;
    const QByteArray littleEndian =
        vantix::test::CorpusFile(QStringLiteral("import_text/utf-16le-with-a-mark-and-a-header.txt"));
    QStringDecoder decode(QStringDecoder::Utf16LE);
    const QByteArray twin = QString(decode(littleEndian.mid(2))).toUtf8();
    auto cardsOf = [&](const QByteArray &bytes) {
        TempDir dir;
        const QString path = dir.write("Personer.txt", bytes);
        vantix::test::TestDatabase cards(vantix::test::Engine::Sqlite);
        const auto target = cards.open();
        QString error;
        EXPECT_TRUE(database::EnsureCardSchema(*target, &error)) << error.toStdString();
        ImportWizard() = ImportWizardState();
        ImportWizard().settingsText = "Database=" + path +
                                      "\r\nDataType=Text\r\nFieldNamesIncluded=1\r\nDelimiter=Tab\r\n"
                                      "FieldDefinitions=ClientNumber=K{Nr}\tField1={Förnamn} {Efternamn}\t"
                                      "Field2={Ort}\r\n";
        QStringList stored;
        const bool ok =
            ImportDataWizard("ClientNumber=Kundnummer\tField1=Namn\tField2=Ort", {}, false, {}, true);
        EXPECT_TRUE(ok) << messages.lastText().toStdString();
        if (ok && ImportWizard().sourceQuery) {
            const database::ImportResult r =
                database::ImportRowsIntoData(ImportWizard().fieldDefinitions, *ImportWizard().sourceQuery, {},
                                             {}, *target, database::DirectImportServices(*target));
            EXPECT_EQ(r.failed, 0);
        }
        FreeImportDataWizard();
        QSqlQuery q(target->database());
        EXPECT_TRUE(
            q.exec("SELECT \"ClientNumber\", \"Field1\", \"Field2\" FROM \"Data\" ORDER BY \"PersonID\""));
        while (q.next())
            stored << q.value(0).toString() + "|" + q.value(1).toString() + "|" + q.value(2).toString();
        return stored;
    };
    const QStringList expected = {"K1|Åsa Öberg|Umeå",
                                  QString::fromUtf8("K2|José \xF0\x9F\x98\x80 Nilsson|Luleå"),
                                  "K3|Lärka Strömbäck|Gävle €"};
    EXPECT_EQ(cardsOf(twin), expected);
    EXPECT_EQ(cardsOf(littleEndian), expected);
}

// A value longer than 1 MiB of characters refuses the file with its name
// and the line the value begins on; a value of exactly that many is read.
// One value of 50 MB took page 1 two minutes and 2 GB.
TEST(TextDecoding, AValuePastTheLimitIsRefusedNamingTheFileAndItsLine)
{
    const QByteArray longest(kTextValueLimit, 'x');
    const struct
    {
        const char *what;
        QByteArray bytes;
        int line; // 0: read
    } files[] = {
        {"a value of the limit", "Nr\tNamn\n1\t" + longest + "\n", 0},
        {"one character more", "Nr\tNamn\n1\t" + longest + "y\n2\tz\n", 2},
        {"quoted, after line breaks inside quotes",
         "Nr\tNamn\r\n\r\n1\t\"a\r\nb\nc\"\r\n2\t\"" + longest + "\"\"\"\r\n", 6},
        {"a value of 20 MB", "Nr\tNamn\n1\tx\n2\t" + QByteArray(20 << 20, 'x') + "\n", 3},
    };
    TempDir dir;
    for (const auto &file : files) {
        const QString path = dir.write("Personer.txt", file.bytes);
        const ResourceUse use;
        const ReadTable read = readSource(path);
        EXPECT_LT(use.peakGrowthMb(), 100) << file.what;
        if (file.line == 0) {
            EXPECT_TRUE(read.error.isEmpty()) << file.what << ": " << read.error.toStdString();
            EXPECT_EQ(read.rows.size(), 1) << file.what;
            continue;
        }
        EXPECT_TRUE(read.rows.isEmpty()) << file.what;
        EXPECT_EQ(read.error,
                  QStringLiteral("Filen %1 kan inte läsas: värdet på rad %2 är längre än 1 048 576 tecken.")
                      .arg(path)
                      .arg(file.line))
            << file.what;
    }
}

// The line of a value past the limit is the one it begins on, wherever the
// pieces of the text end (between CR and LF inside quotes too).
TEST(TextDecoding, TheLineOfAValuePastTheLimitIsFoundInPiecesOfAnySize)
{
    const struct
    {
        QString text;
        qint64 line;
    } texts[] = {
        {"a;b\r\nc;toolong\r\n", 2},
        {"a\r\n\r\n\n\rb;\"x\r\ny\rz\n\r\nlong enough\"\n", 5},
        {"\"a\r\nb\";\"c\r\nd\";ef\rghijklm", 4},
        {"a;b\nc;\"d" + QString("\"\"").repeated(5) + "\"\n", 2},
        {"a;b\nc;d\n", 0},
    };
    for (const auto &t : texts) {
        for (qsizetype piece = 1; piece <= t.text.size(); ++piece) {
            DelimitedTextSplitter splitter(";", 5);
            const DelimitedTextSplitter::Take take = [](QStringList &&) { return true; };
            bool fed = true;
            for (qsizetype at = 0; fed && at < t.text.size(); at += piece)
                fed = splitter.feed(QStringView(t.text).mid(at, piece), take);
            fed = fed && splitter.finish(take);
            EXPECT_EQ(fed, t.line == 0) << t.text.toStdString() << " " << piece;
            EXPECT_EQ(splitter.longValueLine(), t.line) << t.text.toStdString() << " " << piece;
        }
    }
}

// A line is bounded only by its values: one of 2,000 values of 52 MB in all
// is read whole. Its row costs about six times its bytes on the way to the
// store (the values as UTF-16 and SQLite's copies), about 320 MB.
TEST(TextDecoding, ALineOfTwoThousandValuesOf52MbIsRead)
{
    QStringList names;
    for (int c = 1; c <= 2000; ++c)
        names << QStringLiteral("K%1").arg(c);
    QByteArray bytes = names.join('\t').toUtf8() + "\n";
    bytes.reserve(53 << 20);
    for (int c = 0; c < 2000; ++c) {
        if (c > 0)
            bytes += '\t';
        bytes += QByteArray(26000, char('a' + c % 26));
    }
    bytes += "\n";
    TempDir dir;
    const QString path = dir.write("Bred.txt", bytes);
    bytes.clear();
    bytes.squeeze();
    const ResourceUse use;
    SourceError error;
    const auto source = ImportSource::Connect(path, {}, {}, "FieldNamesIncluded=1\tDelimiter=Tab", &error);
    ASSERT_TRUE(source) << error.text.toStdString();
    ASSERT_TRUE(source->openQuery("SELECT K1, K2000, LENGTH(K1000), COUNT(*) FROM [Bred.txt]", &error))
        << error.text.toStdString();
    QSqlQuery &q = *source->query();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QString(26000, 'a'));
    EXPECT_EQ(q.value(1).toString(), QString(26000, QChar('a' + 1999 % 26)));
    EXPECT_EQ(q.value(2).toInt(), 26000);
    EXPECT_EQ(q.value(3).toInt(), 1);
    EXPECT_LT(use.peakGrowthMb(), 400);
}

} // namespace
