// The readers of the files and replies the devices, exchange and app
// folders take from outside: chip layouts, serial interface definitions,
// PC/SC replies, the update server's listing and info files, import
// sources (text, workbook, dBASE), report definitions, event-export
// layouts, the users and rights files, list and label layouts and print
// button definitions.
#include "tests/outside/outside_feeders.h"

#include "app/rights/advanced_rights.h"
#include "app/users/password_hash.h"
#include "app/rights/rights.h"
#include "app/rights/user_db_rules.h"
#include "app/users/user_file.h"
#include "app/users/user_list.h"
#include "database/tables/card_schema.h"
#include "database/connection/data_source.h"
#include "database/connection/db_connection.h"
#include "devices/chip_layout/chip_values.h"
#include "editor/page_setup/label_sheet.h"
#include "devices/serial/ifc_definition.h"
#include "devices/card_reader/message_assembler.h"
#include "devices/chip_layout/mifare_layout.h"
#include "devices/pcsc/pcsc_apdu.h"
#include "devices/pcsc/pcsc_reader.h"
#include "devices/chip_layout/sector_images.h"
#include "exchange/event_export/event_export_layouts.h"
#include "exchange/event_export/event_export_run.h"
#include "exchange/import_sources/dbase_source.h"
#include "exchange/import_sources/source_table.h"
#include "exchange/reports/report_definition.h"
#include "exchange/reports/report_printing.h"
#include "exchange/reports/rule_filter.h"
#include "exchange/import_sources/spreadsheet_source.h"
#include "exchange/import_sources/text_source.h"
#include "exchange/update/update_client.h"
#include "exchange/update/update_dates.h"
#include "foundation/crypto/cipher_keys.h"
#include "foundation/crypto/enciphered_file.h"
#include "foundation/system/ini_file.h"
#include "foundation/text/property_string.h"
#include "layout/fields/field_table.h"
#include "layout/records/label_geometry.h"
#include "layout/records/layout_record.h"
#include "layout/files/plain_layout_file.h"
#include "layout/model/layout_model.h"
#include "printing/lists_and_labels/label_job.h"
#include "printing/lists_and_labels/list_geometry.h"
#include "printing/lists_and_labels/list_job.h"
#include "printing/lists_and_labels/list_table.h"
#include "printing/printers/pdf_output.h"
#include "printing/print_buttons/print_button_form.h"
#include "printing/print_buttons/print_button_storage.h"
#include "printing/print_buttons/print_buttons.h"
#include "tests/common/program_folder_guard.h"
#include "tests/devices/fake_pcsc_api.h"
#include "tests/exchange/local_http_server.h"
#include "tests/layout/recording_editor.h"
#include "tests/printing/preview_driver.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <algorithm>

