#include "exchange/reports/table_export.h"

#include "foundation/text/ansi_codec.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_sink.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/progress/status_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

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
    ShowMessage({ApplicationTitle(), text, MbIconError});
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

bool WriteTextTable(const QString &fileName, const ExportTable &table, QString *error)
{
    QByteArray bytes;
    auto addLine = [&](const QStringList &values) {
        QStringList cells;
        for (const QString &v : values)
            cells << cellText(v);
        bytes += ToAnsi(cells.join(QLatin1Char('\t'))) + "\r\n";
    };
    addLine(table.labels);
    for (const QStringList &row : table.rows)
        addLine(row);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool WriteXlsxTable(const QString &fileName, const ExportTable &table, QString *error)
{
    // Written beside the target and moved into place, so a failed write
    // leaves an existing file as it was.
    const QFileInfo target(fileName);
    QTemporaryDir scratch(target.absolutePath() + QStringLiteral("/.xlsx-XXXXXX"));
    if (!scratch.isValid()) {
        if (error)
            *error = scratch.errorString();
        return false;
    }
    const QByteArray tempName = QFile::encodeName(scratch.filePath(QStringLiteral("book.xlsx")));
    lxw_workbook *book = workbook_new(tempName.constData());
    if (!book) {
        if (error)
            *error = QStringLiteral("workbook_new");
        return false;
    }
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Data");
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    bool ok = sheet != nullptr;
    for (int c = 0; ok && c < table.labels.size(); ++c) {
        ok = worksheet_write_string(sheet, 0, lxw_col_t(c), cellText(table.labels[c]).toUtf8().constData(),
                                    bold) == LXW_NO_ERROR;
        const int width = c < table.widths.size() ? table.widths[c] : 0;
        ok = ok && worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), widthInCharacters(width), nullptr) ==
                       LXW_NO_ERROR;
    }
    for (int r = 0; ok && r < table.rows.size(); ++r)
        for (int c = 0; ok && c < table.rows[r].size(); ++c) {
            const QString value = cellText(table.rows[r][c]);
            if (!value.isEmpty())
                ok = worksheet_write_string(sheet, lxw_row_t(r + 1), lxw_col_t(c), value.toUtf8().constData(),
                                            nullptr) == LXW_NO_ERROR;
        }
    const lxw_error closed = workbook_close(book);
    if (!ok || closed != LXW_NO_ERROR) {
        if (error)
            *error = closed != LXW_NO_ERROR ? QString::fromUtf8(lxw_strerror(closed)) : QStringLiteral("worksheet");
        return false;
    }
    QFile::remove(fileName);
    if (!QFile::rename(QString::fromLocal8Bit(tempName), fileName)) {
        if (error)
            *error = TranslateText(QStringLiteral("The file could not be moved into place."),
                                   QStringLiteral("Filen kunde inte flyttas på plats."));
        return false;
    }
    return true;
}

bool ExportTableToFile(QString &fileName, const ExportTable &table)
{
    QString error;
    bool ok = false;
    if (IsSpreadsheetName(fileName)) {
        const QString workbook = SpreadsheetFileName(fileName);
        if (workbook != fileName) {
            ShowMessage({ApplicationTitle(),
                         TranslateText(QStringLiteral("Only the newer Excel format can be written; the file is saved "
                                                      "as %1."),
                                       QStringLiteral("Bara det nyare Excel-formatet kan skrivas; filen sparas som %1."))
                             .arg(QDir::toNativeSeparators(workbook)),
                         MbIconInformation});
            fileName = workbook;
        }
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
