/*
 * Builds the list of named file writers that the benchmarks run, one per kind of file the program
 * writes: settings, language and customer files, enciphered text, archives and an extracted
 * member, chip layouts and a grid dump, exported and saved pictures, layouts, report files, a
 * download and an update file moved into place. ReplacingWriters first prepares the shared inputs
 * in the scratch folder (a member file and an archive holding it, a served document, a generated
 * picture, an update file), and the lambdas capture them by value. Each callback takes a target
 * folder, writes its one file there and returns success, filling problem on failure. The scratch
 * folder must outlive the returned writers; the local server is kept alive by the download entry's
 * shared pointer.
 */
#include "benchmarks/replacing_writers.h"

#include "devices/chip_layout/mifare_layout.h"
#include "devices/chip_operations/chip_grid.h"
#include "editor/images/image_export.h"
#include "exchange/reports/report_definition.h"
#include "exchange/reports/table_export.h"
#include "exchange/update/http_transfer.h"
#include "exchange/update/update_install.h"
#include "foundation/crypto/cipher_keys.h"
#include "foundation/crypto/enciphered_file.h"
#include "foundation/crypto/safe_archive.h"
#include "foundation/language/language.h"
#include "foundation/system/client_info.h"
#include "foundation/system/ini_file.h"
#include "layout/files/packed_layout_file.h"
#include "layout/files/plain_layout_file.h"
#include "layout/images/graphic.h"
#include "layout/images/image_save.h"
#include "tests/exchange/local_http_server.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <memory>

#include <unistd.h>

namespace vantix::bench {

namespace {

// A picture whose JPEG takes some tens of KB.
QImage photo()
{
    // Each channel mixes x and y differently, so neighbouring pixels differ and the JPEG cannot
    // shrink the way a flat fill would.
    QImage image(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7 + y) % 256, (y * 5 + x * x) % 256, (x ^ y) % 256));
    return image;
}

// Encodes into memory only; the writer's result is not checked, so a failed encoding yields an
// empty array.
QByteArray jpegOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.write(image);
    return bytes;
}

// One size header line and 200 text elements, 201 lines in all, each element with its own left
// offset and text.
QStringList layoutLines()
{
    QStringList lines = {QStringLiteral("typcsz\tver4.20\twid85,50\thei54,00\t")};
    for (int i = 0; i < 200; ++i)
        lines << QStringLiteral("typftx\tlft%1\ttop20\twid20\thei5\tdatRad %1 med en text\t").arg(i);
    return lines;
}

// True only when the whole array was written and flushed; a short write counts as failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// Two columns, widths 80 and 60, and 3000 rows; the loop stops at the first failed row, and
// problem is set from the writer only when something failed, so a success leaves it as the caller
// passed it.
bool writeTable(const QString &path, QString &problem)
{
    exchange::TableFileWriter writer;
    bool ok = writer.open(path, {QStringLiteral("Namn"), QStringLiteral("Kortnr")}, {80, 60});
    for (int row = 0; ok && row < 3000; ++row)
        ok = writer.addRow({QStringLiteral("Person nummer %1").arg(row), QString::number(100000 + row)});
    ok = ok && writer.finish();
    if (!ok)
        problem = writer.error();
    return ok;
}

} // namespace