namespace vantix::test {
namespace {

// Returns the path even when the write failed, so the caller goes on to read whatever is at that
// path.
QString writeFile(const QString &folder, const QString &name, const QByteArray &bytes)
{
    return WriteScratchFile(folder, name, bytes);
}

// The input cut into parts: each part is one length byte and that many
// bytes (the last part takes what is left). Binary replies need this.
QList<QByteArray> parts(const QByteArray &bytes, int most)
{
    QList<QByteArray> out;
    qsizetype at = 0;
    // Stops at the end of the input or once the requested number of parts is taken. A length byte
    // that runs past the end gives a shorter part, because mid clips. For example, bytes
    // 2,'a','b',1,'c' give "ab" and "c".
    while (at < bytes.size() && out.size() < most) {
        // The length byte is read unsigned, so values from 128 to 255 give long parts rather than
        // negative lengths.
        const qsizetype length = quint8(bytes[at]);
        out << bytes.mid(at + 1, length);
        at += 1 + length;
    }
    return out;
}

// ---- devices ----

void exerciseChipLayout()
{
    // Runs every chip-layout query on the layout that is currently open; each call's result is
    // ignored.
    QString keyNames, fieldNames;
    devices::ListLayoutPlaceholders(keyNames, fieldNames);
    QStringList list;
    devices::ListMifareSectors(list);
    devices::ListMifareLayoutNodes(list);
    devices::GetLayoutPassword();
    // The keys are global state; feedChipLayout clears them after closing the layout, so one input
    // does not carry into the next.
    devices::MifareLayoutKeys() = QStringLiteral("Key_A=A0A1A2A3A4A5\tKey B=B0B1B2B3B4B5");
    // The values mix non-ASCII text, an id with a hyphen and spaces, hex, a key and an oversized
    // number.
    const QString chip = devices::NormalizeChipValues(
        QStringLiteral("Name=Åsa Berg\tNr=300\tId=4711-08 15\tRaw=0A0B\tKey_A=A0A1A2A3A4A5\tBig=99999999999"));
    devices::BuildSectorImages(chip, list, true);
    devices::BuildSectorImages(chip, list, false);
    devices::BuildSectorReadPlan(chip, list);
    devices::BuildSectorBlankPlan(chip, list);
    QString failure;
    // Records are checked only when a write plan was built; both calls share the one failure
    // string.
    if (devices::BuildSectorWritePlan(chip, list, failure))
        for (const QString &record : list)
            devices::CheckSectorRecordForWrite(record, failure);
    devices::SetLayoutPassword(QStringLiteral("lösen"));
}

// A chip layout as an ".xml" file, as an enciphered ".kvx" file, and its
// text saved by the program as ".kvx" and opened again.
void feedChipLayout(const QByteArray &bytes, const QString &scratch)
{
    // The same bytes are written under both names, so both the XML reader and the enciphered
    // reader see them.
    for (const char *name : {"layout.xml", "layout.kvx"})
        if (devices::OpenMifareLayout(writeFile(scratch, QString::fromLatin1(name), bytes)))
            exerciseChipLayout();
    // With an empty path the bytes are opened as layout text. The saved copy is reopened only if
    // saving succeeded.
    if (devices::OpenMifareLayout({}, QString::fromUtf8(bytes))) {
        exerciseChipLayout();
        const QString saved = QDir(scratch).filePath(QStringLiteral("saved.kvx"));
        if (devices::SaveMifareLayout(saved) && devices::OpenMifareLayout(saved))
            exerciseChipLayout();
    }
    // Closing the layout and clearing the keys leaves no chip state for the next input.
    devices::CloseMifareLayout();
    devices::MifareLayoutKeys().clear();
}

// A serial interface definition, loaded from its folder, and a device's
// bytes read with it.
void feedIfc(const QByteArray &bytes, const QString &scratch)
{
    // The folder path keeps a trailing slash. The file is written as "Device.ifc" but loaded by
    // the name "device".
    const QString folder = QDir(scratch).filePath(QStringLiteral("Reader")) + QLatin1Char('/');
    writeFile(folder, QStringLiteral("Device.ifc"), bytes);
    devices::ListIfcNames(folder);
    const devices::LoadedIfc loaded = devices::LoadIfcDefinition(folder, QStringLiteral("device"));
    // Each line's value after the first '=' is decoded even when loading failed.
    for (const QString &line : loaded.lines)
        devices::DecodeIfcValue(line.section(QLatin1Char('='), 1));
    devices::IfcSerialSettings(loaded.lines);
    // The message assembly below needs a definition that actually loaded.
    if (loaded.status != devices::IfcLoad::Loaded)
        return;
    const devices::IfcDefinition definition = devices::WithReaderMarkers(loaded.definition);
    definition.timerInterval();
    // The swipe is built from the definition's own start and stop ids for two tracks, then an
    // stx/etx frame and the ok marker. This way the assembler sees the framing the definition
    // expects.
    const QString swipe = definition.startId[0] + QStringLiteral("B4711^EK/ASA^2512") + definition.stopId[0] +
                          definition.startId[1] + QStringLiteral("4711=2512") + definition.stopId[1] +
                          definition.stx + QStringLiteral("ok") + definition.etx + definition.ok;
    devices::MessageAssembler reader(definition, devices::ReaderMessageForm(definition));
    qint64 now = 1000;
    // The swipe is split over two chunks, followed by up to 200 raw input bytes. The clock
    // advances 150 ms per chunk, and expire runs between chunks.
    for (const QString &chunk : {swipe.left(5), swipe.mid(5), QString::fromLatin1(bytes.left(200))}) {
        reader.feed(chunk, now);
        now += 150;
        reader.expire(now);
    }
    // A much later expire flushes whatever is still waiting.
    reader.expire(now + 100000);
}

// PC/SC replies as a card reader gives them: the reader names, the ATR and
// the answers to the commands, each part one length byte and its bytes.
void feedPcscReply(const QByteArray &bytes, const QString &)
{
    // Up to 40 parts: the first is the reader names, the second the ATR, and the rest are the
    // replies the fake returns in turn.
    const QList<QByteArray> p = parts(bytes, 40);
    // The parsing helpers also get the whole input unsplit.
    devices::SplitResponse(bytes);
    devices::ApduHexToBytes(QString::fromLatin1(bytes));
    const QString uid = devices::AtrUid(p.value(1));
    devices::ReverseByteOrder(uid);
    for (const char *format : {"", "Dec", "hex"})
        devices::FormatMifareId(uid, QString::fromLatin1(format));

    devices::testing::FakePcscApi api;
    api.readerNames = p.value(0);
    api.atr = p.value(1);
    api.responses = p.mid(2);
    // The fake stays installed until the end of the function, so the PC/SC calls below read the
    // parts.
    devices::ScopedPcscApi installed(api);
    QStringList readers;
    // Without a context there is nothing to release, so the function returns before any reader
    // calls.
    if (!devices::pcscEstablishContext())
        return;
    devices::ListReaders(readers);
    // When no reader names parse, a fixed name is used so connecting is still tried.
    if (devices::pcscConnect(readers.value(0, QStringLiteral("Reader 0")), 2, 3)) {
        devices::pcscReadStatus();
        QString hex;
        // Each command below takes the next queued reply, so the order of these calls decides
        // which reply each one parses.
        devices::SendApduGetData(QStringLiteral("FFCA000000"), hex);
        devices::LoadKeys(QStringLiteral("FFFFFFFFFFFF"), QStringLiteral("FFFFFFFFFFFF"));
        devices::AuthenticateBlock(4, true, false);
        devices::ReadBlock(4, hex);
        devices::ReadBlock(5, hex, 1);
        devices::pcscReadSector(2, QStringLiteral("FFFFFFFFFFFF"), QStringLiteral("FFFFFFFFFFFF"), true, hex);
        devices::WriteBlock(8, QString(32, QLatin1Char('0')));
        devices::pcscDisconnect(0);
    }
    // Releases the context on every path that established it.
    devices::pcscReleaseContext();
}

// ---- exchange ----

// The update server's answers: the bytes as the customer's listing page,
// as the program package's info file and as the message of the listing.
void feedUpdateListing(const QByteArray &bytes, const QString &scratch)
{
    // The bytes are read as Latin-1 and passed to each header and date helper.
    const QString text = QString::fromLatin1(bytes);
    exchange::ListingDate(text);
    exchange::ServerDateOf(text);
    exchange::ContentLengthOf(text);
    exchange::HeaderValue(text, QStringLiteral("Last-Modified"));

    // The local server serves the input as the info file, the customer listing and the message,
    // all with a fixed time. The package file has fixed contents.
    LocalHttpServer server;
    const QDateTime served(QDate(2024, 6, 10), QTime(12, 0), Qt::UTC);
    server.putFile("/download/auto/auto_vantix.run", "package", served);
    server.putFile("/download/auto/auto_vantix.txt", bytes, served);
    server.putFile("/cgi-bin/kundfiler.asp?kundnr=1234", bytes, served);
    server.putFile("/kundfiler/1234-mess.txt", bytes, served);
    exchange::UpdateContext context;
    context.server = server.base();
    context.settings = QStringLiteral("Apphandle=4242\tapptitle=Vantix Kort\t");
    // The program folder and path point into the scratch folder, so anything the client writes
    // stays there.
    context.programFolder = scratch + QLatin1Char('/');
    context.programPath = context.programFolder + QStringLiteral("vantix");
    context.programBaseName = QStringLiteral("vantix");
    context.customerNumber = QStringLiteral("1234");
    context.timeoutMs = 2000;
    exchange::UpdateClient client(context);
    client.search({});
    client.anyTicked();
}

// A text import source with each delimiter, and its Schema.ini; each table
// is stored as the import stores it, row by row.
void feedImportText(const QByteArray &bytes, const QString &scratch)
{
    // The input is stored once as a .csv file and read under every layout below.
    const QString path = writeFile(scratch, QStringLiteral("Personer.csv"), bytes);
    QString error;
    // Without the private store nothing can be stored, so the reads are skipped.
    const auto memory = exchange::OpenPrivateStore(&error);
    if (!memory)
        return;
    auto readAndStore = [&](const exchange::TextLayout &layout) {
        exchange::ReadTextSource(path, layout, *memory, &error);
    };
    // Four delimiter forms with and without a header row give eight reads of the same file.
    for (const char *format : {"TabDelimited", "CSVDelimited", "Delimited(;)", "Delimited(||)"})
        for (const char *header : {"True", "False"})
            readAndStore(exchange::TextLayoutFromSchema(QString::fromLatin1(format), QString::fromLatin1(header)));
    // The same bytes are also written as the Schema.ini beside the file. Its layout is used only
    // when one could be read from it.
    writeFile(scratch, QStringLiteral("Schema.ini"), bytes);
    if (const auto layout = exchange::ReadSchemaIniLayout(path))
        readAndStore(*layout);
}

// A dBASE table, its rows stored as the import stores them.
void feedImportDbase(const QByteArray &bytes, const QString &scratch)
{
    QString error;
    if (const auto memory = exchange::OpenPrivateStore(&error))
        exchange::ReadDBaseTable(writeFile(scratch, QStringLiteral("Personer.dbf"), bytes), *memory, &error);
}

// A workbook, as .xlsx and as .xls, its sheets stored as the import stores them.
void feedImportWorkbook(const QByteArray &bytes, const QString &scratch)
{
    QString error;
    const auto memory = exchange::OpenPrivateStore(&error);
    if (!memory)
        return;
    // Both extensions with and without a header row give four reads. The file is rewritten before
    // each read.
    for (const char *name : {"Personal.xlsx", "Personal.xls"})
        for (const bool header : {true, false})
            exchange::ReadSpreadsheet(writeFile(scratch, QString::fromLatin1(name), bytes), header, *memory,
                                      &error);
}

// A card database of a few rows on SQLite in the scratch folder.
std::unique_ptr<database::DbConnection> smallCardDatabase(const QString &scratch)
{
    QString error;
    // Opens an SQLite file in the scratch folder and makes sure the card schema exists; on any
    // failure it returns null.
    auto c = database::DbConnection::Open(
        database::BuildConnectionSpec(QDir(scratch).filePath(QStringLiteral("cards.sqlite")), {}, {}), &error);
    if (!c || !database::EnsureCardSchema(*c, &error))
        return nullptr;
    QSqlQuery q(c->database());
    // Row i gets PersonID i, Field1 of i written twice (for example "22"), Status i and ValidTo
    // 2024-0i-0i (for example 2024-02-02).
    for (int i = 1; i <= 3; ++i)
        q.exec(QStringLiteral("INSERT INTO \"Data\" (\"PersonID\", \"Field1\", \"Status\", \"ValidTo\") "
                              "VALUES (%1, '%1%1', %1, '2024-0%1-0%1')")
                   .arg(i));
    // A fourth row with empty Field1 leaves Status and ValidTo unset, so conditions also meet
    // unset values.
    q.exec(QStringLiteral("INSERT INTO \"Data\" (\"PersonID\", \"Field1\") VALUES (4, '')"));
    return c;
}

// Counts the cards a condition selects.
void runCondition(database::DbConnection &c, const database::SqlFragment &condition)
{
    // A condition that failed to build is not run.
    if (!condition.ok())
        return;
    QSqlQuery q(c.database());
    // An empty condition counts every row; otherwise its text follows WHERE.
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM \"Data\"") +
              (condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition.text));
    // The values are bound by position, in the order the condition lists them.
    for (const QVariant &value : condition.values)
        q.addBindValue(value);
    q.exec();
}

