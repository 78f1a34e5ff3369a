/*
 * Helpers for list-print tests: they write a list layout file, set two columns on a ListPrintJob,
 * feed numbered rows through the global field table, and read a printed PDF back with poppler's
 * pdftotext. FillRow clears the field table before setting values, so each printRow call in
 * PrintRows sees only one row's fields. PdfWords turns the -bbox output into words tagged with a
 * page counter that starts at 1. FindWord and FindWordStarting then search those words in document
 * order.
 */
#include "tests/printing/list_fixture.h"

#include "layout/fields/field_table.h"
#include "tests/printing/card_fixture.h"

#include <QRegularExpression>

namespace vantix::printing::testing {

QString WriteListLayout(const test::TempDir &dir, const QString &name, const QString &lobExtra,
                        const QString &title)
{
    // lobExtra is appended to the end of the list-object line, so its keys join that object and no
    // other line.
    return WriteLayout(dir, name,
                       {"typcsz\twid210\thei297\t",
                        "typftx\ttop5\tlft20\twid120\thei8\tfnmDejaVu Sans\tfsz4\tdat!!special:ft\"" + title +
                            " page \"!kd\"PageNo\"!ft\" of \"!kd\"PageCount\"!\t",
                        "typlob\ttop20\tlft20\twid170\thei250\tfnmDejaVu "
                        "Sans\tfsp10\tfst0\tpsz0,25\tron1\tcon1\tbcl16777215\t"
                        "pcl0\tcol0\t" +
                            lobExtra});
}

void SetNameAmountColumns(ListPrintJob &job)
{
    job.PrintListColumnFields = {"Name", "Amount"};
    job.PrintListColumnWidths = {"240", "120"};
    job.PrintListColumnAligns = {"-1", "1"};
}

void FillRow(int number)
{
    // Clearing first stops values from an earlier row or test from leaking into fields this row
    // leaves unset.
    layout::ClearFieldTable();
    layout::SetFieldValue("Name", QStringLiteral("Row%1").arg(number));
    // Amount is ten times the row number: row 6 gives name "Row6" and amount "60".
    layout::SetFieldValue("Amount", QString::number(number * 10));
}

bool PrintRows(ListPrintJob &job, int count)
{
    // Rows are numbered from 1, so the last row printed is named RowN for a count of N, and a
    // count of 0 prints nothing and returns true.
    for (int i = 1; i <= count; ++i) {
        FillRow(i);
        if (!job.printRow())
            return false;
    }
    return true;
}

QList<PdfWord> PdfWords(const QString &pdfFile)
{
    // With -bbox, pdftotext writes HTML with one word element and its box per word; "-" sends it
    // to standard output.
    const QString html = RunTool("pdftotext", {"-bbox", pdfFile, "-"});
    QList<PdfWord> words;
    int page = 0;
    // The alternation matches either a page start or a whole word element, so both kinds come out
    // of one scan in document order.
    static const QRegularExpression tag(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Each page tag raises the counter before that page's words, so first-page words carry 1
        // and page 0 is left free to mean "not found".
        if (m.captured(0).startsWith("<page")) {
            ++page;
            continue;
        }
        words.append({page, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                      m.captured(4).toDouble(), m.captured(5)});
    }
    return words;
}

PdfWord FindWord(const QList<PdfWord> &words, const QString &text)
{
    for (const PdfWord &word : words)
        if (word.text == text)
            return word;
    // A default PdfWord has page 0, which callers test to tell a miss from a hit.
    return {};
}

PdfWord FindWordStarting(const QList<PdfWord> &words, const QString &start)
{
    for (const PdfWord &word : words)
        if (word.text.startsWith(start))
            return word;
    return {};
}

QString PdfPageText(const QString &pdfFile, int page)
{
    const QString number = QString::number(page);
    // Setting -f and -l to the same number limits output to that one page; simplified() folds line
    // breaks and space runs so contains() checks work across wrapped lines.
    return RunTool("pdftotext", {"-f", number, "-l", number, pdfFile, "-"}).simplified();
}

double PxToPt(int pixels)
{
    // 72 points per inch over 300 pixels per inch: 300 pixels give 72 pt, 25 pixels give 6 pt.
    return pixels * 72.0 / 300.0;
}

} // namespace vantix::printing::testing
