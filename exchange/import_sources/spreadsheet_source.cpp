#include "exchange/import_sources/spreadsheet_source.h"

#include "database/connection/data_source.h"
#include "exchange/import_sources/xls_check.h"
#include "foundation/language/language.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

#include <freexl.h>
#include <zip.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <memory>

namespace vantix::exchange {

namespace {

QString cannotRead(const QString &path, const QString &why)
{
    return TranslateText(QStringLiteral("The workbook %1 cannot be read: %2"),
                         QStringLiteral("Arbetsboken %1 kan inte läsas: %2"))
        .arg(path, why);
}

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

QByteArray readZipEntry(zip_t *archive, const QString &name, bool *found)
{
    *found = false;
    const zip_int64_t index = zip_name_locate(archive, name.toUtf8().constData(), ZIP_FL_NOCASE);
    if (index < 0)
        return {};
    std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> file(zip_fopen_index(archive, index, 0), zip_fclose);
    if (!file)
        return {};
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
        if (n < 0)
            return {};
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    *found = true;
    return bytes;
}

// The text of <si> or <is>: its <t> elements, phonetic runs left out.
QString readRichText(QXmlStreamReader &xml)
{
    QString text;
    const QString end = xml.name().toString();
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                text += xml.readElementText();
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return text;
}

struct Workbook
{
    struct Sheet
    {
        QString name;
        QString relation;
    };
    std::vector<Sheet> sheets;
    bool date1904 = false;
    QHash<QString, QString> targets; // relation id -> part name
    QString sharedStringsPart = QStringLiteral("xl/sharedStrings.xml");
    QString stylesPart = QStringLiteral("xl/styles.xml");
    QStringList sharedStrings;
    std::vector<int> cellFormats; // style index -> number format id
    QHash<int, QString> formatCodes;
};

QString partName(const QString &target)
{
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    return QStringLiteral("xl/") + target;
}

void readWorkbookXml(const QByteArray &bytes, Workbook &book)
{
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("workbookPr")) {
            const auto v = xml.attributes().value(QLatin1String("date1904"));
            book.date1904 = v == QLatin1String("1") || v == QLatin1String("true");
        } else if (xml.name() == QLatin1String("sheet")) {
            Workbook::Sheet sheet;
            sheet.name = xml.attributes().value(QLatin1String("name")).toString();
            for (const QXmlStreamAttribute &a : xml.attributes())
                if (a.name() == QLatin1String("id"))
                    sheet.relation = a.value().toString();
            book.sheets.push_back(sheet);
        }
    }
}

void readRelations(const QByteArray &bytes, Workbook &book)
{
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("Relationship"))
            continue;
        const QString target = partName(xml.attributes().value(QLatin1String("Target")).toString());
        const QString type = xml.attributes().value(QLatin1String("Type")).toString();
        book.targets.insert(xml.attributes().value(QLatin1String("Id")).toString(), target);
        if (type.endsWith(QLatin1String("/sharedStrings")))
            book.sharedStringsPart = target;
        else if (type.endsWith(QLatin1String("/styles")))
            book.stylesPart = target;
    }
}

void readSharedStrings(const QByteArray &bytes, Workbook &book)
{
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si"))
            book.sharedStrings << readRichText(xml);
    }
}

void readStyles(const QByteArray &bytes, Workbook &book)
{
    QXmlStreamReader xml(bytes);
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("numFmt"))
                book.formatCodes.insert(xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                                        xml.attributes().value(QLatin1String("formatCode")).toString());
            else if (xml.name() == QLatin1String("cellXfs"))
                inCellXfs = true;
            else if (inCellXfs && xml.name() == QLatin1String("xf"))
                book.cellFormats.push_back(xml.attributes().value(QLatin1String("numFmtId")).toInt());
        } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
}

QVariant numberValue(const QString &text)
{
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!ok)
        return text;
    if (std::floor(d) == d && std::fabs(d) < 9007199254740992.0)
        return static_cast<qint64>(d);
    return d;
}

QVariant cellValue(const Workbook &book, const QString &type, int style, const QString &value, const QString &inline_)
{
    if (type == QLatin1String("s")) {
        bool ok = false;
        const int index = value.toInt(&ok);
        return ok && index >= 0 && index < book.sharedStrings.size() ? QVariant(book.sharedStrings[index]) : QVariant();
    }
    if (type == QLatin1String("inlineStr"))
        return inline_;
    if (type == QLatin1String("str"))
        return value;
    if (type == QLatin1String("b"))
        return value.isEmpty() ? QVariant() : QVariant(value == QLatin1String("1") ? 1 : 0);
    if (type == QLatin1String("e") || value.isEmpty())
        return {};
    if (type == QLatin1String("d"))
        return QString(value).replace(QLatin1Char('T'), QLatin1Char(' '));
    const int formatId = style >= 0 && style < int(book.cellFormats.size()) ? book.cellFormats[style] : 0;
    const QString code = book.formatCodes.value(formatId);
    if (IsDateNumberFormat(formatId, code)) {
        bool ok = false;
        const double serial = value.toDouble(&ok);
        // A serial no date can have (1e300, NaN) is read as the cell's text.
        if (ok && !ExcelSerialIsDate(serial))
            return value;
        if (ok)
            return ExcelSerialText(serial, book.date1904, code, formatId);
    }
    return numberValue(value);
}