// A report definition (".rep"), its rules run on a card database.
void feedReportDefinition(const QByteArray &bytes, const QString &scratch)
{
    const auto definition = exchange::ReadReportDefinition(writeFile(scratch, QStringLiteral("Kort.rep"), bytes));
    if (!definition)
        return;
    exchange::OutputKindOf(*definition);
    exchange::PrintOutPrinter(*definition);
    // The definition is written out as lines and parsed again, then saved as a copy beside the
    // original.
    exchange::ParseReportDefinition(exchange::ReportDefinitionLines(*definition));
    exchange::WriteReportDefinition(QDir(scratch).filePath(QStringLiteral("Kopia.rep")), *definition);
    for (const database::FilterRule &rule : definition->rules)
        exchange::StatusCodeToName(rule.value);
    const auto c = smallCardDatabase(scratch);
    if (!c)
        return;
    const database::SqlNames names(c->dialect(), c->catalogue(), QStringLiteral("Data"));
    // A fixed date keeps date-based rules selecting the same rows on every run.
    runCondition(*c, exchange::BuildRuleFilter(names, definition->rules, QDate(2025, 3, 31)));
}

// An event-export layout (".eex") run for each event. Where it writes is
// kept inside the scratch folder: its folder, file names and pictures.
void feedEventExportLayout(const QByteArray &bytes, const QString &scratch)
{
    const auto layout =
        exchange::ReadEventExportLayout(writeFile(scratch, QStringLiteral("sys/Export.eex"), bytes));
    if (!layout)
        return;
    exchange::EventExportLayout kept = *layout;
    // The output folder is forced into the scratch folder.
    const QString out = QDir(scratch).filePath(QStringLiteral("out")) + QLatin1Char('/');
    kept.header = SetPropValue(QStringLiteral("FileDir"), out, kept.header);
    // Slashes and backslashes in the file-name parts become underscores, and each part is cut to
    // 64 characters. For example "../x" becomes ".._x", so no part can climb out of the output
    // folder.
    for (const char *key : {"FileName", "FilePrefix", "FileSuffix", "FileExt"}) {
        QString value = GetPropValue(QString::fromLatin1(key), kept.header);
        value.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
        kept.header = SetPropValue(QString::fromLatin1(key), value.left(64), kept.header);
    }
    // The picture settings are cleared, so the run writes no picture files.
    for (const char *key : {"ImagePhoto", "ImageSign", "FormatPhoto", "FormatSign"})
        kept.header = SetPropValue(QString::fromLatin1(key), QString(), kept.header);
    exchange::CardEventExport input;
    input.fieldValues = QStringLiteral("CardID=17\tName=Åsa Berg\tGroup=Umeå\tNr=300\t");
    input.userName = QStringLiteral("kalle");
    const QDateTime now(QDate(2025, 3, 31), QTime(12, 30));
    QString error;
    // Events 1 to 6 each run once, with only event 6 marked manual; all runs share one error
    // string.
    for (int event = 1; event <= 6; ++event) {
        input.event = event;
        input.manual = event == 6;
        exchange::RunEventExportLayout(kept, input, now, error);
    }
}

