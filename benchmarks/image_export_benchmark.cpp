// "Exportera bilder" of every card, two ways:
// - onto a disk that fills halfway: 10,000 cards with photos are exported
//   once onto a small tmpfs, the photos are changed, and the export runs
//   again, as the command runs it (stopping at the first record whose files
//   cannot be whole), with room left for about half of them. Prints the
//   count the export reports, the files written whole, the earlier export's
//   files left unchanged, and the files that are neither (empty or cut: the
//   bound is 0), besides the time of the run. Needs root (a tmpfs in a mount
//   namespace of its own).
// - onto an ordinary disk folder ("disk FOLDER"): the time of one export of
//   every card into a new folder under FOLDER, which must not be a tmpfs;
//   run it in turns with another build of the program to compare the pace.
// Run by hand: build/benchmarks/bench_image_export [records]
//              build/benchmarks/bench_image_export disk FOLDER [records]

#include "benchmarks/card_generator.h"
#include "database/card_database.h"
#include "database/connection/db_connection.h"
#include "database/connection/transaction_scope.h"
#include "database/images/image_export.h"
#include "foundation/messages/message_sink.h"
#include "tests/common/full_folder.h"
#include "tests/common/temp_dir.h"
#include "tests/database/test_databases.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <vector>

#include <sys/vfs.h>

using namespace vantix;

