// Rendering one two-sided card (a photo, eight texts, a barcode) through the
// print engine, the same content drawn with QPainter calls alone, a long
// list printed row by row to one PDF, and a print-all run of many cards
// from a card database to one PDF.
#include "database/card_database.h"
#include "database/connection/transaction_scope.h"
#include "database/images/person_images.h"
#include "exchange/batch/card_batch.h"
#include "exchange/batch/card_print_hook.h"
#include "exchange/event_log/card_event_hook.h"
#include "foundation/messages/message_sink.h"
#include "foundation/progress/progress_dialog.h"
#include "foundation/text/property_string.h"
#include "layout/barcodes/barcode_painter.h"
#include "layout/fields/field_table.h"
#include "layout/images/graphic.h"
#include "layout/files/plain_layout_file.h"
#include "layout/images/image_save.h"
#include "platform/memory_reuse.h"
#include "printing/card_printing/card_job.h"
#include "printing/card_printing/card_record_job.h"
#include "printing/print_buttons/print_buttons.h"
#include "printing/printers/printer_selection.h"
#include "printing/layouts/layout_queries.h"
#include "printing/lists_and_labels/list_job.h"
#include "printing/printers/pdf_output.h"
#include "printing/engine/print_engine.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

#include <malloc.h>

namespace {

using namespace vantix;
using namespace vantix::printing;

// The resolution of every bitmap, PDF writer and Px conversion below.
constexpr int kDpi = 300;

// A temporary folder with a two-sided card layout (card.kvb and Back.kvc), the field values its
// data texts read, and the photo handed to the engine.
struct Fixture
{
    QTemporaryDir dir;
    QString front;
    QImage photo;

    Fixture()
    {
        photo = QImage(413, 531, QImage::Format_RGB32); // 35 x 45 mm at 300 dpi
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x)
                photo.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
        // Font and size properties appended to each text element. The size is written with a
        // decimal comma, 3,5, which matches PaintFront's Px(3.5).
        const QString text = "\tfnmDejaVu Sans\tfsz3,5\t";
        front = dir.filePath("card.kvb");
        // The front's first line sets an 86 x 54 mm card with the back "Back" on a new page. The
        // element positions in mm match the ones PaintFront uses.
        layout::WritePlainLayoutFile(front,
                                     {"typcsz\twid86\thei54\tbakBack\tmalBacksideNewPage\t",
                                      "typpho\ttop5\tlft3\twid25\thei32\tknd\t",
                                      "typftx\ttop3\tlft32\twid50\thei5\tdatIDENTITY CARD" + text,
                                      "typdtx\ttop10\tlft32\twid50\thei5\tdatName[DB]" + text,
                                      "typdtx\ttop16\tlft32\twid50\thei5\tdatFirstName[DB]" + text,
                                      "typdtx\ttop22\tlft32\twid50\thei5\tdatBorn[DB]" + text,
                                      "typdtx\ttop28\tlft32\twid50\thei5\tdatDepartment[DB]" + text,
                                      "typdtx\ttop34\tlft32\twid50\thei5\tdatValidTo[DB]" + text,
                                      "typbam\ttop42\tlft32\twid50\thei9\tbtpCode128\tdatCardNumber[DB]\t"});
        layout::WritePlainLayoutFile(
            dir.filePath("Back.kvc"),
            {"typcsz\twid86\thei54\t",
             "typftx\ttop5\tlft5\twid70\thei5\tdatIf found, please return to" + text,
             "typftx\ttop12\tlft5\twid70\thei5\tdatVantix Card Office, Lund" + text});
        // The field table is cleared, then filled from name/value pairs, so it holds only these
        // six values.
        layout::ClearFieldTable();
        const QStringList values = {"Name",    "Berg",       "FirstName",  "Anna",
                                    "Born",    "1980-02-03", "Department", "Research",
                                    "ValidTo", "2030-12-31", "CardNumber", "VX00012345"};
        for (int i = 0; i < values.size(); i += 2)
            layout::AddFieldValue(values[i], values[i + 1]);
        // The engine draws the same photo that PaintFront draws.
        Engine().photo = photo;
    }
};