// ---- app ----

// The users file as it stands and its text as the program enciphers it:
// loaded, every user checked (a system account without asking the system).
void feedUsersFile(const QByteArray &bytes, const QString &scratch)
{
    // The guard sets the program folder to the scratch folder, so UserFilePath points inside it.
    ProgramFolderGuard program(scratch + QLatin1Char('/'));
    const QString path = app::UserFilePath();
    // Each pass starts without a file. When plain is true the input is enciphered as text with the
    // users-file key; otherwise the bytes are written as they are.
    for (const bool plain : {false, true}) {
        QFile::remove(path);
        if (plain)
            SaveEncryptedText(CipherKeys().UserFileKey, CipherKeys().UserFileIV, path, QString::fromUtf8(bytes));
        else
            writeFile(scratch, QFileInfo(path).fileName(), bytes);
        app::UserList list(path);
        list.LoadUserList(true);
        const app::UserRecords records = list.records();
        int checked = 0;
        for (const app::UserRecord &record : records) {
            // At most 16 users are checked per pass, however many records loaded.
            if (++checked > 16)
                break;
            // A system account is checked with an empty password; any other user gets "pw".
            list.CheckUser(record.name, app::IsSystemAccountField(record.password) ? QString() : QStringLiteral("pw"));
        }
        app::IsWindowsLoginList(records);
        app::HasAdministrator(records);
        list.BuildUserFullNames();
    }
}

