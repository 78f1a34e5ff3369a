#include "exchange/import_sources/spreadsheet_source.h"

#include "database/connection/data_source.h"
#include "exchange/import_sources/sheet_rows.h"
#include "exchange/import_sources/sheet_values.h"
#include "exchange/import_sources/source_names.h"
#include "exchange/import_sources/source_table.h"
#include "exchange/import_sources/source_table_set.h"
#include "exchange/import_sources/workbook_limits.h"
#include "exchange/import_sources/xls_check.h"
#include "exchange/import_sources/xlsx_source.h"
#include "foundation/files/private_temporary_file.h"
#include "foundation/language/language.h"

#include <QFile>

#include <freexl.h>

#include <memory>
#include <new>
#include <vector>

namespace vantix::exchange {

namespace {

// A number of an .xls cell shown as kind: its date or time, or, where the
// sheet shows none, the number as the library gives one (a whole number of
// a double as an integer too).
QVariant xlsNumber(XlsDateKind kind, bool date1904, double value, bool integer)
{
    if (kind != XlsDateKind::None)
        if (QString text = XlsDateText(kind, date1904, value); !text.isEmpty())
            return text;
    return integer ? QVariant(qint64(value)) : SheetNumberValue(QString::number(value, 'g', 17));
}

// A value of the program's own pass as the sheet shows it.
QVariant ownXlsValue(const XlsCellValue &value)
{
    switch (value.kind) {
    case XlsCellValue::Kind::Number:
        return xlsNumber(value.date, value.date1904, value.number, false);
    case XlsCellValue::Kind::Boolean:
        return qint64(value.number != 0 ? 1 : 0);
    case XlsCellValue::Kind::Text:
        return value.text.toString();
    case XlsCellValue::Kind::Empty:
        break;
    }
    return {};
}

// A cell of the library's room as it gives it.
QVariant libraryXlsValue(const void *handle, int sheet, unsigned int r, unsigned int c,
                         const XlsDatedCells &dates)
{
    FreeXL_CellValue cell;
    if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK)
        return {};
    switch (cell.type) {
    case FREEXL_CELL_INT:
    case FREEXL_CELL_DOUBLE: {
        const bool whole = cell.type == FREEXL_CELL_INT;
        bool date1904 = false;
        const XlsDateKind kind =
            dates.empty() ? XlsDateKind::None : dates.kind(sheet, int(r), int(c), &date1904);
        return xlsNumber(kind, date1904, whole ? cell.value.int_value : cell.value.double_value, whole);
    }
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        return QString::fromUtf8(cell.value.text_value);
    default:
        return {};
    }
}

// Hands each cell of the selected sheet that has a value to take(row,
// column, value), in row order; false when take refused one. The numbers
// the library would have shown as dates are written as it would have
// written them, and the values it does not read are taken from the
// program's own pass. The library's room (rows x columns, which the
// workbook's records paid for) is walked cell by cell; values of the
// program's own outside it (a sheet without DIMENSIONS is as large as the
// library's cells reach) are gone to directly.
template <typename Take>
bool readXlsCells(const void *handle, int sheet, unsigned int rows, unsigned short columns,
                  const XlsDatedCells &dates, const XlsCellValues &values, Take &&take)
{
    XlsCellValues::SheetCursor own(values, sheet);
    auto takeOwn = [&](int endRow) {
        int row = 0, column = 0;
        XlsCellValue value;
        while (own.nextBefore(endRow, &row, &column, &value))
            if (QVariant v = ownXlsValue(value); !v.isNull() && !take(row, column, std::move(v)))
                return false;
        return true;
    };
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned int c = 0; c < columns; ++c) {
            QVariant v;
            if (XlsCellValue value; !values.empty() && own.at(int(r), int(c), &value))
                v = ownXlsValue(value);
            else
                v = libraryXlsValue(handle, sheet, r, c, dates);
            if (!v.isNull() && !take(int(r), int(c), std::move(v)))
                return false;
        }
        // The row's values past the library's columns.
        if (!values.empty() && !takeOwn(int(r) + 1))
            return false;
    }
    // The rows past the library's.
    return values.empty() || takeOwn(kSheetRowLimit);
}

} // namespace

