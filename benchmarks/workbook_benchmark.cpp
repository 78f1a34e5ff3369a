// One workbook of ROWS rows (a card list's columns: name, card number,
// group, two dates and a note) written through the report's table writer,
// in a folder of the temporary folder: its time (wall and processor) and
// how far it raised the process's peak memory. Where the writer checks its
// sheet before the rename, also the check alone on the written file (the
// least of five times) and, for comparison, a full read-back of the
// workbook by the data import's reader counting its rows. Prints a line:
//   write_ms=… cpu_ms=… peak_kb=… [check_ms=… readback_ms=… readback_rows=…]
// The program uses only calls an older build also has (the check's and
// the read-back's parts left out with BENCH_WORKBOOK_WITHOUT_CHECK), so
// that workbook_bounds.sh builds this same file against another build.
//   bench_workbook ROWS
#include "exchange/reports/table_export.h"
#include "tests/common/resource_use.h"

#ifndef BENCH_WORKBOOK_WITHOUT_CHECK
#include "exchange/import_sources/import_source.h"
#include "exchange/reports/workbook_sheet_check.h"
#include <QSqlQuery>
#endif

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("rapport.xlsx"));
    const QStringList labels = {QStringLiteral("Namn"),         QStringLiteral("Kortnummer"),
                                QStringLiteral("Grupp"),        QStringLiteral("Giltigt från"),
                                QStringLiteral("Giltigt till"), QStringLiteral("Anteckning")};
    const QList<int> widths = {140, 80, 70, 80, 80, 200};

    vantix::test::PeakFromHere peak;
    const qint64 cpuBefore = vantix::test::ProcessCpuMs();
    QElapsedTimer clock;
    clock.start();
    {
        vantix::exchange::TableFileWriter writer;
        bool ok = writer.open(path, labels, widths);
        for (int row = 0; ok && row < rows; ++row)
            ok = writer.addRow(
                {QStringLiteral("Person %1 Svensson").arg(row), QString::number(4000000 + row),
                 QStringLiteral("Avdelning %1").arg(row % 40), QStringLiteral("2024-01-01"),
                 QStringLiteral("2026-12-31"),
                 row % 3 ? QString() : QStringLiteral("Utfärdat på nytt, förlorat kort nr %1").arg(row)});
        if (!ok || !writer.finish()) {
            std::fprintf(stderr, "not written: %s\n", qPrintable(writer.error()));
            return 1;
        }
    }
    const qint64 writeNs = clock.nsecsElapsed();
    const qint64 cpuMs = vantix::test::ProcessCpuMs() - cpuBefore;
    std::printf("write_ms=%.1f cpu_ms=%lld peak_kb=%lld", writeNs / 1e6, static_cast<long long>(cpuMs),
                static_cast<long long>(peak.growthKb()));

#ifndef BENCH_WORKBOOK_WITHOUT_CHECK
    // What the writer counted: the labels, then every row with its cells.
    vantix::exchange::SheetShape shape{1, 1, labels.size()};
    for (int row = 0; row < rows; ++row)
        shape = {shape.rows + 1, row + 2, shape.cells + (row % 3 ? 5 : 6)};
    // The check alone, the least of a few times: it is short enough for
    // a loaded machine to double it.
    bool whole = true;
    qint64 checkNs = -1;
    for (int time = 0; time < 5; ++time) {
        clock.restart();
        whole = vantix::exchange::WorkbookSheetIsWhole(path, shape) && whole;
        checkNs = checkNs < 0 ? clock.nsecsElapsed() : std::min(checkNs, clock.nsecsElapsed());
    }

    clock.restart();
    long long readRows = -1;
    vantix::exchange::SourceError error;
    if (auto source = vantix::exchange::ImportSource::Connect(
            path, {}, {}, QStringLiteral("FieldNamesIncluded=1"), &error)) {
        if (source->openQuery(QStringLiteral("SELECT COUNT(*) FROM [Data]"), &error) &&
            source->query()->next())
            readRows = source->query()->value(0).toLongLong();
    }
    const qint64 readNs = clock.nsecsElapsed();
    std::printf(" check_ms=%.1f readback_ms=%.1f readback_rows=%lld", checkNs / 1e6, readNs / 1e6, readRows);
    if (!whole || readRows != rows) {
        std::printf("\n");
        std::fprintf(stderr, "the workbook read back differs: whole %d, rows %lld: %s\n", int(whole),
                     readRows, qPrintable(error.text));
        return 1;
    }
#endif
    std::printf("\n");
    return 0;
}
