#include "exchange/reports/table_export.h"

#include "exchange/reports/sheet_row_file.h"
#include "foundation/files/held_scratch_folder.h"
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
#include <cerrno>
#include <cstdio>

#include <xlsxwriter.h>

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

// A sheet's limits: a cell holds at most 32,767 characters (counted as
// the spreadsheet counts them, in UTF-16 units), a sheet 1,048,576 rows,
// the labels' among them.
constexpr qsizetype kCellCharacters = 32767;
constexpr int kSheetRows = LXW_ROW_MAX;

// The row is the report's (the labels' row not counted; 0 for the labels),
// the column counted from 1 and named by its label when it has one.
QString cellTooLongText(int reportRow, int column, const QString &label)
{
    if (reportRow == 0)
        return TranslateText(QStringLiteral("The label of column %1 has more than 32,767 characters, more than "
                                            "a workbook cell holds."),
                             QStringLiteral("Rubriken i kolumn %1 har fler än 32 767 tecken, fler än en cell i "
                                            "en arbetsbok rymmer."))
            .arg(column);
    return TranslateText(QStringLiteral("The cell in row %1, column %2%3 has more than 32,767 characters, more "
                                        "than a workbook cell holds."),
                         QStringLiteral("Cellen i rad %1, kolumn %2%3 har fler än 32 767 tecken, fler än en "
                                        "cell i en arbetsbok rymmer."))
        // One arg() for all: a label may hold "%1".
        .arg(QString::number(reportRow), QString::number(column),
             label.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(label));
}

QString tooManyRowsText()
{
    return TranslateText(QStringLiteral("The report has more than 1,048,575 rows, more than a workbook sheet "
                                        "holds."),
                         QStringLiteral("Rapporten har fler än 1 048 575 rader, fler än ett blad i en arbetsbok "
                                        "rymmer."));
}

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
    // Held while the workbook is written, so that another workbook written
    // beside it meanwhile never takes this folder for a killed run's.
    m_scratch = std::make_unique<HeldScratchFolder>(target.absolutePath(), QStringLiteral(".xlsx-"));
    if (!m_scratch->made())
        return fail(FileWriteProblem(fileName, m_scratch->error()));
    m_bookName = m_scratch->path() + QStringLiteral("/book.xlsx");
    // Rows come in order, so the sheet goes to the scratch folder as they
    // come instead of staying in memory until the end.
    m_bookTemp = QFile::encodeName(m_scratch->path());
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
    m_labels = labels;
    for (int c = 0; c < labels.size(); ++c)
        if (cellText(labels[c]).size() > kCellCharacters)
            return fail(cellTooLongText(0, c + 1, {}));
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
    // Told before the library refuses it in words of its own.
    if (m_row >= kSheetRows)
        return fail(tooManyRowsText());
    qint64 cells = 0;
    for (int c = 0; c < values.size(); ++c) {
        const QString value = cellText(values[c]);
        if (value.isEmpty())
            continue;
        if (value.size() > kCellCharacters)
            return fail(cellTooLongText(m_row, c + 1, c < m_labels.size() ? m_labels[c] : QString()));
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
    if (FILE *rows = SheetRowFile(m_sheet)) {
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
    m_scratch.reset();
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
