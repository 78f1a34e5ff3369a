#include "exchange/reports/table_export.h"

#include "foundation/files/file_lock.h"
#include "foundation/files/whole_file.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/messages/message_sink.h"
#include "foundation/progress/status_dialog.h"
#include "foundation/text/ansi_codec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <xlsxwriter.h>
#include <zip.h>
#include <zlib.h>

namespace vantix::exchange {

namespace {

QString cellText(QString value)
{
    value.replace(QLatin1Char('\t'), QLatin1Char(';'));
    return value;
}

// Screen pixels of a grid column as spreadsheet characters.
double widthInCharacters(int pixels)
{
    return pixels > 0 ? std::max(2.0, pixels / 7.0) : LXW_DEF_COL_WIDTH;
}

void showFailure(const QString &fileName, const QString &why)
{
    QString text = TranslateText(QStringLiteral("Could not write the file %1."),
                                 QStringLiteral("Det gick inte att skriva filen %1."))
                       .arg(QDir::toNativeSeparators(fileName));
    if (!why.isEmpty())
        text += QStringLiteral("\r\n\r\n") + why;
    ShowMessage({ApplicationTitle(), text, MbIconWarning});
}

QString notWholeText(const QString &fileName)
{
    return TranslateText(QStringLiteral("The file %1 could not be written: its sheet was not written whole."),
                         QStringLiteral("Filen %1 kunde inte skrivas: bladet skrevs inte helt."))
        .arg(QFileInfo(fileName).fileName());
}

// Reads a sheet's XML as it is inflated, by its tags alone: the rows, their
// numbers and cells, and how it ends. A tag is classed once its first bytes
// are in; text holds no "<".
class SheetScan
{
public:
    // Inflates the deflated part at index, of size bytes inflated; false
    // once it cannot be read or inflated to that size, or once its rows are
    // out of order or a row opens inside another. The archive's own writes
    // were checked as the library made it: its CRC, which would cost a
    // third of the check, is not computed again.
    bool inflate(zip_t *archive, zip_uint64_t index, zip_uint64_t size)
    {
        zip_file_t *part = zip_fopen_index(archive, index, ZIP_FL_COMPRESSED);
        if (!part)
            return false;
        z_stream stream{};
        const bool began = inflateInit2(&stream, -MAX_WBITS) == Z_OK;
        std::vector<unsigned char> packed(kPiece);
        std::vector<char> plain(kPiece + kLongestTag);
        qsizetype carried = 0;
        zip_uint64_t inflated = 0;
        int state = Z_OK;
        bool ok = began;
        bool packedEnd = false;
        while (ok && state != Z_STREAM_END) {
            if (stream.avail_in == 0 && !packedEnd) {
                const zip_int64_t got = zip_fread(part, packed.data(), zip_uint64_t(packed.size()));
                if (got < 0)
                    break;
                // What zlib still holds is taken after the packed end too.
                packedEnd = got == 0;
                stream.next_in = packed.data();
                stream.avail_in = uInt(got);
            }
            stream.next_out = reinterpret_cast<Bytef *>(plain.data() + carried);
            stream.avail_out = uInt(kPiece);
            state = ::inflate(&stream, Z_NO_FLUSH);
            const qsizetype got = kPiece - qsizetype(stream.avail_out);
            inflated += zip_uint64_t(got);
            ok = (state == Z_OK || state == Z_STREAM_END) &&
                 classify(plain.data(), carried + got, state == Z_STREAM_END, &carried);
        }
        if (began)
            inflateEnd(&stream);
        zip_fclose(part);
        return ok && state == Z_STREAM_END && inflated == size;
    }
    bool holds(const SheetShape &shape) const
    {
        const QByteArray tail = m_tail.trimmed();
        return !m_inRow && m_closed && tail.endsWith("</worksheet>") && m_rows == shape.rows &&
               m_lastRow == shape.lastRow && m_cells == shape.cells;
    }

private:
    // The tags of size bytes at data; what follows the last tag classed
    // waits at data's start for the rest of its tag (*carried bytes).
    bool classify(char *data, qsizetype size, bool last, qsizetype *carried)
    {
        const char *end = data + size;
        if (size > 0)
            m_tail = QByteArray(end - std::min(size, kLongestTag), std::min(size, kLongestTag));
        const char *at = data;
        for (; at < end; ++at) {
            if (*at != '<')
                continue;
            if (end - at < kLongestTag && !last)
                break;
            if (!tag(at, end))
                return false;
        }
        *carried = end - at;
        std::memmove(data, at, std::size_t(*carried));
        return true;
    }