Fixture &Card()
{
    // Made on first use, which is inside a benchmark and so after main has created the
    // QApplication. All benchmarks share it.
    static Fixture fixture;
    return fixture;
}

QImage Bitmap300()
{
    // 86 x 54 mm at 300 dpi: 86 * 300 / 25.4 = 1015.7 gives 1016, and 54 * 300 / 25.4 = 637.8
    // gives 638.
    QImage image = layout::NewBitmap(1016, 638);
    // 300 dpi in dots per metre is 300 / 0.0254, which rounds to 11811.
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(11811);
    return image;
}

void EngineToBitmap(benchmark::State &state)
{
    Fixture &card = Card();
    for (auto _ : state) {
        for (int side : {SideFrontOnly, SideBackOnly}) {
            QImage image = Bitmap300();
            QPainter painter(&image);
            // The engine draws into this painter at 300 dpi. The canvas is cleared before the
            // image and painter go out of scope, so no later job draws into them.
            SetCallerCanvas(&painter, kDpi);
            PrintCardJob(card.front, OutputPdfPage, 0, false, side, false, 100, 0, 0);
            SetCallerCanvas(nullptr, 0);
            benchmark::DoNotOptimize(image.constBits());
        }
    }
}
BENCHMARK(EngineToBitmap)->Unit(benchmark::kMillisecond);

void EngineToPdf(benchmark::State &state)
{
    Fixture &card = Card();
    // Each iteration prints both sides to one.pdf, replacing the previous file.
    PdfSettings() = SetPropValue("Filename", card.dir.filePath("one.pdf"), QString());
    for (auto _ : state)
        PrintCardJob(card.front, OutputPdfFile, 0, false, SidesFrontThenBack, false, 100, 0, 0);
}
BENCHMARK(EngineToPdf)->Unit(benchmark::kMillisecond);

void EngineThousandCardsToOnePdf(benchmark::State &state)
{
    Fixture &card = Card();
    PdfSettings() = SetPropValue("Filename", card.dir.filePath("thousand.pdf"), QString());
    for (auto _ : state) {
        // One document for all 1000 cards: a new page before every card but the first, and each
        // job draws front then back.
        StartPdfDocument(card.front);
        SetCallerCanvas(PdfPainter(), PdfResolution());
        for (int i = 0; i < 1000; ++i) {
            if (i > 0)
                PdfWriter()->newPage();
            PrintCardJob(card.front, OutputPdfPage, 0, false, SidesFrontThenBack, false, 100, 0, 0);
        }
        SetCallerCanvas(nullptr, 0);
        FinishPdfDocument(true);
    }
}
BENCHMARK(EngineThousandCardsToOnePdf)->Unit(benchmark::kSecond)->Iterations(1);

// The same run as the program prints it: one progress window for the run,
// a step per card.
void EngineThousandCardsToOnePdfWithProgress(benchmark::State &state)
{
    Fixture &card = Card();
    PdfSettings() = SetPropValue("Filename", card.dir.filePath("thousand.pdf"), QString());
    for (auto _ : state) {
        StartProgressWithCancel("thousand.pdf", 1000, QString());
        StartPdfDocument(card.front);
        SetCallerCanvas(PdfPainter(), PdfResolution());
        // Stops at the card after the progress window was cancelled.
        for (int i = 0; i < 1000 && !ProgressAborted; ++i) {
            if (i > 0)
                PdfWriter()->newPage();
            PrintCardJob(card.front, OutputPdfPage, 0, false, SidesFrontThenBack, false, 100, 0, 0);
            StepProgress(QString("Kort %1").arg(i + 1));
        }
        SetCallerCanvas(nullptr, 0);
        FinishPdfDocument(true);
        CloseProgress();
    }
}
BENCHMARK(EngineThousandCardsToOnePdfWithProgress)->Unit(benchmark::kSecond)->Iterations(1);

// The same content with QPainter calls only: no layout reading, no values.
int Px(double mm)
{
    // Millimetres to pixels at kDpi, rounded: 3.5 mm gives 41.3, which is 41 pixels.
    return int(std::nearbyint(mm * kDpi / 25.4));
}

