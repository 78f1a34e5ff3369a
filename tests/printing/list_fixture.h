#pragma once

#include "printing/lists_and_labels/list_job.h"
#include "tests/common/temp_dir.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vantix::printing::testing {

// An A4 list layout: a page line "Page n of m" at the top and a list
// object 170 x 250 mm at (20, 20) in DejaVu Sans 10 pt with row and column
// lines. lobExtra adds keys to the list object.
QString WriteListLayout(const test::TempDir &dir, const QString &name, const QString &lobExtra = {},
                        const QString &title = "Members");
// Columns "Name" (60 mm, left) and "Amount" (30 mm, right).
void SetNameAmountColumns(ListPrintJob &job);
// Empties the field table and puts one row's values in it.
void FillRow(int number);
// Rows 1 to count, each filled and printed; false at the first refusal.
bool PrintRows(ListPrintJob &job, int count);

// A word of a PDF page with its box in points, as poppler reads it.
struct PdfWord
{
    int page = 0;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    QString text;
};
QList<PdfWord> PdfWords(const QString &pdfFile);
// The first word with this text, page 0 when none.
PdfWord FindWord(const QList<PdfWord> &words, const QString &text);
PdfWord FindWordStarting(const QList<PdfWord> &words, const QString &start);
QString PdfPageText(const QString &pdfFile, int page);
// Device pixels at 300 dpi in points.
double PxToPt(int pixels);

} // namespace vantix::printing::testing
