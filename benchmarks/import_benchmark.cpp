// The data import, one step per process so that /usr/bin/time -v measures
// the peak memory of that step alone:
//
//   bench_import write DIR
//       writes the input files into DIR: persons.txt and persons.xlsx
//       (100,000 persons x 12 columns, a header line; the workbook with
//       inline strings), sparse.xlsx (20,000 rows, a cell in column A and
//       one in BXX) and sparse-one-column.xlsx (its column A), wide.txt (a
//       copy of tests/corpus/import_text/1999-tabs-then-40000-lines-of-x.txt)
//       and wide-one-column.txt (its rows as one column).
//   bench_import page FILE [scroll]
//       the wizard's page "Ange dataurval" on the file, through the real
//       dialog run unattended without a mapping (it stops on the mapping
//       page); "scroll" then shows the page and scrolls its grid to the
//       last row.
//   bench_import import FILE sqlite|postgresql all|first
//       the main window's import of the file into a new card database:
//       the wizard unattended with a mapping of all twelve columns of
//       persons.* ("all") or one formula naming the first column ("first"),
//       then ImportRowsIntoData on its source query. PostgreSQL needs a
//       cluster: pg_virtualenv -t -v 15 build/benchmarks/bench_import ...
//
// It prints what it did and its own timings; run it under /usr/bin/time -v
// for the whole process.

#include "database/bulk_changes/row_import.h"
#include "database/connection/db_connection.h"
#include "database/tables/card_schema.h"
#include "exchange/import/import_wizard.h"
#include "exchange/import/import_wizard_dialog.h"
#include "foundation/messages/message_sink.h"
#include "tests/database/test_databases.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTableView>
#include <QTableWidget>

#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace vantix;
using vantix::test::Engine;
using vantix::test::TestDatabase;