void PaintFront(QPainter &p)
{
    const Fixture &card = Card();
    QFont font("DejaVu Sans");
    font.setPixelSize(Px(3.5));
    p.setFont(font);
    p.drawImage(QRect(Px(3), Px(5), Px(25), Px(32)), card.photo);
    const QStringList texts = {"IDENTITY CARD", "Berg", "Anna", "1980-02-03", "Research", "2030-12-31"};
    for (int i = 0; i < texts.size(); ++i)
        p.drawText(QPoint(Px(32), Px(3 + 6 * i) + QFontMetrics(font, p.device()).ascent()), texts[i]);
    layout::PaintBarcode("VX00012345", layout::kPainterCode128, Px(42), p, 0, Px(9), Px(50), Px(32));
}

void PaintBack(QPainter &p)
{
    QFont font("DejaVu Sans");
    font.setPixelSize(Px(3.5));
    p.setFont(font);
    p.drawText(QPoint(Px(5), Px(5) + QFontMetrics(font, p.device()).ascent()), "If found, please return to");
    p.drawText(QPoint(Px(5), Px(12) + QFontMetrics(font, p.device()).ascent()), "Vantix Card Office, Lund");
}

void QPainterToBitmap(benchmark::State &state)
{
    for (auto _ : state) {
        QImage front = Bitmap300();
        {
            QPainter p(&front);
            PaintFront(p);
        }
        QImage back = Bitmap300();
        {
            QPainter p(&back);
            PaintBack(p);
        }
        benchmark::DoNotOptimize(back.constBits());
    }
}
BENCHMARK(QPainterToBitmap)->Unit(benchmark::kMillisecond);

