#include "exchange/permit_import/permit_import_files.h"

#include "exchange/permit_import/permit_file_stream.h"
#include "exchange/permit_import/permit_run_steps.h"

#include "foundation/files/whole_file.h"
#include "foundation/language/language.h"
#include "foundation/text/property_string.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace vantix::exchange {

namespace {

const QChar kFilesTab = QLatin1Char('\t');
const QByteArrayView kUtf8Mark("\xEF\xBB\xBF");

// A record's items in file order, each name found by a hash ignoring case:
// a later item of the same name replaces the earlier one in place. Names and
// values are views of what the caller keeps (the line read, or strings it
// hands over with keep()) until the record is joined: a wide record makes
// no string a field.
class RecordItems
{
public:
    void reserve(qsizetype items)
    {
        m_items.reserve(size_t(items));
        grow(items);
    }
    // Keeps a string for the record's life; its view stays valid.
    QStringView keep(QString text)
    {
        m_kept.push_back(std::move(text));
        return m_kept.back();
    }
    void put(QStringView name, QStringView value)
    {
        if (2 * (m_items.size() + 1) > m_slots.size())
            grow(qsizetype(2 * (m_items.size() + 1)));
        const size_t hash = foldedHash(name);
        for (size_t slot = hash % m_slots.size();; slot = slot + 1 == m_slots.size() ? 0 : slot + 1) {
            const qsizetype place = m_slots[slot] - 1;
            if (place < 0) {
                m_slots[slot] = qsizetype(m_items.size()) + 1;
                m_items.push_back({name, value, hash});
                return;
            }
            Item &item = m_items[size_t(place)];
            if (item.hash == hash && item.name.compare(name, Qt::CaseInsensitive) == 0) {
                item.name = name;
                item.value = value;
                return;
            }
        }
    }
    QString joined() const
    {
        qsizetype size = m_items.empty() ? 0 : qsizetype(m_items.size()) - 1;
        for (const Item &item : m_items)
            size += item.name.size() + 1 + item.value.size();
        QString text;
        text.reserve(size);
        for (const Item &item : m_items) {
            if (&item != &m_items.front())
                text += kFilesTab;
            text.append(item.name).append(QLatin1Char('=')).append(item.value);
        }
        return text;
    }

private:
    struct Item
    {
        QStringView name;
        QStringView value;
        size_t hash;
    };

    // Equal for names that compare equal ignoring case: each code point
    // folded as the comparison folds it.
    static size_t foldedHash(QStringView name)
    {
        size_t hash = 14695981039346656037ULL;
        for (qsizetype i = 0; i < name.size(); ++i) {
            char32_t point = name[i].unicode();
            if (QChar::isHighSurrogate(point) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
                point = QChar::surrogateToUcs4(name[i].unicode(), name[i + 1].unicode());
                ++i;
            }
            hash ^= QChar::toCaseFolded(point);
            hash *= 1099511628211ULL;
        }
        return hash;
    }

    // Kept at most half full: made three times the items it is to hold, a
    // size that follows the record's rather than the next power of two.
    void grow(qsizetype items)
    {
        const size_t size = std::max<size_t>(16, size_t(3 * items));
        if (size <= m_slots.size())
            return;
        m_slots.assign(size, 0);
        for (size_t place = 0; place < m_items.size(); ++place) {
            size_t slot = m_items[place].hash % size;
            while (m_slots[slot] != 0)
                slot = slot + 1 == size ? 0 : slot + 1;
            m_slots[slot] = qsizetype(place) + 1;
        }
    }

