#include "exchange/import_sources/text_source.h"

#include "foundation/text/ansi_codec.h"
#include "foundation/system/ini_file.h"
#include "foundation/language/language.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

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

QString DecodeTextFile(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    // Stateless: the input ends here, so a sequence cut off at the end
    // (a last Windows-1252 letter such as "å") is an error, not left pending.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return FromAnsi(bytes);
}

std::vector<QStringList> SplitDelimitedText(const QString &text, const QString &delimiter)
{
    std::vector<QStringList> records;
    if (delimiter.isEmpty())
        return records;
    QStringList record;
    QString field;
    bool lineHasText = false;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto endRecord = [&] {
        if (lineHasText) {
            record << field;
            records.push_back(record);
        }
        // A new list, not clear(): clearing a list shared with the one just
        // kept allocates the capacity of the widest line for every line.
        record = QStringList();
        field.clear();
        lineHasText = false;
    };
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('"') && field.isEmpty()) {
            // A quoted field: up to the quote that is not doubled.
            lineHasText = true;
            ++i;
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
            continue;
        }
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            endRecord();
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            ++i;
            continue;
        }
        if (QStringView(text).mid(i).startsWith(delimiter)) {
            record << field;
            field.clear();
            lineHasText = true;
            i += delimiter.size();
            continue;
        }
        field += c;
        lineHasText = true;
        ++i;
    }
    endRecord();
    return records;
}

bool ReadTextSource(const QString &filePath, const TextLayout &layout, SourceTable &table, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (!layout.error.isEmpty())
        return fail(layout.error);
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return fail(TranslateText(QStringLiteral("The file %1 cannot be read."),
                                  QStringLiteral("Filen %1 kan inte läsas."))
                        .arg(filePath));
    std::vector<QStringList> records = SplitDelimitedText(DecodeTextFile(file.readAll()), layout.delimiter);
    table = SourceTable();
    table.name = QFileInfo(filePath).fileName();
    QStringList names;
    std::size_t first = 0;
    if (layout.header && !records.empty()) {
        names = records.front();
        first = 1;
    }
    qsizetype width = names.size();
    for (std::size_t r = first; r < records.size(); ++r)
        width = std::max(width, records[r].size());
    if (!SourceColumnsFit(table.name, width, error)) {
        table = SourceTable();
        return false;
    }
    while (names.size() < width)
        names << QString();
    table.columns = UniqueColumnNames(names);
    for (std::size_t r = first; r < records.size(); ++r) {
        QVariantList row;
        for (const QString &value : records[r])
            row << (value.isEmpty() ? QVariant() : QVariant(value));
        table.rows.push_back(row);
    }
    return true;
}

} // namespace vantix::exchange
