/*
 * Builds the benchmark's input files from pieces that are made only when asked for. Person and
 * PersonColumns give the values, PersonLines and PersonSheetRows turn them into Pieces of text
 * lines or sheet rows, and WritePieces or WorkbookWriter write those pieces out. A Pieces is a
 * count plus a function that makes piece i, so no file is ever held whole. WorkbookWriter makes
 * every piece once in add to learn a part's size, then makes it again while libzip reads the part
 * during close, so a Pieces function must give the same bytes each time. PageDigest and
 * AppendExpectation record what a reader of each file should show.
 */
#include "benchmarks/import_inputs.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStringEncoder>

#include <zip.h>

#include <algorithm>
#include <cstring>

namespace vantix::bench {

namespace {

// Header names in column order; Person returns its twelve values in this same order, so column c
// of a header and of a person line up.
const char *const kColumns[kPersonColumns] = {
    "Fornamn", "Efternamn", "Personnummer", "Gatuadress",         "Postnummer", "Ort",
    "Telefon", "Epost",     "Avdelning",    "Anstallningsnummer", "Datum",      "Kortnummer"};
// Person picks a first name by i % 10 and a last name by (i / 10) % 10, so names repeat every 100
// persons.
const char *const kFirstNames[] = {"Anna", "Erik", "Maria", "Lars", "Karin",
                                   "Per",  "Eva",  "Nils",  "Sara", "Olof"};
const char *const kLastNames[] = {"Andersson", "Johansson", "Karlsson", "Nilsson",  "Eriksson",
                                  "Larsson",   "Olsson",    "Persson",  "Svensson", "Gustafsson"};
const char *const kTowns[] = {"Stockholm", "Göteborg", "Malmö", "Uppsala", "Umeå", "Luleå", "Lund"};
const char *const kDepartments[] = {"Ekonomi", "Lager", "IT", "Försäljning", "Ledning"};

// A text file is written a mebibyte at a time.
constexpr qsizetype kWriteBuffer = qsizetype(1) << 20;

// Joins the values with TAB and ends the line with CR LF. The UTF-16 LE form carries no byte-order
// mark here; PersonLines puts one before the header only.
QByteArray line(const QStringList &values, bool utf16)
{
    const QString text = values.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    if (!utf16)
        return text.toUtf8();
    QStringEncoder encoder(QStringConverter::Utf16LE);
    return encoder.encode(text);
}

} // namespace

QStringList PersonColumns()
{
    QStringList names;
    for (const char *name : kColumns)
        names << QString::fromLatin1(name);
    return names;
}

QStringList Person(int i)
{
    const QString first = QString::fromUtf8(kFirstNames[i % 10]);
    const QString last = QString::fromUtf8(kLastNames[(i / 10) % 10]);
    return {first,
            last,
            QStringLiteral("%1%2%3-%4")
                .arg(50 + i % 50)
                .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                .arg(i % 10000, 4, 10, QLatin1Char('0')),
            QStringLiteral("Gatan %1").arg(1 + i % 99),
            QStringLiteral("%1 %2").arg(100 + i % 900).arg(i % 100, 2, 10, QLatin1Char('0')),
            QString::fromUtf8(kTowns[i % 7]),
            QStringLiteral("070-%1").arg(i, 7, 10, QLatin1Char('0')),
            first.toLower() + QString::number(i) + QStringLiteral("@ex.se"),
            QString::fromUtf8(kDepartments[i % 5]),
            QStringLiteral("E%1").arg(i, 6, 10, QLatin1Char('0')),
            QStringLiteral("2024-%1-%2")
                .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                .arg(1 + i % 28, 2, 10, QLatin1Char('0')),
            QStringLiteral("K%1").arg(i, 6, 10, QLatin1Char('0'))};
}

// There are persons + 1 pieces: piece 0 is the header and piece i is person i, so person numbers
// start at 1.
Pieces PersonLines(int persons, bool utf16)
{
    return {qint64(persons) + 1, [utf16](qint64 i) {
                if (i > 0)
                    return line(Person(int(i)), utf16);
                const QByteArray header = line(PersonColumns(), utf16);
                return utf16 ? QByteArray("\xFF\xFE") + header : header;
            }};
}

// Gathers pieces until at least one mebibyte (kWriteBuffer) is waiting, or the last piece is in,
// and then writes them at once. Memory therefore holds about one buffer plus one piece. A count of
// 0 leaves an empty, truncated file.
bool WritePieces(const QString &path, const Pieces &pieces)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray buffer;
    for (qint64 i = 0; i < pieces.count; ++i) {
        buffer += pieces.at(i);
        if (buffer.size() >= kWriteBuffer || i + 1 == pieces.count) {
            if (file.write(buffer) != buffer.size())
                return false;
            buffer.clear();
        }
    }
    return file.flush();
}