    std::vector<Item> m_items;
    std::vector<qsizetype> m_slots; // place + 1; 0 for none
    std::deque<QString> m_kept;
};

QString readSetting(const QString &name, const QString &settings)
{
    return GetPropValue(name, settings);
}

QStringView stripTextDelimiter(QStringView text, QStringView delimiter)
{
    if (delimiter.isEmpty() || text.size() < 2 * delimiter.size() || !text.startsWith(delimiter) ||
        !text.endsWith(delimiter))
        return text;
    const qsizetype start = delimiter.size();
    const qsizetype next = text.indexOf(delimiter, start);
    return text.sliced(start, next - start);
}

// The encoding of a permit text file as the data import finds it, and where
// its text begins after its marks; nothing when the file cannot be read.
struct TextStart
{
    TextEncoding encoding = TextEncoding::Utf8;
    qint64 at = 0;
};

std::optional<TextStart> findTextStart(QIODevice &device, const QString &delimiter)
{
    if (!device.seek(0))
        return std::nullopt;
    TextFileDecoder decoder(device, kPermitPieceBytes, delimiter);
    if (!decoder.start())
        return std::nullopt;
    return TextStart{decoder.encoding(), decoder.markBytes()};
}

// What reading a permit text file found besides its records.
struct TextRead
{
    TextEncoding encoding = TextEncoding::Utf8;
    FileStamp stamp;
    QString error;
};

// Reads the records of a permit text file from the device a line at a
// time, never holding the file whole: each goes to take with where it
// stands in the file, in order; false from take stops the reading.
using TakeRecord = std::function<bool(QString &&record, const ImportRecordSpan &span)>;
TextRead readTextRecords(QIODevice &device, const QString &parseSettings, const QString &fileName,
                         const TakeRecord &take)
{
    TextRead result;
    const QString delimiter = DecodeFieldDelimiter(readSetting(QStringLiteral("FieldDelimiter"), parseSettings));
    const QString textDelimiter = readSetting(QStringLiteral("TextDelimiter"), parseSettings);
    const bool namesLine = readSetting(QStringLiteral("FieldNames"), parseSettings) == QLatin1String("1");
    const QString unreadable = TranslateText(QStringLiteral("The file \"%1\" cannot be read."),
                                             QStringLiteral("Filen \"%1\" kan inte läsas."))
                                   .arg(QFileInfo(fileName).fileName());
    const std::optional<TextStart> start = findTextStart(device, delimiter);
    if (!start) {
        result.error = unreadable;
        return result;
    }
    result.encoding = start->encoding;
    // The names line's names, then "Field" and the position for the rest.
    QStringList fieldNames;
    bool selfDescribing = false;
    int index = 0;
    const auto takeLine = [&](const ByteLine &at, QByteArrayView bytes) {
        const bool first = index++ == 0;
        QString line = TextFileDecoder::decode(bytes, start->encoding);
        // A NUL is no character of an application: the file is taken for
        // one in another encoding, and nothing of it is stored.
        if (line.contains(QChar(0))) {
            result.error = TranslateText(QStringLiteral("The file \"%1\" holds a NUL character on line %2 and is "
                                                        "not read."),
                                         QStringLiteral("Filen \"%1\" innehåller ett NUL-tecken på rad %2 och "
                                                        "läses inte."))
                               .arg(QFileInfo(fileName).fileName())
                               .arg(index);
            return false;
        }
        if (delimiter != QLatin1String("\t"))
            line.replace(delimiter, QStringLiteral("\t"));
        const qsizetype itemCount = line.isEmpty() ? 0 : line.count(kFilesTab) + 1;
        if (first) {
            if (namesLine) {
                if (itemCount > 0)
                    for (const QString &item : line.split(kFilesTab))
                        fieldNames << StripTextDelimiter(item, textDelimiter);
                return true;
            }
            selfDescribing = itemCount > 0 && line.count(QLatin1Char('=')) == itemCount;
        }
        if (itemCount == 0)
            return true;
        // The items as views of the line: a wide line is not copied again.
        RecordItems record;
        record.reserve(itemCount);
        const QStringView rest(line);
        qsizetype from = 0;
        for (int position = 0; position < itemCount; ++position) {
            qsizetype tab = rest.indexOf(kFilesTab, from);
            if (tab < 0)
                tab = rest.size();
            const QStringView item = rest.sliced(from, tab - from);
            from = tab + 1;
            const qsizetype eq = selfDescribing ? item.indexOf(QLatin1Char('=')) : -1;
            if (eq >= 0) {
                record.put(stripTextDelimiter(item.first(eq), textDelimiter),
                           stripTextDelimiter(item.sliced(eq + 1), textDelimiter));
                continue;
            }
            while (fieldNames.size() <= position)
                fieldNames << QStringLiteral("Field") + QString::number(fieldNames.size() + 1);
            record.put(stripTextDelimiter(fieldNames[position], textDelimiter), stripTextDelimiter(item, textDelimiter));
        }
        return take(record.joined(), {qsizetype(at.from), qsizetype(at.to)});
    };
    if (!ReadByteLines(device, start->encoding, start->at, &result.stamp, takeLine))
        result.error = unreadable;
    return result;
}

ImportFileRecords readText(QIODevice &device, const QString &parseSettings, const QString &fileName)
{
    ImportFileRecords result;
    const TextRead read =
        readTextRecords(device, parseSettings, fileName, [&result](QString &&record, const ImportRecordSpan &span) {
            result.records << std::move(record);
            result.spans << span;
            return true;
        });
    result.encoding = read.encoding;
    result.stamp = read.stamp;
    result.error = read.error;
    if (!result.ok()) {
        result.records.clear();
        result.spans.clear();
    }
    return result;
}

// How the XML reader took in the bytes: the encoding their mark or shape
// tells, else the one the document declares, else UTF-8.
QStringDecoder xmlDecoder(const QByteArray &bytes, const QString &declared)
{
    if (const auto found = QStringConverter::encodingForData(bytes, u'<'))
        return QStringDecoder(*found);
    if (!declared.isEmpty())
        return QStringDecoder(declared.toUtf8().constData());
    return QStringDecoder(QStringConverter::Utf8);
}

// The byte offsets of ascending offsets in the decoded text.
std::optional<QList<qsizetype>> byteOffsets(const QByteArray &bytes, const QString &declared,
                                            const QList<qsizetype> &units)
{
    QList<qsizetype> offsets;
    offsets.reserve(units.size());
    QStringDecoder decoder = xmlDecoder(bytes, declared);
    if (!decoder.isValid())
        return std::nullopt;
    const bool utf8 = QByteArrayView(decoder.name()) == QByteArrayView("UTF-8");
    qsizetype unit = 0;
    qsizetype next = 0;
    qsizetype at = utf8 && bytes.startsWith(kUtf8Mark) ? kUtf8Mark.size() : 0;
    while (next < units.size()) {
        while (next < units.size() && units[next] == unit) {
            offsets << at;
            ++next;
        }
        if (next == units.size() || at == bytes.size())
            break;
        if (utf8) {
            // A sequence's first byte says its length; four bytes make two
            // UTF-16 units.
            const uchar byte = uchar(bytes[at]);
            const qsizetype length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            unit += length == 4 ? 2 : 1;
            at = std::min(at + length, bytes.size());
        } else {
            // A character is counted when its last byte is in.
            unit += QString(decoder(QByteArrayView(bytes).sliced(at++, 1))).size();
        }
        if (unit > units[next])
            return std::nullopt; // within a character: not the reader's text
    }
    if (next < units.size())
        return std::nullopt;
    return offsets;
}

// Each record element of an XML file from where the reader saw its start
// tag end and its end tag end, in the decoded text.
struct XmlRecordPlace
{
    QString name;
    qsizetype startTagEnd = 0;
    qsizetype end = 0;
};

bool isXmlSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// The bytes each record element takes, with the white space before it, so
// that taking it out leaves the file's layout around the others. Nothing
// when the places do not fall on the elements of the file's own bytes.
QList<ImportRecordSpan> utf8RecordSpans(const QByteArray &bytes, const QString &declared,
                                        const QList<XmlRecordPlace> &places)
{
    QList<qsizetype> units;
    for (const XmlRecordPlace &place : places)
        units << place.startTagEnd << place.end;
    // The reader refuses bytes that are no UTF-8: the offsets are exact.
    const std::optional<QList<qsizetype>> offsets = byteOffsets(bytes, declared, units);
    if (!offsets)
        return {};
    QList<ImportRecordSpan> spans;
    for (qsizetype i = 0; i < places.size(); ++i) {
        const qsizetype tagEnd = offsets->at(2 * i);
        const qsizetype end = offsets->at(2 * i + 1);
        // No byte of a longer sequence is below 0x80: "<" and the white
        // space are the characters themselves.
        const qsizetype open = bytes.lastIndexOf('<', tagEnd - 1);
        if (open < 0 || end > bytes.size() || bytes[end - 1] != '>' ||
            !QByteArrayView(bytes).sliced(open + 1).startsWith(places[i].name.toUtf8()))
            return {};
        qsizetype from = open;
        while (from > 0 && isXmlSpace(QLatin1Char(bytes[from - 1])))
            --from;
        if (!spans.isEmpty() && from < spans.last().to)
            return {};
        spans.append({from, end});
    }
    return spans;
}

QList<ImportRecordSpan> xmlRecordSpans(const QByteArray &bytes, const QString &declared,
                                       const QList<XmlRecordPlace> &places)
{
    QStringDecoder decoder = xmlDecoder(bytes, declared);
    if (!decoder.isValid())
        return {};
    if (QByteArrayView(decoder.name()) == QByteArrayView("UTF-8"))
        return utf8RecordSpans(bytes, declared, places);
    // Any other encoding: the places found in the decoded text, each span
    // checked to decode to the same text.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return {};
    QList<qsizetype> units;
    for (const XmlRecordPlace &place : places) {
        // A start tag holds no "<" (nor do its attribute values).
        const qsizetype open = text.lastIndexOf(QLatin1Char('<'), place.startTagEnd - 1);
        if (open < 0 || place.end > text.size() || text[place.end - 1] != QLatin1Char('>') ||
            !QStringView(text).sliced(open + 1).startsWith(place.name))
            return {};
        qsizetype from = open;
        while (from > 0 && isXmlSpace(text[from - 1]))
            --from;
        if (!units.isEmpty() && from < units.last())
            return {};
        units << from << place.end;
    }
    const std::optional<QList<qsizetype>> offsets = byteOffsets(bytes, declared, units);
    if (!offsets)
        return {};
    QList<ImportRecordSpan> spans;
    for (qsizetype i = 0; i < units.size(); i += 2) {
        const ImportRecordSpan span{offsets->at(i), offsets->at(i + 1)};
        // The bytes decode to the text the places were found in.
        QStringDecoder again = xmlDecoder(bytes, declared);
        if (QString(again.decode(QByteArrayView(bytes).sliced(span.from, span.to - span.from))) !=
            QStringView(text).sliced(units[i], units[i + 1] - units[i]))
            return {};
        spans << span;
    }
    return spans;
}

// An element being read: its name, and its text while it holds no element.
struct OpenElement
{
    QString name;
    QString text;
    bool holdsElements = false;
};

// Reads the records of an XML document without building it: each child
// of the root is a record, or the root is the one record when its first
// child holds text only. A record collects every element below it that
// holds text only, by name (attributes ignored). Nesting past the limit
// stops the reading there.
ImportFileRecords readXml(QXmlStreamReader &reader, const QString &source, QList<XmlRecordPlace> *places,
                          QString *declared)
{
    ImportFileRecords result;
    result.xml = true;
    enum class Shape { Unknown, RootRecord, ChildRecords } shape = Shape::Unknown;
    std::vector<OpenElement> open;
    RecordItems record;
    qsizetype recordStart = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            if (declared)
                *declared = reader.documentEncoding().toString();
            break;
        case QXmlStreamReader::StartElement:
            if (open.size() >= size_t(kMaxImportXmlDepth)) {
                result.records.clear();
                result.spans.clear();
                result.error = QStringLiteral("%1 har element i fler än %2 nivåer och läses inte.")
                                   .arg(source)
                                   .arg(kMaxImportXmlDepth);
                return result;
            }
            if (!open.empty()) {
                open.back().holdsElements = true;
                open.back().text.clear();
            }
            open.push_back({reader.qualifiedName().toString(), {}, false});
            if (open.size() == 2)
                recordStart = reader.characterOffset();
            break;
        case QXmlStreamReader::Characters:
            // White space alone between elements is layout, not a value.
            if (!open.empty() && !open.back().holdsElements && !reader.isWhitespace())
                open.back().text += reader.text();
            break;
        case QXmlStreamReader::EndElement: {
            OpenElement element = std::move(open.back());
            open.pop_back();
            const size_t depth = open.size() + 1;
            if (depth == 2 && shape == Shape::Unknown)
                shape = element.holdsElements ? Shape::ChildRecords : Shape::RootRecord;
            const bool ownRecord = depth == 2 && shape == Shape::ChildRecords;
            if (depth >= 2 && !ownRecord && !element.holdsElements && !element.text.isEmpty())
                record.put(record.keep(std::move(element.name)), record.keep(EncodeMultiline(element.text)));
            if (ownRecord) {
                result.records << std::exchange(record, {}).joined();
                if (places)
                    places->append({element.name, recordStart, reader.characterOffset()});
            } else if (depth == 1 && shape != Shape::ChildRecords) {
                result.records << std::exchange(record, {}).joined();
            }
            break;
        }
        default:
            break;
        }
    }
    if (reader.hasError()) {
        result.records.clear();
        if (places)
            places->clear();
        result.error = QStringLiteral("fel xml: %1 (rad %2, kolumn %3)")
                           .arg(reader.errorString())
                           .arg(reader.lineNumber())
                           .arg(reader.columnNumber());
    }
    return result;
}