    // "<row r=\"1048576\"" and a byte, the longest start that says a tag.
    static constexpr qsizetype kLongestTag = 20;

    static bool startsWith(const char *at, const char *end, const char *text)
    {
        const std::size_t size = std::strlen(text);
        return std::size_t(end - at) >= size && std::memcmp(at, text, size) == 0;
    }

    bool tag(const char *at, const char *end)
    {
        // Most tags are a cell's own (<is>, <t>, their ends): the second
        // byte sets most of them aside.
        if (end - at < 2)
            return true;
        switch (at[1]) {
        case 'r':
            if (startsWith(at, end, "<row "))
                return row(at, end);
            break;
        case 'c':
            if (at + 2 < end && (at[2] == ' ' || at[2] == '>' || at[2] == '/')) {
                ++m_cells;
                return m_inRow;
            }
            break;
        case '/':
            if (startsWith(at, end, "</row>")) {
                const bool inRow = m_inRow;
                m_inRow = false;
                return inRow;
            }
            if (startsWith(at, end, "</sheetData>")) {
                const bool closed = m_closed;
                m_closed = true;
                return !m_inRow && !closed;
            }
            break;
        case 's':
            if (startsWith(at, end, "<sheetData/>"))
                m_closed = true;
            break;
        }
        return true;
    }

    bool row(const char *at, const char *end)
    {
        if (m_inRow || m_closed || !startsWith(at + 5, end, "r=\""))
            return false;
        qint64 number = 0;
        const char *digit = at + 8;
        for (; digit < end && *digit >= '0' && *digit <= '9' && number < kLongestRowNumber; ++digit)
            number = number * 10 + (*digit - '0');
        if (digit >= end || *digit != '"' || number <= m_lastRow)
            return false;
        m_lastRow = number;
        ++m_rows;
        m_inRow = !startsWith(digit, end, "\"/>");
        return true;
    }

    static constexpr qint64 kLongestRowNumber = 1048576;
    static constexpr qsizetype kPiece = 64 * 1024;
    QByteArray m_tail;
    qint64 m_rows = 0;
    qint64 m_lastRow = 0;
    qint64 m_cells = 0;
    bool m_inRow = false;
    bool m_closed = false;
};

// The whole table through a writer.
bool writeTable(const QString &fileName, const ExportTable &table, QString *error)
{
    TableFileWriter writer;
    bool ok = writer.open(fileName, table.labels, table.widths);
    for (qsizetype r = 0; ok && r < table.rows.size(); ++r)
        ok = writer.addRow(table.rows[r]);
    ok = ok && writer.finish();
    if (!ok && error)
        *error = writer.error();
    return ok;
}

} // namespace

bool WorkbookSheetIsWhole(const QString &fileName, const SheetShape &shape)
{
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &code);
    if (!archive)
        return false;
    // The name libxlsxwriter gives its first sheet, which it deflates.
    zip_stat_t sheet;
    zip_stat_init(&sheet);
    SheetScan scan;
    const bool whole = zip_stat(archive, "xl/worksheets/sheet1.xml", 0, &sheet) == 0 &&
                       (sheet.valid & ZIP_STAT_COMP_METHOD) && sheet.comp_method == ZIP_CM_DEFLATE &&
                       (sheet.valid & ZIP_STAT_SIZE) && (sheet.valid & ZIP_STAT_INDEX) &&
                       scan.inflate(archive, sheet.index, sheet.size) && scan.holds(shape);
    zip_discard(archive);
    return whole;
}

bool IsSpreadsheetName(const QString &fileName)
{
    return fileName.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive) ||
           fileName.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive);
}