bool ReadXlsSheets(const QString &filePath, bool header, database::DbConnection &memory, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = WorkbookCannotBeRead(filePath, why);
        return false;
    };
    // The library trusts the lengths and sizes the file states, and counts
    // a date's days one by one: when it would show dates it is given the
    // file without its styles, in a copy of its own.
    XlsDatedCells dates;
    XlsCellValues values;
    PrivateTemporaryFile copy;
    QString libraryPath = filePath;
    {
        QByteArray withoutStyles;
        if (QString why; !XlsFileMayBeOpened(filePath, &why, &dates, &withoutStyles, &values))
            return fail(why);
        if (!withoutStyles.isEmpty()) {
            if (QString why; !copy.create(&why) || !copy.write(withoutStyles, &why))
                return fail(TranslateText(QStringLiteral("a copy of it cannot be written: %1."),
                                          QStringLiteral("en kopia av den kan inte skrivas: %1."))
                                .arg(why));
            libraryPath = copy.path();
        }
    }
    const void *raw = nullptr;
    const int opened = freexl_open(QFile::encodeName(libraryPath).constData(), &raw);
    std::unique_ptr<const void, int (*)(const void *)> handle(raw, freexl_close);
    if (opened != FREEXL_OK)
        return fail(TranslateText(QStringLiteral("it is no Excel workbook (error %1)."),
                                  QStringLiteral("den är ingen Excel-arbetsbok (fel %1)."))
                        .arg(opened));
    unsigned int count = 0;
    unsigned int password = 0;
    if (freexl_get_info(raw, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK && password == FREEXL_BIFF_OBFUSCATED)
        return fail(TranslateText(QStringLiteral("it is protected by a password."),
                                  QStringLiteral("den är skyddad med lösenord.")));
    if (freexl_get_info(raw, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        return fail(TranslateText(QStringLiteral("its sheets cannot be listed."),
                                  QStringLiteral("dess blad kan inte listas.")));
    if (qsizetype(count) > kWorkbookSheetLimit) {
        if (error)
            *error = WorkbookTooLarge(filePath, TooManySheetsText());
        return false;
    }
    struct Sheet
    {
        QString name;
        unsigned int rows = 0;
        unsigned short columns = 0;
        SheetSpan span;
    };
    // Every sheet is read once for its shape before any is stored.
    std::vector<Sheet> sheets;
    for (unsigned short s = 0; s < count; ++s) {
        Sheet sheet;
        const char *name = nullptr;
        if (freexl_get_worksheet_name(raw, s, &name) != FREEXL_OK || freexl_select_active_worksheet(raw, s) != FREEXL_OK)
            return fail(TranslateText(QStringLiteral("its sheets cannot be listed."),
                                      QStringLiteral("dess blad kan inte listas.")));
        sheet.name = QString::fromUtf8(name);
        if (freexl_worksheet_dimensions(raw, &sheet.rows, &sheet.columns) != FREEXL_OK)
            return fail(sheet.name);
        readXlsCells(raw, s, sheet.rows, sheet.columns, dates, values,
                     [&sheet](int row, int column, QVariant &&value) {
                         sheet.span.add(row, column, value);
                         return true;
                     });
        sheets.push_back(std::move(sheet));
    }
    for (const Sheet &sheet : sheets)
        if (QString why; !SourceColumnsFit(sheet.name, sheet.span.width(), &why))
            return fail(why);
    // The sheets take their names together once all are stored, each a
    // name of its own.
    QStringList sheetNames;
    for (const Sheet &sheet : sheets)
        sheetNames << sheet.name;
    const QStringList tableNames = DistinctTableNames(sheetNames);
    SourceTableSet tables(memory, tableNames);
    if (!tables.begin(error, true))
        return false;
    for (unsigned short s = 0; s < sheets.size(); ++s) {
        const Sheet &sheet = sheets[s];
        if (freexl_select_active_worksheet(raw, s) != FREEXL_OK)
            return fail(TranslateText(QStringLiteral("its sheets cannot be listed."),
                                      QStringLiteral("dess blad kan inte listas.")));
        SourceTableStore store(memory, &tables);
        if (!store.begin(tableNames[s], header ? sheet.span.headerNames() : QStringList(), error))
            return false;
        SheetRows rows(store, sheet.span, header);
        const bool stored = readXlsCells(raw, s, sheet.rows, sheet.columns, dates, values,
                                         [&](int row, int column, QVariant &&value) {
                                             return rows.add(row, column, std::move(value), error);
                                         });
        if (!stored || !rows.finish(error) || !store.finish(sheet.span.width(), error))
            return false;
    }
    return tables.finish(error);
}

bool ReadSpreadsheet(const QString &filePath, bool header, database::DbConnection &memory, QString *error)
{
    const bool xlsx =
        database::DatabaseFileExtension(filePath).compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0;
    // Within the bounds a workbook may still hold more shared strings than
    // there is memory for; the tables begun are taken back as the stack
    // unwinds.
    try {
        return xlsx ? ReadXlsxSheets(filePath, header, memory, error)
                    : ReadXlsSheets(filePath, header, memory, error);
    } catch (const std::bad_alloc &) {
        if (error)
            *error = TranslateText(QStringLiteral("The workbook %1 is too large to import: the memory ran out "
                                                  "while it was read."),
                                   QStringLiteral("Arbetsboken %1 är för stor för att importeras: minnet tog slut "
                                                  "medan den lästes."))
                         .arg(filePath);
        return false;
    }
}

} // namespace vantix::exchange