// Bijective base 26, built from the last letter to the first. For example, 2000 gives 1999 % 26 =
// 23 ('X'), then column 76 gives 75 % 26 = 23 ('X'), then column 2 gives 'B', which makes "BXX". A
// column of 0 or less gives an empty name.
QByteArray ColumnName(int column)
{
    QByteArray name;
    for (; column > 0; column = (column - 1) / 26)
        name.prepend(char('A' + (column - 1) % 26));
    return name;
}

// An inline string cell, so the workbook needs no shared-strings part. The text is escaped for XML
// before it is encoded to UTF-8.
QByteArray InlineCell(int column, int row, const QString &text)
{
    return "<c r=\"" + ColumnName(column) + QByteArray::number(row) + "\" t=\"inlineStr\"><is><t>" +
           text.toHtmlEscaped().toUtf8() + "</t></is></c>";
}

// Fills columns A, B, C and so on with the values; each cell reference repeats the row number.
QByteArray PersonRow(int row, const QStringList &values)
{
    QByteArray xml = "<row r=\"" + QByteArray::number(row) + "\">";
    for (int c = 0; c < values.size(); ++c)
        xml += InlineCell(c + 1, row, values[c]);
    return xml + "</row>";
}

// Piece 0 opens the XML and <sheetData>, pieces 1 to rows.count are the rows, and the final piece
// closes the elements. The rows are captured by value, so the lambda stays usable after the
// caller's Pieces is gone.
Pieces SheetPart(const Pieces &rows)
{
    return {rows.count + 2, [rows](qint64 i) -> QByteArray {
                if (i == 0)
                    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                           "<sheetData>";
                if (i > rows.count)
                    return "</sheetData></worksheet>";
                return rows.at(i - 1);
            }};
}

// Piece 0 is the header in row 1. Piece i is person writtenOrder[i - 1] (or i), placed in row
// person + 1. A given order can therefore write rows out of sequence while row r still holds
// person r - 1. writtenOrder needs at least persons entries.
Pieces PersonSheetRows(int persons, std::shared_ptr<const std::vector<int>> writtenOrder)
{
    return {qint64(persons) + 1, [writtenOrder](qint64 i) {
                if (i == 0)
                    return PersonRow(1, PersonColumns());
                const int person = writtenOrder ? (*writtenOrder)[std::size_t(i - 1)] : int(i);
                return PersonRow(person + 1, Person(person));
            }};
}

// A part read from its pieces while libzip packs it; its size is told
// beforehand, so that a part under 4 GiB is written as writers write it.
struct WorkbookWriter::Stream
{
    // The part's content, made again piece by piece while libzip reads it.
    Pieces pieces;
    // Sum of the piece sizes, computed in add and reported on ZIP_SOURCE_STAT.
    zip_uint64_t size = 0;
    // The index of the next piece to make, the current piece, and the read position inside it.
    qint64 next = 0;
    QByteArray buffer;
    qsizetype offset = 0;
    zip_error_t error;