QString SpreadsheetFileName(const QString &fileName)
{
    if (fileName.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        return fileName + (fileName.back() == QLatin1Char('S') ? QLatin1Char('X') : QLatin1Char('x'));
    return fileName;
}

TableFileWriter::TableFileWriter() = default;

TableFileWriter::~TableFileWriter()
{
    // An unfinished write leaves nothing: the new text file is removed
    // with its writer, the workbook's scratch folder here.
    if (m_book)
        workbook_close(m_book);
    if (!m_scratch.isEmpty())
        QDir(m_scratch).removeRecursively();
    if (m_scratchLock >= 0)
        ::close(m_scratchLock);
}

bool TableFileWriter::fail(const QString &why)
{
    if (m_error.isEmpty())
        m_error = why;
    return false;
}

bool TableFileWriter::open(const QString &fileName, const QStringList &labels, const QList<int> &widths)
{
    m_fileName = fileName;
    m_spreadsheet = IsSpreadsheetName(fileName);
    if (!m_spreadsheet) {
        m_text = std::make_unique<WholeFileWriter>(fileName);
        if (!m_text->open())
            return fail(m_text->problem());
        return addRow(labels);
    }
    // Written beside the target (the file a link names) and renamed into
    // place, so a failed write leaves an existing file as it was.
    QFileInfo target(fileName);
    if (target.isSymLink()) {
        const QString resolved = target.canonicalFilePath();
        target = QFileInfo(resolved.isEmpty() ? target.symLinkTarget() : resolved);
    }
    const QString folder = target.absolutePath();
    QByteArray scratch = QFile::encodeName(folder + QStringLiteral("/.xlsx-XXXXXX"));
    if (!::mkdtemp(scratch.data()))
        return fail(FileWriteProblem(fileName, errno));
    m_scratch = QFile::decodeName(scratch);
    // Held while the workbook is written, so that another workbook written
    // beside it meanwhile never takes this folder for a killed run's. Where
    // the file system takes no lock it is used unheld: no run removes a
    // folder there that it cannot lock.
    m_scratchLock = ::open(scratch.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_scratchLock < 0)
        return fail(FileWriteProblem(fileName, errno));
    if (LockFile(m_scratchLock, LOCK_EX | LOCK_NB) == FileLock::HeldByAnother)
        return fail(FileWriteProblem(fileName, EWOULDBLOCK));
    RemoveLeftovers(folder, true, [](const QByteArray &name) {
        if (name.size() != 12 || !name.startsWith(".xlsx-"))
            return false;
        return std::all_of(name.begin() + 6, name.end(), [](char c) { return std::isalnum(uchar(c)) != 0; });
    });
    m_bookName = m_scratch + QStringLiteral("/book.xlsx");
    // Rows come in order, so the sheet goes to the scratch folder as they
    // come instead of staying in memory until the end.
    m_bookTemp = scratch;
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = m_bookTemp.data();
    m_book = workbook_new_opt(QFile::encodeName(m_bookName).constData(), &options);
    if (!m_book)
        return fail(QStringLiteral("workbook_new"));
    m_sheet = workbook_add_worksheet(m_book, "Data");
    lxw_format *bold = workbook_add_format(m_book);
    format_set_bold(bold);
    if (!m_sheet)
        return fail(QStringLiteral("worksheet"));
    for (int c = 0; c < labels.size(); ++c) {
        const int width = c < widths.size() ? widths[c] : 0;
        if (worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), widthInCharacters(width), nullptr) !=
            LXW_NO_ERROR)
            return fail(QStringLiteral("worksheet"));
    }
    for (int c = 0; c < labels.size(); ++c)
        if (worksheet_write_string(m_sheet, 0, lxw_col_t(c), cellText(labels[c]).toUtf8().constData(), bold) !=
            LXW_NO_ERROR)
            return fail(QStringLiteral("worksheet"));
    // Every label is a cell, an empty one a blank cell of its format.
    if (!labels.isEmpty())
        m_shape = {1, 1, labels.size()};
    m_row = 1;
    return true;
}

bool TableFileWriter::addRow(const QStringList &values)
{
    if (!m_error.isEmpty())
        return false;
    if (m_text) {
        QStringList cells;
        for (const QString &v : values)
            cells << cellText(v);
        m_pending += ToAnsi(cells.join(QLatin1Char('\t'))) + "\r\n";
        return m_pending.size() < 64 * 1024 || flushText();
    }
    if (!m_sheet)
        return fail(QStringLiteral("worksheet"));
    qint64 cells = 0;
    for (int c = 0; c < values.size(); ++c) {
        const QString value = cellText(values[c]);
        if (value.isEmpty())
            continue;
        if (worksheet_write_string(m_sheet, lxw_row_t(m_row), lxw_col_t(c), value.toUtf8().constData(),
                                   nullptr) != LXW_NO_ERROR)
            return fail(QStringLiteral("worksheet"));
        ++cells;
    }
    ++m_row;
    if (cells > 0) {
        ++m_shape.rows;
        m_shape.lastRow = m_row;
        m_shape.cells += cells;
    }
    return true;
}