// The rights file as it stands and as the program enciphers it: loaded
// with the main window's rights, each user type's settings read and its
// card restriction run on a card database.
void feedRightsFile(const QByteArray &bytes, const QString &scratch)
{
    ProgramFolderGuard program(scratch + QLatin1Char('/'));
    const auto c = smallCardDatabase(scratch);
    const QString path = app::RightsFilePath();
    for (const bool plain : {false, true}) {
        // Rights state is reset at the start of each pass and after the loop, so nothing loaded
        // carries over.
        app::ResetRightsState();
        QFile::remove(path);
        if (plain)
            SaveEncryptedText(CipherKeys().RightsFileKey, CipherKeys().RightsFileIV, path, QString::fromUtf8(bytes));
        else
            writeFile(scratch, QFileInfo(path).fileName(), bytes);
        // The settings of user type 1 are read before any rights are registered or loaded.
        app::GetUserTypeSettings(1);
        app::ClearRightRegistrations();
        app::LoadRightsWithDefaults(app::RegisterMainWindowRights(true, false));
        app::HasRight(QStringLiteral("Print"));
        // Types 1 to 8 each have their settings read and written back; the restriction is counted
        // only when the card database opened.
        for (int type = 1; type <= 8; ++type) {
            const QString settings = app::GetUserTypeSettings(type);
            const app::AdvancedSettings advanced = app::ReadAdvancedSettings(settings);
            app::WriteAdvancedSettings(settings, advanced);
            if (c)
                runCondition(*c, app::BuildUserDbRules(*c, settings, QDate(2025, 3, 31)).restriction);
            app::UserTypeName(type);
        }
        app::SaveRightsTable();
    }
    app::ResetRightsState();
}

