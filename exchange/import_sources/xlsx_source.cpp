// .xlsx workbooks: every part is read from the archive as it is inflated
// (workbook_part_device.h), within bounds for each part and for the
// workbook as a whole; a sheet once or, when its rows cannot be stored as
// they come, once and then again up to where that failed, which costs
// nothing more of the workbook's bound. The shared strings are kept
// (xlsx_shared_strings.h), as the cells refer to them.
#include "exchange/import_sources/xlsx_source.h"

#include "exchange/import_sources/sheet_rows.h"
#include "exchange/import_sources/sheet_values.h"
#include "exchange/import_sources/source_names.h"
#include "exchange/import_sources/source_table.h"
#include "exchange/import_sources/source_table_set.h"
#include "exchange/import_sources/workbook_limits.h"
#include "exchange/import_sources/workbook_part_device.h"
#include "exchange/import_sources/xlsx_shared_strings.h"
#include "foundation/language/language.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vantix::exchange {

namespace {

// The reader keeps every element that is open; real parts nest about ten.
constexpr int kElementDepthLimit = 1024;

// The parts of the archive by name, ignoring case in ASCII letters as
// libzip does; libzip itself finds a name that way only by going through
// every entry, which a workbook of many sheets would pay for each.
class PartNames
{
public:
    explicit PartNames(zip_t *archive)
        : m_archive(archive)
    {
        const zip_int64_t entries = zip_get_num_entries(archive, 0);
        for (zip_int64_t i = 0; i < entries; ++i)
            if (const char *name = zip_get_name(archive, zip_uint64_t(i), 0))
                m_index.try_emplace(folded(name), i); // the first of a name, as libzip finds it
    }
    zip_t *archive() const { return m_archive; }
    // The place of a part in the archive; -1 when there is none of that name.
    zip_int64_t indexOf(const QString &name) const
    {
        const auto found = m_index.find(folded(name.toUtf8()));
        return found == m_index.end() ? -1 : found->second;
    }

private:
    static std::string folded(QByteArrayView name)
    {
        std::string out(name.begin(), name.end());
        for (char &c : out)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        return out;
    }

    zip_t *m_archive;
    std::unordered_map<std::string, zip_int64_t> m_index;
};

// What the workbook may unpack, as a sentence's end.
QString workbookTooLarge(const WorkbookInflation &workbook)
{
    return TranslateText(
               QStringLiteral("its parts, with the shared texts that its cells repeat, unpack to more "
                              "than %1 bytes together."),
               QStringLiteral("dess delar, med de delade texter som dess celler upprepar, packas upp "
                              "till mer än %1 byte tillsammans."))
        .arg(workbook.limit());
}

// One part of the archive as XML, read while it is inflated.
class PartReader
{
public:
    enum class End { Read, Missing, TooLarge, WorkbookTooLarge, RunTooLong, TooDeep };

    PartReader(const PartNames &parts, const QString &name, qint64 fileSize, WorkbookInflation &workbook)
        : m_workbook(workbook)
    {
        zip_t *const archive = parts.archive();
        const zip_int64_t index = parts.indexOf(name);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (index < 0 || zip_stat_index(archive, zip_uint64_t(index), 0, &stat) != 0)
            return;
        // The packed size as stated, but never more than the file holds.
        const qint64 packed = (stat.valid & ZIP_STAT_COMP_SIZE)
                                  ? qint64(std::min<zip_uint64_t>(stat.comp_size, zip_uint64_t(fileSize)))
                                  : fileSize;
        m_device = std::make_unique<WorkbookPartDevice>(archive, index, packed, workbook);
        m_xml.setDevice(m_device.get());
    }

    QXmlStreamReader &xml() { return m_xml; }

    // The next token; false at the end of the part, after an XML error (what
    // came before it counts) and once the part is refused.
    bool next()
    {
        if (!m_device || m_xml.atEnd())
            return false;
        const QXmlStreamReader::TokenType token = m_xml.readNext();
        if (token == QXmlStreamReader::StartElement && ++m_depth > kElementDepthLimit) {
            m_tooDeep = true;
            m_xml.raiseError();
            return false;
        }
        if (token == QXmlStreamReader::EndElement)
            --m_depth;
        return true;
    }