namespace {

constexpr int kPersons = 100000;
constexpr int kSparseRows = 20000;
constexpr int kSparseLastColumn = 2000; // BXX

const char *const kColumns[12] = {"Fornamn", "Efternamn", "Personnummer", "Gatuadress", "Postnummer",
                                  "Ort",     "Telefon",   "Epost",        "Avdelning",  "Anstallningsnummer",
                                  "Datum",   "Kortnummer"};
// The card fields the twelve columns go to, with captions that match no
// column (so that a run without a mapping stops on the mapping page).
const char *const kTargets[12] = {"Field1", "Field2",        "ClientNumber", "StreetAddress",
                                  "Field3", "PostalAddress", "Telephone",    "Email",
                                  "Ref",    "ExtPersonID",   "ValidFrom",    "CardNumber"};
const char *const kCaptions[12] = {"Tilltalsnamn", "Släktnamn",  "Kundnummer",  "Gata",
                                   "Fält 3",       "Postort",    "Tel",         "E-post",
                                   "Referens",     "Externt id", "Giltig från", "Kortnr"};

const char *const kFirstNames[] = {"Anna", "Erik", "Maria", "Lars", "Karin",
                                   "Per",  "Eva",  "Nils",  "Sara", "Olof"};
const char *const kLastNames[] = {"Andersson", "Johansson", "Karlsson", "Nilsson",  "Eriksson",
                                  "Larsson",   "Olsson",    "Persson",  "Svensson", "Gustafsson"};
const char *const kTowns[] = {"Stockholm", "Göteborg", "Malmö", "Uppsala", "Umeå", "Luleå", "Lund"};
const char *const kDepartments[] = {"Ekonomi", "Lager", "IT", "Försäljning", "Ledning"};

QStringList person(int i)
{
    const QString first = QString::fromUtf8(kFirstNames[i % 10]);
    const QString last = QString::fromUtf8(kLastNames[(i / 10) % 10]);
    return {first,
            last,
            QStringLiteral("%1%2%3-%4")
                .arg(50 + i % 50)
                .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                .arg(i % 10000, 4, 10, QLatin1Char('0')),
            QStringLiteral("Gatan %1").arg(1 + i % 99),
            QStringLiteral("%1 %2").arg(100 + i % 900).arg(i % 100, 2, 10, QLatin1Char('0')),
            QString::fromUtf8(kTowns[i % 7]),
            QStringLiteral("070-%1").arg(i, 7, 10, QLatin1Char('0')),
            first.toLower() + QString::number(i) + QStringLiteral("@ex.se"),
            QString::fromUtf8(kDepartments[i % 5]),
            QStringLiteral("E%1").arg(i, 6, 10, QLatin1Char('0')),
            QStringLiteral("2024-%1-%2")
                .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                .arg(1 + i % 28, 2, 10, QLatin1Char('0')),
            QStringLiteral("K%1").arg(i, 6, 10, QLatin1Char('0'))};
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
}

// A1-style name of a 1-based column.
QByteArray columnName(int column)
{
    QByteArray name;
    for (; column > 0; column = (column - 1) / 26)
        name.prepend(char('A' + (column - 1) % 26));
    return name;
}

QByteArray escaped(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

QByteArray inlineCell(int column, int row, const QString &text)
{
    return "<c r=\"" + columnName(column) + QByteArray::number(row) + "\" t=\"inlineStr\"><is><t>" +
           escaped(text) + "</t></is></c>";
}

bool addPart(zip_t *archive, const char *name, const QByteArray &bytes)
{
    void *copy = std::malloc(size_t(bytes.size()));
    if (!copy)
        return false;
    std::memcpy(copy, bytes.constData(), size_t(bytes.size()));
    zip_source_t *source = zip_source_buffer(archive, copy, zip_uint64_t(bytes.size()), 1);
    if (!source) {
        std::free(copy);
        return false;
    }
    if (zip_file_add(archive, name, source, ZIP_FL_OVERWRITE) < 0) {
        zip_source_free(source);
        return false;
    }
    return true;
}

// A workbook of one sheet "Blad1" whose <sheetData> holds these rows.
bool writeWorkbook(const QString &path, const QByteArray &rows)
{
    QFile::remove(path);
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    const bool added =
        addPart(archive, "[Content_Types].xml",
                "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                "<Default Extension=\"rels\" "
                "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
                "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/"
                "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>") &&
        addPart(archive, "_rels/.rels",
                "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>") &&
        addPart(archive, "xl/workbook.xml",
                "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                "<sheets><sheet name=\"Blad1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>") &&
        addPart(archive, "xl/_rels/workbook.xml.rels",
                "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>") &&
        addPart(archive, "xl/worksheets/sheet1.xml",
                "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
                    rows + "</sheetData></worksheet>");
    if (!added) {
        zip_discard(archive);
        return false;
    }
    return zip_close(archive) == 0;
}

bool writeInputs(const QString &dir)
{
    QDir().mkpath(dir);
    QByteArray text;
    QByteArray sheet;
    QStringList header;
    QByteArray headerRow = "<row r=\"1\">";
    for (int c = 0; c < 12; ++c) {
        header << QString::fromLatin1(kColumns[c]);
        headerRow += inlineCell(c + 1, 1, header.back());
    }
    text += header.join(QLatin1Char('\t')).toUtf8() + "\r\n";
    sheet += headerRow + "</row>";
    for (int i = 1; i <= kPersons; ++i) {
        const QStringList values = person(i);
        text += values.join(QLatin1Char('\t')).toUtf8() + "\r\n";
        sheet += "<row r=\"" + QByteArray::number(i + 1) + "\">";
        for (int c = 0; c < 12; ++c)
            sheet += inlineCell(c + 1, i + 1, values[c]);
        sheet += "</row>";
    }
    QByteArray sparse = "<row r=\"1\">" + inlineCell(1, 1, QStringLiteral("Nr")) +
                        inlineCell(kSparseLastColumn, 1, QStringLiteral("Sista")) + "</row>";
    QByteArray sparseOne = "<row r=\"1\">" + inlineCell(1, 1, QStringLiteral("Nr")) + "</row>";
    for (int r = 2; r <= kSparseRows + 1; ++r) {
        const QByteArray a =
            "<c r=\"A" + QByteArray::number(r) + "\"><v>" + QByteArray::number(r - 1) + "</v></c>";
        sparse += "<row r=\"" + QByteArray::number(r) + "\">" + a +
                  inlineCell(kSparseLastColumn, r, QStringLiteral("z")) + "</row>";
        sparseOne += "<row r=\"" + QByteArray::number(r) + "\">" + a + "</row>";
    }
    QFile wide(
        QStringLiteral(VANTIX_SOURCE_DIR "/tests/corpus/import_text/1999-tabs-then-40000-lines-of-x.txt"));
    if (!wide.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(wide.fileName()));
        return false;
    }
    const QByteArray wideBytes = wide.readAll();
    // The same rows as one column: the header names it as the wide file's
    // reader names its first column.
    QByteArray wideOne = "F1\n";
    for (const QByteArray &line : wideBytes.split('\n').mid(1))
        if (!line.trimmed().isEmpty())
            wideOne += line.trimmed() + "\n";
    const QDir d(dir);
    const bool ok = writeFile(d.filePath(QStringLiteral("persons.txt")), text) &&
                    writeWorkbook(d.filePath(QStringLiteral("persons.xlsx")), sheet) &&
                    writeWorkbook(d.filePath(QStringLiteral("sparse.xlsx")), sparse) &&
                    writeWorkbook(d.filePath(QStringLiteral("sparse-one-column.xlsx")), sparseOne) &&
                    writeFile(d.filePath(QStringLiteral("wide.txt")), wideBytes) &&
                    writeFile(d.filePath(QStringLiteral("wide-one-column.txt")), wideOne);
    if (!ok)
        return false;
    for (const QString &name : d.entryList({QStringLiteral("*.txt"), QStringLiteral("*.xlsx")}, QDir::Files))
        std::printf("%-24s %10lld bytes\n", qPrintable(name), QFileInfo(d.filePath(name)).size());
    std::printf("persons.txt: %.1f bytes a row\n", double(text.size()) / (kPersons + 1));
    return true;
}

QString destinations()
{
    QStringList items;
    for (int c = 0; c < 12; ++c)
        items << QString::fromLatin1(kTargets[c]) + QLatin1Char('=') + QString::fromUtf8(kCaptions[c]);
    return items.join(QLatin1Char('\t'));
}

QString sourceSettings(const QString &file)
{
    QString s = QStringLiteral("Database=") + QFileInfo(file).absoluteFilePath() + QStringLiteral("\r\n");
    if (file.endsWith(QLatin1String(".txt")))
        s += QStringLiteral("DataType=Text\r\nFieldNamesIncluded=1\r\nDelimiter=Tab\r\n");
    else
        s += QStringLiteral("DataType=Excell\r\nFieldNamesIncluded=1\r\n");
    return s;
}

int page(const QString &file, bool scroll)
{
    ScriptedMessages messages;
    exchange::ImportWizard().settingsText = sourceSettings(file);
    QElapsedTimer timer;
    timer.start();
    const bool finished = exchange::ImportDataWizard(destinations(), {}, false, {}, true);
    exchange::ImportDataWizardDialog *form = exchange::ImportDataWizardForm();
    const qint64 opened = timer.elapsed();
    std::printf("page 1: %lld ms; wizard %s on page %d; status \"%s\"\n", opened,
                finished ? "finished" : "stopped", form ? form->page() : -1,
                form ? qPrintable(form->statusBar()->text()) : "");
    if (!messages.shown().empty())
        std::printf("message: %s\n", qPrintable(messages.lastText()));
    if (!form || finished || form->page() != exchange::ImportDataWizardDialog::PageFieldMatching) {
        // The wizard's window must go while the application still runs.
        exchange::FreeImportDataWizard();
        return 1;
    }
    if (scroll) {
        timer.restart();
        form->previous();
        form->show();
        QApplication::processEvents();
        QTableView *grid = form->grid();
        grid->scrollToBottom();
        grid->viewport()->grab();
        const QAbstractItemModel *model = grid->model();
        const int last = model->rowCount() - 1;
        std::printf("scrolled to row %d in %lld ms: first value \"%s\"\n", last + 1, timer.elapsed(),
                    qPrintable(model->index(last, 0).data().toString()));
    }
    exchange::FreeImportDataWizard();
    return 0;
}

int import(const QString &file, Engine engine, bool all)
{
    ScriptedMessages messages;
    TestDatabase cards(engine);
    if (!cards.skipReason().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(cards.skipReason()));
        return 1;
    }
    auto target = cards.open();
    QString error;
    if (!target || !database::EnsureCardSchema(*target, &error)) {
        std::fprintf(stderr, "no card database: %s\n", qPrintable(error));
        return 1;
    }
    const QString base = QFileInfo(file).fileName();
    QString definitions;
    if (all) {
        QStringList items;
        for (int c = 0; c < 12; ++c)
            items << QString::fromLatin1(kTargets[c]) + QStringLiteral("={") +
                         QString::fromLatin1(kColumns[c]) + QLatin1Char('}');
        definitions = items.join(QLatin1Char('\t'));
    } else {
        const QString first = base.startsWith(QLatin1String("persons"))  ? QStringLiteral("Fornamn")
                              : base.startsWith(QLatin1String("sparse")) ? QStringLiteral("Nr")
                                                                         : QStringLiteral("F1");
        definitions = QStringLiteral("Field1={") + first + QLatin1Char('}');
    }
    exchange::ImportWizard().settingsText =
        sourceSettings(file) + QStringLiteral("FieldDefinitions=") + definitions + QStringLiteral("\r\n");
    QElapsedTimer timer;
    timer.start();
    const bool finished = exchange::ImportDataWizard(destinations(), {}, false, {}, true);
    const qint64 wizard = timer.elapsed();
    if (!finished || !exchange::ImportWizard().sourceQuery) {
        std::fprintf(stderr, "the wizard did not finish: %s\n", qPrintable(messages.lastText()));
        exchange::FreeImportDataWizard();
        return 1;
    }
    timer.restart();
    const database::ImportResult result = database::ImportRowsIntoData(
        exchange::ImportWizard().fieldDefinitions, *exchange::ImportWizard().sourceQuery, {}, {}, *target,
        database::DirectImportServices(*target));
    std::printf("%s into %s (%s): wizard %lld ms, import %lld ms, %d rows imported, %d failed\n",
                qPrintable(base), engine == Engine::Sqlite ? "SQLite" : "PostgreSQL",
                all ? "all columns" : "first column", wizard, timer.elapsed(), result.imported,
                result.failed);
    exchange::FreeImportDataWizard();
    return result.imported > 0 && result.failed == 0 ? 0 : 1;
}

int usage()
{
    std::fprintf(stderr,
                 "bench_import write DIR | page FILE [scroll] | import FILE sqlite|postgresql all|first\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == QLatin1String("write"))
        return writeInputs(args[1]) ? 0 : 1;
    if ((args.size() == 2 || args.size() == 3) && args[0] == QLatin1String("page"))
        return page(args[1], args.size() == 3 && args[2] == QLatin1String("scroll"));
    if (args.size() == 4 && args[0] == QLatin1String("import") &&
        (args[2] == QLatin1String("sqlite") || args[2] == QLatin1String("postgresql")))
        return import(args[1], args[2] == QLatin1String("sqlite") ? Engine::Sqlite : Engine::PostgreSql,
                      args[3] == QLatin1String("all"));
    return usage();
}
