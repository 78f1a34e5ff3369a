/*
 * Reads a written .xlsx back for tests. ReadZipPart loads one part of the archive into memory
 * through libzip, and ReadXlsxRows and ReadXlsxSheetName parse those bytes with QXmlStreamReader.
 * ReadXlsxRows first loads the shared-string table, then walks the sheet's row, c and v/t
 * elements, placing each value by the column letters of its cell reference. A missing archive or
 * part gives empty bytes, and the readers then return an empty result.
 */
#include "tests/exchange/reports/xlsx_reader.h"

#include <QFile>
#include <QXmlStreamReader>

#include <zip.h>

namespace vantix::test {

QByteArray ReadZipPart(const QString &archive, const QString &part)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return {};
    QByteArray bytes;
    zip_stat_t stat;
    const QByteArray name = part.toUtf8();
    // The size from zip_stat sizes the buffer; a short read clears it, so a partly read part is
    // never returned.
    if (zip_stat(zip, name.constData(), 0, &stat) == 0) {
        if (zip_file_t *file = zip_fopen(zip, name.constData(), 0)) {
            bytes.resize(qsizetype(stat.size));
            if (zip_fread(file, bytes.data(), stat.size) != zip_int64_t(stat.size))
                bytes.clear();
            zip_fclose(file);
        }
    }
    // Once the archive is open it is closed on every path, including when the part is absent.
    zip_close(zip);
    return bytes;
}

namespace {

// An si item may hold several t runs; their texts are joined in order, and each item's position in
// the list is the index that cells refer to.
QStringList sharedStrings(const QString &archive)
{
    QStringList strings;
    QXmlStreamReader xml(ReadZipPart(archive, QStringLiteral("xl/sharedStrings.xml")));
    QString current;
    bool inItem = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("si")) {
            inItem = true;
            current.clear();
        } else if (inItem && xml.isStartElement() && xml.name() == QLatin1String("t")) {
            current += xml.readElementText();
        } else if (xml.isEndElement() && xml.name() == QLatin1String("si")) {
            strings << current;
            inItem = false;
        }
    }
    return strings;
}

// Letters count in base 26 from A=1 and stop at the first non-letter; for "AB12", A gives 1, then
// 1*26+2 = 28, and minus one gives index 27.
int columnOf(const QString &reference)
{
    int column = 0;
    for (QChar ch : reference) {
        if (!ch.isLetter())
            break;
        column = column * 26 + (ch.toUpper().unicode() - 'A' + 1);
    }
    return column - 1;
}

} // namespace

QList<QStringList> ReadXlsxRows(const QString &archive)
{
    const QStringList strings = sharedStrings(archive);
    QList<QStringList> rows;
    QXmlStreamReader xml(ReadZipPart(archive, QStringLiteral("xl/worksheets/sheet1.xml")));
    QString type;
    int column = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("row")) {
            // Each row element opens a new list, so a row the sheet leaves out never appears, and
            // the row numbers in r are not read.
            rows << QStringList();
        } else if (xml.name() == QLatin1String("c")) {
            // type and column carry over from the cell's start tag to the v or inline t element
            // inside it.
            type = xml.attributes().value(QLatin1String("t")).toString();
            column = columnOf(xml.attributes().value(QLatin1String("r")).toString());
        } else if ((xml.name() == QLatin1String("v") || xml.name() == QLatin1String("t")) && !rows.isEmpty()) {
            const QString value = xml.readElementText();
            QStringList &row = rows.back();
            // Pads with empty strings up to the cell's column, so a row holding only column C
            // becomes ["", "", value]; empty columns at the end are never added.
            while (row.size() <= column)
                row << QString();
            // Type "s" marks an index into the shared strings, and an index out of range gives an
            // empty string; any other type is taken as written.
            row[column] = type == QLatin1String("s") ? strings.value(value.toInt()) : value;
        }
    }
    return rows;
}

QString ReadXlsxSheetName(const QString &archive)
{
    QXmlStreamReader xml(ReadZipPart(archive, QStringLiteral("xl/workbook.xml")));
    while (!xml.atEnd()) {
        xml.readNext();
        // Only the first sheet element counts.
        if (xml.isStartElement() && xml.name() == QLatin1String("sheet"))
            return xml.attributes().value(QLatin1String("name")).toString();
    }
    return {};
}

} // namespace vantix::test