// ---- printing ----

// The list columns the report job takes from the list object's cnm and
// cwd, else three of its own.
void setListColumns(printing::ListColumns &columns, const QString &listObjectLine)
{
    // Columns from the list object line are appended with alignment "-1".
    const QList<exchange::ReportListColumn> fromFile = exchange::ListObjectColumns(listObjectLine);
    for (const exchange::ReportListColumn &column : fromFile) {
        columns.PrintListColumnFields << column.title;
        columns.PrintListColumnWidths << QString::number(column.width);
        columns.PrintListColumnAligns << QStringLiteral("-1");
    }
    // When the line names no columns, three fixed columns are used.
    if (fromFile.isEmpty()) {
        columns.PrintListColumnFields = {QStringLiteral("Namn"), QStringLiteral("Nr"), QStringLiteral("Ort")};
        columns.PrintListColumnWidths = {QStringLiteral("160"), QStringLiteral("80"), QStringLiteral("120")};
        columns.PrintListColumnAligns = {QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("0")};
    }
}

// A list layout (".kvl") printed to a PDF file in the scratch folder, a
// few rows of its own columns, and its table measured at 1200 dpi, where
// the fewest columns reach the far end of the pixel range.
void feedListLayout(const QByteArray &bytes, const QString &scratch)
{
    const QString file = writeFile(scratch, QStringLiteral("lista.kvl"), bytes);
    const QStringList lines = layout::SplitLayoutText(bytes);
    printing::GetHeaderHeight(lines);
    printing::GetHeaderWidth(lines);
    printing::ListPageOrientation(0, lines.value(0), lines.value(1));
    // The chooser returns a fixed path, so the PDF is written into the scratch folder.
    printing::SetPdfFileChooser([&](const QString &, const QString &) {
        return QDir(scratch).filePath(QStringLiteral("lista.pdf"));
    });
    // The PDF resolution is set to 72 before the job starts.
    printing::PdfSettings() = SetPropValue(QStringLiteral("Resolution"), QStringLiteral("72"), QString());
    {
        printing::ListPrintJob job;
        printing::ListPrintSettings settings;
        settings.outputKind = printing::OutputPdfFile;
        settings.rowCount = 5;
        if (job.start(file, settings)) {
            setListColumns(job, job.printListObjectLine());
            printing::DrawContext fine;
            // The table is also laid out on a 1200 dpi context, separately from the PDF.
            printing::SetContextResolution(fine, 1200, 1200);
            printing::ListTableOnContext(fine, job.printListObjectLine(), job, 0, 0);
            bool ok = true;
            // Rows stop at the first failed print, and the job is ended only if every row
            // succeeded.
            for (int row = 0; row < 5 && ok; ++row) {
                layout::SetFieldValue(QStringLiteral("Namn"), QStringLiteral("Åsa Berg %1").arg(row));
                layout::SetFieldValue(QStringLiteral("Nr"), QString::number(row * 300));
                layout::SetFieldValue(QStringLiteral("Ort"), QStringLiteral("Umeå"));
                ok = job.printRow();
            }
            if (ok)
                job.end();
        }
    }
    // Resetting the chooser and clearing the field table keeps global state out of the next
    // feeder.
    printing::SetPdfFileChooser({});
    layout::ClearFieldTable();
}