ImportFileRecords readXmlBytes(const QByteArray &bytes, const QString &source)
{
    // Through a device the reader decodes piece by piece: a file refused
    // at its nesting is not decoded past that point.
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    QXmlStreamReader reader(&device);
    // Names as written, prefix and all, whether the prefix is declared or not.
    reader.setNamespaceProcessing(false);
    QList<XmlRecordPlace> places;
    QString declared;
    ImportFileRecords result = readXml(reader, source, &places, &declared);
    result.stamp = StampOf(bytes);
    if (result.ok() && places.size() == result.records.size())
        result.spans = xmlRecordSpans(bytes, declared, places);
    return result;
}

QString quotedFileName(const QString &fileName)
{
    return QStringLiteral("Filen \"%1\"").arg(QFileInfo(fileName).fileName());
}

bool isXmlFileName(const QString &fileName)
{
    return QFileInfo(fileName).suffix().compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0;
}

} // namespace

PermitImportSettings &CurrentPermitImportSettings()
{
    static PermitImportSettings settings;
    return settings;
}

bool IsXmlFileType(const QString &fileType)
{
    return fileType.compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0;
}

QString ImportFileMasks(const QString &fileType)
{
    return IsXmlFileType(fileType) ? QStringLiteral("*.xml") : QStringLiteral("*.txt;*.csv;*.prn;*.dat");
}

