#include "tests/exchange/import_sources/xlsx_builder.h"

#include <QFile>

#include <zip.h>

#include <cstdlib>
#include <cstring>

namespace vantix::test {
namespace {

bool addPart(zip_t *archive, const char *name, const QByteArray &bytes)
{
    // libzip reads the buffer when the archive is closed; it keeps a copy.
    void *copy = std::malloc(size_t(bytes.size()));
    if (!copy)
        return false;
    std::memcpy(copy, bytes.constData(), size_t(bytes.size()));
    zip_source_t *source = zip_source_buffer(archive, copy, zip_uint64_t(bytes.size()), 1);
    if (!source) {
        std::free(copy);
        return false;
    }
    if (zip_file_add(archive, name, source, ZIP_FL_OVERWRITE) < 0) {
        zip_source_free(source);
        return false;
    }
    return true;
}

} // namespace

bool WriteXlsxSheet(const QString &path, const QByteArray &sheetData, const QByteArray &sheetName)
{
    QFile::remove(path);
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    const bool added =
        addPart(archive, "xl/workbook.xml",
                "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                "<sheets><sheet name=\"" +
                    sheetName + "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>") &&
        addPart(
            archive, "xl/_rels/workbook.xml.rels",
            "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\" Type=\"http://"
            "schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\"/></Relationships>") &&
        addPart(archive, "xl/worksheets/sheet1.xml", "<worksheet>" + sheetData + "</worksheet>");
    if (!added) {
        zip_discard(archive);
        return false;
    }
    return zip_close(archive) == 0;
}

QByteArray XlsxInlineCell(const QByteArray &reference, const QByteArray &text)
{
    const QByteArray r = reference.isEmpty() ? QByteArray() : " r=\"" + reference + "\"";
    return "<c" + r + " t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

} // namespace vantix::test