    static zip_int64_t callback(void *user, void *data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto *s = static_cast<Stream *>(user);
        switch (command) {
        // Resets the read state, so that an open reads the part from its first piece.
        case ZIP_SOURCE_OPEN:
            s->next = 0;
            s->buffer.clear();
            s->offset = 0;
            return 0;
        // Copies up to length bytes. A piece larger than the request is carried across calls
        // through offset, and empty pieces are skipped by the continue. The call returns 0 once
        // the last piece is used up.
        case ZIP_SOURCE_READ: {
            zip_uint64_t done = 0;
            while (done < length) {
                if (s->offset == s->buffer.size()) {
                    if (s->next == s->pieces.count)
                        break;
                    s->buffer = s->pieces.at(s->next++);
                    s->offset = 0;
                    continue;
                }
                const zip_uint64_t n =
                    std::min<zip_uint64_t>(length - done, zip_uint64_t(s->buffer.size() - s->offset));
                std::memcpy(static_cast<char *>(data) + done, s->buffer.constData() + s->offset, n);
                s->offset += qsizetype(n);
                done += n;
            }
            return zip_int64_t(done);
        }
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
            return 0;
        // Reports only the size; add has already computed it by making every piece once.
        case ZIP_SOURCE_STAT: {
            auto *stat = static_cast<zip_stat_t *>(data);
            zip_stat_init(stat);
            stat->size = s->size;
            stat->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&s->error, data, length);
        // The list of supported commands ends at -1; any other command falls to the default case
        // and fails.
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                  ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }
};

// Removes any old file first. If the open fails, m_ok stays false, and every add and close then
// returns false.
WorkbookWriter::WorkbookWriter(const QString &path)
{
    QFile::remove(path);
    int code = 0;
    m_archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    m_ok = m_archive != nullptr;
}

// A non-null archive means close was not reached or failed; zip_discard then drops it without
// writing. The streams are freed only after this, because the archive's sources point into them.
WorkbookWriter::~WorkbookWriter()
{
    if (m_archive)
        zip_discard(m_archive);
    for (const std::unique_ptr<Stream> &s : m_streams)
        zip_error_fini(&s->error);
}

bool WorkbookWriter::add(const char *name, const QByteArray &bytes)
{
    // One piece, made by a lambda holding its own copy of the bytes.
    return add(name, Pieces{1, [bytes](qint64) { return bytes; }});
}

bool WorkbookWriter::add(const char *name, Pieces pieces)
{
    if (!m_ok)
        return false;
    auto stream = std::make_unique<Stream>();
    zip_error_init(&stream->error);
    // A full pass over the pieces just to sum their size, so each piece is built twice in all.
    for (qint64 i = 0; i < pieces.count; ++i)
        stream->size += zip_uint64_t(pieces.at(i).size());
    stream->pieces = std::move(pieces);
    zip_source_t *source = zip_source_function(m_archive, &Stream::callback, stream.get());
    // Kept in m_streams before zip_file_add, so the stream lives as long as the archive that reads
    // it.
    m_streams.push_back(std::move(stream));
    // On a failed add the source is freed here, and m_ok stays false from then on.
    if (!source || zip_file_add(m_archive, name, source, ZIP_FL_OVERWRITE) < 0) {
        if (source)
            zip_source_free(source);
        m_ok = false;
    }
    return m_ok;
}

// Builds the four package parts that name the sheets. Sheets get rId1 to rIdN in the order given,
// and shared strings get rIdN+1. For example, one sheet on worksheets/sheet1.xml gives rId1 and an
// Override for /xl/worksheets/sheet1.xml.
bool WorkbookWriter::addWorkbook(const std::vector<std::pair<QByteArray, QByteArray>> &sheets,
                                 bool sharedStrings)
{
    const QByteArray relations = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const QByteArray spreadsheet = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
    QByteArray types = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                       "<Default Extension=\"rels\" "
                       "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                       "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" +
                       spreadsheet + "sheet.main+xml\"/>";
    QByteArray listed = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                        "xmlns:r=\"" +
                        relations + "\"><sheets>";
    QByteArray links =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    QList<QByteArray> parts;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const QByteArray id = "rId" + QByteArray::number(qulonglong(i + 1));
        listed += "<sheet name=\"" + sheets[i].first + "\" sheetId=\"" +
                  QByteArray::number(qulonglong(i + 1)) + "\" r:id=\"" + id + "\"/>";
        links += "<Relationship Id=\"" + id + "\" Type=\"" + relations + "/worksheet\" Target=\"" +
                 sheets[i].second + "\"/>";
        // Two sheets on the same part get a single content-type Override.
        if (!parts.contains(sheets[i].second)) {
            parts << sheets[i].second;
            types += "<Override PartName=\"/xl/" + sheets[i].second + "\" ContentType=\"" + spreadsheet +
                     "worksheet+xml\"/>";
        }
    }
    // Only names the shared-strings part; the caller must add xl/sharedStrings.xml itself.
    if (sharedStrings) {
        links += "<Relationship Id=\"rId" + QByteArray::number(qulonglong(sheets.size() + 1)) + "\" Type=\"" +
                 relations + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
        types += "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"" + spreadsheet +
                 "sharedStrings+xml\"/>";
    }
    return add("[Content_Types].xml", types + "</Types>") &&
           add("_rels/.rels",
               "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
               "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
               "<Relationship Id=\"rId1\" Type=\"" +
                   relations + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>") &&
           add("xl/workbook.xml", listed + "</sheets></workbook>") &&
           add("xl/_rels/workbook.xml.rels", links + "</Relationships>");
}

// zip_close is when the Stream callbacks run and the sheet pieces are made the second time. Only
// on success is the archive cleared, so the destructor does not discard it.
bool WorkbookWriter::close()
{
    if (!m_ok || !m_archive)
        return false;
    const bool closed = zip_close(m_archive) == 0;
    if (closed)
        m_archive = nullptr;
    return closed;
}

bool WriteOneSheetWorkbook(const QString &path, const Pieces &rows)
{
    WorkbookWriter workbook(path);
    // The sheet's path under xl/ must match the target given to addWorkbook. close must come last,
    // after every part has been added.
    return workbook.addWorkbook({{"Blad1", "worksheets/sheet1.xml"}}, false) &&
           workbook.add("xl/worksheets/sheet1.xml", SheetPart(rows)) && workbook.close();
}

// Cuts each value to 20 characters, joins values with TAB and the two rows with a newline, then
// keeps the first 12 hex digits of the SHA-1. The writer and the page check build it the same way,
// so their lines compare as text.
QString PageDigest(qint64 rows, int columns, const QStringList &first, const QStringList &last)
{
    QStringList shown;
    for (const QStringList *row : {&first, &last}) {
        QStringList cut;
        for (const QString &value : *row)
            cut << value.left(20);
        shown << cut.join(QLatin1Char('\t'));
    }
    const QByteArray digest =
        QCryptographicHash::hash(shown.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(12);
    return QStringLiteral("read: %1 rows x %2 columns, first and last rows %3")
        .arg(rows)
        .arg(columns)
        .arg(QString::fromLatin1(digest));
}

bool AppendExpectation(const QString &dir, const QString &file, const QString &verb, const QString &expected)
{
    QFile out(QDir(dir).filePath(QStringLiteral("expected.tsv")));
    const QByteArray line =
        (file + QLatin1Char('\t') + verb + QLatin1Char('\t') + expected + QLatin1Char('\n')).toUtf8();
    return out.open(QIODevice::WriteOnly | QIODevice::Append) && out.write(line) == line.size() &&
           out.flush();
}

} // namespace vantix::bench