// A row number as a row's or a cell reference's digits state it, from 0:
// -1 when none is stated, kSheetRowLimit for any past the sheet.
int statedRow(QStringView digits)
{
    if (digits.isEmpty())
        return -1;
    bool ok = false;
    const qulonglong number = digits.toULongLong(&ok);
    if (ok)
        return number == 0 ? -1 : int(std::min<qulonglong>(number - 1, kSheetRowLimit));
    // Digits too many for any number lie past the sheet as well.
    const bool allDigits = std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); });
    return allDigits ? kSheetRowLimit : -1;
}

// The row digits of a cell reference such as "AB12".
QStringView referenceRow(QStringView reference)
{
    qsizetype at = 0;
    while (at < reference.size() && reference[at].isLetter())
        ++at;
    return reference.mid(at);
}

// The cells of a sheet's XML; false when a row or cell stands past the
// sheet's limits, whether stated or counted on from the one before.
bool readSheet(const QByteArray &bytes, const Workbook &book, SheetCells &sheet)
{
    QXmlStreamReader xml(bytes);
    int row = -1;
    int column = -1;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("row")) {
            const int r = statedRow(xml.attributes().value(QLatin1String("r")));
            row = r >= 0 ? r : row + 1;
            column = -1;
            if (row >= kSheetRowLimit)
                return false;
        } else if (xml.name() == QLatin1String("c")) {
            const QString reference = xml.attributes().value(QLatin1String("r")).toString();
            const int c = CellColumn(reference);
            column = c >= 0 ? c : column + 1;
            if (column >= kSheetColumnLimit || statedRow(referenceRow(reference)) >= kSheetRowLimit)
                return false;
            const QString type = xml.attributes().value(QLatin1String("t")).toString();
            const auto styleText = xml.attributes().value(QLatin1String("s"));
            const int style = styleText.isEmpty() ? 0 : styleText.toInt();
            QString value;
            QString inlineText;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement() && xml.name() == QLatin1String("c"))
                    break;
                if (!xml.isStartElement())
                    continue;
                if (xml.name() == QLatin1String("v"))
                    value = xml.readElementText();
                else if (xml.name() == QLatin1String("is"))
                    inlineText = readRichText(xml);
            }
            const QVariant v = cellValue(book, type, style, value, inlineText);
            if (!v.isNull() && row >= 0)
                sheet.cells[{row, column}] = v;
        }
    }
    return true;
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

bool TableFromSheet(const SheetCells &sheet, bool header, SourceTable &table, QString *why)
{
    table = SourceTable();
    table.name = sheet.name;
    if (sheet.cells.empty()) {
        table.columns << QStringLiteral("F1");
        return true;
    }
    int firstColumn = INT_MAX;
    int lastColumn = -1;
    for (const auto &[at, value] : sheet.cells) {
        firstColumn = std::min(firstColumn, at.second);
        lastColumn = std::max(lastColumn, at.second);
    }
    const int width = lastColumn - firstColumn + 1;
    if (!SourceColumnsFit(sheet.name, width, why)) {
        table = SourceTable();
        return false;
    }
    // The cells come by row, then column: each row reaches its last cell.
    std::vector<QVariantList> rows;
    for (auto it = sheet.cells.begin(); it != sheet.cells.end();) {
        auto end = it;
        while (end != sheet.cells.end() && end->first.first == it->first.first)
            ++end;
        QVariantList row(std::prev(end)->first.second - firstColumn + 1);
        for (; it != end; ++it)
            row[it->first.second - firstColumn] = it->second;
        rows.push_back(std::move(row));
    }
    auto it = rows.begin();
    QStringList names;
    if (header) {
        for (const QVariant &v : *it)
            names << v.toString();
        ++it;
    }
    while (names.size() < width)
        names << QString();
    table.columns = UniqueColumnNames(names);
    table.rows.assign(std::make_move_iterator(it), std::make_move_iterator(rows.end()));
    return true;
}

