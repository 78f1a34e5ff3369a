#include "exchange/import_sources/spreadsheet_source.h"

#include "database/connection/data_source.h"
#include "exchange/import_sources/sheet_rows.h"
#include "exchange/import_sources/source_table.h"
#include "exchange/import_sources/source_table_set.h"
#include "exchange/import_sources/xls_check.h"
#include "foundation/files/private_temporary_file.h"
#include "foundation/language/language.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <freexl.h>

#include <cerrno>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace vantix::exchange {

namespace {

// Excel number formats with these ids show dates or times.
bool isBuiltInDateFormat(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// The format code without its quoted texts, escaped characters and
// bracketed parts (colours, locales), lower case.
QString bareFormatCode(const QString &code)
{
    QString out;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == QLatin1Char('"')) {
            const qsizetype end = code.indexOf(QLatin1Char('"'), i + 1);
            i = end < 0 ? code.size() : end;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++i;
        } else if (c == QLatin1Char('[')) {
            const qsizetype end = code.indexOf(QLatin1Char(']'), i + 1);
            const QString inner = code.mid(i + 1, end < 0 ? -1 : end - i - 1).toLower();
            // Elapsed-time parts such as [h] are times.
            if (inner == QLatin1String("h") || inner == QLatin1String("hh") || inner == QLatin1String("m") ||
                inner == QLatin1String("mm") || inner == QLatin1String("s") || inner == QLatin1String("ss"))
                out += inner;
            i = end < 0 ? code.size() : end;
        } else {
            out += c.toLower();
        }
    }
    return out;
}

} // namespace

bool IsDateNumberFormat(int formatId, const QString &formatCode)
{
    if (isBuiltInDateFormat(formatId))
        return true;
    if (formatCode.isEmpty())
        return false;
    const QString bare = bareFormatCode(formatCode);
    for (const QChar c : bare)
        if (c == QLatin1Char('d') || c == QLatin1Char('m') || c == QLatin1Char('y') || c == QLatin1Char('h') ||
            c == QLatin1Char('s'))
            return true;
    return false;
}

bool ExcelSerialIsDate(double serial)
{
    return std::isfinite(serial) && serial >= 0 && serial < 2958466;
}

QString ExcelSerialText(double serial, bool date1904, const QString &formatCode, int formatId)
{
    if (!ExcelSerialIsDate(serial))
        return {};
    const QString bare = formatCode.isEmpty() ? QString() : bareFormatCode(formatCode);
    const bool timeOnlyId = (formatId >= 18 && formatId <= 21) || (formatId >= 45 && formatId <= 47);
    const bool showsTime = timeOnlyId || formatId == 22 || bare.contains(QLatin1Char('h')) ||
                           bare.contains(QLatin1Char('s'));
    const bool showsDate = !timeOnlyId && (formatId == 22 || isBuiltInDateFormat(formatId) ||
                                           bare.contains(QLatin1Char('d')) || bare.contains(QLatin1Char('y')) ||
                                           (!showsTime && bare.contains(QLatin1Char('m'))));
    // A date before the calendar's first day, 1 January 1900 (serial 1):
    // the number, as an .xls cell gives it.
    if (showsDate && !date1904 && serial < 1)
        return {};
    // The 1900 system counts a 29 February 1900 that never was.
    if (!date1904 && serial < 61)
        serial += 1;
    qint64 days = static_cast<qint64>(std::floor(serial));
    qint64 seconds = std::llround((serial - std::floor(serial)) * 86400.0);
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    const QDate date = base.addDays(days);
    const QTime time = QTime(0, 0).addSecs(seconds);
    if (showsTime && !showsDate)
        return time.toString(QStringLiteral("HH:mm:ss"));
    if (!showsTime && seconds == 0)
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
}

int CellColumn(const QString &reference)
{
    int column = 0;
    int letters = 0;
    for (const QChar c : reference) {
        const char16_t u = c.toUpper().unicode();
        if (u < 'A' || u > 'Z')
            break;
        // Three letters reach past XFD already; more are cut short there.
        if (++letters > 3)
            return kSheetColumnLimit;
        column = column * 26 + (u - 'A' + 1);
    }
    return letters == 0 ? -1 : std::min(column - 1, kSheetColumnLimit);
}

QVariant SheetNumberValue(const QString &text)
{
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!ok)
        return text;
    if (std::floor(d) == d && std::fabs(d) < 9007199254740992.0)
        return static_cast<qint64>(d);
    return d;
}

QString WorkbookCannotBeRead(const QString &path, const QString &why)
{
    return TranslateText(QStringLiteral("The workbook %1 cannot be read: %2"),
                         QStringLiteral("Arbetsboken %1 kan inte läsas: %2"))
        .arg(path, why);
}

QString WorkbookTooLarge(const QString &path, const QString &why)
{
    return TranslateText(QStringLiteral("The workbook %1 is too large to import: %2"),
                         QStringLiteral("Arbetsboken %1 är för stor för att importeras: %2"))
        .arg(path, why);
}

QString TooManySheetsText()
{
    return TranslateText(QStringLiteral("it has more than %1 sheets."),
                         QStringLiteral("den har fler än %1 blad."))
        .arg(kWorkbookSheetLimit);
}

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
    if (!tables.begin(error))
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