std::vector<ReplacingWriter> ReplacingWriters(const QString &scratch)
{
    const QDir roomy(scratch);
    // A member for the archives, and an archive holding it to extract from.
    const QByteArray member = QByteArray(20000, 'm') + "slut";
    writeFile(roomy.filePath(QStringLiteral("medlem.txt")), member);
    const QString memberList = QStringLiteral("medlem.txt\t\t\t\t\t") + scratch + QLatin1Char('/');
    const QString archive = roomy.filePath(QStringLiteral("paket.kvx"));
    const QString archiveKey = CipherKeys().ChipLayoutArchiveKey;
    // The result is not checked here; if the archive was not made, the extraction writer fails
    // when it runs.
    CreateSafeArchive(memberList, archive, archiveKey, QStringLiteral("Paket"), QString());
    // A document served here for the download.
    auto server = std::make_shared<test::LocalHttpServer>();
    server->putFile("/hamtad.bin", QByteArray(50000, 'h'));

    const QImage picture = photo();
    std::vector<ReplacingWriter> writers;
    // toldCause defaults to true; only the chip grid dump below passes false, and its callback
    // never sets problem.
    const auto add = [&](const char *name, const char *fileName,
                         std::function<bool(const QString &, QString &)> write, bool toldCause = true) {
        writers.push_back({QString::fromUtf8(name), QString::fromUtf8(fileName), toldCause, std::move(write)});
    };
    add("settings (INI file)", "settings.ini", [](const QString &folder, QString &problem) {
        // The problem text is read after the write whatever its result, so a success passes on
        // whatever LastIniWriteProblem holds then.
        const bool ok = IniFile(QDir(folder).filePath(QStringLiteral("settings.ini")))
                            .writeString(QStringLiteral("Database"), QStringLiteral("Name"), QStringLiteral("ny.sqlite"));
        problem = LastIniWriteProblem();
        return ok;
    });
    // 500 key=value lines with non-ASCII text, written through WriteAnsiLines.
    add("language file", "Svenska.txt", [](const QString &folder, QString &problem) {
        QStringList lines;
        for (int i = 0; i < 500; ++i)
            lines << QStringLiteral("Text %1=Översättning %1").arg(i);
        return WriteAnsiLines(QDir(folder).filePath(QStringLiteral("Svenska.txt")), lines, &problem);
    });
    add("customer file", "kund.clt", [](const QString &folder, QString &problem) {
        TClientInfo customer;
        customer.Number = QStringLiteral("1234");
        customer.Company = QStringLiteral("Företaget AB");
        return SaveClientInfo(QDir(folder).filePath(QStringLiteral("kund.clt")), customer, &problem);
    });
    add("enciphered text (users, rights)", "users.dat", [](const QString &folder, QString &problem) {
        return SaveEncryptedText(CipherKeys().UserFileKey, CipherKeys().UserFileIV,
                                 QDir(folder).filePath(QStringLiteral("users.dat")), QString(3000, QLatin1Char('u')),
                                 &problem);
    });
    // Reuses the member list and key of the archive made above, so each run writes an archive of
    // the same member into the target folder.
    add("protected archive", "arkiv.kvx", [memberList, archiveKey](const QString &folder, QString &problem) {
        const bool ok = CreateSafeArchive(memberList, QDir(folder).filePath(QStringLiteral("arkiv.kvx")), archiveKey,
                                          QStringLiteral("Arkiv"), QString());
        problem = SafeArchiveFileProblem();
        return ok;
    });
    add("archive member extracted", "medlem.txt", [archive, archiveKey](const QString &folder, QString &problem) {
        // Needs at least one entry in the archive made earlier, extracts entry 0 into the folder,
        // reads the problem text and then closes the archive whether or not the steps succeeded.
        bool ok = OpenSafeArchive(archive, archiveKey, false) > 0;
        QString into = folder;
        ok = ok && ExtractSafeEntry(0, into, false) >= 0;
        problem = SafeArchiveFileProblem();
        CloseSafeArchive();
        return ok;
    });
    add("chip layout (.xml)", "chip.xml", [](const QString &folder, QString &problem) {
        // Each chip layout writer opens an empty layout, saves it, takes the error text and closes
        // it; the two differ only in the file name's extension.
        devices::OpenMifareLayout({}, {});
        const bool ok = devices::SaveMifareLayout(QDir(folder).filePath(QStringLiteral("chip.xml")));
        problem = devices::MifareLayoutError();
        devices::CloseMifareLayout();
        return ok;
    });
    add("chip layout (.kvx)", "chip.kvx", [](const QString &folder, QString &problem) {
        devices::OpenMifareLayout({}, {});
        const bool ok = devices::SaveMifareLayout(QDir(folder).filePath(QStringLiteral("chip.kvx")));
        problem = devices::MifareLayoutError();
        devices::CloseMifareLayout();
        return ok;
    });
    // The problem text is ignored here, which is why this entry passes false for toldCause.
    add(
        "chip grid dump", "dump.txt",
        [](const QString &folder, QString &) {
            return devices::DumpChipGridToFile(devices::ChipGrid(), QDir(folder).filePath(QStringLiteral("dump.txt")));
        },
        false);
    // Any result other than Written, whatever the export reports, counts as failure.
    add("layout editor: fixed image export", "logo.jpg", [picture](const QString &folder, QString &problem) {
        return editor::ExportFixedImageFile(jpegOf(picture), {}, QDir(folder).filePath(QStringLiteral("logo.jpg")),
                                            &problem) == editor::ExportResult::Written;
    });
    add("layout editor: background export", "bakgrund.jpg", [picture](const QString &folder, QString &problem) {
        return editor::ExportBackgroundPicture(picture, QDir(folder).filePath(QStringLiteral("bakgrund.jpg")),
                                               &problem) == editor::ExportResult::Written;
    });
    // Both picture saves use the same picture and quality 90; only the extension of the file name
    // differs.
    add("picture save (.jpg)", "foto.jpg", [picture](const QString &folder, QString &problem) {
        return layout::SaveGraphicToFile(layout::Graphic::FromBitmap(picture),
                                         QDir(folder).filePath(QStringLiteral("foto.jpg")), 90, &problem);
    });
    add("picture save (.bmp)", "foto.bmp", [picture](const QString &folder, QString &problem) {
        return layout::SaveGraphicToFile(layout::Graphic::FromBitmap(picture),
                                         QDir(folder).filePath(QStringLiteral("foto.bmp")), 90, &problem);
    });
    add("plain layout (.kva)", "kort.kva", [](const QString &folder, QString &problem) {
        return layout::WritePlainLayoutFile(QDir(folder).filePath(QStringLiteral("kort.kva")), layoutLines(),
                                            &problem);
    });
    // Both layout writers take the same 201 lines from layoutLines.
    add("packed layout (.kvb)", "kort.kvb", [](const QString &folder, QString &problem) {
        return layout::PackLayoutFile(QDir(folder).filePath(QStringLiteral("kort.kvb")), layoutLines(), {},
                                      &problem);
    });
    add("report definition (.rep)", "Rapport.rep", [](const QString &folder, QString &problem) {
        exchange::ReportDefinition definition;
        definition.fields = {QStringLiteral("Namn"), QStringLiteral("Kortnr")};
        return exchange::WriteReportDefinition(QDir(folder).filePath(QStringLiteral("Rapport.rep")), definition,
                                               &problem);
    });
    // The text and workbook entries share writeTable and differ only in the file name.
    add("report text file", "rapport.txt", [](const QString &folder, QString &problem) {
        return writeTable(QDir(folder).filePath(QStringLiteral("rapport.txt")), problem);
    });
    add("report workbook (.xlsx)", "rapport.xlsx", [](const QString &folder, QString &problem) {
        return writeTable(QDir(folder).filePath(QStringLiteral("rapport.xlsx")), problem);
    });
    add("update download", "hamtad.bin", [server](const QString &folder, QString &problem) {
        QString target = QDir(folder).filePath(QStringLiteral("hamtad.bin"));
        // Fetches the document served above from the local server into the target folder, with
        // 10000 passed as the call's limit.
        return exchange::HttpGet(server->base() + QStringLiteral("hamtad.bin"), target, {}, {}, 10000, &problem);
    });
    // The update file each write moves away is a new name of one made
    // here, so that a write under a file size limit finds it whole (made
    // anew where the name cannot be given: another user's write).
    const QString updateFile = roomy.filePath(QStringLiteral("program.src"));
    const QByteArray updateBytes(30000, 'p');
    writeFile(updateFile, updateBytes);
    // Each run removes program.txt in the scratch folder, then hard-links it to program.src so the
    // source stays whole for the next run; if the link fails it writes a fresh copy of the 30000
    // bytes instead, and only when both fail does it report no file to move. PlaceUpdateFile then
    // moves that name into the target folder.
    add("update file moved into place", "program.txt",
        [scratch, updateFile, updateBytes](const QString &folder, QString &problem) {
            const QString source = QDir(scratch).filePath(QStringLiteral("program.txt"));
            QFile::remove(source);
            if (::link(QFile::encodeName(updateFile).constData(), QFile::encodeName(source).constData()) !=
                    0 &&
                !writeFile(source, updateBytes)) {
                problem = QStringLiteral("no update file to move");
                return false;
            }
            return exchange::PlaceUpdateFile(source, QDir(folder).filePath(QStringLiteral("program.txt")),
                                             &problem);
        });
    // The order of the entries here is the order in which the writers are returned.
    return writers;
}

} // namespace vantix::bench