bool ReadXlsxSheets(const QString &filePath, std::vector<SheetCells> &sheets, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = cannotRead(filePath, why);
        return false;
    };
    int code = 0;
    std::unique_ptr<zip_t, void (*)(zip_t *)> archive(zip_open(QFile::encodeName(filePath).constData(), ZIP_RDONLY, &code),
                                                       zip_discard);
    if (!archive) {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        const QString why = QString::fromUtf8(zip_error_strerror(&e));
        zip_error_fini(&e);
        return fail(why);
    }
    Workbook book;
    bool found = false;
    const QByteArray workbook = readZipEntry(archive.get(), QStringLiteral("xl/workbook.xml"), &found);
    if (!found)
        return fail(TranslateText(QStringLiteral("it holds no workbook part."),
                                  QStringLiteral("den saknar arbetsboksdel.")));
    readWorkbookXml(workbook, book);
    readRelations(readZipEntry(archive.get(), QStringLiteral("xl/_rels/workbook.xml.rels"), &found), book);
    readSharedStrings(readZipEntry(archive.get(), book.sharedStringsPart, &found), book);
    readStyles(readZipEntry(archive.get(), book.stylesPart, &found), book);
    sheets.clear();
    for (const Workbook::Sheet &s : book.sheets) {
        const QString part = book.targets.value(s.relation);
        const QByteArray bytes = readZipEntry(archive.get(), part, &found);
        if (!found)
            return fail(TranslateText(QStringLiteral("the sheet %1 is missing."), QStringLiteral("bladet %1 saknas."))
                            .arg(s.name));
        SheetCells sheet;
        sheet.name = s.name;
        if (!readSheet(bytes, book, sheet))
            return fail(TranslateText(QStringLiteral("the sheet %1 is damaged: it places a cell past column XFD or "
                                                     "row 1048576."),
                                      QStringLiteral("bladet %1 är skadat: det har en cell bortom kolumn XFD eller "
                                                     "rad 1048576."))
                            .arg(s.name));
        sheets.push_back(std::move(sheet));
    }
    return true;
}

bool ReadXlsSheets(const QString &filePath, std::vector<SheetCells> &sheets, QString *error)
{
    // The library trusts the lengths and sizes the file states.
    if (QString why; !XlsFileMayBeOpened(filePath, &why)) {
        if (error)
            *error = cannotRead(filePath, why);
        return false;
    }
    const void *raw = nullptr;
    const int opened = freexl_open(QFile::encodeName(filePath).constData(), &raw);
    std::unique_ptr<const void, int (*)(const void *)> handle(raw, freexl_close);
    auto fail = [&](const QString &why) {
        if (error)
            *error = cannotRead(filePath, why);
        return false;
    };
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
    sheets.clear();
    for (unsigned short s = 0; s < count; ++s) {
        SheetCells sheet;
        const char *name = nullptr;
        if (freexl_get_worksheet_name(raw, s, &name) != FREEXL_OK || freexl_select_active_worksheet(raw, s) != FREEXL_OK)
            return fail(TranslateText(QStringLiteral("its sheets cannot be listed."),
                                      QStringLiteral("dess blad kan inte listas.")));
        sheet.name = QString::fromUtf8(name);
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_worksheet_dimensions(raw, &rows, &columns) != FREEXL_OK)
            return fail(sheet.name);
        for (unsigned int r = 0; r < rows; ++r)
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue cell;
                if (freexl_get_cell_value(raw, r, c, &cell) != FREEXL_OK)
                    continue;
                QVariant v;
                switch (cell.type) {
                case FREEXL_CELL_INT:
                    v = static_cast<qint64>(cell.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    v = numberValue(QString::number(cell.value.double_value, 'g', 17));
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    v = QString::fromUtf8(cell.value.text_value);
                    break;
                default:
                    break;
                }
                if (!v.isNull())
                    sheet.cells[{int(r), int(c)}] = v;
            }
        sheets.push_back(std::move(sheet));
    }
    return true;
}

bool ReadSpreadsheet(const QString &filePath, bool header, std::vector<SourceTable> &tables, QString *error)
{
    std::vector<SheetCells> sheets;
    const bool xlsx = database::DatabaseFileExtension(filePath).compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0;
    if (!(xlsx ? ReadXlsxSheets(filePath, sheets, error) : ReadXlsSheets(filePath, sheets, error)))
        return false;
    tables.clear();
    for (const SheetCells &sheet : sheets) {
        SourceTable table;
        QString why;
        if (!TableFromSheet(sheet, header, table, &why)) {
            tables.clear();
            if (error)
                *error = cannotRead(filePath, why);
            return false;
        }
        tables.push_back(std::move(table));
    }
    return true;
}

} // namespace vantix::exchange
