// "Skriv ut" of the current card through the demo's print button on the
// program's PDF printer, its person with a 600 x 800 photo: the time of
// each print from the click to the buttons back (the card drawn, its file
// written, its print date recorded and its event logged), after one print
// that is not counted. Prints one line per print and then
// "median_ms=<median>", which benchmarks/single_print_bounds.sh reads.
// Uses only what the print commands have long offered, so that the same
// source builds against an earlier tree.
// Run by hand: build/benchmarks/bench_single_print [prints]
#include "app/main_window/main_window.h"
#include "app/main_window/main_window_ui.h"
#include "database/card_database.h"
#include "database/connection/data_source.h"
#include "database/connection/db_connection.h"
#include "database/images/person_images.h"
#include "demo/demo_project.h"
#include "foundation/messages/message_sink.h"
#include "foundation/system/app_folders.h"
#include "printing/printers/pdf_output.h"
#include "tests/common/temp_dir.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSqlQuery>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace vantix;

namespace {

// A photo of a camera's size with some grain, so that its JPEG is about as
// large as a real one.
QImage Photo(int person)
{
    QImage image(600, 800, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient shade(0, 0, 600, 800);
    shade.setColorAt(0, QColor::fromHsv(person * 37 % 360, 90, 235));
    shade.setColorAt(1, QColor::fromHsv((person * 37 + 140) % 360, 150, 120));
    painter.fillRect(image.rect(), shade);
    painter.end();
    quint32 seed = quint32(person) * 2654435761u + 7;
    for (int y = 0; y < 800; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < 600; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = int((seed >> 24) % 33) - 16;
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + grain, 255), qBound(0, qGreen(c) + grain, 255),
                           qBound(0, qBlue(c) + grain, 255));
        }
    }
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int prints = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    ScriptedMessages messages;
    test::TempDir dir;
    qputenv(kProgramFolderEnv, dir.path().toLocal8Bit());
    QString error;
    if (!demo::CreateDemoProgramFolder(dir.path(), &error)) {
        std::fprintf(stderr, "demo: %s\n", qPrintable(error));
        return 1;
    }
    {
        // Every person of the demo with a photo of a camera's size.
        auto db = database::DbConnection::Open(
            database::BuildConnectionSpec(dir.filePath(QStringLiteral("Project/Demo/db.sqlite")), {}, {}), &error);
        if (!db) {
            std::fprintf(stderr, "the demo's database: %s\n", qPrintable(error));
            return 1;
        }
        for (int person = 1; person <= demo::kDemoPersons; ++person) {
            const QImage photo = Photo(person);
            if (!database::SavePersonImages(*db, person, &photo, nullptr)) {
                std::fprintf(stderr, "the photo of person %d could not be saved\n", person);
                return 1;
            }
        }
    }
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    printing::SetPdfFileChooser(
        [&out](const QString &proposed, const QString &) { return QDir(out).filePath(proposed); });
    auto window = std::make_unique<app::MainWindow>();
    if (!window->start()) {
        std::fprintf(stderr, "the window did not start: %s\n", qPrintable(messages.lastText()));
        return 1;
    }
    window->settings().project.common.CheckIfReady = false;
    const QString card = window->GetSelectedCardDataSet().value(QStringLiteral("CardID")).toString();
    if (card.isEmpty()) {
        std::fprintf(stderr, "no card\n");
        return 1;
    }
    std::vector<qint64> times;
    for (int i = 0; i <= prints; ++i) {
        const std::size_t before = messages.shown().size();
        QElapsedTimer clock;
        clock.start();
        window->ui.btPrint->click();
        const qint64 ns = clock.nsecsElapsed();
        const QStringList files = QDir(out).entryList({QStringLiteral("*.pdf")}, QDir::Files);
        if (files.size() != 1) {
            std::fprintf(stderr, "print %d wrote %lld files: %s\n", i, qlonglong(files.size()),
                         messages.shown().size() > before ? qPrintable(messages.lastText()) : "");
            return 1;
        }
        for (const QString &file : files)
            QFile::remove(QDir(out).filePath(file));
        if (i == 0)
            continue; // the first print loads what later ones find loaded
        times.push_back(ns);
        std::printf("print %d: %.2f ms\n", i, double(ns) / 1e6);
    }
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    const double median = n % 2 ? double(times[n / 2]) : (double(times[n / 2 - 1]) + double(times[n / 2])) / 2;
    std::printf("card %s, %d prints\nmedian_ms=%.3f\n", qPrintable(card), prints, median / 1e6);
    window.reset();
    return 0;
}
