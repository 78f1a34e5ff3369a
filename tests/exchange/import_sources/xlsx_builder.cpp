/*
 * Writes small .xlsx workbooks through libzip. WriteXlsxSheets opens a truncated archive and adds
 * each sheet's part while building the workbook's sheet list and relations. It then adds an
 * optional shared-strings part, then the workbook part and its relations, and closes the archive
 * so libzip writes them out. Every part goes through addPart, and the first one that fails stops
 * the loop and discards the archive. Names and texts go into the XML exactly as given, without
 * escaping.
 */
#include "tests/exchange/import_sources/xlsx_builder.h"

#include <QFile>

#include <zip.h>

#include <cstdlib>
#include <cstring>

namespace vantix::test {
namespace {

bool addPart(zip_t *archive, const QByteArray &name, const QByteArray &bytes)
{
    // libzip reads the buffer when the archive is closed; it keeps a copy.
    void *copy = std::malloc(size_t(bytes.size()));
    if (!copy)
        return false;
    std::memcpy(copy, bytes.constData(), size_t(bytes.size()));
    zip_source_t *source = zip_source_buffer(archive, copy, zip_uint64_t(bytes.size()), 1);
    if (!source) {
        // zip_source_buffer failed, so libzip never took the copy and it must be freed here.
        std::free(copy);
        return false;
    }
    if (zip_file_add(archive, name.constData(), source, ZIP_FL_OVERWRITE) < 0) {
        // The free flag of 1 ties the copy to the source, so freeing the source here also releases
        // the copy.
        zip_source_free(source);
        return false;
    }
    return true;
}

} // namespace

bool WriteXlsxSheet(const QString &path, const QByteArray &sheetData, const QByteArray &sheetName)
{
    return WriteXlsxSheets(path, {{sheetName, sheetData}});
}

bool WriteXlsxSheets(const QString &path, const std::vector<XlsxSheet> &sheets,
                     const QList<QByteArray> &sharedTexts)
{
    QFile::remove(path);
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    const QByteArray type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    QByteArray listed;
    QByteArray relations;
    bool added = true;
    // Sheet n, counted from 1, gets relation id rIdn and part sheetn.xml, so each r:id in the
    // sheet list matches a relation.
    for (std::size_t i = 0; i < sheets.size() && added; ++i) {
        const QByteArray n = QByteArray::number(qulonglong(i + 1));
        listed += "<sheet name=\"" + sheets[i].name + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        relations += "<Relationship Id=\"rId" + n + "\" Target=\"worksheets/sheet" + n + ".xml\" Type=\"" +
                     type + "worksheet\"/>";
        added = addPart(archive, "xl/worksheets/sheet" + n + ".xml",
                        "<worksheet>" + sheets[i].sheetData + "</worksheet>");
    }
    // The shared-strings relation is listed only when its part is also added.
    if (!sharedTexts.isEmpty()) {
        relations +=
            "<Relationship Id=\"rIdTexts\" Target=\"sharedStrings.xml\" Type=\"" + type + "sharedStrings\"/>";
        QByteArray texts = "<sst>";
        for (const QByteArray &text : sharedTexts)
            texts += "<si><t>" + text + "</t></si>";
        added = added && addPart(archive, "xl/sharedStrings.xml", texts + "</sst>");
    }
    added =
        added &&
        addPart(archive, "xl/workbook.xml",
                "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                "<sheets>" +
                    listed + "</sheets></workbook>") &&
        addPart(archive, "xl/_rels/workbook.xml.rels", "<Relationships>" + relations + "</Relationships>");
    // zip_discard drops the archive without writing any of the added parts.
    if (!added) {
        zip_discard(archive);
        return false;
    }
    // libzip writes the parts only at zip_close, so a failure there is this call's failure.
    return zip_close(archive) == 0;
}

QByteArray XlsxInlineCell(const QByteArray &reference, const QByteArray &text)
{
    // For example, "A1" gives <c r="A1" t="inlineStr">, and an empty reference gives <c
    // t="inlineStr">.
    const QByteArray r = reference.isEmpty() ? QByteArray() : " r=\"" + reference + "\"";
    return "<c" + r + " t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

} // namespace vantix::test