    // The text of the element just begun, read to its end.
    QString elementText()
    {
        QString text = m_xml.readElementText();
        if (m_xml.isEndElement())
            --m_depth;
        return text;
    }

    End end() const
    {
        if (!m_device)
            return End::Missing;
        if (m_tooDeep)
            return End::TooDeep;
        switch (m_device->refusal()) {
        case WorkbookPartDevice::Refusal::None:
            return End::Read;
        case WorkbookPartDevice::Refusal::Unreadable:
            return End::Missing;
        case WorkbookPartDevice::Refusal::TooLarge:
            return End::TooLarge;
        case WorkbookPartDevice::Refusal::WorkbookTooLarge:
            return End::WorkbookTooLarge;
        case WorkbookPartDevice::Refusal::RunTooLong:
            return End::RunTooLong;
        }
        return End::Missing;
    }

    // Why a part that was there was not read, as the end of a sentence;
    // empty when it was read or is missing.
    QString refusal(const QString &part) const
    {
        switch (end()) {
        case End::Read:
        case End::Missing:
            break;
        case End::TooLarge:
            return TranslateText(QStringLiteral("its part %1 unpacks to more than %2 bytes."),
                                 QStringLiteral("dess del %1 packas upp till mer än %2 byte."))
                .arg(part)
                .arg(m_device->inflationLimit());
        case End::WorkbookTooLarge:
            return workbookTooLarge(m_workbook);
        case End::RunTooLong:
            return TranslateText(QStringLiteral("its part %1 holds a text or tag of more than %2 bytes."),
                                 QStringLiteral("dess del %1 har en text eller tagg på mer än %2 byte."))
                .arg(part)
                .arg(kMarkupRunLimit);
        case End::TooDeep:
            return TranslateText(QStringLiteral("its part %1 nests its elements more than %2 deep."),
                                 QStringLiteral("dess del %1 har element i mer än %2 nivåer."))
                .arg(part)
                .arg(kElementDepthLimit);
        }
        return {};
    }

private:
    WorkbookInflation &m_workbook;
    std::unique_ptr<WorkbookPartDevice> m_device;
    QXmlStreamReader m_xml;
    int m_depth = 0;
    bool m_tooDeep = false;
};

// The text of <si> or <is>: its <t> elements, phonetic runs left out.
QString readRichText(PartReader &part)
{
    QXmlStreamReader &xml = part.xml();
    QString text;
    const QString end = xml.name().toString();
    int phonetic = 0;
    while (part.next()) {
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                text += part.elementText();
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
    std::unique_ptr<XlsxSharedStrings> sharedStrings;
    std::vector<int> cellFormats; // style index -> number format id
    QHash<int, QString> formatCodes;
};

QString partName(const QString &target)
{
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    return QStringLiteral("xl/") + target;
}

void readWorkbookXml(PartReader &part, Workbook &book)
{
    QXmlStreamReader &xml = part.xml();
    while (part.next()) {
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("workbookPr")) {
            const auto v = xml.attributes().value(QLatin1String("date1904"));
            book.date1904 = v == QLatin1String("1") || v == QLatin1String("true");
        } else if (xml.name() == QLatin1String("sheet")) {
            // One past the bound tells that the workbook is past it.
            if (qsizetype(book.sheets.size()) > kWorkbookSheetLimit)
                return;
            Workbook::Sheet sheet;
            sheet.name = xml.attributes().value(QLatin1String("name")).toString();
            for (const QXmlStreamAttribute &a : xml.attributes())
                if (a.name() == QLatin1String("id"))
                    sheet.relation = a.value().toString();
            book.sheets.push_back(sheet);
        }
    }
}

void readRelations(PartReader &part, Workbook &book)
{
    QXmlStreamReader &xml = part.xml();
    while (part.next()) {
        if (!xml.isStartElement() || xml.name() != QLatin1String("Relationship"))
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

// False, with the reason, when a text could not be kept.
bool readSharedStrings(PartReader &part, XlsxSharedStrings &strings, QString *error)
{
    QXmlStreamReader &xml = part.xml();
    while (part.next()) {
        if (xml.isStartElement() && xml.name() == QLatin1String("si") &&
            !strings.add(readRichText(part), error))
            return false;
    }
    return strings.finishAdding(error);
}

void readStyles(PartReader &part, Workbook &book)
{
    QXmlStreamReader &xml = part.xml();
    bool inCellXfs = false;
    while (part.next()) {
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

QVariant numberValue(const Workbook &book, int style, const QString &value)
{
    const int formatId = style >= 0 && style < int(book.cellFormats.size()) ? book.cellFormats[style] : 0;
    const QString code = book.formatCodes.value(formatId);
    if (IsDateNumberFormat(formatId, code)) {
        bool ok = false;
        const double serial = value.toDouble(&ok);
        // A serial no date can have (1e300, NaN) is read as the cell's text.
        if (ok && !ExcelSerialIsDate(serial))
            return value;
        if (ok) {
            const QString text = ExcelSerialText(serial, book.date1904, code, formatId);
            return text.isEmpty() ? SheetNumberValue(value) : text;
        }
    }
    return SheetNumberValue(value);
}

enum class SheetRead { Done, Damaged, BadSharedText, TooLarge, RowTooLong, RowRestated, Stopped };

// A row holds at most kSheetColumnLimit cells, each stated once by what
// spreadsheet programs write; one that states cells this many times (each
// statement of the last wins) is no sheet of theirs, and reading on would
// cost the statements' time, whatever the row holds.
constexpr qint64 kRowCellStatementLimit = 64 * qint64(kSheetColumnLimit);

// What the cells of a sheet are read with, and what stopped them.
struct SheetCells
{
    Workbook &book;
    WorkbookInflation &workbook;
    QString badIndex;       // BadSharedText: the index as the cell gives it
    QString why;            // Stopped: the reason, when the reading gave one
    int restatedRow = -1;   // RowRestated: the row, from 0
    bool readAgain = false; // the cells were counted when the sheet was read before
};

// A shared text by the index a cell gives: a whole number inside the
// table, or the sheet is damaged. Each time a cell repeats a text, the
// text counts in what the workbook unpacks, once however often the cell
// is read.
SheetRead sharedText(SheetCells &cells, const QString &value, QVariant *out)
{
    // A cell without an index holds no value.
    if (value.isEmpty())
        return SheetRead::Done;
    XlsxSharedStrings &strings = *cells.book.sharedStrings;
    bool ok = false;
    const qlonglong index = value.trimmed().toLongLong(&ok);
    if (!ok || index < 0 || index >= strings.size()) {
        cells.badIndex = value;
        return SheetRead::BadSharedText;
    }
    QString text;
    qint64 bytes = 0;
    if (!strings.text(index, &text, &bytes, &cells.why))
        return SheetRead::Stopped;
    if (!cells.readAgain && !cells.workbook.take(bytes))
        return SheetRead::TooLarge;
    *out = std::move(text);
    return SheetRead::Done;
}

SheetRead cellValue(SheetCells &cells, QStringView type, int style, const QString &value,
                    const QString &inline_, QVariant *out)
{
    const Workbook &book = cells.book;
    if (type == QLatin1String("s"))
        return sharedText(cells, value, out);
    if (type == QLatin1String("inlineStr"))
        *out = inline_;
    else if (type == QLatin1String("str"))
        *out = value;
    else if (type == QLatin1String("b"))
        *out = value.isEmpty() ? QVariant() : QVariant(value == QLatin1String("1") ? 1 : 0);
    else if (type == QLatin1String("e") || value.isEmpty())
        *out = QVariant();
    else if (type == QLatin1String("d"))
        *out = QString(value).replace(QLatin1Char('T'), QLatin1Char(' '));
    else
        *out = numberValue(book, style, value);
    return SheetRead::Done;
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

// Hands each cell of a sheet's XML that has a value to take(row, column,
// value), rows and columns from 0; Damaged when a row or cell stands past
// the sheet's limits, whether stated or counted on from the one before;
// BadSharedText for an index that names no shared text; TooLarge when the
// workbook's bound is passed; RowRestated when a row states its cells past
// the bound; Stopped when take refused a cell.
template <typename Take> SheetRead readSheetCells(PartReader &part, SheetCells &cells, Take &&take)
{
    QXmlStreamReader &xml = part.xml();
    int row = -1;
    int column = -1;
    qint64 statements = 0; // of the row's cells
    while (part.next()) {
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("row")) {
            const int r = statedRow(xml.attributes().value(QLatin1String("r")));
            row = r >= 0 ? r : row + 1;
            column = -1;
            statements = 0;
            if (row >= kSheetRowLimit)
                return SheetRead::Damaged;
        } else if (xml.name() == QLatin1String("c")) {
            if (++statements > kRowCellStatementLimit) {
                cells.restatedRow = row;
                return SheetRead::RowRestated;
            }
            const QXmlStreamAttributes attributes = xml.attributes();
            const QStringView reference = attributes.value(QLatin1String("r"));
            const int c = CellColumn(reference.toString());
            column = c >= 0 ? c : column + 1;
            if (column >= kSheetColumnLimit || statedRow(referenceRow(reference)) >= kSheetRowLimit)
                return SheetRead::Damaged;
            const QStringView type = attributes.value(QLatin1String("t"));
            const QStringView styleText = attributes.value(QLatin1String("s"));
            const int style = styleText.isEmpty() ? 0 : styleText.toInt();
            QString value;
            QString inlineText;
            while (part.next()) {
                if (xml.isEndElement() && xml.name() == QLatin1String("c"))
                    break;
                if (!xml.isStartElement())
                    continue;
                if (xml.name() == QLatin1String("v"))
                    value = part.elementText();
                else if (xml.name() == QLatin1String("is"))
                    inlineText = readRichText(part);
            }
            QVariant v;
            if (const SheetRead read = cellValue(cells, type, style, value, inlineText, &v);
                read != SheetRead::Done)
                return read;
            if (v.isNull() || row < 0)
                continue;
            if (!take(row, column, std::move(v)))
                return SheetRead::Stopped;
        }
    }
    return SheetRead::Done;
}

// The text a cell gave, cut short for a message.
QString shownText(const QString &text)
{
    constexpr qsizetype shown = 24;
    return text.size() > shown ? text.left(shown) + QStringLiteral("...") : text;
}

// One reading of an .xlsx workbook into the private store, in its steps:
// the archive opened, the workbook's parts read (its sheets, their
// relations, the shared texts and styles), then each sheet read and stored.
// Each step that fails leaves the reason in the error and returns false.
class XlsxWorkbookReader
{
public:
    XlsxWorkbookReader(const QString &filePath, bool header, database::DbConnection &memory, QString *error)
        : m_filePath(filePath)
        , m_header(header)
        , m_memory(memory)
        , m_error(error)
    {}

    bool read()
    {
        if (!openArchive() || !readWorkbookPart() || !readRelationsPart())
            return false;
        QStringList sheetNames;
        if (!checkSheetParts(&sheetNames))
            return false;
        // Each sheet is stored under a name of its own.
        const QStringList tableNames = DistinctTableNames(sheetNames);
        return readSharedStringsPart(tableNames) && readStylesPart() && readSheets(tableNames);
    }

private:
    // The rows of one sheet on their way to the store: stored as they come
    // as long as they can be, and from the cell at which they could not on,
    // gathered.
    struct SheetStoring
    {
        SheetStoring(database::DbConnection &memory, SourceTableSet &tables, const QString &table,
                     bool header)
            : gathered(memory, table)
            , store(memory, &tables)
            , once(store, table, header)
        {}

        SheetSpan span;
        // Before the store, so that its table goes once the store's
        // transaction has ended either way.
        GatheredSheetRows gathered;
        SourceTableStore store;
        SheetRows once;
        // Each cell's place in the sheet; the cells from the one at which
        // the rows were given up on are gathered as they come.
        qint64 places = 0;
        qint64 gatheredFrom = -1;
        QString why;
    };

    bool fail(const QString &why)
    {
        if (m_error)
            *m_error = WorkbookCannotBeRead(m_filePath, why);
        return false;
    }

    bool tooLarge(const QString &why)
    {
        if (m_error)
            *m_error = WorkbookTooLarge(m_filePath, why);
        return false;
    }

    // A part too large, or holding too long a run, refuses the workbook; so
    // does one nested past what a workbook nests, as damaged.
    bool refused(const PartReader &part, const QString &name)
    {
        const QString why = part.refusal(name);
        if (why.isEmpty())
            return false;
        if (part.end() == PartReader::End::TooDeep)
            fail(why);
        else
            tooLarge(why);
        return true;
    }

    bool openArchive()
    {
        int code = 0;
        m_archive.reset(zip_open(QFile::encodeName(m_filePath).constData(), ZIP_RDONLY, &code));
        if (!m_archive) {
            zip_error_t e;
            zip_error_init_with_code(&e, code);
            const QString why = QString::fromUtf8(zip_error_strerror(&e));
            zip_error_fini(&e);
            return fail(why);
        }
        m_parts.emplace(m_archive.get());
        m_fileSize = QFileInfo(m_filePath).size();
        m_inflation.emplace(m_fileSize);
        return true;
    }

    bool readWorkbookPart()
    {
        const QString name = QStringLiteral("xl/workbook.xml");
        PartReader reader(*m_parts, name, m_fileSize, *m_inflation);
        readWorkbookXml(reader, m_book);
        if (refused(reader, name))
            return false;
        if (reader.end() == PartReader::End::Missing)
            return fail(TranslateText(QStringLiteral("it holds no workbook part."),
                                      QStringLiteral("den saknar arbetsboksdel.")));
        if (qsizetype(m_book.sheets.size()) > kWorkbookSheetLimit)
            return tooLarge(TooManySheetsText());
        return true;
    }

    bool readRelationsPart()
    {
        // A part that cannot be read counts as absent: what was read of it
        // is dropped.
        const QString name = QStringLiteral("xl/_rels/workbook.xml.rels");
        const auto targets = m_book.targets;
        const QString sharedStringsPart = m_book.sharedStringsPart;
        const QString stylesPart = m_book.stylesPart;
        PartReader reader(*m_parts, name, m_fileSize, *m_inflation);
        readRelations(reader, m_book);
        if (refused(reader, name))
            return false;
        if (reader.end() == PartReader::End::Missing) {
            m_book.targets = targets;
            m_book.sharedStringsPart = sharedStringsPart;
            m_book.stylesPart = stylesPart;
        }
        return true;
    }

    // Spreadsheet programs give each sheet a part of its own: one named by
    // several sheets would be read and stored once for each.
    bool checkSheetParts(QStringList *sheetNames)
    {
        std::map<zip_int64_t, const Workbook::Sheet *> sheetParts;
        for (const Workbook::Sheet &s : m_book.sheets) {
            *sheetNames << s.name;
            const QString name = m_book.targets.value(s.relation);
            const zip_int64_t index = name.isEmpty() ? -1 : m_parts->indexOf(name);
            if (index < 0)
                continue;
            const auto [first, added] = sheetParts.emplace(index, &s);
            if (!added)
                return fail(
                    TranslateText(QStringLiteral("it is damaged: its sheets %1 and %2 are both the part %3."),
                                  QStringLiteral("den är skadad: dess blad %1 och %2 är båda delen %3."))
                        .arg(first->second->name, s.name, name));
        }
        return true;
    }

    bool readSharedStringsPart(const QStringList &tableNames)
    {
        m_book.sharedStrings = std::make_unique<XlsxSharedStrings>(m_memory, tableNames);
        PartReader reader(*m_parts, m_book.sharedStringsPart, m_fileSize, *m_inflation);
        QString why;
        const bool kept = readSharedStrings(reader, *m_book.sharedStrings, &why);
        if (refused(reader, m_book.sharedStringsPart))
            return false;
        if (!kept)
            return fail(why);
        if (reader.end() == PartReader::End::Missing)
            m_book.sharedStrings->clear();
        return true;
    }

    bool readStylesPart()
    {
        PartReader reader(*m_parts, m_book.stylesPart, m_fileSize, *m_inflation);
        readStyles(reader, m_book);
        if (refused(reader, m_book.stylesPart))
            return false;
        if (reader.end() == PartReader::End::Missing) {
            m_book.cellFormats.clear();
            m_book.formatCodes.clear();
        }
        return true;
    }

    // A sheet is stored as it is read as long as its rows can be, and the
    // sheets take their names together once all are stored. A sheet wider
    // than the import can store is told after every sheet is known to be
    // sound, and no further sheet is stored.
    bool readSheets(const QStringList &tableNames)
    {
        m_cells.emplace(SheetCells{m_book, *m_inflation, {}, {}});
        SourceTableSet tables(m_memory, tableNames);
        if (!tables.begin(m_error))
            return false;
        QString tooWide;
        for (std::size_t i = 0; i < m_book.sheets.size(); ++i)
            if (!readSheet(m_book.sheets[i], tableNames[qsizetype(i)], tables, &tooWide))
                return false;
        if (!tooWide.isEmpty())
            return fail(tooWide);
        return tables.finish(m_error);
    }

    bool readSheet(const Workbook::Sheet &s, const QString &table, SourceTableSet &tables, QString *tooWide)
    {
        const QString name = m_book.targets.value(s.relation);
        SheetStoring sheet(m_memory, tables, table, m_header);
        if (!tooWide->isEmpty())
            sheet.once.giveUp();
        if (!readSheetOnce(s, name, sheet))
            return false;
        if (tooWide->isEmpty() && !SourceColumnsFit(s.name, sheet.span.width(), &sheet.why))
            *tooWide = sheet.why;
        if (!tooWide->isEmpty())
            return true;
        if (!sheet.once.givenUp())
            return sheet.once.finish(m_error) && sheet.store.finish(sheet.span.width(), m_error);
        if (!sheet.gathered.commit(m_error) ||
            !sheet.store.begin(table, m_header ? sheet.span.headerNames() : QStringList(), m_error))
            return false;
        if (sheet.gatheredFrom > 0 && !readSheetAgain(s, name, sheet))
            return false;
        if (!sheet.gathered.finish(sheet.store, sheet.span, m_header, &sheet.why)) {
            if (sheet.gathered.rowTooLong())
                return rowTooLong(s);
            if (m_error)
                *m_error = sheet.why;
            return false;
        }
        return sheet.store.finish(sheet.span.width(), m_error);
    }

    // The sheet's cells read once: its rows stored as they come, as long as
    // they can be, and the cells from there on gathered.
    bool readSheetOnce(const Workbook::Sheet &s, const QString &name, SheetStoring &sheet)
    {
        const int limit = ImportColumnLimit();
        PartReader reader(*m_parts, name, m_fileSize, *m_inflation);
        SheetRead read = readSheetCells(reader, *m_cells, [&](int row, int column, QVariant &&value) {
            const qint64 at = sheet.places++;
            sheet.span.add(row, column, value);
            if (sheet.span.headerText() > kSheetRowTextLimit)
                return false;
            if (sheet.span.width() > limit) {
                if (!sheet.once.givenUp())
                    sheet.once.giveUp();
                sheet.gathered.discard();
                sheet.gatheredFrom = -1;
                return true;
            }
            if (!sheet.once.givenUp()) {
                if (!sheet.once.add(row, column, std::move(value), &sheet.why))
                    return false;
                if (!sheet.once.givenUp())
                    return true;
                sheet.gatheredFrom = at;
                if (!sheet.gathered.begin(&sheet.why))
                    return false;
            }
            return sheet.gatheredFrom < 0 ||
                   sheet.gathered.add(at, row, column, std::move(value), &sheet.why);
        });
        // A row that holds too much, whichever holds it.
        if (sheet.span.headerText() > kSheetRowTextLimit || sheet.once.rowTooLong() ||
            sheet.gathered.rowTooLong())
            read = SheetRead::RowTooLong;
        if (sheetFault(reader, read, s, name))
            return false;
        if (read == SheetRead::Stopped)
            return stopped(sheet.why);
        return true;
    }

    // The cells before the one at which the rows were given up, which the
    // first pass counted, gathered on a second.
    bool readSheetAgain(const Workbook::Sheet &s, const QString &name, SheetStoring &sheet)
    {
        PartReader reader(*m_parts, name, m_fileSize, *m_inflation);
        qint64 at = 0;
        m_cells->readAgain = true;
        SheetRead read = readSheetCells(reader, *m_cells, [&](int row, int column, QVariant &&value) {
            return at < sheet.gatheredFrom &&
                   sheet.gathered.add(at++, row, column, std::move(value), &sheet.why);
        });
        m_cells->readAgain = false;
        if (sheet.gathered.rowTooLong())
            read = SheetRead::RowTooLong;
        if (sheetFault(reader, read, s, name))
            return false;
        if (read == SheetRead::Stopped && at < sheet.gatheredFrom)
            return stopped(sheet.why);
        return true;
    }

    bool rowTooLong(const Workbook::Sheet &s)
    {
        return tooLarge(TranslateText(QStringLiteral("the sheet %1 holds a row of more than %2 characters."),
                                      QStringLiteral("bladet %1 har en rad med mer än %2 tecken."))
                            .arg(s.name)
                            .arg(kSheetRowTextLimit));
    }

    // A reading that stopped: the reason the shared texts gave, or the
    // store's own message.
    bool stopped(const QString &why)
    {
        if (m_error)
            *m_error = m_cells->why.isEmpty() ? why : WorkbookCannotBeRead(m_filePath, m_cells->why);
        return false;
    }

    // A sheet that is missing or damaged refuses the workbook, as does one
    // past the workbook's bounds: true, with the reason, when it did.
    bool sheetFault(const PartReader &part, SheetRead read, const Workbook::Sheet &s, const QString &name)
    {
        if (refused(part, name))
            return true;
        if (part.end() == PartReader::End::Missing) {
            fail(
                TranslateText(QStringLiteral("the sheet %1 is missing."), QStringLiteral("bladet %1 saknas."))
                    .arg(s.name));
            return true;
        }
        switch (read) {
        case SheetRead::Done:
        case SheetRead::Stopped:
            return false;
        case SheetRead::Damaged:
            fail(TranslateText(QStringLiteral("the sheet %1 is damaged: it places a cell past column XFD or "
                                              "row 1048576."),
                               QStringLiteral("bladet %1 är skadat: det har en cell bortom kolumn XFD eller "
                                              "rad 1048576."))
                     .arg(s.name));
            return true;
        case SheetRead::BadSharedText:
            fail(TranslateText(QStringLiteral("the sheet %1 is damaged: a cell refers to shared text \"%2\", "
                                              "but the workbook holds %3 shared texts."),
                               QStringLiteral("bladet %1 är skadat: en cell hänvisar till delad text \"%2\", "
                                              "men arbetsboken har %3 delade texter."))
                     .arg(s.name, shownText(m_cells->badIndex))
                     .arg(m_book.sharedStrings->size()));
            return true;
        case SheetRead::TooLarge:
            tooLarge(workbookTooLarge(*m_inflation));
            return true;
        case SheetRead::RowTooLong:
            rowTooLong(s);
            return true;
        case SheetRead::RowRestated:
            fail(TranslateText(
                     QStringLiteral("the sheet %1 is damaged: its row %2 states cells more than %3 "
                                    "times, though a row holds at most %4 cells."),
                     QStringLiteral("bladet %1 är skadat: dess rad %2 anger celler mer än %3 gånger, "
                                    "fast en rad rymmer högst %4 celler."))
                     .arg(s.name)
                     .arg(m_cells->restatedRow + 1)
                     .arg(kRowCellStatementLimit)
                     .arg(kSheetColumnLimit));
            return true;
        }
        return false;
    }

    const QString &m_filePath;
    const bool m_header;
    database::DbConnection &m_memory;
    QString *m_error;
    std::unique_ptr<zip_t, void (*)(zip_t *)> m_archive{nullptr, zip_discard};
    std::optional<PartNames> m_parts;
    qint64 m_fileSize = 0;
    std::optional<WorkbookInflation> m_inflation;
    Workbook m_book;
    std::optional<SheetCells> m_cells; // once the sheets are read
};

} // namespace

bool ReadXlsxSheets(const QString &filePath, bool header, database::DbConnection &memory, QString *error)
{
    return XlsxWorkbookReader(filePath, header, memory, error).read();
}

} // namespace vantix::exchange
