// The load of one import source, for /usr/bin/time -v: connects a file as
// the import wizard does (the file is read into the private
// store) and prints each table with its rows and columns. One source per
// run, so that the peak memory is that of one load.
//
//   bench_import_source <file> [options]
// options is the wizard's property string, TAB between items, e.g.
// "FieldNamesIncluded=1<TAB>Delimiter=Tab" (the default).
#include "exchange/import_sources/import_source.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_import_source <file> [options]\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QString options =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("FieldNamesIncluded=1\tDelimiter=Tab");
    QElapsedTimer clock;
    clock.start();
    vantix::exchange::SourceError error;
    auto source = vantix::exchange::ImportSource::Connect(path, {}, {}, options, &error);
    const qint64 loaded = clock.elapsed();
    if (!source) {
        std::printf("refused after %lld ms: %s\n", static_cast<long long>(loaded), qPrintable(error.text));
        return 1;
    }
    for (const QString &table : source->tableNames()) {
        QSqlQuery *q = nullptr;
        long long rows = -1;
        int columns = -1;
        if (source->openQuery(QStringLiteral("SELECT * FROM [%1] LIMIT 1").arg(table), &error) &&
            (q = source->query()))
            columns = q->record().count();
        if (source->openQuery(QStringLiteral("SELECT COUNT(*) FROM [%1]").arg(table), &error) &&
            (q = source->query()) && q->next())
            rows = q->value(0).toLongLong();
        std::printf("%s: %lld rows, %d columns\n", qPrintable(table), rows, columns);
    }
    std::printf("loaded in %lld ms\n", static_cast<long long>(loaded));
    return 0;
}
