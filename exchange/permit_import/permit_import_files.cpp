#include "exchange/permit_import/permit_import_files.h"

#include "foundation/files/whole_file.h"
#include "foundation/text/ansi_codec.h"
#include "foundation/text/property_string.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTextStream>

#include <optional>

namespace vantix::exchange {

namespace {

const QChar kFilesTab = QLatin1Char('\t');

// Replaces the value of an item of the same name (ignoring case) in place,
// or appends the item.
void putItem(QStringList &items, const QString &name, const QString &value)
{
    for (QString &item : items)
        if (ImportItemName(item).compare(name, Qt::CaseInsensitive) == 0) {
            item = name + QLatin1Char('=') + value;
            return;
        }
    items << name + QLatin1Char('=') + value;
}

QString readSetting(const QString &name, const QString &settings)
{
    return GetPropValue(name, settings);
}

QString decodeText(const QByteArray &bytes)
{
    // Files from other systems often come as UTF-8 with its mark.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    return FromAnsi(bytes);
}

bool isTextElement(const QDomElement &element)
{
    return element.firstChildElement().isNull();
}

void collectTextElements(const QDomElement &parent, QStringList &items)
{
    for (QDomElement child = parent.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (!isTextElement(child)) {
            collectTextElements(child, items);
            continue;
        }
        const QString text = child.text();
        if (!text.isEmpty())
            putItem(items, child.tagName(), EncodeMultiline(text));
    }
}

// The record elements of a document: the root itself when its first child
// holds text only, else each child of the root.
QList<QDomElement> recordElementsOf(const QDomElement &root)
{
    const QDomElement first = root.firstChildElement();
    QList<QDomElement> elements;
    if (first.isNull() || isTextElement(first))
        elements << root;
    else
        for (QDomElement child = first; !child.isNull(); child = child.nextSiblingElement())
            elements << child;
    return elements;
}

// The bytes of a file, or the text of a document given as such.
template <typename Content>
ImportFileRecords parseXmlDocument(const Content &content, QDomDocument *kept = nullptr)
{
    ImportFileRecords result;
    result.xml = true;
    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(content, &message, &line, &column)) {
        result.error = QStringLiteral("fel xml: %1 (rad %2, kolumn %3)").arg(message).arg(line).arg(column);
        return result;
    }
    const QDomElement root = document.documentElement();
    if (root.isNull()) {
        result.error = QStringLiteral("fel xml");
        return result;
    }
    const QList<QDomElement> elements = recordElementsOf(root);
    const bool rootIsRecord = elements.size() == 1 && elements.first() == root;
    for (int i = 0; i < elements.size(); ++i) {
        QStringList record;
        collectTextElements(elements[i], record);
        result.records << record.join(kFilesTab);
        result.origins << (rootIsRecord ? -1 : i);
    }
    if (kept)
        *kept = document;
    return result;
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
    if (delimiter.isEmpty() || text.size() < 2 * delimiter.size() || !text.startsWith(delimiter) ||
        !text.endsWith(delimiter))
        return text;
    const qsizetype start = delimiter.size();
    const qsizetype next = text.indexOf(delimiter, start);
    return text.mid(start, next - start);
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

ImportFileRecords ParseImportText(const QByteArray &bytes, const QString &parseSettings)
{
    ImportFileRecords result;
    const QString delimiter = DecodeFieldDelimiter(readSetting(QStringLiteral("FieldDelimiter"), parseSettings));
    const QString textDelimiter = readSetting(QStringLiteral("TextDelimiter"), parseSettings);
    const bool namesLine = readSetting(QStringLiteral("FieldNames"), parseSettings) == QLatin1String("1");
    QString text = decodeText(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QStringList names;
    bool selfDescribing = false;
    for (int index = 0; index < lines.size(); ++index) {
        QString line = lines[index];
        if (delimiter != QLatin1String("\t"))
            line.replace(delimiter, QStringLiteral("\t"));
        const QStringList items = line.isEmpty() ? QStringList() : line.split(kFilesTab);
        if (index == 0) {
            if (namesLine) {
                for (const QString &item : items)
                    names << StripTextDelimiter(item, textDelimiter);
                continue;
            }
            selfDescribing = !items.isEmpty() && line.count(QLatin1Char('=')) == items.size();
        }
        if (items.isEmpty())
            continue;
        QStringList record;
        for (int position = 0; position < items.size(); ++position) {
            QString name = position < names.size() ? names[position]
                                                    : QStringLiteral("Field") + QString::number(position + 1);
            QString value = items[position];
            if (selfDescribing && value.contains(QLatin1Char('='))) {
                name = ImportItemName(value);
                value = ImportItemValue(value);
            }
            putItem(record, StripTextDelimiter(name, textDelimiter), StripTextDelimiter(value, textDelimiter));
        }
        result.records << record.join(kFilesTab);
        result.origins << index;
    }
    return result;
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
        return parseXmlDocument(file.readAll());
    }
    return parseXmlDocument(fileNameOrText);
}

ImportFileRecords ParseImportFile(const QString &fileName, const QString &parseSettings)
{
    if (QFileInfo(fileName).suffix().compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0)
        return ParseImportXml(fileName);
    ImportFileRecords result;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    return ParseImportText(file.readAll(), parseSettings);
}

namespace {

// The lines of a text file's bytes as ParseImportText counts them (CR LF,
// CR or LF ends a line; the byte-order mark stays before the first), each
// with its line end. The bytes keep what the file held.
QList<QByteArray> byteLines(const QByteArray &bytes, QByteArray *mark)
{
    qsizetype at = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    *mark = bytes.left(at);
    QList<QByteArray> lines;
    while (at < bytes.size()) {
        qsizetype end = at;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        if (end < bytes.size())
            end += bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1;
        lines << bytes.mid(at, end - at);
        at = end;
    }
    return lines;
}

std::optional<QByteArray> textWithout(const QByteArray &bytes, const QSet<int> &lines)
{
    QByteArray mark;
    QByteArray out;
    const QList<QByteArray> all = byteLines(bytes, &mark);
    out += mark;
    for (int i = 0; i < all.size(); ++i)
        if (!lines.contains(i))
            out += all[i];
    return out;
}

std::optional<QByteArray> xmlWithout(const QByteArray &bytes, const QSet<int> &elements)
{
    QDomDocument document;
    if (!parseXmlDocument(bytes, &document).ok())
        return std::nullopt;
    QDomElement root = document.documentElement();
    const QList<QDomElement> all = recordElementsOf(root);
    if (all.size() == 1 && all.first() == root)
        return std::nullopt;
    for (int i = 0; i < all.size(); ++i)
        if (elements.contains(i))
            root.removeChild(all[i]);
    QByteArray out;
    {
        QTextStream stream(&out);
        document.save(stream, 2, QDomNode::EncodingFromDocument);
    }
    return out;
}

} // namespace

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
    const QByteArray bytes = file.readAll();
    file.close();
    const bool xml = QFileInfo(fileName).suffix().compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0;
    const auto parse = [&](const QByteArray &content) {
        return xml ? parseXmlDocument(content) : ParseImportText(content, parseSettings);
    };
    const ImportFileRecords now = parse(bytes);
    if (!now.ok() || now.records != read.records || now.origins != read.origins)
        return fail(QStringLiteral("filen har ändrats sedan den lästes"));

    const QSet<int> takenAt(taken.begin(), taken.end());
    QSet<int> origins;
    QStringList left;
    for (int i = 0; i < read.records.size(); ++i) {
        if (takenAt.contains(i))
            origins.insert(read.origins[i]);
        else
            left << read.records[i];
    }
    const std::optional<QByteArray> rest = xml ? xmlWithout(bytes, origins) : textWithout(bytes, origins);
    const ImportFileRecords check = rest ? parse(*rest) : ImportFileRecords();
    if (!rest || !check.ok() || check.records != left)
        return fail(QStringLiteral("det som är kvar av filen skulle inte läsas som samma tillstånd"));

    QString problem;
    if (!WriteWholeFile(fileName, *rest, &problem))
        return fail(problem);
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
