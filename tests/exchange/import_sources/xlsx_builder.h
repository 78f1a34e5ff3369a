#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

// The least of an .xlsx workbook the import reads: the workbook part, its
// relations and one sheet of the given XML (the <sheetData> and what is in
// it), so that a test can state rows and cells a writer would not.
namespace vantix::test {

// Writes the workbook to the path, its sheet named as given; false when it
// could not be written.
bool WriteXlsxSheet(const QString &path, const QByteArray &sheetData,
                    const QByteArray &sheetName = QByteArrayLiteral("Blad1"));

// A workbook of these sheets, by name and <sheetData>, in this order, each
// on a part of its own, and these shared texts (a part only when there are
// any).
struct XlsxSheet
{
    QByteArray name;
    QByteArray sheetData;
};
bool WriteXlsxSheets(const QString &path, const std::vector<XlsxSheet> &sheets,
                     const QList<QByteArray> &sharedTexts = {});

// A cell of inline text; without a reference when it is empty.
QByteArray XlsxInlineCell(const QByteArray &reference, const QByteArray &text);

} // namespace vantix::test