namespace {

struct Card
{
    QSqlRecord record;
    qint64 person = 0;
};

std::vector<Card> cardsOf(database::DbConnection &c)
{
    std::vector<Card> cards;
    QSqlQuery q(c.database());
    q.exec(QStringLiteral("SELECT * FROM \"Data\" ORDER BY \"CardID\""));
    while (q.next())
        cards.push_back({q.record(), q.value(QStringLiteral("PersonID")).toLongLong()});
    return cards;
}

std::map<qint64, QByteArray> photosOf(database::DbConnection &c)
{
    std::map<qint64, QByteArray> photos;
    QSqlQuery q(c.database());
    q.exec(QStringLiteral("SELECT \"PersonID\", \"Photo\" FROM \"Images\""));
    while (q.next())
        photos[q.value(0).toLongLong()] = q.value(1).toByteArray();
    return photos;
}

// The command's loop: records until the first whose files cannot be whole.
int exportAll(const std::vector<Card> &cards, database::DbConnection &c, QString &failure)
{
    database::ImageExportRun run(c, 0);
    for (std::size_t i = 0; i < cards.size(); ++i)
        if (!run.add(cards[i].person, cards[i].record))
            break;
    run.finish();
    failure = run.failure();
    return run.exported();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// One export of every card into a new folder under parent, timed.
int exportOntoDisk(const std::vector<Card> &cards, database::DbConnection &c, const QString &parent)
{
    struct statfs disk = {};
    if (::statfs(QFile::encodeName(parent).constData(), &disk) != 0 || disk.f_type == 0x01021994 /* tmpfs */) {
        std::printf("%s is no disk folder\n", qPrintable(parent));
        return 1;
    }
    QTemporaryDir folder(QDir(parent).filePath(QStringLiteral("export-XXXXXX")));
    if (!folder.isValid())
        return 1;
    database::ImageExport.exportImageDirectory = folder.path() + QLatin1Char('/');
    QString failure;
    QElapsedTimer clock;
    clock.start();
    const int told = exportAll(cards, c, failure);
    const qint64 ms = clock.elapsed();
    std::printf("disk export of %d records: %d exported in %lld ms%s%s\n", int(cards.size()), told, ms,
                failure.isEmpty() ? "" : ", failure: ", qPrintable(failure));
    return told == int(cards.size()) ? 0 : 1;
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bool onDisk = argc > 2 && QByteArray(argv[1]) == "disk";
    const int records = onDisk ? (argc > 3 ? std::atoi(argv[3]) : 10000) : (argc > 1 ? std::atoi(argv[1]) : 10000);
    ScriptedMessages messages;
    test::TestDatabase db(test::Engine::Sqlite);
    database::CardDatabase card;
    card.databaseName = db.setting;
    if (!card.OpenCardDatabase(false)) {
        std::printf("the database could not be opened\n");
        return 1;
    }
    database::DbConnection &c = *card.connection();
    bench::CardSetOptions options;
    options.persons = records;
    options.cards = records;
    options.fullPhotos = true;
    QString error;
    if (!bench::GenerateCards(c, options, &error)) {
        std::printf("no cards: %s\n", qPrintable(error));
        return 1;
    }
    database::ImageExport.photoExportNameFormat = QStringLiteral("{CardID}");
    database::ImageExport.signatureExportNameFormat.clear();
    if (onDisk)
        return exportOntoDisk(cardsOf(c), c, QString::fromLocal8Bit(argv[2]));
    test::TempDir dir;
    const QString folder = dir.filePath(QStringLiteral("export"));
    test::FullFolder disk(folder, "1g");
    if (!disk.problem().isEmpty()) {
        std::printf("skipped: %s\n", qPrintable(disk.problem()));
        return 0;
    }
    database::ImageExport.exportImageDirectory = folder + QLatin1Char('/');
    database::ImageExport.photoExportNameFormat = QStringLiteral("{CardID}");
    database::ImageExport.signatureExportNameFormat.clear();
    const std::vector<Card> cards = cardsOf(c);

    // The earlier export, with room for all.
    disk.leaveRoom(qint64(900) * 1024 * 1024);
    QString failure;
    const int first = exportAll(cards, c, failure);
    std::map<QString, QByteArray> earlier;
    for (const Card &one : cards) {
        const QString name = one.record.value(QStringLiteral("CardID")).toString() + QStringLiteral(".jpg");
        earlier[name] = readFile(QDir(folder).filePath(name));
    }

    // Every photo changed (a trailer after the picture), then room for half.
    {
        database::TransactionScope tx(c);
        QSqlQuery update(c.database());
        update.prepare(QStringLiteral("UPDATE \"Images\" SET \"Photo\" = ? WHERE \"PersonID\" = ?"));
        for (const auto &[person, photo] : photosOf(c)) {
            update.addBindValue(photo + QByteArray(2048, char(person % 251)));
            update.addBindValue(person);
            update.exec();
        }
        tx.commit();
    }
    const std::map<qint64, QByteArray> now = photosOf(c);
    qint64 total = 0;
    for (const Card &one : cards)
        total += now.at(one.person).size();
    disk.leaveRoom(total / 2);

    failure.clear();
    QElapsedTimer clock;
    clock.start();
    const int told = exportAll(cards, c, failure);
    const qint64 ms = clock.elapsed();

    int whole = 0, unchanged = 0, broken = 0;
    for (const Card &one : cards) {
        const QString name = one.record.value(QStringLiteral("CardID")).toString() + QStringLiteral(".jpg");
        const QByteArray bytes = readFile(QDir(folder).filePath(name));
        if (bytes == now.at(one.person))
            ++whole;
        else if (bytes == earlier[name])
            ++unchanged;
        else
            ++broken;
    }
    const int leftOver =
        int(QDir(folder).entryList(QDir::Files | QDir::Hidden).size()) - int(cards.size()) - 1; // the filler
    std::printf("records %d, first export %d\n", int(cards.size()), first);
    std::printf("second export onto room for %lld of %lld bytes: %lld ms\n", total / 2, total, ms);
    std::printf("count told %d, files whole %d, earlier files unchanged %d, empty or cut %d, other files %d\n",
                told, whole, unchanged, broken, leftOver);
    std::printf("failure: %s\n", qPrintable(failure));
    std::printf("bound %s\n", broken == 0 && leftOver == 0 && told == whole ? "held" : "NOT held");
    return 0;
}