// A label layout (".kve"): its sheet, its header as the layout editor
// reads it (and draws its grid), and its first sheet in the preview with a
// few records.
void feedLabelLayout(const QByteArray &bytes, const QString &scratch)
{
    const QString file = writeFile(scratch, QStringLiteral("etiketter.kve"), bytes);
    const QStringList lines = layout::SplitLayoutText(bytes);
    // The label sheet is split only when the geometry computed from the first line is valid.
    const layout::LabelGeometry geometry =
        layout::ComputeLabelGeometry(layout::LabelSheetSpecFromHeader(lines.value(0)));
    QStringList label, sheet;
    if (geometry.ok())
        layout::SplitLabelSheet(lines, geometry, label, sheet);
    {
        layout::test::RecordingEditor editor;
        QWidget panel;
        layout::LayoutModel model(editor, &panel);
        editor.editorState.EditingLabelLayout = true;
        editor.editorState.document.OpenFileName = file;
        editor.editorState.document.CurrentRecord = lines.value(0);
        // The grid is drawn at zoom 1 and 4 only when the objects were built.
        if (model.BuildObjects(layout::KindFromCurrentRecord).ok)
            for (const double zoom : {1.0, 4.0})
                editor::DrawLabelSheetGrid(editor.editorState.label, QSize(210, 297), zoom);
    }
    printing::testing::PreviewDriver driver({'c'});
    int records = 0;
    // The callback supplies one record per call and returns false after the fifth, ending the
    // sheet.
    printing::PrintLabelSheet(file, printing::OutputPreview, 0, [&](bool) {
        if (++records > 5)
            return false;
        layout::SetFieldValue(QStringLiteral("Namn"), QStringLiteral("Åsa Berg %1").arg(records));
        return true;
    });
    layout::ClearFieldTable();
}