QString GetImportParseSettings(const PermitImportSettings &settings, const QString &projectName)
{
    QStringList items;
    auto add = [&](const char *name, const QString &value) {
        if (!value.isEmpty())
            items << QLatin1String(name) + QLatin1Char('=') + value;
    };
    add("ImportDir", settings.directory);
    add("FileType", settings.fileType);
    add("FieldDelimiter", settings.fieldDelimiter);
    add("TextDelimiter", settings.textDelimiter);
    add("FieldNames", settings.fieldNamesIncluded ? QStringLiteral("1") : QStringLiteral("0"));
    add("Project", projectName);
    return items.join(kFilesTab);
}

QString DecodeFieldDelimiter(const QString &setting)
{
    if (setting.isEmpty() || setting.compare(QLatin1String("Tab"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("\t");
    if (setting.compare(QLatin1String("Semi"), Qt::CaseInsensitive) == 0)
        return QStringLiteral(";");
    if (setting.compare(QLatin1String("Comma"), Qt::CaseInsensitive) == 0)
        return QStringLiteral(",");
    if (setting.compare(QLatin1String("CrLf"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("\r\n");
    if (setting.size() > 2 && setting.startsWith(QLatin1Char('(')) && setting.endsWith(QLatin1Char(')')))
        return setting.mid(1, setting.size() - 2);
    return setting;
}

QString StripTextDelimiter(const QString &text, const QString &delimiter)
{
    return stripTextDelimiter(text, delimiter).toString();
}

QString ImportItemName(const QString &item)
{
    const qsizetype eq = item.indexOf(QLatin1Char('='));
    return eq < 0 ? item : item.left(eq);
}

QString ImportItemValue(const QString &item)
{
    const qsizetype eq = item.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : item.mid(eq + 1);
}

QString DecodeImportText(const QByteArray &bytes, const QString &parseSettings)
{
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    const TextStart start =
        findTextStart(device, DecodeFieldDelimiter(readSetting(QStringLiteral("FieldDelimiter"), parseSettings)))
            .value_or(TextStart{});
    return TextFileDecoder::decode(QByteArrayView(bytes).sliced(start.at), start.encoding);
}

ImportFileRecords ParseImportText(const QByteArray &bytes, const QString &parseSettings, const QString &fileName)
{
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    return readText(device, parseSettings, fileName);
}

ImportFileRecords ParseImportXml(const QString &fileNameOrText)
{
    if (QFileInfo(fileNameOrText).isFile()) {
        QFile file(fileNameOrText);
        if (!file.open(QIODevice::ReadOnly)) {
            ImportFileRecords result;
            result.xml = true;
            result.error = file.errorString();
            return result;
        }
        return readXmlBytes(file.readAll(), quotedFileName(fileNameOrText));
    }
    QXmlStreamReader reader(fileNameOrText);
    reader.setNamespaceProcessing(false);
    return readXml(reader, QStringLiteral("XML-texten"), nullptr, nullptr);
}

ImportFileRecords ParseImportFile(const QString &fileName, const QString &parseSettings)
{
    if (isXmlFileName(fileName))
        return ParseImportXml(fileName);
    ImportFileRecords result;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    return readText(file, parseSettings, fileName);
}

bool RemoveImportRecords(const QString &fileName, const QString &parseSettings, const ImportFileRecords &read,
                         const QList<int> &taken, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    const QString changed = QStringLiteral("filen har ändrats sedan den lästes");
    FileStamp now;
    if (!ReadStamp(file, &now))
        return fail(file.errorString());
    if (now != read.stamp)
        return fail(changed);

    const QString notTheSame = QStringLiteral("det som är kvar av filen skulle inte läsas som samma tillstånd");
    if (read.spans.size() != read.records.size())
        return fail(notTheSame);
    // The bytes between the records taken out stay as they were.
    const QSet<int> takenAt(taken.begin(), taken.end());
    QStringList left;
    QList<ByteRange> out;
    for (int i = 0; i < read.records.size(); ++i) {
        if (takenAt.contains(i))
            out.append({read.spans[i].from, read.spans[i].to});
        else
            left << read.records[i];
    }
    const QList<ByteRange> kept = KeptRanges(read.stamp.size, out);

    if (read.xml) {
        QByteArray rest;
        if (!file.seek(0))
            return fail(file.errorString());
        const QByteArray bytes = file.readAll();
        if (StampOf(bytes) != read.stamp)
            return fail(changed);
        for (const ByteRange &range : kept)
            rest += QByteArrayView(bytes).sliced(range.from, range.to - range.from);
        const ImportFileRecords check = readXmlBytes(rest, quotedFileName(fileName));
        if (!check.ok() || check.records != left)
            return fail(notTheSame);
        WholeFileWriter writer(fileName);
        if (!writer.open() || !writer.write(rest))
            return fail(writer.problem());
        PermitRunStepReached(PermitRunStep::CutWritten);
        if (!writer.commit())
            return fail(writer.problem());
        return true;
    }

    // What is left is read through from the file as it will be, never put
    // together in memory, each record held against the one it should be.
    KeptBytesDevice rest(file, kept);
    rest.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    qsizetype next = 0;
    bool same = true;
    const TextRead check =
        readTextRecords(rest, parseSettings, fileName, [&](QString &&record, const ImportRecordSpan &) {
            same = next < left.size() && record == left[next];
            ++next;
            return same;
        });
    if (!check.error.isEmpty() || !same || next != left.size()) {
        if (check.encoding != read.encoding)
            // The file's encoding is told by what it holds: what is left
            // would be taken for another.
            return fail(TranslateText(QStringLiteral("what is left of the file would be read as %1, not as %2 as "
                                                     "the file is"),
                                      QStringLiteral("det som är kvar av filen skulle läsas som %1, inte som %2 som "
                                                     "filen"))
                            .arg(TextEncodingName(check.encoding), TextEncodingName(read.encoding)));
        return fail(notTheSame);
    }
    // Written from the file again, whose bytes must still be those read.
    WholeFileWriter writer(fileName);
    if (!writer.open())
        return fail(writer.problem());
    FileStamp again;
    if (!WriteKeptBytes(file, kept, writer, &again))
        return fail(writer.error() != 0 ? writer.problem() : file.errorString());
    if (again != read.stamp)
        return fail(changed);
    PermitRunStepReached(PermitRunStep::CutWritten);
    if (!writer.commit())
        return fail(writer.problem());
    return true;
}

QStringList ListImportFileFields(const QString &fileName, const QString &parseSettings)
{
    const ImportFileRecords read = ParseImportFile(fileName, parseSettings);
    QStringList names;
    if (read.records.isEmpty())
        return names;
    for (const QString &item : read.records.first().split(kFilesTab, Qt::SkipEmptyParts))
        names << ImportItemName(item);
    return names;
}

int CountImportRecords(const QString &fileName, const QString &parseSettings)
{
    int count = 0;
    for (const QString &record : ParseImportFile(fileName, parseSettings).records)
        if (!record.isEmpty())
            ++count;
    return count;
}

} // namespace vantix::exchange