void QPainterToPdf(benchmark::State &state)
{
    for (auto _ : state) {
        // Made inside the loop, so each iteration writes and closes its own two-page plain.pdf
        // when the writer and painter are destroyed.
        QPdfWriter writer(Card().dir.filePath("plain.pdf"));
        writer.setResolution(kDpi);
        writer.setPageSize(QPageSize(QSizeF(86, 54), QPageSize::Millimeter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p(&writer);
        PaintFront(p);
        writer.newPage();
        PaintBack(p);
    }
}
BENCHMARK(QPainterToPdf)->Unit(benchmark::kMillisecond);

void QPainterThousandCardsToOnePdf(benchmark::State &state)
{
    for (auto _ : state) {
        QPdfWriter writer(Card().dir.filePath("plain1000.pdf"));
        writer.setResolution(kDpi);
        writer.setPageSize(QPageSize(QSizeF(86, 54), QPageSize::Millimeter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p(&writer);
        for (int i = 0; i < 1000; ++i) {
            if (i > 0)
                writer.newPage();
            PaintFront(p);
            writer.newPage();
            PaintBack(p);
        }
    }
}
BENCHMARK(QPainterThousandCardsToOnePdf)->Unit(benchmark::kSecond)->Iterations(1);

// Kilobytes from /proc/self/status ("VmRSS", "VmHWM").
long StatusKb(const char *field)
{
    // Reads a "<field>:   12345 kB" line from /proc/self/status and returns 12345. It returns -1
    // when the file cannot be opened or the field is missing.
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// A list of many rows to one PDF, fed a row at a time: the time per run
// and the process's peak resident memory (VmHWM) after it.
long PeakResidentKb()
{
    // VmHWM is not reset in ListRowsToPdf, so the value is the process's peak since it started,
    // earlier benchmarks included.
    return StatusKb("VmHWM");
}
void ListRowsToPdf(benchmark::State &state)
{
    Fixture &card = Card();
    const QString layout = card.dir.filePath("members.kvl");
    // An A4 page of 210 x 297 mm, a page-number header and one list box.
    layout::WritePlainLayoutFile(
        layout, {"typcsz\twid210\thei297\t",
                 "typftx\ttop5\tlft20\twid120\thei8\tfnmDejaVu Sans\tfsz4\t"
                 "dat!!special:ft\"Members page \"!kd\"PageNo\"!ft\" of \"!kd\"PageCount\"!\t",
                 "typlob\ttop20\tlft20\twid170\thei250\tfnmDejaVu Sans\tfsp10\tpsz0,25\tron1\tcon1\t"
                 "bcl16777215\tpcl0\tcol0\t"});
    PdfSettings() = SetPropValue("Filename", card.dir.filePath("list.pdf"), QString());
    const int rows = int(state.range(0));
    for (auto _ : state) {
        ListPrintJob job;
        ListPrintSettings settings;
        settings.outputKind = OutputPdfFile;
        settings.rowCount = rows;
        // The column lists are set after start() and before the first row.
        job.start(layout, settings);
        job.PrintListColumnFields = {"Name", "FirstName", "Department", "Amount"};
        job.PrintListColumnWidths = {"160", "160", "200", "120"};
        job.PrintListColumnAligns = {"-1", "-1", "-1", "1"};
        for (int i = 1; i <= rows; ++i) {
            // Each row starts from an empty field table holding only the four values its columns
            // print.
            layout::ClearFieldTable();
            layout::SetFieldValue("Name", QStringLiteral("Berg %1").arg(i));
            layout::SetFieldValue("FirstName", QStringLiteral("Anna"));
            layout::SetFieldValue("Department", QStringLiteral("Research"));
            layout::SetFieldValue("Amount", QString::number(i * 25));
            job.printRow();
        }
        job.end();
    }
    // Counters are set after the loop, from the last run's file and the process peak.
    state.counters["rows"] = rows;
    state.counters["peak_rss_mb"] = PeakResidentKb() / 1024.0;
    state.counters["pdf_kb"] = QFileInfo(card.dir.filePath("list.pdf")).size() / 1024.0;
}
BENCHMARK(ListRowsToPdf)->Arg(1000)->Arg(10000)->Unit(benchmark::kSecond)->Iterations(1);

// The print-all run: N cards ready for production, one per person, each
// person with a photo (600 x 800) and a signature (500 x 150) of its own,
// printed through the print button "Kort" on the PDF printer (or the
// printer VANTIX_BENCH_PRINTER names) by the
// function both print-all commands run (exchange::PrintCards), the cards'
// write-back and print events included. The database is made once per N
// (VANTIX_BENCH_RUN_FOLDER, else the temporary folder, holds it) and copied
// for every run, so that every run, of this program or another, starts from
// the same cards. Counters: the run's time a card, the peak memory above
// the run's start (VmHWM set back to VmRSS before it) and the document's size.
QImage RunPicture(QSize size, int person)
{
    QImage image(size, QImage::Format_RGB32);
    // The seed depends only on the person, so each person's picture is the same in every database
    // made.
    quint32 seed = quint32(person) * 2654435761u + 7;
    QPainter painter(&image);
    QLinearGradient shade(0, 0, size.width(), size.height());
    shade.setColorAt(0, QColor::fromHsv(person * 37 % 360, 90, 235));
    shade.setColorAt(1, QColor::fromHsv((person * 37 + 140) % 360, 150, 120));
    painter.fillRect(image.rect(), shade);
    // Some grain, as a photo has, so that it compresses as one does.
    for (int y = 0; y < size.height(); y += 2)
        for (int x = 0; x < size.width(); x += 2) {
            seed = seed * 1664525u + 1013904223u;
            // seed >> 28 is 0 to 15, so the grain is -8 to 7, added to every second pixel of every
            // second row and clamped to 0..255.
            const int grain = int(seed >> 28) - 8;
            const QColor c = image.pixelColor(x, y);
            image.setPixelColor(x, y, QColor(qBound(0, c.red() + grain, 255), qBound(0, c.green() + grain, 255),
                                             qBound(0, c.blue() + grain, 255)));
        }
    painter.setPen(Qt::black);
    QFont font("DejaVu Sans");
    font.setPixelSize(size.height() / 6);
    painter.setFont(font);
    // The person's number, drawn in the centre, makes each picture distinct.
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(person));
    return image;
}

QByteArray RunJpeg(const QImage &image)
{
    QBuffer buffer;
    // Encoded at the quality the database stores, so the pictures match what the program itself
    // saves.
    layout::EncodeBitmapAsJpeg(image, database::kStoredJpegQuality, buffer);
    return buffer.data();
}

// The made database of n cards; "" after a message when it cannot be made.
QString RunDatabase(int cards)
{
    // A reused folder keeps made databases between runs of this program.
    const QString folder = qEnvironmentVariable("VANTIX_BENCH_RUN_FOLDER", QDir::tempPath());
    const QString file = QDir(folder).filePath(QStringLiteral("vantix-bench-run-%1.sqlite").arg(cards));
    // An existing database of this size is taken as it is.
    if (QFileInfo::exists(file))
        return file;
    // The database is built under a .new name and renamed only when complete, so a run that stops
    // partway never leaves a file that a later run would take as made.
    const QString making = QDir(folder).filePath(QStringLiteral("vantix-bench-run-%1.new.sqlite").arg(cards));
    QFile::remove(making);
    // An empty file is created first, and the card database is then opened on it.
    QFile empty(making);
    if (!empty.open(QIODevice::WriteOnly))
        return {};
    empty.close();
    {
        database::CardDatabase db;
        db.databaseName = making;
        if (!db.OpenCardDatabase(false)) {
            std::fprintf(stderr, "the database %s could not be made\n", qPrintable(making));
            return {};
        }
        database::DbConnection &c = *db.connection();
        // All rows and pictures go in one transaction, committed once at the end.
        database::TransactionScope tx(c);
        QSqlQuery insert(c.database());
        // Status 2 and layout 'Kort' for every card, the layout name matching the Kort.kvb written
        // in PrintAllRun.
        insert.prepare("INSERT INTO \"Data\" (\"PersonID\", \"ClientName\", \"CardNumber\", \"Status\", "
                       "\"Layout\", \"Field1\", \"Field2\") VALUES (?, ?, ?, 2, 'Kort', ?, ?)");
        for (int person = 1; person <= cards; ++person) {
            insert.addBindValue(person);
            insert.addBindValue(QStringLiteral("Person %1").arg(person));
            // Seven digits, zero-padded: person 42 gets card number "0000042".
            insert.addBindValue(QStringLiteral("%1").arg(person, 7, 10, QLatin1Char('0')));
            insert.addBindValue(QStringLiteral("Berg %1").arg(person));
            insert.addBindValue(QStringLiteral("Research"));
            if (!insert.exec()) {
                std::fprintf(stderr, "%s\n", qPrintable(insert.lastError().text()));
                return {};
            }
            if (!database::WritePersonImages(c, person, RunJpeg(RunPicture(QSize(600, 800), person)),
                                             RunJpeg(RunPicture(QSize(500, 150), person + 100000)), {}, {})) {
                std::fprintf(stderr, "the pictures of person %d could not be written\n", person);
                return {};
            }
        }
        if (!tx.commit())
            return {};
    }
    return QFile::rename(making, file) ? file : QString();
}

void PrintAllRun(benchmark::State &state)
{
    const int cards = int(state.range(0));
    const QString made = RunDatabase(cards);
    if (made.isEmpty()) {
        state.SkipWithError("no database");
        return;
    }
    Fixture &card = Card();
    const QString text = "\tfnmDejaVu Sans\tfsz3,5\t";
    // The layout "Kort" named by the cards, written where LayoutDirectory() points below.
    layout::WritePlainLayoutFile(card.dir.filePath("Kort.kvb"),
                                 {"typcsz\twid86\thei54\t", "typpho\ttop5\tlft3\twid25\thei32\tknd\t",
                                  "typpho\ttop40\tlft3\twid25\thei8\tknd41\t",
                                  "typftx\ttop3\tlft32\twid50\thei5\tdatIDENTITY CARD" + text,
                                  "typdtx\ttop10\tlft32\twid50\thei5\tdatClientName[DB]" + text,
                                  "typdtx\ttop16\tlft32\twid50\thei5\tdatField1[DB]" + text,
                                  "typdtx\ttop22\tlft32\twid50\thei5\tdatField2[DB]" + text,
                                  "typbam\ttop42\tlft32\twid50\thei9\tbtpCode128\tdatCardNumber[DB]\t"});
    LayoutDirectory() = card.dir.path();
    // Starts from an empty button list set, so the single button "Kort" is button 0.
    PrintButtonLists() = PrintButtonListSet();
    // The button's printer: VANTIX_BENCH_PRINTER, else "PDF" (the program's
    // PDF printer, or the queue of that name when there is one).
    const QString printer = qEnvironmentVariable("VANTIX_BENCH_PRINTER", QStringLiteral("PDF"));
    PrintButtonLists().PrintButtonNames = "Kort\t";
    PrintButtonLists().PrintButtonPrinters = printer + "\t";
    PrintButtonLists().PrintButtonChangeStatus = "1\t";
    CardPrintSettings().checkIfReady = false;
    SelectPrinterByName(printer);
    // Delegates every card to RunCardPrintJob with nothing added, so only the print job itself is
    // timed.
    exchange::SetCardRecordPrinter([](int mode, int button, database::RowBuffer &record, int copyMode,
                                      const QImage &signature, const QImage &photo) {
        return RunCardPrintJob(mode, button, record, copyMode, signature, photo);
    });
    // What the main window's raiser makes of the pictures for the export.
    exchange::SetCardEventRaiser([](int, const database::RowBuffer &, bool, const QImage *signature,
                                    const QImage *photo) {
        const layout::Graphic sign = signature ? layout::Graphic::FromBitmap(*signature) : layout::Graphic();
        const layout::Graphic foto = photo ? layout::Graphic::FromJpeg(*photo) : layout::Graphic();
        benchmark::DoNotOptimize(sign.isEmpty() || foto.isEmpty());
        return true;
    });
    const QString working = card.dir.filePath("run.sqlite");
    const QString pdf = card.dir.filePath("run.pdf");
    for (auto _ : state) {
        // Setup is outside the timing. The run works on a fresh copy of the made database, so
        // every run starts from the same cards.
        state.PauseTiming();
        QFile::remove(working);
        QFile::remove(pdf);
        QFile::copy(made, working);
        database::CardDatabase db;
        db.databaseName = working;
        if (!db.OpenCardDatabase(false)) {
            state.SkipWithError("the database could not be opened");
            return;
        }
        QList<qint64> ids;
        QSqlQuery q(db.connection()->database());
        q.exec("SELECT \"CardID\" FROM \"Data\" ORDER BY \"CardID\"");
        while (q.next())
            ids << q.value(0).toLongLong();
        PdfSettings() = SetPropValue("Filename", pdf, QString());
        // malloc_trim returns freed heap memory to the system. Writing "5" to clear_refs sets
        // VmHWM back to VmRSS, so the peak below counts only this run.
        malloc_trim(0);
        QFile refs("/proc/self/clear_refs");
        const bool peakReset = refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
        refs.close();
        const long startKb = StatusKb("VmRSS");
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        const exchange::PrintAllResult result = exchange::PrintCards(*db.connection(), ids, 0);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.PauseTiming();
        // The counters are still set when not every card printed; the skip only marks the run.
        if (result.printed.size() != cards)
            state.SkipWithError("not every card was printed");
        state.counters["ms_per_card"] = seconds * 1000 / cards;
        // -1 when VmHWM could not be reset, because the peak would then include earlier work.
        state.counters["peak_above_start_mb"] = peakReset ? (StatusKb("VmHWM") - startKb) / 1024.0 : -1;
        state.counters["pdf_mb"] = QFileInfo(pdf).size() / 1048576.0;
        state.ResumeTiming();
    }
    state.counters["cards"] = cards;
    // Clears the hooks and global print settings so later benchmarks start from defaults.
    exchange::SetCardRecordPrinter({});
    exchange::SetCardEventRaiser({});
    PrintButtonLists() = PrintButtonListSet();
    LayoutDirectory().clear();
}
BENCHMARK(PrintAllRun)->Arg(200)->Arg(1000)->Arg(3000)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // As the program sets it at its start.
    vantix::platform::KeepFreedMemoryForReuse();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Fixture, fonts and painters need the QApplication, so it exists before any benchmark runs.
    QApplication app(argc, argv);
    vantix::ScriptedMessages quiet; // nothing may block a timing run
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