bool TableFileWriter::finish()
{
    if (!m_error.isEmpty())
        return false;
    if (m_text) {
        if (!flushText() || !m_text->commit())
            return fail(m_text->problem());
        m_text.reset();
        return true;
    }
    if (!m_book)
        return fail(QStringLiteral("workbook_new"));
    // The library writes the rows to a temporary file of its own and looks
    // at none of those writes: a failed one (a full disk, a file size
    // limit) is seen on the file, its cause in the flush that fails again.
    int seen = 0;
    if (FILE *rows = m_sheet ? m_sheet->optimize_tmpfile : nullptr) {
        errno = 0;
        if (std::fflush(rows) != 0)
            seen = errno != 0 ? errno : EIO;
        else if (std::ferror(rows))
            seen = -1;
    }
    errno = 0;
    const lxw_error closed = workbook_close(m_book);
    const int cause = errno;
    m_book = nullptr;
    if (seen > 0)
        return fail(FileWriteProblem(m_fileName, seen));
    if (closed != LXW_NO_ERROR) {
        // The library names no file and no cause; the failed write's error
        // number does, as for a text file.
        const bool fileError = closed == LXW_ERROR_CREATING_XLSX_FILE || closed == LXW_ERROR_CREATING_TMPFILE ||
                               closed == LXW_ERROR_ZIP_FILE_OPERATION || closed == LXW_ERROR_ZIP_FILE_ADD ||
                               closed == LXW_ERROR_ZIP_CLOSE;
        return fail(fileError && cause != 0 ? FileWriteProblem(m_fileName, cause)
                                            : QString::fromUtf8(lxw_strerror(closed)));
    }
    // Its copy of the rows into the sheet, made while it closes, is not
    // looked at either: the sheet is read back before it replaces a file.
    if (seen < 0 || !WorkbookSheetIsWhole(m_bookName, m_shape))
        return fail(notWholeText(m_fileName));
    QString problem;
    if (!MoveFileIntoPlace(m_bookName, m_fileName, &problem))
        return fail(problem);
    QDir(m_scratch).removeRecursively();
    m_scratch.clear();
    if (m_scratchLock >= 0)
        ::close(m_scratchLock);
    m_scratchLock = -1;
    return true;
}

bool TableFileWriter::flushText()
{
    if (!m_text->write(m_pending))
        return fail(m_text->problem());
    m_pending.clear();
    return true;
}

bool WriteTextTable(const QString &fileName, const ExportTable &table, QString *error)
{
    return writeTable(fileName, table, error);
}

bool WriteXlsxTable(const QString &fileName, const ExportTable &table, QString *error)
{
    return writeTable(fileName, table, error);
}

QString ChooseSpreadsheetName(const QString &fileName)
{
    const QString workbook = SpreadsheetFileName(fileName);
    if (workbook == fileName)
        return workbook;
    const QString changed =
        TranslateText(QStringLiteral("Only the newer Excel format can be written; the file is saved as %1."),
                      QStringLiteral("Bara det nyare Excel-formatet kan skrivas; filen sparas som %1."))
            .arg(QDir::toNativeSeparators(workbook));
    // The save dialog asked about the typed name only.
    if (QFileInfo::exists(workbook)) {
        const QString question =
            changed + QStringLiteral("\r\n\r\n") +
            TranslateText(QStringLiteral("%1 already exists.\r\nDo you want to replace it?"),
                          QStringLiteral("%1 finns redan.\r\nVill du ersätta den?"))
                .arg(QFileInfo(workbook).fileName());
        return ShowMessageBox(question, MbIconQuestion, MbYesNo) == IdYes ? workbook : QString();
    }
    ShowMessage({ApplicationTitle(), changed, MbIconInformation});
    return workbook;
}

void ShowExportFailure(const QString &fileName, const QString &why)
{
    showFailure(fileName, why);
}

bool ExportTableToFile(QString &fileName, const ExportTable &table)
{
    QString error;
    bool ok = false;
    if (IsSpreadsheetName(fileName)) {
        fileName = ChooseSpreadsheetName(fileName);
        if (fileName.isEmpty())
            return false;
        ShowStatus(QStringLiteral("Förbereder excel-dokument."));
        ok = WriteXlsxTable(fileName, table, &error);
        CloseStatus();
    } else {
        ok = WriteTextTable(fileName, table, &error);
    }
    if (!ok)
        showFailure(fileName, error);
    return ok;
}

} // namespace vantix::exchange