// Print button definitions as the workstation settings keep them: every
// button read into the editor's form and written back.
void feedPrintButtons(const QByteArray &bytes, const QString &scratch)
{
    // The input is read as the workstation's ini file.
    const IniFile ini(writeFile(scratch, QStringLiteral("station.ini"), bytes));
    printing::PrintButtonListSet lists;
    // Each setting name's list is decoded from the "Printbuttons" section.
    for (const QString &name : printing::PrintButtonSettingNames())
        if (QString *list = printing::PrintButtonListOf(lists, name))
            *list = printing::DecodePrintButtonList(ini.readString(QStringLiteral("Printbuttons"), name, {}));
    printing::PrintButtonEditContext context;
    // Every flag is set, so every part of the form is read and written.
    context.flags = printing::PrintButtonFlagsOf(
        QStringLiteral("Client=1\tStatus=1\tMulti=1\tCopy=1\tHttp=1\tName=1\tMifare=1\tMagEncode=1\t"));
    context.installedPrinters = {QStringLiteral("Kortskrivare"), QStringLiteral("pdf")};
    context.layoutFolder = scratch + QLatin1Char('/');
    context.allowNone = context.allowFile = true;
    // At most 32 buttons are visited, however many the lists hold.
    const int count = std::min(printing::CountPrintButtons(lists), 32);
    // Forms are read from the original lists and written into a copy, so each write does not
    // change later reads.
    printing::PrintButtonListSet written = lists;
    for (int index = 0; index < count; ++index) {
        printing::PrintButtonForm form = printing::ReadPrintButtonForm(lists, index, context);
        printing::FindBadOffset(form, context);
        printing::BuildCopyPrinterText(form, context);
        printing::WritePrintButtonForm(form, context, index, written);
        printing::FollowButtonIntoCopy(form);
        const QString text = printing::PrintButtonTextOf(lists, index);
        printing::PrintButtonListsOf(text);
        const QString printer = GetItem(index, lists.PrintButtonPrinters);
        if (printing::IsHttpPrinter(printer))
            printing::HttpPrinterText(printing::ParseHttpPrinter(printer));
        printing::UnpackSettings(GetItem(index, lists.PrintButtonCopyPrinters), printing::kItemTabMarker);
    }
    // Each written list is encoded and decoded again.
    for (const QString &name : printing::PrintButtonSettingNames())
        if (const QString *list = printing::PrintButtonListOf(written, name))
            printing::DecodePrintButtonList(printing::EncodePrintButtonList(*list));
    // The whole input is also parsed directly as button text.
    printing::PrintButtonListsOf(QString::fromUtf8(bytes));
}

} // namespace

// Creates the file's parent folders first. If the file cannot be opened, nothing is written and
// the path is still returned.
QString WriteScratchFile(const QString &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(folder).filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

// Maps each input name to its feeder.
OutsideInputFeeders FileReaderFeeders()
{
    return {
        {QStringLiteral("chip_layout"), feedChipLayout},
        {QStringLiteral("ifc"), feedIfc},
        {QStringLiteral("pcsc_reply"), feedPcscReply},
        {QStringLiteral("update_listing"), feedUpdateListing},
        {QStringLiteral("import_text"), feedImportText},
        {QStringLiteral("import_workbook"), feedImportWorkbook},
        {QStringLiteral("import_dbase"), feedImportDbase},
        {QStringLiteral("report_definition"), feedReportDefinition},
        {QStringLiteral("event_export_layout"), feedEventExportLayout},
        {QStringLiteral("users_file"), feedUsersFile},
        {QStringLiteral("rights_file"), feedRightsFile},
        {QStringLiteral("list_layout"), feedListLayout},
        {QStringLiteral("label_layout"), feedLabelLayout},
        {QStringLiteral("print_buttons"), feedPrintButtons},
    };
}

} // namespace vantix::test
