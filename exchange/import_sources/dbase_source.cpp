/*
 * Reads one dBASE table through shapelib's DBF reader into the private store, one row for each
 * record that is not marked deleted. ReadDBaseTable opens the file and checks that the field count
 * fits. It refuses a field of no width, and a header that claims more records than the file's
 * bytes can hold. It then hands the field names to SourceTableStore::begin, each converted record
 * to add, and the field count to finish. fieldValue turns one attribute into NULL, an ISO date
 * text, 1 or 0, or text, by the field's native type.
 */
#include "exchange/import_sources/dbase_source.h"

#include "exchange/import_sources/source_table.h"
#include "foundation/text/ansi_codec.h"
#include "foundation/language/language.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <shapefil.h>

#include <algorithm>
#include <memory>

namespace vantix::exchange {

namespace {

// Deleter for the unique_ptr in ReadDBaseTable, so the DBF handle is closed on every return path,
// the early failures included.
struct DbfClose
{
    void operator()(DBFInfo *handle) const { DBFClose(handle); }
};

QVariant fieldValue(DBFHandle dbf, int record, int field, char type, bool utf8)
{
    // A NULL attribute becomes an invalid QVariant before any parsing by type.
    if (DBFIsAttributeNULL(dbf, record, field))
        return {};
    const QByteArray raw(DBFReadStringAttribute(dbf, record, field));
    switch (type) {
    case 'D': {
        // Eight digits such as "20240105" become "2024-01-05"; a malformed or blank date gives
        // NULL, not the raw text.
        const QDate date = QDate::fromString(QString::fromLatin1(raw), QStringLiteral("yyyyMMdd"));
        return date.isValid() ? QVariant(date.toString(QStringLiteral("yyyy-MM-dd"))) : QVariant();
    }
    case 'L': {
        // An empty value maps to '?', which matches neither test below and so gives NULL, like any
        // other undecided mark.
        const char c = raw.isEmpty() ? '?' : raw.at(0);
        if (c == 'T' || c == 't' || c == 'Y' || c == 'y')
            return 1;
        if (c == 'F' || c == 'f' || c == 'N' || c == 'n')
            return 0;
        return {};
    }
    case 'M':
        // Memo texts live in a .dbt file that this reader does not open.
        return {};
    default:
        break;
    }
    // Every other type, numbers included, comes back as text. It is decoded as UTF-8 only when the
    // code page says so, otherwise through FromAnsi; empty text is NULL.
    const QString text = utf8 ? QString::fromUtf8(raw) : FromAnsi(raw);
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace

bool ReadDBaseTable(const QString &filePath, database::DbConnection &memory, QString *error)
{
    std::unique_ptr<DBFInfo, DbfClose> dbf(DBFOpen(QFile::encodeName(filePath).constData(), "rb"));
    if (!dbf) {
        if (error)
            *error = TranslateText(QStringLiteral("The dBASE table %1 cannot be read."),
                                   QStringLiteral("dBASE-tabellen %1 kan inte läsas."))
                         .arg(filePath);
        return false;
    }
    const char *codePage = DBFGetCodePage(dbf.get());
    // The code page is upper-cased before the search, so "utf-8" counts as well.
    const bool utf8 = codePage && QByteArray(codePage).toUpper().contains("UTF-8");
    const int fields = DBFGetFieldCount(dbf.get());
    if (!SourceColumnsFit(filePath, fields, error))
        return false;
    QStringList names;
    QByteArray types;
    for (int f = 0; f < fields; ++f) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0;
        int decimals = 0;
        DBFGetFieldInfo(dbf.get(), f, name, &width, &decimals);
        // A field is a byte wide at least: fields of no width let a record of
        // one byte stand for a row of every column.
        if (width < 1) {
            if (error)
                *error = TranslateText(QStringLiteral("The dBASE table %1 is damaged: its field %2 (%3) is %4 bytes "
                                                      "wide."),
                                       QStringLiteral("dBASE-tabellen %1 är skadad: dess fält %2 (%3) är %4 byte "
                                                      "brett."))
                             .arg(filePath)
                             .arg(f + 1)
                             .arg(FromAnsi(QByteArray(name)))
                             .arg(width);
            return false;
        }
        names << FromAnsi(QByteArray(name));
        // Type letters are kept in field order, so fieldValue picks each column's conversion by
        // index.
        types += DBFGetNativeFieldType(dbf.get(), f);
    }
    // The header's count is read against the bytes behind the header: a
    // record the file does not hold would come back as a row of NULLs.
    const int records = DBFGetRecordCount(dbf.get());
    const qint64 recordLength = dbf->nRecordLength;
    // Example: a 1000-byte file with a 200-byte header and 80-byte records holds (1000-200)/80 =
    // 10 records, so a header claiming 11 is refused. A file shorter than its header holds 0, and
    // a record length of 0 gives 0 without dividing.
    const qint64 held =
        recordLength > 0 ? std::max<qint64>(0, QFileInfo(filePath).size() - dbf->nHeaderLength) / recordLength : 0;
    if (records < 0 || records > held) {
        if (error)
            *error = TranslateText(QStringLiteral("The dBASE table %1 is damaged: its header states %2 records, "
                                                  "the file holds %3."),
                                   QStringLiteral("dBASE-tabellen %1 är skadad: dess huvud anger %2 poster, "
                                                  "filen innehåller %3."))
                         .arg(filePath)
                         .arg(records)
                         .arg(held);
        return false;
    }
    SourceTableStore store(memory);
    if (!store.begin(QFileInfo(filePath).completeBaseName(), names, error))
        return false;
    QVariantList row;
    for (int r = 0; r < records; ++r) {
        // Deleted records are skipped, so the store can get fewer rows than the header count.
        if (DBFIsRecordDeleted(dbf.get(), r))
            continue;
        // The row buffer is reused; clearing it keeps each row exactly as many values long as
        // there are fields.
        row.clear();
        for (int f = 0; f < fields; ++f)
            row << fieldValue(dbf.get(), r, f, types.at(f), utf8);
        // A failing add stops the read at once, and finish is then never called.
        if (!store.add(row, error))
            return false;
    }
    return store.finish(fields, error);
}

} // namespace vantix::exchange
